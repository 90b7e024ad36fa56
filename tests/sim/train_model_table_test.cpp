// The train model table with the generated data tree: container models,
// rows of the authored train types, the car pictures rendered and read
// back, and the rows' edge cases with records made here.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/engine.h"
#include "app/game_main.h"
#include "core/profile.h"
#include "datagen/train_types.h"
#include "graphics/graphics_test_util.h"
#include "graphics/mesh_cache.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/picture_file.h"
#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"
#include "mapview/iso_view.h"
#include "sim/train_model_table.h"
#include "sim/train_sprites.h"
#include "platform/system/profile.h"
#include "platform/rand.h"
#include "sim/train_catalogue.h"

namespace {

constexpr int kSide = TRAIN_CAR_IMAGE_SIZE;

class TrainModelTableTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        savedMeshes = g_pMeshCache;
        savedTextures = g_pTextureCache;
        savedCatalogue = g_TrainCatalogue;
        savedColour = g_pTimeOfDayColour;
        g_pMeshCache = &meshes;
        g_pTextureCache = &textures;
        g_TrainCatalogue = &catalogue;
        g_pTimeOfDayColour = nullptr;  // white light
        settingsPath = scratch + "\\settings.ini";
        ASSERT_GT(catalogue.GetSystemCount(), 0) << "the data tree's type file";
    }
    void TearDown() override
    {
        if (table) {
            delete table;
            table = nullptr;
        }
        g_pMeshCache = savedMeshes;
        g_pTextureCache = savedTextures;
        g_TrainCatalogue = savedCatalogue;
        g_pTimeOfDayColour = savedColour;
        GraphicsFixture::TearDown();
    }

    // A table made with the sharing setting given (-1: none in the file).
    CTrainModelTable& MakeTable(int sharingSetting)
    {
        if (sharingSetting >= 0)
            WriteScratch("settings.ini", "[RENDERTEX]\nSHARING=" + std::to_string(sharingSetting) + "\n");
        table = new CTrainModelTable();
        table->m_strSettingsPath = settingsPath;
        table->Init();
        return *table;
    }

    // Replaces the catalogue's types by the given records (ids 0..).
    void UseRecords(const std::vector<TrainTypeRecord>& records)
    {
        catalogue.Clear();
        catalogue.m_pSystemTypes = new TrainTypeRecord[records.size()];
        std::memcpy(catalogue.m_pSystemTypes, records.data(), records.size() * sizeof(TrainTypeRecord));
        catalogue.m_nSystemTypes = static_cast<int32_t>(records.size());
    }

    static const AuthoredTrainType& Authored(const char* folder)
    {
        for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
            if (t.folder == folder && t.defined == 1)
                return t;
        ADD_FAILURE() << "no authored type " << folder;
        return GetAuthoredTrainTypes().front();
    }

    std::vector<DWORD> Render(int row, int car, float pitch, float heading, int lights, const std::string& name)
    {
        const float angles[2] = {pitch, heading};
        IDirect3DTexture9* picture = table->RenderCar(row, car, angles, lights);
        EXPECT_NE(picture, nullptr);
        if (!picture)
            return std::vector<DWORD>(kSide * kSide, 0);
        IDirect3DSurface9* surface = nullptr;
        picture->GetSurfaceLevel(0, &surface);
        std::vector<DWORD> px = ReadTarget(surface);
        surface->Release();
        SavePictureForViewing(name, px, kSide, kSide);
        return px;
    }

    static bool Near(DWORD c, uint32_t argb, int tolerance)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(Channel(c, shift) - static_cast<int>((argb >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }

    // Opaque pixels close to `argb`, counted left and right of the middle.
    static std::pair<int, int> CountNear(const std::vector<DWORD>& px, uint32_t argb, int tolerance = 8)
    {
        int left = 0, right = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const DWORD c = px[y * kSide + x];
                if ((c >> 24) == 0xFF && Near(c, argb, tolerance))
                    ++(x < kSide / 2 ? left : right);
            }
        return {left, right};
    }
    static int Count(const std::vector<DWORD>& px, uint32_t argb, int tolerance = 8)
    {
        auto [l, r] = CountNear(px, argb, tolerance);
        return l + r;
    }
    // Any of the shades the model bakes into a colour.
    static int CountShades(const std::vector<DWORD>& px, uint32_t argb)
    {
        int n = 0;
        for (float f : {1.0f, 0.93f, 0.84f, 0.7f}) {
            auto s = [&](int shift) { return static_cast<uint32_t>(((argb >> shift) & 0xFF) * f) << shift; };
            n += Count(px, 0xFF000000u | s(16) | s(8) | s(0), 3);
        }
        return n;
    }

    CMeshCache meshes;
    CTextureCache textures;
    CTrainCatalogue catalogue;
    CTrainModelTable* table = nullptr;
    std::string settingsPath;
    CMeshCache* savedMeshes = nullptr;
    CTextureCache* savedTextures = nullptr;
    CTrainCatalogue* savedCatalogue = nullptr;
    CTimeOfDayColour* savedColour = nullptr;
};

}  // namespace

