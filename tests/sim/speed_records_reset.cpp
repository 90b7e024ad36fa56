// The train speed records are one table for the whole program, and some
// tests change their pace: every test of this program starts from the
// built-in pace, so that no order of the tests carries a change over.
#include <gtest/gtest.h>

#include "sim/train_speed_table.h"

namespace {

class SpeedRecordsReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        for (TrainSpeedRecord& r : g_TrainSpeedRecords) {
            r.m_iMinutesPerCell = TRAIN_INITIAL_MINUTES_PER_CELL;
            DeriveTrainSpeedRecord(r);
        }
    }
};

const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SpeedRecordsReset);
    return true;
}();

}  // namespace
