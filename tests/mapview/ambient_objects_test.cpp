// The ambient manager and the object base: step quanta, starts and the
// active list, picking on the screen, path building, the steppers,
// sparkles, the grid and the save section.
#include <array>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "mapview/ambient_fixture.h"
#include "mapview/map_view.h"
#include "world/land.h"

namespace {

using AmbientManagerTest = AmbientFixture;

TEST_F(AmbientManagerTest, GameTimeTurnsIntoWholeStepsOfThirtySecondsAtMostSixtyFour)
{
    // The airship (speed 1 unit a step) on a straight line of 190 cells:
    // every step moves it one world unit along z.
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 10, 200, 11), AMBIENT_AIRSHIP));
    const CAmbientObject* ship = Object(AMBIENT_AIRSHIP);
    const struct {
        uint32_t elapsed;
        int steps;
        uint32_t accumulatorAfter;
    } cases[] = {
        {29999, 0, 29999},  // below one quantum: nothing
        {1, 1, 0},          // 30,000 reached: one step, the accumulator emptied
        {89999, 2, 0},      // the remainder below a quantum is dropped
        {0, 0, 0},          // no time: the objects still run with 0 steps
        {2000000, 64, 0},   // capped at 64
    };
    for (const auto& c : cases) {
        const float z = ship->m_Position[2];
        manager->Update(c.elapsed);
        EXPECT_NEAR(z - ship->m_Position[2], float(c.steps), 0.01f) << c.elapsed;
        EXPECT_EQ(manager->m_uAccumulator, c.accumulatorAfter) << c.elapsed;
    }
}

TEST_F(AmbientManagerTest, StartsAreRefusedForOtherKindsShortPathsAndTakenCells)
{
    EXPECT_EQ(manager->StartObject(Line(10, 10, 50, 50, 10), AMBIENT_WHALE), 0);
    EXPECT_EQ(manager->StartObject(Line(10, 10, 50, 50, 10), -1), 0);
    EXPECT_EQ(manager->StartObject(Line(10, 10, 50, 50, 10), 7), 0);
    EXPECT_EQ(manager->StartObject({{10, 10, 10}}, AMBIENT_UFO), 0);
    EXPECT_TRUE(Object(AMBIENT_UFO)->m_Waypoints.empty());
    manager->GridCell(10, 10, 10)->flags = AMBIENT_CELL_OBJECT;
    EXPECT_EQ(manager->StartObject(Line(10, 10, 50, 50, 10), AMBIENT_HELICOPTER), 0);
    EXPECT_TRUE(manager->m_Active.empty());
    EXPECT_EQ(manager->m_iNextId, 0);

    // Starting a moving kind again stops it and starts it on the new path.
    ASSERT_TRUE(manager->StartObject(Line(20, 20, 60, 20, 12), AMBIENT_SEAGULL));
    ASSERT_TRUE(manager->StartObject(Line(30, 40, 60, 40, 12), AMBIENT_SEAGULL));
    ASSERT_EQ(manager->m_Active.size(), 1u);
    EXPECT_EQ(Object(AMBIENT_SEAGULL)->m_iId, 1);
    EXPECT_EQ(Object(AMBIENT_SEAGULL)->m_iCellY, 40);
    EXPECT_EQ(manager->m_iNextId, 2);
}

TEST_F(AmbientManagerTest, ActiveListKeepsLowerLevelsFirstAndTheJetLast)
{
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 90, 10, 12), AMBIENT_SEAGULL));
    ASSERT_TRUE(manager->StartObject(Line(10, 20, 90, 20, 15), AMBIENT_JET));
    ASSERT_TRUE(manager->StartObject(Line(10, 30, 90, 30, 10), AMBIENT_HELICOPTER));
    ASSERT_TRUE(manager->StartObject(Line(10, 40, 90, 40, 12), AMBIENT_AIRSHIP));
    ASSERT_TRUE(manager->StartObject(Line(10, 50, 90, 50, 3), AMBIENT_UFO));
    std::vector<int> kinds;
    for (CAmbientObject* o : manager->m_Active)
        kinds.push_back(o->m_iKind);
    EXPECT_EQ(kinds, (std::vector<int>{AMBIENT_UFO, AMBIENT_HELICOPTER, AMBIENT_AIRSHIP, AMBIENT_SEAGULL, AMBIENT_JET}));
    manager->MoveInActiveList(Object(AMBIENT_JET), 1);
    EXPECT_EQ(manager->GetActiveObject(0), Object(AMBIENT_JET));
    EXPECT_EQ(manager->GetActiveObject(5), nullptr);
}

