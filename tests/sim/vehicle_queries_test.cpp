// The vehicle queries of the sound players: ids, motion classes, screen
// rectangles, level states and the sound cues.
#include <gtest/gtest.h>

#include <algorithm>

#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "sim/vehicle_queries.h"
#include "tests/sim/train_world_fixture.h"

namespace {

class VehicleQueriesTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        edge.Init();
        g_EdgeLines = &edge;
        savedSpeed = g_iGameSpeed;
        savedPaused = g_bClockPaused;
        savedIso = g_IsoView;
        savedMapView = g_MapView;
        g_iGameSpeed = 1800;
        g_bClockPaused = 0;
    }
    void TearDown() override
    {
        g_iGameSpeed = savedSpeed;
        g_bClockPaused = savedPaused;
        g_IsoView = savedIso;
        g_MapView = savedMapView;
        TrainWorldFixture::TearDown();
    }
    CEdgeLines edge;
    int32_t savedSpeed = 0, savedPaused = 0;
    CIsoView* savedIso = nullptr;
    CMapView* savedMapView = nullptr;
};

TEST_F(VehicleQueriesTest, StatusClassesOfEveryCode)
{
    const struct {
        int status, cls;
    } cases[] = {{4, 0}, {2, 1}, {17, 1}, {8, 2}, {16, 2}, {128, 2}, {1, 3}, {129, 3}, {130, 3}, {0, -1}, {3, -1}};
    PutTrain(5, 0, 1);
    for (const auto& c : cases) {
        manager->m_byStatus[5] = uint8_t(c.status);
        EXPECT_EQ(GetTrainStatusClass(5), c.cls) << c.status;
        EXPECT_EQ(GetVehicleStatusClass(5), c.cls) << c.status;
    }
}

TEST_F(VehicleQueriesTest, IdsMapToEdgeLinesAndOutOfRangeIdsAreNeverActive)
{
    const struct {
        int id, line, direction;
    } ids[] = {{60, 1, 0}, {61, 0, 1}, {62, 0, 0}, {63, 1, 1}, {64, 1, 0}};
    for (const auto& c : ids) {
        int line = -1, direction = -1;
        GetVehicleEdgeLine(c.id, &line, &direction);
        EXPECT_EQ(line, c.line) << c.id;
        EXPECT_EQ(direction, c.direction) << c.id;
    }
    edge.m_Lines[1].m_iProgress = EDGE_LINE_OPEN;
    edge.PlaceTrain(1, 0, 0);
    EXPECT_EQ(IsVehicleActive(60), 1);
    EXPECT_EQ(IsVehicleActive(64), 1) << "64 answers like 60";
    EXPECT_EQ(IsVehicleActive(63), 0);
    EXPECT_EQ(IsVehicleActive(65), 0);
    EXPECT_EQ(IsVehicleActive(-1), 0);
    EXPECT_EQ(GetVehicleStatusClass(60), 1);
    EXPECT_EQ(GetVehicleStatusClass(63), -1);
    EXPECT_EQ(GetVehicleDirection(63), 1);
    // A train slot in use: valid, in service and not away.
    PutTrain(2, 0, 1);
    EXPECT_EQ(IsVehicleActive(2), 1);
    manager->m_byAway[2] = 1;
    EXPECT_EQ(IsVehicleActive(2), 0);
}

TEST_F(VehicleQueriesTest, EdgeLineLevelStateFollowsTheCut)
{
    EXPECT_EQ(GetEdgeLineLevelState(0, 0), -1) << "no map view";
    CMapView view;
    CMapView* before = g_MapView;
    g_MapView = &view;
    view.m_bCut = 0;
    EXPECT_EQ(GetEdgeLineLevelState(0, 0), 0);
    EXPECT_EQ(GetEdgeLineLevelState(1, 1), 0);
    view.m_bCut = 1;
    view.m_iViewLevel = 5;
    EXPECT_EQ(GetEdgeLineLevelState(1, 0), 1);
    EXPECT_EQ(GetEdgeLineLevelState(0, 0), 0);
    g_MapView = before;
}

