// The train model table: car models per render slot, the car pictures and
// their rendering.
#include "sim/train_model_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bench/system_record.h"
#include "core/engine.h"
#include "core/profile.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/time_of_day.h"
#include "platform/com_object.h"
#include "platform/rand.h"
#include "sim/train_catalogue.h"

namespace {

// Pi / 180, for the trigonometric matrix calls that take radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kBlackTextureSize = 32;
constexpr int kSharingMemoryMb = 128;

// Clears the pair first and keeps both pointers or neither, so a failure at either step leaves no
// texture without its surface. RenderCar relies on this when it tests the surface alone.
BOOL CreateCarTarget(IDirect3DDevice9* dev, TrainCarTarget* target)
{
    *target = TrainCarTarget{};
    if (!dev)
        return FALSE;
    if (FAILED(dev->CreateTexture(TRAIN_CAR_IMAGE_SIZE, TRAIN_CAR_IMAGE_SIZE, 1, D3DUSAGE_RENDERTARGET,
                                  D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target->texture, nullptr)))
        return FALSE;
    if (FAILED(target->texture->GetSurfaceLevel(0, &target->surface))) {
        SafeRelease(target->texture);
        return FALSE;
    }
    return TRUE;
}

void ReleaseCarTarget(TrainCarTarget* target)
{
    // GetSurfaceLevel gave the surface a reference of its own, so releasing the texture alone
    // would keep the picture's memory alive.
    SafeRelease(target->surface);
    SafeRelease(target->texture);
}

// Opaque white stands in when there is no time-of-day object, so the ambient light then leaves the
// colours untinted.
D3DCOLOR TimeOfDayAmbient() { return g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colColour : 0xFFFFFFFFu; }

// The model row drawn for car image `car` of a formation of `cars`, or -1
// when the record names no usable row.
int CarModelRow(const TrainTypeRecord& record, int cars, int car, int alternateSet, BOOL* reversed)
{
    // Formation rows are indexed by train length minus one: a 3-car train reads row 2. Suppose the
    // car there has model 1 with mirror flag 1, and model 1 names mirror row 3; the result is 3.
    // With alternateSet 1 the step is taken once more, from row 3 to the mirror row it names.
    const int models = record.m_iModelCount;
    const TrainFormationRow& formation = record.m_aFormation[cars - 1];
    int h = formation.m_abCarModel[car];
    *reversed = formation.m_abMirror[car] == 1;
    if (h >= models)
        return -1;
    if (*reversed)
        h = record.m_aModelRow[h].m_byMirrorRow;
    // The mirror row is itself a value from the record, so it is checked again before it serves as
    // an index.
    if (h >= models)
        return -1;
    if (alternateSet == 1)
        h = record.m_aModelRow[h].m_byMirrorRow;
    return h < models ? h : -1;
}

}  // namespace

// Group 4 alone has a third model. RenderCar asks for it only when the type's first car is a
// container car, and RandomizeCarVariants gives every car of such a train group 4.
const char* const g_TrainContainerNames[TRAIN_CONTAINER_VARIANTS][TRAIN_CONTAINER_LOADS] = {
    {"cont01_a", "cont02_a", nullptr}, {"cont01_b", "cont02_b", nullptr}, {"cont01_c", "cont02_c", nullptr},
    {"cont01_d", "cont02_d", nullptr}, {"cont01_e", "cont02_e", "cont03_e"},
};

int ReadDisplayMemoryMegabytes(IDirect3DDevice9* device)
{
    // The engine controller's record decides; a text not filled in reads
    // as 0.
    const auto systemRecord = GetEngineHooks().systemRecord;
    // Both the hook and the record it returns may be null; either way the device's figure is used.
    if (const BenchSystemRecord* record = systemRecord ? systemRecord() : nullptr)
        return BenchDisplayMemoryMb(*record);
    // Without a controller (tools and tests) there is no record: the
    // device's own figure.
    return device ? static_cast<int>(device->GetAvailableTextureMem() / (1024u * 1024u)) : 0;
}