TEST_F(AmbientManagerTest, APickFollowsTheFirstObjectHitOrAsksTheShips)
{
    // A view at zoom 0.5 scrolled by (40, 20) from a viewport at (10, 10):
    // page point (p, q) lies at (p / 2 - 30, q / 2 - 10), and an object is
    // hit within 32 pixels of its own point either way.
    CMapView view;
    view.m_fZoom = 0.5f;
    view.m_pView->viewport.X = 10;
    view.m_pView->viewport.Y = 10;
    view.m_pView->scrollX = 40;
    view.m_pView->scrollY = 20;
    g_MapView = &view;
    struct ViewGone {
        ~ViewGone() { g_MapView = nullptr; }
    } viewGone;
    ASSERT_TRUE(manager->StartObject(Line(10, 30, 90, 30, 10), AMBIENT_HELICOPTER));
    ASSERT_TRUE(manager->StartObject(Line(10, 40, 90, 40, 12), AMBIENT_AIRSHIP));
    CAmbientObject* low = manager->m_Active[0];
    CAmbientObject* high = manager->m_Active[1];
    ASSERT_EQ(low->m_iKind, AMBIENT_HELICOPTER);
    // On the screen: the helicopter at (70, 90), the airship at (110, 90).
    low->m_Screen[0][0] = 200.0f;
    low->m_Screen[0][1] = 200.0f;
    high->m_Screen[0][0] = 280.0f;
    high->m_Screen[0][1] = 200.0f;

    static int cleared, asked;
    GetAmbientServices().clearShipFollow = [] { ++cleared; };
    GetAmbientServices().pickShip = [](int x, int) -> BOOL {
        ++asked;
        return x >= 500;
    };
    const struct {
        int x, y;
        int result;
        CAmbientObject* followed;
        bool shipsAsked;
    } cases[] = {
        {70, 90, 1, low, false},
        {38, 58, 1, low, false},       // the corner of its square
        {95, 90, 1, low, false},       // in both squares: the first in the list
        {103, 90, 1, high, false},     // past the helicopter's square
        {142, 122, 1, high, false},
        {143, 90, 0, nullptr, true},   // one pixel outside
        {70, 123, 0, nullptr, true},
        {600, 90, 1, nullptr, true},   // a ship was picked
    };
    for (const auto& c : cases) {
        low->m_bFollow = high->m_bFollow = 1;
        cleared = asked = 0;
        EXPECT_EQ(manager->PickObjectAt(c.x, c.y), c.result) << c.x << "," << c.y;
        EXPECT_EQ(low->m_bFollow, c.followed == low ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(high->m_bFollow, c.followed == high ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(cleared, 1) << c.x << "," << c.y;
        EXPECT_EQ(asked, c.shipsAsked ? 1 : 0) << c.x << "," << c.y;
    }
    // Without the ships nothing else is picked.
    GetAmbientServices() = AmbientServices{};
    low->m_bFollow = 1;
    EXPECT_EQ(manager->PickObjectAt(600, 90), 0);
    EXPECT_EQ(low->m_bFollow, 0);
}

TEST(AmbientWaypointsTest, ModesCutCornersOrChainCurves)
{
    const AmbientPath corner = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}};
    std::vector<AmbientWaypoint> w;
    ASSERT_TRUE(BuildAmbientWaypoints(corner, w, 0, nullptr, 0.1f));
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1].x, 336.0f);
    EXPECT_EQ(w[1].y, 32.0f);
    EXPECT_EQ(w[1].z, -16.0f);
    // Map cell (10, 0) on level 1 in each view rotation: view cells (10, 0),
    // (0, 245), (245, 255), (255, 10).
    const float screen[4][2] = {{6780, 182}, {275, 6117}, {9335, 11022}, {15840, 5087}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(w[1].screen[r][0], screen[r][0]) << r;
        EXPECT_EQ(w[1].screen[r][1], screen[r][1]) << r;
    }
    EXPECT_EQ(w[0].curve + w[1].curve + w[2].curve, 0);

    ASSERT_TRUE(BuildAmbientWaypoints(corner, w, 2, nullptr, 0.1f));
    EXPECT_EQ(w[0].curve, 1);
    EXPECT_EQ(w[1].curve, 0);

    // Mode 1: the corner becomes A (0.1 before it), the corner, D (0.1 after).
    ASSERT_TRUE(BuildAmbientWaypoints(corner, w, 1, nullptr, 0.1f));
    ASSERT_EQ(w.size(), 5u);
    EXPECT_FLOAT_EQ(w[1].x, 304.0f);
    EXPECT_FLOAT_EQ(w[1].z, -16.0f);
    EXPECT_EQ(w[1].cellX, 9);
    EXPECT_EQ(w[1].curve, 1);
    EXPECT_EQ(w[2].curve, 1);
    EXPECT_FLOAT_EQ(w[3].x, 336.0f);
    EXPECT_FLOAT_EQ(w[3].z, -48.0f);
    EXPECT_EQ(w[3].cellY, 1);
    EXPECT_EQ(w[3].curve, 0);

    // One point: refused, the output left as it was.
    EXPECT_EQ(BuildAmbientWaypoints({{5, 5, 1}}, w, 0, nullptr, 0.1f), 0);
    EXPECT_EQ(w.size(), 5u);
}

