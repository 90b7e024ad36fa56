/*
 * A pen walks the map and lays rail pieces from a list of moves, keeping its cell, layer, heading
 * (64 to the circle) and the point where the last piece ended. LayTrackLoop drives it twice: a dry
 * pass finds how long the open straights must be, then a second pass lays the track and checks
 * that it came back to its start. That pass yields the marked runs, onto which stations and level
 * crossings go, and the raised cells, under which viaduct legs go, so a loop is laid first.
 */
#include "datagen/scenario_rail.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/track_geometry.h"

namespace {

constexpr int kFirstCurve = 8;
constexpr int kLastCurve = 31;
constexpr int kCurveCount = kLastCurve - kFirstCurve + 1;
constexpr int kStraightX = 32;  // axis straights as the stations lay them
constexpr int kStraightY = 37;
constexpr int kSlope = 1;
constexpr int kBridgeEnd = 4;
constexpr int kBridgeMiddle = 6;
// The parts of a viaduct leg: foot, upper part, the parts between.
constexpr int kLegFoot = 3;
constexpr int kLegTop = 63;
constexpr int kLegMiddle = 120;
// Two route points closer than this (units) join.
constexpr int kJoinDistance2 = 5 * 5;

bool IsAxis(int heading) { return heading % 16 == 0; }

// The cell step of an axis heading.
void AxisStep(int heading, int* dx, int* dy)
{
    // Heading 0 is +y, 16 +x, 32 -y and 48 -x. A diagonal would be cut down to an axis (20 / 16 =
    // 1, +x), so callers test IsAxis first.
    switch ((heading / 16) & 3) {
    case 0: *dx = 0, *dy = 1; break;
    case 1: *dx = 1, *dy = 0; break;
    case 2: *dx = 0, *dy = -1; break;
    default: *dx = -1, *dy = 0; break;
    }
}

const TrackRouteRecord* Route(int piece)
{
    const int index = FindRecordIndex(piece);
    return index >= 0 ? GetTrackRoute(index) : nullptr;
}

int NextCurve(int piece, int sign)
{
    // The curves form a ring: from 31 a step of +1 gives 24 % 24 = 0, so 8. From 8 a step of -1
    // stays negative after %, hence the added kCurveCount: 23, so 31.
    return kFirstCurve + ((piece - kFirstCurve + sign) % kCurveCount + kCurveCount) % kCurveCount;
}

// The leg part on `level` of a leg from `ground` up to under track on
// `trackLayer`.
int LegPiece(int level, int ground, int trackLayer)
{
    // The foot test comes first, so a leg of one level is a foot alone. From ground 2 to track on
    // 5 the parts are foot on 2, middle on 3 and top on 4.
    return level == ground ? kLegFoot : level == trackLayer - 1 ? kLegTop : kLegMiddle;
}

}  // namespace

void CTrackPen::Start(int x, int y, int layer, int heading)
{
    m_iX = x;
    m_iY = y;
    m_iLayer = layer;
    m_iHeading = heading & 63;
    // A negative end means nothing is laid yet, so the first routed piece has to match the heading
    // but not join anything.
    m_iEndUx = m_iEndUy = -1;
    m_Runs.clear();
    m_Cells.clear();
    m_Raised.clear();
}

bool CTrackPen::OnMap() const { return m_iX >= 0 && m_iX < CELLMAP_SIZE && m_iY >= 0 && m_iY < CELLMAP_SIZE; }

void CTrackPen::Place(int piece, int orientation, int x, int y, int layer)
{
    m_Cells.push_back(POINT{x, y});
    // Track above the ground is noted for PlaceViaductLegs with the orientation of its leg: a
    // bridge piece hands on its own, a y straight gives 1, anything else 0.
    if (layer > GetLandGroundLevel(x, y)) {
        const bool bridge = piece == kBridgeEnd || piece == kBridgeMiddle;
        m_Raised.push_back(RaisedCell{x, y, layer, bridge ? orientation : piece == kStraightY ? 1 : 0});
    }
    if (!m_bDry)
        PlaceCellObject(m_pMap, CELL_RAIL, piece, orientation, x, y, layer, 0, 0);
}

