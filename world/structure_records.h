// Businesses of the city: the structure price table with the base figures
// of every cell code and subtype, and the subsidiary categories of the
// buildings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

// Price record of one (code, subtype). Codes 0..43 are cell codes, 44 the
// shore works, 45 + family the track pieces of a catalogue family (subtype
// = group index), 56 the structure pieces of the track layer by piece group
// and 57 the stations by kind.
struct StructurePriceRecord {
    int32_t weight;         // weight in the demand statistics
    int8_t category;        // demand category 0..20
    BYTE reserved0[3];
    int32_t revenueFactor;  // base of the building's revenue
    int32_t figures[8];     // f0..f7; f6 is the number of residents
    BYTE smallFigures[2];
    BYTE reserved1[2];
    int64_t price;
    char nameJ[32];  // cp932
    char nameE[32];
};
static_assert(sizeof(StructurePriceRecord) == 120);
static_assert(offsetof(StructurePriceRecord, revenueFactor) == 8);
static_assert(offsetof(StructurePriceRecord, figures) == 12);
static_assert(offsetof(StructurePriceRecord, smallFigures) == 44);
static_assert(offsetof(StructurePriceRecord, price) == 48);
static_assert(offsetof(StructurePriceRecord, nameJ) == 56);
static_assert(offsetof(StructurePriceRecord, nameE) == 88);

constexpr int STRUCTURE_PRICE_CODES = 58;
constexpr int STRUCTURE_PRICE_SUBTYPES = 32;
constexpr int STRUCTURE_PRICE_TRACK_FAMILY_CODE = 45;  // + family 0..10
constexpr int STRUCTURE_PRICE_PIECE_GROUP_CODE = 56;
constexpr int STRUCTURE_PRICE_STATION_CODE = 57;

// Indexed [code][subtype]; records without a priced type are zero.
extern StructurePriceRecord g_StructurePriceTable[STRUCTURE_PRICE_CODES][STRUCTURE_PRICE_SUBTYPES];

// The record of (code, subtype), nullptr outside the table.
const StructurePriceRecord* GetStructurePriceRecord(int code, int subtype);

// Subsidiary category of a building code, -1 for codes that are no
// business: 0 factories and concourses, 1 shops, 2 inns and hotels,
// 3 condominiums, 4 office buildings, 5 skyscrapers, 6 sights and worship,
// 7 sports and marinas, 8 towers, 9 ports, airports, exhibition halls and
// offices of the company.
int GetStructureCategory(int code);

// ---- Structure records, land values and the subsidiary search -----------------------
//
// One 24-byte record per map cell, indexed [x][y] (x major), with the
// business figures of the building whose anchor stands there; money fields
// are in units of 10,000. Owned here as globals; save section 7 with the
// land-value grid, the sweep state and the subsidiary statistics.

constexpr int STRUCTURE_GRID = 256;

struct CellStructureRecord {
    BYTE tracked;      // 1 when the record describes the building here
    int8_t code;
    int8_t subtype;
    int8_t orientation;
    BYTE level;        // ground level of the cell
    BYTE years;        // years tracked, 1..10
    BYTE reserved[2];
    int32_t price;     // initial value
    int32_t revenue;   // revenue of the current year
    int32_t cost;      // operating cost of the current year
    int32_t profit;    // accumulated profit, decays after ten years
};
static_assert(sizeof(CellStructureRecord) == 24);
static_assert(offsetof(CellStructureRecord, price) == 8);

extern CellStructureRecord g_CellStructureRecords[STRUCTURE_GRID][STRUCTURE_GRID];
extern int32_t g_LandValueGrid[STRUCTURE_GRID][STRUCTURE_GRID];

// Money of the company's own buildings this year: 0 profit of all, 1 factory
// upkeep and deliveries, 2..13 and 16 profit by building code, 14 port
// material, 15 airport fees.
constexpr int SUBSIDIARY_STATISTICS = 17;
extern int64_t g_SubsidiaryStatistics[SUBSIDIARY_STATISTICS];