BOOL ChooseTargetSharing(int settingValue, int displayMemoryMb)
{
    // A memory figure of 0, from a missing device or an unfilled record, also turns sharing on.
    // Exactly 128 MB does not.
    return settingValue != 0 || displayMemoryMb < kSharingMemoryMb;
}

CTrainModelTable::CTrainModelTable() { D3DXMatrixIdentity(&m_matWorld); }

CTrainModelTable::~CTrainModelTable() { CTrainModelTable::Release(); }

void CTrainModelTable::LoadContainerMeshes()
{
    for (int v = 0; v < TRAIN_CONTAINER_VARIANTS; ++v)
        for (int l = 0; l < TRAIN_CONTAINER_LOADS; ++l) {
            const char* name = g_TrainContainerNames[v][l];
            if (!name)
                continue;
            char path[MAX_PATH];
            std::snprintf(path, sizeof path, "%s\\share\\%s", TRAIN_MODEL_FOLDER, name);
            // One failed load drops the whole set. RenderCar then picks up null entries and the
            // cars are drawn without containers.
            m_apContainer[v][l] = FindOrLoadMesh(g_pMeshCache, path, TRAIN_MODEL_SCALE);
            if (!m_apContainer[v][l]) {
                ReleaseContainerMeshes();
                return;
            }
        }
}

void CTrainModelTable::ReleaseContainerMeshes()
{
    for (auto& variant : m_apContainer)
        for (CMeshEntry*& mesh : variant) {
            ReleaseMesh(g_pMeshCache, mesh);
            // The entry is cleared with its reference given back, so a later Release cannot give
            // back the same one twice.
            mesh = nullptr;
        }
}

void CTrainModelTable::Init()
{
    // Init overwrites rows and container entries without releasing them, so a table that holds any
    // needs Release first. The device is fetched at the start because the black texture and the
    // shared targets are made on it.
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    for (TrainRenderRow& row : m_aRows)
        row = TrainRenderRow{};
    for (auto& variant : m_apContainer)
        for (CMeshEntry*& mesh : variant)
            mesh = nullptr;
    LoadContainerMeshes();
    D3DXMatrixIdentity(&m_matWorld);

    m_pRenderer = new (std::nothrow) CModelTextureRenderer();
    if (!m_pRenderer)
        return;
    // Without a renderer Init stops here, with no black texture and the sharing choice not made.
    // RenderCar and DrawRowAhead test m_pRenderer and refuse to draw.
    if (!m_pRenderer->Create(TRAIN_CAR_IMAGE_SIZE, TRAIN_CAR_IMAGE_SIZE)) {
        delete m_pRenderer;
        m_pRenderer = nullptr;
        return;
    }
    // The camera is set once and serves every car picture; a car's own orientation comes only from
    // m_matWorld. SetCamera follows once the fields are filled.
    ModelCameraRecord& camera = m_pRenderer->m_Camera;
    camera = ModelCameraRecord{};
    camera.fPitch = -52.0f;
    camera.fYaw = 0.0f;
    camera.fDistance = 0.0f;
    camera.fHeight = 32.0f;
    camera.fEyeDistance = 50.0f;
    m_pRenderer->SetCamera();

    if (m_pDevice && SUCCEEDED(m_pDevice->CreateTexture(kBlackTextureSize, kBlackTextureSize, 1, 0, D3DFMT_A8R8G8B8,
                                                        D3DPOOL_MANAGED, &m_pBlackTexture, nullptr))) {
        D3DLOCKED_RECT lr{};
        if (SUCCEEDED(m_pBlackTexture->LockRect(0, &lr, nullptr, 0))) {
            for (int y = 0; y < kBlackTextureSize; ++y) {
                // Pitch counts bytes and may exceed the 32 * 4 = 128 bytes of pixels in a line, so
                // the row offset is added before the cast to DWORD.
                auto* line = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
                for (int x = 0; x < kBlackTextureSize; ++x)
                    line[x] = 0xFF000000u;
            }
            m_pBlackTexture->UnlockRect(0);
        }
    }

    for (TrainCarTarget& shared : m_aShared)
        shared = TrainCarTarget{};
    CSettingsFile settings = m_strSettingsPath.empty() ? CSettingsFile() : CSettingsFile(m_strSettingsPath.c_str());
    const int setting = settings.GetInt(SETTINGS_RENDERTEX, "SHARING", 0);
    // Writes the setting back as 0 or 1, so a 5 becomes 1 and a missing entry appears as 0.
    // Sharing forced by low memory is not stored, only the setting itself.
    settings.WriteInt(SETTINGS_RENDERTEX, "SHARING", setting != 0 ? 1 : 0);
    m_bSharing = ChooseTargetSharing(setting, ReadDisplayMemoryMegabytes(m_pDevice)) ? 1 : 0;
    // The first failure ends the loop. The remaining entries keep the null pointers set above, and
    // RenderCar returns null for those car positions.
    if (m_bSharing)
        for (TrainCarTarget& shared : m_aShared)
            if (!CreateCarTarget(m_pDevice, &shared))
                break;
}

