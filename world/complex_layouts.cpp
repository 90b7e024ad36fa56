/*
 * Holds the fixed rectangles of ports, airports and terminals for the four orientations, and
 * answers where each part lies relative to its object. The public layout functions check the
 * subtype or part, and Pick checks the orientation and copies one table entry to the outputs.
 * GetStructurePartEntry builds on the airport drawing layout to find the ground piece for a cell
 * of a turned airport. The berth functions give the offset from a port head to its berth, either
 * from a cell of the map or from an orientation.
 */
#include "world/complex_layouts.h"

#include "world/cell_map.h"

namespace {

struct Layout {
    int columns, rows, dx, dy;
};

// Writes all four outputs without a test, so callers must pass valid pointers. The constant 1 is
// the success result of the layout functions.
int Answer(const Layout& l, int* columns, int* rows, int* dx, int* dy)
{
    *columns = l.columns;
    *rows = l.rows;
    *dx = l.dx;
    *dy = l.dy;
    return 1;
}

// The layout of an orientation 0..3 out of a table of four.
int Pick(const Layout (&table)[4], int orientation, int* columns, int* rows, int* dx, int* dy)
{
    // On failure the outputs keep their old values, so callers have to look at the result before
    // using them.
    if (orientation < 0 || orientation > 3) return 0;
    return Answer(table[orientation], columns, rows, dx, dy);
}

// Columns x rows at (dx, dy) for orientations 0..3.
constexpr Layout kPortPiles[4] = {{5, 1, -4, -2}, {1, 5, -2, -4}, {5, 1, -4, 1}, {1, 5, 1, -4}};
// In each orientation this is the rectangle of kPortB moved by one cell, down for orientations 0
// and 2 and to the right for 1 and 3. Change the two together.
constexpr Layout kPortA[4] = {{5, 3, 0, 1}, {3, 5, 1, 0}, {5, 3, 0, 0}, {3, 5, 0, 0}};
constexpr Layout kPortB[4] = {{5, 3, 0, 0}, {3, 5, 0, 0}, {5, 3, 0, -1}, {3, 5, -1, 0}};
constexpr Layout kPortStrip[4] = {{5, 1, 0, 0}, {5, 1, 0, 0}, {5, 1, 0, 2}, {5, 1, 2, 0}};

// Parts 0 and 1 are the aprons, 2 and 3 the runway strips. Two turns exchange the members of a
// pair: part 0 in orientation 2 equals part 1 in orientation 0. Together with the 12 x 5 cells
// between the aprons they fill 26 x 19 cells.
constexpr Layout kAirportParts[4][4] = {
    {{7, 5, 1, -4}, {5, 7, -4, -18}, {7, 5, -18, -4}, {5, 7, -4, 1}},
    {{7, 5, -18, -4}, {5, 7, -4, 1}, {7, 5, 1, -4}, {5, 7, -4, -18}},
    {{26, 7, -18, -11}, {7, 26, -11, -18}, {26, 7, -18, 1}, {7, 26, 1, -18}},
    {{26, 7, -18, 1}, {7, 26, 1, -18}, {26, 7, -18, -11}, {7, 26, -11, -18}},
};
// The sizes match kAirportParts but the offsets differ, so the two tables cannot stand in for each
// other.
constexpr Layout kAirportDraw[4][4] = {
    {{7, 5, 3, -1}, {5, 7, -4, -12}, {7, 5, -16, -1}, {5, 7, -4, 7}},
    {{7, 5, -22, -1}, {5, 7, -4, 1}, {7, 5, -3, -1}, {5, 7, -4, -18}},
    {{26, 7, -22, -8}, {7, 26, -11, -18}, {26, 7, -22, 4}, {7, 26, 1, -18}},
    {{26, 7, -16, 4}, {7, 26, 1, -12}, {26, 7, -16, -8}, {7, 26, -11, -12}},
};
// The corner is the same in each orientation; only the two sizes are exchanged.
constexpr Layout kAirportArea[4] = {{26, 19, -7, -7}, {19, 26, -7, -7}, {26, 19, -7, -7}, {19, 26, -7, -7}};
// [subtype - 1][orientation]
constexpr Layout kTerminalA[2][4] = {
    {{6, 5, 13, 7}, {5, 6, 7, 13}, {6, 5, 13, 7}, {5, 6, 7, 13}},
    {{6, 5, 7, 7}, {5, 6, 7, 7}, {6, 5, 7, 7}, {5, 6, 7, 7}},
};
// The same places as kTerminalA from another origin: for both subtypes the offsets are smaller by
// (16, 17) in orientations 0 and 2, and by (14, 20) in 1 and 3.
constexpr Layout kTerminalB[2][4] = {
    {{6, 5, -3, -10}, {5, 6, -7, -7}, {6, 5, -3, -10}, {5, 6, -7, -7}},
    {{6, 5, -9, -10}, {5, 6, -7, -13}, {6, 5, -9, -10}, {5, 6, -7, -13}},
};

// Berth cell relative to a port head, by orientation.
constexpr int kBerth[4][2] = {{-1, 1}, {1, -3}, {-3, -2}, {-2, -1}};

}  // namespace

