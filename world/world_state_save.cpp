// The world model's fields of chunks 2 and 3: the stop-timer table, the
// economy climate and index, the city totals, the funds-milestone levels
// and done flags (chunk 2), the economy rate, the wanted category of the
// structure search and the windows' item selections (chunk 3).
//
//   chunk 2: 84 g_KeyedTable, 424 climate phase, 428 three climate periods,
//   440 g_EconomyIndex, 444 g_CityStatistics (the rest of the 416-byte
//   record is zero), 988 funds level, 996 second and third level and the
//   two done flags.
//   chunk 3: 13916 g_EconomyRate, 13928 wanted category of the search,
//   14444 g_ItemGridSelection, 18344 g_ItemSelection (the rest of its
//   128 bytes is zero), 18472 g_ItemGridAnchor (the three ints after it
//   are zero).
//
// The pending milestone event is not stored: the load clears it (the event
// card it asks for belongs to the world that raised it), and so do the two
// project records, which no chunk holds.
#include "world/world_state_save.h"

#include <cstddef>
#include <cstring>

#include "core/chunk_fields.h"
#include "world/cell_queries.h"
#include "world/city_statistics.h"
#include "world/economy_climate.h"
#include "world/finances.h"
#include "world/stock_market.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"

namespace {

constexpr uint32_t kCityTotalsBytes = 416;
static_assert(sizeof g_KeyedTable == 240 && sizeof g_ItemGridSelection == 300 && sizeof g_ItemSelection == 60 &&
              sizeof g_ItemGridAnchor == 4);
static_assert(sizeof(CityStatistics) <= kCityTotalsBytes);
static_assert(offsetof(FundsMilestones, secondLevel) == 8 && offsetof(FundsMilestones, doneFlags) == 16 &&
              offsetof(FundsMilestones, pendingEvent) == 24);

// The record without its alignment gap after the 19 counts, which stays
// zero in the file.
constexpr size_t kCountsBytes = offsetof(CityStatistics, parksAndSchools) + 4;
constexpr size_t kValuesAt = offsetof(CityStatistics, railwayAssetValue);
static_assert(kValuesAt - kCountsBytes == 4 && offsetof(CityStatistics, population) + 8 == sizeof(CityStatistics));
void PutCityTotals(BYTE* d)
{
    const BYTE* live = reinterpret_cast<const BYTE*>(&g_CityStatistics);
    std::memcpy(d, live, kCountsBytes);
    std::memcpy(d + kValuesAt, live + kValuesAt, sizeof(CityStatistics) - kValuesAt);
}
void TakeCityTotals(const BYTE* s)
{
    BYTE* live = reinterpret_cast<BYTE*>(&g_CityStatistics);
    std::memcpy(live, s, kCountsBytes);
    std::memcpy(live + kValuesAt, s + kValuesAt, sizeof(CityStatistics) - kValuesAt);
}

const ChunkField kFields[] = {
    {2, 84, 240, g_KeyedTable, CHUNK_FIELD_SAVED, "g_KeyedTable"},
    {2, 424, 4, &g_ClimatePhase, CHUNK_FIELD_SAVED, "g_ClimatePhase"},
    {2, 428, 12, g_ClimatePeriods, CHUNK_FIELD_SAVED, "g_ClimatePeriods"},
    {2, 440, 4, &g_EconomyIndex, CHUNK_FIELD_SAVED, "g_EconomyIndex"},
    {2, 444, kCityTotalsBytes, nullptr, CHUNK_FIELD_SAVED, "g_CityStatistics", PutCityTotals, TakeCityTotals},
    {2, 988, 8, &g_FundsMilestones.fundsLevel, CHUNK_FIELD_SAVED, "g_FundsMilestones funds level"},
    {2, 996, 16, &g_FundsMilestones.secondLevel, CHUNK_FIELD_SAVED,
     "g_FundsMilestones second and third level, done flags"},
    {3, 13916, 4, &g_EconomyRate, CHUNK_FIELD_SAVED, "g_EconomyRate"},
    {3, 13928, 4, &g_StructureSearch.wantedCategory, CHUNK_FIELD_SAVED, "g_StructureSearch wanted category"},
    {3, 14444, 300, g_ItemGridSelection, CHUNK_FIELD_SAVED, "g_ItemGridSelection"},
    {3, 18344, 60, g_ItemSelection, CHUNK_FIELD_SAVED, "g_ItemSelection"},
    {3, 18472, 4, &g_ItemGridAnchor, CHUNK_FIELD_SAVED, "g_ItemGridAnchor"},
};

// The grid's anchor is one of its rows: a Shift selection walks from it.
BOOL Check(int chunk, const BYTE* s)
{
    if (chunk != 3) return TRUE;
    int32_t anchor = 0;
    std::memcpy(&anchor, s + 18472, 4);
    return anchor >= 0 && anchor < ITEM_SELECTION_COUNT;
}

}  // namespace

const ChunkFieldTable& GetWorldStateChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("world model", kFields, Check);
    return table;
}