void CTrainModelTable::Release()
{
    // Rows go first, while m_bSharing still holds: FreeRow reads it to tell whether a row owns its
    // targets. Clearing the flag earlier would make each row release the shared ones.
    for (int row = 0; row < TRAIN_RENDER_SLOTS; ++row)
        FreeRow(row);
    if (m_pRenderer) {
        m_pRenderer->Release();
        delete m_pRenderer;
        m_pRenderer = nullptr;
    }
    ReleaseContainerMeshes();
    SafeRelease(m_pBlackTexture);
    if (m_bSharing)
        for (TrainCarTarget& shared : m_aShared)
            ReleaseCarTarget(&shared);
    m_bSharing = 0;
}

CMeshEntry* CTrainModelTable::FindTrainModel(const TrainRenderRow& row, const char* name) const
{
    // Needs row.typeRecord, which LoadRow sets before it loads any model. Since the type's folder
    // is tried first, a model there takes precedence over a shared one of the same name.
    std::string folder;
    if (!GetTrainTypeFolder(row.typeRecord, &folder))
        return nullptr;
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s\\%s", folder.c_str(), name);
    if (CMeshEntry* mesh = FindOrLoadMesh(g_pMeshCache, path, TRAIN_MODEL_SCALE))
        return mesh;
    std::snprintf(path, sizeof path, "%s\\share\\%s", TRAIN_MODEL_FOLDER, name);
    return FindOrLoadMesh(g_pMeshCache, path, TRAIN_MODEL_SCALE);
}

BOOL CTrainModelTable::LoadCarModels(TrainRenderRow& row)
{
    const TrainTypeRecord& record = *row.typeRecord;
    // LoadRow has already limited the model count to the 7 rows of `meshes`. On failure the models
    // found so far stay in the row, for LoadRow to release through FreeRow.
    for (int m = 0; m < record.m_iModelCount; ++m)
        for (int part = 0; part < 3; ++part) {
            std::string name;
            if (!ReadRecordName(record.m_aModelRow[m].m_aszModel[part], &name))
                return FALSE;
            // An empty name means the model has no such part; its entry stays null.
            if (name.empty())
                continue;
            row.meshes[m][part] = FindTrainModel(row, name.c_str());
            if (!row.meshes[m][part])
                return FALSE;
        }
    return TRUE;
}

BOOL CTrainModelTable::LoadRow(int row, int typeId, int carCount)
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS)
        return FALSE;
    TrainRenderRow& r = m_aRows[row];
    if (r.loaded)
        return TRUE;
    // Also wipes loads and the alternate set, so SetCarLoad and SetAlternateSet take lasting
    // effect only after the row is loaded.
    r = TrainRenderRow{};
    const TrainTypeRecord* record = FindTrainTypeRecord(typeId);
    // The record comes from a file: its counts must fit the row.
    if (!record || record->m_iMaxCars < 1 || record->m_iMaxCars > TRAIN_ROW_CARS || record->m_iModelCount < 0 ||
        record->m_iModelCount > TRAIN_ROW_CARS || carCount < 1 || carCount > TRAIN_ROW_CARS)
        return FALSE;
    r.typeRecord = record;
    r.typeId = typeId;
    // Set before any target or model is made, because FreeRow skips rows not marked loaded and
    // could not clean up a half-filled one below.
    r.loaded = 1;
    r.carCount = static_cast<uint8_t>(carCount);

    BOOL ok = TRUE;
    // Targets are made for the type's longest train, not for carCount, so SetCarCount can lengthen
    // the train later without creating anything.
    for (int car = 0; car < record->m_iMaxCars && ok; ++car) {
        if (m_bSharing)
            r.targets[car] = m_aShared[car];
        else
            ok = CreateCarTarget(m_pDevice, &r.targets[car]);
    }
    if (ok)
        ok = LoadCarModels(r);
    if (!ok) {
        FreeRow(row);
        return FALSE;
    }
    RandomizeCarVariants(row);
    return TRUE;
}

