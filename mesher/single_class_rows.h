// Rows of the single-class builders, one per mask 0x1..0xF and split.
//
// Slots: 0..3 corners, 4..7 crossings on the edges 0-1, 1-2, 2-3, 3-0, 8 the
// crossing on the split diagonal, 9..12 the class's level points.
#pragma once

#include "mesher/pattern_rows.h"

namespace mesher {

// {mask, split, crossings, first triangle, its grid lines, second triangle,
//  its grid lines, overlay, overlay outline}
inline constexpr PatternRowText kSingleClassRows[] = {
    // Split along 1-3: first triangle (0, 3, 1), second (1, 3, 2).
    {0x1, 0, "4 7", "strip 7-3-4-1", "7-3, 4-1", "list 3-2-1", "none", "list 9-7-4", "line strip 7-9-4"},
    {0x2, 0, "4 5 8", "strip 4-0-8-3", "line strip 3-0-4", "strip 5-8-2-3", "none", "strip 4-8-10-5", "4-10"},
    {0x3, 0, "5 7 8", "list 8-7-3", "3-7", "strip 8-3-5-2", "none", "fan 8-5-10-9-7", "line strip 7-9-10"},
    {0x4, 0, "5 6", "list 0-3-1", "line strip 3-0-1", "strip 3-6-1-5", "none", "list 6-11-5", "none"},
    {0x5, 0, "4 5 6 7", "strip 7-3-4-1", "3-7, 4-1", "strip 3-6-1-5", "none", "list 9-7-4-5-6-11", "line strip 7-9-4"},
    {0x6, 0, "4 6 8", "strip 8-4-3-0", "line strip 3-0-4", "list 8-3-6", "none", "fan 8-6-11-10-4", "4-10"},
    {0x7, 0, "6 7 8", "list 7-3-8", "3-7", "list 8-3-6", "none", "fan 10-9-7-8-6-11", "line strip 7-9-10"},
    {0x8, 0, "6 7 8", "strip 7-8-0-1", "line strip 7-0-1", "strip 8-6-1-2", "none", "strip 7-12-8-6", "12-7"},
    {0x9, 0, "4 6 8", "list 8-1-4", "4-1", "strip 8-6-1-2", "none", "fan 8-4-9-12-6", "line strip 12-9-4"},
    {0xA, 0, "4 5 6 7", "list 0-7-4", "line strip 7-0-4", "list 5-6-2", "none", "fan 12-6-5-10-4-7", "12-7, 4-10"},
    {0xB, 0, "5 6", "none", "none", "list 5-6-2", "none", "fan 9-12-6-5-10", "line strip 12-9-10"},
    {0xC, 0, "5 7 8", "strip 8-1-7-0", "line strip 7-0-1", "list 8-5-1", "none", "fan 8-7-12-11-5", "12-7"},
    {0xD, 0, "4 5 8", "list 8-1-4", "4-1", "list 8-5-1", "none", "fan 8-4-9-12-11-5", "line strip 12-9-4"},
    {0xE, 0, "4 7", "list 0-7-4", "line strip 7-0-4", "none", "none", "fan 11-10-4-7-12", "12-7, 4-10"},
    {0xF, 0, "none", "none", "none", "none", "none", "strip 9-12-10-11", "line strip 12-9-10"},
    // Split along 0-2: first triangle (0, 3, 2), second (0, 2, 1).
    {0x1, 1, "4 7 8", "strip 8-7-2-3", "3-7", "strip 8-2-4-1", "4-1", "strip 7-8-9-4", "line strip 7-9-4"},
    {0x2, 1, "4 5", "list 0-3-2", "0-3", "strip 4-0-5-2", "0-4", "list 4-5-10", "4-10"},
    {0x3, 1, "5 7 8", "strip 8-7-2-3", "3-7", "list 8-2-5", "none", "fan 8-5-10-9-7", "line strip 7-9-10"},
    {0x4, 1, "5 6 8", "strip 0-3-8-6", "3-0", "strip 0-8-1-5", "0-1", "strip 8-6-5-11", "none"},
    {0x5, 1, "4 5 6 7", "list 7-3-6", "3-7", "list 4-5-1", "4-1", "fan 9-7-6-11-5-4", "line strip 7-9-4"},
    {0x6, 1, "4 6 8", "strip 8-0-6-3", "3-0", "list 8-4-0", "0-4", "fan 8-6-11-10-4", "4-10"},
    {0x7, 1, "6 7", "list 7-3-6", "3-7", "none", "none", "fan 10-9-7-6-11", "line strip 7-9-10"},
    {0x8, 1, "6 7", "strip 7-6-0-2", "7-0", "list 0-2-1", "0-1", "list 7-12-6", "12-7"},
    {0x9, 1, "4 6 8", "list 8-6-2", "none", "strip 8-2-4-1", "4-1", "fan 8-4-9-12-6", "line strip 12-9-4"},
    {0xA, 1, "4 5 6 7", "strip 7-6-0-2", "7-0", "strip 0-2-4-5", "0-4", "list 7-12-6-4-5-10", "12-7, 4-10"},
    {0xB, 1, "5 6 8", "list 8-6-2", "none", "list 8-2-5", "none", "fan 8-5-10-9-12-6", "line strip 12-9-10"},
    {0xC, 1, "5 7 8", "list 8-0-7", "7-0", "strip 0-8-1-5", "0-1", "fan 8-7-12-11-5", "12-7"},
    {0xD, 1, "4 5", "none", "none", "list 4-5-1", "4-1", "fan 12-11-5-4-9", "line strip 12-9-4"},
    {0xE, 1, "4 7 8", "list 0-7-8", "0-7", "list 0-8-4", "0-4", "fan 8-7-12-11-10-4", "12-7, 4-10"},
    {0xF, 1, "none", "none", "none", "none", "none", "strip 9-12-10-11", "line strip 12-9-10"},
};

}  // namespace mesher
