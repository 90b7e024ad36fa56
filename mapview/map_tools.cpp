/*
 * Carries out the map tools: it follows the cursor, tests, places and removes structures, stations
 * and track, and draws the cursor outline, the track preview and the switch arrows.
 * SetCursorFromMouse fills the cursor of a MapToolState, which the drawing and the level change
 * then read. Structures, track groups and stations are tested in full before the cell map is
 * written, so a refusal leaves it unchanged. Track is handled by group: a piece leads to its head,
 * and the head to every cell's offset and piece. The routes of the track geometry supply the ends
 * by which neighbours are joined, and switches also keep records in the global point table.
 */
#include "mapview/map_tools.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "graphics/draw2d.h"
#include "mapview/cell_projection.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "mapview/piece_previews.h"
#include "platform/rand.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/complex_layouts.h"
#include "world/factory_growth.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/point_table.h"
#include "world/station_part_pieces.h"
#include "world/station_table.h"
#include "world/track_geometry.h"
#include "world/track_pieces.h"
#include "world/view_link.h"

namespace {

constexpr int kMap = CELLMAP_SIZE;
constexpr int kLevels = CELLMAP_LEVELS;
// Size of the local arrays that hold one group's cells; the loops that fill them stop here.
constexpr int kGroupCells = 16;

bool OnMap(int x, int y) { return x >= 0 && x < kMap && y >= 0 && y < kMap; }
bool OnLevel(int l) { return l >= 0 && l < kLevels; }
bool MapReady(const CCellMap* map) { return map && map->m_pCells; }

bool IsSlopeCap(int piece) { return piece >= TRACK_PIECE_SLOPE_TOP && piece <= TRACK_PIECE_LAST; }

// The head of the group a piece belongs to and the piece's cell number k.
void GroupHead(int piece, int* head, int* k)
{
    // A negative base means that the piece is itself the head. Groups number their pieces up or
    // down from the head, by the sign of the head's step: with a head 40 that counts down, piece
    // 38 is cell 2.
    const int base = GetTrackPieceBase(piece);
    *head = base < 0 ? piece : base;
    *k = GetCurveHeadStep(*head) < 0 ? *head - piece : piece - *head;
}

// Codes that stand on the ground: the land under them must not be water.
bool IsGroundObject(int code)
{
    return (code >= CELL_TREE && code <= CELL_FIELD) || (code >= CELL_HOUSES && code <= 26) ||
           (code >= 29 && code <= 31) || (code >= 33 && code <= 39) || code == CELL_GROUND_AND_OFFICES;
}

// Structures the company owns: marked at their anchor in the cell flag map,
// as the refresh after loading marks them.
bool IsCompanyStructure(int code) { return code == CELL_FACTORY || code == CELL_CONCOURSE; }

// Only the low three bits hold the kind. Shore counts as water, so it refuses ground objects and
// is good enough for a port's strip.
bool IsWaterCell(int x, int y)
{
    const BYTE kind = GetLandCellBytes(x, y)[LC_KIND] & 7;
    return kind == LAND_KIND_WATER || kind == LAND_KIND_SHORE;
}

// Airport B (subtype 3) is the whole airport: it shows its field of 26 x 19
// from (x - 7, y - 7) and places the four part rectangles of its apron and
// runways, whose cells (subtypes 4 and up, from the part tables) point back
// to the head.
constexpr int kAirportB = 3;
constexpr int kAirportPartFirst = 4;
// Columns and rows for even orientations; odd ones swap them.
constexpr int kAirportFieldColumns = 26, kAirportFieldRows = 19;

// Calls f(cell x, cell y, part subtype) for every cell of the four part
// rectangles of an airport B at (x, y); false when one lies off the map.
template <class F>
bool ForEachAirportPartCell(int orientation, int x, int y, F f)
{
    // When false comes back, f has already run for the cells before the one off the map, so a
    // caller that writes in f must have checked the whole airport first. A part without a layout
    // for this orientation is passed over.
    for (int part = 0; part < 4; ++part) {
        int c = 0, r = 0, dx = 0, dy = 0;
        if (!GetAirportPartLayout(part, orientation, &c, &r, &dx, &dy))
            continue;
        for (int row = 0; row < r; ++row)
            for (int column = 0; column < c; ++column) {
                const int cx = x + dx + column, cy = y + dy + row;
                if (!OnMap(cx, cy))
                    return false;
                // Table entries below 4 are raised to 4, so that a part cell never gets subtype 3
                // and passes for another head.
                f(cx, cy, std::max(kAirportPartFirst, GetStructurePartEntry(row, part, orientation, column)));
            }
    }
    return true;
}

}  // namespace

// ---- Editing state ----------------------------------------------------------

void ResetMapToolState(MapToolState* state)
{
    if (!state)
        return;
    *state = MapToolState{};
    // The level setting is held twice, in the state and in its cursor, and both copies must be set
    // together.
    state->levelSetting = CURSOR_FOLLOW_GROUND;
    state->cursor.levelSetting = CURSOR_FOLLOW_GROUND;
    state->code = state->subtype = -1;
    std::fill(std::begin(state->remembered), std::end(state->remembered), -1);
}

// Clamps to the map's levels unless the state is locked, when the value is kept as given; the
// follow-ground setting is never clamped. The cursor's actual level is not touched here:
// SetCursorFromMouse works it out again, and ChangeTrackToolLevel copies it.
void SetToolLevelSetting(MapToolState* state, int level)
{
    if (!state)
        return;
    if (!state->locked && level != CURSOR_FOLLOW_GROUND)
        level = std::clamp(level, 0, kLevels - 1);
    state->levelSetting = level;
    state->cursor.levelSetting = level;
}

int GetToolLevelSetting(const MapToolState* state) { return state ? state->levelSetting : CURSOR_FOLLOW_GROUND; }

// Reads the state by field number. Numbers from 8 up index the remembered cells, field 8 being
// remembered[0]; any other number, or a null state, gives 0.
int GetToolField(const MapToolState* state, int field)
{
    if (!state)
        return 0;
    switch (field) {
    case 0: return state->levelSetting;
    case 1: return state->cursor.x;
    case 2: return state->cursor.y;
    case 3: return state->cursor.level;
    case 4: return state->cursor.groundLevel;
    case 5: return state->code;
    case 6: return state->subtype;
    case 7: return state->orientation;
    default:
        return field >= 8 && field < 8 + MAP_TOOL_REMEMBERED_CELLS ? state->remembered[field - 8] : 0;
    }
}

// ---- Cursor -----------------------------------------------------------------

void InitCursorBlink(CursorBlink* blink, int argument)
{
    if (!blink)
        return;
    // rampA is indexed by the phase in GetCursorBlinkAlpha, so its 96 entries must cover
    // CURSOR_BLINK_PHASES.
    BuildEasedRamp(0, 96, 48, blink->rampA, 1, 1);
    BuildEasedRamp(0, 96, 48, blink->rampB, 1, 1);
    BuildEasedRamp(0, 32, 16, blink->rampC, 1, 1);
    blink->phase = 0;
    blink->direction = 1;
    blink->remainder = 0;
    blink->argument = argument;
}

