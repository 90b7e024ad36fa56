/*
 * Answers read-only questions about the cell map, such as which structure a cell holds, how large
 * an object is and where its centre lies, and keeps the option values and item selections. The
 * structure queries share one rule, CellRecordStructure; their wrappers differ in whether they
 * resolve the anchor first, apply the layout tests or require the cell flag. Size queries take the
 * piece type table as an argument and fall back to 1 by 1 where they need it and it is null. The
 * selection functions work on global arrays, and the row anchor links one selection call to the
 * next.
 */
#include "world/cell_queries.h"

#include <cstring>

#include "core/options.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/complex_layouts.h"
#include "world/economy_climate.h"
#include "world/factory_growth.h"
#include "world/piece_type_table.h"
#include "world/structure_records.h"

BYTE g_ItemSelection[ITEM_SELECTION_COUNT];
BYTE g_ItemGridSelection[ITEM_SELECTION_COUNT][5];
int g_ItemGridAnchor = 0;

// The lowest set bit among bits 1 to 3 wins, so state 0x06 gives 13, not 14. Bit 0 and the high
// bits are ignored, and 0 means no yard subtype applies.
int GetYardSubtype(BYTE state)
{
    if (!(state & 0x0E)) return 0;
    if (state & 0x02) return 13;
    return (state & 0x04) ? 14 : 15;
}

namespace {

bool OnMap(int x, int y, int level)
{
    return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE && level >= 0 && level < CELLMAP_LEVELS;
}

// The structure rule on one cell record; `code` and `subtype` receive the
// structure's code and (for a material yard, derived) subtype.
BOOL CellRecordStructure(const BYTE* cell, bool layoutTests, int* code, int* subtype)
{
    *code = cell[0];
    *subtype = cell[1];
    const int orientation = cell[2];
    if (*code == CELL_EMPTY || *code == CELL_CONTINUATION || GetCellCodeClass(*code) != 1) return FALSE;
    int w, h, dx, dy;
    switch (*code) {
    case CELL_FACTORY:
        // With layoutTests off the subtype and orientation are not checked; with it on, a factory
        // without a pile layout does not count. The sizes and offsets are discarded.
        return !layoutTests || GetFactoryPileLayout(*subtype, orientation, &w, &h, &dx, &dy);
    case CELL_PORT:
        return !layoutTests || GetPortPileLayout(*subtype, orientation, &w, &h, &dx, &dy);
    case CELL_MATERIAL_YARD:
        *subtype = GetYardSubtype(cell[3]);
        return *subtype != 0;
    default:
        return GetStructureCategory(*code) >= 0;
    }
}

}  // namespace

// Looks only at the given cell and does not move to the anchor. The outputs are zeroed first, so
// they are defined even for a missing map or a position off it.
BOOL GetCellStructure(CCellMap* map, int x, int y, int level, int* code, int* subtype, int* parameter)
{
    *code = *subtype = *parameter = 0;
    if (!map || !map->m_pCells || !OnMap(x, y, level)) return FALSE;
    const BYTE* cell = map->Cell(level, x, y);
    *parameter = cell[2];
    return CellRecordStructure(cell, true, code, subtype);
}

BOOL HasCellStructure(CCellMap* map, int x, int y, int level)
{
    int code, subtype, parameter;
    return GetCellStructure(map, x, y, level, &code, &subtype, &parameter);
}

BOOL IsStructureCellRecord(const BYTE* cell)
{
    int code, subtype;
    return cell && CellRecordStructure(cell, true, &code, &subtype);
}

BOOL HasAnchorCellStructure(CCellMap* map, int x, int y, int level)
{
    if (!map || !map->m_pCells || !OnMap(x, y, level)) return FALSE;
    ResolveCellAnchor(&level, &y, &x, map);
    // ResolveCellAnchor rewrites all three coordinates, so they are checked again before they
    // index the map.
    if (!OnMap(x, y, level)) return FALSE;
    int code, subtype;
    return CellRecordStructure(map->Cell(level, x, y), false, &code, &subtype);
}

