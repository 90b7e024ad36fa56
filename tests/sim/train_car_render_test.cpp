// One car image through the train model table: the mirror flag of the
// formation turns the pitch round, the train-lights option gates the lights.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/options.h"
#include "datagen/train_types.h"
#include "graphics/graphics_test_util.h"
#include "graphics/mesh_cache.h"
#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"
#include "sim/train_model_table.h"
#include "platform/d3dx9/d3dx9math.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"

namespace {

// The fixture swaps the program-wide graphics and train pointers for its own objects, so
// RenderTrainCar draws through this table and these caches. A test then looks at either the world
// matrix the table kept from the last draw or the pixels of the returned texture.
class TrainCarRender : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        // The values go into Saved by position, so this list must keep the order of the struct's
        // fields.
        saved = {g_pMeshCache, g_pTextureCache, g_TrainCatalogue, g_TrainModelTable, g_TrainManager,
                 g_pTimeOfDayColour};
        g_pMeshCache = &meshes;
        g_pTextureCache = &textures;
        g_TrainCatalogue = &catalogue;
        g_TrainManager = nullptr;
        g_pTimeOfDayColour = nullptr;
        savedLights = g_OptionBlock[1].value;
        table.m_strSettingsPath = scratch + "\\settings.ini";
        table.Init();
        g_TrainModelTable = &table;
    }
    void TearDown() override
    {
        // The table is released while the cache pointers still name the fixture's caches and
        // before the graphics base is torn down; the old pointers go back only afterwards.
        table.Release();
        g_OptionBlock[1].value = savedLights;
        g_pMeshCache = saved.meshes;
        g_pTextureCache = saved.textures;
        g_TrainCatalogue = saved.catalogue;
        g_TrainModelTable = saved.table;
        g_TrainManager = saved.manager;
        g_pTimeOfDayColour = saved.colour;
        GraphicsFixture::TearDown();
    }

    // Returns an empty vector for a null picture or a failed surface, so callers must rule out
    // empty results before they compare two images. GetSurfaceLevel adds a reference, hence the
    // Release.
    std::vector<DWORD> Pixels(IDirect3DTexture9* picture)
    {
        IDirect3DSurface9* surface = nullptr;
        if (!picture || picture->GetSurfaceLevel(0, &surface) != D3D_OK)
            return {};
        std::vector<DWORD> px = ReadTarget(surface);
        surface->Release();
        return px;
    }

    // Builds the matrix as pitch about X followed by heading about Y, with the heading negated. A
    // turned car gets half a turn more: heading 30 gives -30 + 180 = 150 degrees. The pitch is not
    // flipped here, so callers pass it with its sign already changed.
    static D3DXMATRIX Expected(float pitch, float heading, bool turned)
    {
        const float k = 0.017453292f;
        D3DXMATRIX x, y, m;
        D3DXMatrixRotationX(&x, pitch * k);
        D3DXMatrixRotationY(&y, -heading * k + (turned ? D3DX_PI : 0.0f));
        D3DXMatrixMultiply(&m, &x, &y);
        return m;
    }
    // Compares against the last draw only, so it has to follow the RenderTrainCar call it checks.
    void ExpectWorld(const D3DXMATRIX& expected)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(table.m_matWorld.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
    }

    struct Saved {
        CMeshCache* meshes;
        CTextureCache* textures;
        CTrainCatalogue* catalogue;
        CTrainModelTable* table;
        CTrainManager* manager;
        CTimeOfDayColour* colour;
    } saved{};
    int32_t savedLights = 0;
    CMeshCache meshes;
    CTextureCache textures;
    CTrainCatalogue catalogue;
    CTrainModelTable table;
};

