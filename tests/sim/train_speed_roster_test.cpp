/*
 * Checks how a train type's top speed becomes its running pace, and how the defined types are
 * sorted into the roster. A speed gives a class from 1 to 20, the class and the slow clock give
 * minutes per cell, and these give a step time and a 64-entry ramp in the speed table. The roster
 * tests run on catalogues built in memory and reached through g_TrainCatalogue. The speed records,
 * the standard-length cache and the roster are global and outlive a test, so whatever a test
 * changes must be put back before the next one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "core/options.h"
#include "sim/train_catalogue.h"
#include "sim/train_roster.h"
#include "sim/train_speed_table.h"

namespace {

// A catalogue built in memory from the given system records.
class MemoryCatalogue : public CTrainCatalogue {
public:
    // Copies the records as raw memory into its own array, so the vector passed in may be a
    // temporary. This needs TrainTypeRecord to stay trivially copyable.
    explicit MemoryCatalogue(const std::vector<TrainTypeRecord>& records)
    {
        Clear();
        m_pSystemTypes = new TrainTypeRecord[records.size()];
        std::memcpy(m_pSystemTypes, records.data(), records.size() * sizeof(TrainTypeRecord));
        m_nSystemTypes = static_cast<int32_t>(records.size());
    }
};

// Builds a record whose remaining fields are zero. For `defined`, 1 enters the roster, 2 is a type
// kept out of it and 0 is an empty entry.
TrainTypeRecord Type(int32_t defined, int32_t category, int32_t company, int32_t order, int32_t speed = 100,
                     int32_t stdCars = 4)
{
    TrainTypeRecord r;
    std::memset(&r, 0, sizeof r);
    r.m_iDefined = defined;
    r.m_iCategory = category;
    r.m_iCompany = company;
    r.m_iOrderKey = order;
    r.m_iTopSpeed = speed;
    r.m_iStdCars = stdCars;
    r.m_iMaxCars = 7;
    return r;
}

// Installs a catalogue as g_TrainCatalogue for one test and clears the
// roster state around it.
class RosterTest : public testing::Test {
protected:
    // Replaces the catalogue but leaves g_StdCarCache alone. A test that calls this twice would
    // still get the lengths cached from its first catalogue.
    void Use(const std::vector<TrainTypeRecord>& records)
    {
        catalogue = std::make_unique<MemoryCatalogue>(records);
        g_TrainCatalogue = catalogue.get();
    }
    void SetUp() override
    {
        saved = g_TrainCatalogue;
        g_StdCarCache.clear();
    }
    // Runs before the members are destroyed, so the global stops pointing at the test's catalogue
    // while that catalogue still exists.
    void TearDown() override
    {
        g_TrainCatalogue = saved;
        g_StdCarCache.clear();
        g_TrainRosterPos.clear();
        g_TrainRosterCount = 0;
    }
    std::vector<int32_t> Roster() const { return std::vector<int32_t>(g_TrainRoster, g_TrainRoster + g_TrainRosterCount); }
    // The loop shows that each roster entry maps back to its own place. The size check adds that
    // no position is left over from an earlier, longer roster.
    void ExpectPositionsInverse() const
    {
        EXPECT_EQ(g_TrainRosterPos.size(), static_cast<size_t>(g_TrainRosterCount));
        for (int i = 0; i < g_TrainRosterCount; ++i)
            EXPECT_EQ(GetTrainRosterPos(g_TrainRoster[i]), i) << i;
    }

    std::unique_ptr<MemoryCatalogue> catalogue;
    CTrainCatalogue* saved = nullptr;
};

TEST(TrainSpeedTable, PaceGivesStepTimeAndEasedRamp)
{
    CTrainSpeedTable table;
    EXPECT_EQ(table.m_pRecords, nullptr);
    table.Release();  // a fresh table has nothing to free
    EXPECT_EQ(table.m_pRecords, nullptr);
    EXPECT_EQ(table.m_iCount, 0);
    // Without Init the table has no records to write to, so the call must leave the static record
    // at its initial pace.
    table.SetMinutesPerCell(0, 5);  // not attached: ignored
    EXPECT_EQ(g_TrainSpeedRecords[0].m_iMinutesPerCell, TRAIN_INITIAL_MINUTES_PER_CELL);

    table.Init();
    ASSERT_EQ(table.m_pRecords, g_TrainSpeedRecords);
    ASSERT_EQ(table.m_iCount, 220);
    // The step time is minutes * 60,000 / 32, so 8 minutes give 15,000. The ramp starts at four
    // times that and ends at exactly the step time.
    for (int i = 0; i < 220; ++i) {
        const TrainSpeedRecord& r = table.m_pRecords[i];
        ASSERT_EQ(r.m_iMinutesPerCell, 8) << "the built-in pace of every type";
        ASSERT_EQ(r.m_llStepTime, 15000);
        ASSERT_EQ(r.m_aiRamp[0], 60000);
        ASSERT_EQ(r.m_aiRamp[63], 15000);
    }
    const TrainSpeedRecord& r = table.m_pRecords[0];
    EXPECT_EQ(r.m_aiRamp[32], 25894);  // t = 22,142, u = 10,894
    for (int i = 1; i < 64; ++i) {
        EXPECT_LE(r.m_aiRamp[i], r.m_aiRamp[i - 1]) << i;
        // Steep at first, level towards the end.
        if (i > 1 && i < 63) {
            // Each drop must be at least as large as the one after it. The 1 allows for integer
            // truncation, which can make a later drop one unit larger.
            EXPECT_GE(r.m_aiRamp[i - 1] - r.m_aiRamp[i], r.m_aiRamp[i] - r.m_aiRamp[i + 1] - 1) << i;
        }
    }

    struct Case {
        int minutes;
        int64_t step;
    };
    // By the same formula 20 minutes give 1,200,000 / 32 = 37,500. A pace of 0 is stored as it is
    // and yields a ramp of zeros, so the table itself sets no lower limit.
    for (Case c : {Case{20, 37500}, Case{1, 1875}, Case{3, 5625}, Case{0, 0}}) {
        table.SetMinutesPerCell(7, c.minutes);
        const TrainSpeedRecord& s = table.m_pRecords[7];
        EXPECT_EQ(s.m_iMinutesPerCell, c.minutes);
        EXPECT_EQ(s.m_llStepTime, c.step);
        EXPECT_EQ(s.m_aiRamp[0], 4 * c.step);
        EXPECT_EQ(s.m_aiRamp[63], c.step);
    }
    // Valid indices are 0 to 219. The calls just outside both ends are ignored, and the last
    // record keeps its pace.
    table.SetMinutesPerCell(220, 3);
    table.SetMinutesPerCell(-1, 3);
    EXPECT_EQ(table.m_pRecords[219].m_iMinutesPerCell, 8);

    // Type 7 gets its built-in pace back because the records are static: Release only detaches the
    // table, and later tests see whatever is left in them.
    table.SetMinutesPerCell(7, 8);
    table.Release();
    EXPECT_EQ(table.m_pRecords, nullptr);
    EXPECT_EQ(g_TrainSpeedRecords[7].m_llStepTime, 15000) << "the static records stay";
}

TEST(TrainSpeedTable, RampFollowsTheStepTimeAlsoWhenItIsNegative)
{
    // The ramp is v + u(63 - i) with both divisions truncating toward zero,
    // so a pace of -m gives exactly the negated ramp of m. Paces the 32-bit
    // product wraps (40,000 minutes) still run from 4v to v, monotone.
    CTrainSpeedTable table;
    table.Init();
    for (int minutes : {8, 3, 20}) {
        SCOPED_TRACE(minutes);
        table.SetMinutesPerCell(5, minutes);
        // This must be a copy, since the next call overwrites the same record. `back` below can be
        // a reference because it is read before any further change.
        const TrainSpeedRecord forward = table.m_pRecords[5];
        table.SetMinutesPerCell(5, -minutes);
        const TrainSpeedRecord& back = table.m_pRecords[5];
        EXPECT_EQ(back.m_llStepTime, -forward.m_llStepTime);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(back.m_aiRamp[i], -forward.m_aiRamp[i]) << i;
    }
    table.SetMinutesPerCell(5, 40000);
    const TrainSpeedRecord& wrapped = table.m_pRecords[5];
    // 2,400,000,000 - 4,294,967,296 = -1,894,967,296, and dividing by 32 gives -59,217,728
    // exactly.
    EXPECT_EQ(wrapped.m_llStepTime, -59217728);  // (40,000 x 60,000 mod 2^32, signed) / 32
    EXPECT_EQ(wrapped.m_aiRamp[0], 4 * -59217728);
    EXPECT_EQ(wrapped.m_aiRamp[63], -59217728);
    // With a negative step time, 4v lies below v, so this ramp rises from -236,870,912 to
    // -59,217,728 where an ordinary one falls.
    for (int i = 1; i < 64; ++i)
        ASSERT_GE(wrapped.m_aiRamp[i], wrapped.m_aiRamp[i - 1]) << i;
    table.SetMinutesPerCell(5, TRAIN_INITIAL_MINUTES_PER_CELL);
    table.Release();
}

TEST(TrainSpeedTable, PaceFromSpeedClassHalvesWithTheSlowClock)
{
    // The slow clock halves with truncation, so 7 gives 3, and the result is held within 1 to 20:
    // class 1 halves to 0 and comes back as 1, while 25 is cut to 20.
    struct Case {
        int speedClass, slow, minutes;
    };
    const Case cases[] = {
        {8, 0, 8}, {20, 0, 20}, {1, 0, 1}, {20, 1, 10}, {3, 1, 1}, {1, 1, 1}, {7, 1, 3}, {25, 0, 20}, {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrainPaceForSpeedClass(c.speedClass, c.slow), c.minutes) << c.speedClass << "/" << c.slow;
}

TEST_F(RosterTest, ApplyingSpeedClassesSetsEveryTypeIndex)
{
    Use({Type(1, 0, 0, 0, 300), Type(2, 0, 0, 0, 40), Type(0, 0, 0, 0, 100)});
    CTrainSpeedTable table;
    table.Init();
    CTrainSpeedTable* savedTable = g_TrainSpeedTable;
    g_TrainSpeedTable = &table;
    // Works through both globals, reading speeds from g_TrainCatalogue and writing paces to
    // g_TrainSpeedTable. Speeds 300, 40 and 100 fall in classes 3, 18 and 8. Indices past the
    // three records are written too, so no type keeps an old pace.
    ApplyTrainSpeedClasses(0);
    EXPECT_EQ(table.m_pRecords[0].m_iMinutesPerCell, 3);
    EXPECT_EQ(table.m_pRecords[1].m_iMinutesPerCell, 18) << "a type out of the roster still has a class";
    EXPECT_EQ(table.m_pRecords[2].m_iMinutesPerCell, 8) << "the record of an empty entry still counts";
    EXPECT_EQ(table.m_pRecords[3].m_iMinutesPerCell, 20) << "no record: the slowest class";
    EXPECT_EQ(table.m_pRecords[219].m_iMinutesPerCell, 20);
    // The paces are worked out afresh from the classes, not from the values already stored: 3
    // becomes 1, 18 becomes 9 and 20 becomes 10.
    ApplyTrainSpeedClasses(1);
    EXPECT_EQ(table.m_pRecords[0].m_iMinutesPerCell, 1);
    EXPECT_EQ(table.m_pRecords[0].m_llStepTime, 1875);
    EXPECT_EQ(table.m_pRecords[1].m_iMinutesPerCell, 9);
    EXPECT_EQ(table.m_pRecords[219].m_iMinutesPerCell, 10);

    const int32_t savedOption = g_OptionBlock[OPTION_SLOW_CLOCK].value;
    g_OptionBlock[OPTION_SLOW_CLOCK].value = 1;
    EXPECT_EQ(GetSlowClockOption(), 1);
    g_OptionBlock[OPTION_SLOW_CLOCK].value = 0;
    EXPECT_EQ(GetSlowClockOption(), 0);
    g_OptionBlock[OPTION_SLOW_CLOCK].value = savedOption;

    // Back to the built-in pace for the other tests of this program.
    for (int t = 0; t < 220; ++t)
        table.SetMinutesPerCell(t, TRAIN_INITIAL_MINUTES_PER_CELL);
    g_TrainSpeedTable = savedTable;
}

TEST_F(RosterTest, SpeedClassBoundaries)
{
    struct Case {
        int speed, speedClass;
    };
    // Neighbouring speeds bracket each of the 19 boundaries between the 20 classes: 233 is still
    // class 4 and 234 already class 3. The class falls as speed rises, and it stays at 20 for zero
    // or negative speeds and at 1 above 700.
    const Case cases[] = {
        {-5, 20}, {0, 20},   {37, 20},  {38, 19},  {39, 19},  {40, 18},  {42, 18},  {43, 17},  {44, 17},
        {45, 16}, {47, 16},  {48, 15},  {50, 15},  {51, 14},  {54, 14},  {55, 13},  {59, 13},  {60, 12},
        {64, 12}, {65, 11},  {70, 11},  {71, 10},  {78, 10},  {79, 9},   {88, 9},   {89, 8},   {100, 8},
        {101, 7}, {117, 7},  {118, 6},  {140, 6},  {141, 5},  {175, 5},  {176, 4},  {233, 4},  {234, 3},
        {350, 3}, {351, 2},  {700, 2},  {701, 1},  {100000, 1},
    };
    std::vector<TrainTypeRecord> records;
    for (const Case& c : cases)
        records.push_back(Type(1, 0, 0, 0, c.speed));
    Use(records);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GetSpeedClass(static_cast<int>(i)), cases[i].speedClass) << cases[i].speed;
    EXPECT_EQ(GetSpeedClass(static_cast<int>(std::size(cases))), 20);
    EXPECT_EQ(GetSpeedClass(1000), 20);
    g_TrainCatalogue = nullptr;
    EXPECT_EQ(GetSpeedClass(0), 20) << "no catalogue";
}

TEST_F(RosterTest, OrdinaryCategoriesAndStandardLength)
{
    std::vector<TrainTypeRecord> records;
    // Category c is stored at type index c + 1, because the loop starts at -1 to include a value
    // below the valid range. The length 260 does not fit a byte, so its low byte, 260 - 256 = 4,
    // is what comes back.
    for (int category = -1; category <= 10; ++category)
        records.push_back(Type(1, category, 0, 0, 100, 260));
    records[3].m_iStdCars = 6;
    records[4].m_iStdCars = 0;
    Use(records);
    for (int category = -1; category <= 10; ++category) {
        const int expected = (category >= 0 && category <= 5) || category == 8;
        EXPECT_EQ(IsOrdinaryCategory(category + 1), expected) << category;
    }
    EXPECT_EQ(IsOrdinaryCategory(12), 0);
    EXPECT_EQ(IsOrdinaryCategory(-1), 0);

    EXPECT_EQ(GetStdCarCount(0), 4) << "low byte of 260";
    EXPECT_EQ(GetStdCarCount(3), 6);
    EXPECT_EQ(GetStdCarCount(500), 255) << "no type";
    // The "no type" answer of 255 is cached like any other length.
    EXPECT_EQ(g_StdCarCache[500], 255);
    EXPECT_EQ(GetStdCarCount(4), 0);

    // The first answer is kept; a kept 0 is looked up again.
    catalogue->m_pSystemTypes[3].m_iStdCars = 2;
    catalogue->m_pSystemTypes[4].m_iStdCars = 5;
    EXPECT_EQ(GetStdCarCount(3), 6);
    EXPECT_EQ(GetStdCarCount(4), 5);
}

TEST_F(RosterTest, ModesSortStablyByTheirKeys)
{
    Use({
        Type(1, 3, 1, 2, 130),  // 0
        Type(1, 0, 2, 1, 100),  // 1
        Type(2, 0, 0, 0, 300),  // 2: not in the roster
        Type(1, 0, 1, 1, 100),  // 3
        Type(1, 3, 1, 2, 160),  // 4: same category, company and order as 0
        Type(0, 0, 0, 0, 0),    // 5: empty
        Type(1, 7, 0, 1, 90),   // 6
        Type(1, 0, 1, 1, 80),   // 7: same keys as 3 in mode 0
    });
    // Mode 0 orders by category, then company, then order key. Category 0 gives 3 and 7 (company
    // 1) and then 1 (company 2), category 3 gives 0 and 4, and category 7 gives 6. Equal keys keep
    // index order.
    SortTrainTypeRoster(0);
    EXPECT_EQ(Roster(), (std::vector<int32_t>{3, 7, 1, 0, 4, 6}));
    ExpectPositionsInverse();
    EXPECT_EQ(GetTrainRosterPos(2), -1);
    EXPECT_EQ(GetTrainRosterPos(5), -1);

    SortTrainTypeRoster(1);
    // Mode 1 orders by rising speed: 80, 90, 100, 100, 130, 160. At the tie of 100, type 3 of
    // company 1 comes before type 1 of company 2.
    EXPECT_EQ(Roster(), (std::vector<int32_t>{7, 6, 3, 1, 0, 4}));
    ExpectPositionsInverse();

    SortTrainTypeRoster(2);
    // Mode 2 puts the company first: 6 for company 0, then 3, 7, 0 and 4 for company 1, then 1 for
    // company 2.
    EXPECT_EQ(Roster(), (std::vector<int32_t>{6, 3, 7, 0, 4, 1}));
    ExpectPositionsInverse();

    // A mode without keys of its own leaves the types in index order.
    for (int mode : {3, -1, 99}) {
        SortTrainTypeRoster(mode);
        EXPECT_EQ(Roster(), (std::vector<int32_t>{0, 1, 3, 4, 6, 7})) << mode;
        ExpectPositionsInverse();
    }

    // User records follow the system records.
    catalogue->m_pUserTypes = new TrainTypeRecord[2];
    catalogue->m_pUserTypes[0] = Type(1, 0, 0, 0, 100);
    catalogue->m_pUserTypes[1] = Type(1, 9, 0, 0, 100);
    // User types are numbered from 1000 whatever the number of system types, so here the indices
    // jump from 7 to 1000.
    catalogue->m_nUserTypes = 2;
    SortTrainTypeRoster(3);
    EXPECT_EQ(Roster(), (std::vector<int32_t>{0, 1, 3, 4, 6, 7, 1000, 1001}));
    SortTrainTypeRoster(0);
    EXPECT_EQ(Roster(), (std::vector<int32_t>{1000, 3, 7, 1, 0, 4, 6, 1001}));
    ExpectPositionsInverse();

    g_TrainCatalogue = nullptr;
    // Without a catalogue the roster is emptied, so no entries of the previous sort remain to be
    // looked up.
    SortTrainTypeRoster(0);
    EXPECT_EQ(g_TrainRosterCount, 0);
    EXPECT_TRUE(g_TrainRosterPos.empty());
}

TEST_F(RosterTest, OnlyTheFirst220DefinedTypesEnter)
{
    // 250 defined types with descending keys: the sort must order only the
    // first 220 of them.
    std::vector<TrainTypeRecord> records;
    for (int i = 0; i < 250; ++i)
        records.push_back(Type(1, 0, 0, 1000 - i));
    // Leaving type 10 out moves the cut by one: types 0 to 9 and 11 to 220 make the 220. Type 220
    // has the lowest key of these, 780, and so sorts first. Had all the types been sorted before
    // the cut, 249 would lead.
    records[10].m_iDefined = 2;
    Use(records);
    SortTrainTypeRoster(0);
    ASSERT_EQ(g_TrainRosterCount, 220);
    EXPECT_EQ(g_TrainRoster[0], 220) << "the last type taken sorts first";
    EXPECT_EQ(g_TrainRoster[219], 0);
    EXPECT_EQ(GetTrainRosterPos(221), -1);
    EXPECT_EQ(GetTrainRosterPos(10), -1);
    ExpectPositionsInverse();
}

}  // namespace
