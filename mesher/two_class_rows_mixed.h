// Builder rows of the two-class cells in which some corners keep the base
// class: two corners in class A and one in class B, one in class A and two in
// class B, one corner in each class.
//
// One row per code and split (split 0: along 1-3, m_iDiagonal 0; split 1:
// along 0-2), in the order code, split, crossings made, first triangle's
// polygon, its grid segments, second triangle's polygon, its grid segments,
// overlay, overlay outline. The cells keep the draw lists' own notation:
// "strip a-b-..", "fan a-b-..", "list a-b-c[-..]" (3 slots per triangle) or
// "none" for polygons; "a-b", "a-b, c-d", "line strip a-b-c" or "none" for
// line groups. A crossing written in parentheses is made only while the two
// levels differ.
//
// Points the interpreter has to keep in mind with these rows:
// - The crossings column lists slots, not the order of making them. In the
//   rows with two class A corners the diagonal crossing "(8)" is written last,
//   after class B's slots ("5 7 18 19 21 (8)"); elsewhere it stands in slot
//   order. The making order is the same for every row: class A's edge
//   crossings, class B's edge crossings, class B's diagonal crossing (21),
//   then, only while the levels differ, class A's diagonal crossing (8).
// - The overlay of a lone class B corner that lies on the split diagonal is
//   a strip of two triangles. Most of these rows split it along the line
//   between class B's two edge crossings ("strip 21-19-18-24"), not along the
//   diagonal; when the ground bends inward at the diagonal crossing the
//   triangle through that crossing lies outside class B's region and the
//   overlay covers a thin sliver of the base band there (twice). Rows 0x12
//   and 0x18 on the split through their B corner split it along the diagonal
//   instead ("strip 17-21-23-18", "strip 20-25-21-19") and cover the region
//   exactly. The rows are drawn as they stand either way.
// - Segment direction inside a line group varies between rows ("20-25" and
//   "25-20"); it is drawn as written.
#pragma once

#include "mesher/pattern_rows.h"

