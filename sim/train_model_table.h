// The train model table: for each of the 74 train render slots (60 operated
// trains, 14 map-edge trains) the car models of the slot's train type and a
// 128 x 128 picture per car, rendered on request from the models with the
// orientation the train drawing asks for; plus the shared freight-container
// models and an all-black texture for silhouettes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/wintypes.h"

class CMeshEntry;
class CModelTextureRenderer;
struct TrainTypeRecord;

constexpr int TRAIN_RENDER_SLOTS = 74;
constexpr int TRAIN_ROW_CARS = 7;
constexpr int TRAIN_CAR_IMAGE_SIZE = 128;
constexpr int TRAIN_CONTAINER_VARIANTS = 5;
constexpr int TRAIN_CONTAINER_LOADS = 3;
constexpr float TRAIN_MODEL_SCALE = 4.6f;
// Folder of the train models: "train\<type folder>\<name>", falling back
// to "train\share\<name>".
constexpr char TRAIN_MODEL_FOLDER[] = "train";

// A render target and its level-0 surface.
struct TrainCarTarget {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
};

// One render slot's models and car pictures; cleared whole on load and free.
struct TrainRenderRow {
    const TrainTypeRecord* typeRecord = nullptr;
    int32_t typeId = 0;
    uint8_t loaded = 0;
    uint8_t alternateSet = 0;  // 1 selects every car's alternate model
    uint8_t carCount = 0;      // 1..7
    uint8_t loads[TRAIN_ROW_CARS] = {};     // 0 none, 1 or 2 container kind
    uint8_t variants[TRAIN_ROW_CARS] = {};  // container colour group 0..4
    TrainCarTarget targets[TRAIN_ROW_CARS];
    CMeshEntry* meshes[TRAIN_ROW_CARS][3] = {};  // per model: body, lit part, extra part
};

class CTrainModelTable {
public:
    CTrainModelTable();
    virtual ~CTrainModelTable();
    CTrainModelTable(const CTrainModelTable&) = delete;
    CTrainModelTable& operator=(const CTrainModelTable&) = delete;

    // Container models, renderer and camera, black texture, sharing choice.
    virtual void Init();
    // Frees every row, the renderer, the container models, the black
    // texture and the shared targets.
    virtual void Release();

    // Gives render slot `row` the models and pictures of a type; a row that
    // is already loaded keeps its type. FALSE (row left empty) when a model
    // or a picture cannot be made, or the type, its counts, its names or the
    // car count (1..7) are unusable.
    BOOL LoadRow(int row, int typeId, int carCount);
    void FreeRow(int row);
    // New container colours for every car of a loaded row.
    void RandomizeCarVariants(int row);
    // Renders one car; angles[0] pitch, angles[1] heading, in degrees;
    // `detailed`: the train's lights are on. Returns the car's picture, or
    // null for a bad row/car, an empty row or a car without a model row.
    IDirect3DTexture9* RenderCar(int row, int car, const float angles[2], int detailed);
    // Draws into `target` (a 128 x 128 A8R8G8B8 render-target surface) what
    // RenderCar draws for any car of the row's type: each of its car models
    // with the lights off and on. The row's own pictures stay as they are.
    // FALSE for an empty row.
    BOOL DrawRowAhead(int row, IDirect3DSurface9* target);

    // The model of a name in the row type's folder, else in the share
    // folder; null when neither loads.
    CMeshEntry* FindTrainModel(const TrainRenderRow& row, const char* name) const;

    // Row accessors.
    IDirect3DTexture9* GetCarTexture(int row, int car) const;
    BOOL IsRowLoaded(int row) const;
    void SetCarLoad(int row, int car, int load);
    void SetAlternateSet(int row, int value);
    // 1 when the count lies within the type's minimum and maximum.
    BOOL SetCarCount(int row, int count);

    IDirect3DDevice9* m_pDevice = nullptr;
    TrainRenderRow m_aRows[TRAIN_RENDER_SLOTS];
    CMeshEntry* m_apContainer[TRAIN_CONTAINER_VARIANTS][TRAIN_CONTAINER_LOADS] = {};
    D3DXMATRIX m_matWorld;
    CModelTextureRenderer* m_pRenderer = nullptr;
    IDirect3DTexture9* m_pBlackTexture = nullptr;
    int32_t m_bSharing = 0;
    TrainCarTarget m_aShared[TRAIN_ROW_CARS];
    // The settings file Init reads "SHARING" from; empty: the program's own.
    std::string m_strSettingsPath;

private:
    // All container models, or (when one is missing) none.
    void LoadContainerMeshes();
    void ReleaseContainerMeshes();
    // Every model named by the row's type; FALSE at the first one missing.
    BOOL LoadCarModels(TrainRenderRow& row);
    // One car picture into `target` with the world matrix set: the model
    // row's meshes (body, lit part, extra part), the container model when
    // not null, the lit parts as lights when `detailed`.
    void DrawCarModels(CMeshEntry* const* meshes, CMeshEntry* container, IDirect3DSurface9* target, int detailed);
};

// The shared container models in "train\share" by [variant][load]; null:
// no model of that kind.
extern const char* const g_TrainContainerNames[TRAIN_CONTAINER_VARIANTS][TRAIN_CONTAINER_LOADS];

// Display memory in MB: the number in the engine controller's machine
// record (0 when the text is not filled in); without a controller the
// device's figure of texture memory.
int ReadDisplayMemoryMegabytes(IDirect3DDevice9* device);
// Shared car targets when the setting asks for them or display memory is
// below 128 MB.
BOOL ChooseTargetSharing(int settingValue, int displayMemoryMb);

extern CTrainModelTable* g_TrainModelTable;