TEST(TrainTargetSharing, SettingOrSmallDisplayMemory)
{
    struct Case {
        int setting, memoryMb;
        BOOL sharing;
    };
    for (const Case& c : {Case{0, 512, FALSE}, Case{0, 128, FALSE}, Case{0, 127, TRUE}, Case{1, 512, TRUE},
                          Case{7, 1024, TRUE}, Case{0, 0, TRUE}})
        EXPECT_EQ(ChooseTargetSharing(c.setting, c.memoryMb), c.sharing) << c.setting << " " << c.memoryMb;
}

TEST_F(TrainModelTableTest, InitLoadsContainersBlackTextureAndWritesTheSetting)
{
    CTrainModelTable& t = MakeTable(-1);
    for (int v = 0; v < TRAIN_CONTAINER_VARIANTS; ++v)
        for (int l = 0; l < 2; ++l)
            EXPECT_NE(t.m_apContainer[v][l], nullptr) << v << "," << l;
    EXPECT_NE(t.m_apContainer[4][2], nullptr);
    EXPECT_EQ(t.m_apContainer[0][2], nullptr);
    ASSERT_NE(t.m_pRenderer, nullptr);
    EXPECT_FLOAT_EQ(t.m_pRenderer->m_Camera.fPitch, -52.0f);
    ASSERT_NE(t.m_pBlackTexture, nullptr);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t.m_pBlackTexture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(reinterpret_cast<const DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x], 0xFF000000u);
    t.m_pBlackTexture->UnlockRect(0);
    // Without a controller the device's own figure decides: the renderer
    // here reports far more than 128 MB (the software renderer may use the
    // machine's memory), so no sharing, and the setting is written back as
    // 0.
    EXPECT_EQ(ReadDisplayMemoryMegabytes(dev), static_cast<int>(dev->GetAvailableTextureMem() >> 20));
    EXPECT_GE(ReadDisplayMemoryMegabytes(dev), 128);
    EXPECT_EQ(t.m_bSharing, 0);
    EXPECT_EQ(t.m_aShared[0].texture, nullptr);
    EXPECT_EQ(CSettingsFile(settingsPath.c_str()).GetInt(SETTINGS_RENDERTEX, "SHARING", -1), 0);

    // Release gives every model back.
    t.Release();
    EXPECT_TRUE(meshes.m_Entries.empty());
    t.Release();  // twice is harmless
}

TEST_F(TrainModelTableTest, DisplayMemoryIsTheMachineRecordsTextWhereEmptyReadsAsNone)
{
    // With the engine controller present its record decides, read as a
    // decimal number: an unfilled text counts as no display memory (shared
    // targets), whatever the device reports.
    CGameMain* savedGame = g_pGameMain;
    {
        CGameMain game;
        char* text = game.m_SystemRecord.text + 2200;
        struct Case {
            const char* text;
            int megabytes, sharing;
        };
        for (const Case& c : {Case{"", 0, 1}, Case{"512", 512, 0}, Case{"127", 127, 1}, Case{"128 MB", 128, 0}}) {
            SCOPED_TRACE(c.text);
            std::memset(text, 0, 100);
            std::strcpy(text, c.text);
            EXPECT_EQ(ReadDisplayMemoryMegabytes(dev), c.megabytes);
            EXPECT_EQ(MakeTable(0).m_bSharing, c.sharing);
            delete table;
            table = nullptr;
        }
    }
    g_pGameMain = savedGame;
}

