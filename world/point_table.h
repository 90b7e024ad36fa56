// Track-point time settings: one record per point piece position on the
// map with a minute-of-day bitmap for each of the 60 train slots (which way
// the point is thrown is the train simulation's business). Owned by the
// engine pointer table (g_PointTable), made and reset by world creation.
// The 500 records are save section 14 byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

class CCellMap;

constexpr int POINT_RECORD_COUNT = 500;
constexpr int POINT_TRAINS = 60;

struct PointRecord {
    BYTE flags;      // bit 0: in use
    BYTE reserved;
    int16_t piece;   // the point piece at this position
    int32_t x;
    int32_t y;
    int32_t layer;
    BYTE minutes[POINT_TRAINS][180];  // minute map of each train slot
};
static_assert(sizeof(PointRecord) == 10816);
static_assert(offsetof(PointRecord, minutes) == 16);

constexpr size_t POINT_TABLE_BYTES = sizeof(PointRecord) * POINT_RECORD_COUNT;  // 5,408,000

class CPointTable {
public:
    CPointTable() = default;
    ~CPointTable();
    CPointTable(const CPointTable&) = delete;
    CPointTable& operator=(const CPointTable&) = delete;

    BOOL Construct();
    void Destroy();

    PointRecord* m_pRecords = nullptr;  // POINT_RECORD_COUNT, owned
};

void ResetPointTable(CPointTable* table);
// Index of the n-th record in use at (x, y, layer), -1 when there are fewer.
int FindPointRecordNth(const CPointTable* table, int x, int y, int layer, int n);
PointRecord* FindPointRecord(CPointTable* table, int x, int y, int layer);
int CountFreePointRecords(const CPointTable* table);
int TestPointMinute(int slot, int minute, int hour, const PointRecord* record);

int AddPointRecord(CPointTable* table, int x, int y, int layer, int piece);
void RemovePointRecord(CPointTable* table, int x, int y, int layer, int piece);
void SetPointMinutes(int hour, int slot, PointRecord* record, int minute, int count);
void ClearPointMinutes(int hour, PointRecord* record, int slot, int minute, int count);
void RebuildPointTable(CPointTable* table, CCellMap* map);
void ValidatePointTable(CPointTable* table, CCellMap* map);

// Per-record operations.
void ClearPointRecord(PointRecord* record);
void FillPointRecord(PointRecord* record, int x, int y, int layer);
int PointSlotHasMinutes(const PointRecord* record, int slot);
int FindFreePointRecord(const CPointTable* table);

// Save section 14: the raw table; Read refuses any other size.
size_t GetPointSectionSize();
BOOL WritePointSection(const CPointTable* table, BYTE* dest, size_t size);
const BYTE* PointSectionBlock(const CPointTable* table, size_t size);  // the records (null for another size)
BOOL ReadPointSection(CPointTable* table, const BYTE* source, size_t size);
BOOL SavePointTableFile(const CPointTable* table, const char* path);
BOOL LoadPointTableFile(CPointTable* table, const char* path);
