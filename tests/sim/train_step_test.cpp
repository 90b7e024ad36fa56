// The train step and its status machine: step times and the ramp, the
// bounded pass loop, reversing, two trains on one track, the lights, track
// points and level crossings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "sim/train_sound_hooks.h"
#include "tests/sim/train_world_fixture.h"
#include "world/point_table.h"

namespace {

using TrainStepTest = TrainWorldFixture;

TEST_F(TrainStepTest, StepTimesByStatusKeepTheRampIndexInsideTheCurve)
{
    // Type byte 0 at 8 minutes a cell: cruising 15,000 ms a step, the
    // curve from 60,000 (entry 0) down to 15,000 (entry 63).
    PutTrain(0, 0, 1);
    const struct {
        int status, ramp;
        int64_t expected;
    } cases[] = {
        {TRAIN_RUNNING, 0, 15000},       {TRAIN_ACCELERATING, 0, 60000}, {TRAIN_ACCELERATING, 63, 15000},
        {TRAIN_BRAKING, 0, 15000},       {TRAIN_BRAKING, 63, 60000},     {TRAIN_BRAKING, 200, 60000},
        {TRAIN_ACCELERATING, 200, 15000}, {TRAIN_SHORT_STOP, 100, 60000}, {0, 0, 1},
        {TRAIN_STOPPED, 5, 0},           {TRAIN_AT_STATION, 0, 0},        {TRAIN_HALTED, 0, 0},
    };
    for (const auto& c : cases) {
        manager->m_byStatus[0] = uint8_t(c.status);
        manager->m_byRampStep[0] = uint8_t(c.ramp);
        manager->m_i64TimeBudget[0] = 777;
        EXPECT_EQ(manager->GetStepSpeed(0), c.expected) << c.status << " ramp " << c.ramp;
        if (c.expected == 0) {
            EXPECT_EQ(manager->m_i64TimeBudget[0], 0);
            EXPECT_EQ(manager->m_byRampStep[0], 0);
        }
    }
}

TEST_F(TrainStepTest, StatusMachineRampsCompleteAtTheirLengths)
{
    PutTrain(0, 0, 1);
    // Short stop: a third of 64 steps, then stopped.
    manager->m_byStatus[0] = TRAIN_SHORT_STOP;
    manager->m_byRampStep[0] = 0;
    int steps = 0;
    while (manager->m_byStatus[0] == TRAIN_SHORT_STOP && steps < 100) {
        manager->StepStatus(0);
        ++steps;
    }
    EXPECT_EQ(steps, 21);
    EXPECT_EQ(manager->m_byStatus[0], TRAIN_STOPPED);
    // Braking reached at n - 1 completes on the next step.
    manager->m_byStatus[0] = TRAIN_BRAKING;
    manager->m_byRampStep[0] = 63;
    manager->StepStatus(0);
    EXPECT_EQ(manager->m_byStatus[0], TRAIN_STOPPED);
    // A ramp step left beyond the curve completes at once, not after a wrap.
    manager->m_byStatus[0] = TRAIN_ACCELERATING;
    manager->m_byRampStep[0] = 90;
    manager->StepStatus(0);
    EXPECT_EQ(manager->m_byStatus[0], TRAIN_RUNNING);
}

TEST_F(TrainStepTest, AStatusOfNoCostEndsTheFrameAfterABoundedNumberOfPasses)
{
    // Status 0 costs 1 ms a step: with a frame of a game day the passes
    // stop at 4,096 and the rest of the budget waits for the next frame.
    int sx = 0, sy = 0;
    LayOval(40, 60, 2, 6, &sx, &sy);
    PutTrainOnTrack(0, 1, sx, sy - 2, 2, 32, 0);
    Frame(86400000);
    EXPECT_EQ(manager->m_Runs[0].moveSteps, 4096);
    EXPECT_EQ(manager->m_i64TimeBudget[0], 86400000 - 4096);
}

TEST_F(TrainStepTest, ABudgetBelowTheStepTimeCarriesOverAndNoGameTimeMovesNothing)
{
    LayLine(100, 100, 2, 10, 1, 0);
    PutTrainOnTrack(0, 1, 102, 100, 2, 16);
    const int x = manager->m_Cars[0][0].x;
    Frame(0);
    EXPECT_EQ(manager->m_Cars[0][0].x, x);
    Frame(14999);
    EXPECT_EQ(manager->m_Cars[0][0].x, x);
    EXPECT_EQ(manager->m_i64TimeBudget[0], 14999);
    Frame(1);
    EXPECT_EQ(manager->m_Cars[0][0].x, x + 1);
    EXPECT_EQ(manager->m_i64TimeBudget[0], 0);
}

TEST_F(TrainStepTest, ATrainReversesAtATerminalAndRunsBack)
{
    // A line of 12 cells along x ending at x = 111; a 3-car train heading
    // +x brakes before the end, turns and runs back toward x = 100.
    LayLine(100, 100, 2, 12, 1, 0);
    PutTrainOnTrack(0, 3, 106, 100, 2, 16);
    int maxX = 0;
    bool reversed = false;
    for (int f = 0; f < 3000; ++f) {
        Frame(15000);
        for (int c = 0; c < 3; ++c) {
            const TrainCar& car = manager->m_Cars[0][c];
            maxX = std::max({maxX, car.frontX, car.rearX});
            ASSERT_GE(std::min(car.frontX, car.rearX), 100 * 32) << "frame " << f;
        }
        ASSERT_NE(manager->m_byStatus[0], TRAIN_HALTED);
        if (manager->m_byLeadCar[0] == 2 && manager->m_Cars[0][2].cellX <= 103) {
            reversed = true;
            break;
        }
    }
    EXPECT_TRUE(reversed) << "the train came back with its last car leading";
    EXPECT_LT(maxX, 112 * 32) << "it never ran past the end";
}

TEST_F(TrainStepTest, ReversingTurnsTheCarsAndMovesTheLead)
{
    LayLine(100, 100, 2, 10, 1, 0);
    PutTrainOnTrack(0, 3, 105, 100, 2, 16);
    manager->ReverseTrain(0, 0);
    EXPECT_EQ(manager->m_byLeadCar[0], 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(manager->m_Cars[0][c].travel, -1);
    manager->ReverseTrain(0, 0);
    EXPECT_EQ(manager->m_byLeadCar[0], 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(manager->m_Cars[0][c].travel, 1);
    // One car with the lead car done: the car stays as it is.
    PutTrainOnTrack(1, 1, 102, 100, 2, 16);
    const TrainCar before = manager->m_Cars[1][0];
    manager->ReverseTrain(1, 1);
    EXPECT_EQ(std::memcmp(&before, &manager->m_Cars[1][0], sizeof before), 0);
}

TEST_F(TrainStepTest, TwoTrainsOnOneTrackNeverOverlap)
{
    // Two trains running toward each other on one line: both stop short
    // of each other and never share a cell.
    LayLine(80, 100, 2, 40, 1, 0);
    PutTrainOnTrack(0, 3, 88, 100, 2, 16);
    PutTrainOnTrack(1, 3, 111, 100, 2, 48);
    for (int f = 0; f < 2000; ++f) {
        Frame(15000);
        std::set<int> cellsA;
        for (int c = 0; c < 3; ++c) {
            const TrainCar& a = manager->m_Cars[0][c];
            cellsA.insert(a.frontX / 32);
            cellsA.insert(a.rearX / 32);
        }
        for (int c = 0; c < 3; ++c) {
            const TrainCar& b = manager->m_Cars[1][c];
            ASSERT_EQ(cellsA.count(b.frontX / 32), 0u) << "frame " << f;
            ASSERT_EQ(cellsA.count(b.rearX / 32), 0u) << "frame " << f;
        }
    }
    EXPECT_EQ(manager->m_byStatus[0], TRAIN_STOPPED);
    EXPECT_EQ(manager->m_byStatus[1], TRAIN_STOPPED);
    const int gap = manager->m_Cars[1][0].cellX - manager->m_Cars[0][0].cellX;
    EXPECT_GE(gap, 2);
    EXPECT_LE(gap, 6) << "they came close before stopping";
}

TEST_F(TrainStepTest, TrainLightsByTheTimeOfDay)
{
    const struct {
        int state, hour, minute, level, newState;
    } cases[] = {
        {0, 19, 45, 63, 1}, {0, 12, 0, 255, 0}, {0, 21, 0, 255, 2},
        {2, 4, 30, 127, 4}, {2, 3, 0, 255, 2},  {4, 6, 0, 0, 0},
    };
    for (const auto& c : cases) {
        manager->m_iLightState = c.state;
        g_Calendar.hour = c.hour;
        g_iGameMinute = c.minute;
        EXPECT_EQ(manager->UpdateLightLevel(), c.level) << c.hour << ":" << c.minute;
        EXPECT_EQ(manager->m_iLightState, c.newState) << c.hour << ":" << c.minute;
    }
}

TEST_F(TrainStepTest, CarGapsHaltATrain)
{
    PutTrain(0, 0, 2);
    manager->m_Cars[0][0].midX = 100;
    manager->m_Cars[0][1].midX = 100 + 35;
    EXPECT_FALSE(manager->HasCarGap(0));
    manager->m_Cars[0][1].midX = 100 + 36;  // |36 + 1| = 37
    EXPECT_TRUE(manager->HasCarGap(0));
}

// A switch whose track point holds the train's minute bits sends it onto
// the branch and marks the cars that ran over it as set; without the bits,
// or coming the other way, the train runs straight on. The switch (piece 64, branching toward +x
// into the curve 8 .. 13 that turns to -y) sits in a line along x.
TEST_F(TrainStepTest, ATrackPointSendsATrainOntoItsBranchAtItsMinutes)
{
    constexpr int kSwitchX = 110;
    LayLine(100, 100, 2, 30, 1, 0);
    Cell(2, kSwitchX, 100)[1] = 64;
    int cx = kSwitchX, cy = 100;
    for (int piece = 8; piece <= 13; ++piece) {
        if (piece > 8)
            LayPiece(cx, cy, 2, piece);
        int dx, dy;
        CurveStep(piece, &dx, &dy);
        cx += dx;
        cy += dy;
    }
    LayLine(cx, cy, 2, 10, 0, -1);
    ASSERT_EQ(AddPointRecord(points.get(), kSwitchX, 100, 2, 64), 1);
    PointRecord* point = FindPointRecord(points.get(), kSwitchX, 100, 2);
    ASSERT_NE(point, nullptr);
    speed->SetMinutesPerCell(0, 1);

    const struct {
        const char* name;
        bool set;
        int startX, heading;  // heading 16 +x toward the branch, 48 -x against it
    } cases[] = {
        {"no minute set", false, 104, 16},
        {"the train's minutes set", true, 104, 16},
        {"against the branch, minutes set", true, 125, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int hour = 0; hour < 24; ++hour)
            if (c.set)
                SetPointMinutes(hour, 0, point, 0, 60);
            else
                ClearPointMinutes(hour, point, 0, 0, 60);
        manager->ResetSlot(0);
        for (int x = 100; x < 130; ++x)
            Cell(2, x, 100)[3] = 0;
        PutTrainOnTrack(0, 2, c.startX, 100, 2, c.heading);
        g_nGameTimeMs = 0;
        int minY = 100 * 32, minX = 130 * 32, maxX = 0;
        bool passedSwitch = false;
        for (int f = 0; f < 120; ++f) {
            Frame(30000);
            ASSERT_NE(manager->m_byStatus[0], TRAIN_HALTED);
            for (int k = 0; k < 2; ++k) {
                const TrainCar& car = manager->m_Cars[0][k];
                minY = std::min(minY, car.y);
                minX = std::min(minX, car.x);
                maxX = std::max(maxX, car.x);
                passedSwitch |= car.cellX == kSwitchX;
            }
            if (c.heading == 48 && minX < 105 * 32)
                break;  // before the line's end turns it back toward the branch
        }
        ASSERT_TRUE(passedSwitch);
        const bool branch = c.set && c.heading == 16;
        if (branch) {
            EXPECT_LT(minY, 96 * 32) << "off along the branch toward -y";
            EXPECT_LT(maxX, 120 * 32) << "not on along the line";
        } else {
            EXPECT_GE(minY, 100 * 32) << "never off the line";
            if (c.heading == 16)
                EXPECT_GT(maxX, 120 * 32) << "straight on past the switch";
            else
                EXPECT_LT(minX, 105 * 32) << "straight on past the switch";
        }
        // Only a car that ran over the switch toward its branch at a set
        // minute is marked; against the branch the point is not asked.
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(manager->m_CarPointFlags[0][k], branch ? 1 : 0) << "car " << k;
    }
}

// A level crossing closes for the road once a train is a few cells ahead
// of it, joins the crossing player's set while the train holds it and
// leaves it, open again, once the train has passed.
class TrainCrossingTest : public TrainWorldFixture {
protected:
    void SetUp() override
    {
        TrainWorldFixture::SetUp();
        savedHooks = GetTrainSoundHooks();
        calls.clear();
        GetTrainSoundHooks().addCrossing = [](int x, int y, int layer) { calls.push_back({1, x, y, layer}); };
        GetTrainSoundHooks().removeCrossing = [](int x, int y, int layer) { calls.push_back({-1, x, y, layer}); };
    }
    void TearDown() override
    {
        GetTrainSoundHooks() = savedHooks;
        TrainWorldFixture::TearDown();
    }
    struct Call {
        int change, x, y, layer;
    };
    static inline std::vector<Call> calls;
    TrainSoundHooks savedHooks;
};

TEST_F(TrainCrossingTest, ACrossingClosesAheadOfATrainAndOpensBehindIt)
{
    constexpr int kCrossingX = 120;
    LayLine(100, 100, 2, 40, 1, 0);
    Cell(2, kCrossingX, 100)[1] = 52;
    speed->SetMinutesPerCell(0, 1);
    PutTrainOnTrack(0, 2, 104, 100, 2, 16);
    bool closedEarly = false, closedNear = true, held = false, passed = false;
    for (int f = 0; f < 200; ++f) {
        Frame(30000);
        const TrainCar& lead = manager->m_Cars[0][0];
        const TrainCar& last = manager->m_Cars[0][1];
        const BYTE closed = Cell(2, kCrossingX, 100)[4];
        if (lead.frontX / 32 < kCrossingX - 6)
            closedEarly |= closed != 0;
        if (lead.frontX / 32 >= kCrossingX - 2 && std::min(last.rearX, last.frontX) / 32 <= kCrossingX)
            closedNear &= closed != 0;
        held |= manager->m_CrossingsHeld.count(TrainCellKey{kCrossingX, 100, 2}) != 0;
        if (std::min(last.rearX, last.frontX) / 32 > kCrossingX + 1) {
            EXPECT_EQ(closed, 0) << "open again once the train has passed";
            passed = true;
            break;
        }
    }
    ASSERT_TRUE(passed);
    EXPECT_FALSE(closedEarly) << "the road stays open while the train is far off";
    EXPECT_TRUE(closedNear) << "closed from a few cells ahead until the train is past";
    EXPECT_TRUE(held);
    ASSERT_EQ(calls.size(), 2u) << "joins the crossing player's set once and leaves it once";
    EXPECT_EQ(calls[0].change, 1);
    EXPECT_EQ(calls[1].change, -1);
    for (const Call& c : calls) {
        EXPECT_EQ(c.x, kCrossingX);
        EXPECT_EQ(c.y, 100);
        EXPECT_EQ(c.layer, 2);
    }
    EXPECT_TRUE(manager->m_CrossingsHeld.empty());
}

}  // namespace