TEST_F(TrainModelTableTest, SharingFromTheSettingMakesSevenTargetsThatOutliveRows)
{
    CTrainModelTable& t = MakeTable(5);
    EXPECT_EQ(CSettingsFile(settingsPath.c_str()).GetInt(SETTINGS_RENDERTEX, "SHARING", -1), 1);
    ASSERT_EQ(t.m_bSharing, 1);
    for (const TrainCarTarget& shared : t.m_aShared) {
        ASSERT_NE(shared.texture, nullptr);
        ASSERT_NE(shared.surface, nullptr);
    }
    const AuthoredTrainType& type = Authored("ec01");
    ASSERT_TRUE(t.LoadRow(3, type.typeId, 4));
    ASSERT_TRUE(t.LoadRow(4, type.typeId, 4));
    for (int car = 0; car < type.maxCars; ++car) {
        EXPECT_EQ(t.GetCarTexture(3, car), t.m_aShared[car].texture);
        EXPECT_EQ(t.GetCarTexture(4, car), t.m_aShared[car].texture);
    }
    auto references = [](IUnknown* object) {
        object->AddRef();
        return object->Release();
    };
    const ULONG before = references(t.m_aShared[0].texture);
    t.FreeRow(3);
    EXPECT_FALSE(t.IsRowLoaded(3));
    EXPECT_EQ(references(t.m_aShared[0].texture), before);
    // The shared picture still takes a rendering for the other row.
    const std::vector<DWORD> px = Render(4, 0, 0, 90, 0, "train_shared");
    EXPECT_GT(CountShades(px, type.bodyColour), 200);
}

TEST_F(TrainModelTableTest, EveryAuthoredTypeLoadsAllItsModels)
{
    CTrainModelTable& t = MakeTable(0);
    int row = 0;
    for (const AuthoredTrainType& type : GetAuthoredTrainTypes()) {
        SCOPED_TRACE(type.folder + " id " + std::to_string(type.typeId));
        ASSERT_TRUE(t.LoadRow(row, type.typeId, type.stdCars));
        const TrainRenderRow& r = t.m_aRows[row];
        EXPECT_EQ(r.typeId, type.typeId);
        EXPECT_EQ(r.carCount, type.stdCars);
        for (size_t m = 0; m < type.rows.size(); ++m) {
            EXPECT_NE(r.meshes[m][0], nullptr);
            EXPECT_EQ(r.meshes[m][1] != nullptr, !type.rows[m].lit.empty());
            EXPECT_EQ(r.meshes[m][2] != nullptr, !type.rows[m].extra.empty());
        }
        for (int car = 0; car < TRAIN_ROW_CARS; ++car)
            EXPECT_EQ(r.targets[car].texture != nullptr, car < type.maxCars) << car;
        row = (row + 1) % TRAIN_RENDER_SLOTS;
    }
    t.Release();
    EXPECT_TRUE(meshes.m_Entries.empty());
}