BOOL CTrackPen::Apply(const TrackMove& move)
{
    switch (move.kind) {
    case TRACK_STRAIGHT: return Straight(move.count, move.mark);
    case TRACK_LEFT: return Turn(1);
    case TRACK_RIGHT: return Turn(-1);
    case TRACK_SLOPE_UP: return Slope(1);
    case TRACK_SLOPE_DOWN: return Slope(0);
    case TRACK_BRIDGE: return Bridge(move.count);
    }
    return FALSE;
}

// A piece is run from its first route point to its last, or reversed. dirs[1] and dirs[3] are the
// headings on leaving in those two cases; farStep and nearStep lead to the next cell.
BOOL CTrackPen::LayRouted(int piece, bool reversed)
{
    const TrackRouteRecord* r = Route(piece);
    if (!r || r->pointCount < 1 || !OnMap())
        return FALSE;
    Place(piece, 0, m_iX, m_iY, m_iLayer);
    const TrackRoutePoint& end = reversed ? r->points[0] : r->points[r->pointCount - 1];
    m_iEndUx = m_iX * 32 + end.x;
    m_iEndUy = m_iY * 32 + end.y;
    const SHORT* step = reversed ? r->nearStep : r->farStep;
    m_iX += step[0];
    m_iY += step[1];
    m_iHeading = (reversed ? r->dirs[3] : r->dirs[1]) & 63;
    return TRUE;
}

// A count of 0 lays nothing and succeeds, which the dry pass of LayTrackLoop relies on. A failure
// part way leaves the cells already laid on the map and records no run.
BOOL CTrackPen::Straight(int count, int mark)
{
    TrackRun run;
    run.mark = mark;
    run.heading = m_iHeading;
    run.layer = m_iLayer;
    if (IsAxis(m_iHeading)) {
        int dx = 0, dy = 0;
        AxisStep(m_iHeading, &dx, &dy);
        const int piece = dx != 0 ? kStraightX : kStraightY;
        for (int k = 0; k < count; ++k) {
            if (!OnMap())
                return FALSE;
            Place(piece, 0, m_iX, m_iY, m_iLayer);
            run.cells.push_back(POINT{m_iX, m_iY});
            // The exit edge's middle.
            m_iEndUx = m_iX * 32 + 16 + dx * 15;
            m_iEndUy = m_iY * 32 + 16 + dy * 15;
            m_iX += dx;
            m_iY += dy;
        }
    } else {
        // A diagonal: the four pieces of the heading follow each other by
        // their route points.
        for (int k = 0; k < count; ++k) {
            int chosen = -1;
            for (int p = 32; p <= 51 && chosen < 0; ++p) {
                const TrackRouteRecord* r = Route(p);
                if (!r || r->pointCount < 1 || (r->dirs[0] & 63) != m_iHeading)
                    continue;
                const int sx = m_iX * 32 + r->points[0].x - m_iEndUx, sy = m_iY * 32 + r->points[0].y - m_iEndUy;
                // The distance is compared squared: an offset of (3, 4) gives 25 and joins, (4, 4)
                // gives 32 and does not, so the search goes on.
                if (m_iEndUx < 0 || sx * sx + sy * sy <= kJoinDistance2)
                    chosen = p;
            }
            if (chosen < 0)
                return FALSE;
            run.cells.push_back(POINT{m_iX, m_iY});
            if (!LayRouted(chosen, false))
                return FALSE;
        }
    }
    if (mark != 0)
        m_Runs.push_back(run);
    return TRUE;
}

