/*
 * Turns a train description into drawable cars and renders one formation of them over a tiled grid
 * into an offscreen texture, which can then be written out as a TGA file. A preview has to read a
 * train before one of its formations can be selected, and the grid scene draws nothing until it
 * has been given a preview with a selection. Drawing goes from the selected formation to each
 * car's position, then to a world matrix handed to that car's meshes. The scene saves the device's
 * target, depth surface and viewport around its drawing, while the other states are left at fixed
 * values. The textured strip and the type-name lookup work independently of all this.
 */
#include "graphics/test_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text_table.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "platform/com_object.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/system/file.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPi = 3.14159265f;
// A car half longer than this is no car of a model file.
constexpr float kMaxCarLength = 1000.0f;
// The ambient light of the scenes.
constexpr D3DCOLOR kSceneAmbient = 0x00202020;

// The folder of a test train: TEST_TRAIN_FOLDER\name\file.
std::string TrainFile(const char* name, const std::string& file)
{
    // A path that does not fit is cut at MAX_PATH - 1 characters and still terminated.
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s\\%s\\%s", TEST_TRAIN_FOLDER, name, file.c_str());
    return path;
}

// A screen-space vertex of the grid tiles.
struct TileVertex {
    float x, y, z, rhw;
    float u, v;
};
// The position is already in screen pixels, so the world, view and projection transforms do not
// touch the tiles. The flags have to match the member order of TileVertex.
constexpr DWORD kTileFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// A train description is a few hundred bytes; a larger file is no
// description.
constexpr ULONGLONG kMaxInfoBytes = 64 * 1024;

// A cell holding a whole number and nothing else.
bool CellInt(const CCsvTable& table, int row, int column, int* value)
{
    char cell[64];
    if (!table.GetCell(row, column, cell, sizeof cell) || !cell[0])
        return false;
    char* end = nullptr;
    const long v = std::strtol(cell, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    // Text left after the number refuses the cell, so "12 " gives 12 and "12a" fails. A number too
    // large for long comes back as the type's limit and falls to the range test.
    if (*end || v < -1000000 || v > 1000000)
        return false;
    *value = int(v);
    return true;
}

// A cell holding a number and nothing else.
bool CellNumber(const CCsvTable& table, int row, int column, double* value)
{
    char cell[64];
    if (!table.GetCell(row, column, cell, sizeof cell) || !cell[0])
        return false;
    char* end = nullptr;
    const double v = std::strtod(cell, &end);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end || end == cell)
        return false;
    *value = v;
    return true;
}

}  // namespace

std::string TestTrainMeshName(int model, int part)
{
    char name[16];
    // The clamps keep the name at five characters: model 7, part 2 gives "m07_2", and model 120
    // would give "m99" with its part.
    std::snprintf(name, sizeof name, "m%02d_%d", std::clamp(model, 0, 99), std::clamp(part, 0, 9));
    return name;
}

// ---- Train preview ------------------------------------------------------------

void CTrainPreview::Init()
{
    // m_apMesh is left alone on purpose of ownership: its entries still have to go back to the
    // mesh cache, and clearing the pointers here would lose them.
    m_iFormation = -1;
    std::memset(m_aCars, 0, sizeof m_aCars);
    std::memset(m_aiCarCount, 0, sizeof m_aiCarCount);
    std::memset(m_afLength, 0, sizeof m_afLength);
    m_nModels = 0;
    m_bGoods = FALSE;
}

void CTrainPreview::Reset() { Init(); }

void CTrainPreview::ReleaseMeshes()
{
    // The loop takes each slot by reference, so the null is written back and a second call finds
    // nothing to release. The destructor also comes through here and uses g_pMeshCache at that
    // moment.
    for (auto& model : m_apMesh)
        for (CMeshEntry*& mesh : model) {
            if (mesh)
                ReleaseMesh(g_pMeshCache, mesh);
            mesh = nullptr;
        }
}

void CTrainPreview::Clear()
{
    ReleaseMeshes();
    Reset();
}

