// Factories and the pile cells they fill. A factory head is cell code 36
// with subtype 0 (small), 1 (medium) or 2 (large), turned by its orientation
// byte; its pile cells are code 36 with subtypes 3..11 holding subtype - 3
// units (at most 8). Every game hour from 10 to 17 on working days the
// growth step gives every factory one unit in the first of its piles that
// is not full.
//
// The layouts give, for a factory size 0..2 and orientation 0..3, a block's
// columns w, rows h and its offsets; a size above 2 has no layout (0,
// outputs unchanged).
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

class CCellMap;
class CFile;

// Pile area of a factory: the offsets lead from the head's anchor to the
// area's corner with the smallest column and row.
int GetFactoryPileLayout(int size, int orientation, int* w, int* h, int* dx, int* dy);
// The whole complex (head and piles): the offsets lead from the complex's
// anchor, its corner with the largest column and row, to the head's anchor.
int GetFactoryComplexLayout(int size, int orientation, int* w, int* h, int* dx, int* dy);
// The same sizes with the offsets piece drawing applies to a complex.
int GetFactoryComplexDrawLayout(int size, int orientation, int* w, int* h, int* dx, int* dy);
// A second pile-area form kept with the family.
int GetFactoryPileLayoutB(int size, int orientation, int* w, int* h, int* dx, int* dy);

// The pile cells of a factory head at (x, y) in the order they are filled;
// the number of cells (0 for a size above 2).
int GetFactoryPileCells(int size, int orientation, int x, int y, int cellsX[8], int cellsY[8]);

constexpr int FACTORY_GRID_FILE_SIZE = 12 + 256 * 256 * 2;  // 131,084

// The growth step's scan cursor; not saved with the game.
class CFactoryGrowthGrid {
public:
    int32_t m_iVersion = 0;
    int32_t m_iColumnBlock = 0;
    int32_t m_iRowBlock = 0;
    BYTE m_Cells[256 * 256][2] = {};
};

void ResetFactoryGrowthGrid(CFactoryGrowthGrid* grid);
// The hourly step with the game-time step of this frame.
void GrowFactoryMaterials(CFactoryGrowthGrid* grid);
void GrowFactoryMaterialsBy(CFactoryGrowthGrid* grid, int64_t step);
// The file form of the whole grid; FALSE when it cannot be written or read
// (the grid is then unchanged).
BOOL WriteFactoryGrowthFile(const CFactoryGrowthGrid* grid, CFile& file);
BOOL ReadFactoryGrowthFile(CFactoryGrowthGrid* grid, CFile& file);
// Places a factory's head and empty pile cells whose complex anchor is
// (x, y) on `layer` after checking that the whole area lies on dry, flat
// land of that level; FALSE (nothing placed) otherwise. The changed cells
// are recorded in the cell change list.
BOOL PlaceFactoryComplex(CCellMap* map, int size, int orientation, int x, int y, int layer);
