// Development scenes of the graphics layer, kept for looking at models and
// textures outside the map: the grid scene that draws a train formation into
// its own render texture over a tiled grid, with a capture of that texture
// into a TGA file; the train preview that reads a train description and its
// car models; the line test with its fixed textured strip. Their data lie
// under "TestGraphics". The running program constructs none of them.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/model_texture_renderer.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

class CMeshEntry;

constexpr char TEST_GRID_TEXTURE[] = "TestGraphics\\MENU\\grid.tga";
constexpr char TEST_LINE_TEXTURE[] = "TestGraphics\\64\\build_h02_line.tga";
constexpr char TEST_TRAIN_FOLDER[] = "TestGraphics\\Model\\Train";
constexpr char TEST_TRAIN_INFO_FILE[] = "TRINFO.CSV";
// The kind text of a goods train in a train description.
constexpr char TEST_TRAIN_GOODS_KIND[] = "\x89\xdd\x95\xa8\x8c\x5e";
constexpr char TEST_TRAIN_PASSENGER_KIND[] = "\x97\xb7\x8b\x71\x8c\x5e";

constexpr int TEST_TRAIN_FORMATIONS = 5;
constexpr int TEST_TRAIN_MAX_CARS = 12;
constexpr int TEST_TRAIN_MAX_MODELS = 12;
constexpr int TEST_TRAIN_MESHES_PER_MODEL = 4;
// The gap between neighbouring cars of a formation, in model units.
constexpr float TEST_TRAIN_CAR_GAP = 0.58f;
constexpr int TEST_GRID_TILE = 64;

// The layout of a train description ("TRINFO.CSV"), one row each:
//   row 0            the kind text (TEST_TRAIN_GOODS_KIND for a goods train)
//   row 1            the car count of formations 1..5
//   rows 2..6        formations 1..5: (model index, flip) pairs, ended by
//                    the first missing pair or the formation's car count
//   rows 7..         the front and rear length of model 0, 1, ...
// The car models are the files "m<model, two digits>_<0..3>" (.ksx or .x)
// in the train's folder.
constexpr int TEST_TRAIN_ROW_KIND = 0;
constexpr int TEST_TRAIN_ROW_COUNTS = 1;
constexpr int TEST_TRAIN_ROW_FORMATIONS = 2;
constexpr int TEST_TRAIN_ROW_LENGTHS = 7;
// The base name of mesh `part` of car model `model` (no folder, no ending).
std::string TestTrainMeshName(int model, int part);

class CTrainPreview {
public:
    struct Car {
        int32_t model;  // 0 .. model count - 1
        int32_t flip;   // 1: the car runs turned round
    };

    CTrainPreview() { Init(); }
    virtual ~CTrainPreview() { CTrainPreview::Clear(); }
    CTrainPreview(const CTrainPreview&) = delete;
    CTrainPreview& operator=(const CTrainPreview&) = delete;

    // No formation selected, nothing read; the meshes are kept.
    virtual void Reset();
    // The meshes given back and everything reset.
    virtual void Clear();

    // Reads the train `name` from its folder under TEST_TRAIN_FOLDER: the
    // description, then the meshes of every model it uses. FALSE, the
    // preview as it was, when the description is missing or malformed (a
    // formation that names a model without lengths, a length that is not a
    // positive number below 1000, no formation at all).
    BOOL ReadTrain(const char* name);
    // Selects formation 0..4 when it has cars; -1 selects none. FALSE, the
    // selection unchanged, for any other value.
    BOOL SelectFormation(int formation);
    int GetSelectedFormation() const { return m_iFormation; }
    // The car count of a formation (the selected one for -1); 0 for none.
    int GetCarCount(int formation = -1) const;
    const Car* GetCar(int formation, int car) const;
    BOOL IsGoodsTrain() const { return m_bGoods; }
    int GetModelCount() const { return m_nModels; }
    float GetCarLength(int model, int end) const;
    // The whole length of a formation: cars end to end with the gap
    // between neighbours; 0 for an empty or unknown one.
    float GetFormationLength(int formation) const;
    // The world transform of a car of the selected formation: the cars lie
    // along x, centred on 0, a flipped car turned by pi about y. FALSE for a
    // car the formation does not have.
    BOOL GetCarWorld(int car, D3DXMATRIX* world) const;
    // The x position of a car's centre point (where its front half meets
    // its rear half) in the selected formation.
    BOOL GetCarPosition(int car, float* x) const;
    CMeshEntry* GetMesh(int model, int part) const;