TEST_F(VehicleQueriesTest, AOneCarTrainsScreenRectangleIsOnePixel)
{
    CIsoView iso;
    CIsoView* before = g_IsoView;
    g_IsoView = &iso;
    ASSERT_TRUE(iso.Init());
    LayLine(100, 100, 2, 3, 1, 0);
    PutTrainOnTrack(0, 1, 101, 100, 2, 16);
    RECT r{};
    ASSERT_EQ(GetTrainScreenRect(0, &r), 1);
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_EQ(r.bottom - r.top, 1);
    EXPECT_EQ(r.left, g_IsoScreenX[0][100][101]);
    EXPECT_EQ(r.top, g_IsoScreenY[0][100][101] - GetIsoLevelHeight(2));
    PutTrainOnTrack(1, 3, 102, 100, 2, 16);
    ASSERT_EQ(GetVehicleScreenRect(1, &r), 1);
    EXPECT_EQ(r.left, std::min(g_IsoScreenX[0][100][100], g_IsoScreenX[0][100][102]));
    EXPECT_EQ(r.right, std::max(g_IsoScreenX[0][100][100], g_IsoScreenX[0][100][102]));
    g_IsoView = before;
}

// Whether a train is seen at ground level (0), lies above the view's cut
// (1) or runs below the ground (2), for the whole train and for its head;
// and the kind of track under it. The land lies on level 2 everywhere.
TEST_F(VehicleQueriesTest, LevelStatesByTheTrainsLayerTheGroundAndTheCut)
{
    CIsoView iso;
    CMapView view;
    g_IsoView = &iso;
    ASSERT_TRUE(iso.Init());
    g_MapView = nullptr;
    LayLine(100, 100, 2, 4, 1, 0);
    PutTrainOnTrack(0, 2, 102, 100, 2, 16);
    EXPECT_EQ(GetTrainLevelState(0), -1) << "no map view";
    EXPECT_EQ(GetTrainHeadLevelState(0), -1) << "no map view";
    g_MapView = &view;

    const struct {
        const char* name;
        int layer;
        int cut;  // -1 off
        int level, headLevel;
    } cases[] = {
        {"on the ground", 2, -1, 0, 0},
        {"on a viaduct", 4, -1, 0, 0},
        {"below the ground", 1, -1, 2, 2},
        {"deep below the ground", 0, -1, 2, 2},
        {"on the ground above the cut", 2, 1, 1, -1},
        {"on a viaduct above the cut", 4, 3, 1, -1},
        {"on a viaduct at the cut", 4, 4, 0, 0},
        {"below the ground under the cut", 1, 5, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->ResetSlot(0);
        for (int x = 100; x < 104; ++x)
            for (int l = 0; l < 6; ++l)
                std::fill_n(Cell(l, x, 100), 8, BYTE(0));
        LayLine(100, 100, c.layer, 4, 1, 0);
        PutTrainOnTrack(0, 2, 102, 100, c.layer, 16);
        ASSERT_EQ(manager->m_Cars[0][0].level, c.layer);
        view.m_bCut = c.cut >= 0 ? 1 : 0;
        view.m_iViewLevel = c.cut >= 0 ? c.cut : 0;
        EXPECT_EQ(GetTrainLevelState(0), c.level);
        EXPECT_EQ(GetVehicleLevelState(0), c.level);
        EXPECT_EQ(GetTrainHeadLevelState(0), c.headLevel);
    }

    // The track under the cars: 1 on a tunnel mouth (piece 4 or 6) under an
    // end point, else 2 on a slope (piece 1), else 0. A head on a tunnel
    // mouth counts as seen from above the ground.
    view.m_bCut = 0;
    manager->ResetSlot(0);
    for (int l = 0; l < 6; ++l)
        for (int x = 100; x < 104; ++x)
            std::fill_n(Cell(l, x, 100), 8, BYTE(0));
    LayLine(100, 100, 1, 4, 1, 0);
    PutTrainOnTrack(0, 2, 102, 100, 1, 16);
    const TrainCar& head = manager->m_Cars[0][0];
    const TrainCar& tail = manager->m_Cars[0][1];
    EXPECT_EQ(GetTrainTrackKindClass(0), 0);
    EXPECT_EQ(GetTrainHeadLevelState(0), 2);
    Cell(1, tail.rearX / 32, 100)[1] = 1;
    EXPECT_EQ(GetTrainTrackKindClass(0), 2) << "a slope under the rear";
    Cell(1, head.frontX / 32, 100)[1] = 6;
    EXPECT_EQ(GetTrainTrackKindClass(0), 1) << "a tunnel mouth answers before the slope";
    EXPECT_EQ(GetTrainHeadLevelState(0), 1);
    Cell(1, head.frontX / 32, 100)[1] = 4;
    EXPECT_EQ(GetTrainHeadLevelState(0), 1);
    // Running backwards, the head is the last car's rear point.
    manager->m_Cars[0][0].travel = -1;
    EXPECT_EQ(GetTrainHeadLevelState(0), 2) << "the rear end lies on a slope, not a tunnel mouth";
    Cell(1, tail.rearX / 32, 100)[1] = 6;
    EXPECT_EQ(GetTrainHeadLevelState(0), 1);
}

// A map-edge train's screen rectangle spans its cells along the line, one
// cell more on every side, at the line's layer.
TEST_F(VehicleQueriesTest, AnEdgeTrainsScreenRectangleSpansItsCells)
{
    RECT r{};
    EXPECT_EQ(GetEdgeTrainScreenRect(1, 0, &r), 0) << "no map view";
    CIsoView iso;
    g_IsoView = &iso;
    ASSERT_TRUE(iso.Init());
    EdgeLineRecord& line = edge.m_Lines[1];
    line.m_iProgress = EDGE_LINE_OPEN;
    line.m_iOrientation = 0;
    line.m_iFixed = 100;
    EXPECT_EQ(GetEdgeTrainScreenRect(1, 0, &r), 0) << "no train";
    edge.PlaceTrain(1, 0, 0);
    edge.PlaceTrain(1, 1, 0);
    ASSERT_EQ(line.m_aiCars[0][0], 16);
    const struct {
        int direction;
        int left, top, right, bottom;  // cells
    } cases[] = {
        // Car 0 in cell (100, 50); direction 0 runs toward -y with its cars
        // behind it (+y), direction 1 runs toward +y, its last car in front.
        {0, 99, 49, 102, 67},
        {1, 99, 48, 102, 66},
    };
    for (const auto& c : cases) {
        line.m_aiX[c.direction][0] = 100 * 32 + 16;
        line.m_aiY[c.direction][0] = 50 * 32 + 16;
        ASSERT_EQ(GetEdgeTrainScreenRect(1, c.direction, &r), 1);
        const int level = GetIsoLevelHeight(6);
        const int x0 = g_IsoScreenX[0][c.top][c.left], y0 = g_IsoScreenY[0][c.top][c.left] - level;
        const int x1 = g_IsoScreenX[0][c.bottom][c.right], y1 = g_IsoScreenY[0][c.bottom][c.right] - level;
        EXPECT_EQ(r.left, std::min(x0, x1)) << c.direction;
        EXPECT_EQ(r.right, std::max(x0, x1)) << c.direction;
        EXPECT_EQ(r.top, std::min(y0, y1)) << c.direction;
        EXPECT_EQ(r.bottom, std::max(y0, y1)) << c.direction;
        RECT byId{};
        ASSERT_EQ(GetVehicleScreenRect(c.direction == 0 ? 60 : 63, &byId), 1);
        EXPECT_EQ(byId.left, r.left);
        EXPECT_EQ(byId.bottom, r.bottom);
    }
    // At the map's edge the rectangle is clipped to the map: cells 0 .. 2
    // across, 249 .. 255 along.
    line.m_aiX[0][0] = 16;
    line.m_aiY[0][0] = 250 * 32;
    ASSERT_EQ(GetEdgeTrainScreenRect(1, 0, &r), 1);
    const int level = GetIsoLevelHeight(6);
    const int x0 = g_IsoScreenX[0][249][0], x1 = g_IsoScreenX[0][255][2];
    const int y0 = g_IsoScreenY[0][249][0] - level, y1 = g_IsoScreenY[0][255][2] - level;
    EXPECT_EQ(r.left, std::min(x0, x1));
    EXPECT_EQ(r.right, std::max(x0, x1));
    EXPECT_EQ(r.top, std::min(y0, y1));
    EXPECT_EQ(r.bottom, std::max(y0, y1));
}

TEST_F(VehicleQueriesTest, SoundCuesFollowTheTransitionTable)
{
    PutTrain(0, 0, 1);
    manager->m_Cars[0][0].travel = 1;
    VehicleSoundState held;
    manager->m_byStatus[0] = TRAIN_STOPPED;
    RefreshVehicleSoundState(0, &held);
    EXPECT_EQ(held.m_iState, 3);
    EXPECT_EQ(held.m_iClockClass, 2) << "1,800 is the ordinary speed";
    EXPECT_EQ(held.m_iCue, 3);
    // Standing -> accelerating: start, pending; the start and run sounds
    // of row 3 x 1 + 2 are queued.
    manager->m_byStatus[0] = TRAIN_ACCELERATING;
    RefreshVehicleSoundState(0, &held);
    EXPECT_EQ(held.m_iCue, 0);
    EXPECT_EQ(held.m_bPending, 1);
    std::vector<int32_t> requests;
    EXPECT_EQ(QueueVehicleSounds(&held, 1, 2, &requests), 1);
    EXPECT_EQ(requests, (std::vector<int32_t>{36, 39}));
    // Accelerating -> braking keeps the run sound; braking on in the same
    // direction brakes quietly; braking that turns round runs, pending.
    manager->m_byStatus[0] = TRAIN_BRAKING;
    RefreshVehicleSoundState(0, &held);
    EXPECT_EQ(held.m_iCue, 1);
    EXPECT_EQ(held.m_bPending, 0);
    RefreshVehicleSoundState(0, &held);
    EXPECT_EQ(held.m_iCue, 2);
    EXPECT_EQ(held.m_bPending, 0);
    manager->m_Cars[0][0].travel = -1;
    RefreshVehicleSoundState(0, &held);
    EXPECT_EQ(held.m_iCue, 1);
    EXPECT_EQ(held.m_bPending, 1);
    // A status of 0 has no class: the record is reset.
    manager->m_byStatus[0] = 0;
    RefreshVehicleSoundState(0, &held);
    EXPECT_EQ(held.m_iState, -1);
    requests.clear();
    EXPECT_EQ(QueueVehicleSounds(&held, 0, 0, &requests), 0);
    EXPECT_TRUE(requests.empty());
    // A halted clock: class 3; a very fast clock: class 0, standing.
    manager->m_byStatus[0] = TRAIN_RUNNING;
    g_bClockPaused = 1;
    EXPECT_EQ(ComputeVehicleSoundState(0, &held), 1);
    EXPECT_EQ(held.m_iClockClass, 3);
    g_bClockPaused = 0;
    g_iGameSpeed = 60000;
    EXPECT_EQ(ComputeVehicleSoundState(0, &held), 3);
    g_iGameSpeed = 6000;
    EXPECT_EQ(ComputeVehicleSoundState(0, &held), 1);
}

TEST_F(VehicleQueriesTest, SoundIdRanges)
{
    const struct {
        int id, upper, lower;
    } cases[] = {{25, 83, 25}, {80, 138, 80}, {81, -1, -1}, {82, -1, -1}, {83, 83, 25}, {138, 138, 80}, {24, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(MapIdToUpperRange(c.id), c.upper) << c.id;
        EXPECT_EQ(MapIdToLowerRange(c.id), c.lower) << c.id;
    }
    EXPECT_EQ(g_VehicleSoundIds[14][0], 63);
    EXPECT_EQ(g_VehicleSoundIds[9][2], 58);
}

}  // namespace
