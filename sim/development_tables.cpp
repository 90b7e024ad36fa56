/*
 * Holds the fixed numbers that steer the station-area development and the lookups that read them.
 * Attributes are written as compact runs of subtypes, which the first lookup expands into a full
 * grid by code and subtype; later lookups return references into that grid. Action lists are small
 * arrays shared between bands and handed out as pointer and count, without copying. A site measure
 * is first turned into a band, which together with a category selects the list. Lookups outside
 * the tables give a zero record or an empty list, whereas the plain arrays at the end have no
 * range check.
 */
#include "sim/development_tables.h"

#include <array>
#include <cstddef>
#include <initializer_list>

#include "sim/development_grids.h"

namespace {

// Category c becomes bit c, so Mask({2, 3}) is 4 + 8 = 12. Only 1 to 6 make sense here: 7 would
// set the bit that means no test.
constexpr uint8_t Mask(std::initializer_list<int> categories)
{
    uint8_t m = 0;
    for (int c : categories)
        m = uint8_t(m | (1 << c));
    return m;
}
constexpr uint8_t kNoTest = DEMAND_NO_TEST;
constexpr uint8_t kNone = ROAD_SIDE_NONE;

// A run of subtypes first..last sharing everything but their costs.
struct AttrRow {
    int code, first, last;
    // The list refers to its numbers without owning them. Their array lives as long as kAttrRows
    // because the rows are brace-initialised there; assigning a fresh list to a row later would
    // leave it dangling.
    std::initializer_list<int> costs;  // one per subtype; a single cost is shared
    int siteLevel, valueClass, stamp;
    uint8_t mask, contact;
    // Indexed by the structure's orientation. {1, 2, 3, 0}, for example, asks for a road on side 2
    // when the orientation is 1, while kAround gives the side with the same number as the
    // orientation.
    std::array<uint8_t, 4> sides;
};

constexpr std::array<uint8_t, 4> kAround{0, 1, 2, 3};
constexpr std::array<uint8_t, 4> kNoSide{kNone, kNone, kNone, kNone};

// clang-format off
const AttrRow kAttrRows[] = {
    {1, 0, 31, {0}, 0, 1, 0, kNoTest, 0, kNoSide},
    {2, 0, 31, {0}, 0, 1, 0, kNoTest, 0, kNoSide},
    {3, 0, 31, {0}, 0, 1, 0, kNoTest, 0, kNoSide},
    {5, 0, 9, {0}, 0, 10, STAMP_NONE, kNoTest, 0, kNoSide},
    {42, 0, 1, {0}, 0, 10, STAMP_NONE, kNoTest, 0, kNoSide},
    {6, 0, 2, {0}, 0, 10, 1, 0, 0, kNoSide},
    {7, 0, 5, {0}, 0, 10, 2, kNoTest, 0, kNoSide},
    {8, 0, 5, {0}, 0, 10, 2, kNoTest, 0, kNoSide},
    {9, 0, 3, {0}, 0, 10, 2, kNoTest, 0, kNoSide},
    {4, 0, 4, {1, 1, 1, 2, 2}, 1, 1, 0, kNoTest, 0, kNoSide},
    {10, 0, 1, {240, 225}, 0, 10, STAMP_NONE, kNoTest, 0, kNoSide},
    {11, 0, 3, {8, 18, 30, 12}, 2, 1, 1, Mask({6}), 0, kNoSide},
    {12, 0, 1, {4, 5}, 2, 2, 1, Mask({4}), 0, kNoSide},
    {13, 0, 0, {117}, 0, 5, 1, Mask({6}), 0, kAround},
    {13, 1, 1, {259}, 0, 6, 1, Mask({6}), 0, kAround},
    {13, 2, 2, {82}, 0, 4, 1, Mask({6}), 0, kAround},
    {14, 0, 0, {4}, 2, 3, 1, Mask({4}), 0, kNoSide},
    {14, 1, 1, {5}, 2, 4, 1, Mask({4}), 0, kNoSide},
    {15, 0, 0, {104}, 4, 4, 2, Mask({2, 3, 4}), 0, kAround},
    {15, 1, 1, {122}, 4, 5, 2, Mask({2, 3, 4}), 0, kAround},
    {15, 2, 2, {87}, 4, 3, 2, Mask({2, 3, 4}), 0, kAround},
    {15, 3, 3, {251}, 4, 6, 2, Mask({2, 3, 4}), 0, kAround},
    {16, 0, 0, {51}, 3, 5, 2, Mask({3, 4}), 0, kAround},
    {16, 1, 1, {64}, 3, 6, 2, Mask({3, 4}), 0, kAround},
    {17, 0, 7, {55, 64, 71, 75, 83, 85, 105, 92}, 3, 5, 2, Mask({2, 3}), 0, kAround},
    {18, 0, 0, {101}, 4, 6, 2, Mask({3}), 0, kAround},
    {18, 1, 1, {112}, 4, 6, 2, Mask({3}), 0, {2, 3, 0, 1}},
    {18, 2, 3, {124, 130}, 4, 6, 2, Mask({3}), 1, kNoSide},
    {19, 0, 11, {213, 249, 265, 256, 290, 321, 312, 385, 425, 332, 405, 445}, 5, 7, 3, Mask({3}), 1, kNoSide},
    {20, 0, 2, {1218, 1524, 1850}, 6, 8, 4, Mask({3}), 1, {0, 1, 0, 1}},
    {20, 3, 5, {1635, 1890, 2127}, 6, 8, 4, Mask({3}), 1, kNoSide},
    {20, 6, 8, {1795, 2083, 2430}, 6, 8, 4, Mask({3}), 1, {0, 3, 0, 3}},
    {20, 9, 11, {2162, 2513, 3121}, 6, 8, 4, Mask({3}), 1, {0, 1, 0, 1}},
    {21, 0, 1, {280, 150}, 0, 4, 3, Mask({2, 3}), 1, kAround},
    {22, 0, 0, {211}, 3, 6, 3, Mask({2, 3}), 1, {1, 2, 3, 0}},
    {23, 0, 0, {1460}, 3, 6, 3, Mask({2, 3, 4, 5}), 0, kAround},
    {23, 1, 1, {859}, 3, 5, 3, Mask({2, 3, 4, 5}), 0, kAround},
    {23, 2, 2, {2325}, 5, 7, 4, Mask({2, 3, 4, 5}), 0, kAround},
    {23, 3, 3, {1892}, 4, 6, 3, Mask({2, 3, 4, 5}), 0, kAround},
    {23, 4, 4, {450}, 0, 4, 2, Mask({2, 3}), 0, kAround},
    {24, 0, 0, {80}, 3, 4, 4, Mask({4}), 0, {1, 2, 3, 0}},
    {24, 1, 1, {40}, 3, 3, 3, Mask({4}), 1, kNoSide},
    {24, 2, 2, {340}, 4, 5, 4, Mask({4, 5}), 0, kAround},
    {25, 0, 0, {7000}, 6, 8, 5, Mask({2, 3, 4, 5}), 1, kNoSide},
    {25, 1, 1, {5000}, 5, 7, 4, Mask({2, 3, 4, 5}), 0, kAround},
    {26, 0, 0, {800}, 3, 8, 4, Mask({4, 5}), 0, kAround},
    {27, 0, 0, {232}, 0, 8, 5, Mask({4}), 0, kNoSide},
    {28, 0, 0, {120}, 0, 10, 5, Mask({1}), 0, kNoSide},
    {29, 0, 0, {8000}, 4, 8, 3, Mask({5}), 0, kAround},
    {30, 0, 1, {456, 169}, 0, 8, 4, Mask({5}), 0, kNoSide},
    {31, 0, 0, {110}, 4, 8, 3, Mask({4}), 0, kNoSide},
    {31, 1, 1, {120}, 3, 7, 3, Mask({4}), 0, kNoSide},
    {32, 0, 0, {88}, 0, 9, 4, Mask({4}), 0, kNoSide},
    {33, 0, 2, {3000, 2000, 5000}, 3, 5, 2, Mask({5}), 0, kAround},
    {34, 0, 0, {2000}, 0, 10, 5, Mask({2, 3}), 0, kNoSide},
    {34, 1, 7, {0}, 0, 10, STAMP_NONE, kNoTest, 0, kNoSide},
    {35, 0, 0, {650}, 4, 6, 3, Mask({2, 3, 4}), 0, {0, 1, 0, 1}},
    {35, 1, 1, {100}, 3, 6, 4, Mask({2, 3, 4}), 0, kAround},
    {35, 2, 2, {580}, 5, 7, 5, Mask({2, 3, 4}), 0, {0, 1, 0, 1}},
    {35, 3, 3, {1270}, 4, 6, 4, Mask({2, 3, 4}), 0, kAround},
    {35, 4, 4, {1540}, 4, 6, 3, Mask({5}), 0, kAround},
    {36, 0, 2, {120, 150, 200}, 0, 10, 2, Mask({1}), 0, kNoSide},
    {36, 3, 11, {0}, 0, 10, 1, Mask({1}), 0, kNoSide},
    {37, 0, 0, {40}, 0, 7, 0, Mask({4, 5}), 0, kNoSide},
    {37, 1, 1, {180}, 0, 8, 0, Mask({4, 5}), 1, kNoSide},
    {38, 0, 1, {800, 600}, 0, 10, 0, Mask({2}), 0, kNoSide},
    {39, 0, 0, {500}, 0, 7, 0, Mask({5}), 0, kNoSide},
    {40, 0, 15, {0}, 0, 10, 0, Mask({1}), 0, kNoSide},
    {41, 0, 0, {0}, 0, 10, 0, kNoTest, 0, kNoSide},
    {41, 1, 1, {250}, 0, 10, 4, Mask({2, 3, 5}), 0, kNoSide},
    {41, 2, 2, {500}, 0, 10, 5, Mask({2, 3, 5}), 0, kNoSide},
    {41, 3, 3, {1000}, 0, 10, 6, Mask({2, 3, 5}), 0, kNoSide},
    {41, 4, 4, {100}, 3, 8, 3, Mask({1, 2, 3}), 0, {2, 3, 0, 1}},
};
// clang-format on

struct AttrTable {
    // Zero-filled first, so pairs that no row covers, such as all of code 0, read as zero records.
    // Should two rows cover the same pair, the later one wins.
    StructureAttr rows[STRUCTURE_ATTR_CODES][STRUCTURE_ATTR_SUBTYPES]{};
    AttrTable()
    {
        for (const AttrRow& r : kAttrRows)
            for (int s = r.first; s <= r.last; ++s) {
                const int i = s - r.first;
                // Costs count from the start of the run: code 20, subtype 4 lies in the run 3..5,
                // so i = 1 and the cost is 1890. Subtypes beyond the end of the list take its
                // first cost, so a run needs at least one.
                const int cost = int(r.costs.size()) > i ? r.costs.begin()[i] : r.costs.begin()[0];
                // The values follow the field order of StructureAttr; reordering that struct would
                // silently mix them up. Value class and stamp are narrowed to a byte and must stay
                // below 256.
                rows[r.code][s] = StructureAttr{cost,          r.siteLevel,   uint8_t(r.valueClass), uint8_t(r.stamp),
                                                r.mask,        r.contact,     {r.sides[0], r.sides[1], r.sides[2], r.sides[3]}};
            }
    }
};

const AttrTable& Attrs()
{
    // Filled once, at the first call, and shared from then on, so references into it stay valid
    // until the program ends.
    static const AttrTable table;
    return table;
}

using A = DevelopmentAction;
// clang-format off
// Bands 0..6 of each category; bands 5 and 6 differ only for industry.
const A kField[] = {{4, 10}};
// Same entries and chances as the next list in the opposite order; the leisure category uses the
// other one for band 1.
const A kFieldOrHouses[] = {{4, 5}, {11, 5}};
const A kHousesOrField[] = {{11, 5}, {4, 5}};

const A kFarm2[] = {{4, 3}, {11, 3}, {37, 2}, {21, 2}};
// Chances are tenths per entry and need not add up to ten: this list sums to 11, kInd2 to 9 and
// kLei3 to 12.
const A kFarm3[] = {{39, 1}, {11, 2}, {23, 1}, {33, 2}, {37, 2}, {21, 2}, {22, 1}};
const A kFarm4[] = {{39, 1}, {17, 1}, {11, 1}, {33, 1}, {31, 1}, {22, 1}, {23, 1}, {37, 1}, {21, 1}, {35, 1}};
// The same ten entries as kFarm4, all with chance 1; only their order differs.
const A kFarm5[] = {{37, 1}, {21, 1}, {39, 1}, {17, 1}, {35, 1}, {31, 1}, {23, 1}, {22, 1}, {33, 1}, {11, 1}};

const A kInd2[] = {{11, 4}, {21, 3}, {37, 2}};
// Code 11 appears twice, with chances 2 and 1, so a search by code would find only the first
// entry.
const A kInd3[] = {{11, 2}, {21, 2}, {33, 1}, {11, 1}, {37, 1}, {13, 1}, {23, 2}};
const A kInd4[] = {{17, 2}, {22, 1}, {21, 1}, {33, 1}, {11, 1}, {37, 1}, {13, 1}, {41, 1}, {23, 1}};
const A kInd5[] = {{17, 2}, {22, 1}, {21, 1}, {33, 1}, {11, 1}, {41, 1}, {37, 1}, {13, 1}, {23, 1}};
// The three upper industry lists hold the same entries and chances. What changes is the place of
// code 41: eighth in kInd4, sixth in kInd5 and second here.
const A kInd6[] = {{17, 2}, {41, 1}, {22, 1}, {21, 1}, {33, 1}, {11, 1}, {37, 1}, {13, 1}, {23, 1}};

const A kCom2[] = {{11, 5}, {21, 4}, {37, 1}};
const A kCom3[] = {{11, 3}, {22, 2}, {21, 1}, {33, 1}, {23, 1}, {17, 1}, {13, 1}};
const A kCom4[] = {{17, 2}, {11, 2}, {13, 2}, {23, 1}, {22, 1}, {21, 1}, {37, 1}};
const A kCom5[] = {{17, 2}, {23, 2}, {11, 2}, {13, 1}, {22, 1}, {21, 1}, {35, 1}};

const A kBus2[] = {{17, 2}, {11, 4}, {13, 1}, {21, 2}, {37, 1}};
const A kBus3[] = {{11, 3}, {23, 1}, {17, 2}, {13, 1}, {22, 1}, {21, 1}, {37, 1}};
const A kBus4[] = {{11, 2}, {17, 2}, {18, 1}, {13, 1}, {23, 1}, {21, 1}, {22, 1}, {37, 1}};
// Codes 19 and 20 occur in no other list, so only the two top business bands offer them.
const A kBus5[] = {{17, 2}, {18, 2}, {19, 1}, {20, 1}, {11, 1}, {13, 1}, {21, 1}, {23, 1}};

const A kLei2[] = {{11, 5}, {21, 4}, {37, 1}};
const A kLei3[] = {{11, 1}, {13, 1}, {24, 1}, {21, 2}, {22, 2}, {33, 2}, {37, 3}};
const A kLei4[] = {{37, 2}, {35, 1}, {24, 1}, {15, 1}, {33, 1}, {16, 1}, {17, 1}, {23, 1}, {11, 1}};

const A kCul2[] = {{11, 5}, {21, 4}};
const A kCul3[] = {{11, 2}, {39, 1}, {13, 1}, {33, 1}, {17, 1}, {26, 1}, {22, 1}, {21, 1}, {37, 1}};
const A kCul4[] = {{11, 1}, {39, 1}, {13, 1}, {33, 1}, {17, 1}, {22, 1}, {21, 1}, {35, 1}, {26, 1}, {37, 1}};
const A kCul5[] = {{29, 2}, {35, 3}, {17, 1}, {11, 1}, {22, 1}, {21, 1}, {26, 1}, {33, 1}};

const A kHou2[] = {{21, 4}, {11, 5}, {37, 1}, {13, 1}};
const A kHou3[] = {{22, 2}, {21, 2}, {11, 2}, {13, 1}, {39, 1}, {37, 1}, {33, 1}};
const A kHou4[] = {{11, 2}, {13, 2}, {17, 2}, {22, 2}, {21, 1}, {37, 1}, {33, 1}};
const A kHou5[] = {{11, 1}, {13, 2}, {18, 2}, {17, 2}, {35, 1}, {21, 1}, {22, 1}};
// clang-format on

template <size_t N>
constexpr DevelopmentActionList L(const A (&a)[N])
{
    // The length comes from the array type, so adding an entry needs no count to be updated. The
    // arrays are static, which keeps the pointer valid.
    return {a, int(N)};
}

const DevelopmentActionList kLists[DEV_CATEGORIES][DEV_BANDS] = {
    {L(kField), L(kFieldOrHouses), L(kFarm2), L(kFarm3), L(kFarm4), L(kFarm5), L(kFarm5)},
    {L(kField), L(kFieldOrHouses), L(kInd2), L(kInd3), L(kInd4), L(kInd5), L(kInd6)},
    {L(kField), L(kFieldOrHouses), L(kCom2), L(kCom3), L(kCom4), L(kCom5), L(kCom5)},
    {L(kField), L(kFieldOrHouses), L(kBus2), L(kBus3), L(kBus4), L(kBus5), L(kBus5)},
    {L(kField), L(kHousesOrField), L(kLei2), L(kLei3), L(kLei4), L(kLei4), L(kLei4)},
    {L(kField), L(kFieldOrHouses), L(kCul2), L(kCul3), L(kCul4), L(kCul5), L(kCul5)},
    {L(kField), L(kFieldOrHouses), L(kHou2), L(kHou3), L(kHou4), L(kHou5), L(kHou5)},
};

}  // namespace

