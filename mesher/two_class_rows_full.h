// Rows of the two-class builders whose two classes hold all four corners
// (codes mask A * 16 + mask B with mask A | mask B = 0xF).
//
// Slots: 0..3 corners, 4..8 class A's crossings (edges 0-1, 1-2, 2-3, 3-0,
// split diagonal), 13..16 the corners again, 17..21 class B's crossings in the
// same order, 22..25 class B's level points.
#pragma once

#include "mesher/pattern_rows.h"

namespace mesher {

// {code, split (0: along 1-3, 1: along 0-2), crossings, first triangle, its
//  grid lines, second triangle, its grid lines, overlay, overlay outline}
inline constexpr mesher::PatternRowText kTwoClassRowsFull[] = {
    {0x78, 0, "6 7 (8) 19 20 21", "strip 7-20-8-21", "20-7", "strip 21-19-8-6", "none", "strip 21-20-19-25", "25-20"},
    {0x78, 1, "6 7 19 20", "strip 20-19-7-6", "20-7", "none", "none", "list 20-25-19", "25-20"},
    {0xB4, 0, "5 6 18 19", "none", "none", "strip 6-19-5-18", "none", "list 19-24-18", "none"},
    {0xB4, 1, "5 6 (8) 18 19 21", "strip 8-6-21-19", "none", "strip 8-21-5-18", "none", "strip 21-19-18-24", "none"},
    {0xD2, 0, "4 5 (8) 17 18 21", "strip 21-17-8-4", "4-17", "strip 21-8-18-5", "none", "strip 23-17-18-21", "17-23"},
    {0xD2, 1, "4 5 17 18", "none", "none", "strip 17-4-18-5", "4-17", "list 23-17-18", "17-23"},
    {0xE1, 0, "4 7 17 20", "strip 17-20-4-7", "7-20, 17-4", "none", "none", "list 22-20-17", "line strip 20-22-17"},
    {0xE1, 1, "4 7 (8) 17 20 21", "strip 21-20-8-7", "7-20", "strip 21-8-17-4", "17-4", "strip 22-20-17-21", "line strip 20-22-17"},
    {0x3C, 0, "5 7 (8) 18 20 21", "strip 8-7-21-20", "7-20", "strip 8-21-5-18", "none", "fan 21-20-25-24-18", "25-20"},
    {0x3C, 1, "5 7 (8) 18 20 21", "strip 8-7-21-20", "7-20", "strip 8-21-5-18", "none", "fan 21-20-25-24-18", "25-20"},
    {0x69, 0, "4 6 (8) 17 19 21", "strip 8-4-21-17", "17-4", "strip 8-21-6-19", "none", "fan 21-17-22-25-19", "line strip 25-22-17"},
    {0x69, 1, "4 6 (8) 17 19 21", "strip 8-21-6-19", "none", "strip 8-4-21-17", "17-4", "fan 21-17-22-25-19", "line strip 25-22-17"},
    {0x96, 0, "4 6 (8) 17 19 21", "strip 21-17-8-4", "4-17", "strip 21-8-19-6", "none", "fan 21-19-24-23-17", "17-23"},
    {0x96, 1, "4 6 (8) 17 19 21", "strip 21-8-19-6", "none", "strip 21-17-8-4", "4-17", "fan 21-19-24-23-17", "17-23"},
    {0xC3, 0, "5 7 (8) 18 20 21", "strip 21-20-8-7", "7-20", "strip 21-8-18-5", "none", "fan 21-18-23-22-20", "line strip 20-22-23"},
    {0xC3, 1, "5 7 (8) 18 20 21", "strip 21-20-8-7", "7-20", "strip 21-8-18-5", "none", "fan 21-18-23-22-20", "line strip 20-22-23"},
    {0x5A, 0, "4 5 6 7 17 18 19 20", "strip 4-7-17-20", "7-20, 17-4", "strip 18-19-5-6", "none", "fan 20-25-19-18-23-17", "25-20, 17-23"},
    {0x5A, 1, "4 5 6 7 17 18 19 20", "strip 20-19-7-6", "7-20", "strip 17-4-18-5", "17-4", "list 20-25-19-17-18-23", "25-20, 17-23"},
    {0xA5, 0, "4 5 6 7 17 18 19 20", "strip 17-20-4-7", "7-20, 17-4", "strip 6-19-5-18", "none", "list 22-20-17-19-24-18", "line strip 20-22-17"},
    {0xA5, 1, "4 5 6 7 17 18 19 20", "strip 20-7-19-6", "7-20", "strip 17-18-4-5", "17-4", "fan 22-20-19-24-18-17", "line strip 20-22-17"},
    {0x1E, 0, "4 7 17 20", "strip 4-7-17-20", "7-20, 17-4", "none", "none", "fan 24-23-17-20-25", "25-20, 17-23"},
    {0x1E, 1, "4 7 (8) 17 20 21", "strip 8-7-21-20", "7-20", "strip 17-4-21-8", "17-4", "fan 21-20-25-24-23-17", "25-20, 17-23"},
    {0x2D, 0, "4 5 (8) 17 18 21", "strip 17-21-4-8", "17-4", "strip 21-18-8-5", "none", "fan 21-17-22-25-24-18", "line strip 25-22-17"},
    {0x2D, 1, "4 5 17 18", "none", "none", "strip 17-18-4-5", "17-4", "fan 17-22-25-24-18", "line strip 25-22-17"},
    {0x4B, 0, "5 6 18 19", "none", "none", "strip 18-19-5-6", "none", "fan 22-25-19-18-23", "line strip 25-22-23"},
    {0x4B, 1, "5 6 (8) 18 19 21", "strip 21-19-8-6", "none", "strip 21-8-18-5", "none", "fan 21-18-23-22-25-19", "line strip 25-22-23"},
    {0x87, 0, "6 7 (8) 19 20 21", "strip 21-20-8-7", "20-7", "strip 21-8-19-6", "none", "fan 21-19-24-23-22-20", "line strip 20-22-23"},
    {0x87, 1, "6 7 19 20", "strip 20-7-19-6", "20-7", "none", "none", "fan 23-22-20-19-24", "line strip 20-22-23"},
};

}  // namespace mesher