TEST_F(TrainModelTableTest, RowEdgeCases)
{
    const TrainTypeRecord good = MakeTrainTypeRecord(Authored("ec01"));
    TrainTypeRecord missing = good;
    std::strcpy(missing.m_aModelRow[1].m_aszModel[1], "ec01_nosuch");
    TrainTypeRecord shareOnly = good;  // a folder without models: the share folder has the containers
    std::strcpy(shareOnly.m_szFolder, "nofolder");
    shareOnly.m_iModelCount = 1;
    std::strcpy(shareOnly.m_aModelRow[0].m_aszModel[0], "cont02_b");
    std::memset(shareOnly.m_aModelRow[0].m_aszModel[1], 0, 24);
    std::memset(shareOnly.m_aModelRow[0].m_aszModel[2], 0, 24);
    TrainTypeRecord tooManyCars = good;
    tooManyCars.m_iMaxCars = 8;
    TrainTypeRecord tooManyModels = good;
    tooManyModels.m_iModelCount = 8;
    TrainTypeRecord climbingName = good;
    std::strcpy(climbingName.m_aModelRow[0].m_aszModel[0], "..\\..\\ec01_head");
    TrainTypeRecord climbingFolder = good;
    std::strcpy(climbingFolder.m_szFolder, "..");
    TrainTypeRecord unterminated = good;  // a full 24-byte name without its NUL
    std::memset(unterminated.m_aModelRow[0].m_aszModel[0], 'a', 24);
    UseRecords({good, missing, shareOnly, tooManyCars, tooManyModels, climbingName, climbingFolder, unterminated});
    CTrainModelTable& t = MakeTable(0);
    const size_t cached = meshes.m_Entries.size();

    // Loading twice keeps the first type.
    ASSERT_TRUE(t.LoadRow(0, 0, 4));
    EXPECT_TRUE(t.LoadRow(0, 2, 1));
    EXPECT_EQ(t.m_aRows[0].typeId, 0);
    EXPECT_EQ(t.m_aRows[0].carCount, 4);

    // A model in neither folder fails the load and leaves the row empty,
    // with its models and pictures given back.
    EXPECT_FALSE(t.LoadRow(1, 1, 4));
    EXPECT_FALSE(t.IsRowLoaded(1));
    EXPECT_EQ(t.m_aRows[1].targets[0].texture, nullptr);
    EXPECT_EQ(t.m_aRows[1].meshes[0][0], nullptr);

    // The share folder stands in for the type folder.
    ASSERT_TRUE(t.LoadRow(2, 2, 4));
    ASSERT_NE(t.m_aRows[2].meshes[0][0], nullptr);
    EXPECT_EQ(t.m_aRows[2].meshes[0][0], t.m_apContainer[1][1]);

    // Records and counts the row cannot hold, names that leave their folder.
    struct Bad {
        int type, cars;
    };
    for (const Bad& b : {Bad{3, 4}, Bad{4, 4}, Bad{5, 4}, Bad{6, 4}, Bad{7, 4}, Bad{0, 0}, Bad{0, 8}, Bad{99, 4}}) {
        EXPECT_FALSE(t.LoadRow(5, b.type, b.cars)) << b.type << " " << b.cars;
        EXPECT_FALSE(t.IsRowLoaded(5));
    }
    EXPECT_FALSE(t.LoadRow(TRAIN_RENDER_SLOTS, 0, 4));
    EXPECT_FALSE(t.LoadRow(-1, 0, 4));

    t.FreeRow(0);
    t.FreeRow(2);
    EXPECT_EQ(meshes.m_Entries.size(), cached);

    // Accessors.
    ASSERT_TRUE(t.LoadRow(6, 0, 4));
    EXPECT_FALSE(t.SetCarCount(6, 1));  // below the type's minimum of 2
    EXPECT_FALSE(t.SetCarCount(6, 8));
    EXPECT_TRUE(t.SetCarCount(6, 7));
    EXPECT_EQ(t.m_aRows[6].carCount, 7);
    EXPECT_FALSE(t.SetCarCount(7, 3));  // an empty row
    EXPECT_EQ(t.GetCarTexture(6, 0), t.m_aRows[6].targets[0].texture);
    EXPECT_EQ(t.GetCarTexture(7, 0), nullptr);
    EXPECT_EQ(t.GetCarTexture(6, 7), nullptr);
}

TEST_F(TrainModelTableTest, ContainerTypesKeepColourGroupFourAtEveryReroll)
{
    CTrainModelTable& t = MakeTable(0);
    const AuthoredTrainType& container = Authored("fc01");
    const AuthoredTrainType& commuter = Authored("ec01");
    ASSERT_EQ(container.capacity[0], TRAIN_CAR_KIND_CONTAINER);
    SRand(7);
    ASSERT_TRUE(t.LoadRow(0, container.typeId, 5));
    ASSERT_TRUE(t.LoadRow(1, commuter.typeId, 5));
    std::set<int> commuterVariants;
    for (int roll = 0; roll < 20; ++roll) {
        t.RandomizeCarVariants(0);
        t.RandomizeCarVariants(1);
        for (int car = 0; car < container.maxCars; ++car)
            ASSERT_EQ(t.m_aRows[0].variants[car], 4) << "roll " << roll << " car " << car;
        for (int car = 0; car < commuter.maxCars; ++car) {
            ASSERT_LT(t.m_aRows[1].variants[car], 4);
            commuterVariants.insert(t.m_aRows[1].variants[car]);
        }
    }
    EXPECT_EQ(commuterVariants.size(), 4u);
    // An empty row stays as it is.
    t.RandomizeCarVariants(2);
    EXPECT_EQ(t.m_aRows[2].variants[0], 0);
}