// Works in two stages: everything is parsed and checked in a local record, then the members are
// replaced in one go. Each failing return lies before the first change to a member.
BOOL CTrainPreview::ReadTrain(const char* name)
{
    // The name has to be a single folder name, since a separator or ".." could lead out of
    // TEST_TRAIN_FOLDER. With at most 64 characters the description's path is 24 + 1 + 64 + 1 + 10
    // = 100 characters at most, well inside TrainFile's buffer.
    if (!name || !*name || std::strlen(name) > 64 || std::strchr(name, '\\') || std::strchr(name, '/') ||
        std::strstr(name, ".."))
        return FALSE;
    const std::string info = TrainFile(name, TEST_TRAIN_INFO_FILE);
    CFileStatus status;
    CCsvTable table;
    // The size is tested before Load, so an oversized file is never parsed.
    if (!CFile::GetStatus(info.c_str(), status) || status.m_size > kMaxInfoBytes || !table.Load(info.c_str()))
        return FALSE;

    // Everything is read into a second record first: a malformed file
    // leaves the preview as it was.
    struct Read {
        Car cars[TEST_TRAIN_FORMATIONS][TEST_TRAIN_MAX_CARS]{};
        int32_t counts[TEST_TRAIN_FORMATIONS]{};
        float lengths[TEST_TRAIN_MAX_MODELS][2]{};
        int32_t models = 0;
        BOOL goods = FALSE;
    } r;
    r.goods = table.CellEquals(TEST_TRAIN_ROW_KIND, 0, TEST_TRAIN_GOODS_KIND);

    // The lengths of the models: rows from TEST_TRAIN_ROW_LENGTHS until the
    // first row without two positive lengths.
    for (int m = 0; m < TEST_TRAIN_MAX_MODELS; ++m) {
        double front = 0.0, rear = 0.0;
        if (!CellNumber(table, TEST_TRAIN_ROW_LENGTHS + m, 0, &front) ||
            !CellNumber(table, TEST_TRAIN_ROW_LENGTHS + m, 1, &rear))
            break;
        // A missing number ends the list above, but two numbers out of range refuse the whole
        // file. The condition is a negated "inside the range" because NaN, which strtod accepts,
        // fails every comparison and is refused this way too. The bounds themselves are refused.
        if (!(front > 0.0 && front < kMaxCarLength && rear > 0.0 && rear < kMaxCarLength))
            return FALSE;
        r.lengths[m][0] = float(front);
        r.lengths[m][1] = float(rear);
        r.models = m + 1;
    }
    // Without a model the goods branch below would compute the index -1.
    if (r.models == 0)
        return FALSE;

    int formations = 0;
    for (int f = 0; f < TEST_TRAIN_FORMATIONS; ++f) {
        int count = 0;
        // An unreadable or negative count makes the formation empty instead of failing the file.
        if (!CellInt(table, TEST_TRAIN_ROW_COUNTS, f, &count) || count < 0)
            count = 0;
        count = std::min(count, TEST_TRAIN_MAX_CARS);
        int n = 0;
        for (; n < count; ++n) {
            int model = 0, flip = 0;
            // Car n takes columns 2n and 2n + 1, so car 3 is read from columns 6 and 7.
            if (!CellInt(table, TEST_TRAIN_ROW_FORMATIONS + f, 2 * n, &model) ||
                !CellInt(table, TEST_TRAIN_ROW_FORMATIONS + f, 2 * n + 1, &flip))
                break;  // the first missing pair ends the formation
            if (model < 0)
                return FALSE;
            // A goods train draws any wagon beyond its models as its last
            // model; a passenger train must name a model it has.
            if (model >= r.models) {
                if (!r.goods)
                    return FALSE;
                // With 3 models, wagon index 7 becomes model 2. After this step every stored index
                // is below r.models, which Draw relies on when it indexes m_apMesh without a
                // check.
                model = r.models - 1;
            }
            // Any non-zero flip is stored as 1.
            r.cars[f][n] = Car{model, flip ? 1 : 0};
        }
        // The number of pairs really read is kept, not the count from the file, so GetCar cannot
        // hand out a car that was never filled in.
        r.counts[f] = n;
        if (n > 0)
            ++formations;
    }
    if (formations == 0)
        return FALSE;

    // Nothing below can fail the read. The old meshes go back before their slots are overwritten,
    // and Init drops the selection, so the caller has to select a formation again after each
    // successful read.
    ReleaseMeshes();
    Init();
    std::memcpy(m_aCars, r.cars, sizeof m_aCars);
    std::memcpy(m_aiCarCount, r.counts, sizeof m_aiCarCount);
    std::memcpy(m_afLength, r.lengths, sizeof m_afLength);
    m_nModels = r.models;
    m_bGoods = r.goods;
    // A null mesh does not fail the read; Draw skips that slot.
    for (int m = 0; m < m_nModels; ++m)
        for (int p = 0; p < TEST_TRAIN_MESHES_PER_MODEL; ++p)
            m_apMesh[m][p] = FindOrLoadMesh(g_pMeshCache, TrainFile(name, TestTrainMeshName(m, p)).c_str(), 1.0f);
    return TRUE;
}

