// Route following: a car is carried by three points (front end, centre and
// rear end); each point walks the route of the track piece it is on, one
// route point per step, and at a route's end moves into the neighbouring
// cell, where it picks the piece that continues the track (honouring the
// connection rules of multi-cell pieces and the time settings of track
// points), or finds that the track ends or leaves the map. The look-ahead
// walks the same way cell by cell in front of a train.
#include <cmath>

#include "core/engine.h"
#include "core/game_clock.h"
#include "sim/train_manager.h"
#include "world/cell_map.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/track_geometry.h"
#include "world/track_pieces.h"

namespace {

constexpr int U = TRAIN_UNITS_PER_CELL;
constexpr int kSlopeRouteKeys[4] = {251, 252, 253, 254};  // by slope orientation

bool OnMap(int x, int y) { return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE; }
bool OnLevel(int l) { return l >= 0 && l < CELLMAP_LEVELS; }
bool IsCurvePiece(int piece) { return piece >= 8 && piece <= 31; }
bool IsOpenEndPiece(int piece) { return piece == 32 || piece == 37 || piece == 42 || piece == 47; }

// The slope route of a slope by its orientation: the placement puts the
// upper end at the low-coordinate end for orientations 0 and 1 and at the
// anchor (high-coordinate end) for 2 and 3, and each of the four routes
// falls or rises to match, so a train runs a slope both ways on one route.
int SlopeRoute(int orientation)
{
    static int cache[4] = {-2, -2, -2, -2};
    int& r = cache[orientation & 3];
    if (r == -2)
        r = FindRecordIndex(kSlopeRouteKeys[orientation & 3]);
    return r;
}

bool IsSlopeRoute(int route)
{
    for (int o = 0; o < 4; ++o)
        if (route >= 0 && SlopeRoute(o) == route)
            return true;
    return false;
}

// Slope routes along y (orientations 0 and 2) move the y coordinate at
// their cell boundaries, the others x.
bool SlopeRouteAlongY(int route) { return route == SlopeRoute(0) || route == SlopeRoute(2); }

// Which candidate pieces a multi-cell piece accepts in the next cell.
enum ConnectionKind : int {
    CONNECT_NEIGHBOUR,         // c = p - 1 or p + 1
    CONNECT_BACK_OR_NEXT,      // dir <= 0, or c = p + 1
    CONNECT_FORWARD_OR_PREV,   // dir >= 0, or c = p - 1
    CONNECT_BACK_OR_PREV,      // dir <= 0, or c = p - 1
    CONNECT_STEP,              // a cell step other than (dx, dy), or c = a
    CONNECT_PAIR,              // c = a or c = b
};
struct ConnectionRule {
    int piece;
    ConnectionKind kind;
    int a, b;
    int dx, dy;
};
constexpr ConnectionRule kConnectionRules[] = {
    {9, CONNECT_NEIGHBOUR, 0, 0, 0, 0},   {12, CONNECT_NEIGHBOUR, 0, 0, 0, 0},
    {15, CONNECT_NEIGHBOUR, 0, 0, 0, 0},  {18, CONNECT_NEIGHBOUR, 0, 0, 0, 0},
    {21, CONNECT_NEIGHBOUR, 0, 0, 0, 0},  {24, CONNECT_NEIGHBOUR, 0, 0, 0, 0},
    {27, CONNECT_NEIGHBOUR, 0, 0, 0, 0},  {30, CONNECT_NEIGHBOUR, 0, 0, 0, 0},
    {33, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0}, {35, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0},
    {38, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0}, {40, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0},
    {43, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0}, {45, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0},
    {48, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0}, {50, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0},
    {59, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0}, {61, CONNECT_BACK_OR_NEXT, 0, 0, 0, 0},
    {34, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0}, {36, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0},
    {39, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0}, {41, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0},
    {44, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0}, {46, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0},
    {49, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0}, {51, CONNECT_FORWARD_OR_PREV, 0, 0, 0, 0},
    {60, CONNECT_BACK_OR_PREV, 0, 0, 0, 0}, {62, CONNECT_BACK_OR_PREV, 0, 0, 0, 0},
    // The point pieces' rows (not applied by the look-ahead).
    {67, CONNECT_STEP, 70, 0, 1, 0},   {68, CONNECT_PAIR, 69, 67, 0, 0},
    {74, CONNECT_STEP, 77, 0, 0, -1},  {75, CONNECT_PAIR, 76, 74, 0, 0},
    {81, CONNECT_STEP, 84, 0, -1, 0},  {82, CONNECT_PAIR, 83, 81, 0, 0},
    {88, CONNECT_STEP, 91, 0, 0, 1},   {89, CONNECT_PAIR, 90, 88, 0, 0},
    {92, CONNECT_STEP, 95, 0, 0, 1},   {93, CONNECT_PAIR, 94, 92, 0, 0},
    {99, CONNECT_STEP, 102, 0, 1, 0},  {100, CONNECT_PAIR, 101, 99, 0, 0},
    {106, CONNECT_STEP, 109, 0, 0, -1}, {107, CONNECT_PAIR, 108, 106, 0, 0},
    {113, CONNECT_STEP, 116, 0, -1, 0}, {114, CONNECT_PAIR, 115, 113, 0, 0},
    {123, CONNECT_STEP, 125, 0, 0, 1}, {124, CONNECT_STEP, 126, 0, 0, -1},
    {127, CONNECT_STEP, 130, 0, -1, 0}, {128, CONNECT_STEP, 129, 0, 1, 0},
    {131, CONNECT_STEP, 133, 0, 1, 0}, {132, CONNECT_STEP, 134, 0, -1, 0},
    {135, CONNECT_STEP, 138, 0, 0, 1}, {136, CONNECT_STEP, 137, 0, 0, -1},
    {139, CONNECT_STEP, 141, 0, 0, -1}, {140, CONNECT_STEP, 142, 0, 0, 1},
    {143, CONNECT_STEP, 146, 0, 1, 0}, {144, CONNECT_STEP, 145, 0, -1, 0},
    {147, CONNECT_STEP, 149, 0, -1, 0}, {148, CONNECT_STEP, 150, 0, 1, 0},
    {151, CONNECT_STEP, 154, 0, 0, -1}, {152, CONNECT_STEP, 153, 0, 0, 1},
};

bool AcceptsCandidate(int p, int c, int d, int dx, int dy, bool pointRows)
{
    for (const ConnectionRule& r : kConnectionRules) {
        if (r.piece != p)
            continue;
        switch (r.kind) {
        case CONNECT_NEIGHBOUR: return c == p - 1 || c == p + 1;
        case CONNECT_BACK_OR_NEXT: return d <= 0 || c == p + 1;
        case CONNECT_FORWARD_OR_PREV: return d >= 0 || c == p - 1;
        case CONNECT_BACK_OR_PREV: return d <= 0 || c == p - 1;
        case CONNECT_STEP: return !pointRows || dx != r.dx || dy != r.dy || c == r.a;
        case CONNECT_PAIR: return !pointRows || c == r.a || c == r.b;
        }
    }
    return true;
}

// The track a point may continue on in a cell.
struct CellCandidates {
    int layer = 0;
    int pieces[3] = {CELL_PIECE_NONE, CELL_PIECE_NONE, CELL_PIECE_NONE};
    int orientation = 0;  // the slope's orientation when pieces[0] is the slope
    bool platform = false;
    bool slopeTop = false;
};

// The anchor orientation of the slope covering (x, y, layer), -1 when the
// cell is no part of a slope.
int SlopeOrientationAt(CCellMap* map, int x, int y, int layer)
{
    if (ResolveCellType(layer, x, y, map) != CELL_RAIL || ResolveCellSubtype(layer, x, y, map) != TRACK_PIECE_SLOPE)
        return -1;
    return ResolveCellOrientation(layer, x, y, map) & 3;
}

// FALSE when the cell offers no track.
bool GatherCandidates(CCellMap* map, int x, int y, int layer, CellCandidates* out)
{
    if (!OnLevel(layer))
        return false;
    out->layer = layer;
    const BYTE* cell = map->Cell(layer, x, y);
    const int code = ResolveCellType(layer, x, y, map);
    if (code == CELL_STATION) {
        int orientation = 0;
        const int track = GetPlatformCellIndex(map, x, y, layer, &orientation);
        if (track < 1 || track > STATION_MAX_TRACKS)
            return false;
        out->pieces[0] = (orientation & 1) ? 37 : 32;
        out->platform = true;
        return true;
    }
    if (code != CELL_RAIL)
        return false;
    if (cell[0] == CELL_CONTINUATION) {
        // The low end of a slope whose anchor is its upper end.
        const int o = SlopeOrientationAt(map, x, y, layer);
        if (o < 0)
            return false;
        out->pieces[0] = TRACK_PIECE_SLOPE;
        out->orientation = o;
        return true;
    }
    if (cell[1] == TRACK_PIECE_SLOPE_TOP) {
        // The cap over a slope's upper end: the slope one layer below.
        const int o = OnLevel(layer - 1) ? SlopeOrientationAt(map, x, y, layer - 1) : -1;
        if (o < 0)
            return false;
        out->layer = layer - 1;
        out->pieces[0] = TRACK_PIECE_SLOPE;
        out->orientation = o;
        out->slopeTop = true;
        return true;
    }
    out->pieces[0] = cell[1];
    out->pieces[1] = cell[6];
    out->pieces[2] = cell[7];
    if (cell[1] == TRACK_PIECE_SLOPE)
        out->orientation = cell[2] & 3;
    return true;
}

// The route a candidate offers for travel direction R, -1 none; sets the
// point flags of a timed track point.
int CandidateRoute(int slot, int c, int R, int x, int y, int layer, int orientation, int* flags)
{
    *flags = 0;
    if (c == TRACK_PIECE_SLOPE)
        return SlopeRoute(orientation);
    if (HasPointBranch(c) && IsPointPiece(c) && GetPointBranchDirection(c) == R) {
        int branch = 0;
        const PointRecord* rec = g_PointTable ? FindPointRecord(g_PointTable, x, y, layer) : nullptr;
        if (rec) {
            *flags |= TRAIN_ADVANCE_POINT;
            if (TestPointMinute(slot, g_iGameMinute, g_Calendar.hour, rec)) {
                *flags |= TRAIN_ADVANCE_BRANCH;
                branch = 1;
            }
        }
        return GetPieceRouteExit(g_TrackGeometry, c, R, R, branch);
    }
    int record = -1, reversed = 0;
    FindTrackPieceGeometry(c, R, &record, &reversed);
    if (record >= 0)
        return record;
    return GetPieceRouteExit(g_TrackGeometry, c, R, R, 0);
}

// Enters route `route` with travel direction R at entry offset p: TRUE and
// the place in the route when one of its ends faces R.
bool EnterRoute(int route, int R, int p, int* index, int* dir)
{
    const TrackRouteRecord* rt = GetTrackRoute(route);
    if (!rt || rt->pointCount <= 0)
        return false;
    const int count = rt->pointCount;
    if (rt->dirs[0] == R) {
        *dir = 1;
        *index = p < count ? p : count - 1;
        return true;
    }
    if (rt->dirs[2] == R) {
        *dir = -1;
        const int i = count - p;
        *index = i >= count ? count - 1 : (i < 0 ? 0 : i);
        return true;
    }
    return false;
}

// The next cell's candidates tried in turn; TRUE when one is entered.
struct Entry {
    int route = -1, index = 0, dir = 1, piece = 0, flags = 0;
};
bool ChooseCandidate(int slot, const CellCandidates& cand, int x, int y, int fromPiece, int fromRoute, bool sameCell,
                     int d, int dx, int dy, int R, int p, bool pointRows, Entry* out)
{
    int repeats = 0;
    for (int c : cand.pieces) {
        if (c == CELL_PIECE_NONE || (c >= 216 && c <= 218))
            continue;
        if (!AcceptsCandidate(fromPiece, c, d, dx, dy, pointRows))
            continue;
        int flags = 0;
        const int route = CandidateRoute(slot, c, R, x, y, cand.layer, cand.orientation, &flags);
        if (route < 0)
            continue;
        if (sameCell && route == fromRoute) {
            if (++repeats >= 3)
                return false;
            continue;
        }
        int index = 0, dir = 1;
        if (!EnterRoute(route, R, p, &index, &dir))
            continue;
        out->route = route;
        out->index = index;
        out->dir = dir;
        out->piece = c;
        out->flags = flags | (cand.platform ? TRAIN_ADVANCE_PLATFORM : 0);
        return true;
    }
    return false;
}

// The slope rule for a point that arrives on a slope other than over its
// cap: the slope must face the way the point comes.
bool SlopeFacesArrival(const CellCandidates& cand, int fromPiece, int fromOrientation, bool layerChanged, int R)
{
    if (cand.pieces[0] != TRACK_PIECE_SLOPE || cand.slopeTop)
        return true;
    int want;
    if (fromPiece == TRACK_PIECE_SLOPE)
        want = (fromOrientation + 2 + (layerChanged ? 2 : 0)) & 3;
    else
        want = (R / 16 + 2) & 3;
    return cand.orientation == want;
}

int RouteDirAt(int route, int index)
{
    const TrackRouteRecord* rt = GetTrackRoute(route);
    if (!rt || rt->pointCount <= 0)
        return 0;
    const int i = index < 0 ? 0 : (index >= rt->pointCount ? rt->pointCount - 1 : index);
    return rt->points[i].dir;
}

// Track end: the point turns back where it stands.
int TurnPoint(TrainPointState point)
{
    *point.dir = *point.dir <= 0 ? 1 : -1;
    return TRAIN_ADVANCE_TURNED;
}

}  // namespace