BOOL CTrackPen::Turn(int sign)
{
    // The curve piece that takes the heading in the wanted sense; on a
    // diagonal the straight runs on until the curve's first point joins.
    for (int extra = 0; extra < 4; ++extra) {
        int first = -1;
        for (int p = kFirstCurve; p <= kLastCurve && first < 0; ++p) {
            const TrackRouteRecord* r = Route(p);
            if (!r || r->pointCount < 1)
                continue;
            // A left turn runs the curve forward from points[0] with entry heading dirs[0]; a
            // right turn takes the same pieces backward, entering at the last point with dirs[2].
            const int entry = (sign > 0 ? r->dirs[0] : r->dirs[2]) & 63;
            if (entry != m_iHeading)
                continue;
            const TrackRoutePoint& s = sign > 0 ? r->points[0] : r->points[r->pointCount - 1];
            const int sx = m_iX * 32 + s.x - m_iEndUx, sy = m_iY * 32 + s.y - m_iEndUy;
            if (m_iEndUx < 0 || sx * sx + sy * sy <= kJoinDistance2)
                first = p;
        }
        if (first >= 0) {
            int piece = first;
            // A turn is three neighbours on the ring, upward for left and downward for right. Only
            // the first is tested for joining.
            for (int k = 0; k < 3; ++k) {
                if (!LayRouted(piece, sign < 0))
                    return FALSE;
                piece = NextCurve(piece, sign);
            }
            return TRUE;
        }
        // An axis heading gets no second try. On a diagonal each filler straight moves the end on
        // for a new fit, and after four of them the turn is refused.
        if (IsAxis(m_iHeading) || !Straight(1, 0))
            return FALSE;
    }
    return FALSE;
}

BOOL CTrackPen::Slope(int up)
{
    if (!IsAxis(m_iHeading) || (!up && m_iLayer < 1))
        return FALSE;
    int dx = 0, dy = 0;
    AxisStep(m_iHeading, &dx, &dy);
    // The slope runs from its anchor toward -y (orientations 0, 2) or -x
    // (1, 3); its upper end lies three cells from the anchor for 0 and 1,
    // at the anchor for 2 and 3. Travelling toward -y or -x the anchor is
    // the first cell, otherwise the fourth.
    const bool alongX = dx != 0;
    // Travelling +x and up, the anchor is the fourth cell, x + 3, with the upper end there:
    // orientation 1 + 2 = 3. Travelling -y and up, the anchor is the first cell and the upper end
    // lies away from it: orientation 0.
    const bool negative = dx < 0 || dy < 0;
    const bool upperAtAnchor = negative ? !up : up;
    const int orientation = (alongX ? 1 : 0) + (upperAtAnchor ? 2 : 0);
    const int ax = negative ? m_iX : m_iX + 3 * dx, ay = negative ? m_iY : m_iY + 3 * dy;
    // The piece is stored on the lower of its two levels: going down from layer 3 it is placed on
    // 2, which is why a descent from layer 0 is refused.
    const int low = up ? m_iLayer : m_iLayer - 1;
    const int lastX = m_iX + 3 * dx, lastY = m_iY + 3 * dy;
    if (lastX < 0 || lastX >= CELLMAP_SIZE || lastY < 0 || lastY >= CELLMAP_SIZE || !OnMap())
        return FALSE;
    // A slope does not go through Place, so it adds just its first cell here and no raised cell:
    // PlaceViaductLegs gets nothing to support under it.
    m_Cells.push_back(POINT{m_iX, m_iY});
    if (!m_bDry)
        PlaceCellObject(m_pMap, CELL_RAIL, kSlope, orientation, ax, ay, low, 0, 0);
    m_iEndUx = lastX * 32 + 16 + dx * 15;
    m_iEndUy = lastY * 32 + 16 + dy * 15;
    m_iX = lastX + dx;
    m_iY = lastY + dy;
    m_iLayer = up ? m_iLayer + 1 : m_iLayer - 1;
    return TRUE;
}

BOOL CTrackPen::Bridge(int count)
{
    // Two cells are the least, one for each end piece; a count of 4 gives end, middle, middle,
    // end.
    if (!IsAxis(m_iHeading) || count < 2)
        return FALSE;
    int dx = 0, dy = 0;
    AxisStep(m_iHeading, &dx, &dy);
    // Bridge pieces lie along y at orientation 1, along x at 0.
    const int orientation = dx != 0 ? 0 : 1;
    for (int k = 0; k < count; ++k) {
        if (!OnMap())
            return FALSE;
        Place(k == 0 || k == count - 1 ? kBridgeEnd : kBridgeMiddle, orientation, m_iX, m_iY, m_iLayer);
        m_iEndUx = m_iX * 32 + 16 + dx * 15;
        m_iEndUy = m_iY * 32 + 16 + dy * 15;
        m_iX += dx;
        m_iY += dy;
    }
    return TRUE;
}

