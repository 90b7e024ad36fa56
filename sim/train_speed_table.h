// The train speed table: for each of the 220 type indices (the type byte of
// a train slot) the cruising pace in game minutes per cell, the game time of
// one 1/32-cell step at that pace and the 64 step times of accelerating or
// braking.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TRAIN_SPEED_RECORDS = 220;
constexpr int TRAIN_SPEED_RAMP = 64;
constexpr int TRAIN_INITIAL_MINUTES_PER_CELL = 8;
constexpr int TRAIN_MIN_MINUTES_PER_CELL = 1;
constexpr int TRAIN_MAX_MINUTES_PER_CELL = 20;

struct TrainSpeedRecord {
    int32_t m_iMinutesPerCell;  // 1..20 once set
    int32_t m_iUnused04;
    int64_t m_llStepTime;                // game ms per 1/32-cell step at cruising pace
    int32_t m_aiRamp[TRAIN_SPEED_RAMP];  // 4 x the step time down to the step time
};
static_assert(sizeof(TrainSpeedRecord) == 272);
static_assert(offsetof(TrainSpeedRecord, m_llStepTime) == 8);
static_assert(offsetof(TrainSpeedRecord, m_aiRamp) == 16);

// The records themselves: static data (8 minutes per cell at start), which
// the table points at and changes in place.
extern TrainSpeedRecord (&g_TrainSpeedRecords)[TRAIN_SPEED_RECORDS];

// Step time and ramp of a record from its minutes per cell.
void DeriveTrainSpeedRecord(TrainSpeedRecord& record);

class CTrainSpeedTable {
public:
    CTrainSpeedTable() = default;
    CTrainSpeedTable(const CTrainSpeedTable&) = delete;
    CTrainSpeedTable& operator=(const CTrainSpeedTable&) = delete;

    // Attaches the static records and derives every one of them.
    void Init();
    // Stores the pace of one type index (0..219) and derives the record
    // again; other indices are ignored.
    void SetMinutesPerCell(int index, int minutes);
    // Detaches the records (they are static and not freed).
    void Release();

    TrainSpeedRecord* m_pRecords = nullptr;
    int32_t m_iCount = 0;
};

extern CTrainSpeedTable* g_TrainSpeedTable;

// The option that halves the game speed and the train paces.
constexpr int OPTION_SLOW_CLOCK = 19;
// 1 when the slow-clock option is set, else 0.
int GetSlowClockOption();

// Minutes per cell of a speed class (1..20): the class, halved by the slow
// clock, kept within 1..20.
int TrainPaceForSpeedClass(int speedClass, int slowClock);
// Sets the pace of every type index 0..219 of g_TrainSpeedTable from its
// speed class; the world refresh and the window options call it with the
// slow-clock flag of the option block.
void ApplyTrainSpeedClasses(int slowClock);