// A zero record has demand mask 0, which is not the same as DEMAND_NO_TEST, and value class 0.
// From the result alone, a caller cannot tell a pair outside the table from one that no row
// covers.
const StructureAttr& GetStructureAttr(int code, int subtype)
{
    static const StructureAttr kZero{};
    if (code < 0 || code >= STRUCTURE_ATTR_CODES || subtype < 0 || subtype >= STRUCTURE_ATTR_SUBTYPES) return kZero;
    return Attrs().rows[code][subtype];
}

DevelopmentActionList GetActionList(int category, int band)
{
    // The count of 0 keeps a loop over the entries from touching the null pointer.
    if (category < 0 || category >= DEV_CATEGORIES || band < 0 || band >= DEV_BANDS) return {nullptr, 0};
    return kLists[category][band];
}

int GetDevelopmentBand(int v)
{
    // Floors run from high to low and the first one reached decides: 95 misses 230 and 110 but
    // reaches 80 at i = 2, giving band 7 - 1 - 2 = 4. Anything below 6, negative values included,
    // is band 0.
    static constexpr int kFloors[DEV_BANDS - 1] = {230, 110, 80, 50, 40, 6};
    for (int i = 0; i < DEV_BANDS - 1; ++i)
        if (v >= kFloors[i]) return DEV_BANDS - 1 - i;
    return 0;
}

