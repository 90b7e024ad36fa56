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