TEST_F(TrainModelTableTest, CarsAreDrawnInTheirColoursFacingTheirHeading)
{
    CTrainModelTable& t = MakeTable(0);
    const AuthoredTrainType& type = Authored("ec02");
    const int cars = 4;
    ASSERT_TRUE(t.LoadRow(0, type.typeId, cars));
    // Heading 90: the car runs to the right of the picture, seen from its
    // side.
    for (int car = 0; car < cars; ++car) {
        const std::vector<DWORD> px = Render(0, car, 0, 90, 0, "train_ec02_car" + std::to_string(car));
        SCOPED_TRACE(testing::Message() << "car " << car);
        // Opaque in the middle, transparent in the corners.
        EXPECT_EQ(px[(kSide / 2 + 10) * kSide + kSide / 2] >> 24, 0xFFu);
        EXPECT_EQ(px[2 * kSide + 2] >> 24, 0u);
        EXPECT_GT(CountShades(px, type.bodyColour), 300);
        EXPECT_GT(CountShades(px, type.stripeColour), 40);
        // By day the windows are dark glass, not lit.
        EXPECT_GT(Count(px, 0xFF000000u, 2), 40);
        EXPECT_EQ(Count(px, 0xFFFFE3A0u, 4), 0);
    }
    // With the lights on the windows glow. Heading 60 turns the leading
    // car's front toward the viewer on the right: its head lamps shine
    // there. The last car is drawn turned round: at heading 120 its cab end
    // faces the viewer on the left, with the tail lamps.
    const std::vector<DWORD> lead = Render(0, 0, 0, 60, 1, "train_ec02_lead_night");
    const std::vector<DWORD> last = Render(0, cars - 1, 0, 120, 1, "train_ec02_last_night");
    EXPECT_GT(Count(lead, 0xFFFFE3A0u, 4), 40);
    auto [leadWhiteLeft, leadWhiteRight] = CountNear(lead, 0xFFFFFBE8u, 4);
    EXPECT_GT(leadWhiteRight, 3);
    EXPECT_EQ(leadWhiteLeft, 0);
    auto [lastRedLeft, lastRedRight] = CountNear(last, 0xFFFF3A22u, 4);
    EXPECT_GT(lastRedLeft, 3);
    EXPECT_EQ(lastRedRight, 0);

    // A raised front (pitch) lifts the right end of the car in the picture.
    auto topRow = [](const std::vector<DWORD>& px, int x0, int x1) {
        for (int y = 0; y < kSide; ++y)
            for (int x = x0; x < x1; ++x)
                if (px[y * kSide + x] >> 24)
                    return y;
        return kSide;
    };
    const std::vector<DWORD> flat = Render(0, 1, 0, 90, 0, "train_flat");
    const std::vector<DWORD> climbing = Render(0, 1, 10, 90, 0, "train_climbing");
    EXPECT_LT(topRow(climbing, 90, 110), topRow(flat, 90, 110));
    EXPECT_GT(topRow(climbing, 18, 38), topRow(flat, 18, 38));

    // Bad requests.
    const float angles[2] = {0, 0};
    EXPECT_EQ(t.RenderCar(TRAIN_RENDER_SLOTS, 0, angles, 0), nullptr);
    EXPECT_EQ(t.RenderCar(0, TRAIN_ROW_CARS, angles, 0), nullptr);
    EXPECT_EQ(t.RenderCar(1, 0, angles, 0), nullptr);
}