// Without a manager the car count comes from the loaded row. Seven cars select formation 6, the
// count less one, and the car index picks the mirror flag in it. Car 6 has its flag set, so pitch
// -20 is expected as 20 with half a turn added.
TEST_F(TrainCarRender, MirroredCarTurnsThePitchRound)
{
    // A map-edge row of the seven-car commuter type: its formation ends
    // with the cab turned round.
    const int row = 60;
    const TrainTypeRecord* type = catalogue.GetTypeRecord(0);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->m_iMaxCars, 7);
    ASSERT_TRUE(table.LoadRow(row, 0, type->m_iMaxCars));
    ASSERT_EQ(type->m_aFormation[6].m_abMirror[0], 0);
    ASSERT_EQ(type->m_aFormation[6].m_abMirror[6], 1);

    ASSERT_NE(RenderTrainCar(row, 0, 30.0f, -20.0f, 1), nullptr);
    ExpectWorld(Expected(-20.0f, 30.0f, false));
    ASSERT_NE(RenderTrainCar(row, 6, 30.0f, -20.0f, 1), nullptr);
    ExpectWorld(Expected(20.0f, 30.0f, true));
    ASSERT_NE(RenderTrainCar(row, 3, 210.0f, 5.0f, 0), nullptr);
    ExpectWorld(Expected(5.0f, 210.0f, false));

    // A single car is never turned round.
    const int single = 61;
    const TrainTypeRecord* railcar = catalogue.GetTypeRecord(10);
    ASSERT_NE(railcar, nullptr);
    ASSERT_TRUE(table.LoadRow(single, 10, 1));
    ASSERT_NE(RenderTrainCar(single, 0, 30.0f, -20.0f, 1), nullptr);
    ExpectWorld(Expected(-20.0f, 30.0f, false));
}

TEST_F(TrainCarRender, OperatedTrainAsksTheManagerForItsFormation)
{
    auto manager = std::make_unique<CTrainManager>();
    // With a manager in place, slot 5 is described by its type and cars mode. Four cars select
    // formation 3, where car 3 is mirrored and car 1 is expected unturned.
    g_TrainManager = manager.get();
    const int slot = 5;
    manager->m_byType[slot] = 0;
    manager->m_byCarsMode[slot] = 4;  // four cars, run mode 0
    ASSERT_TRUE(table.LoadRow(slot, 0, 4));
    const TrainTypeRecord* type = catalogue.GetTypeRecord(0);
    ASSERT_EQ(type->m_aFormation[3].m_abMirror[3], 1);
    ASSERT_NE(RenderTrainCar(slot, 3, 90.0f, -15.0f, 0), nullptr);
    ExpectWorld(Expected(15.0f, 90.0f, true));
    ASSERT_NE(RenderTrainCar(slot, 1, 90.0f, -15.0f, 0), nullptr);
    ExpectWorld(Expected(-15.0f, 90.0f, false));
    // The manager is destroyed when this scope ends, before TearDown runs, so the global is
    // cleared first.
    g_TrainManager = nullptr;
}

TEST_F(TrainCarRender, LightsOptionOffDrawsTheCarUnlit)
{
    const int row = 62;
    ASSERT_TRUE(table.LoadRow(row, 0, 7));
    g_OptionBlock[1].value = 1;
    // The last argument asks for lights. All the draws share the same angles, so a difference in
    // pixels can only come from the lighting.
    const std::vector<DWORD> lit = Pixels(RenderTrainCar(row, 0, 45.0f, -30.0f, 1));
    const std::vector<DWORD> unlit = Pixels(RenderTrainCar(row, 0, 45.0f, -30.0f, 0));
    // Two failed draws would both be empty and pass the equality check at the end, so an empty
    // image stops the test here.
    ASSERT_FALSE(lit.empty());
    ASSERT_EQ(lit.size(), unlit.size());
    EXPECT_NE(lit, unlit) << "the lit glazing and lamps show";
    g_OptionBlock[1].value = 0;
    EXPECT_EQ(Pixels(RenderTrainCar(row, 0, 45.0f, -30.0f, 1)), unlit);
}

TEST_F(TrainCarRender, NothingWithoutATableOrARow)
{
    EXPECT_EQ(RenderTrainCar(63, 0, 0.0f, 0.0f, 0), nullptr) << "row not loaded";
    EXPECT_EQ(RenderTrainCar(74, 0, 0.0f, 0.0f, 0), nullptr);
    EXPECT_EQ(RenderTrainCar(-1, 0, 0.0f, 0.0f, 0), nullptr);
    // Seven cars are numbered 0 to 6, so car 7 is the first one past the end.
    ASSERT_TRUE(table.LoadRow(63, 0, 7));
    EXPECT_EQ(RenderTrainCar(63, 7, 0.0f, 0.0f, 0), nullptr) << "car image outside the row";
    // Row 63 is loaded by now, so the null result below is down to the missing table alone.
    g_TrainModelTable = nullptr;
    EXPECT_EQ(RenderTrainCar(63, 0, 0.0f, 0.0f, 0), nullptr);
}

}  // namespace
