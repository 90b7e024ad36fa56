// The whale and its route finding over the ambient grid, the kinds' route
// planning, the calendar scheduler and the jet's take-off from an airport.
#include "mapview/ambient_fixture.h"

namespace {

using WhaleTest = AmbientFixture;
using AmbientCalendarTest = AmbientFixture;

// Both corners are inclusive, and GridCell takes the level first, then y, then x. The flags are
// overwritten, not combined, so any other flag a cell had is lost.
void Block(CAmbientManager& m, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            m.GridCell(0, y, x)->flags = AMBIENT_CELL_SOLID;
}

TEST(WhaleRouteTest, StepDirectionsFollowTheNeighbourTable)
{
    // Directions count clockwise from north, with y growing southwards, so odd numbers are
    // diagonals. Staying in place and a step of two cells are not neighbour steps and give -1.
    const struct {
        int dx, dy, direction;
    } cases[] = {{0, -1, 0}, {1, -1, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}, {-1, 1, 5}, {-1, 0, 6}, {-1, -1, 7},
                 {0, 0, -1}, {2, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetStepDirection({10, 10, 0}, {int16_t(10 + c.dx), int16_t(10 + c.dy), 0}), c.direction);
}

TEST_F(WhaleTest, RoutesGoRoundObstaclesAndStraightLinesKeepTheirEnds)
{
    AmbientPath route;
    // The fifth argument chooses the form of the route: with 1 only the turning points remain, so
    // a free row gives just its start and end.
    ASSERT_TRUE(FindGridRoute(manager.get(), {5, 5, 0}, {40, 5, 0}, route, 1, 512));
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(route[1].x, 40);

    // A wall at x = 20 from y = 0 to 30: the route passes below it.
    Block(*manager, 20, 0, 20, 30);
    // With 0 the route lists its cells one by one, which is why the loop below can demand a valid
    // neighbour step between consecutive points.
    ASSERT_TRUE(FindGridRoute(manager.get(), {10, 10, 0}, {30, 10, 0}, route, 0, 512));
    EXPECT_EQ(route.front().x, 10);
    EXPECT_EQ(route.back().x, 30);
    bool below = false;
    for (size_t i = 0; i < route.size(); ++i) {
        EXPECT_TRUE(manager->IsCellFree(0, route[i].y, route[i].x));
        if (i) {
            EXPECT_NE(GetStepDirection(route[i - 1], route[i]), -1);
        }
        // The wall begins at the map's edge, y = 0, and includes y = 30, so a route can cross x =
        // 20 only at y = 31 or more.
        below = below || route[i].y > 30;
    }
    EXPECT_TRUE(below);
    ASSERT_TRUE(FindGridRoute(manager.get(), {10, 10, 0}, {30, 10, 0}, route, 1, 512));
    // Cell by cell the detour needs at least 21 steps down to y = 31 and 21 back up, so 43 points.
    // Fewer than six shows that the straight stretches were merged.
    EXPECT_LT(route.size(), 6u);
    for (size_t i = 1; i < route.size(); ++i)
        EXPECT_TRUE(IsLineFree(manager.get(), route[i - 1], route[i]));

    // Bounded searches, cells that are not free and different levels fail.
    EXPECT_EQ(FindGridRoute(manager.get(), {10, 10, 0}, {30, 10, 0}, route, 10, 10), 0);
    // The target (20, 10) lies in the wall itself, so it fails however far the search may go.
    EXPECT_EQ(FindGridRoute(manager.get(), {10, 10, 0}, {20, 10, 0}, route, 1, 512), 0);
    EXPECT_EQ(FindGridRoute(manager.get(), {10, 10, 0}, {30, 10, 1}, route, 1, 512), 0);
}

TEST_F(WhaleTest, SpawnCellsNeedASectorWithAHundredAndTwentyEightFreeCells)
{
    CAmbientWhale* whale = static_cast<CAmbientWhale*>(Object(AMBIENT_WHALE));
    AmbientPathPoint cell{};
    // Sector 1 (x 64..127, y 0..63) with 127 free cells.
    Block(*manager, 64, 0, 127, 63);
    // Fills rows y = 1 and 2 with 60 cells each and row 3 with the last 7, from x = 65 on. The
    // sector's cells on the map's edge, at y = 0, stay solid.
    for (int i = 0; i < 127; ++i)
        manager->GridCell(0, 1 + i / 60, 65 + i % 60)->flags = 0;
    EXPECT_EQ(FindSpawnCell(whale, 1, &cell, 0), 0);
    // Cell (100, 5) lies outside the rows freed above, so it raises the count from 127 to exactly
    // 128.
    manager->GridCell(0, 5, 100)->flags = 0;
    // 128 free cells but no edge cell among them.
    EXPECT_EQ(FindSpawnCell(whale, 1, &cell, 1), 0);
    // A free sector: an edge cell of it with a free 3 x 3 block.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(FindSpawnCell(whale, 12, &cell, 1));
        // Sectors are 64 cells wide, four to a row: 12 is column 0 of row 3, so x runs from 0 to
        // 63 and y from 192 to 255.
        EXPECT_TRUE(cell.x >= 0 && cell.x < 64 && cell.y >= 192 && cell.y < 256);
        // This corner sector touches two edges of the map, and the cell may lie on either.
        EXPECT_TRUE(cell.x == 0 || cell.y == 255);
    }
}

TEST_F(WhaleTest, TheWhaleComesUpAtAnEdgeAndChoosesANeighbourSector)
{
    CAmbientWhale* whale = static_cast<CAmbientWhale*>(Object(AMBIENT_WHALE));
    ASSERT_TRUE(whale->Appear(3));
    EXPECT_EQ(whale->m_iState, WHALE_CHOOSING);
    EXPECT_TRUE(whale->m_iCellX == 0 || whale->m_iCellX == 255 || whale->m_iCellY == 0 || whale->m_iCellY == 255);
    const AmbientPathPoint home = whale->HomeCell();
    EXPECT_EQ(home.x, whale->m_iCellX);
    EXPECT_EQ(home.y, whale->m_iCellY);
    EXPECT_EQ(whale->m_Visited[whale->m_iSector], 1);
    // For example, cell (70, 255) gives 1 + 4 * 3 = sector 13.
    EXPECT_EQ(whale->m_iSector, whale->m_iCellX / 64 + 4 * (whale->m_iCellY / 64));
    EXPECT_EQ(whale->m_iCounter, 6);
    EXPECT_EQ(whale->m_iFlag, 1);
    manager->AddToActiveList(whale);

    const int first = whale->m_iSector;
    // One step takes the whale from choosing to turning, and m_iSector already names the newly
    // chosen sector by then.
    manager->Update(AMBIENT_STEP_MS);
    EXPECT_EQ(whale->m_iState, AMBIENT_TURNING);
    EXPECT_NE(whale->m_iSector, first);
    // Sector numbers differ by 1 sideways and by 4 up or down; a diagonal neighbour would differ
    // by 3 or 5.
    EXPECT_EQ(std::abs(whale->m_iSector - first) == 4 || std::abs(whale->m_iSector - first) == 1, true);
    // Its 3 x 3 footprint is linked in the grid around its cell.
    EXPECT_EQ(manager->GetCellObjectCount(0, whale->m_iCellY, whale->m_iCellX), 1);
    // Other objects meet the footprint in their cell probe.
    const float probe[3] = {whale->m_Position[0], 0.0f, whale->m_Position[2]};
    EXPECT_EQ(Object(AMBIENT_SEAGULL)->ProbeCell(probe), AMBIENT_CELL_NODE);
}

TEST_F(WhaleTest, AtThePathsEndTheMonthDecidesBetweenTouringAndLeaving)
{
    CAmbientWhale* whale = static_cast<CAmbientWhale*>(Object(AMBIENT_WHALE));
    ASSERT_TRUE(whale->Appear(0));
    manager->AddToActiveList(whale);
    whale->m_Waypoints.resize(4);
    whale->m_iState = AMBIENT_MOVING;
    // Of four waypoints, index 2 still has one after it, so the month plays no part yet; index 3
    // is the last.
    EXPECT_EQ(whale->HasNextSegment(2), 1);
    g_Calendar.month = 8;
    EXPECT_EQ(whale->HasNextSegment(3), 1);
    EXPECT_EQ(whale->m_iState, WHALE_CHOOSING);
    EXPECT_EQ(whale->m_iCounter, 6);
    g_Calendar.month = 3;
    // In both months the call returns 1 at the last waypoint, so the whale stays; only the state
    // tells touring from leaving.
    EXPECT_EQ(whale->HasNextSegment(3), 1);
    EXPECT_EQ(whale->m_iState, WHALE_LEAVING);
    // With the flag cleared, the same call in the same month returns 0.
    whale->m_iFlag = 0;
    EXPECT_EQ(whale->HasNextSegment(3), 0);
    // Leaving ends once out of sight (no view: nothing is in sight).
    whale->m_iState = WHALE_LEAVING;
    manager->Update(AMBIENT_STEP_MS);
    EXPECT_EQ(whale->m_iState, AMBIENT_IDLE);
    EXPECT_TRUE(manager->m_Active.empty());
    EXPECT_EQ(manager->GetCellObjectCount(0, 0, 0) + manager->GetCellObjectCount(0, 255, 255), 0);
}

// ---- Route planning ----

TEST_F(AmbientCalendarTest, SeagullsMigrateNorthInAprilAndSouthInOctober)
{
    // The variant is the month. Row 255 is the southern edge, so April runs 255, 128, 0 and
    // October the other way.
    for (int variant : {4, 10}) {
        AmbientPath path;
        ASSERT_TRUE(PlanAmbientRoute(path, AMBIENT_SEAGULL, variant));
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(path[0].y, variant == 4 ? 255 : 0);
        EXPECT_EQ(path[1].y, 128);
        EXPECT_EQ(path[2].y, variant == 4 ? 0 : 255);
        for (const AmbientPathPoint& p : path) {
            EXPECT_EQ(p.level, 12);
            EXPECT_TRUE(p.x >= 64 && p.x <= 192);
        }
    }
}

// At namespace scope because the lambda that counts has no captures. It outlives a test, so the
// test sets it to zero first.
int g_TopStationCalls = 0;

TEST_F(AmbientCalendarTest, VisitorsFlyFromEdgeToEdgeOverTheTopStation)
{
    g_TopStationCalls = 0;
    GetAmbientServices().findTopStation = [](int*, int*, int*) -> BOOL {
        ++g_TopStationCalls;
        return FALSE;
    };
    AmbientPath path;
    EXPECT_EQ(PlanAmbientRoute(path, AMBIENT_JET, 0), 0);
    // The planner asks twice before it gives up, and then reports failure instead of planning a
    // route without a station.
    EXPECT_EQ(g_TopStationCalls, 2);
    GetAmbientServices().findTopStation = [](int* x, int* y, int*) -> BOOL {
        *x = 120;
        *y = 90;
        return TRUE;
    };
    ASSERT_TRUE(PlanAmbientRoute(path, AMBIENT_AIRSHIP, 0));
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].x, 120);
    EXPECT_EQ(path[1].y, 90);
    for (const AmbientPathPoint& p : path)
        EXPECT_EQ(p.level, 11);
    // Start and end lie on opposite sides of the map.
    const bool vertical = (path[0].y == 0 && path[2].y == 255) || (path[0].y == 255 && path[2].y == 0);
    const bool horizontal = (path[0].x == 0 && path[2].x == 255) || (path[0].x == 255 && path[2].x == 0);
    EXPECT_TRUE(vertical || horizontal);
}