// Turns elapsed time into whole phase steps and carries the left-over milliseconds in remainder,
// so that the blink runs at the same speed at any frame rate.
void StepCursorBlink(CursorBlink* blink, int elapsedMs)
{
    if (!blink || elapsedMs <= 0)
        return;
    // A long pause walks at most one whole sweep.
    const int64_t total = int64_t(blink->remainder) + elapsedMs;
    // The cap is applied in 64 bits, before the cast to int.
    int steps = int(std::min<int64_t>(total / CURSOR_BLINK_STEP_MS, 2 * CURSOR_BLINK_PHASES));
    blink->remainder = int32_t(total % CURSOR_BLINK_STEP_MS);
    while (steps-- > 0) {
        blink->phase += blink->direction;
        // The phase runs to and fro between its two ends. Going up, the step past the last phase
        // only turns the direction, so the top phase lasts two steps; the bottom phase lasts one,
        // because reaching 0 turns the direction at once.
        if (blink->phase >= CURSOR_BLINK_PHASES) {
            blink->phase = CURSOR_BLINK_PHASES - 1;
            blink->direction = -1;
        } else if (blink->phase <= 0) {
            blink->phase = 0;
            blink->direction = 1;
        }
    }
}

int GetCursorBlinkAlpha(const CursorBlink* blink)
{
    if (!blink)
        return 0;
    // Ramp values from 0 to 48 give an alpha from 112 to 208, so the cursor dims but does not
    // vanish.
    return 112 + 2 * blink->rampA[std::clamp(int(blink->phase), 0, CURSOR_BLINK_PHASES - 1)];
}

// Takes the view's picked cell over into the state as a map cell. It returns FALSE and leaves the
// cursor as it was when there is no state, no pick callback or no picked cell.
BOOL SetCursorFromMouse(MapToolState* state)
{
    const WorldViewLink& link = GetWorldViewLink();
    // The view picks the cell under the mouse now, as the cursor cell's own
    // picking does: the cell remembered from an earlier frame is stale.
    if (state && link.updateCursor) link.updateCursor();
    int vx = -1, vy = -1;
    if (!state || !link.pickedCell || !link.pickedCell(&vx, &vy) || vx < 0 || vy < 0)
        return FALSE;
    vx = std::clamp(vx, 0, kMap - 1);
    vy = std::clamp(vy, 0, kMap - 1);
    const int rotation = link.rotation ? (link.rotation() & 3) : 0;
    int x = 0, y = 0;
    // The pick is in view coordinates, which depend on the rotation; everything that reads the
    // cursor expects map coordinates.
    g_RotateMapCoord[rotation](vx, vy, &x, &y);
    state->cursor.x = std::clamp(x, 0, kMap - 1);
    state->cursor.y = std::clamp(y, 0, kMap - 1);
    // The ground level is read for the new cell in both modes, but becomes the cursor's level only
    // when the setting follows the ground.
    state->cursor.groundLevel = GetLandGroundLevel(state->cursor.x, state->cursor.y);
    state->cursor.levelSetting = state->levelSetting;
    state->cursor.level =
        state->levelSetting == CURSOR_FOLLOW_GROUND ? state->cursor.groundLevel : state->levelSetting;
    return TRUE;
}

// Draws the outline of a rectangle whose cell with the largest x and y is the cursor cell, the
// same anchoring that structures use. A rectangle that leaves the map is not drawn at all, rather
// than clipped.
void DrawCellRectOutline(const MapToolState* state, int columns, int rows, D3DCOLOR colour, int alpha)
{
    CMapView* view = g_MapView;
    if (!state || !view || !view->m_pView || columns < 1 || rows < 1 || !OnLevel(state->cursor.level))
        return;
    // The rectangle's corner points in map order, (x0, y0) .. (x1, y1).
    const int x1 = state->cursor.x + 1, y1 = state->cursor.y + 1;
    // With the cursor at (10, 10), 3 columns and 2 rows, the corner points run from (8, 9) to (11,
    // 11), around cells 8 to 10 and 9 to 10.
    const int x0 = x1 - columns, y0 = y1 - rows;
    if (x0 < 0 || y0 < 0 || x1 > kMap || y1 > kMap)
        return;
    // A view level above 0 caps the outline's height, so that it is not drawn above the cut; view
    // level 0 sets no cap.
    const int level = std::min<int>(state->cursor.level, view->m_iViewLevel > 0 ? view->m_iViewLevel : kLevels - 1);
    const int corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    float sx[4], sy[4];
    for (int i = 0; i < 4; ++i)
        ProjectMapCorner(corners[i][0], corners[i][1], level, &sx[i], &sy[i]);
    // The colour's own top byte is dropped; the opacity comes from alpha alone.
    const D3DCOLOR argb = (D3DCOLOR(std::clamp(alpha, 0, 255)) << 24) | (colour & 0xFFFFFF);
    for (int i = 0; i < 4; ++i)
        DrawLine2D(sx[i], sy[i], 0.0f, sx[(i + 1) & 3], sy[(i + 1) & 3], 0.0f, argb);
}

// ---- Queries ------------------------------------------------------------------

int IsCursorCellTrackLike(CCellMap* map, const MapToolState* state)
{
    if (!MapReady(map) || !state || !OnMap(state->cursor.x, state->cursor.y) || !OnLevel(state->cursor.level))
        return 0;
    const int code = ResolveCellType(state->cursor.level, state->cursor.x, state->cursor.y, map);
    return (code >= CELL_STATION && code <= CELL_MAGLEV) || GetCellCodeClass(code) == 3 ? 1 : 0;
}

// Lists the map cells of the whole group that the piece at (x, y) belongs to, in the group's
// order. Cells off the map are left out and the list stops at capacity, so the count can be
// smaller than the group.
int GetPieceCellList(int piece, int x, int y, int out[][2], int capacity)
{
    if (!out || capacity < 1)
        return 0;
    int n = 0;
    auto add = [&](int cx, int cy) {
        if (OnMap(cx, cy) && n < capacity) {
            out[n][0] = cx;
            out[n][1] = cy;
            ++n;
        }
    };
    // Slopes, their caps and pieces without a route are not spread over a group here and yield
    // just their own cell.
    if (piece == TRACK_PIECE_SLOPE || IsSlopeCap(piece) || !IsRoutedTrackPiece(piece)) {
        add(x, y);
        return n;
    }
    int head = 0, k = 0;
    GroupHead(piece, &head, &k);
    int dx = 0, dy = 0;
    GetTrackPieceCellOffset(head, k, &dx, &dy);
    // Taking away the piece's own offset gives the head's cell. A piece at (20, 30) with offset
    // (2, 1) has its head at (18, 29), and a group cell with offset (1, 0) then lies at (19, 29).
    const int hx = x - dx, hy = y - dy;
    for (int j = 0; j < GetTrackPieceCellCount(head); ++j) {
        int ox = 0, oy = 0;
        GetTrackPieceCellOffset(head, j, &ox, &oy);
        add(hx + ox, hy + oy);
    }
    return n;
}