TEST_F(AmbientManagerTest, ObjectsStopAtThePathsEndAndBecomeIdleAgain)
{
    // The UFO (6 units a step) over two cells: 64 units, 11 steps; its
    // heading turns 8 degrees at each refresh (the last step of an update).
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 12, 10, 14), AMBIENT_UFO));
    CAmbientObject* ufo = Object(AMBIENT_UFO);
    manager->Update(AMBIENT_STEP_MS * 7);
    EXPECT_EQ(ufo->m_iState, AMBIENT_MOVING);
    EXPECT_NEAR(ufo->m_Heading[0], 0.13962634f, 1e-5f);
    manager->Update(AMBIENT_STEP_MS * 2);
    EXPECT_EQ(ufo->m_iState, AMBIENT_MOVING);
    EXPECT_NEAR(ufo->m_Heading[0], 2 * 0.13962634f, 1e-5f);
    // Once the look-ahead reaches the path's end the heading stays.
    manager->Update(AMBIENT_STEP_MS);
    EXPECT_NEAR(ufo->m_Heading[0], 2 * 0.13962634f, 1e-5f);
    manager->Update(AMBIENT_STEP_MS);
    EXPECT_EQ(ufo->m_iState, AMBIENT_IDLE);
    EXPECT_TRUE(manager->m_Active.empty());
    EXPECT_EQ(ufo->m_iKind, AMBIENT_UFO);
    EXPECT_EQ(ufo->m_fSpeed, 6.0f);
}

TEST_F(AmbientManagerTest, HelicopterRotorTurnsFourDegreesAStep)
{
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 100, 10, 10), AMBIENT_HELICOPTER));
    manager->Update(AMBIENT_STEP_MS * 5);
    EXPECT_NEAR(static_cast<CAmbientHelicopter*>(Object(AMBIENT_HELICOPTER))->m_fRotorAngle, 5 * 0.06981317f, 1e-5f);
}

TEST_F(AmbientManagerTest, SantaFliesTheSplineLeavesSparklesAndStopsBeforeTheLastCorner)
{
    AmbientPathPoint stations[2] = {{100, 100, 0}, {140, 120, 0}};
    static AmbientPathPoint* s_stations = stations;
    GetAmbientServices().rankStations = [](int, AmbientPathPoint* out) {
        out[0] = s_stations[0];
        out[1] = s_stations[1];
        return 2;
    };
    ASSERT_TRUE(manager->StartObject({}, AMBIENT_SANTA));
    CAmbientObject* santa = Object(AMBIENT_SANTA);
    ASSERT_EQ(santa->m_Waypoints.size(), 6u);  // start, start, 2 stations, end, end
    EXPECT_EQ(santa->m_Waypoints[2].cellX, 100);
    EXPECT_EQ(santa->m_Waypoints[2].level, 13);
    EXPECT_EQ(santa->HasNextSegment(3), 1);
    EXPECT_EQ(santa->HasNextSegment(4), 0);
    manager->Update(AMBIENT_STEP_MS * 3);
    EXPECT_EQ(manager->m_Effects.size(), 3u);
    EXPECT_FLOAT_EQ(santa->m_fT, 0.015f);
    // 200 steps a segment; he stops when fewer than three waypoints lie ahead.
    int steps = 3;
    for (; steps < 1000 && santa->m_iState != AMBIENT_IDLE; ++steps)
        manager->Update(AMBIENT_STEP_MS);
    EXPECT_EQ(santa->m_iState, AMBIENT_IDLE);
    EXPECT_NEAR(steps, 600, 3);  // three segments of 200 steps
    // Each sparkle lives 90 steps: those of the last 90 steps remain.
    EXPECT_GE(manager->m_Effects.size(), 87u);
    EXPECT_LE(manager->m_Effects.size(), 89u);

    // With one ranked station he does not start.
    GetAmbientServices().rankStations = [](int, AmbientPathPoint* out) {
        out[0] = s_stations[0];
        return 1;
    };
    EXPECT_EQ(manager->StartObject({}, AMBIENT_SANTA), 0);
    EXPECT_TRUE(manager->m_Active.empty());
}

