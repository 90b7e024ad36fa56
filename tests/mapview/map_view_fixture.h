// A device of its own size with the map view over the generated test land.
#pragma once

#include <gtest/gtest.h>

#include "datagen/map_scene.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_test.h"

// A hidden window with a device of its own size, installed as the engine's
// device wrapper while the test runs.
class SceneDeviceTest : public ::testing::Test {
protected:
    void OpenDevice(int width, int height)
    {
        ASSERT_TRUE(CreateSceneDevice(width, height, device));
        dev = device.device;
        wrapper.m_pDevice = dev;
        previous = g_pD3DDevice;
        g_pD3DDevice = &wrapper;
    }
    void CloseDevice()
    {
        g_pD3DDevice = previous;
        wrapper.m_pDevice = nullptr;
        EXPECT_EQ(ReleaseSceneDevice(device), 0u);
    }

    uint64_t DrawCalls() { return D3D9TestGetStats(dev).drawCalls; }

    SceneDevice device;
    IDirect3DDevice9* dev = nullptr;
    CD3DDevice wrapper;
    CD3DDevice* previous = nullptr;
};

class MapViewFixture : public SceneDeviceTest {
protected:
    static constexpr int kW = 192, kH = 144;

    void SetUp() override
    {
        OpenDevice(kW, kH);
        ASSERT_TRUE(scene.Create(kW, kH));
        view = scene.View();
    }

    void TearDown() override
    {
        scene.Release();
        CloseDevice();
    }

    CTestMapScene scene;
    CMapView* view = nullptr;
};