// Returns 1 when byte 3 is set in any cell of any piece that crosses this cell. The whole group is
// searched, because the mark may stand on another of its cells.
int IsTrackCellMarked(CCellMap* map, int x, int y, int layer)
{
    if (!MapReady(map) || !OnMap(x, y) || !OnLevel(layer) || ResolveCellType(layer, x, y, map) != CELL_RAIL)
        return 0;
    const BYTE* cell = map->Cell(layer, x, y);
    // A track cell holds up to three pieces: the main one, and two more in bytes 6 and 7, where
    // CELL_PIECE_NONE means empty.
    const int pieces[3] = {ResolveCellSubtype(layer, x, y, map), cell[6], cell[7]};
    auto stateSet = [&](int cx, int cy, int l) { return OnMap(cx, cy) && OnLevel(l) && map->Cell(l, cx, cy)[3]; };
    for (int p : pieces) {
        if (p < 0 || p == CELL_PIECE_NONE)
            continue;
        if (IsSlopeCap(p)) {
            // A cap lies one level above its slope, so the slope's anchor is looked up on the
            // level below.
            int l = layer - 1, ay = y, ax = x;
            if (!OnLevel(l))
                continue;
            ResolveCellAnchor(&l, &ay, &ax, map);
            if (l < 0 || ax < 0 || ay < 0)
                continue;
            const int orientation = map->Cell(l, ax, ay)[2] & 3;
            // The slope covers four cells back from its anchor, along x for odd orientations and
            // along y for even ones: anchor (10, 10) with orientation 1 gives x = 10, 9, 8 and 7.
            // Both of its levels are checked.
            for (int s = 0; s < 4; ++s) {
                const int cx = (orientation & 1) ? ax - s : ax, cy = (orientation & 1) ? ay : ay - s;
                if (stateSet(cx, cy, l) || stateSet(cx, cy, l + 1))
                    return 1;
            }
            continue;
        }
        if (!IsRoutedTrackPiece(p)) {
            if (cell[3])
                return 1;
            continue;
        }
        int cells[kGroupCells][2];
        const int n = GetPieceCellList(p, x, y, cells, kGroupCells);
        for (int j = 0; j < n; ++j)
            if (stateSet(cells[j][0], cells[j][1], layer))
                return 1;
    }
    return 0;
}

namespace {

// The map step of a direction (0 +y, 16 +x), for sides and angles.
void DirectionStep(int dir, double* x, double* y)
{
    // A full turn has 64 directions, so direction 16 is a quarter turn and steps by (1, 0).
    const double a = double(dir & 63) * 3.14159265358979323846 / 32.0;
    *x = std::sin(a);
    *y = std::cos(a);
}

// The route record that a switch piece's setting (0 straight, 1 branch)
// takes a train along; null without one.
const TrackRouteRecord* SwitchRoute(int sw, int setting)
{
    // In a switch's record dirs holds the keys of two further pieces, negative for none; in the
    // route records reached through them it holds directions.
    const TrackRouteRecord* r = GetTrackRoute(FindRecordIndex(sw));
    if (!r || !(r->kind & TRACK_ROUTE_KIND_SWITCH) || r->dirs[setting] < 0) return nullptr;
    return GetTrackRoute(FindRecordIndex(r->dirs[setting]));
}

// Quarter-turn distance of two directions (0..32).
int DirectionsApart(int a, int b) { return std::abs(((a - b + 32) & 63) - 32); }

// The headings of a switch piece by its own two routes, taken from the
// end where they meet (the points' facing end): the straight route's exit
// and the branch's. FALSE when the piece has no two such routes.
BOOL GetSwitchFacingHeadings(int sw, int* exitDir, int* branchDir)
{
    // Each route can be run two ways, with the entry at dirs[0] or dirs[2] and the exit just after
    // it, so four pairings of the two routes are compared. The pairing with the closest entries
    // wins, and among equals the one whose exits lie furthest apart.
    const TrackRouteRecord* straight = SwitchRoute(sw, 0);
    const TrackRouteRecord* branch = SwitchRoute(sw, 1);
    if (!straight || !branch)
        return FALSE;
    // No two directions are more than 32 apart, so 64 makes the first pairing win whatever it is.
    int bestEntry = 64, bestSpread = -1;
    for (int s = 0; s < 2; ++s)
        for (int b = 0; b < 2; ++b) {
            const int entry = DirectionsApart(straight->dirs[2 * s], branch->dirs[2 * b]);
            const int spread = DirectionsApart(straight->dirs[2 * s + 1], branch->dirs[2 * b + 1]);
            if (entry < bestEntry || (entry == bestEntry && spread > bestSpread)) {
                bestEntry = entry;
                bestSpread = spread;
                *exitDir = straight->dirs[2 * s + 1] & 63;
                *branchDir = branch->dirs[2 * b + 1] & 63;
            }
        }
    // A spread of 0 means that both exits head the same way, so there is no branch to show; the
    // outputs have been written even then.
    return bestSpread > 0 ? TRUE : FALSE;
}

}  // namespace

// Finds the entry and both exits of the switch at the head of a group. It answers only for a head
// whose switch piece has a branch, and leaves the outputs alone otherwise. Any output pointer may
// be null.
BOOL GetPointHeadRoute(int piece, int* entryX, int* entryY, int* entryDir, int* exitDir, int* branchDir)
{
    if (!IsPointPiece(piece) || GetTrackPieceBase(piece) >= 0 || !HasPointBranch(GetPointSwitchPiece(piece)))
        return FALSE;
    // The two routes of the group's switch piece from the track geometry:
    // the straight one taken the way that heads into the group's cells, and
    // the branch taken from the same entry.
    const int sw = GetPointSwitchPiece(piece);
    const TrackRouteRecord* straight = SwitchRoute(sw, 0);
    const TrackRouteRecord* branch = SwitchRoute(sw, 1);
    if (!straight || !branch) return FALSE;
    // The sum of the offsets of all cells after the head points to where the group lies.
    double intoX = 0, intoY = 0;
    for (int k = 1; k < GetTrackPieceCellCount(piece); ++k) {
        int dx = 0, dy = 0;
        GetTrackPieceCellOffset(piece, k, &dx, &dy);
        intoX += dx;
        intoY += dy;
    }
    double fx = 0, fy = 0;
    DirectionStep(straight->dirs[1], &fx, &fy);
    // The sign of the dot product tells whether the route's first way runs into the group. Offsets
    // (0, 1) and (0, 2) add up to (0, 3); exit direction 0 steps by (0, 1), giving 3, so the first
    // way is taken.
    const bool forward = fx * intoX + fy * intoY >= 0;
    const int entry = forward ? straight->dirs[0] : straight->dirs[2];
    const int exit = forward ? straight->dirs[1] : straight->dirs[3];
    // The branch leaves from the same entry; of its two ways the one whose
    // exit lies nearer the straight exit.
    const bool branchForward =
        DirectionsApart(branch->dirs[0], entry) != DirectionsApart(branch->dirs[2], entry)
            ? DirectionsApart(branch->dirs[0], entry) < DirectionsApart(branch->dirs[2], entry)
            : DirectionsApart(branch->dirs[1], exit) <= DirectionsApart(branch->dirs[3], exit);
    if (entryX)
        *entryX = 16;
    if (entryY)
        *entryY = 16;
    // The entry direction is the reverse of the straight exit, not the route's own entry value:
    // exit 48 gives (48 + 32) & 63 = 16.
    if (entryDir)
        *entryDir = (exit + 32) & 63;
    if (exitDir)
        *exitDir = exit & 63;
    if (branchDir)
        *branchDir = (branchForward ? branch->dirs[1] : branch->dirs[3]) & 63;
    return TRUE;
}