BOOL GetMarkedCellStructure(CCellMap* map, int x, int y, int level, int* code, int* subtype, int* parameter)
{
    if (!GetCellStructure(map, x, y, level, code, subtype, parameter)) return FALSE;
    // The flag is looked up by x and y alone, so all levels of a column share it. A material yard
    // passes without it.
    return TestCellFlag(x, y) || *code == CELL_MATERIAL_YARD;
}

BOOL IsMarkedStructureCell(CCellMap* map, int x, int y, int level)
{
    int code, subtype, parameter;
    return GetMarkedCellStructure(map, x, y, level, &code, &subtype, &parameter);
}

int32_t ClimateWaveAt(int32_t phase, int64_t time) { return ClimateWave(time, phase, phase, phase); }

// Returns 0 both for a missing price record and for an index outside 0 to 7, so callers cannot
// tell these from a stored 0.
int32_t GetStructureFigure(int code, int subtype, int index)
{
    const StructurePriceRecord* r = GetStructurePriceRecord(code, subtype);
    return r && index >= 0 && index < 8 ? r->figures[index] : 0;
}

int GetStructureSmallFigure(int code, int subtype, int index)
{
    const StructurePriceRecord* r = GetStructurePriceRecord(code, subtype);
    return r && index >= 0 && index < 2 ? r->smallFigures[index] : 0;
}

void GetCellObjectSize(const CPieceTypeTable* types, int orientation, int code, int subtype, int* w, int* h)
{
    bool swap = false;
    switch (code) {
    case CELL_EMPTY:
    case CELL_CONTINUATION:
        *w = *h = 1;
        return;
    case CELL_STATION: {
        const PieceTypeRecord* r = types ? types->GetRecord(code, subtype) : nullptr;
        *w = r ? r->sizeX : 1;
        *h = r ? r->sizeY : 1;
        swap = true;
        break;
    }
    case CELL_FACTORY:
        *w = subtype == 0 ? 2 : subtype == 1 ? 5 : subtype == 2 ? 4 : 1;
        *h = subtype == 0 ? 2 : subtype == 1 ? 2 : subtype == 2 ? 4 : 1;
        swap = true;
        break;
    case CELL_MATERIAL_YARD:
        *w = *h = subtype >= 13 && subtype <= 15 ? subtype - 11 : 1;
        return;
    case CELL_PORT:
        *w = 5;
        *h = 3;
        swap = true;
        break;
    case CELL_AIRPORT:
        *w = 26;
        *h = 19;
        swap = true;
        break;
    // The orientation already goes into the piece size lookups, so this case returns before the
    // swap below, which would apply it a second time.
    default:
        *w = types ? GetPieceSizeX(types, code, subtype, orientation) : 1;
        *h = types ? GetPieceSizeY(types, code, subtype, orientation) : 1;
        return;
    }
    // Odd orientations are quarter turns: factory subtype 1 is 5 by 2 at orientation 0 and 2 by 5
    // at orientation 1.
    if (swap && (orientation & 1)) {
        int t = *w;
        *w = *h;
        *h = t;
    }
}

int GetCellObjectWidth(const CPieceTypeTable* types, int orientation, int code, int subtype)
{
    int w, h;
    GetCellObjectSize(types, orientation, code, subtype, &w, &h);
    return w;
}

int GetCellObjectHeight(const CPieceTypeTable* types, int orientation, int code, int subtype)
{
    int w, h;
    GetCellObjectSize(types, orientation, code, subtype, &w, &h);
    return h;
}

// Overwrites the caller's coordinates with the anchor, then shifts them for factories only.
// Variants not listed for a size stay on the anchor. For size 1, variant 0 is 5 cells wide, so x +
// 2 is its middle column.
void GetObjectCentreCell(CCellMap* map, int* x, int* y, int* level)
{
    BYTE* first = ResolveCellAnchor(level, y, x, map);
    (void)first;
    if (*level < 0) return;
    const BYTE* c = map->Cell(*level, *x, *y);
    if (c[0] != CELL_FACTORY) return;
    int size = c[1], variant = c[2];
    switch (size) {
    case 0:
        if (variant == 0) *y += 1;
        if (variant == 1) *x += 1;
        break;
    case 1:
        if (variant == 3) *y += 2;
        if (variant == 0) *x += 2;
        break;
    case 2:
        if (variant == 0) *y += 2;
        if (variant == 1) *x += 2;
        break;
    default:
        break;
    }
}

