// The small world the save file tests save and load: land, cell map with a
// few buildings, stations, timetables, track points and the site layer, put
// into the engine pointer table for the test's duration.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/block_file.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "saveload/save_file.h"
#include "saveload/save_header.h"
#include "tests/world/small_world.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/point_table.h"
#include "world/scenario_identity.h"
#include "world/station_table.h"
#include "world/station_timetables.h"

// A small world of the objects the file holds today: land, cell map with a
// few buildings, stations, timetables, track points and the site layer.
struct SaveFileFixture : ::testing::Test, SmallWorld {
    std::unique_ptr<CEnvLayer> env;
    std::string path;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SmallWorld::Install());
        for (BYTE& h : land->m_Grid.m_Heights) h = 8;  // level 2
        land->m_Grid.DeriveAllCells();
        env = std::make_unique<CEnvLayer>();
        g_EnvLayer = env.get();
        InitEnvLayerGlobals(env.get());
        ResetScenarioIdentity();
        ResetGameClock();
        path = std::string("scratch_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".qzd";
    }

    void TearDown() override
    {
        std::remove(path.c_str());
        SmallWorld::Restore();
        g_EnvLayer = nullptr;
    }

    void BuildWorld()
    {
        PlaceCellObject(map.get(), 13, 0, 0, 50, 50, 2, 0, 0);
        PlaceCellObject(map.get(), 19, 0, 0, 80, 90, 2, 0, 0);
        PlaceCellObject(map.get(), CELL_ROAD, 0, 0, 60, 60, 2, 0, 0);
        ASSERT_GE(CreateStation(stations.get(), timetables.get(), 1, 2, 100, 100, 2, 0, 0, 7), 0);
        SetCellFlag(50, 50);
        land->m_Grid.Height(10, 10) = 20;
        land->m_Grid.DeriveAllCells();
        g_Calendar.year = 2012;
        g_Calendar.month = 12;
        g_Calendar.day = 24;
        g_nGameTimeMs = 123456789;
        g_bNewGame = 1;
        g_nScenarioNumber = 2;
        std::strcpy(g_szCityName, "Harbour");
    }

    std::vector<BYTE> WorldBytes()
    {
        std::vector<BYTE> bytes(map->m_pCells, map->m_pCells + CELLMAP_BYTES);
        bytes.insert(bytes.end(), g_CellFlagMap, g_CellFlagMap + CELL_FLAG_MAP_BYTES);
        const BYTE* s = reinterpret_cast<const BYTE*>(stations->m_pRecords);
        bytes.insert(bytes.end(), s, s + STATION_TABLE_BYTES);
        bytes.insert(bytes.end(), land->m_Grid.m_Heights.begin(), land->m_Grid.m_Heights.end());
        bytes.insert(bytes.end(), env->m_Level, env->m_Level + sizeof env->m_Level);
        return bytes;
    }

    std::vector<BYTE> ReadFile()
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::vector<BYTE>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};