// One cell can have several point records, so they are walked by number until the lookup runs out;
// a single record that matches the time in this slot is enough.
int IsTrackPointTurned(int x, int y, int layer, int slot, int hour, int minute)
{
    const CPointTable* table = g_PointTable;
    if (!table || slot < 0 || slot >= 60)
        return 0;
    for (int n = 0;; ++n) {
        const int index = FindPointRecordNth(table, x, y, layer, n);
        if (index < 0)
            return 0;
        if (TestPointMinute(slot, minute, hour, &table->m_pRecords[index]))
            return 1;
    }
}

// ---- Placement ------------------------------------------------------------------

BOOL GetStructureFootprint(int code, int subtype, int orientation, int x, int y, ToolFootprint* out)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    if (!out || !types || types->FindRecord(code, subtype) == PIECE_INDEX_NONE)
        return FALSE;
    int columns = GetPieceSizeX(types, code, subtype, orientation);
    int rows = GetPieceSizeY(types, code, subtype, orientation);
    // The anchor is the cell with the largest x and y, so the footprint reaches back from it: 4
    // columns at x = 20 start at 17.
    ToolFootprint f{x - columns + 1, y - rows + 1, columns, rows};
    int c = 0, r = 0, dx = 0, dy = 0;
    // Widens the footprint to the box around both rectangles, which may include cells that belong
    // to neither. Columns 8 to 10 joined with 10 to 12 give x0 = 8 and a width of 5.
    auto unite = [&](int lx, int ly, int lc, int lr) {
        const int ux0 = std::min(f.x0, lx), uy0 = std::min(f.y0, ly);
        const int ux1 = std::max(f.x0 + f.columns, lx + lc), uy1 = std::max(f.y0 + f.rows, ly + lr);
        f = ToolFootprint{ux0, uy0, ux1 - ux0, uy1 - uy0};
    };
    if (code == CELL_AIRPORT && subtype == kAirportB) {
        const bool odd = orientation & 1;
        const int fc = odd ? kAirportFieldRows : kAirportFieldColumns, fr = odd ? kAirportFieldColumns : kAirportFieldRows;
        // For an even orientation, an airport at (50, 50) spans x 43 to 68 and y 43 to 61.
        unite(x - 7, y - 7, fc, fr);
    } else if (code == CELL_FACTORY && subtype < 3 && GetFactoryPileLayout(subtype, orientation & 3, &c, &r, &dx, &dy)) {
        // The layout's offsets count from the anchor cell, not from the footprint's corner.
        unite(x + dx, y + dy, c, r);
    } else if (code == CELL_PORT && GetPortPileLayout(subtype, orientation & 3, &c, &r, &dx, &dy)) {
        unite(x + dx, y + dy, c, r);
    }
    *out = f;
    return TRUE;
}

// Tests a placement without changing the map. The checks run from type to map edge to terrain to
// the cells themselves, and the first failure is the answer; the later steps rely on the bounds
// already checked.
int TestStructurePlacement(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer)
{
    ToolFootprint f{};
    if (!MapReady(map) || !GetStructureFootprint(code, subtype, orientation, x, y, &f))
        return MAP_TOOL_NO_TYPE;
    if (!OnLevel(layer) || f.x0 < 0 || f.y0 < 0 || f.x0 + f.columns > kMap || f.y0 + f.rows > kMap)
        return MAP_TOOL_OFF_MAP;
    // The terrain test covers the widened footprint, including any pile or field added to the
    // piece's own size.
    if (IsGroundObject(code))
        for (int cy = f.y0; cy < f.y0 + f.rows; ++cy)
            for (int cx = f.x0; cx < f.x0 + f.columns; ++cx)
                if (IsWaterCell(cx, cy))
                    return MAP_TOOL_TERRAIN;
    if (code == CELL_PORT) {
        // The seaward side: the port's pile strip must lie on water.
        int c = 0, r = 0, dx = 0, dy = 0;
        if (GetPortPileLayout(subtype, orientation & 3, &c, &r, &dx, &dy)) {
            for (int cy = y + dy; cy < y + dy + r; ++cy)
                for (int cx = x + dx; cx < x + dx + c; ++cx)
                    if (!OnMap(cx, cy) || !IsWaterCell(cx, cy))
                        return MAP_TOOL_TERRAIN;
        }
    }
    // An answer of 2 means that the object cannot stand here; lower answers are passed on to the
    // caller as they are.
    int result = CanPlaceCellObject(map, code, subtype, orientation & 3, x, y, layer, 0);
    // The head's own test does not stand in for the part cells, so each is tested by itself. The
    // highest answer is kept, so one refused cell refuses the airport.
    if (result != 2 && code == CELL_AIRPORT && subtype == kAirportB) {
        const bool onMap = ForEachAirportPartCell(orientation & 3, x, y, [&](int cx, int cy, int part) {
            const int r = CanPlaceCellObject(map, CELL_AIRPORT, part, orientation & 3, cx, cy, layer, 0);
            result = std::max(result, r);
        });
        if (!onMap)
            return MAP_TOOL_OFF_MAP;
    }
    return result == 2 ? MAP_TOOL_REFUSED : result;
}

// Any cell of the structure will do as the argument, since the flag is set at the anchor found
// from it. Returns 1 only when a flag was set.
int MarkStructureCells(CCellMap* map, int x, int y, int layer)
{
    if (!MapReady(map) || !OnMap(x, y) || !OnLevel(layer))
        return 0;
    // ResolveCellAnchor overwrites its arguments, in the order level, y, x; a negative value
    // afterwards means that there is no anchor.
    int l = layer, ay = y, ax = x;
    ResolveCellAnchor(&l, &ay, &ax, map);
    if (l < 0 || ax < 0 || ay < 0)
        return 0;
    const int code = map->Cell(l, ax, ay)[0];
    if (!IsCompanyStructure(code))
        return 0;
    SetCellFlag(ax, ay);
    return 1;
}