TEST_F(AmbientManagerTest, SparklesAreCappedAndSpinByTheParityOfTheirNumber)
{
    const float screen[4][2] = {};
    for (int i = 0; i < 129; ++i)
        manager->AddEffect(screen);
    ASSERT_EQ(manager->m_Effects.size(), 128u);
    const int16_t a0 = manager->m_Effects[0].angle, a1 = manager->m_Effects[1].angle;
    const int16_t s0 = manager->m_Effects[0].spin, s1 = manager->m_Effects[1].spin;
    manager->Update(AMBIENT_STEP_MS);
    EXPECT_EQ(manager->m_Effects[0].angle, a0 + s0);
    EXPECT_EQ(manager->m_Effects[1].angle, a1 - s1);
    EXPECT_EQ(manager->m_Effects[0].life, 89);
    manager->Update(AMBIENT_STEP_MS * 64);
    EXPECT_EQ(manager->m_Effects[0].life, 25);
    manager->Update(AMBIENT_STEP_MS * 25);
    EXPECT_TRUE(manager->m_Effects.empty());
}

TEST_F(AmbientManagerTest, PlacedObjectsMarkTheirHeightSpanAndAirportsRegister)
{
    CCellMap map;
    ASSERT_TRUE(AllocCellMap(&map));
    g_pCellMap = &map;
    BYTE* cell = map.Cell(2, 40, 50);
    cell[0] = CELL_HOUSES;
    manager->MarkCellObstacle(40, 2, 50);
    const AmbientGridCell* marked = manager->GridCell(2, 50, 40);
    EXPECT_EQ(marked->flags, AMBIENT_CELL_OBJECT);
    EXPECT_EQ((std::array<int, 3>{marked->layer, marked->y, marked->x}), (std::array<int, 3>{2, 50, 40}));
    EXPECT_EQ(manager->IsCellFree(3, 50, 40), 1);  // no type table: one level high
    manager->UnmarkCellObstacle(40, 2, 50);
    EXPECT_EQ(manager->GridCell(2, 50, 40)->flags, 0);

    // Two airport head cells: ids 0 and 1, the first current; removing it
    // makes the second current.
    for (int x : {60, 90}) {
        BYTE* head = map.Cell(2, x, 60);
        head[0] = CELL_AIRPORT;
        head[1] = 0;
        head[2] = 1;
        manager->MarkCellObstacle(x, 2, 60);
    }
    ASSERT_EQ(manager->m_Airports.size(), 2u);
    EXPECT_EQ(manager->m_Airports[0].id, 0);
    EXPECT_EQ(manager->m_Airports[1].id, 1);
    EXPECT_EQ(manager->m_Airports[1].direction, 1);
    EXPECT_EQ(manager->GetCurrentAirport(), 0);
    manager->UnmarkCellObstacle(60, 2, 60);
    EXPECT_EQ(manager->GetCurrentAirport(), 1);
    EXPECT_EQ(manager->FindAirport(0), nullptr);
    manager->UnmarkCellObstacle(90, 2, 60);
    EXPECT_EQ(manager->GetCurrentAirport(), -1);
    EXPECT_EQ(manager->m_iNextAirportId, 2);
    FreeCellMap(&map);
}