// ---- The scheduler ----

TEST_F(AmbientCalendarTest, SeagullsWhaleAndSantaComeOnTheirDays)
{
    // The arguments are month, day and hour. The hour already fits here, and only the day keeps
    // the gulls away.
    manager->OnHour(4, 6, 5);
    EXPECT_FALSE(manager->IsKindActive(AMBIENT_SEAGULL));
    manager->OnHour(4, 5, 5);
    ASSERT_TRUE(manager->IsKindActive(AMBIENT_SEAGULL));
    EXPECT_EQ(Object(AMBIENT_SEAGULL)->m_Waypoints.front().cellY, 255);

    // The whale comes once a month: bit 3 of the month's word stays set.
    manager->OnHour(5, 3, 2);
    EXPECT_FALSE(manager->IsKindActive(AMBIENT_WHALE));
    manager->OnHour(5, 3, 3);
    ASSERT_TRUE(manager->IsKindActive(AMBIENT_WHALE));
    // The words are indexed from 0, so May is entry 4, and bit 3 alone has the value 8.
    EXPECT_EQ(manager->m_MonthWords[4], 8);
    // Without this stop the whale would still be active and the check below could not tell whether
    // a second one was started.
    Object(AMBIENT_WHALE)->Stop();
    manager->OnHour(5, 3, 4);
    EXPECT_FALSE(manager->IsKindActive(AMBIENT_WHALE));

    // Christmas Eve with a single ranked station: no Santa Claus.
    GetAmbientServices().rankStations = [](int, AmbientPathPoint* out) {
        out[0] = {50, 50, 0};
        return 1;
    };
    manager->OnHour(12, 24, 19);
    EXPECT_FALSE(manager->IsKindActive(AMBIENT_SANTA));
}