// The sweeps' state (saved with the records).
struct StructureSweepState {
    int32_t revenueX, revenueY;   // revenue-sweep cursor
    int64_t revenueAccumulator;   // value of the own buildings of this pass
    int32_t landX, landY;         // land-value cursor
    int32_t cellsPerCall;         // revenue-sweep length
};
extern StructureSweepState g_StructureSweep;

// Statistic slot of an earning building code (and subtype for code 41);
// -1 for codes that do not earn.
int GetSubsidiaryStatisticSlot(int code, int subtype);
// Codes whose buildings earn revenue.
bool IsEarningStructureCode(int code);

// The record of cell (x, y), nullptr off the map.
CellStructureRecord* GetStructureRecord(int x, int y);
void SetStructureRecord(int x, int y, int code, int subtype, int orientation, int level, int64_t totalPrice);
void ClearStructureRecord(int x, int y);
void ClearAllStructureRecords();
void InitStructureRecord(int x, int y);
// Value of the building in whole currency units, never negative.
int64_t GetStructureValue(int x, int y);
int64_t GetOwnedStructureValue();
void AgeStructureRecords();
void StepStructureRevenue();

// Record figures x 10,000 (profit only for tracked records).
int64_t GetStructureRevenue(int x, int y);
int64_t GetStructureCost(int x, int y);
int64_t GetStructureProfit(int x, int y);
// The purchase and sale prices of a building; booked (ledger values 12
// and 5) when asked.
int64_t GetStructurePurchasePrice(int x, int y, int book);
int64_t GetStructureSalePrice(int x, int y, int book);

// Land values.
void UpdateLandValue(int x, int y);
void StepLandValues();
void UpdateAllLandValues();
void ClearLandValues();

// Subsidiary search over the company's own buildings of the wanted
// category, listed for the subsidiary window.
constexpr int STRUCTURE_SEARCH_MAX = 200;
struct StructureSearchEntry {
    BYTE valid;
    BYTE x;
    BYTE y;
    BYTE orientation;
};
static_assert(sizeof(StructureSearchEntry) == 4);
struct StructureSearchState {
    StructureSearchEntry entries[STRUCTURE_SEARCH_MAX];
    int32_t count;          // entries filled
    int32_t shownRows;      // count, at least 13
    int32_t wantedCategory; // 0..9
    int32_t budget;         // cells per call
    int32_t cursorX, cursorY;
    int32_t closed;         // 1 when the spiral is exhausted
    // Spiral walk around the view centre.
    int32_t centreX, centreY;
    int32_t direction, stepLength, stepsTaken, turns;
    int32_t cornersX[4], cornersY[4];
    int32_t lastCentreX, lastCentreY;
    int32_t scanned;        // cells of the current pass
};
extern StructureSearchState g_StructureSearch;

void RestartStructureSearch();
void StepStructureSearch();
void RefreshStructureSearchOnScroll();
// Accessors of search-list entry i (0 outside the list).
int GetSearchEntryCode(int i);
int GetSearchEntrySubtype(int i);
int GetSearchEntryOrientation(int i);
int64_t GetSearchEntryPrice(int i);
int64_t GetSearchEntryRevenue(int i);
int64_t GetSearchEntryCost(int i);
int64_t GetSearchEntryProfit(int i);
int64_t GetSearchEntryValue(int i);
int64_t GetListedStructurePrice(int i);
// Makes the category of `code` the wanted one, restarts the search and
// returns the index of the entry at (x, y); -1 when none or no category.
int FindSearchEntryForCell(int code, int x, int y);

// Save section 7 (1,836,712 bytes): records, land values, the population
// block (population and the published statistics), the smoothed demand
// grid, the revenue-sweep cursor and accumulator, the subsidiary statistics
// and 32 reserved bytes.
constexpr size_t STRUCTURE_SECTION_BYTES = 1836712;
size_t GetStructureSectionSize();
BOOL WriteStructureSection(BYTE* dest, size_t size);
BOOL ReadStructureSection(const BYTE* source, size_t size);
