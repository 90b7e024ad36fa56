// The static tables of the station-area development: the structure
// attributes by (cell code, subtype), the action lists by development
// category and band, the passenger destination profiles and their chains,
// the weekly divisors and the value targets of the value classes.
// Development categories, in every table: 0 farming, 1 industry,
// 2 commerce, 3 business, 4 leisure, 5 culture and public, 6 housing.
#pragma once

#include <cstdint>

constexpr int DEV_CATEGORIES = 7;
constexpr int DEV_BANDS = 7;
constexpr int STRUCTURE_ATTR_CODES = 43;     // cell codes 0..42 (42: under construction)
constexpr int STRUCTURE_ATTR_SUBTYPES = 32;  // subtypes 0..31
constexpr int VALUE_CLASS_NEVER = 10;        // structures the development never replaces

constexpr uint8_t DEMAND_NO_TEST = 0x80;     // bit 7 of the demand mask
constexpr uint8_t ROAD_SIDE_NONE = 255;

// One 16-byte attribute record.
struct StructureAttr {
    int32_t cost;        // in tens of passengers: building takes 10 x cost of the balance
    int32_t siteLevel;   // 0..6, the level of the site test
    uint8_t valueClass;  // 0..10
    uint8_t stamp;       // density kernel 0..16, STAMP_NONE none
    uint8_t demandMask;  // bit 7 no test; bits 1..6 the categories tested
    uint8_t roadContact; // nonzero: the footprint must touch a through road
    uint8_t roadSide[4]; // per orientation: the footprint side that must face a road
};
static_assert(sizeof(StructureAttr) == 16);

// The record of (code, subtype); codes and subtypes outside the table read
// as the all-zero record.
const StructureAttr& GetStructureAttr(int code, int subtype);

// One entry of an action list: the cell code to try and its chance in tenths.
struct DevelopmentAction {
    uint8_t code;
    uint8_t chance;
};
struct DevelopmentActionList {
    const DevelopmentAction* entries;
    int count;
};
// The list of category 0..6 and band 0..6 (an empty list outside).
DevelopmentActionList GetActionList(int category, int band);
// The band 0..6 of a site measure.
int GetDevelopmentBand(int bandValue);

// Destination profiles in percent, [row][category].
extern const int32_t g_ProfileTable[DEV_CATEGORIES][DEV_CATEGORIES];
// Per area category five profile rows (-1 none); row 6 holds none.
extern const int32_t g_ProfileChain[DEV_CATEGORIES][5];
extern const int32_t g_WeeklyDivisor[DEV_CATEGORIES];
extern const int32_t g_ClassTarget[11];
