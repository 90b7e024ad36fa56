// The map editing tools: the blinking cursor frame, the cursor taken from
// the mouse, the per-tool placement tests and the placement and removal of
// structures, track groups and stations. Every change of the map goes
// through the world's own CanPlaceCellObject, PlaceCellObject,
// RemoveCellObject and RemoveCellPiece, so a map edited with the tools is a
// map the rest of the program can draw, save and load. The benchmark never
// enters a construction mode; the tools are complete all the same. The
// train tool lives with the trains (sim/train_tool.h).
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "world/cursor_cell.h"

class CCellMap;

// ---- Editing state ----------------------------------------------------------

constexpr int MAP_TOOL_REMEMBERED_CELLS = 8;

// One record per tool user.
struct MapToolState {
    int32_t levelSetting;  // 0..15, or CURSOR_FOLLOW_GROUND
    int32_t locked;        // a locked tool takes any level setting
    CursorRecord cursor;
    int32_t code;          // the chosen cell code (structures) or piece (track)
    int32_t subtype;
    int32_t orientation;   // 0..3
    int32_t remembered[MAP_TOOL_REMEMBERED_CELLS];  // cell positions y * 256 + x, -1 none
    int32_t mouseDown;     // the first mouse button in the last step
};

// Follows the ground, nothing chosen, nothing remembered.
void ResetMapToolState(MapToolState* state);
// The level setting: 0..15 (clamped) unless the tool is locked, or
// CURSOR_FOLLOW_GROUND; the cursor record takes it too.
void SetToolLevelSetting(MapToolState* state, int level);
int GetToolLevelSetting(const MapToolState* state);
// Fields of the state by number: 0 level setting, 1 cursor x, 2 cursor y,
// 3 cursor level, 4 ground level, 5 code, 6 subtype, 7 orientation, 8..15
// the remembered cells; 0 for any other number.
int GetToolField(const MapToolState* state, int field);

// ---- Cursor -----------------------------------------------------------------

constexpr int CURSOR_BLINK_PHASES = 64;
constexpr int CURSOR_BLINK_STEP_MS = 10;

// The blinking of the cursor frame: a phase walking 0..63 and back, one
// step per 10 ms, and three eased ramps built when a tool starts.
struct CursorBlink {
    int32_t phase;      // 0..63
    int32_t direction;  // +1 or -1
    int32_t remainder;  // ms not yet turned into steps, 0..9
    int32_t argument;   // the tool's argument kept with the blink
    int32_t rampA[96];  // 0 to 48 over 96 steps
    int32_t rampB[96];  // 0 to 48 over 96 steps
    int32_t rampC[32];  // 0 to 16 over 32 steps
};

void InitCursorBlink(CursorBlink* blink, int argument);
// Adds the elapsed milliseconds and walks the phase: it turns to +1 at 0 and
// to -1 at 64 (kept at 63).
void StepCursorBlink(CursorBlink* blink, int elapsedMs);
// The frame's alpha at the current phase: 112 .. 208 along ramp A.
int GetCursorBlinkAlpha(const CursorBlink* blink);

// The cell under the mouse through the map view's picking (run now, as
// PickCursorCell runs it), clamped to the
// map and turned into map coordinates by the current rotation, with the
// ground level as its level (the level setting when not following the
// ground); FALSE, the cursor unchanged, when the mouse is over no cell.
BOOL SetCursorFromMouse(MapToolState* state);

// The outline of the rectangle of `columns` x `rows` cells whose anchor (its
// largest x and y, as footprints are counted) is the cursor, at the cursor
// level, its corners projected in the current rotation and drawn through
// the 2D layer, alpha-blended; nothing when the level lies above the map
// view's clip level or off the map.
void DrawCellRectOutline(const MapToolState* state, int columns, int rows, D3DCOLOR colour, int alpha);

// ---- Queries ------------------------------------------------------------------

