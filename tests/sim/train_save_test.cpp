// The trains' save sections: the layout of a fresh manager, the refusals of
// payloads the world cannot run, and a save and load in the middle of a run
// that goes on exactly as the run itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/sim/train_world_fixture.h"

namespace {

// Size of the ops section: a head of 1,320 bytes, then 420 car records of 120 bytes, 1,320 +
// 50,400 = 51,720. The offsets used in the tests below all rest on this split.
constexpr size_t kOps = 51720;
constexpr size_t kState = 69376;

// Copies the four bytes out because the offset in a byte buffer need not be aligned for an
// int32_t. The caller must keep offset + 4 within the buffer, as nothing is checked here.
int32_t Int32At(const std::vector<BYTE>& b, size_t offset)
{
    int32_t v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

class TrainSaveTest : public TrainWorldFixture {
protected:
    std::vector<BYTE> Ops(const CTrainManager& m)
    {
        // The 0xCD fill makes a byte that the save leaves unwritten stand out where a test expects
        // 0. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        std::vector<BYTE> b(kOps, 0xCD);
        EXPECT_TRUE(m.SaveOpsSection(b.data(), b.size()));
        return b;
    }
    std::vector<BYTE> State(const CTrainManager& m)
    {
        std::vector<BYTE> b(kState, 0xCD);
        EXPECT_TRUE(m.SaveStateSection(b.data(), b.size()));
        return b;
    }
};

TEST_F(TrainSaveTest, SizesAreTheFixedOnes)
{
    int64_t size = 0;
    EXPECT_TRUE(CTrainManager::GetOpsSectionSize(&size));
    EXPECT_EQ(size, 51720);
    EXPECT_EQ(CTrainManager::GetStateSectionSize(), 69376);
}

TEST_F(TrainSaveTest, AFreshManagerSavesFreeSlotsStoppedWithoutRoutes)
{
    const std::vector<BYTE> ops = Ops(*manager);
    // The head starts with six byte arrays of 60 slots each, so one slot's values lie 60 bytes
    // apart. A type byte of 255 marks a free slot.
    for (size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(ops[i], 255);
        EXPECT_EQ(ops[60 + i], 0);
        EXPECT_EQ(ops[120 + i], 0);
        EXPECT_EQ(ops[180 + i], 0);
        EXPECT_EQ(ops[240 + i], 1);
        EXPECT_EQ(ops[300 + i], 0);
    }
    for (size_t i = 360; i < 1320; ++i)
        ASSERT_EQ(ops[i], 0) << i;
    // Field 6 of a car record (byte 24) is its route, and -1 means none, since 0 would be a real
    // table index. For the last car, 419, it lies at 1,320 + 50,280 + 24 = 51,624.
    for (size_t car = 0; car < 420; ++car)
        EXPECT_EQ(Int32At(ops, 1320 + car * 120 + 24), -1) << "route of car " << car;
    const std::vector<BYTE> state = State(*manager);
    for (size_t i = 0; i < 3840; ++i)
        ASSERT_EQ(state[i], 0) << i;
    for (size_t i = 8744; i < kState; ++i)
        ASSERT_EQ(state[i], 0) << i;
}

TEST_F(TrainSaveTest, TheApproachCurveOfAnEightMinuteTypeRunsFromFourTimesTheStepTime)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 4, &sx, &sy);
    PutTrainOnTrack(3, 2, sx, sy - 2, 2, 32);
    std::vector<BYTE> ops = Ops(*manager);
    CTrainManager loaded;
    CTrainManager* before = g_TrainManager;
    // The global points at the manager being loaded for the length of the load, then goes back to
    // the fixture's own.
    g_TrainManager = &loaded;
    ASSERT_TRUE(loaded.LoadOpsSection(ops.data(), ops.size()));
    g_TrainManager = before;
    EXPECT_EQ(loaded.m_SpeedRamp[3][0], 60000);
    EXPECT_EQ(loaded.m_SpeedRamp[3][95], 15000);
    // The curve is quadratic in the distance from its last entry, 95 - 48 = 47. In integers 45,000
    // * 2,209 / 9,025 = 11,014, so the entry is 26,014. Multiplying before dividing keeps the
    // precision, and 99,405,000 still fits an int.
    EXPECT_EQ(loaded.m_SpeedRamp[3][48], 15000 + 45000 * 47 * 47 / (95 * 95));
}