// A straight with a negative count is open and gets the whole rest along its axis. So a loop has
// room for one along x and one along y: a second with the same heading would take the rest again
// and overshoot.
BOOL LayTrackLoop(CCellMap* map, int x, int y, int layer, int heading, const std::vector<TrackMove>& moves,
                  std::vector<TrackRun>* runs, std::vector<RaisedCell>* raised)
{
    // Dry run with the open straights empty: what is left to the start is
    // what they must cover.
    std::vector<TrackMove> sized = moves;
    std::vector<int> headings(moves.size(), 0);
    CTrackPen dry(map, true);
    dry.Start(x, y, layer, heading);
    for (size_t i = 0; i < sized.size(); ++i) {
        if (sized[i].kind == TRACK_STRAIGHT && sized[i].count < 0)
            sized[i].count = 0;
        headings[i] = dry.Heading();
        if (!dry.Apply(sized[i])) {
            std::fprintf(stderr, "datagen: track move %zu at (%d, %d) cannot be laid\n", i, dry.X(), dry.Y());
            return FALSE;
        }
    }
    // With the start at x 40 and the dry pass ending at x 15, restX is 25: an open straight of
    // heading 16 gets 25 cells, one of heading 48 is refused.
    const int restX = x - dry.X(), restY = y - dry.Y();
    for (size_t i = 0; i < sized.size(); ++i) {
        if (moves[i].kind != TRACK_STRAIGHT || moves[i].count >= 0)
            continue;
        int n = -1;
        switch (headings[i]) {
        case 16: n = restX; break;
        case 48: n = -restX; break;
        case 0: n = restY; break;
        case 32: n = -restY; break;
        default: break;
        }
        if (n < 0) {
            std::fprintf(stderr, "datagen: open straight %zu cannot close the loop (rest %d, %d)\n", i, restX, restY);
            return FALSE;
        }
        sized[i].count = n;
    }
    CTrackPen pen(map, false);
    pen.Start(x, y, layer, heading);
    for (const TrackMove& m : sized)
        if (!pen.Apply(m))
            return FALSE;
    // The open straights settle x and y alone, so slopes that do not cancel out or turns that do
    // not restore the heading show here. The track is on the map by then and stays.
    if (pen.X() != x || pen.Y() != y || pen.Layer() != layer || pen.Heading() != (heading & 63)) {
        std::fprintf(stderr, "datagen: loop from (%d, %d) ends at (%d, %d) level %d heading %d\n", x, y, pen.X(),
                     pen.Y(), pen.Layer(), pen.Heading());
        return FALSE;
    }
    if (runs)
        *runs = pen.Runs();
    if (raised)
        raised->insert(raised->end(), pen.Raised().begin(), pen.Raised().end());
    return TRUE;
}

int PlaceViaductLegs(CCellMap* map, const std::vector<RaisedCell>& cells)
{
    int legs = 0;
    for (const RaisedCell& c : cells) {
        if (c.x < 0 || c.x >= CELLMAP_SIZE || c.y < 0 || c.y >= CELLMAP_SIZE || c.layer > CELLMAP_LEVELS)
            continue;
        const int ground = GetLandGroundLevel(c.x, c.y);
        bool free = ground >= 0 && ground < c.layer;
        // The whole column is tested before a part is placed, so a road or other track below
        // leaves the cell without a leg instead of half of one.
        for (int l = ground; free && l < c.layer; ++l)
            free = map->Cell(l, c.x, c.y)[0] == CELL_EMPTY &&
                   CanPlaceCellObject(map, CELL_RAIL, LegPiece(l, ground, c.layer), c.orientation, c.x, c.y, l, 0) == 0;
        if (!free)
            continue;
        for (int l = ground; l < c.layer; ++l)
            PlaceCellObject(map, CELL_RAIL, LegPiece(l, ground, c.layer), c.orientation, c.x, c.y, l, 0, 0);
        ++legs;
    }
    return legs;
}