// Places the structure only when the test answers free or clears, and hands that answer back, so
// the caller can tell the two apart.
int PlaceStructure(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer)
{
    const int result = TestStructurePlacement(map, code, subtype, orientation, x, y, layer);
    if (result != MAP_TOOL_FREE && result != MAP_TOOL_CLEARS)
        return result;
    orientation &= 3;
    PlaceCellObject(map, code, subtype, orientation, x, y, layer, 0, 0);
    // The test has already shown that all part cells lie on the map, so the result of this walk is
    // not needed.
    if (code == CELL_AIRPORT && subtype == kAirportB)
        ForEachAirportPartCell(orientation, x, y, [&](int cx, int cy, int part) {
            // Whatever still stands on a part cell is removed before the part goes in.
            if (map->Cell(layer, cx, cy)[0] != CELL_EMPTY)
                RemoveCellObject(map, cx, cy, layer, 1);
            // The last two arguments are the cell's offset from the head, which leads back to it:
            // with the head at (50, 50), cell (53, 48) passes 3 and -2.
            PlaceCellObject(map, CELL_AIRPORT, part, orientation, cx, cy, layer, cx - x, cy - y);
        });
    // Must follow the placing, because the mark is decided by the code found in the map.
    MarkStructureCells(map, x, y, layer);
    return result;
}

// Places a random look-alike of the given subtype and clears its room by force, without asking
// CanPlaceCellObject. It does nothing when the type is unknown or the box would leave the map or
// its levels.
void PlaceCellObjectVariant(CCellMap* map, int code, int subtype, int orientation, int x, int y, int layer)
{
    const CPieceTypeTable* types = g_PieceTypeTable;
    if (!MapReady(map) || !types || types->FindRecord(code, subtype) == PIECE_INDEX_NONE || !OnLevel(layer))
        return;
    orientation &= 3;
    const int columns = GetPieceSizeX(types, code, subtype, orientation);
    const int rows = GetPieceSizeY(types, code, subtype, orientation);
    // A height class of 0 still takes up one level.
    const int height = std::max(1, GetPieceHeightClass(types, code, subtype));
    if (x - columns + 1 < 0 || y - rows + 1 < 0 || x >= kMap || y >= kMap || layer + height > kLevels)
        return;
    // The detail subtypes: every type of the code with the same footprint.
    int variants[256], n = 0;
    // A variant may be lower than the given subtype but not taller, since the bounds check and the
    // clearing below use the given subtype's height.
    for (int s = 0; s < types->GetTypeCount(code) && n < 256; ++s)
        if (types->FindRecord(code, s) != PIECE_INDEX_NONE && GetPieceSizeX(types, code, s, orientation) == columns &&
            GetPieceSizeY(types, code, s, orientation) == rows &&
            std::max(1, GetPieceHeightClass(types, code, s)) <= height)
            variants[n++] = s;
    const int chosen = n > 0 ? variants[Rand() % n] : subtype;
    // The whole box is emptied on every level first, so that no remains are left under or over the
    // new object.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int l = 0; l < height; ++l)
                if (map->Cell(layer + l, x - c, y - r)[0] != CELL_EMPTY)
                    RemoveCellObject(map, x - c, y - r, layer + l, 1);
    PlaceCellObject(map, code, chosen, orientation, x, y, layer, 0, 0);
}

// Places a chain of station parts, starting with key, one step of (dx, dy, dlevel) apart, and
// returns how many were placed.
int PlaceCellObjectRun(CCellMap* map, int key, int count, int orientation, int x, int y, int layer, int dx, int dy,
                       int dlevel)
{
    if (!MapReady(map) || !g_PieceTypeTable || count < 1 || !FindStationPartPiece(key))
        return 0;
    int placed = 0;
    int part = key;
    // The position follows the part's number in the chain, so a part that cannot be placed leaves
    // a gap. From x = 10 with dx = 1, the third part stands at 12 even if the second was refused.
    for (int i = 0; i < count && part >= 0; ++i, part = GetStationPartNext(part)) {
        const int cx = x + dx * i, cy = y + dy * i, cl = layer + dlevel * i;
        if (!OnMap(cx, cy) || !OnLevel(cl) || g_PieceTypeTable->FindRecord(CELL_STATION, part) == PIECE_INDEX_NONE ||
            CanPlaceCellObject(map, CELL_STATION, part, orientation & 3, cx, cy, cl, 0) == 2)
            continue;
        PlaceCellObject(map, CELL_STATION, part, orientation & 3, cx, cy, cl, 0, 0);
        ++placed;
    }
    return placed;
}

// ---- Track joints ----------------------------------------------------------------

int GetTrackPieceEnds(int piece, TrackEnd out[], int capacity)
{
    // Lists the steps by which track leaves a piece, with the direction of travel at each. Slopes
    // and their caps have no ends here, and neither has a number outside 0 to 254.
    if (!out || capacity < 1 || piece == TRACK_PIECE_SLOPE || IsSlopeCap(piece) || piece < 0 || piece > 254)
        return 0;
    const int own = FindRecordIndex(piece);
    const TrackRouteRecord* record = GetTrackRoute(own);
    if (!record)
        return 0;
    // The routes the piece can take.
    int routes[4], n = 0;
    // An ordinary piece is its own route. A delegating piece names others by key, of which
    // negative or unknown ones are skipped.
    if (!(record->kind & TRACK_ROUTE_KIND_DELEGATE)) {
        routes[n++] = own;
    } else {
        // By axis and by crossing key the third and fourth values are no
        // route keys.
        const int keys = (record->kind & (TRACK_ROUTE_KIND_AXIS | TRACK_ROUTE_KIND_CROSSING)) ? 2 : 4;
        for (int k = 0; k < keys; ++k)
            if (record->dirs[k] >= 0) {
                const int r = FindRecordIndex(record->dirs[k]);
                if (r >= 0)
                    routes[n++] = r;
            }
    }
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const TrackRouteRecord* r = GetTrackRoute(routes[i]);
        // farStep belongs with the exit in dirs[1] and nearStep with the one in dirs[3]; swapping
        // one pair alone would turn the ends around.
        const SHORT* steps[2] = {r->farStep, r->nearStep};
        const int exits[2] = {r->dirs[1], r->dirs[3]};
        for (int e = 0; e < 2 && count < capacity; ++e) {
            // A step of zero leads to no neighbour and is not an end.
            if (steps[e][0] == 0 && steps[e][1] == 0 && steps[e][2] == 0)
                continue;
            out[count++] = TrackEnd{steps[e][0], steps[e][1], steps[e][2], exits[e] & 63, r->endMask};
        }
    }
    return count;
}