TEST_F(TrainSaveTest, PayloadsTheWorldCannotRunAreRefusedAndChangeNothing)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 4, &sx, &sy);
    PutTrainOnTrack(0, 3, sx, sy - 2, 2, 32);
    const std::vector<BYTE> good = Ops(*manager);
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
        // 1 overwrites a single byte and 4 a whole int32_t. In the byte at 120 the low four bits
        // hold the car count, so 0x3F reads as fifteen cars with mode bits above them.
        int width;
    };
    // Slot 0 holds the train, slot 5 is free.
    const Case cases[] = {
        {"type byte 220 in a free slot", 5, 220, 1},
        {"type byte 254", 5, 254, 1},
        {"eight cars", 120, 8, 1},
        {"fifteen cars with a run mode", 120, 0x3F, 1},
        {"lead car beyond the cars", 180, 3, 1},
        {"route beyond the table", 1320 + 6 * 4, 243, 4},
        {"front route below -1", 1320 + 120 + 22 * 4, -2, 4},
    };
    CTrainManager target;
    CTrainManager* before = g_TrainManager;
    g_TrainManager = &target;
    for (const Case& c : cases) {
        std::vector<BYTE> bad = good;
        if (c.width == 1)
            bad[c.offset] = BYTE(c.value);
        else
            std::memcpy(bad.data() + c.offset, &c.value, 4);
        // Taken before each load, so a refusal that had already stored part of the payload would
        // show up as a difference.
        const std::vector<BYTE> was = Ops(target);
        EXPECT_FALSE(target.LoadOpsSection(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(Ops(target), was) << c.what;
    }
    EXPECT_FALSE(target.LoadOpsSection(good.data(), good.size() - 1)) << "short";
    EXPECT_FALSE(target.LoadOpsSection(nullptr, good.size()));
    // The unaltered payload loads, so the refusals above came from the single change in each copy.
    // It also puts the three-car train into target before the state payloads are tried.
    EXPECT_TRUE(target.LoadOpsSection(good.data(), good.size()));

    std::vector<BYTE> state = State(*manager);
    const std::vector<BYTE> stateWas = State(target);
    EXPECT_FALSE(target.LoadStateSection(state.data(), state.size() + 1));
    std::vector<BYTE> badEdge = state;
    const int32_t slot = 74;
    std::memcpy(badEdge.data() + 7440 + 24, &slot, 4);  // line 0, direction 0's slot
    EXPECT_FALSE(target.LoadStateSection(badEdge.data(), badEdge.size())) << "edge slot 74";
    std::vector<BYTE> badAway = state;
    badAway[8564] = 7;  // three cars: at most state 6
    EXPECT_FALSE(target.LoadStateSection(badAway.data(), badAway.size())) << "away state";
    EXPECT_EQ(State(target), stateWas);
    g_TrainManager = before;
}

TEST_F(TrainSaveTest, SavingAndLoadingMidRunGivesTheSameNextThousandSteps)
{
    int sx = 0, sy = 0;
    LayOval(120, 140, 2, 6, &sx, &sy);
    PutTrainOnTrack(0, 3, sx, sy - 3, 2, 32);
    PutTrainOnTrack(1, 2, sx - 8, sy + 2, 2, 0);
    for (int f = 0; f < 400; ++f)
        Frame(20000);
    // Everything the run changes is saved before the first recording, because that recording moves
    // the same trains, map and clock on by 1,000 frames.
    const std::vector<BYTE> ops = Ops(*manager), state = State(*manager);
    std::vector<BYTE> cells(map->m_pCells, map->m_pCells + CELLMAP_BYTES);
    const int64_t time = g_nGameTimeMs;

    // The lambda reaches manager through the fixture, so after the replacement below it records
    // the new one. Each frame adds 2 * 3 * 5 + 2 = 32 numbers.
    auto record = [&](std::vector<int32_t>* out) {
        for (int f = 0; f < 1000; ++f) {
            Frame(20000);
            for (int s = 0; s < 2; ++s)
                for (int c = 0; c < 3; ++c) {
                    const TrainCar& car = manager->m_Cars[s][c];
                    out->insert(out->end(), {car.frontX, car.frontY, car.rearX, car.rearY, car.heading});
                }
            out->push_back(manager->m_byStatus[0]);
            out->push_back(manager->m_byStatus[1]);
        }
    };
    std::vector<int32_t> first, second;
    record(&first);

    // A new manager from the two sections, the cell map as it was saved.
    manager = std::make_unique<CTrainManager>();
    // The assignment above destroyed the old manager, so the global must be moved before anything
    // runs a frame or loads.
    g_TrainManager = manager.get();
    std::memcpy(map->m_pCells, cells.data(), cells.size());
    g_nGameTimeMs = time;
    ASSERT_TRUE(manager->LoadOpsSection(ops.data(), ops.size()));
    ASSERT_TRUE(manager->LoadStateSection(state.data(), state.size()));
    record(&second);
    EXPECT_EQ(first, second);
    // Two runs that both stood still would also compare equal, so this makes sure there was
    // movement to compare.
    EXPECT_GT(manager->m_Runs[0].moveSteps, 1000) << "the trains did run";
}

}  // namespace