// The green around the runway and aprons: forest (0, 1) along the outer
// edges, grass (2, 3) inside, the two kinds of each alternating in a
// diagonal weave so that neighbouring cells differ.
const unsigned char g_AirportApronParts[2][AIRPORT_APRON_ROWS][AIRPORT_APRON_COLUMNS] = {
    {
        {0, 1, 0, 1, 0, 1, 0},
        {1, 2, 3, 2, 3, 2, 1},
        {0, 3, 2, 3, 2, 3, 0},
        {1, 2, 3, 2, 3, 2, 1},
        {0, 1, 0, 1, 0, 1, 0},
    },
    {
        {1, 0, 1, 0, 1, 0, 1},
        {0, 3, 2, 3, 2, 3, 0},
        {1, 2, 3, 2, 3, 2, 1},
        {0, 3, 2, 3, 2, 3, 0},
        {1, 0, 1, 0, 1, 0, 1},
    },
};
// The first index is the airport part less 2.
const unsigned char g_AirportRunwayParts[2][AIRPORT_RUNWAY_ROWS][AIRPORT_RUNWAY_COLUMNS] = {
    {
        {0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0},
        {1, 0, 2, 3, 2, 0, 1, 0, 2, 3, 2, 1, 0, 1, 0, 2, 3, 2, 0, 1, 0, 2, 3, 2, 0, 1},
        {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3},
        {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2},
        {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3},
        {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2},
        {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3},
    },
    {
        {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2},
        {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3},
        {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2},
        {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3},
        {3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2},
        {1, 0, 2, 3, 2, 0, 1, 0, 2, 3, 2, 1, 0, 1, 0, 2, 3, 2, 0, 1, 0, 2, 3, 2, 0, 1},
        {0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0},
    },
};

int GetPortPileLayout(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    // Only subtype 0 has a pile layout, so a result of 0 also serves as the test for a port
    // without one.
    return subtype == 0 ? Pick(kPortPiles, orientation, columns, rows, dx, dy) : 0;
}

int GetPortLayoutA(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    return subtype == 0 ? Pick(kPortA, orientation, columns, rows, dx, dy) : 0;
}

int GetPortLayoutB(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    return subtype == 0 ? Pick(kPortB, orientation, columns, rows, dx, dy) : 0;
}

int GetPortStripLayout(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    return subtype == 0 ? Pick(kPortStrip, orientation, columns, rows, dx, dy) : 0;
}

int GetAirportPartLayout(int part, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    // The part is tested before it is used as an index; Pick tests just the orientation.
    return part >= 0 && part < 4 ? Pick(kAirportParts[part], orientation, columns, rows, dx, dy) : 0;
}

int GetAirportDrawLayout(int part, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    return part >= 0 && part < 4 ? Pick(kAirportDraw[part], orientation, columns, rows, dx, dy) : 0;
}

// The first argument is ignored, so the result depends on the orientation alone.
int GetAirportAreaLayout(int, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    return Pick(kAirportArea, orientation, columns, rows, dx, dy);
}

int GetTerminalLayoutA(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    // Subtypes count from 1 while the table counts from 0, hence the shift. Any other subtype has
    // no terminal layout.
    return subtype == 1 || subtype == 2 ? Pick(kTerminalA[subtype - 1], orientation, columns, rows, dx, dy) : 0;
}

int GetTerminalLayoutB(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy)
{
    return subtype == 1 || subtype == 2 ? Pick(kTerminalB[subtype - 1], orientation, columns, rows, dx, dy) : 0;
}

// Finds the ground piece for row a and column b of the turned rectangle by mapping them back to
// the unturned table. For part 0 in orientation 1 the rectangle has 7 rows, so a = 0 and b = 2
// read row 2, column 6. The result is 4 to 7, and 0 means no piece.
int GetStructurePartEntry(int a, int part, int orientation, int b)
{
    int columns = 0, rows = 0, dx = 0, dy = 0;
    if (!GetAirportDrawLayout(part, orientation, &columns, &rows, &dx, &dy)) return 0;
    const int R = rows, C = columns;
    int row = 0, column = 0;
    switch (orientation) {
    case 0: row = a; column = b; break;
    case 1: row = b; column = R - a - 1; break;
    case 2: row = R - a - 1; column = b; break;
    // Reached for orientation 3 only, as the layout lookup above has refused anything outside
    // 0..3.
    default: row = C - b - 1; column = R - a - 1; break;
    }
    if (part < 2) {
        // The layout lookup does not check a and b, so cells outside the part are caught here
        // before the table is read.
        if (row < 0 || row >= AIRPORT_APRON_ROWS || column < 0 || column >= AIRPORT_APRON_COLUMNS) return 0;
        // Adding 4 keeps the table value 0 apart from the result 0 for no piece.
        return 4 + g_AirportApronParts[part][row][column];
    }
    if (row < 0 || row >= AIRPORT_RUNWAY_ROWS || column < 0 || column >= AIRPORT_RUNWAY_COLUMNS) return 0;
    return 4 + g_AirportRunwayParts[part - 2][row][column];
}

// Returns the orientation byte of the cell, not a success flag: 0 can mean orientation 0 or a
// position off the map. The offsets stay 0 unless the cell is a port of subtype 0.
int GetBerthOffset(int layer, int x, int y, CCellMap* map, int* dx, int* dy)
{
    *dx = 0;
    *dy = 0;
    if (!map || !map->m_pCells || layer < 0 || layer >= CELLMAP_LEVELS || x < 0 || x >= CELLMAP_SIZE || y < 0 ||
        y >= CELLMAP_SIZE)
        return 0;
    const BYTE* cell = map->Cell(layer, x, y);
    const int orientation = cell[2];
    if (cell[0] == CELL_PORT && cell[1] == 0)
        GetBerthOffsetOf(orientation, dx, dy);
    return orientation;
}

// An unknown orientation gives (0, 0), the head itself. A head at (10, 10) with orientation 1 has
// its berth at (11, 7).
void GetBerthOffsetOf(int orientation, int* dx, int* dy)
{
    const bool known = orientation >= 0 && orientation < 4;
    *dx = known ? kBerth[orientation][0] : 0;
    *dy = known ? kBerth[orientation][1] : 0;
}