void CTrainModelTable::FreeRow(int row)
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS)
        return;
    TrainRenderRow& r = m_aRows[row];
    if (!r.loaded)
        return;
    // With sharing on, the row's targets are only copies and the table's Release frees the
    // originals.
    if (!m_bSharing)
        for (TrainCarTarget& target : r.targets)
            ReleaseCarTarget(&target);
    for (auto& model : r.meshes)
        for (CMeshEntry* mesh : model)
            ReleaseMesh(g_pMeshCache, mesh);
    r = TrainRenderRow{};
}

void CTrainModelTable::RandomizeCarVariants(int row)
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS || !m_aRows[row].loaded)
        return;
    TrainRenderRow& r = m_aRows[row];
    const int cars = r.typeRecord->m_iMaxCars;
    bool container = false;
    for (int car = 0; car < cars; ++car) {
        // Gives groups 0 to 3; group 4 is kept for trains with a container car, and there a single
        // such car puts the whole train in it.
        r.variants[car] = static_cast<uint8_t>(Rand() % 4);
        if (r.typeRecord->m_aiCarCapacity[car] == TRAIN_CAR_KIND_CONTAINER)
            container = true;
    }
    if (container)
        for (int car = 0; car < cars; ++car)
            r.variants[car] = 4;
}

IDirect3DTexture9* CTrainModelTable::RenderCar(int row, int car, const float angles[2], int detailed)
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS || car < 0 || car >= TRAIN_ROW_CARS || !angles)
        return nullptr;
    TrainRenderRow& r = m_aRows[row];
    if (!r.loaded || !m_pRenderer)
        return nullptr;
    const TrainTypeRecord& record = *r.typeRecord;
    // The current length, not the maximum, picks the formation row, so the same car position can
    // show another model after SetCarCount.
    const int cars = r.carCount;
    BOOL reversed = FALSE;
    const int h = CarModelRow(record, cars, car, r.alternateSet, &reversed);
    const TrainCarTarget& target = r.targets[car];
    if (h < 0 || !target.surface)
        return nullptr;

    D3DXMATRIX pitch, heading;
    D3DXMatrixRotationX(&pitch, angles[0] * kDegreesToRadians);
    // A mirrored car is turned half round: heading 90 gives -90 + 180 = 90 degrees about Y. The
    // product below applies pitch first, then heading.
    D3DXMatrixRotationY(&heading, -angles[1] * kDegreesToRadians + (reversed ? D3DX_PI : 0.0f));
    D3DXMatrixMultiply(&m_matWorld, &pitch, &heading);

    CMeshEntry* container = nullptr;
    const int load = r.loads[car];
    if (load == 1 || load == 2) {
        // Load 1 takes column 0 and load 2 column 1. Load 1 moves to column 2 when both the type's
        // first car and this car, found through the formation table, are container cars.
        int index = load - 1;
        if (load == 1 && record.m_aiCarCapacity[0] == TRAIN_CAR_KIND_CONTAINER &&
            record.m_aiCarCapacity[g_FormationCarTable[cars - 1][car]] == TRAIN_CAR_KIND_CONTAINER)
            index = 2;
        const int variant = r.variants[car] < TRAIN_CONTAINER_VARIANTS ? r.variants[car] : 0;
        container = m_apContainer[variant][index];
    }
    DrawCarModels(r.meshes[h], container, target.surface, detailed);
    // The slot's own texture, redrawn in place by each call and returned without an added
    // reference, so the caller must not release it.
    return target.texture;
}

