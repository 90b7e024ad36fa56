// A small world for the station development: the shared small world with
// its land flat and dry on level 2, no environment layer, and a fresh
// development object connected to the world's mirrors and hooks. Restores
// every pointer, hook, mirror and the shuffle's generator state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/rand.h"
#include "sim/development_grids.h"
#include "sim/station_development.h"
#include "tests/world/small_world.h"
#include "world/cell_placement.h"
#include "world/env_layer.h"
#include "world/scenario_identity.h"
#include "world/world_hooks.h"

class DevelopmentFixture : public ::testing::Test, protected SmallWorld {
protected:
    static constexpr int kLevel = 2;

    void SetUp() override
    {
        savedMirrors = GetCellObjectMirrors();
        savedHooks = GetWorldHooks();
        savedEnv = g_EnvLayer;
        savedNewGame = g_bNewGame;
        savedSeed = g_ShuffleSeed;
        GetCellObjectMirrors() = CellObjectMirrors{};
        ASSERT_NO_FATAL_FAILURE(Install());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                BYTE* c = land->m_Grid.Cell(x, y);
                c[LC_KIND] = LAND_KIND_LAND | (5 << 3);  // variation 5
                c[LC_LEVEL] = kLevel;
                c[LC_SLOPED] = 0;
            }
        g_EnvLayer = nullptr;
        g_bNewGame = 0;
        SRand(7);
        dev = std::make_unique<CStationDevelopment>();
        dev->m_bRefreshLand = 0;
        ConnectStationDevelopment(dev.get());
    }
    void TearDown() override
    {
        DisconnectStationDevelopment();
        dev.reset();
        Restore();
        g_EnvLayer = savedEnv;
        g_bNewGame = savedNewGame;
        g_ShuffleSeed = savedSeed;
        GetCellObjectMirrors() = savedMirrors;
        GetWorldHooks() = savedHooks;
    }

    void SetVariation(int x, int y, int v)
    {
        BYTE* c = land->m_Grid.Cell(x, y);
        c[LC_KIND] = BYTE((c[LC_KIND] & 7) | (v << 3));
    }
    // A station of `kind` with one track and a five-cell platform, anchor
    // orientation 0, placed through the station table; returns its slot.
    int AddStation(int kind, int x, int y, int tracks = 1)
    {
        return CreateStationOnMap(stations.get(), timetables.get(), map.get(), kind, tracks, 0, x, y, kLevel, 0, 0, 5);
    }
    void Place(int code, int subtype, int x, int y, int orientation = 0)
    {
        PlaceCellObject(map.get(), code, subtype, orientation, x, y, kLevel, 0, 0);
    }
    const BYTE* Ground(int x, int y) { return map->Cell(kLevel, x, y); }
    // One station step of `slot` (the cursor put on it first).
    void StepStation(int slot)
    {
        dev->m_iStepStation = slot;
        dev->StepOneStation();
    }
    // Runs one full window cycle of the station (4,226 of its visits).
    void RunWindowCycle(int slot)
    {
        for (int i = 0; i <= DEV_WINDOW_CELLS; ++i)
            StepStation(slot);
    }

    std::unique_ptr<CStationDevelopment> dev;

private:
    CellObjectMirrors savedMirrors;
    WorldHooks savedHooks;
    CEnvLayer* savedEnv = nullptr;
    int32_t savedNewGame = 0;
    int32_t savedSeed = 0;
};