TEST_F(AmbientManagerTest, TerrainRuleMarksLandShoreAndTheLayersBelowTheGround)
{
    CLand land;
    CLandGrid& grid = land.m_Grid;
    // Deep water (height 0) west of x = 20, a shallow strip (height 4) at
    // x = 20..21, dry land (height 12) from x = 22 on.
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            grid.Height(x, y) = BYTE(x < 20 ? 0 : x < 22 ? 4 : 12);
    grid.DeriveAllCells();
    g_Land = &land;
    manager->UpdateTerrainFlags(10, 10, 20, 2);
    const struct {
        int layer, x;
        uint8_t flags;
    } cases[] = {
        {0, 10, 0},                    // open water
        {0, 18, AMBIENT_CELL_SHORE},   // beside the shallow strip
        {0, 19, AMBIENT_CELL_SHORE},   // highest corner 4
        {0, 25, AMBIENT_CELL_SOLID},   // land
        {1, 19, 0},                    // (4 + 3) / 4 = 1: nothing at layer 1
        {2, 25, AMBIENT_CELL_SOLID},   // (12 + 3) / 4 = 3: layers 1 and 2 solid
        {3, 25, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->GridCell(c.layer, 10, c.x)->flags, c.flags) << c.layer << "," << c.x;
    // Outside the rectangle nothing was touched.
    EXPECT_EQ(manager->GridCell(0, 13, 25)->flags, 0);
}

// A rebuilt grid holds memory for the layers it wrote alone: the ground
// and the solid layers below the terrain top, not the empty sky above (or
// what an earlier world left there).
TEST_F(AmbientManagerTest, RebuiltGridHoldsMemoryOnlyForTheLayersItWrites)
{
    CLand land;
    CLandGrid& grid = land.m_Grid;
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            grid.Height(x, y) = 12;  // (12 + 3) / 4 = 3: layers 0..2 solid everywhere
    grid.DeriveAllCells();
    g_Land = &land;
    manager->GridCell(12, 40, 40)->flags = AMBIENT_CELL_OBJECT;
    manager->RebuildGrid();

    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t layerBytes = size_t(AMBIENT_GRID_SIZE) * AMBIENT_GRID_SIZE * sizeof(AmbientGridCell);
    const size_t gridBytes = layerBytes * AMBIENT_GRID_LAYERS;
    std::vector<unsigned char> in((gridBytes + page - 1) / page);
    ASSERT_EQ(mincore(manager->GridCell(0, 0, 0), gridBytes, in.data()), 0);
    size_t resident = 0;
    for (unsigned char c : in)
        resident += c & 1;
    // Counted before the reads below, which map the pages they read.
    EXPECT_LE(resident * page, 3 * layerBytes + page) << resident << " pages of " << in.size();

    const struct {
        int layer, y, x;
        uint8_t flags;
    } cases[] = {
        {0, 0, 0, AMBIENT_CELL_SOLID},
        {2, 255, 255, AMBIENT_CELL_SOLID},
        {3, 128, 128, 0},
        {12, 40, 40, 0},  // left by the world before
        {15, 255, 255, 0},
    };
    for (const auto& c : cases) {
        const AmbientGridCell* cell = manager->GridCell(c.layer, c.y, c.x);
        EXPECT_EQ(cell->flags, c.flags) << c.layer << "," << c.y << "," << c.x;
        // A cell written holds its own place.
        if (c.flags) {
            EXPECT_EQ((std::array<int, 3>{cell->layer, cell->y, cell->x}), (std::array<int, 3>{c.layer, c.y, c.x}));
        }
    }
}

// ---- Save section ----

std::vector<BYTE> Save(const CAmbientManager& m)
{
    uint64_t size = 0;
    m.GetSaveSize(&size);
    std::vector<BYTE> out(size_t(size), 0xCD);
    EXPECT_TRUE(m.WriteSaveHeader(out.data(), size));
    return out;
}

TEST_F(AmbientManagerTest, AnIdleWorldSavesAFiftySixByteHeader)
{
    manager->m_iAppearanceDay = 17;
    manager->m_MonthWords[4] = 8;
    const std::vector<BYTE> record = Save(*manager);
    ASSERT_EQ(record.size(), 56u);
    int32_t words[8];
    std::memcpy(words, record.data(), sizeof words);
    EXPECT_EQ(words[0], 8);
    EXPECT_EQ(words[1], 56);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[3], 0);
    EXPECT_EQ(words[7], 17);
    int16_t may = 0;
    std::memcpy(&may, record.data() + 32 + 8, 2);
    EXPECT_EQ(may, 8);
}

