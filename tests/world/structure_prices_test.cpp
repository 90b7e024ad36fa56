/*
 * Checks the structure price table, which is indexed by cell code and then by subtype, against
 * known names and figures. Some tests read g_StructurePriceTable directly, others use the lookup
 * functions, which also have to cope with numbers off the table. One test compares the table with
 * the piece type list, so a change to either may need a change to the other. The last test covers
 * GetStructureCategory, whose result is separate from the category field of a record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "world/cell_queries.h"
#include "world/piece_type_data.h"
#include "world/structure_records.h"

namespace {

TEST(StructurePrices, QuotedRecords)
{
    struct Case {
        int code, subtype;
        const char* name;
        // -1 stands for any price above zero, where the name is checked but the amount is left
        // open.
        int64_t price;
    } cases[] = {
        {1, 0, "Tree 1", 12000},
        {3, 0, "Forest 1", 120000},
        {4, 3, "Greenhouse", 450000},
        {9, 0, "Road Straight", 1600000},
        {9, 3, "Crossroad", 2500000},
        {11, 0, "House 1", 85000000},
        {15, 3, "Hotel 4", 18940000000LL},
        {30, 0, "Tower", 79000000000LL},
        {34, 0, "Air Port", 123970000000LL},
        {36, 0, "Factory 1", 846000000},
        {36, 4, "Material 1", 80000},
        {36, 11, "Material 8", 640000},
        {41, 1, "QZ Bldg.", -1},
        {41, 2, "QZ Tower", -1},
        {41, 3, "QZ Hills", -1},
        {41, 4, "Petrochemical Complex", -1},
        {57, 0, "Station Local", 1448000000},
        {57, 1, "Station Elevated", 2864000000LL},
        {57, 2, "Station Subway", 3620000000LL},
        {57, 3, "Station Depot", 484000000},
        {5, 0, "-----", 0},
        {6, 1, "-----", 0},
        {7, 6, "-----", 0},
        {8, 5, "-----", 0},
    };
    for (const Case& c : cases) {
        const StructurePriceRecord* r = GetStructurePriceRecord(c.code, c.subtype);
        // This has to stop the test, as the next line reads through the pointer.
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->nameE, c.name) << c.code << "/" << c.subtype;
        if (c.price >= 0) {
            EXPECT_EQ(r->price, c.price) << c.name;
        } else {
            EXPECT_GT(r->price, 0) << c.name;
        }
    }
    const StructurePriceRecord& house = g_StructurePriceTable[11][0];
    EXPECT_EQ(house.weight, 8);
    EXPECT_EQ(house.category, 14);
    EXPECT_EQ(house.revenueFactor, 5);
    EXPECT_EQ(g_StructurePriceTable[25][0].weight, 7000);
    EXPECT_STREQ(g_StructurePriceTable[25][0].nameE, "Stadium 1");
    EXPECT_EQ(g_StructurePriceTable[15][1].revenueFactor, 80);
    const StructurePriceRecord& high = g_StructurePriceTable[19][0];
    EXPECT_STREQ(high.nameE, "High Bldg.A");
    EXPECT_EQ(high.revenueFactor, 60);
    EXPECT_EQ(high.category, 5);
    EXPECT_EQ(g_StructurePriceTable[20][0].category, 5);
    EXPECT_EQ(g_StructurePriceTable[13][0].category, 14);
}

TEST(StructurePrices, TrackPiecesByFamilyAndGroup)
{
    // The price can change within one code: 56 runs from 10,000,000 to 90,000,000. The zero rows
    // check that a family ends where it should: 45 is priced at subtype 11 but not at 12.
    struct Case {
        int code, subtype;
        int64_t price;
    } cases[] = {
        {45, 0, 4000000},   {45, 11, 4000000},  {46, 7, 8000000},   {47, 0, 10000000},  {48, 7, 10000000},
        {49, 0, 5000000},   {49, 2, 15000000},  {51, 1, 21000000},  {52, 0, 21000000},  {53, 1, 28000000},
        {50, 3, 11000000},  {54, 0, 11000000},  {55, 3, 11000000},  {56, 0, 80000000},  {56, 3, 10000000},
        {56, 4, 40000000},  {56, 7, 42000000},  {56, 8, 28000000},  {56, 13, 28000000}, {56, 15, 90000000},
        {45, 12, 0},        {49, 3, 0},         {56, 16, 0},        {44, 7, 0},         {43, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(g_StructurePriceTable[c.code][c.subtype].price, c.price) << c.code << "/" << c.subtype;
    // Japanese names of numbered rows end in full-width digits: "直線３".
    EXPECT_STREQ(g_StructurePriceTable[45][2].nameJ, "\x92\xBC\x90\xFC\x82R");
    // Names count from one and subtypes from zero, so subtype 9 is the first to need two digits.
    // P, R and O are not hex digits, so each escape ends before them.
    EXPECT_STREQ(g_StructurePriceTable[45][9].nameJ, "\x92\xBC\x90\xFC\x82P\x82O");
}

TEST(StructurePrices, EveryPieceTypeIsListedUnderItsOwnName)
{
    const PieceTypeRecord* types = GetPieceTypeRecords();
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i) {
        const PieceTypeRecord& t = types[i];
        // A piece subtype may exceed the table's width, and indexing with it would read outside
        // the row.
        if (t.subtype >= STRUCTURE_PRICE_SUBTYPES) continue;
        const StructurePriceRecord& r = g_StructurePriceTable[t.code][t.subtype];
        EXPECT_NE(r.nameE[0], 0) << int(t.code) << "/" << int(t.subtype);
        // These codes hold a dash placeholder and no price, so the piece's own name is not
        // expected.
        if (t.code >= 5 && t.code <= 8) {
            EXPECT_STREQ(r.nameJ, "-----");
            EXPECT_EQ(r.price, 0);
        } else {
            EXPECT_STREQ(r.nameJ, t.name) << int(t.code) << "/" << int(t.subtype);
        }
    }
    for (int code = 0; code < STRUCTURE_PRICE_CODES; ++code)
        for (int s = 0; s < STRUCTURE_PRICE_SUBTYPES; ++s) {
            const StructurePriceRecord& r = g_StructurePriceTable[code][s];
            EXPECT_GE(r.category, -1);
            EXPECT_LE(r.category, 20);
            EXPECT_GE(r.price, 0);
            if (r.price > 0 || r.weight > 0) {
                EXPECT_NE(r.nameE[0], 0) << code << "/" << s;
            }
            // A zero at index 31 ends both names within their first 32 bytes, so the string
            // comparisons above cannot run on into other fields.
            EXPECT_EQ(r.nameJ[31], 0);
            EXPECT_EQ(r.nameE[31], 0);
        }
}

TEST(StructurePrices, FigureAccessors)
{
    struct Case {
        int code, subtype;
        int figures[8];
        int small[2];
    } cases[] = {
        {41, 3, {120, 0, 60, 30, 260, 5, 120, 280}, {54, 90}},  // "QZ Hills"
        {19, 0, {10, 0, 0, 0, 60, 0, 0, 40}, {35, 30}},         // "High Bldg.A"
        {11, 0, {0, 0, 0, 0, 0, 0, 4, 2}, {2, 4}},              // "House 1": 4 residents
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(GetStructureFigure(c.code, c.subtype, k), c.figures[k]) << c.code << "/" << c.subtype << " f" << k;
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(GetStructureSmallFigure(c.code, c.subtype, k), c.small[k]) << c.code << "/" << c.subtype << " s" << k;
    }
    // Each row breaks one index and keeps the other two valid, just past either end: 8 and -1 for
    // the figure, 58 and -1 for the code, 32 and -1 for the subtype.
    const int outside[][3] = {{19, 0, 8}, {19, 0, -1}, {58, 0, 0}, {-1, 0, 0}, {19, 32, 0}, {19, -1, 0}};
    for (const auto& o : outside) {
        EXPECT_EQ(GetStructureFigure(o[0], o[1], o[2]), 0) << o[0] << "/" << o[1] << " f" << o[2];
    }
    EXPECT_EQ(GetStructureSmallFigure(19, 0, 2), 0);
    EXPECT_EQ(GetStructureSmallFigure(19, 0, -1), 0);
    EXPECT_EQ(GetStructureSmallFigure(58, 0, 0), 0);
    // The record lookup answers a bad index with null, while the figure accessors answer 0, which
    // is also a valid figure (figure 1 of 19/0).
    EXPECT_EQ(GetStructurePriceRecord(57, 32), nullptr);
}

// The building category of each cell code, as the categories are listed:
// every code not named has none.
TEST(StructurePrices, SubsidiaryCategories)
{
    // This grouping differs from the category field in the price records: code 13 is 3 here but 14
    // in its record, and code 19 is 4 here but 5 there.
    struct Group {
        int category;
        std::vector<int> codes;
    } groups[] = {
        {3, {13}},
        {2, {14, 15, 16}},
        {4, {17, 18, 19, 42}},
        {5, {20}},
        {1, {21, 22, 23}},
        {7, {24, 25, 27}},
        {6, {26, 31, 32, 33, 35}},
        {9, {28, 29, 34, 41}},
        {8, {30}},
        {0, {36, 38}},
    };
    std::map<int, int> named;
    for (const Group& g : groups)
        for (int code : g.codes)
            named[code] = g.category;
    // A code listed in two groups would overwrite its first entry and make the map smaller, so the
    // size check catches duplicates.
    ASSERT_EQ(named.size(), 27u);
    // The range runs past both ends of the table on purpose: such codes must give -1 too, not 0,
    // which is a real category.
    for (int code = -5; code <= 60; ++code) {
        const auto it = named.find(code);
        EXPECT_EQ(GetStructureCategory(code), it == named.end() ? -1 : it->second) << code;
    }
}

}  // namespace
