// A small world for the economy tests: an empty cell map, flat land at
// ground level 2, a station table, cleared books, statistics and records,
// and an advisor message log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/weather_state.h"
#include "tests/world/small_world.h"
#include "world/bookings.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/city_statistics.h"
#include "world/cost_estimate.h"
#include "world/economy_climate.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/station_table.h"
#include "world/stock_market.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"
#include "world/world_hooks.h"

// Joins the test base with SmallWorld, whose Install and Restore frame each test. SetUp then
// clears the globals that the economy code reads, so that no test depends on the one before it.
struct EconomyFixture : ::testing::Test, SmallWorld {
    // The posted messages as (row, column, ms), in the order they came.
    std::vector<std::tuple<int, int, int>> advisor;

    void SetUp() override
    {
        // A fatal assertion inside Install leaves only that function. This wrapper ends SetUp too,
        // before land is used.
        ASSERT_NO_FATAL_FAILURE(Install());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                land->m_Grid.Cell(x, y)[LC_LEVEL] = 2;
        ClearCellFlagMap();
        ResetOptionBlock();
        ResetGameClock();
        ResetFinances();
        ResetCityStatistics();
        ClearAllStructureRecords();
        ClearLandValues();
        std::memset(g_SubsidiaryStatistics, 0, sizeof g_SubsidiaryStatistics);
        g_StructureSweep = StructureSweepState{0, 0, 0, 0, 0, 256};
        std::memset(g_StockTable, 0, sizeof g_StockTable);
        ClearContracts();
        ClearKeyedTable();
        ClearCellChanges();
        ClearCellEventList();
        g_EconomyIndex = 0;
        g_ClimatePhase = 0;
        // Periods other than zero keep ClimateWave from drawing a climate from the real time,
        // which would make the results change from run to run.
        g_ClimatePeriods[0] = 200;
        g_ClimatePeriods[1] = 1500;
        g_ClimatePeriods[2] = 9000;
        g_WeatherKind = 1;  // cloudy: no weather factor
        g_PlaceError = 0;
        GetWorldHooks() = WorldHooks{};
        GetClockEventHandlers() = ClockEventHandlers{};
        // The handler captures this fixture, so it must not stay installed beyond the test.
        GetClockEventHandlers().postAdvisorMessage = [this](int row, int column, int ms) {
            advisor.emplace_back(row, column, ms);
        };
    }

    void TearDown() override
    {
        GetWorldHooks() = WorldHooks{};
        // Drops the handler that points at this object before the world is restored.
        GetClockEventHandlers() = ClockEventHandlers{};
        Restore();
        ResetOptionBlock();
        ResetGameClock();
    }

    // Writes an anchor cell of (code, subtype) with the orientation.
    BYTE* Put(int x, int y, int level, int code, int subtype, int orientation = 0)
    {
        // Writes into the map that g_pCellMap points at. The position has to lie inside it, and
        // code, subtype and orientation are cut to a byte, so 256 would become 0.
        BYTE* c = GetCellAddress(g_pCellMap, level, x, y);
        c[0] = BYTE(code);
        c[1] = BYTE(subtype);
        c[2] = BYTE(orientation);
        c[3] = 0;
        c[4] = c[5] = 0;
        c[6] = c[7] = CELL_PIECE_NONE;
        return c;
    }

    // Counts the messages with exactly this row and column, whatever their duration.
    int Count(int row, int column) const
    {
        int n = 0;
        for (const auto& a : advisor)
            n += std::get<0>(a) == row && std::get<1>(a) == column ? 1 : 0;
        return n;
    }
};