// An empty formation is refused, so a selected formation has at least one car.
BOOL CTrainPreview::SelectFormation(int formation)
{
    if (formation == -1) {
        m_iFormation = -1;
        return TRUE;
    }
    if (formation < 0 || formation >= TEST_TRAIN_FORMATIONS || m_aiCarCount[formation] == 0)
        return FALSE;
    m_iFormation = formation;
    return TRUE;
}

int CTrainPreview::GetCarCount(int formation) const
{
    // With nothing selected the index stays -1 here and fails the range test below, which gives 0.
    if (formation == -1)
        formation = m_iFormation;
    return formation >= 0 && formation < TEST_TRAIN_FORMATIONS ? m_aiCarCount[formation] : 0;
}

// The result points into m_aCars, so the next successful ReadTrain or a Reset changes what it
// shows. The count test also covers the case of no selection, so m_iFormation is a valid index
// when it is used.
const CTrainPreview::Car* CTrainPreview::GetCar(int formation, int car) const
{
    if (car < 0 || car >= GetCarCount(formation))
        return nullptr;
    return &m_aCars[formation == -1 ? m_iFormation : formation][car];
}

// End 0 is the front half and end 1 the rear half; an unknown model or end counts as length 0.
float CTrainPreview::GetCarLength(int model, int end) const
{
    if (model < 0 || model >= m_nModels || end < 0 || end > 1)
        return 0.0f;
    return m_afLength[model][end];
}

float CTrainPreview::GetFormationLength(int formation) const
{
    const int n = GetCarCount(formation);
    float length = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Car* c = GetCar(formation, i);
        length += GetCarLength(c->model, 0) + GetCarLength(c->model, 1);
    }
    // There is one gap fewer than cars. Two cars with halves of 10 and 9 give 19 + 19 + 0.58 =
    // 38.58. The test on n keeps an empty formation from getting a negative gap.
    return n > 0 ? length + TEST_TRAIN_CAR_GAP * float(n - 1) : 0.0f;
}

BOOL CTrainPreview::GetCarPosition(int car, float* x) const
{
    // With two cars of front 10 and rear 9 the walk starts at 38.58 / 2 = 19.29. Car 0 lies at
    // 9.29, the next car's front end at 19.29 - 19.58 = -0.29, and car 1 at -10.29.
    const int n = GetCarCount();
    if (!x || car < 0 || car >= n)
        return FALSE;
    // The running position starts at the formation's front end (+x) and
    // walks back along the cars.
    float at = GetFormationLength(m_iFormation) * 0.5f;
    // The loop needs no end condition: car is below n, so i reaches it and returns, and GetCar is
    // never asked for a car past the count.
    for (int i = 0;; ++i) {
        const Car* c = GetCar(-1, i);
        // A turned car runs with its rear half first.
        const float front = GetCarLength(c->model, c->flip ? 1 : 0);
        const float rear = GetCarLength(c->model, c->flip ? 0 : 1);
        if (i == car) {
            *x = at - front;
            return TRUE;
        }
        at -= front + rear + TEST_TRAIN_CAR_GAP;
    }
}