// Three linear pieces: steps 0 to 27 fall from 1.5, 28 to 55 from 1.0, and 56 to 84 from 0.5 at
// half the slope. Step 28 gives exactly 1.0 and step 84 gives 0.5 - 28/112 = 0.25. Steps outside
// the range give 1.0.
float ZoomLevelToScale(int step)
{
    const float kStep = 0.017857144f;  // 1 / 56
    if (step >= 0 && step <= 27) return 1.5f - float(step) * kStep;
    if (step >= 28 && step <= 55) return 1.0f - float(step - 28) * kStep;
    if (step >= 56 && step <= 84) return 0.5f - float(step - 56) * (kStep / 2.0f);
    return 1.0f;
}

void RotateCellToView(int rotation, int* x, int* y)
{
    // The mask keeps the table index within 0 to 3, so a rotation of 4 acts as 0 and -1 as 3. The
    // old coordinates are passed by value, so writing one output cannot disturb the other input.
    g_RotateViewCoord[rotation & 3](*x, *y, x, y);
}

namespace {
bool ValidOption(int n) { return n >= 0 && n < OPTION_COUNT; }
}  // namespace

int ToggleOption(int n)
{
    if (!ValidOption(n)) return 0;
    // Flips only the lowest bit, so an option holding 2 becomes 3 rather than 0.
    g_OptionBlock[n].value ^= 1;
    return g_OptionBlock[n].value;
}

void SetOptionValue(int n, int v)
{
    if (ValidOption(n)) g_OptionBlock[n].value = v;
}

int GetOptionValue(int n) { return ValidOption(n) ? g_OptionBlock[n].value : 0; }
int GetOptionPosition(int n) { return ValidOption(n) ? g_OptionBlock[n].position : 0; }

void SetOptionSecondValue(int n, int v)
{
    if (ValidOption(n)) g_OptionBlock[n].second = v;
}

int GetOptionSecondValue(int n) { return ValidOption(n) ? g_OptionBlock[n].second : 0; }

void ClearItemSelection() { std::memset(g_ItemSelection, 0, sizeof g_ItemSelection); }
void ClearItemGridSelection() { std::memset(g_ItemGridSelection, 0, sizeof g_ItemGridSelection); }

void SetItemGridRow(int row, BYTE value)
{
    if (row < 0 || row >= ITEM_SELECTION_COUNT) return;
    std::memset(g_ItemGridSelection[row], value, 5);
}

void SetItemGridRowIfOption(int row, BYTE value)
{
    if (GetOptionValue(25)) SetItemGridRow(row, value);
}

// Shift takes precedence over ctrl. It adds the whole range between anchor and row, in either
// direction, without clearing other rows or moving the anchor: anchor 5 and row 2 select rows 2 to
// 5. Only a plain selection moves the anchor, which starts at row 0.
void SelectItemGridRow(int row, int shift, int ctrl)
{
    if (row < 0 || row >= ITEM_SELECTION_COUNT) return;
    if (shift) {
        int lo = g_ItemGridAnchor < row ? g_ItemGridAnchor : row;
        int hi = g_ItemGridAnchor < row ? row : g_ItemGridAnchor;
        for (int r = lo; r <= hi; ++r) SetItemGridRow(r, 1);
    } else if (ctrl) {
        // The first column stands for the whole row when deciding which way to toggle; all five
        // columns then get the same value.
        SetItemGridRow(row, g_ItemGridSelection[row][0] ? 0 : 1);
    } else {
        ClearItemGridSelection();
        SetItemGridRow(row, 1);
        g_ItemGridAnchor = row;
    }
}