TEST_F(AmbientManagerTest, ObjectsAndAirportsComeBackFromTheirRecords)
{
    manager->AddAirport(70, 80, 2, 3);
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 90, 30, 12), AMBIENT_SEAGULL));
    ASSERT_TRUE(manager->StartObject({{5, 5, 11}, {40, 60, 11}, {80, 20, 11}}, AMBIENT_AIRSHIP));
    manager->Update(AMBIENT_STEP_MS * 10);
    const std::vector<BYTE> record = Save(*manager);
    ASSERT_EQ(record.size(), 56u + 16u + (232u + 2 * 56u) + (232u + 3 * 56u));

    CAmbientManager other;
    ASSERT_TRUE(other.LoadState(record.data(), record.size()));
    ASSERT_EQ(other.m_Active.size(), 2u);
    ASSERT_EQ(other.m_Airports.size(), 1u);
    EXPECT_EQ(other.m_Airports[0].x, 70);
    EXPECT_EQ(other.m_Airports[0].direction, 3);
    EXPECT_EQ(other.m_iNextId, 2);
    for (size_t i = 0; i < 2; ++i) {
        const CAmbientObject* a = manager->m_Active[i];
        const CAmbientObject* b = other.m_Active[i];
        EXPECT_EQ(b->m_iKind, a->m_iKind);
        EXPECT_EQ(b->m_iState, a->m_iState);
        EXPECT_EQ(b->m_Position[0], a->m_Position[0]);
        EXPECT_EQ(b->m_fT, a->m_fT);
        EXPECT_EQ(b->m_Waypoints.size(), a->m_Waypoints.size());
        EXPECT_EQ(std::memcmp(b->m_Waypoints.data(), a->m_Waypoints.data(), a->m_Waypoints.size() * 56), 0);
    }
    // Both go on the same way.
    manager->Update(AMBIENT_STEP_MS * 5);
    other.Update(AMBIENT_STEP_MS * 5);
    EXPECT_EQ(other.m_Active[1]->m_Position[2], manager->m_Active[1]->m_Position[2]);
}

TEST_F(AmbientManagerTest, ARecordOfAnotherVersionRestoresNothing)
{
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 90, 30, 12), AMBIENT_SEAGULL));
    std::vector<BYTE> record = Save(*manager);
    record[0] = 7;
    EXPECT_TRUE(manager->LoadState(record.data(), record.size()));
    EXPECT_TRUE(manager->m_Active.empty());
    EXPECT_TRUE(manager->LoadState(nullptr, 0));
}

TEST_F(AmbientManagerTest, MalformedRecordsAreRefusedAndTheRunningStateStays)
{
    ASSERT_TRUE(manager->StartObject(Line(10, 10, 90, 30, 12), AMBIENT_SEAGULL));
    manager->AddAirport(70, 80, 2, 3);
    const std::vector<BYTE> good = Save(*manager);
    const size_t object = 56 + 16;
    auto put32 = [](std::vector<BYTE>& r, size_t at, int32_t v) { std::memcpy(r.data() + at, &v, 4); };
    const struct {
        const char* what;
        void (*spoil)(std::vector<BYTE>&, size_t, decltype(put32));
    } cases[] = {
        {"kind above 6", [](std::vector<BYTE>& r, size_t o, decltype(put32) p) { p(r, o + 4, 7); }},
        {"object count beyond the record", [](std::vector<BYTE>& r, size_t, decltype(put32) p) { p(r, 8, 2); }},
        {"airport count beyond the record", [](std::vector<BYTE>& r, size_t, decltype(put32) p) { p(r, 12, 1 << 28); }},
        {"waypoint count beyond the record", [](std::vector<BYTE>& r, size_t o, decltype(put32) p) { p(r, o + 224, 1 << 26); }},
        {"record size not its waypoints'", [](std::vector<BYTE>& r, size_t o, decltype(put32) p) { p(r, o, 233); }},
        {"idle state", [](std::vector<BYTE>& r, size_t o, decltype(put32) p) { p(r, o + 8, 0); }},
        {"bytes left over", [](std::vector<BYTE>& r, size_t, decltype(put32)) { r.push_back(0); }},
        {"cut short", [](std::vector<BYTE>& r, size_t, decltype(put32)) { r.resize(r.size() - 1); }},
        {"header cut short", [](std::vector<BYTE>& r, size_t, decltype(put32)) { r.resize(40); }},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        c.spoil(bad, object, put32);
        EXPECT_FALSE(manager->LoadState(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(manager->m_Active.size(), 1u) << c.what;
        EXPECT_EQ(manager->m_Airports.size(), 1u) << c.what;
    }
    // Two records of one kind: there is only one seagull to take them.
    std::vector<BYTE> twice = good;
    const std::vector<BYTE> seagull(good.begin() + object, good.end());
    twice.insert(twice.end(), seagull.begin(), seagull.end());
    put32(twice, 8, 2);
    put32(twice, 4, int32_t(twice.size()));
    EXPECT_FALSE(manager->LoadState(twice.data(), twice.size()));
    EXPECT_TRUE(manager->LoadState(good.data(), good.size()));
}

}  // namespace