int TrainCar::AdvancePoint(int slot, TrainPointState point, int* curve)
{
    const TrackRouteRecord* rt = GetTrackRoute(*point.route);
    CCellMap* map = g_pCellMap;
    if (!rt || rt->pointCount <= 0 || !map || !map->m_pCells)
        return TurnPoint(point);
    const int count = rt->pointCount;
    int cx = *point.x / U, cy = *point.y / U, cl = *point.z / U;
    int p = *point.index + step * *point.dir;
    int result = 0;
    int route = *point.route;
    if (p >= 0 && p < count) {
        *point.index = p;
        if (IsSlopeRoute(route)) {
            int& along = SlopeRouteAlongY(route) ? cy : cx;
            if (*point.dir < 0 && (p == 31 || p == 63 || p == 95))
                --along;
            else if (*point.dir > 0 && p > 0 && p % 32 == 0)
                ++along;
        }
    } else {
        const SHORT* s = p >= count ? rt->farStep : rt->nearStep;
        const int R = p >= count ? rt->dirs[1] : rt->dirs[3];
        // The overshoot beyond the end: 0 for a point that just left (in
        // either direction), so that the next route is entered at its end
        // point itself and no point is skipped.
        p = p >= count ? p % count : -p - 1;
        int dx = s[0], dy = s[1], dz = s[2];
        const int fromPiece = *point.piece;
        if (fromPiece == TRACK_PIECE_SLOPE) {
            dx /= 4;
            dy /= 4;
            dz = dz > 0 ? dz : 0;
        }
        const int nx = cx + dx, ny = cy + dy, nl = cl + dz;
        if (!OnMap(nx, ny))
            return IsOpenEndPiece(fromPiece) ? TRAIN_ADVANCE_LEFT_MAP : TurnPoint(point);
        CellCandidates cand;
        if (!GatherCandidates(map, nx, ny, nl, &cand))
            return TurnPoint(point);
        const int fromOrientation = fromPiece == TRACK_PIECE_SLOPE ? SlopeOrientationAt(map, cx, cy, cl) : 0;
        if (!SlopeFacesArrival(cand, fromPiece, fromOrientation, nl != cl, R))
            return TurnPoint(point);
        Entry e;
        const bool sameCell = nx == cx && ny == cy && nl == cl;
        if (!ChooseCandidate(slot, cand, nx, ny, fromPiece, route, sameCell, *point.dir, dx, dy, R, p, true, &e))
            return TurnPoint(point);
        *point.route = route = e.route;
        *point.index = e.index;
        *point.dir = e.dir;
        *point.piece = e.piece;
        result = e.flags;
        cx = nx;
        cy = ny;
        cl = cand.layer;
        rt = GetTrackRoute(route);
    }
    const TrackRoutePoint& pt = rt->points[*point.index];
    *point.x = cx * U + pt.x;
    *point.y = cy * U + pt.y;
    *point.z = cl * U + pt.height;
    if (curve)
        *curve = IsCurvePiece(*point.piece) ? 1 : 0;
    return result;
}

