// The built-in scenario table's rows and the names of the new-game files.
#include <gtest/gtest.h>

#include "world/scenario_start.h"

namespace {

// Indices 0, 2 and 3 give their own row, larger ones such as 7 and 12 give row 3, and -1 gives row
// 0. The file name keeps the index itself, in two digits.
TEST(ScenarioTable, RowsOfAnIndexAndNewGameFileNames)
{
    struct Case {
        int index, row;
        const char* file;
    } const cases[] = {{0, 0, "Data\\NewGame\\QZ-NewGame00.qzd"},
                       {2, 2, "Data\\NewGame\\QZ-NewGame02.qzd"},
                       {3, 3, "Data\\NewGame\\QZ-NewGame03.qzd"},
                       {7, 3, "Data\\NewGame\\QZ-NewGame07.qzd"},
                       {12, 3, "Data\\NewGame\\QZ-NewGame12.qzd"},
                       {-1, 0, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScenarioRowOf(c.index), c.row) << c.index;
        // Index -1 has its row checked but no name.
        if (c.file) { EXPECT_EQ(BuildNewGameFileName(c.index), c.file) << c.index; }
    }
}

}  // namespace