BOOL CTrainPreview::GetCarWorld(int car, D3DXMATRIX* world) const
{
    float x = 0.0f;
    if (!world || !GetCarPosition(car, &x))
        return FALSE;
    // The models run along z with their front at -z: turned a quarter so
    // that the front looks along +x, half a turn more for a flipped car.
    const Car* c = GetCar(-1, car);
    D3DXMATRIX turn, move;
    // A turn of -pi/2 about y takes the model's front from (0, 0, -1) to (1, 0, 0); a flipped car
    // gets +pi/2 and looks along -x.
    D3DXMatrixRotationY(&turn, -kPi * 0.5f + (c->flip ? kPi : 0.0f));
    D3DXMatrixTranslation(&move, x, 0.0f, 0.0f);
    // D3DX multiplies row vectors, so the left matrix acts first. In the other order the shift
    // along x would be turned as well and end up along z.
    D3DXMatrixMultiply(world, &turn, &move);
    return TRUE;
}

CMeshEntry* CTrainPreview::GetMesh(int model, int part) const
{
    // The test is against the array size, not the model count, so a slot without a mesh gives null
    // as well.
    if (model < 0 || model >= TEST_TRAIN_MAX_MODELS || part < 0 || part >= TEST_TRAIN_MESHES_PER_MODEL)
        return nullptr;
    return m_apMesh[model][part];
}

void CTrainPreview::Draw(IDirect3DDevice9* device) const
{
    if (!device)
        return;
    const int n = GetCarCount();
    for (int i = 0; i < n; ++i) {
        D3DXMATRIX world;
        if (!GetCarWorld(i, &world))
            continue;
        const Car* c = GetCar(-1, i);
        for (CMeshEntry* mesh : m_apMesh[c->model])
            if (mesh)
                mesh->Draw(&world);
    }
}

// ---- Grid scene ----------------------------------------------------------------

void CGridTestScene::Init()
{
    // The base goes first because the texture load below depends on m_pDevice.
    CDrawObject3D::Init();
    m_pPreview = nullptr;
    m_Camera = GridSceneCamera{20.0f, 25.0f, 60.0f, 2.0f, 0.0f};
    // The pointer is cleared without a release, so a texture already loaded has to be given back
    // through Release before Init runs again.
    m_pGridTexture = nullptr;
    // A failed load is no error here: the pointer stays null and DrawGrid draws nothing. The
    // managed pool lets the texture survive a device reset.
    if (m_pDevice)
        D3DXCreateTextureFromFileExA(m_pDevice, TEST_GRID_TEXTURE, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                     &m_pGridTexture);
}

void CGridTestScene::Release()
{
    SafeRelease(m_pGridTexture);
    CDrawObject3D::ReleaseTargets();
}

void CGridTestScene::SetView()
{
    const float yaw = m_Camera.yaw * kDegreesToRadians;
    const float pitch = m_Camera.pitch * kDegreesToRadians;
    const float d = m_Camera.distance + m_Camera.eyeDistance;
    const D3DXVECTOR3 at(0.0f, m_Camera.height, 0.0f);
    // At yaw 0 the eye stands on the -z side. The starting camera (yaw 20, pitch 25, distance 60,
    // height 2) puts it near (18.6, 27.4, -51.1). Pitch has to stay off 90 degrees, where the view
    // direction is parallel to the up vector and the look-at matrix has no defined side axis.
    const D3DXVECTOR3 eye(at.x + d * std::cos(pitch) * std::sin(yaw), at.y + d * std::sin(pitch),
                          at.z - d * std::cos(pitch) * std::cos(yaw));
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);
    if (m_pDevice)
        m_pDevice->SetTransform(D3DTS_VIEW, &m_matView);
}

void CGridTestScene::BeginScene()
{
    IDirect3DDevice9* dev = m_pDevice;
    if (!dev || !m_pRenderSurface)
        return;
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, kSceneAmbient);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->LightEnable(0, TRUE);
    // Saved before the target changes, because SetRenderTarget resets the viewport to the whole
    // new target. For the same reason the scene's own viewport is set after its target.
    dev->GetViewport(&m_SavedViewport);
    // The frame's surfaces as they are now; the ones from CreateTargets
    // are given back first.
    SafeRelease(m_pSavedBackBuffer);
    SafeRelease(m_pSavedDepthSurface);
    // Both getters add a reference, which is kept past EndScene.
    dev->GetRenderTarget(0, &m_pSavedBackBuffer);
    // A frame without a depth surface is recorded as null, and EndScene hands that null back to
    // the device.
    if (FAILED(dev->GetDepthStencilSurface(&m_pSavedDepthSurface)))
        m_pSavedDepthSurface = nullptr;
    dev->SetRenderTarget(0, m_pRenderSurface);
    dev->SetDepthStencilSurface(m_pDepthSurface);
    dev->SetViewport(&m_Viewport);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    dev->SetTransform(D3DTS_PROJECTION, &m_matProjection);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}

