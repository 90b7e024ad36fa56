// Layouts of the further rectangles of complex objects: a rectangle of
// cells relative to the object's anchor, by orientation. A layout answers 1
// with its columns, rows and the offsets (dx, dy) of its first cell, or 0
// (outputs unchanged) when the object has no such rectangle. The rectangle
// covers anchor x + dx .. + columns - 1 and anchor y + dy .. + rows - 1.
#pragma once

class CCellMap;

// Material-pile strip of a port (subtype 0): 5 x 1 cells, turned with the
// port.
int GetPortPileLayout(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);
// The port's two drawing blocks (subtype 0).
int GetPortLayoutA(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);
int GetPortLayoutB(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);
// A 5 x 1 strip of subtype 0 (kept with the family; nothing draws it).
int GetPortStripLayout(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);

// The airport's four apron and runway rectangles, parts 0..3: as removal
// clears them, and as drawing and the part lookup place them.
int GetAirportPartLayout(int part, int orientation, int* columns, int* rows, int* dx, int* dy);
int GetAirportDrawLayout(int part, int orientation, int* columns, int* rows, int* dx, int* dy);
// The whole airport area, 26 x 19 at (-7, -7) in every orientation (19 x 26
// for odd ones); the argument is not used.
int GetAirportAreaLayout(int part, int orientation, int* columns, int* rows, int* dx, int* dy);
// The two terminal buildings of airport subtypes 1 and 2.
int GetTerminalLayoutA(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);
int GetTerminalLayoutB(int subtype, int orientation, int* columns, int* rows, int* dx, int* dy);

// Sprite part of cell (a, b) of airport part 0..3 in its drawing rectangle:
// 4 + the value of the part's table (the airport's forest and grass
// subtypes 4..7); 0 for a part or cell outside the tables.
int GetStructurePartEntry(int a, int part, int orientation, int b);

// The berth of a port head (code 28, subtype 0) relative to its anchor, by
// orientation; (0, 0) for any other cell. Answers the cell's orientation
// byte (0 for a cell off the map).
int GetBerthOffset(int layer, int x, int y, CCellMap* map, int* dx, int* dy);
// The same offset by the head's orientation 0..3 alone; (0, 0) for another value.
void GetBerthOffsetOf(int orientation, int* dx, int* dy);

// The airport part tables: 5 rows of 7 values for parts 0 and 1, 7 rows of
// 26 values for parts 2 and 3; each value 0..3 picks forest 1, forest 2,
// grass 1 or grass 2. Shared with the data generator.
constexpr int AIRPORT_APRON_ROWS = 5;
constexpr int AIRPORT_APRON_COLUMNS = 7;
constexpr int AIRPORT_RUNWAY_ROWS = 7;
constexpr int AIRPORT_RUNWAY_COLUMNS = 26;
extern const unsigned char g_AirportApronParts[2][AIRPORT_APRON_ROWS][AIRPORT_APRON_COLUMNS];
extern const unsigned char g_AirportRunwayParts[2][AIRPORT_RUNWAY_ROWS][AIRPORT_RUNWAY_COLUMNS];
