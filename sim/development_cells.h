// Small cell-map helpers shared by the station development's files: map
// bounds, the ground level of a land cell, the object cell standing there
// (continuation cells resolved to their anchor) and the station records.
#pragma once

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/station_table.h"

namespace devcells {

inline bool OnMap(int x, int y) { return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE; }

inline bool HasMap() { return g_pCellMap && g_pCellMap->m_pCells; }

inline int LandLevel(int x, int y) { return GetLandGroundLevel(x, y); }

// The cell at (x, y, layer); nullptr off the map or without a cell map.
inline BYTE* CellAt(int layer, int x, int y)
{
    if (!HasMap() || !OnMap(x, y) || layer < 0 || layer >= CELLMAP_LEVELS) return nullptr;
    return g_pCellMap->Cell(layer, x, y);
}

// The cell at (x, y) on its land level.
inline BYTE* GroundCell(int x, int y) { return CellAt(LandLevel(x, y), x, y); }

// A continuation cell moved to its anchor on the same layer (x, y follow);
// any other cell is returned as it is.
inline BYTE* ResolveContinuation(int layer, int* x, int* y)
{
    BYTE* cell = CellAt(layer, *x, *y);
    if (cell && cell[0] == CELL_CONTINUATION) {
        const int ax = *x + cell[4], ay = *y + cell[5];
        BYTE* anchor = CellAt(layer, ax, ay);
        if (!anchor) return nullptr;
        *x = ax;
        *y = ay;
        return anchor;
    }
    return cell;
}

inline bool IsCrossing(const BYTE* cell) { return cell && cell[0] == CELL_RAIL && cell[1] >= 52 && cell[1] <= 54; }
inline bool IsRoadLike(const BYTE* cell) { return cell && (cell[0] == CELL_ROAD || IsCrossing(cell)); }

inline bool StationInUse(const StationRecord* s) { return s && (s->flags & 1) != 0; }

inline StationRecord* StationSlot(int slot) { return GetStationRecord(g_StationTable, slot); }

// The in-use station anchored at (x, y, layer), or nullptr.
inline StationRecord* StationAnchoredAt(int x, int y, int layer)
{
    if (!g_StationTable) return nullptr;
    StationRecord* s = FindStation(g_StationTable, x, y, layer);
    return StationInUse(s) ? s : nullptr;
}

// The orientation byte of a station's anchor cell (0..3).
inline int StationOrientation(const StationRecord* s)
{
    const BYTE* cell = s ? CellAt(s->layer, s->x, s->y) : nullptr;
    return cell ? cell[2] & 3 : 0;
}

}  // namespace devcells