void CTrainModelTable::DrawCarModels(CMeshEntry* const* meshes, CMeshEntry* container, IDirect3DSurface9* target,
                                     int detailed)
{
    CRenderTarget surface;
    surface.m_pSurface = target;
    m_pRenderer->Begin(&surface);
    const D3DCOLOR ambient = TimeOfDayAmbient();
    // The body in its own colours under the time-of-day light, day and
    // night; the glazing and lamp lenses lit from inside while the lights
    // are on, dark glass otherwise.
    m_pRenderer->EnableLight(ambient);
    m_pRenderer->DrawMesh(meshes[0], &m_matWorld);
    m_pRenderer->DisableLighting();
    if (detailed)
        m_pRenderer->DrawMesh(meshes[1], &m_matWorld);
    else
        m_pRenderer->DrawMeshWithTexture(meshes[1], &m_matWorld, m_pBlackTexture);
    if (container) {
        // Lighting was switched off for the glazing, so it is switched on again to light the
        // container like the body.
        m_pRenderer->EnableLight(ambient);
        m_pRenderer->DrawMesh(container, &m_matWorld);
        m_pRenderer->DisableLighting();
    }
    // The extra part appears only with the lights on, and only if the record names one.
    if (detailed && meshes[2])
        m_pRenderer->DrawMesh(meshes[2], &m_matWorld);
    m_pRenderer->End();
    // The surface was only lent to the wrapper; it is taken back so that the wrapper holds none
    // when it is destroyed.
    surface.m_pSurface = nullptr;
}

BOOL CTrainModelTable::DrawRowAhead(int row, IDirect3DSurface9* target)
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS || !m_aRows[row].loaded || !m_pRenderer || !target)
        return FALSE;
    const TrainRenderRow& r = m_aRows[row];
    D3DXMatrixIdentity(&m_matWorld);
    // Two passes per model cover both branches of DrawCarModels, at most 7 * 2 = 14 pictures, each
    // over the last. Containers are not drawn. Overwriting m_matWorld does no harm, as RenderCar
    // sets it anew each time.
    for (int h = 0; h < r.typeRecord->m_iModelCount; ++h)
        for (int detailed = 0; detailed < 2; ++detailed)
            DrawCarModels(r.meshes[h], nullptr, target, detailed);
    return TRUE;
}

IDirect3DTexture9* CTrainModelTable::GetCarTexture(int row, int car) const
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS || car < 0 || car >= TRAIN_ROW_CARS || !m_aRows[row].loaded)
        return nullptr;
    return m_aRows[row].targets[car].texture;
}

BOOL CTrainModelTable::IsRowLoaded(int row) const
{
    return row >= 0 && row < TRAIN_RENDER_SLOTS && m_aRows[row].loaded ? TRUE : FALSE;
}

void CTrainModelTable::SetCarLoad(int row, int car, int load)
{
    // The row need not be loaded. The value is cut to 8 bits, and anything but 1 or 2 then draws
    // no container.
    if (row >= 0 && row < TRAIN_RENDER_SLOTS && car >= 0 && car < TRAIN_ROW_CARS)
        m_aRows[row].loads[car] = static_cast<uint8_t>(load);
}

void CTrainModelTable::SetAlternateSet(int row, int value)
{
    // CarModelRow compares with exactly 1; any other stored value selects the normal models.
    if (row >= 0 && row < TRAIN_RENDER_SLOTS)
        m_aRows[row].alternateSet = static_cast<uint8_t>(value);
}

BOOL CTrainModelTable::SetCarCount(int row, int count)
{
    if (row < 0 || row >= TRAIN_RENDER_SLOTS || !m_aRows[row].loaded)
        return FALSE;
    // A refused count leaves the old one in place. An accepted one changes no picture until the
    // next RenderCar.
    const TrainTypeRecord& record = *m_aRows[row].typeRecord;
    if (count < record.m_iMinCars || count > record.m_iMaxCars || count < 1 || count > TRAIN_ROW_CARS)
        return FALSE;
    m_aRows[row].carCount = static_cast<uint8_t>(count);
    return TRUE;
}