namespace mesher {

inline constexpr PatternRowText kTwoClassRowsMixed[] = {
    // Two corners in class A, one in class B.
    {0x34, 0, "5 7 18 19 (8)", "list 8-3-7", "7-3", "fan 8-5-18-19-3", "none", "list 19-24-18", "none"},
    {0x34, 1, "5 7 18 19 21 (8)", "fan 8-7-3-19-21", "7-3", "strip 8-21-5-18", "none", "strip 21-19-18-24", "none"},
    {0x38, 0, "5 7 19 20 21 (8)", "strip 7-20-8-21", "20-7", "fan 21-19-2-5-8", "none", "strip 21-20-19-25", "25-20"},
    {0x38, 1, "5 7 19 20 (8)", "fan 8-2-19-20-7", "20-7", "list 5-8-2", "none", "list 20-25-19", "25-20"},
    {0x52, 0, "4 5 6 7 17 18 21", "fan 4-17-21-3-7", "3-7, 4-17", "fan 21-3-6-5-18", "none", "strip 23-17-18-21", "17-23"},
    {0x52, 1, "4 5 6 7 17 18", "list 7-3-6", "3-7", "strip 17-4-18-5", "4-17", "list 17-18-23", "17-23"},
    {0x58, 0, "4 5 6 7 19 20 21", "fan 4-1-21-20-7", "7-20, 4-1", "fan 21-19-6-5-1", "none", "strip 21-20-19-25", "25-20"},
    {0x58, 1, "4 5 6 7 19 20", "strip 7-20-6-19", "7-20", "list 4-5-1", "4-1", "list 20-25-19", "25-20"},
    {0x61, 0, "4 6 17 20 (8)", "fan 8-4-17-20-3", "3-20, 17-4", "list 8-3-6", "none", "list 17-22-20", "line strip 20-22-17"},
    {0x61, 1, "4 6 17 20 21 (8)", "fan 21-20-3-6-8", "3-20", "strip 21-8-17-4", "17-4", "strip 22-20-17-21", "line strip 20-22-17"},
    {0x68, 0, "4 6 19 20 21 (8)", "fan 0-20-21-8-4", "line strip 20-0-4", "strip 21-19-8-6", "none", "strip 21-20-19-25", "25-20"},
    {0x68, 1, "4 6 19 20 (8)", "fan 0-20-19-6-8", "20-0", "list 0-8-4", "0-4", "list 20-25-19", "25-20"},
    {0x92, 0, "4 6 17 18 21 (8)", "strip 17-4-21-8", "4-17", "fan 21-8-6-2-18", "none", "strip 23-17-18-21", "17-23"},
    {0x92, 1, "4 6 17 18 (8)", "list 8-6-2", "none", "fan 17-4-8-2-18", "4-17", "list 23-17-18", "17-23"},
    {0x94, 0, "4 6 18 19 (8)", "list 4-8-1", "4-1", "fan 8-6-19-18-1", "none", "list 18-19-24", "none"},
    {0x94, 1, "4 6 18 19 21 (8)", "strip 21-19-8-6", "none", "fan 4-1-18-21-8", "4-1", "strip 21-19-18-24", "none"},
    {0xA1, 0, "4 5 6 7 17 20", "strip 17-20-4-7", "7-20, 17-4", "list 6-2-5", "none", "list 22-20-17", "line strip 20-22-17"},
    {0xA1, 1, "4 5 6 7 17 20 21", "fan 21-20-7-6-2", "7-20", "fan 21-2-5-4-17", "17-4", "strip 22-20-17-21", "line strip 20-22-17"},
    {0xA4, 0, "4 5 6 7 18 19", "list 0-7-4", "line strip 7-0-4", "strip 6-19-5-18", "none", "list 19-24-18", "none"},
    {0xA4, 1, "4 5 6 7 18 19 21", "fan 0-7-6-19-21", "7-0", "fan 0-21-18-5-4", "0-4", "strip 21-19-18-24", "none"},
    {0xC1, 0, "5 7 17 20 (8)", "fan 17-20-7-8-1", "7-20, 17-1", "list 1-8-5", "none", "list 17-22-20", "line strip 20-22-17"},
    {0xC1, 1, "5 7 17 20 21 (8)", "strip 21-20-8-7", "7-20", "fan 21-8-5-1-17", "17-1", "strip 22-20-17-21", "line strip 20-22-17"},
    {0xC2, 0, "5 7 17 18 21 (8)", "fan 17-0-7-8-21", "line strip 7-0-17", "strip 21-8-18-5", "none", "strip 23-17-18-21", "17-23"},
    {0xC2, 1, "5 7 17 18 (8)", "list 0-7-8", "7-0", "fan 17-0-8-5-18", "0-17", "list 23-17-18", "17-23"},
    // One corner in class A, two in class B.
    {0x16, 0, "4 7 17 19 21", "fan 4-7-3-21-17", "7-3, 4-17", "list 21-3-19", "none", "fan 21-19-24-23-17", "17-23"},
    {0x16, 1, "4 7 (8) 17 19 21", "fan 8-7-3-19-21", "7-3", "strip 21-17-8-4", "4-17", "fan 21-19-24-23-17", "17-23"},
    {0x1A, 0, "4 7 17 18 19 20", "strip 4-7-17-20", "7-20, 4-17", "list 18-19-2", "none", "fan 17-20-25-19-18-23", "25-20, 17-23"},
    {0x1A, 1, "4 7 (8) 17 18 19 20", "fan 8-7-20-19-2", "7-20", "fan 4-8-2-18-17", "4-17", "list 20-25-19-17-18-23", "25-20, 17-23"},
    {0x1C, 0, "4 7 18 20 21", "fan 7-4-1-21-20", "7-20, 4-1", "list 1-21-18", "none", "fan 21-20-25-24-18", "25-20"},
    {0x1C, 1, "4 7 (8) 18 20 21", "strip 7-20-8-21", "7-20", "fan 4-1-18-21-8", "4-1", "fan 21-20-25-24-18", "25-20"},
    {0x25, 0, "4 5 (8) 17 18 19 20", "fan 17-20-3-8-4", "20-3, 17-4", "fan 8-3-19-18-5", "none", "list 22-20-17-18-19-24", "line strip 20-22-17"},
    {0x25, 1, "4 5 17 18 19 20", "list 20-3-19", "20-3", "strip 4-17-5-18", "17-4", "fan 17-22-20-19-24-18", "line strip 20-22-17"},
    {0x29, 0, "4 5 (8) 17 19 21", "strip 4-17-8-21", "17-4", "fan 8-21-19-2-5", "none", "fan 21-17-22-25-19", "line strip 25-22-17"},
    {0x29, 1, "4 5 17 19 21", "list 21-19-2", "none", "fan 4-17-21-2-5", "17-4", "fan 21-17-22-25-19", "line strip 25-22-17"},
    {0x2C, 0, "4 5 (8) 18 20 21", "fan 4-0-20-21-8", "line strip 20-0-4", "strip 8-21-5-18", "none", "fan 21-20-25-24-18", "25-20"},
    {0x2C, 1, "4 5 18 20 21", "list 0-21-20", "20-0", "fan 4-0-21-18-5", "0-4", "fan 21-20-25-24-18", "25-20"},
    {0x43, 0, "5 6 18 20 21", "list 20-3-21", "3-20", "fan 21-3-6-5-18", "none", "fan 21-18-23-22-20", "line strip 20-22-23"},
    {0x43, 1, "5 6 (8) 18 20 21", "fan 21-20-3-6-8", "3-20", "strip 21-8-18-5", "none", "fan 21-18-23-22-20", "line strip 20-22-23"},
    {0x49, 0, "5 6 17 19 21", "list 17-21-1", "17-1", "fan 21-19-6-5-1", "none", "fan 21-17-22-25-19", "line strip 25-22-17"},
    {0x49, 1, "5 6 (8) 17 19 21", "strip 21-19-8-6", "none", "fan 21-8-5-1-17", "17-1", "fan 21-17-22-25-19", "line strip 25-22-17"},
    {0x4A, 0, "5 6 17 18 19 20", "list 0-17-20", "line strip 20-0-17", "strip 18-19-5-6", "none", "fan 17-20-25-19-18-23", "25-20, 17-23"},
    {0x4A, 1, "5 6 (8) 17 18 19 20", "fan 0-20-19-6-8", "20-0", "fan 0-8-5-18-17", "0-17", "list 20-25-19-17-18-23", "25-20, 17-23"},
    {0x83, 0, "6 7 (8) 18 20 21", "strip 20-7-21-8", "7-20", "fan 21-8-6-2-18", "none", "fan 21-18-23-22-20", "line strip 20-22-23"},
    {0x83, 1, "6 7 18 20 21", "fan 21-20-7-6-2", "7-20", "list 21-2-18", "none", "fan 21-18-23-22-20", "line strip 20-22-23"},
    {0x85, 0, "6 7 (8) 17 18 19 20", "fan 17-20-7-8-1", "7-20, 17-1", "fan 8-6-19-18-1", "none", "list 22-20-17-19-24-18", "line strip 20-22-17"},
    {0x85, 1, "6 7 17 18 19 20", "strip 20-7-19-6", "7-20", "list 17-18-1", "17-1", "fan 17-22-20-19-24-18", "line strip 20-22-17"},
    {0x86, 0, "6 7 (8) 17 19 21", "fan 21-17-0-7-8", "line strip 7-0-17", "strip 21-19-8-6", "none", "fan 21-19-24-23-17", "17-23"},
    {0x86, 1, "6 7 17 19 21", "fan 21-0-7-6-19", "7-0", "list 0-21-17", "0-17", "fan 21-19-24-23-17", "17-23"},
    // One corner in each class.
    {0x12, 0, "4 7 17 18 21", "fan 17-4-7-3-21", "3-7, 4-17", "strip 21-3-18-2", "none", "strip 17-21-23-18", "17-23"},
    {0x12, 1, "4 7 (8) 17 18", "strip 8-7-2-3", "7-3", "strip 17-4-18-8-2", "4-17", "list 17-18-23", "17-23"},
    {0x14, 0, "4 7 18 19", "strip 7-3-4-1", "7-3, 4-1", "strip 1-3-18-19", "none", "list 18-19-24", "none"},
    {0x14, 1, "4 7 (8) 18 19 21", "fan 8-7-3-19-21", "7-3", "fan 4-8-21-18-1", "4-1", "strip 21-19-18-24", "none"},
    {0x18, 0, "4 7 19 20 21", "fan 1-4-7-20-21", "7-20, 4-1", "strip 21-19-1-2", "none", "strip 20-25-21-19", "20-25"},
    {0x18, 1, "4 7 (8) 19 20", "fan 7-20-19-2-8", "7-20", "strip 4-8-1-2", "4-1", "list 20-25-19", "20-25"},
    {0x21, 0, "4 5 (8) 17 20", "fan 8-4-17-20-3", "3-20, 17-4", "strip 8-3-5-2", "none", "list 22-20-17", "line strip 20-22-17"},
    {0x21, 1, "4 5 17 20 21", "strip 21-20-2-3", "3-20", "fan 21-2-5-4-17", "17-4", "strip 22-17-20-21", "line strip 20-22-17"},
    {0x24, 0, "4 5 (8) 18 19", "strip 0-3-4-8", "line strip 3-0-4", "fan 8-3-19-18-5", "none", "list 18-19-24", "none"},
    {0x24, 1, "4 5 18 19 21", "strip 21-0-19-3", "3-0", "fan 4-0-21-18-5", "0-4", "strip 21-19-18-24", "none"},
    {0x28, 0, "4 5 (8) 19 20 21", "fan 21-8-4-0-20", "line strip 20-0-4", "fan 21-19-2-5-8", "none", "strip 21-20-19-25", "25-20"},
    {0x28, 1, "4 5 19 20", "strip 0-20-2-19", "20-0", "strip 0-2-4-5", "0-4", "list 20-25-19", "25-20"},
    {0x41, 0, "5 6 17 20", "strip 1-17-3-20", "3-20, 17-1", "strip 1-3-5-6", "none", "list 22-20-17", "line strip 20-22-17"},
    {0x41, 1, "5 6 (8) 17 20 21", "fan 8-21-20-3-6", "3-20", "fan 1-17-21-8-5", "17-1", "strip 22-20-17-21", "line strip 20-22-17"},
    {0x42, 0, "5 6 17 18 21", "strip 21-17-3-0", "line strip 3-0-17", "fan 5-18-21-3-6", "none", "strip 23-17-18-21", "17-23"},
    {0x42, 1, "5 6 (8) 17 18", "strip 0-3-8-6", "3-0", "fan 17-0-8-5-18", "0-17", "list 23-17-18", "17-23"},
    {0x48, 0, "5 6 19 20 21", "strip 0-20-1-21", "line strip 20-0-1", "fan 21-19-6-5-1", "none", "strip 21-20-19-25", "25-20"},
    {0x48, 1, "5 6 (8) 19 20", "fan 8-0-20-19-6", "20-0", "strip 1-0-5-8", "0-1", "list 20-25-19", "25-20"},
    {0x81, 0, "6 7 (8) 17 20", "fan 8-1-17-20-7", "7-20, 17-1", "strip 2-1-6-8", "none", "list 22-20-17", "line strip 20-22-17"},
    {0x81, 1, "6 7 17 20 21", "fan 2-21-20-7-6", "7-20", "strip 17-21-1-2", "17-1", "strip 22-20-17-21", "line strip 20-22-17"},
    {0x82, 0, "6 7 (8) 17 18 21", "fan 0-7-8-21-17", "line strip 7-0-17", "fan 21-8-6-2-18", "none", "strip 23-17-18-21", "17-23"},
    {0x82, 1, "6 7 17 18", "strip 0-7-2-6", "7-0", "strip 17-0-18-2", "0-17", "list 17-18-23", "17-23"},
    {0x84, 0, "6 7 (8) 18 19", "strip 0-7-1-8", "line strip 7-0-1", "fan 19-18-1-8-6", "none", "list 18-19-24", "none"},
    {0x84, 1, "6 7 18 19 21", "fan 0-7-6-19-21", "7-0", "strip 0-21-1-18", "0-1", "strip 21-19-18-24", "none"},
};

}  // namespace mesher