// 1 when the resolved code at the cursor is a station part, rail,
// bullet-train or maglev track, or of code class 3.
int IsCursorCellTrackLike(CCellMap* map, const MapToolState* state);
// 1 when the state byte of a cell of the track group (of any of the cell's
// pieces) or of a slope's cells is set: the occupancy test without the
// trains' car points.
int IsTrackCellMarked(CCellMap* map, int x, int y, int layer);
// The cells covered by `piece` when one of its cells is (x, y): the whole
// group of a routed track piece (head first), the four cells of a slope,
// else the one cell. Cells off the map are left out. Answers the count.
int GetPieceCellList(int piece, int x, int y, int out[][2], int capacity);
// A point head piece's entry and exit: for the head cell of a point group
// the positions (1/32 cell from the cell's corner) and directions (1/64
// turn: 0 +y, 16 +x, 32 -y, 48 -x, the track's) of its straight route and
// of its branch. FALSE for other pieces.
BOOL GetPointHeadRoute(int piece, int* entryX, int* entryY, int* entryDir, int* exitDir, int* branchDir);
// 1 when any track point of (x, y, layer) is set for `slot` at this minute
// to its branch.
int IsTrackPointTurned(int x, int y, int layer, int slot, int hour, int minute);

// ---- Placement ------------------------------------------------------------------

// Refusals of a tool's placement test.
enum MapToolResult : int {
    MAP_TOOL_FREE = 0,       // nothing in the way
    MAP_TOOL_CLEARS = 1,     // placeable; what is in the way is removed
    MAP_TOOL_REFUSED = 2,    // CanPlaceCellObject refused
    MAP_TOOL_TERRAIN = 3,    // water under a ground object, no water off a port
    MAP_TOOL_OFF_MAP = 4,
    MAP_TOOL_NO_TYPE = 5,
};

// The footprint of a structure type: its size (exchanged for an odd
// orientation), factories and ports with their pile rectangles, airport B (subtype 3) as its
// field of 26 x 19. Rectangle from (x0, y0), columns x rows.
struct ToolFootprint {
    int x0, y0, columns, rows;
};
BOOL GetStructureFootprint(int code, int subtype, int orientation, int x, int y, ToolFootprint* out);
// The structure tool's test at (x, y, layer): the footprint on the map,
// land under ground objects, water off a port, then CanPlaceCellObject.
int TestStructurePlacement(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer);
// Places the structure when the test allows it: an airport its head and
// its four part rectangles, a company structure marked. Answers the test.
int PlaceStructure(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer);
// Marks a placed company structure (a factory or a station concourse) at
// its anchor in the cell flag map (bit 0), as the refresh after loading
// does, so that removal clears it again; any cell of it may be given.
// Answers 1 when it marked.
int MarkStructureCells(CCellMap* map, int x, int y, int layer);

// Removes what lies in the footprint, then places the object with a detail
// subtype drawn at random among the types of its code with the same size.
void PlaceCellObjectVariant(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer);

// A run of station pieces from the station part list: `count` cells from
// (x, y, layer) stepping by (dx, dy, dlevel), the first holding part `key`,
// each further one the part that follows the one before in the list; the
// run ends early at a part that nothing follows. Each cell is tested and
// placed as a station part; a refused or off-map cell is skipped. Answers
// the cells placed, 0 for a key the list does not hold.
int PlaceCellObjectRun(CCellMap* map, int key, int count, int orientation, int x, int y, int layer, int dx, int dy,
                       int dlevel);

// ---- Track joints ----------------------------------------------------------------