// The type file's car model bytes and mirror rows index the model rows: a
// byte past the record's model count draws no picture instead of reading
// past the rows.
TEST_F(TrainModelTableTest, ModelBytesPastTheModelRowsDrawNothing)
{
    TrainTypeRecord bad = MakeTrainTypeRecord(Authored("ec02"));
    ASSERT_GE(bad.m_iModelCount, 2);
    TrainFormationRow& four = bad.m_aFormation[3];
    four.m_abCarModel[0] = 200;  // no such model row
    four.m_abMirror[0] = 0;
    four.m_abCarModel[1] = 0;    // turned round, through a mirror row past the models
    four.m_abMirror[1] = 1;
    bad.m_aModelRow[0].m_byMirrorRow = 255;
    four.m_abCarModel[2] = 1;  // a good row whose mirror row lies past the models
    four.m_abMirror[2] = 0;
    bad.m_aModelRow[1].m_byMirrorRow = 100;
    UseRecords({bad});
    CTrainModelTable& t = MakeTable(0);
    ASSERT_TRUE(t.LoadRow(0, 0, 4));
    const float angles[2] = {0, 90};
    EXPECT_EQ(t.RenderCar(0, 0, angles, 0), nullptr);
    EXPECT_EQ(t.RenderCar(0, 1, angles, 0), nullptr);
    EXPECT_NE(t.RenderCar(0, 2, angles, 0), nullptr);
    // The alternate set goes through the mirror row as well.
    t.SetAlternateSet(0, 1);
    EXPECT_EQ(t.RenderCar(0, 2, angles, 0), nullptr);
}

TEST_F(TrainModelTableTest, ContainersFollowTheLoadBytes)
{
    // Group "e": two boxes red-brown and green (load index 0), one long
    // red-brown box (index 1), three short boxes red-brown, green and blue
    // (index 2). Load 1 on a car of a container type whose formation
    // position is a container car takes index 2.
    const TrainTypeRecord containerType = MakeTrainTypeRecord(Authored("fc01"));
    TrainTypeRecord mixed = containerType;  // car image 2 of 5 cars is position 2
    mixed.m_aiCarCapacity[2] = 0;
    UseRecords({containerType, mixed});
    CTrainModelTable& t = MakeTable(0);
    ASSERT_TRUE(t.LoadRow(0, 0, 5));
    ASSERT_TRUE(t.LoadRow(1, 1, 5));
    ASSERT_EQ(t.m_aRows[1].variants[2], 4);
    const uint32_t red = 0xFF9C4A36u, green = 0xFF3E8A4Eu, blue = 0xFF2F5FA8u;
    struct Case {
        int row, load;
        bool red, green, blue;
    };
    for (const Case& c : {Case{0, 0, false, false, false}, Case{0, 1, true, true, true}, Case{0, 2, true, false, false},
                          Case{1, 1, true, true, false}, Case{1, 2, true, false, false}}) {
        t.SetCarLoad(c.row, 2, c.load);
        const std::vector<DWORD> px =
            Render(c.row, 2, 0, 90, 0, "train_container_" + std::to_string(c.row) + "_" + std::to_string(c.load));
        SCOPED_TRACE(testing::Message() << "row " << c.row << " load " << c.load);
        EXPECT_EQ(CountShades(px, red) > 100, c.red);
        EXPECT_EQ(CountShades(px, green) > 100, c.green);
        EXPECT_EQ(CountShades(px, blue) > 100, c.blue);
    }
}

TEST_F(TrainModelTableTest, NightLightDimsTheBody)
{
    CTrainModelTable& t = MakeTable(0);
    const AuthoredTrainType& type = Authored("ec02");
    ASSERT_TRUE(t.LoadRow(0, type.typeId, 4));
    const std::vector<DWORD> day = Render(0, 1, 0, 90, 0, "train_day");
    CTimeOfDayColour night;
    night.m_colColour = 0xFF404060u;
    g_pTimeOfDayColour = &night;
    const std::vector<DWORD> dark = Render(0, 1, 0, 90, 1, "train_night");
    auto brightness = [](const std::vector<DWORD>& px) {
        long sum = 0;
        for (DWORD c : px)
            if (c >> 24)
                sum += Channel(c, 16) + Channel(c, 8) + Channel(c, 0);
        return sum;
    };
    EXPECT_EQ(CountShades(dark, type.bodyColour), 0);
    EXPECT_LT(brightness(dark), brightness(day));
    // The windows still glow at full strength.
    EXPECT_GT(Count(dark, 0xFFFFE3A0u, 4), 40);
}

