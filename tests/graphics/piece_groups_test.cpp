#include <gtest/gtest.h>

#include "graphics/piece_groups.h"

// Each group of the construction menu names the first of its piece codes;
// the two groups of a pair name the same one.
TEST(PieceGroups, EachGroupNamesItsFirstPieceCode)
{
    struct Case {
        int group, code;
    } cases[] = {
        {0, 1},    {1, 3},    {2, 63},   {3, 120},  {4, 4},   {5, 4},   {6, 6},  {7, 6},  {8, 52},
        {11, 52},  {9, 53},   {12, 53},  {10, 54},  {13, 54}, {14, 121}, {15, 121},
        {-1, 0},   {16, 0},   {1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPieceGroupCode(c.group), c.code) << c.group;
    // The first code leads back to the first group of its pair.
    for (int group : {0, 1, 2, 3, 4, 6, 8, 9, 10, 14})
        EXPECT_EQ(GetPieceGroup(GetPieceGroupCode(group)), group) << group;
}
