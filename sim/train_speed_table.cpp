#include "sim/train_speed_table.h"

#include <algorithm>

#include "core/options.h"
#include "sim/train_roster.h"
#include "world/value_ramps.h"

namespace {

struct SpeedRecords {
    TrainSpeedRecord records[TRAIN_SPEED_RECORDS];
};

constexpr SpeedRecords MakeInitialRecords()
{
    SpeedRecords s{};
    for (TrainSpeedRecord& r : s.records)
        r.m_iMinutesPerCell = TRAIN_INITIAL_MINUTES_PER_CELL;
    return s;
}

// Constant-initialised, so the records hold their initial pace before any
// code runs.
SpeedRecords g_speedStorage = MakeInitialRecords();

}  // namespace

TrainSpeedRecord (&g_TrainSpeedRecords)[TRAIN_SPEED_RECORDS] = g_speedStorage.records;

void DeriveTrainSpeedRecord(TrainSpeedRecord& record)
{
    // 32-bit arithmetic as stored: the product wraps instead of overflowing.
    const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(record.m_iMinutesPerCell) * 60000u);
    record.m_llStepTime = scaled / 32;
    // From four times the step time v down to it, easing out: entry i is
    // v + u(63 - i), u the straight ramp from 0 to d = 3v bent once over d.
    // |v| stays below 2^26, so d fits 32 bits and the squares 64.
    const int32_t v = static_cast<int32_t>(record.m_llStepTime);
    const int32_t d = 3 * v;
    int32_t work[TRAIN_SPEED_RAMP];
    FillLinearRamp(work, TRAIN_SPEED_RAMP, d);
    BuildPowerRamp(work, TRAIN_SPEED_RAMP, 1, d);
    for (int i = 0; i < TRAIN_SPEED_RAMP; ++i)
        record.m_aiRamp[i] = v + work[TRAIN_SPEED_RAMP - 1 - i];
}

void CTrainSpeedTable::Init()
{
    m_pRecords = g_TrainSpeedRecords;
    m_iCount = TRAIN_SPEED_RECORDS;
    for (int i = 0; i < m_iCount; ++i)
        DeriveTrainSpeedRecord(m_pRecords[i]);
}

void CTrainSpeedTable::SetMinutesPerCell(int index, int minutes)
{
    if (!m_pRecords || index < 0 || index >= m_iCount)
        return;
    m_pRecords[index].m_iMinutesPerCell = minutes;
    DeriveTrainSpeedRecord(m_pRecords[index]);
}

void CTrainSpeedTable::Release()
{
    m_pRecords = nullptr;
    m_iCount = 0;
}

int TrainPaceForSpeedClass(int speedClass, int slowClock)
{
    const int minutes = speedClass / (slowClock + 1);
    return std::clamp(minutes, TRAIN_MIN_MINUTES_PER_CELL, TRAIN_MAX_MINUTES_PER_CELL);
}

int GetSlowClockOption()
{
    return g_OptionBlock[OPTION_SLOW_CLOCK].value != 0 ? 1 : 0;
}

void ApplyTrainSpeedClasses(int slowClock)
{
    if (!g_TrainSpeedTable)
        return;
    for (int t = 0; t < TRAIN_SPEED_RECORDS; ++t)
        g_TrainSpeedTable->SetMinutesPerCell(t, TrainPaceForSpeedClass(GetSpeedClass(t), slowClock));
}