void CGridTestScene::EndScene()
{
    IDirect3DDevice9* dev = m_pDevice;
    if (!dev)
        return;
    // Direct3D 9 refuses a null for render target 0 but takes a null depth surface, which switches
    // depth buffering off. Hence only the target is tested.
    if (m_pSavedBackBuffer)
        dev->SetRenderTarget(0, m_pSavedBackBuffer);
    dev->SetDepthStencilSurface(m_pSavedDepthSurface);
    dev->SetViewport(&m_SavedViewport);
    // These are fixed values, not the ones found in BeginScene, so a caller that needs other
    // states has to set them again.
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
}

void CGridTestScene::DrawGrid()
{
    IDirect3DDevice9* dev = m_pDevice;
    if (!m_pGridTexture)
        return;
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetTexture(0, m_pGridTexture);
    dev->SetFVF(kTileFvf);
    const float s = float(TEST_GRID_TILE);
    // The inclusive bounds cover a partial last tile: a width of 800 gives 800 / 64 = 12 and so 13
    // columns. They also make up for the upward shift of one pixel, since with a height of 512 the
    // eighth row ends at 511 and the ninth fills the last line.
    for (int j = 0; j <= m_iHeight / TEST_GRID_TILE; ++j)
        for (int i = 0; i <= m_iWidth / TEST_GRID_TILE; ++i) {
            const float x = s * float(i), y = s * float(j) - 1.0f;
            const TileVertex quad[4] = {{x, y, 0.0f, 1.0f, 0.0f, 0.0f},
                                        {x + s, y, 0.0f, 1.0f, 1.0f, 0.0f},
                                        {x, y + s, 0.0f, 1.0f, 0.0f, 1.0f},
                                        {x + s, y + s, 0.0f, 1.0f, 1.0f, 1.0f}};
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TileVertex));
        }
    dev->SetTexture(0, nullptr);
    // Depth testing and lighting come back on for the cars, which Render draws next.
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
}

BOOL CGridTestScene::Render(BOOL draw)
{
    // TRUE is also the answer when nothing is drawn, so the result does not tell whether the
    // texture changed.
    if (!draw || !m_pDevice || !m_pRenderSurface || !m_pPreview || m_pPreview->GetSelectedFormation() < 0)
        return TRUE;
    IDirect3DDevice9* dev = m_pDevice;
    BeginScene();
    SetView();
    dev->SetLight(0, &m_Light);
    DrawGrid();
    // The grid stays: only the depth is cleared (to the far plane) before
    // the cars.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_pPreview->Draw(dev);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EndScene();
    return TRUE;
}

