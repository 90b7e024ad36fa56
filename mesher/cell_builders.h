// The terrain cell builders: the frame that prepares a cut cell, the 15
// single-class builders, their 15 hit-test visitors and the 50 two-class
// builders.
//
// All builders are one interpreter over constant rows (single_class_rows.h,
// two_class_rows_*.h), compiled at build time into 16-bit index lists. The
// named entry points are what the map view calls; each hands its row to the
// interpreter.
#pragma once

#include <cstdint>
#include <span>

#include "mesher/cell_mesh.h"
#include "mesher/pattern_table.h"

namespace mesher {

// ---- the frame the map view calls per cut cell ----

// Base texture class of a cut cell: class 6 in the pass that draws the
// ground below ground level 2, else the land cell's class with the
// directional classes 2..5 turned by the view rotation.
int TurnBaseClass(int landClass, int rotation);

// Chooses and runs the builder of a cell whose masks, levels, level quads,
// corner heights and points, split, triangle, variation and highlight the
// view has filled. `lowGroundPass`: the pass drawing the ground below ground
// level 2 (base class 6); `overlaySwitch`: the view's overlay switch.
// Returns FALSE when neither mask is set: the view draws the whole cell.
BOOL DrawCutCell(CellMeshContext& ctx, int rotation, BOOL lowGroundPass, BOOL overlaySwitch, int X, int Y);

// Single class: shade bytes, corners 0..3 (positions and texture
// coordinates), level points 9..12 from m_pLevelQuad, then the builder of the
// mask; a mask outside 0x1..0xF draws nothing.
void DrawCellPattern(CellMeshContext& ctx, int level, int mask, int X, int Y);
// Two classes: corners 0..3 and their copies 13..16, level points 9..12 and
// 22..25, texture coordinates, shade bytes of the levels, then the builder of
// m_byMaskA * 16 + m_byMaskB; any other code draws nothing. The shade bytes
// of the corners (0..3, 13..16) are the caller's.
void DrawCellPattern2(CellMeshContext& ctx, int X, int Y);
// Hit test of a single-class cell: prepares shade bytes and positions (no
// texture coordinates) and runs the visitor of the mask; mask 0 (or any
// other mask without a visitor) answers 0.
int VisitCellPattern(CellMeshContext& ctx, int level, int mask, int X, int Y, int px, int py,
                     CellVisitCallback callback);

// ---- dispatch by mask / code ----

// Builder of a prepared single-class cell; FALSE when the mask has none.
BOOL DrawCellPatternByMask(CellMeshContext& ctx, int mask, int X, int Y);
// Visitor of a prepared single-class cell; 0 when the mask has none.
int VisitCellPatternByMask(CellMeshContext& ctx, int mask, int X, int Y, CellVisitCallback callback,
                           int px, int py);
// Builder of a prepared two-class cell; FALSE when the code has no rows.
BOOL DrawCellPattern2ByCode(CellMeshContext& ctx, int code, int X, int Y);

// ---- the rows ----

std::span<const CompiledRow> SingleClassRows();
std::span<const CompiledRow> TwoClassRows();
const CompiledRow* FindSingleClassRow(int mask, int split);
const CompiledRow* FindTwoClassRow(int code, int split);

// Runs one row on a prepared context: makes its crossings, moves the slots it
// draws to the screen and draws (visit: hands each polygon to the callback
// instead, without texture coordinates or lines, and returns the first
// non-zero answer).
void RunRow(CellMeshContext& ctx, const CompiledRow& row, int X, int Y);
int VisitRow(CellMeshContext& ctx, const CompiledRow& row, int X, int Y, CellVisitCallback callback,
             int px, int py);

// ---- the named builders ----

#define TB_MESHER_SINGLE_MASKS(X) \
    X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(A) X(B) X(C) X(D) X(E) X(F)

#define TB_MESHER_TWO_CLASS_CODES(X)                                                               \
    X(12) X(14) X(16) X(18) X(1A) X(1C) X(1E) X(21) X(24) X(25) X(28) X(29) X(2C) X(2D) X(34)     \
    X(38) X(3C) X(41) X(42) X(43) X(48) X(49) X(4A) X(4B) X(52) X(58) X(5A) X(61) X(68) X(69)     \
    X(78) X(81) X(82) X(83) X(84) X(85) X(86) X(87) X(92) X(94) X(96) X(A1) X(A4) X(A5) X(B4)     \
    X(C1) X(C2) X(C3) X(D2) X(E1)

#define TB_MESHER_DECLARE_SINGLE(m)                                                           \
    inline void DrawCellPattern_##m(CellMeshContext& ctx, int X, int Y)                     \
    {                                                                                         \
        DrawCellPatternByMask(ctx, 0x##m, X, Y);                                              \
    }                                                                                         \
    inline int VisitCellPattern_##m(CellMeshContext& ctx, int X, int Y, CellVisitCallback cb, \
                                    int px, int py)                                           \
    {                                                                                         \
        return VisitCellPatternByMask(ctx, 0x##m, X, Y, cb, px, py);                          \
    }
TB_MESHER_SINGLE_MASKS(TB_MESHER_DECLARE_SINGLE)
#undef TB_MESHER_DECLARE_SINGLE

#define TB_MESHER_DECLARE_TWO(c)                                          \
    inline void DrawCellPattern2_##c(CellMeshContext& ctx, int X, int Y) \
    {                                                                     \
        DrawCellPattern2ByCode(ctx, 0x##c, X, Y);                         \
    }
TB_MESHER_TWO_CLASS_CODES(TB_MESHER_DECLARE_TWO)
#undef TB_MESHER_DECLARE_TWO

}  // namespace mesher