int TrainCar::Advance(int slot, int /*car*/)
{
    int curve = IsCurvePiece(extra) ? 1 : 0;
    int result;
    if (travel > 0) {
        result = AdvancePoint(slot, FrontPoint(), nullptr);
        if (result == TRAIN_ADVANCE_LEFT_MAP)
            return result;
        if (result == TRAIN_ADVANCE_TURNED) {
            travel = -travel;
            dir = -dir;
            rearDir = -rearDir;
        } else {
            AdvancePoint(slot, CentrePoint(), &curve);
            AdvancePoint(slot, RearPoint(), nullptr);
        }
    } else {
        result = AdvancePoint(slot, RearPoint(), nullptr);
        if (result == TRAIN_ADVANCE_LEFT_MAP)
            return result;
        if (result == TRAIN_ADVANCE_TURNED) {
            travel = -travel;
            dir = -dir;
            frontDir = -frontDir;
        } else {
            AdvancePoint(slot, CentrePoint(), &curve);
            AdvancePoint(slot, FrontPoint(), nullptr);
        }
    }
    heading = RouteDirAt(route, index);
    if ((dir > 0) != (travel > 0))
        heading = (heading + 32) & 63;
    if (curve) {
        const double a = double(frontX - rearX), b = double(rearY - frontY);
        const double len = std::sqrt(a * a + b * b);
        if (len > 0.0) {
            double deg = std::acos(a / len) * 57.29577951308232;
            if (b < 0)
                deg = 360.0 - deg;
            heading = ((int(std::trunc(deg * 0.17777778 + 32.0)) % 64) + 48) % 64;
        }
    }
    midX = frontX + int(std::trunc(double(rearX - frontX) + 0.5)) / 2;
    midY = frontY + int(std::trunc(double(rearY - frontY) + 0.5)) / 2;
    midZ = frontZ + int(std::trunc(double(rearZ - frontZ) + 0.5)) / 2;
    cellX = midX / U;
    cellY = midY / U;
    level = midZ / U;
    return result;
}