// Tells whether piece b, lying at (dx, dy, dlevel) from piece a, continues a's track: a needs an
// end with that step, b one with the opposite step, and the two exit directions must be exact
// opposites. An exit of 48 needs one of (48 + 32) & 63 = 16.
int TrackPiecesJoin(int a, int b, int dx, int dy, int dlevel)
{
    TrackEnd ea[TRACK_MAX_ENDS], eb[TRACK_MAX_ENDS];
    const int na = GetTrackPieceEnds(a, ea, TRACK_MAX_ENDS), nb = GetTrackPieceEnds(b, eb, TRACK_MAX_ENDS);
    for (int i = 0; i < na; ++i) {
        if (ea[i].dx != dx || ea[i].dy != dy || ea[i].dlevel != dlevel)
            continue;
        for (int j = 0; j < nb; ++j)
            if (eb[j].dx == -dx && eb[j].dy == -dy && eb[j].dlevel == -dlevel &&
                eb[j].exitDir == ((ea[i].exitDir + 32) & 63))
                return 1;
    }
    return 0;
}

namespace {

constexpr int kSlipFirst = 123, kSlipLast = 154;

// The pieces a track cell holds (up to three, none = -1).
int CellPieces(const CCellMap* map, int x, int y, int layer, int out[3])
{
    int n = 0;
    const BYTE* cell = map->Cell(layer, x, y);
    if (cell[0] != CELL_RAIL)
        return 0;
    // In the main slot 0 means no piece, while the two further slots use CELL_PIECE_NONE.
    if (cell[1] != 0)
        out[n++] = cell[1];
    for (int k = 6; k <= 7; ++k)
        if (cell[k] != CELL_PIECE_NONE)
            out[n++] = cell[k];
    return n;
}

// Looks at the step only and not at the direction, so it is looser than TrackPiecesJoin.
// TestTrackGroupJoins uses the difference to tell a neighbour that meets at a wrong angle from one
// that does not face the cell.
bool HasEndToward(int piece, int dx, int dy, int dlevel)
{
    TrackEnd e[TRACK_MAX_ENDS];
    const int n = GetTrackPieceEnds(piece, e, TRACK_MAX_ENDS);
    for (int i = 0; i < n; ++i)
        if (e[i].dx == dx && e[i].dy == dy && e[i].dlevel == dlevel)
            return true;
    return false;
}

}  // namespace

// Finds the rail piece that stands for the track through one cell of a station. -1 means that no
// station part was found or its key is not listed.
int FindStationJoinVariant(CCellMap* map, int x, int y, int layer)
{
    if (!MapReady(map) || !OnMap(x, y) || !OnLevel(layer))
        return -1;
    int l = layer, ay = y, ax = x;
    ResolveCellAnchor(&l, &ay, &ax, map);
    if (l < 0 || ax < 0 || ay < 0 || !OnMap(ax, ay) || !OnLevel(l))
        return -1;
    const BYTE* anchor = map->Cell(l, ax, ay);
    if (anchor[0] != CELL_STATION)
        return -1;
    const int key = anchor[1], orientation = anchor[2] & 3, direction = orientation & 1;
    const int rows = CountStationPartCellRows(key, direction);
    if (rows < 0)
        return -1;
    // Cell rows across count from the building side: back from the anchor
    // for orientations 0 and 1, toward it for 2 and 3.
    const int back = direction ? ax - x : ay - y;
    // With 4 rows, the anchor at y = 20 and the cell at y = 19, back is 1. Orientation 0 gives row
    // 1; orientation 2 counts from the other side and gives 4 - 1 - 1 = 2.
    const int across = orientation >= 2 ? rows - 1 - back : back;
    return GetStationPartJoinVariant(key, direction, across);
}

// Checks that every cell of a slip group still holds its piece, in any of the three slots. Pieces
// outside the slip range count as whole without a look at the map.
int IsSlipGroupWhole(CCellMap* map, int piece, int x, int y, int layer)
{
    if (piece < kSlipFirst || piece > kSlipLast)
        return 1;
    if (!MapReady(map) || !OnLevel(layer))
        return 0;
    int head = 0, k = 0;
    GroupHead(piece, &head, &k);
    int dx = 0, dy = 0;
    GetTrackPieceCellOffset(head, k, &dx, &dy);
    for (int j = 0; j < GetTrackPieceCellCount(head); ++j) {
        int ox = 0, oy = 0;
        GetTrackPieceCellOffset(head, j, &ox, &oy);
        const int cx = x - dx + ox, cy = y - dy + oy;
        if (!OnMap(cx, cy))
            return 0;
        int pieces[3];
        const int n = CellPieces(map, cx, cy, layer, pieces);
        if (std::find(pieces, pieces + n, GetTrackGroupPiece(head, j)) == pieces + n)
            return 0;
    }
    return 1;
}

// Tests every end that leads out of the group against the neighbour it meets. An end with no track
// facing it is allowed; a facing neighbour that does not fit refuses the whole group. joints
// receives the number of good joints, and stays 0 on a refusal.
int TestTrackGroupJoins(CCellMap* map, int head, int x, int y, int layer, int* joints)
{
    if (joints)
        *joints = 0;
    if (!MapReady(map) || !OnLevel(layer))
        return MAP_TOOL_OFF_MAP;
    const int cells = std::min(GetTrackPieceCellCount(head), kGroupCells);
    int at[kGroupCells][2];
    for (int k = 0; k < cells; ++k) {
        GetTrackPieceCellOffset(head, k, &at[k][0], &at[k][1]);
        at[k][0] += x, at[k][1] += y;
    }
    auto inGroup = [&](int cx, int cy) {
        for (int k = 0; k < cells; ++k)
            if (at[k][0] == cx && at[k][1] == cy)
                return true;
        return false;
    };
    int count = 0;
    for (int k = 0; k < cells; ++k) {
        const int piece = GetTrackGroupPiece(head, k);
        TrackEnd ends[TRACK_MAX_ENDS];
        const int n = GetTrackPieceEnds(piece, ends, TRACK_MAX_ENDS);
        for (int i = 0; i < n; ++i) {
            const int nx = at[k][0] + ends[i].dx, ny = at[k][1] + ends[i].dy, nl = layer + ends[i].dlevel;
            // Ends that lead to another cell of the same group are no outside joints, and ends off
            // the map have no neighbour.
            if (!OnMap(nx, ny) || !OnLevel(nl) || inGroup(nx, ny))
                continue;
            int pieces[3];
            int m = CellPieces(map, nx, ny, nl, pieces);
            // A station part joins through the rail piece of its cell row;
            // a part the station list does not know joins nothing.
            if (m == 0 && ResolveCellType(nl, nx, ny, map) == CELL_STATION) {
                const int variant = FindStationJoinVariant(map, nx, ny, nl);
                if (variant < 0)
                    return MAP_TOOL_REFUSED;
                if (variant > 0)
                    pieces[m++] = variant;
            }
            // Only a neighbour with an end facing back makes a joint.
            bool facing = false, joined = false;
            for (int j = 0; j < m; ++j) {
                if (!HasEndToward(pieces[j], -ends[i].dx, -ends[i].dy, -ends[i].dlevel))
                    continue;
                facing = true;
                // The directions must match, and a slip group on the other side must be complete.
                if (TrackPiecesJoin(piece, pieces[j], ends[i].dx, ends[i].dy, ends[i].dlevel) &&
                    IsSlipGroupWhole(map, pieces[j], nx, ny, nl))
                    joined = true;
            }
            // One fitting piece among those in the cell is enough, even when others in it face
            // back at a wrong angle.
            if (facing && !joined)
                return MAP_TOOL_REFUSED;
            count += joined ? 1 : 0;
        }
    }
    if (joints)
        *joints = count;
    return MAP_TOOL_FREE;
}