// One end of a route of a piece: the cell step out of the cell at that end
// (columns, rows, levels), the travel direction leaving there (1/64 turn)
// and the route's end mask.
struct TrackEnd {
    int dx, dy, dlevel;
    int exitDir;
    int mask;
};
constexpr int TRACK_MAX_ENDS = 8;
// The ends of every route a piece can take (its own route, or the routes it
// chooses by axis, crossing key or switch state); slopes and pieces without
// a route have none. Answers the count.
int GetTrackPieceEnds(int piece, TrackEnd out[], int capacity);
// 1 when piece `a` and piece `b` standing (dx, dy, dlevel) from it meet: `a`
// has an end stepping to `b`'s cell and `b` an end stepping back, leaving
// in the opposite direction. End masks are not compared: the two ends of a
// joint inside one piece group often carry different masks.
int TrackPiecesJoin(int a, int b, int dx, int dy, int dlevel);
// The piece variant with which track joins the station part covering (x,
// y, layer), found in the station part list by the part's key, orientation
// and the cell's row across it: the rail piece of that row, 0 for a row
// without track. -1 when no station part covers the cell or the list does
// not hold the part or the row.
int FindStationJoinVariant(CCellMap* map, int x, int y, int layer);
// 1 when the single slip that `piece` (any of its four pieces) belongs to,
// standing at (x, y, layer), has all its partner cells holding the pieces
// that must meet it; 1 as well for a piece that is no slip.
int IsSlipGroupWhole(CCellMap* map, int piece, int x, int y, int layer);
// The track tool's joint test of head piece `head` at (x, y, layer): for
// every end of the group that leaves the group into a cell holding track
// which has an end facing back, the two must join (and a slip there must
// be whole); a station part there stands for the rail piece variant of its
// cell row (FindStationJoinVariant), and one the station part list does not
// hold refuses. MAP_TOOL_FREE with the joints counted in `joints`, or
// MAP_TOOL_REFUSED at the first joint that does not meet.
int TestTrackGroupJoins(CCellMap* map, int head, int x, int y, int layer, int* joints);

// The track tool: places every cell of the group of head piece `head` with
// its head at (x, y, layer) and creates the track-point records of its
// switch pieces. FALSE, nothing changed, when a cell is off the map or
// refused, or the group would meet the neighbouring track at a joint that
// does not join.
BOOL PlaceTrackGroup(CCellMap* map, int head, int x, int y, int layer);
// The track tool's preview at the cursor: the outline of every cell of the
// group (green where it may be built, red where not) and, over each switch
// piece, the track-point marker turned to the route of switch setting
// `turned` (0 straight, 1 branch), blinking with `timeMs`.
void DrawTrackToolPreview(CCellMap* map, const MapToolState* state, int head, int turned, uint32_t timeMs);
// The track tool's level change at the cursor: the cursor level moves by
// `delta` (kept in 0..11) and, when the tool follows the ground, the land of
// the cursor cell is levelled to the new level through the map view, a ramp
// rising toward the tool's orientation. FALSE, nothing changed, when the
// cell carries an object or the map view refuses the levelling.
BOOL ChangeTrackToolLevel(CCellMap* map, MapToolState* state, int delta);
// The removal tool on track: removes `piece` from every cell of its group
// and deletes the track-point records of its switch pieces; answers the
// cells changed.
int RemoveTrackGroup(CCellMap* map, int piece, int x, int y, int layer);
// The removal tool on anything else: the object that covers the cell.
void RemoveToolObject(CCellMap* map, int x, int y, int layer);

// The station tool: a station of 1..5 tracks and length 5 or 7 with its
// anchor at (x, y, layer) in `orientation`: its record is made, its cells
// placed and station-area development told; a station above the ground
// gets its stair tower and pillars written down to the ground. Answers the
// station slot, -1 when the site or a support's column is refused.
int PlaceStationTool(CCellMap* map, int style, int tracks, int length, int orientation, int x, int y, int layer);

// ---- Track-point marker ---------------------------------------------------------

// The colour of the marker in the track tool's preview.
constexpr D3DCOLOR kTrackPointMarkerColour = 0xFFFFE040u;

// The blinking arrow over a track point: turned to the heading of the
// route that the switch setting selects (the track's directions) as the
// view in `rotation` shows it, shown on every other 200 ms step. Fills the
// four corner points (screen pixels; tip first) and answers TRUE when the
// arrow is shown at `timeMs`.
BOOL GetTrackPointMarker(int piece, int turned, int rotation, int screenX, int screenY, uint32_t timeMs,
                         float corners[4][2]);
void DrawTrackPointMarker(int piece, int turned, int rotation, int screenX, int screenY, uint32_t timeMs,
                          D3DCOLOR colour);
