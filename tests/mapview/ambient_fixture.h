// A manager of ambient objects without a device (its objects have no
// pictures, so only their rules run), with the calendar, the services and
// the engine pointers it reads put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/ambient_kinds.h"
#include "mapview/whale.h"
#include "platform/rand.h"
#include "world/cell_map.h"

// Each test gets a new manager, a fixed calendar and a fixed random seed, so results do not depend
// on the tests run before. Tests may point the globals at their own maps, land or services, since
// TearDown overwrites them with the saved values.
class AmbientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything is saved before the first change below, or TearDown would put back test
        // values.
        savedCalendar = g_Calendar;
        savedServices = GetAmbientServices();
        savedDevice = g_pD3DDevice;
        savedMap = g_MapView;
        savedCells = g_pCellMap;
        savedLand = g_Land;
        savedManager = g_AmbientManager;
        g_pD3DDevice = nullptr;
        g_MapView = nullptr;
        g_pCellMap = nullptr;
        g_Land = nullptr;
        GetAmbientServices() = AmbientServices{};
        g_Calendar.month = 5;
        g_Calendar.day = 10;
        g_Calendar.hour = 9;
        SRand(7);
        // Created last, so that its constructor already runs with the cleared globals, the set
        // date and the seed.
        manager = std::make_unique<CAmbientManager>();
    }

    void TearDown() override
    {
        // Destroyed first, while the test's globals are still in place and before g_AmbientManager
        // gets its old value back.
        manager.reset();
        g_Calendar = savedCalendar;
        GetAmbientServices() = savedServices;
        g_pD3DDevice = savedDevice;
        g_MapView = savedMap;
        g_pCellMap = savedCells;
        g_Land = savedLand;
        g_AmbientManager = savedManager;
    }

    CAmbientObject* Object(int kind) { return manager->m_Kinds[kind][0]; }

    // A straight path of two points on one level; coordinates are narrowed to 16 bits.
    static AmbientPath Line(int x0, int y0, int x1, int y1, int level)
    {
        return {{int16_t(x0), int16_t(y0), int16_t(level)}, {int16_t(x1), int16_t(y1), int16_t(level)}};
    }

    std::unique_ptr<CAmbientManager> manager;
    CalendarRecord savedCalendar{};
    AmbientServices savedServices;
    CD3DDevice* savedDevice = nullptr;
    CMapView* savedMap = nullptr;
    CCellMap* savedCells = nullptr;
    CLand* savedLand = nullptr;
    CAmbientManager* savedManager = nullptr;
};