// The diagonal is the largest value of each row. Rows 0, 3 and 6 add up to 95, 103 and 90 and the
// others to 100, so a row's total has to be summed, not assumed.
const int32_t g_ProfileTable[DEV_CATEGORIES][DEV_CATEGORIES] = {
    {35, 0, 15, 15, 5, 10, 15},  {0, 35, 25, 15, 5, 5, 15},   {0, 0, 33, 22, 10, 10, 25},
    {0, 0, 15, 40, 8, 10, 30},   {0, 0, 15, 20, 30, 20, 15},  {0, 0, 15, 15, 10, 35, 25},
    {10, 0, 10, 15, 10, 10, 35},
};

// Row 1 uses all five places and has no -1, so a reader must stop after five entries as well as at
// the marker. No chain names its own category.
const int32_t g_ProfileChain[DEV_CATEGORIES][5] = {
    {2, 6, 4, 5, -1}, {6, 2, 3, 5, 0},    {3, 5, 6, 0, -1},     {2, 6, 4, -1, -1},
    {5, 2, 6, -1, -1}, {6, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
};

// Used as divisors, so no entry may become 0.
const int32_t g_WeeklyDivisor[DEV_CATEGORIES] = {2, 1, 4, 6, 4, 4, 6};

// From class 1 on the target is 240 x (class + 1): class 2 gives 720 and class 10 gives 2640.
// Class 0 stands apart with 0.
const int32_t g_ClassTarget[11] = {0, 480, 720, 960, 1200, 1440, 1680, 1920, 2160, 2400, 2640};