TEST_F(TrainModelTableTest, WorldStepMakesTheTableAndReleaseFreesIt)
{
    // The step reads "SHARING" from the program's settings file (this
    // test's own) and writes it back as 0 or 1.
    const std::string settings = GetSettingsIniPath();
    ASSERT_TRUE(WritePrivateProfileStringA("RENDERTEX", "SHARING", "5", settings.c_str()));
    const WorldStep& step = g_WorldSteps[20];
    ASSERT_STREQ(step.name, "train model table");
    ASSERT_NE(step.create, nullptr);
    ASSERT_EQ(g_TrainModelTable, nullptr);
    // The engine's release frees the caches: give it ones of its own.
    g_pMeshCache = new CMeshCache();
    g_pTextureCache = new CTextureCache();
    EXPECT_TRUE(step.create());
    ASSERT_NE(g_TrainModelTable, nullptr);
    EXPECT_NE(g_TrainModelTable->m_pRenderer, nullptr);
    EXPECT_NE(g_TrainModelTable->m_pBlackTexture, nullptr);
    EXPECT_NE(g_TrainModelTable->m_apContainer[4][2], nullptr);
    EXPECT_EQ(g_TrainModelTable->m_bSharing, 1);
    EXPECT_EQ(GetPrivateProfileIntA("RENDERTEX", "SHARING", 7, settings.c_str()), 1u);
    ASSERT_TRUE(g_TrainModelTable->LoadRow(0, Authored("ec01").typeId, 4));

    g_pD3DDevice = nullptr;     // the fixture's
    g_TrainCatalogue = nullptr;  // the fixture's
    CGameMain game;
    game.Release();
    EXPECT_EQ(g_TrainModelTable, nullptr);
    EXPECT_EQ(g_pMeshCache, nullptr);
    game.Release();  // nothing left
}

TEST_F(TrainModelTableTest, CarPictureShowsOnTheMapOnlyWhereTheCarIs)
{
    CTrainModelTable& t = MakeTable(0);
    const AuthoredTrainType& type = Authored("ec02");
    ASSERT_TRUE(t.LoadRow(0, type.typeId, 4));
    const float angles[2] = {0.0f, 90.0f};
    CIsoDrawNode node;
    node.m_pImage = t.RenderCar(0, 1, angles, 0);
    ASSERT_NE(node.m_pImage, nullptr);
    node.m_fPosition = 132;
    node.m_fDepth = 52;
    BuildTrainSpriteQuad(&node, 0, 0);
    CIsoView view;
    view.SetScroll(100, 36);  // the sprite's square lands on 0..64 x -16..48
    CIsoView* savedView = g_IsoView;
    g_IsoView = &view;
    const DWORD ground = 0xFF806040u;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, ground, 1.0f, 0);
    dev->BeginScene();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawNodePolygon(&node);
    dev->EndScene();
    g_IsoView = savedView;
    const std::vector<DWORD> px = ReadBackBuffer();
    // The car runs across the middle of the sprite, somewhat below its
    // centre (the picture's centre lies above the rails); above and below
    // it the ground shows through.
    int carPixels = 0;
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            const DWORD c = px[y * kW + x];
            if (Channel(c, 8) > Channel(c, 16) + 30 && Channel(c, 8) > Channel(c, 0) + 20) {
                ++carPixels;
                EXPECT_GE(y, 12u);
                EXPECT_LE(y, 36u);
            }
        }
    EXPECT_GT(carPixels, 100);
    for (UINT x : {2u, 32u, 60u}) {
        EXPECT_EQ(At(px, x, 4), ground & 0xFFFFFF) << x;
        EXPECT_EQ(At(px, x, 44), ground & 0xFFFFFF) << x;
    }
}

TEST_F(TrainModelTableTest, WithoutADeviceNothingIsMadeAndNothingRenders)
{
    g_pD3DDevice = nullptr;  // the fixture puts its own back
    CTrainModelTable& t = MakeTable(1);
    EXPECT_EQ(t.m_pRenderer, nullptr);
    EXPECT_EQ(t.m_pBlackTexture, nullptr);
    EXPECT_EQ(t.m_bSharing, 0);
    EXPECT_FALSE(t.LoadRow(0, Authored("ec01").typeId, 4));
    const float angles[2] = {0, 0};
    EXPECT_EQ(t.RenderCar(0, 0, angles, 1), nullptr);
    t.Release();
    EXPECT_TRUE(meshes.m_Entries.empty());
}
