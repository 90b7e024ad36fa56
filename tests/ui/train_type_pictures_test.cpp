// The train types' pictures as the game data load them and the windows draw
// them, with the catalogue and the icons of the generated data tree: every
// type in use gets its small icon, and a train window's badge shows the
// icon of its train's type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "datagen/map_scene.h"
#include "datagen/ui_scene.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_pictures.h"
#include "graphics/ui_tables.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "ui/full_windows.h"

namespace {

constexpr int kW = 320, kH = 160;

class TrainTypePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateSceneDevice(kW, kH, device));
        wrapper.m_pDevice = device.device;
        previous = g_pD3DDevice;
        g_pD3DDevice = &wrapper;
        savedCatalogue = g_TrainCatalogue;
        savedManager = g_TrainManager;
        catalogue = std::make_unique<CTrainCatalogue>();
        g_TrainCatalogue = catalogue.get();
        manager = std::make_unique<CTrainManager>();
        g_TrainManager = manager.get();
        // The game data: the UI pictures with the train types' icons.
        ASSERT_TRUE(ui.Create(kW, kH));
        g_WindowTable[1].m_iSlideX = 0;
    }
    void TearDown() override
    {
        ui.Release();
        g_TrainManager = savedManager;
        g_TrainCatalogue = savedCatalogue;
        g_pD3DDevice = previous;
        wrapper.m_pDevice = nullptr;
        ReleaseSceneDevice(device);
    }

    SceneDevice device;
    CD3DDevice wrapper;
    CD3DDevice* previous = nullptr;
    CTrainCatalogue* savedCatalogue = nullptr;
    CTrainManager* savedManager = nullptr;
    std::unique_ptr<CTrainCatalogue> catalogue;
    std::unique_ptr<CTrainManager> manager;
    CTestUiScene ui;
};

TEST_F(TrainTypePictures, EveryTypeInUseHasItsIconOnOpenGlOnceLoaded)
{
    const int count = catalogue->GetSystemCount();
    ASSERT_GT(count, 16);
    int loaded = 0;
    for (int type = 0; type < TRAIN_TYPE_PICTURE_COUNT; ++type) {
        const TrainTypeRecord* record = catalogue->GetTypeRecord(type);
        const bool inUse = record && record->m_iDefined != 0;
        IDirect3DTexture9* icon = g_pTrainTypeTextures[type];
        EXPECT_EQ(icon != nullptr, inUse) << type;
        if (!icon)
            continue;
        ++loaded;
        // Uploaded while loading, not in the first frame that draws it.
        EXPECT_FALSE(D3D9TestHasCpuCopy(icon)) << type;
    }
    EXPECT_GT(loaded, 16);
    // Type 16 is an empty record of the generated catalogue.
    EXPECT_EQ(g_pTrainTypeTextures[16], nullptr);
}

// The badge of windows 2 and 3 (train slots 0 and 1, running two different
// types) against each type's own icon: the icon's opaque texels are what
// the badge shows where the icon lies.
TEST_F(TrainTypePictures, ATrainWindowsBadgeShowsItsTypesIcon)
{
    struct Case {
        int slot, type;
    };
    const Case cases[] = {{0, 0}, {1, 13}};
    for (const Case& c : cases) {
        manager->m_byType[c.slot] = uint8_t(c.type);
        manager->m_byInService[c.slot] = 0;
        manager->m_byCarsMode[c.slot] = 3;
        WindowRecord& w = g_WindowTable[2 + c.slot];
        w.m_iX = 10;
        w.m_iY = 10 + c.slot * 60;
        w.m_iSlideX = w.m_iSlideY = 0;
    }
    IDirect3DDevice9* dev = device.device;
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3A5A44u, 1.0f, 0);
    // The windows draw with point filtering, as in the frame's UI step.
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    for (const Case& c : cases) {
        const WindowRecord& w = g_WindowTable[2 + c.slot];
        DrawTrainWindow(255, 2 + c.slot, w.m_iX, w.m_iY);
    }
    dev->EndScene();
    const ArgbImage frame = ReadDeviceBackBuffer();
    ASSERT_EQ(frame.width, kW);

    for (const Case& c : cases) {
        IDirect3DTexture9* icon = catalogue->LoadTypeIcon(c.type, 0);
        ASSERT_NE(icon, nullptr) << c.type;
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(icon->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // The icon lies at (x + 19, y), its top row under the badge's clip.
        const WindowRecord& w = g_WindowTable[2 + c.slot];
        int opaque = 0, shown = 0;
        for (int v = 1; v < 32; ++v)
            for (int u = 0; u < 32; ++u) {
                const uint32_t texel =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + v * locked.Pitch)[u];
                if (texel >> 24 != 0xFF)
                    continue;
                ++opaque;
                const uint32_t pixel = frame.pixels[size_t(w.m_iY + v) * kW + size_t(w.m_iX + 19 + u)];
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((pixel >> shift) & 0xFF) - int((texel >> shift) & 0xFF)) <= 8;
                shown += near ? 1 : 0;
            }
        icon->UnlockRect(0);
        icon->Release();
        EXPECT_GT(opaque, 60) << c.type;
        EXPECT_GE(shown * 10, opaque * 9) << c.type << ": " << shown << " of " << opaque;
    }
}

}  // namespace
