// The ship manager's world step: it makes the manager and connects the
// services that reach the ships, and its release disconnects them again.
#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "app/camera_script.h"
#include "app/game_main.h"
#include "app/ship_wiring.h"
#include "app/view_controls.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "sim/ship_manager.h"
#include "ui/title_card.h"
#include "world/cell_placement.h"
#include "world/overview_draw.h"
#include "world/world_hooks.h"

TEST(ShipWiring, TheNineteenthWorldStepMakesTheManagerAndItsReleaseUndoesIt)
{
    const WorldStep* step = nullptr;
    for (const WorldStep& s : g_WorldSteps)
        if (std::string(s.name) == "ship manager")
            step = &s;
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step - g_WorldSteps, 18);
    ASSERT_NE(step->create, nullptr);

    CShipManager* saved = g_ShipManager;
    g_ShipManager = nullptr;
    ASSERT_TRUE(step->create());
    ASSERT_NE(g_ShipManager, nullptr);
    EXPECT_NE(GetCellObjectMirrors().shipGridAdded, nullptr);
    EXPECT_NE(GetCellObjectMirrors().shipGridRemoved, nullptr);
    EXPECT_TRUE(bool(GetClockEventHandlers().shipHourlySchedule));
    EXPECT_TRUE(bool(GetClockEventHandlers().clearShipMonthWords));
    EXPECT_TRUE(bool(GetWorldHooks().refreshShipWater));
    EXPECT_NE(GetPieceDrawServices().cellHasShips, nullptr);
    EXPECT_NE(GetPieceDrawServices().drawCellShips, nullptr);
    EXPECT_NE(GetViewTurnHooks().turnShips, nullptr);
    EXPECT_NE(GetCameraScriptHooks().clearShipFollow, nullptr);
    EXPECT_NE(GetOverviewMarkerSources().containerShips, nullptr);
    EXPECT_NE(CMapView::s_pfnFollowShip, nullptr);
    EXPECT_NE(CMapView::s_pfnSubViewEntered, nullptr);
    EXPECT_NE(GetAmbientServices().pickShip, nullptr);
    EXPECT_NE(GetAmbientServices().clearShipFollow, nullptr);

    // The clock's hour reaches the schedule with month and hour in place.
    // No ship to launch: the excursion ship is held aside until the release.
    std::vector<CMapObject*> heldAside;
    heldAside.swap(g_ShipManager->m_avPool[SHIP_KIND_EXCURSION]);
    GetClockEventHandlers().shipHourlySchedule(6, 4);
    EXPECT_EQ(g_ShipManager->m_awMonthFlags[3], 0);
    // No ship under way: nothing to follow, no ship shown.
    float px = 0, py = 0;
    int level = 0;
    EXPECT_FALSE(CMapView::s_pfnFollowShip(SUBVIEW_FOLLOW_SHIP, 0, 0, &px, &py, &level));
    EXPECT_FALSE(g_ShipManager->IsFirstShipShown(1));

    g_ShipManager->m_avPool[SHIP_KIND_EXCURSION].swap(heldAside);
    ReleaseShipManager();
    EXPECT_EQ(g_ShipManager, nullptr);
    EXPECT_EQ(GetCellObjectMirrors().shipGridAdded, nullptr);
    EXPECT_FALSE(bool(GetClockEventHandlers().shipHourlySchedule));
    EXPECT_FALSE(bool(GetWorldHooks().refreshShipWater));
    EXPECT_EQ(GetPieceDrawServices().drawCellShips, nullptr);
    EXPECT_EQ(GetViewTurnHooks().turnShips, nullptr);
    EXPECT_EQ(GetCameraScriptHooks().clearShipFollow, nullptr);
    EXPECT_EQ(GetOverviewMarkerSources().containerShips, nullptr);
    EXPECT_EQ(CMapView::s_pfnFollowShip, nullptr);
    EXPECT_EQ(GetAmbientServices().pickShip, nullptr);
    g_ShipManager = saved;
}
