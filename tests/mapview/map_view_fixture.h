// A device of its own size with the map view over the generated test land.
#pragma once

#include <gtest/gtest.h>

#include "datagen/map_scene.h"
#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "platform/d3d9.h"
#include "platform/d3d9_test.h"

class MapViewFixture : public ::testing::Test {
protected:
    static constexpr int kW = 192, kH = 144;

    void SetUp() override
    {
        ASSERT_TRUE(CreateSceneDevice(kW, kH, device));
        dev = device.device;
        wrapper.m_pDevice = dev;
        previous = g_pD3DDevice;
        g_pD3DDevice = &wrapper;
        ASSERT_TRUE(scene.Create(kW, kH));
        view = scene.View();
    }

    void TearDown() override
    {
        scene.Release();
        g_pD3DDevice = previous;
        wrapper.m_pDevice = nullptr;
        EXPECT_EQ(ReleaseSceneDevice(device), 0u);
    }

    uint64_t DrawCalls() { return D3D9TestGetStats(dev).drawCalls; }

    SceneDevice device;
    IDirect3DDevice9* dev = nullptr;
    CD3DDevice wrapper;
    CD3DDevice* previous = nullptr;
    CTestMapScene scene;
    CMapView* view = nullptr;
};
