// Small queries of the map for the economy code: the structure standing on
// a cell and whether the company owns it, object sizes and centres, yard
// piles, the zoom scale of a zoom step, the view-rotation turn of a
// cell, accessors of the option block, and the selection flags of the
// windows' item grids.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CCellMap;
class CPieceTypeTable;

// Yard subtype of a material-yard cell from its byte 3: 0 without a pile
// block, 13 (bit 1), 14 (bit 2) or 15.
int GetYardSubtype(BYTE state);

// The structure on cell (x, y) of a level: code, subtype and parameter are
// bytes 0, 1 and 2 of the cell. A structure is a cell of the structure code
// class that is a factory or port head with a pile layout, a material yard
// with a pile block on it (the block's subtype 13..15 is returned as the
// subtype), or a building of a subsidiary category. FALSE (outputs 0) off
// the map.
BOOL GetCellStructure(CCellMap* map, int x, int y, int level, int* code, int* subtype, int* parameter);
// The same answer without the outputs.
BOOL HasCellStructure(CCellMap* map, int x, int y, int level);
// The same rule on a cell record already read.
BOOL IsStructureCellRecord(const BYTE* cell);
// Moves to the object's anchor first and then applies the rule without the
// factory and port layout tests.
BOOL HasAnchorCellStructure(CCellMap* map, int x, int y, int level);

// A structure that belongs to the company: one is found and the cell is
// marked in the cell flag map or is a material yard.
BOOL IsMarkedStructureCell(CCellMap* map, int x, int y, int level);
BOOL GetMarkedCellStructure(CCellMap* map, int x, int y, int level, int* code, int* subtype, int* parameter);

// Footprint of an object: codes 0 and 43 one cell; stations, factories,
// material-yard blocks, ports and airports by their complexes; any other
// code by its piece type. An odd orientation exchanges the sizes of the
// station, factory, port and airport.
void GetCellObjectSize(const CPieceTypeTable* types, int orientation, int code, int subtype, int* w, int* h);
int GetCellObjectWidth(const CPieceTypeTable* types, int orientation, int code, int subtype);
int GetCellObjectHeight(const CPieceTypeTable* types, int orientation, int code, int subtype);

// Moves a cell to its object's anchor and, for a factory, towards the
// factory's centre.
void GetObjectCentreCell(CCellMap* map, int* x, int* y, int* level);

// Zoom scale of a zoom step: 1.5 .. 1.0, 1.0 .. 0.5, 0.5 .. 0.25; 1.0 for
// steps outside 0..84.
float ZoomLevelToScale(int step);

// The economy climate wave with one phase for all three waves.
int32_t ClimateWaveAt(int32_t phase, int64_t time);

// Price-table figures of (code, subtype): f0..f7 (index 0..7) and the two
// small figures (index 0..1); 0 outside the table.
int32_t GetStructureFigure(int code, int subtype, int index);
int GetStructureSmallFigure(int code, int subtype, int index);

// Turns a map cell into view-grid coordinates by the view rotation.
void RotateCellToView(int rotation, int* x, int* y);

// Option block accessors.
int ToggleOption(int n);
void SetOptionValue(int n, int v);
int GetOptionValue(int n);
int GetOptionPosition(int n);
void SetOptionSecondValue(int n, int v);
int GetOptionSecondValue(int n);

// Selection flags of the windows' item lists and item grids.
constexpr int ITEM_SELECTION_COUNT = 60;
extern BYTE g_ItemSelection[ITEM_SELECTION_COUNT];
extern BYTE g_ItemGridSelection[ITEM_SELECTION_COUNT][5];
extern int g_ItemGridAnchor;

void ClearItemSelection();
void ClearItemGridSelection();
void SetItemGridRow(int row, BYTE value);
// The same, only while option 25 is set.
void SetItemGridRowIfOption(int row, BYTE value);
// Mouse selection in the item grid: without Shift or Ctrl the grid is
// cleared and the item selected and made the anchor; Ctrl alone toggles
// the item; Shift selects from the anchor to the item.
void SelectItemGridRow(int row, int shift, int ctrl);