// All cells and joints are tested in a first pass and written in a second, so FALSE means that
// nothing was placed.
BOOL PlaceTrackGroup(CCellMap* map, int head, int x, int y, int layer)
{
    if (!MapReady(map) || !OnLevel(layer) || GetTrackPieceBase(head) >= 0 ||
        g_PieceTypeTable->FindRecord(CELL_RAIL, head) == PIECE_INDEX_NONE)
        return FALSE;
    const int cells = GetTrackPieceCellCount(head);
    int at[kGroupCells][2];
    int pieces[kGroupCells];
    for (int k = 0; k < cells && k < kGroupCells; ++k) {
        int dx = 0, dy = 0;
        GetTrackPieceCellOffset(head, k, &dx, &dy);
        at[k][0] = x + dx, at[k][1] = y + dy;
        pieces[k] = GetTrackGroupPiece(head, k);
        if (!OnMap(at[k][0], at[k][1]) ||
            CanPlaceCellObject(map, CELL_RAIL, pieces[k], 0, at[k][0], at[k][1], layer, 0) == 2)
            return FALSE;
    }
    if (TestTrackGroupJoins(map, head, x, y, layer, nullptr) != MAP_TOOL_FREE)
        return FALSE;
    for (int k = 0; k < cells && k < kGroupCells; ++k) {
        PlaceCellObject(map, CELL_RAIL, pieces[k], 0, at[k][0], at[k][1], layer, 0, 0);
        // Every switch in the group needs its own point record, which RemoveTrackGroup takes out
        // again.
        if (IsPointPiece(pieces[k]) && g_PointTable)
            AddPointRecord(g_PointTable, at[k][0], at[k][1], layer, pieces[k]);
    }
    return TRUE;
}

// Outlines each cell of the group at the cursor, green where it could be placed and red where not,
// and adds the arrows of its switches. Only a head is previewed.
void DrawTrackToolPreview(CCellMap* map, const MapToolState* state, int head, int turned, uint32_t timeMs)
{
    if (!MapReady(map) || !state || GetTrackPieceBase(head) >= 0 || !OnLevel(state->cursor.level))
        return;
    const int layer = state->cursor.level;
    // A failed joint turns the whole group red, while a blocked cell turns only itself red.
    const bool joins = TestTrackGroupJoins(map, head, state->cursor.x, state->cursor.y, layer, nullptr) ==
                       MAP_TOOL_FREE;
    for (int k = 0; k < GetTrackPieceCellCount(head) && k < kGroupCells; ++k) {
        int dx = 0, dy = 0;
        GetTrackPieceCellOffset(head, k, &dx, &dy);
        const int cx = state->cursor.x + dx, cy = state->cursor.y + dy;
        if (!OnMap(cx, cy))
            continue;
        const int piece = GetTrackGroupPiece(head, k);
        const bool free = joins && CanPlaceCellObject(map, CELL_RAIL, piece, 0, cx, cy, layer, 0) != 2;
        // A copy of the state carries the outline from cell to cell, so that the real cursor stays
        // put.
        MapToolState cell = *state;
        cell.cursor.x = cx;
        cell.cursor.y = cy;
        DrawCellRectOutline(&cell, 1, 1, free ? 0x40FF60u : 0xFF4030u, 200);
        // Every switch of the group: the head's, one inside the group and a
        // crossover's second.
        if (IsPointPiece(piece)) {
            int sx = 0, sy = 0;
            CellToScreen(cx, cy, layer, layer, 1, 1, -1.0f, &sx, &sy);
            DrawTrackPointMarker(piece, turned, GetCellViewRotation(), sx, sy, timeMs, kTrackPointMarkerColour);
        }
    }
}

// With a fixed level this moves the tool's level; when following the ground it reshapes the land
// under the cursor instead. FALSE means that nothing changed, as when the level is already at its
// limit.
BOOL ChangeTrackToolLevel(CCellMap* map, MapToolState* state, int delta)
{
    if (!MapReady(map) || !state || !OnMap(state->cursor.x, state->cursor.y))
        return FALSE;
    constexpr int kTopLandLevel = 11;
    const int from = state->levelSetting == CURSOR_FOLLOW_GROUND ? state->cursor.groundLevel : state->levelSetting;
    const int to = std::clamp(from + delta, 0, kTopLandLevel);
    if (to == from)
        return FALSE;
    if (state->levelSetting != CURSOR_FOLLOW_GROUND) {
        SetToolLevelSetting(state, to);
        // SetToolLevelSetting stores only the setting, so the cursor's level is brought along
        // here.
        state->cursor.level = state->levelSetting;
        return TRUE;
    }
    // The land moves: nothing may stand on the cell.
    for (int l = 0; l < kLevels; ++l)
        if (map->Cell(l, state->cursor.x, state->cursor.y)[0] != CELL_EMPTY)
            return FALSE;
    CMapView* view = g_MapView;
    if (!view)
        return FALSE;
    // LevelCellCorners adds the view's rotation to the corner, so it is taken off first and the
    // raised edge depends on the tool's orientation alone. Orientation 1 in rotation 3 gives (1 -
    // 3) & 3 = 2, and 2 + 3 leads back to 1.
    const int corner = ((state->orientation & 3) - (view->m_iRotation & 3)) & 3;
    if (!view->LevelCellCornersAndRefresh(state->cursor.x, state->cursor.y, to, corner))
        return FALSE;
    // Read back from the land rather than taken from the wanted level, so that the cursor matches
    // the ground as it is now.
    state->cursor.groundLevel = GetLandGroundLevel(state->cursor.x, state->cursor.y);
    state->cursor.level = state->cursor.groundLevel;
    return TRUE;
}