BOOL CGridTestScene::CaptureToTga(const char* fileName)
{
    // The TGA header stores width and height in 16 bits each, hence the upper limit.
    if (!fileName || !m_pDevice || !m_pRenderSurface || m_iWidth < 1 || m_iHeight < 1 || m_iWidth > 0xFFFF ||
        m_iHeight > 0xFFFF)
        return FALSE;
    IDirect3DSurface9* copy = nullptr;
    // The render target is copied into system memory, where it can be locked. GetRenderTargetData
    // needs equal size and format, so a target that is not A8R8G8B8 makes the capture fail.
    if (FAILED(m_pDevice->CreateOffscreenPlainSurface(UINT(m_iWidth), UINT(m_iHeight), D3DFMT_A8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)))
        return FALSE;
    // The 18 header bytes come first, then 4 per pixel: 256 x 128 takes 131090 bytes. The vector
    // starts zeroed, so header fields not set below are 0.
    std::vector<BYTE> file(18 + size_t(m_iWidth) * size_t(m_iHeight) * 4);
    D3DLOCKED_RECT locked{};
    BOOL read = FALSE;
    if (SUCCEEDED(m_pDevice->GetRenderTargetData(m_pRenderSurface, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        BYTE* header = file.data();
        header[2] = 2;  // true colour, uncompressed
        // Low byte first: a width of 800 (0x320) is stored as 0x20, 0x03.
        header[12] = BYTE(m_iWidth), header[13] = BYTE(m_iWidth >> 8);
        header[14] = BYTE(m_iHeight), header[15] = BYTE(m_iHeight >> 8);
        header[16] = 32;
        header[17] = 8;  // eight alpha bits, rows from the bottom up
        const size_t rowBytes = size_t(m_iWidth) * 4;
        // Row y lands at height - 1 - y, which turns the image bottom up. Rows are copied singly
        // because the surface's pitch may be larger than rowBytes.
        for (int y = 0; y < m_iHeight; ++y)
            std::memcpy(file.data() + 18 + size_t(m_iHeight - 1 - y) * rowBytes,
                        static_cast<const BYTE*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), rowBytes);
        copy->UnlockRect();
        read = TRUE;
    }
    copy->Release();
    if (!read)
        return FALSE;
    // The file is created only once the pixels are in memory, so a failed read-back leaves an
    // existing file untouched.
    CFile out;
    if (!out.Open(fileName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    const BOOL written = out.Write(file.data(), UINT(file.size()));
    // Close stands first in the condition so that it also runs after a failed write.
    return out.Close() && written ? TRUE : FALSE;
}

// ---- Line test -------------------------------------------------------------------

BOOL CLineTest::Create(IDirect3DDevice9* device, float x, float y)
{
    // Gives back the texture of an earlier Create before its pointer is overwritten.
    Release();
    if (!device)
        return FALSE;
    // No reference is taken, so the device has to outlive the use of this object.
    m_pDevice = device;
    // A band of 512 x 64 pixels; the 64 x 64 texture repeats along it.
    const float w = 512.0f, h = 64.0f, repeats = w / 64.0f;
    // Opaque white leaves the texture's colour and alpha unchanged when Draw multiplies them.
    const D3DCOLOR c = 0xFFFFFFFF;
    const LineTestVertex v[LINE_TEST_VERTICES] = {
        {x, y, 0.0f, 1.0f, c, 0.0f, 0.0f},         {x + w, y, 0.0f, 1.0f, c, repeats, 0.0f},
        {x, y + h, 0.0f, 1.0f, c, 0.0f, 1.0f},     {x + w, y, 0.0f, 1.0f, c, repeats, 0.0f},
        {x + w, y + h, 0.0f, 1.0f, c, repeats, 1.0f}, {x, y + h, 0.0f, 1.0f, c, 0.0f, 1.0f},
    };
    std::memcpy(m_aVertices, v, sizeof v);
    if (FAILED(D3DXCreateTextureFromFileExA(device, TEST_LINE_TEXTURE, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                            D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                            nullptr, &m_pTexture))) {
        m_pTexture = nullptr;
        return FALSE;
    }
    return TRUE;
}

void CLineTest::Release() { SafeRelease(m_pTexture); }

void CLineTest::Draw()
{
    IDirect3DDevice9* dev = m_pDevice;
    if (!dev || !m_pTexture)
        return;
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The u coordinate runs from 0 to 8, so the strip repeats only with wrapping on.
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetTexture(0, m_pTexture);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetFVF(LINE_TEST_FVF);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, m_aVertices, sizeof(LineTestVertex));
    dev->SetTexture(0, nullptr);
    // Only blending is switched back; depth, lighting, blend factors and the wrap mode stay as set
    // here.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// ---- Train-type names ----------------------------------------------------------

TestSceneServices& GetTestSceneServices()
{
    // Built on the first call, so it can be used from other static initialisers too.
    static TestSceneServices services;
    return services;
}

std::string GetTestTrainTypeName(int typeId)
{
    // Until a lookup has been set the name is empty for each id.
    const auto name = GetTestSceneServices().trainTypeName;
    return name ? name(typeId) : std::string();
}