void TrainCar::Reverse()
{
    dir = -dir;
    travel = -travel;
    frontDir = -frontDir;
    rearDir = -rearDir;
    int e = RouteDirAt(frontRoute, frontIndex);
    if ((frontDir > 0) != (travel > 0))
        e = (e + 32) & 63;
    int f = RouteDirAt(rearRoute, rearIndex);
    if ((rearDir > 0) != (travel > 0))
        f = (f + 32) & 63;
    heading = (e + f) / 2;
}

void TrainCar::SeatOnCell(int px, int py, int pz)
{
    CCellMap* map = g_pCellMap;
    const int cx = px / U, cy = py / U, cl = pz / U;
    if (!map || !map->m_pCells || !OnMap(cx, cy) || !OnLevel(cl))
        return;
    CellCandidates cand;
    if (!GatherCandidates(map, cx, cy, cl, &cand))
        return;
    const int piece = cand.pieces[0];
    const int axis = ((heading + 8) / 16 & 3) * 16;
    int r = piece == TRACK_PIECE_SLOPE ? SlopeRoute(cand.orientation)
                                       : FindPieceRouteIndex(g_TrackGeometry, piece, axis, 0, 0);
    const TrackRouteRecord* rt = GetTrackRoute(r);
    if (!rt || rt->pointCount <= 0)
        return;
    const int count = rt->pointCount;
    // The points run toward the car's heading: the front end at the route's
    // end that lies that way.
    const int d = (rt->dirs[0] == axis || rt->dirs[1] == axis) ? 1 : -1;
    route = frontRoute = rearRoute = r;
    dir = frontDir = rearDir = d;
    travel = 1;
    step = 1;
    extra = frontExtra = rearExtra = piece;
    index = count / 2;
    frontIndex = d > 0 ? count - 1 : 0;
    rearIndex = d > 0 ? 0 : count - 1;
    const auto put = [&](int i, int32_t* x, int32_t* y, int32_t* z) {
        *x = cx * U + rt->points[i].x;
        *y = cy * U + rt->points[i].y;
        *z = cand.layer * U;
    };
    put(index, &x, &y, &z);
    put(frontIndex, &frontX, &frontY, &frontZ);
    put(rearIndex, &rearX, &rearY, &rearZ);
    midX = frontX + (rearX - frontX) / 2;
    midY = frontY + (rearY - frontY) / 2;
    midZ = frontZ + (rearZ - frontZ) / 2;
    cellX = midX / U;
    cellY = midY / U;
    level = midZ / U;
}