    // Draws every car of the selected formation with its meshes.
    void Draw(IDirect3DDevice9* device) const;

private:
    void Init();
    void ReleaseMeshes();

    int32_t m_iFormation = -1;
    Car m_aCars[TEST_TRAIN_FORMATIONS][TEST_TRAIN_MAX_CARS]{};
    int32_t m_aiCarCount[TEST_TRAIN_FORMATIONS]{};
    float m_afLength[TEST_TRAIN_MAX_MODELS][2]{};  // front and rear half
    int32_t m_nModels = 0;
    CMeshEntry* m_apMesh[TEST_TRAIN_MAX_MODELS][TEST_TRAIN_MESHES_PER_MODEL]{};
    BOOL m_bGoods = FALSE;
};

// The camera of the grid scene, looking at the origin.
struct GridSceneCamera {
    float yaw;          // degrees about y
    float pitch;        // degrees above the horizon
    float distance;     // of the eye point from the looked-at point, along the view
    float height;       // of the looked-at point
    float eyeDistance;  // added to the distance
};

class CGridTestScene : public CDrawObject3D {
public:
    CGridTestScene() { CGridTestScene::Init(); }
    ~CGridTestScene() override { CGridTestScene::Release(); }

    int Render() override { return Render(TRUE); }
    // Draws the selected formation of the preview over the grid into the
    // render texture when `draw` is set and a formation is selected.
    BOOL Render(BOOL draw);
    // The base's Init, then the grid texture.
    void Init() override;
    // The grid texture and the targets given back.
    void Release();

    // Scene begin: depth on, the light, the frame's viewport, target and
    // depth surface saved, the own target and depth surface set and
    // cleared to white, the projection, linear filtering on sampler 0.
    void BeginScene();
    // The frame's target, depth surface and viewport back, depth and
    // lighting off, sampler 0 filtering off.
    void EndScene();
    // The view transform of the camera.
    void SetView();

    // Writes the render texture to `fileName` as a 32-bit TGA (rows from
    // the bottom up). FALSE when there is nothing to capture or the file
    // cannot be written whole.
    BOOL CaptureToTga(const char* fileName);

    void SetPreview(CTrainPreview* preview) { m_pPreview = preview; }
    CTrainPreview* GetPreview() const { return m_pPreview; }
    int GetFormation() const { return m_pPreview ? m_pPreview->GetSelectedFormation() : -1; }
    int GetCarCount() const { return m_pPreview ? m_pPreview->GetCarCount() : 0; }
    BOOL SelectFormation(int formation) { return m_pPreview ? m_pPreview->SelectFormation(formation) : FALSE; }

    IDirect3DTexture9* m_pGridTexture = nullptr;
    CTrainPreview* m_pPreview = nullptr;
    GridSceneCamera m_Camera{};

private:
    void DrawGrid();
};

// The line test's vertex: screen position, colour and texture point.
struct LineTestVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(LineTestVertex) == 28);
constexpr DWORD LINE_TEST_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int LINE_TEST_VERTICES = 6;

class CLineTest {
public:
    CLineTest() = default;
    ~CLineTest() { Release(); }
    CLineTest(const CLineTest&) = delete;
    CLineTest& operator=(const CLineTest&) = delete;

    // Fills the six vertices (two triangles: a band 512 x 64 pixels whose
    // texture repeats eight times along it, from (x, y)) and loads the
    // texture. FALSE without a device or texture.
    BOOL Create(IDirect3DDevice9* device, float x, float y);
    void Release();
    // Draws the band alpha-blended over what is there.
    void Draw();

    const LineTestVertex* GetVertices() const { return m_aVertices; }

private:
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DTexture9* m_pTexture = nullptr;
    LineTestVertex m_aVertices[LINE_TEST_VERTICES]{};
};

// The train catalogue lives above this layer: the in-game windows set the
// look-up of a type's name when they join the program.
struct TestSceneServices {
    std::string (*trainTypeName)(int typeId) = nullptr;
};
TestSceneServices& GetTestSceneServices();

// The name (in the program's language) of the train type `typeId` of the
// train catalogue: system types 0 .. below the system count, user types
// from 1000; the empty text for an id that names no type, or while there
// is no catalogue.
std::string GetTestTrainTypeName(int typeId);