TEST_F(AmbientCalendarTest, TheMonthlyVisitorComesAtNoonOfItsDay)
{
    GetAmbientServices().findTopStation = [](int* x, int* y, int*) -> BOOL {
        *x = 128;
        *y = 128;
        return TRUE;
    };
    const struct {
        int month, kind;
    } cases[] = {{2, AMBIENT_HELICOPTER}, {6, AMBIENT_AIRSHIP}, {7, AMBIENT_UFO}};
    for (const auto& c : cases) {
        // Set again for each case, so that the outcome does not depend on what an earlier month
        // left in it.
        manager->m_iAppearanceDay = 9;
        manager->OnHour(c.month, 9, 11);
        EXPECT_FALSE(manager->IsKindActive(c.kind)) << c.month;
        manager->OnHour(c.month, 9, 12);
        EXPECT_TRUE(manager->IsKindActive(c.kind)) << c.month;
        EXPECT_EQ(manager->m_Active.size(), 1u) << c.month;
        // Clears the list, as the next case expects exactly one active object.
        manager->StopKind(c.kind);
    }
}

TEST_F(AmbientCalendarTest, JetsTakeOffFromTheCurrentAirportTowardTheMapsMiddle)
{
    // Runway facing west (direction 0): the end at (135, 99), 135 cells from
    // the edge: 40 cells on, then 80 cells south toward the middle.
    manager->AddAirport(100, 100, 2, 0);
    manager->OnHour(6, 10, 5);
    ASSERT_TRUE(manager->IsKindActive(AMBIENT_JET));
    const CAmbientJet* jet = static_cast<const CAmbientJet*>(Object(AMBIENT_JET));
    // Indices 0, 2 and 4 are the start, the turn and the end; 1 and 3 lie between them and are not
    // checked.
    ASSERT_EQ(jet->m_Waypoints.size(), 5u);
    EXPECT_EQ(jet->m_Waypoints[0].cellX, 135);
    EXPECT_EQ(jet->m_Waypoints[0].cellY, 99);
    EXPECT_EQ(jet->m_Waypoints[2].cellX, 95);
    EXPECT_EQ(jet->m_Waypoints[2].cellY, 99);
    EXPECT_EQ(jet->m_Waypoints[4].cellX, 95);
    EXPECT_EQ(jet->m_Waypoints[4].cellY, 179);
    EXPECT_EQ(jet->m_iCellX, 135);
    EXPECT_EQ(jet->m_iAirportId, 0);
    EXPECT_EQ(jet->m_iSpare, 0);

    // Near the edge: straight out; a runway off the map: no take-off, the
    // next airport's turn.
    manager->StopKind(AMBIENT_JET);
    CAmbientJet* idle = static_cast<CAmbientJet*>(Object(AMBIENT_JET));
    // Called directly, past the scheduler. The runway's end is at x = 40 + 35 = 75, and the route
    // has one leg from there to x = 0.
    ASSERT_TRUE(idle->StartAtAirport(0, {40, 100, 2, 0, 7, 0, 0, {0, 0}}));
    ASSERT_EQ(idle->m_Waypoints.size(), 2u);
    EXPECT_EQ(idle->m_Waypoints[1].cellX, 0);
    EXPECT_EQ(idle->m_Waypoints[1].cellY, 99);
    idle->Stop();
    manager->AddAirport(10, 100, 2, 0);
    manager->m_iCurrentAirportId = 1;
    manager->OnHour(6, 10, 5);
    EXPECT_FALSE(manager->IsKindActive(AMBIENT_JET));
    // The turn passes from airport 1 round to airport 0 even though no jet took off.
    EXPECT_EQ(manager->GetCurrentAirport(), 0);
}

