// A ship manager over the shared small world, made the current one: every
// land cell open water (no coastline piece), the object grid rebuilt from
// it, the calendar in January. Helpers shape the land and put ports on the
// map. Restores every pointer, the calendar and the drawn flags.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/map_objects.h"
#include "sim/ship_manager.h"
#include "sim/ship_voyages.h"
#include "tests/world/small_world.h"
#include "world/cell_map.h"
#include "world/land.h"

class ShipFixture : public ::testing::Test, protected SmallWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SmallWorld::Install());
        savedManager = g_ShipManager;
        savedCalendar = g_Calendar;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                SetWater(x, y);
        ships = std::make_unique<CShipManager>();
        ships->RebuildObjectGrid();
        g_ShipManager = ships.get();
        g_Calendar = CalendarRecord{2005, 1, 3, 10, 1, 0, 0};
        g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
    }
    void TearDown() override
    {
        ships.reset();
        g_ShipManager = savedManager;
        g_Calendar = savedCalendar;
        g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
        SmallWorld::Restore();
    }

    void SetWater(int x, int y)
    {
        BYTE* c = land->m_Grid.Cell(x, y);
        c[LC_KIND] = LAND_KIND_WATER;
        c[LC_LEVEL] = 0;
        c[LC_TILE] = c[LC_TILE + 1] = 0xFF;
        c[LC_COAST_P1] = 4;
    }
    void SetDry(int x, int y)
    {
        BYTE* c = land->m_Grid.Cell(x, y);
        c[LC_KIND] = LAND_KIND_LAND;
        c[LC_LEVEL] = 2;
    }
    // Dry land over the rectangle x0..x1, y0..y1 (inclusive), grid rebuilt.
    void Dry(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                SetDry(x, y);
        ships->RebuildObjectGrid();
    }
    // A port head (code 28, subtype 0) of direction `dir` on layer 2,
    // registered as the cell placement registers it.
    void PutPort(int x, int y, int dir)
    {
        BYTE* c = map->Cell(SHIP_LAYER, x, y);
        c[0] = CELL_PORT;
        c[1] = 0;
        c[2] = BYTE(dir);
        ships->OnCellObjectAdded(SHIP_LAYER, x, y);
    }
    void RemovePort(int x, int y)
    {
        ships->OnCellObjectRemoved(SHIP_LAYER, x, y);
        BYTE* c = map->Cell(SHIP_LAYER, x, y);
        c[0] = c[1] = c[2] = 0;
    }
    CShip& Excursion() { return *static_cast<CShip*>(ships->PoolShip(SHIP_KIND_EXCURSION)); }
    CContainerShip& Container() { return *static_cast<CContainerShip*>(ships->PoolShip(SHIP_KIND_CONTAINER)); }

    std::unique_ptr<CShipManager> ships;

private:
    CShipManager* savedManager = nullptr;
    CalendarRecord savedCalendar{};
};
