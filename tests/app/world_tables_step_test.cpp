/*
 * Runs three world creation steps, found by name in the step list, and checks the tables they
 * leave in the globals. The steps run in list order, and the test frees the tables itself at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/game_main.h"
#include "core/engine.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/station_timetables.h"

namespace {

// Compares the text rather than the pointers; null when no step has the name.
const WorldStep* FindStep(const char* name)
{
    for (const WorldStep& s : g_WorldSteps)
        if (std::string(s.name) == name)
            return &s;
    return nullptr;
}

TEST(WorldTablesStep, StepsEightToTenMakeAndResetTheTables)
{
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"track-point table", 7}, {"station table", 8}, {"station timetables", 9}};
    for (const Case& c : cases) {
        const WorldStep* step = FindStep(c.name);
        ASSERT_NE(step, nullptr) << c.name;
        ASSERT_NE(step->create, nullptr) << c.name;
        // Indexes count from 0, so the eighth step is 7.
        EXPECT_EQ(step - g_WorldSteps, c.index) << c.name;
        EXPECT_TRUE(step->create()) << c.name;
    }
    ASSERT_NE(g_PointTable, nullptr);
    ASSERT_NE(g_StationTable, nullptr);
    ASSERT_NE(g_StationTimetables, nullptr);
    EXPECT_EQ(CountFreePointRecords(g_PointTable), 500);
    EXPECT_EQ(CountFreeStations(g_StationTable), 100);
    EXPECT_STREQ(g_StationTable->m_pRecords[99].name, "Station");
    // Record 99 is the last of the 100 stations, so the reset reached the table's end.
    EXPECT_EQ(TestTimetableMinute(1, 0, 0, GetTimetableRecord(g_StationTimetables, 99), 59), 1);
    EXPECT_EQ(g_TimetableSingleTrack, 1);

    // The globals are cleared after the deletes so that no later test meets a dangling pointer.
    delete g_StationTimetables;
    delete g_StationTable;
    delete g_PointTable;
    g_StationTimetables = nullptr;
    g_StationTable = nullptr;
    g_PointTable = nullptr;
}

}  // namespace