TEST_F(AmbientCalendarTest, AJetLandsParksAndTakesOffAgainFromItsRunway)
{
    CAmbientJet* jet = static_cast<CAmbientJet*>(Object(AMBIENT_JET));
    jet->m_iAirportX = 100;
    jet->m_iAirportY = 100;
    jet->m_iAirportLayer = 2;
    jet->m_iDirection = 0;
    jet->m_iState = 4;
    manager->AddToActiveList(jet);
    int steps = 0;
    // A false result from Land adds 5000 to the count, which ends the loop, so a failed landing
    // shows in the state check below instead of hanging the test.
    while (jet->m_iState == 4 && steps < 5000)
        steps += jet->Land(1, 1) ? 1 : 5000;
    ASSERT_EQ(jet->m_iState, 6);
    EXPECT_EQ(jet->m_iCellX, 135);  // the runway's end
    EXPECT_EQ(jet->m_iCellY, 99);
    EXPECT_FLOAT_EQ(jet->m_fPictureScale, 0.4f);
    EXPECT_EQ(jet->m_iCounter, 720);

    // Parked until a departure hour with the airspace free.
    g_Calendar.hour = 9;
    // 721 is one more than the counter's 720, so the wait is over. At 9 o'clock the jet may not
    // leave, and the counter starts again at 720.
    jet->Park(721, 1);
    EXPECT_EQ(jet->m_iState, 6);
    EXPECT_EQ(jet->m_iCounter, 720);
    g_Calendar.hour = 12;
    // The hour now allows a departure, so this one occupied cell is all that holds the jet back.
    manager->GridCell(6, 95, 80)->flags = AMBIENT_CELL_OBJECT;  // box A of direction 0
    jet->Park(721, 1);
    EXPECT_EQ(jet->m_iState, 6);
    manager->GridCell(6, 95, 80)->flags = 0;
    jet->Park(721, 1);
    ASSERT_EQ(jet->m_iState, 5);
    EXPECT_EQ(jet->m_iAirportState, 3);

    for (steps = 0; jet->m_iState == 5 && steps < 5000; ++steps)
        jet->TakeOffRun(1, 1);
    ASSERT_EQ(jet->m_iState, AMBIENT_MOVING);
    EXPECT_FLOAT_EQ(jet->m_fPictureScale, 1.0f);
    EXPECT_EQ(jet->m_fSpeed, 6.0f);
    ASSERT_EQ(jet->m_Waypoints.size(), 5u);  // the climb-out
    EXPECT_EQ(jet->m_Waypoints[0].cellX, 135);

    // Taxiing from a stand to the run start, then the run.
    jet->m_iState = 5;
    jet->m_iAirportState = 0;
    jet->m_iCellX = 110;
    jet->m_iCellY = 104;
    // Only Taxi is called, yet the jet ends up in flight, so Taxi carries on into the take-off run
    // by itself.
    for (steps = 0; jet->m_iState == 5 && steps < 5000; ++steps)
        jet->Taxi(1, 1);
    EXPECT_EQ(jet->m_iState, AMBIENT_MOVING);
    EXPECT_EQ(jet->m_Waypoints.size(), 5u);
}

}  // namespace