int PlaceStationOnRun(CCellMap* map, const TrackRun& run, int first, int tracks, int length, int side, int style,
                      const char* name, POINT* entrance)
{
    const int n = int(run.cells.size());
    // A negative first centres the station: 20 cells and length 8 give 6. A length beyond the run
    // is still refused below: 10 and 14 give -2 + 14 = 12, above 10.
    if (first < 0)
        first = (n - length) / 2;
    if (first + length > n || tracks < 1 || tracks > STATION_MAX_TRACKS || !IsAxis(run.heading))
        return -1;
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    for (int k = first; k < first + length; ++k) {
        const POINT& c = run.cells[size_t(k)];
        minX = std::min<int>(minX, c.x), maxX = std::max<int>(maxX, c.x);
        minY = std::min<int>(minY, c.y), maxY = std::max<int>(maxY, c.y);
    }
    const bool alongX = minY == maxY;
    int orientation = 0, ax = 0, ay = 0;
    POINT door{};
    if (alongX) {
        // On row 50 with 3 tracks, side > 0 puts the anchor on row 51 and the door on 52;
        // otherwise the anchor moves out with the tracks to 52 and the door goes on 48.
        const int row = minY;
        orientation = side > 0 ? 0 : 2;
        ax = maxX;
        ay = side > 0 ? row + 1 : row + tracks - 1;
        door = POINT{(minX + maxX) / 2, side > 0 ? row + 2 : row - 2};
    } else {
        const int column = minX;
        orientation = side > 0 ? 1 : 3;
        ax = side > 0 ? column + 1 : column + tracks - 1;
        ay = maxY;
        door = POINT{side > 0 ? column + 2 : column - 2, (minY + maxY) / 2};
    }
    const int slot = CreateStationOnMap(g_StationTable, g_StationTimetables, map, style, tracks, orientation, ax,
                                        ay, run.layer, 0, 0, length);
    if (slot < 0)
        return -1;
    if (name)
        SetStationName(GetStationRecord(g_StationTable, slot), name);
    // With the door off the map the station still stands, but no road is laid and entrance keeps
    // the value the caller gave it.
    if (door.x >= 0 && door.x < CELLMAP_SIZE && door.y >= 0 && door.y < CELLMAP_SIZE) {
        PlaceCellObject(map, CELL_ROAD, 0, 0, door.x, door.y, run.layer, 0, 0);
        if (entrance)
            *entrance = door;
    }
    return slot;
}

BOOL PlaceLevelCrossing(CCellMap* map, const TrackRun& run, int index, std::vector<POINT>* stubs)
{
    if (index < 0 || index >= int(run.cells.size()) || !IsAxis(run.heading))
        return FALSE;
    const POINT c = run.cells[size_t(index)];
    const bool alongX = run.heading == 16 || run.heading == 48;
    const int px = alongX ? 0 : 1, py = alongX ? 1 : 0;
    // The road crosses every parallel straight beside this one, then ends
    // in a road cell on either side.
    for (int sign = -1; sign <= 1; sign += 2) {
        int x = c.x, y = c.y;
        for (int k = 0; k < 4; ++k) {
            if (x < 0 || x >= CELLMAP_SIZE || y < 0 || y >= CELLMAP_SIZE)
                break;
            const BYTE* cell = map->Cell(run.layer, x, y);
            const bool straight = cell[0] == CELL_RAIL && (cell[1] == kStraightX || cell[1] == kStraightY);
            if (!straight && cell[0] != CELL_RAIL) {
                PlaceCellObject(map, CELL_ROAD, 0, 0, x, y, run.layer, 0, 0);
                if (stubs)
                    stubs->push_back(POINT{x, y});
                break;
            }
            // On the second way out the start cell already carries the road of the first, so it
            // may no longer count as a straight. It is stepped over, while other rail ends the
            // walk without a stub.
            if (straight)
                PlaceCellObject(map, CELL_ROAD, 0, 0, x, y, run.layer, 0, 0);
            else if (!(x == c.x && y == c.y))
                break;
            x += sign * px;
            y += sign * py;
        }
    }
    return map->Cell(run.layer, c.x, c.y)[1] == 52 ? TRUE : FALSE;
}