void CTrainManager::LookAhead(int leadCar, int slot, int cells, int* kind, int* count, int* points,
                              std::set<TrainCellKey>* crossings)
{
    *count = 0;
    *points = 0;
    CCellMap* map = g_pCellMap;
    if (slot < 0 || slot >= TRAIN_SLOTS || leadCar < 0 || leadCar >= TRAIN_SLOT_CARS || !map || !map->m_pCells)
        return;
    TrainCar& car = m_Cars[slot][leadCar];
    bool fromFront = car.travel > 0;
    int n = cells;
    if (cells < 0) {
        n = -cells;
        fromFront = !fromFront;
    }
    const TrainPointState p = fromFront ? car.FrontPoint() : car.RearPoint();
    int route = *p.route, dir = cells < 0 ? -*p.dir : *p.dir, piece = *p.piece;
    int cx = *p.x / U, cy = *p.y / U, cl = *p.z / U;
    for (int i = 0; i < n; ++i) {
        const TrackRouteRecord* rt = GetTrackRoute(route);
        if (!rt)
            return;
        const SHORT* s = dir > 0 ? rt->farStep : rt->nearStep;
        const int R = dir > 0 ? rt->dirs[1] : rt->dirs[3];
        int dx = s[0], dy = s[1], dz = s[2];
        if (piece == TRACK_PIECE_SLOPE) {
            dx /= 4;
            dy /= 4;
            dz = dz > 0 ? dz : 0;
            // Still on the same slope: walk its next cell.
            if (OnMap(cx + dx, cy + dy) && SlopeOrientationAt(map, cx + dx, cy + dy, cl) >= 0) {
                int al = cl, ay = cy, ax = cx, bl = cl, by = cy + dy, bx = cx + dx;
                ResolveCellAnchor(&al, &ay, &ax, map);
                ResolveCellAnchor(&bl, &by, &bx, map);
                if (ax == bx && ay == by && al == bl) {
                    cx += dx;
                    cy += dy;
                    *count = i + 1;
                    const int occupant = map->Cell(cl, cx, cy)[3];
                    if (occupant != 0 && occupant != slot + 1) {
                        *kind = TRAIN_AHEAD_TRAIN;
                        return;
                    }
                    continue;
                }
            }
        }
        const int nx = cx + dx, ny = cy + dy, nl = cl + dz;
        if (!OnMap(nx, ny)) {
            *kind = IsOpenEndPiece(piece) ? TRAIN_AHEAD_OPEN_END : TRAIN_AHEAD_TRACK_END;
            *count = i + 1;
            return;
        }
        CellCandidates cand;
        Entry e;
        const int fromOrientation = piece == TRACK_PIECE_SLOPE ? SlopeOrientationAt(map, cx, cy, cl) : 0;
        if (!GatherCandidates(map, nx, ny, nl, &cand) || !SlopeFacesArrival(cand, piece, fromOrientation, nl != cl, R) ||
            !ChooseCandidate(slot, cand, nx, ny, piece, route, nx == cx && ny == cy && nl == cl, dir, dx, dy, R, 0,
                             false, &e)) {
            *kind = TRAIN_AHEAD_TRACK_END;
            *count = i + 1;
            return;
        }
        BYTE* cell = map->Cell(cand.layer, nx, ny);
        if (i < 4 && e.piece == 52) {
            cell[4] = 1;
            if (crossings)
                crossings->insert(TrainCellKey{nx, ny, cand.layer});
        }
        route = e.route;
        dir = e.dir;
        piece = e.piece;
        cx = nx;
        cy = ny;
        cl = cand.layer;
        if (const TrackRouteRecord* nr = GetTrackRoute(route))
            *points += nr->pointCount;
        *count = i + 1;
        if (cell[3] != 0 && cell[3] != slot + 1) {
            *kind = TRAIN_AHEAD_TRAIN;
            return;
        }
    }
}