// Removes the group that the piece at (x, y) belongs to and returns the number of cells changed.
int RemoveTrackGroup(CCellMap* map, int piece, int x, int y, int layer)
{
    if (!MapReady(map) || !OnMap(x, y) || !OnLevel(layer))
        return 0;
    if (piece == TRACK_PIECE_SLOPE || IsSlopeCap(piece)) {
        // A slope goes whole with its caps.
        RemoveCellObject(map, x, y, layer, 1);
        return 1;
    }
    int cells[kGroupCells][2];
    const int n = GetPieceCellList(piece, x, y, cells, kGroupCells);
    int head = 0, k = 0;
    GroupHead(piece, &head, &k);
    int changed = 0;
    for (int j = 0; j < GetTrackPieceCellCount(head) && j < n; ++j) {
        int ox = 0, oy = 0;
        GetTrackPieceCellOffset(head, j, &ox, &oy);
        const int cx = cells[j][0], cy = cells[j][1];
        const int p = IsRoutedTrackPiece(piece) ? GetTrackGroupPiece(head, j) : piece;
        const BYTE* cell = map->Cell(layer, cx, cy);
        // A cell that no longer holds its piece of the group is left alone, so a broken group can
        // still be cleared without harming other track.
        if (cell[0] != CELL_RAIL || (cell[1] != p && cell[6] != p && cell[7] != p))
            continue;
        if (IsPointPiece(p) && g_PointTable)
            RemovePointRecord(g_PointTable, cx, cy, layer, p);
        // A level crossing goes with its whole cell object; any other piece is taken out by
        // number, since the cell may hold further pieces.
        if (IsLevelCrossingPiece(p))
            RemoveCellObject(map, cx, cy, layer, 1);
        else
            RemoveCellPiece(layer, cx, cy, map, p);
        ++changed;
    }
    return changed;
}

void RemoveToolObject(CCellMap* map, int x, int y, int layer)
{
    if (MapReady(map) && OnMap(x, y) && OnLevel(layer))
        RemoveCellObject(map, x, y, layer, 1);
}

// Builds a station after testing the site, the platform and, where they apply, its supports.
// Returns the station's slot, or -1 when nothing was built by this call.
int PlaceStationTool(CCellMap* map, int style, int tracks, int length, int orientation, int x, int y, int layer)
{
    if (!MapReady(map) || !g_StationTable || tracks < 1 || tracks > STATION_MAX_TRACKS || !OnMap(x, y) ||
        !OnLevel(layer))
        return -1;
    // Only two lengths exist here: anything other than 7 becomes 5.
    length = length == 7 ? 7 : 5;
    orientation &= 3;
    const BYTE* land = g_Land ? g_Land->m_Grid.Cell(0, 0) : nullptr;
    // The station's subtype is its track count less one, so a single track is subtype 0.
    if (!land || CheckStationSite(map, land, tracks, length, orientation, x, y, layer) != STATION_SITE_OK ||
        CanPlaceCellObject(map, CELL_STATION, tracks - 1, orientation, x, y, layer, length) == 2)
        return -1;
    // A station above the ground stands on its stair tower and pillars,
    // written between the platform and the ground; their columns must be
    // free before anything is placed.
    const bool supported = map == g_pCellMap;
    // The support routines take no map argument, so they are used only when the station goes into
    // the global cell map.
    if (supported && CheckStationSupports(x, y, tracks, orientation, length, layer) != 0)
        return -1;
    const int slot = CreateStationOnMap(g_StationTable, g_StationTimetables, map, style, tracks, orientation, x, y,
                                        layer, 0, 0, length);
    // The supports are written only once the station has a slot.
    if (slot >= 0 && supported)
        DrawCellPieceOverlays(x, y, layer, SUPPORT_PLACE);
    return slot;
}

// ---- Track-point marker ---------------------------------------------------------

BOOL GetTrackPointMarker(int piece, int turned, int rotation, int screenX, int screenY, uint32_t timeMs,
                         float corners[4][2])
{
    if (!corners || !IsPointPiece(piece))
        return FALSE;
    // A head switch, and a further switch of a group whose head is one,
    // show the head's route; a switch inside a group that starts with
    // plain track shows its own, from its facing end.
    int exitDir = 0, branchDir = 0;
    // The head's route is tried first; the switch's own facing headings are used only when the
    // head has no such route.
    if (!GetPointHeadRoute(GetTrackPieceBase(piece) < 0 ? piece : GetTrackPieceBase(piece), nullptr, nullptr, nullptr,
                           &exitDir, &branchDir) &&
        !GetSwitchFacingHeadings(piece, &exitDir, &branchDir))
        return FALSE;
    const int heading = turned ? branchDir : exitDir;
    // The heading's map step (0 +y, 16 +x), projected as the view in
    // `rotation` projects the map.
    const float a = float(heading) * 6.2831853f / 64.0f;
    const float mx = std::sin(a), my = std::cos(a);
    const int r = rotation & 3;
    constexpr float kReach = 1000.0f;
    // Projecting two points and subtracting removes the projection's fixed offset and leaves only
    // the direction on the screen. The long reach keeps any rounding small beside the step.
    const float fx = float(CalcIsoScreenX(r, kReach * mx, kReach * my) - CalcIsoScreenX(r, 0.0f, 0.0f));
    const float fy = float(CalcIsoScreenY(r, kReach * mx, kReach * my) - CalcIsoScreenY(r, 0.0f, 0.0f));
    const float len = std::sqrt(fx * fx + fy * fy);
    // A step of zero length cannot be scaled to 1, so the arrow then points straight up.
    const float ux = len > 0 ? fx / len : 0.0f, uy = len > 0 ? fy / len : -1.0f;
    // Tip, right barb, tail, left barb of a 24-pixel arrow.
    const float cx = float(screenX), cy = float(screenY);
    // Pointing up at (100, 100), the tip is at (100, 88), the barbs at (108, 106) and (92, 106),
    // and the tail notch at (100, 102).
    corners[0][0] = cx + ux * 12.0f, corners[0][1] = cy + uy * 12.0f;
    corners[1][0] = cx - ux * 6.0f - uy * 8.0f, corners[1][1] = cy - uy * 6.0f + ux * 8.0f;
    corners[2][0] = cx - ux * 2.0f, corners[2][1] = cy - uy * 2.0f;
    corners[3][0] = cx - ux * 6.0f + uy * 8.0f, corners[3][1] = cy - uy * 6.0f - ux * 8.0f;
    // The corners are filled in either way; the result only says whether the blink is on. It is on
    // for times 0 to 199 ms, off for 200 to 399, then on again.
    return (timeMs / 200u) % 2u == 0 ? TRUE : FALSE;
}

// Draws the arrow as a closed outline of four lines, and nothing during the dark half of the blink
// or for a piece that is no switch.
void DrawTrackPointMarker(int piece, int turned, int rotation, int screenX, int screenY, uint32_t timeMs,
                          D3DCOLOR colour)
{
    float c[4][2];
    if (!GetTrackPointMarker(piece, turned, rotation, screenX, screenY, timeMs, c))
        return;
    for (int i = 0; i < 4; ++i)
        DrawLine2D(c[i][0], c[i][1], 0.0f, c[(i + 1) & 3][0], c[(i + 1) & 3][1], 0.0f, colour);
}
