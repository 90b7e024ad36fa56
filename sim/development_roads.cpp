// The station development's roads and shopping arcades: the road action
// that continues dead ends and junctions near a station, the hourly roads
// at a busy station's entrance points, and the daily growth of the two
// arcade rows of an underground station. Every cell goes through the
// world's cell placement, which registers it with the road traffic and
// with the development itself.
#include <algorithm>

#include "platform/rand.h"
#include "sim/development_cells.h"
#include "sim/development_grids.h"
#include "sim/station_development.h"

using namespace devcells;

namespace {

// Index d is a heading, and its order carries meaning: (d + 2) & 3 is the reverse heading, and odd
// headings run along x, so direction & 1 can serve as a road piece's orientation.
constexpr int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
constexpr int kPlaceRefused = 2;
constexpr int kArcadeRowCap = 8;

int RandMod(int n) { return n > 0 ? Rand() % n : 0; }

// A cell a new road may take: nothing, a tree, a field, houses or track
// (the placement turns a crossable straight into a level crossing and
// refuses any other track piece).
bool TakesRoad(int x, int y)
{
    if (!OnMap(x, y)) return false;
    int ax = x, ay = y;
    const BYTE* cell = ResolveContinuation(LandLevel(x, y), &ax, &ay);
    if (!cell) return false;
    const int code = cell[0];
    // The range test relies on the numeric order of the cell codes: a new code placed between tree
    // and field would be built over by roads.
    return code == CELL_EMPTY || (code >= CELL_TREE && code <= CELL_FIELD) || code == CELL_HOUSES ||
           code == CELL_RAIL;
}

int RoadLikeCells(int code, int subtype) { return code == CELL_ROAD || (code == CELL_RAIL && subtype >= 52 && subtype <= 54) ? 1 : 0; }
int TJunctionCells(int code, int subtype) { return code == CELL_ROAD && (subtype == 2 || subtype == 3) ? 1 : 0; }

// Pieces of either row pass, since row 0 is built with subtype 0 and row 1 with subtype 1.
bool IsArcadeCell(int x, int y, int layer)
{
    const BYTE* c = CellAt(layer, x, y);
    return c && c[0] == CELL_UNDERGROUND_MALL && c[1] <= 1;
}

}  // namespace

// ---- Road builder --------------------------------------------------------------------------

void CStationDevelopment::PlaceRoadPiece(int x, int y, int layer, int orientation)
{
    PlaceCellObject(g_pCellMap, CELL_ROAD, 0, orientation, x, y, layer, 0, 0);
}

// Runs until laid reaches maximum. An early stop is signalled by setting laid to maximum, so
// afterwards laid does not tell how many cells were built. With maximum 1 only the cell the
// builder stands on is handled; the step after it just moves or stops the builder.
void CStationDevelopment::LayRoad(DevelopmentRoadBuilder* b)
{
    while (b->laid < b->maximum) {
        const int x = b->x, y = b->y;
        if (!HasMap() || !OnMap(x, y) || IsLandSloped(x, y) || !MatchCellNeighbourPatterns(g_pCellMap, x, y)) {
            b->laid = b->maximum;
            return;
        }
        // A cell that is already road is kept, yet it still counts towards maximum.
        if (!IsRoadCell(x, y)) PlaceRoadPiece(x, y, LandLevel(x, y), b->direction & 1);
        RefreshLand(x, y, 1, 1);
        ++b->laid;
        StepRoadBuilder(b);
    }
}

// Picks the next cell without laying anything: straight on if possible, otherwise to one side,
// otherwise it stops the builder. The slope of a side cell is not tested here; LayRoad does that
// on its next pass.
void CStationDevelopment::StepRoadBuilder(DevelopmentRoadBuilder* b)
{
    const auto stop = [b] { b->laid = b->maximum; };
    // When the placement was refused the cell is still no road, and going on would leave a gap.
    if (!IsRoadCell(b->x, b->y)) return stop();
    const int dx = kSteps[b->direction & 3][0], dy = kSteps[b->direction & 3][1];
    const int ax = b->x + dx, ay = b->y + dy;
    if (!OnMap(ax, ay) || IsRoadCell(ax, ay)) return stop();
    const BYTE* here = GroundCell(b->x, b->y);
    const bool junction = here[0] == CELL_ROAD && here[1] == 2;
    const bool straight = !IsLandSloped(ax, ay) && !(junction && IsRoadCell(ax + dx, ay + dy));
    if (straight && TakesRoad(ax, ay)) {
        b->x = ax;
        b->y = ay;
        return;
    }
    if (IsCrossing(here)) return stop();
    // The parity of the land variation decides which side is tried first, so a given cell keeps
    // its preference. Heading 0 with an odd variation gives first = 3: heading 3 (-x) is tried,
    // then turn 4 - 3 = 1, heading 1 (+x).
    const int first = (GetLandVariation(b->x, b->y) & 1) ? 3 : 1;
    for (const int turn : {first, 4 - first}) {
        const int d = (b->direction + turn) & 3;
        const int sx = b->x + kSteps[d][0], sy = b->y + kSteps[d][1];
        if (OnMap(sx, sy) && !IsRoadCell(sx, sy) && TakesRoad(sx, sy)) {
            b->x = sx;
            b->y = sy;
            b->direction = d;
            return;
        }
    }
    stop();
}

// ---- The road action ---------------------------------------------------------------------

void CStationDevelopment::ExtendRoad(int x, int y)
{
    // One call in two goes on; for a country station it is one in four, because the next line
    // draws again.
    if (RandMod(2) != 0) return;
    if (m_pStation && m_pStation->style == DEV_KIND_COUNTRY && RandMod(2) != 0) return;
    const int pattern = MatchRoadPattern(x, y);
    // Dead end open towards neighbour 0..3 = (x, y-1), (x-1, y), (x, y+1), (x+1, y):
    // builder directions 2, 3, 0, 1.
    static constexpr int kDirectionOfEdge[4] = {2, 3, 0, 1};
    if (pattern >= 0 && pattern <= 3) {
        int cx = x, cy = y, dir = kDirectionOfEdge[pattern];
        // Walks up to ten cells back along the existing road to learn where it comes from. The new
        // road then takes the reverse of the last heading, so a bend does not change the general
        // course. A dead end joined to the road on its -x side starts with dir 3; if the road
        // turns to -y further back, dir ends as 2 and the builder sets off with heading 0, +y.
        for (int walked = 0; walked < 10; ++walked) {
            const int nx = cx + kSteps[dir][0], ny = cy + kSteps[dir][1];
            if (!IsRoadCell(nx, ny) || LandLevel(nx, ny) != LandLevel(x, y)) break;
            cx = nx;
            cy = ny;
            if (IsCrossing(GroundCell(cx, cy))) break;
            // Follow the road on through a straight or around a corner.
            int next = -1, exits = 0;
            for (int d = 0; d < 4; ++d) {
                if (d == ((dir + 2) & 3)) continue;
                if (IsRoadCell(cx + kSteps[d][0], cy + kSteps[d][1])) {
                    next = d;
                    ++exits;
                }
            }
            if (exits != 1) break;
            dir = next;
        }
        // The builder starts on the dead end itself, so it must step first. LayRoad would
        // otherwise find road at (x, y), place nothing and count that cell as its only one.
        m_RoadBuilder = DevelopmentRoadBuilder{0, 1, (dir + 2) & 3, x, y};
        StepRoadBuilder(&m_RoadBuilder);
        if (m_RoadBuilder.laid < m_RoadBuilder.maximum) LayRoad(&m_RoadBuilder);
        return;
    }
    int free[4], n = 0;
    for (int d = 0; d < 4; ++d)
        if (TakesRoad(x + kSteps[d][0], y + kSteps[d][1])) free[n++] = d;
    if (n == 0) return;
    const auto junctionWorthIt = [&](int threshold) {
        if (m_iBand / 50 + m_iCloseness - m_iVariation < threshold) return false;
        // The closer the site, the smaller the modulus and the denser the junctions: closeness 1
        // gives 32 / 8 + 5 = 9, closeness 17 gives 7. Values of 73 to 80 would give 0, hence the
        // test before the remainder.
        const int modulus = (33 - m_iCloseness) / 8 + 5;
        if (modulus == 0 || (x + y - m_iStationY % 5 - m_iStationX % 5 + 10) % modulus != 0) return false;
        if (m_pStation && m_pStation->style == DEV_KIND_COUNTRY && RandMod(2) != 0) return false;
        // Other junctions near: the site itself does not count.
        const BYTE* site = GroundCell(x, y);
        const int self = site ? TJunctionCells(site[0], site[1]) : 0;
        return CountInStamp(3, x, y, TJunctionCells) - self == 0;
    };
    int chosen = -1;
    if (pattern == -2) {
        chosen = free[RandMod(n)];
    } else if (n == 1) {
        // With a single free side, only a subtype 2 road piece may grow, under the stricter
        // threshold of 16. The builder starts on the existing piece and takes its heading from the
        // piece's orientation, so it steps before laying.
        const BYTE* site = GroundCell(x, y);
        if (!site || site[0] != CELL_ROAD || site[1] != 2 || !junctionWorthIt(16)) return;
        m_RoadBuilder = DevelopmentRoadBuilder{0, 1, site[2] & 3, x, y};
        StepRoadBuilder(&m_RoadBuilder);
        if (m_RoadBuilder.laid < m_RoadBuilder.maximum) LayRoad(&m_RoadBuilder);
        return;
    } else if (n == 2) {
        if (!junctionWorthIt(8)) return;
        chosen = free[RandMod(2)];
    } else {
        chosen = free[RandMod(n)];
    }
    const int nx = x + kSteps[chosen][0], ny = y + kSteps[chosen][1];
    if (IsRoadCell(nx, ny) || !TakesRoad(nx, ny) || IsLandSloped(nx, ny) ||
        !MatchCellNeighbourPatterns(g_pCellMap, nx, ny))
        return;
    m_RoadBuilder = DevelopmentRoadBuilder{0, 1, chosen, nx, ny};
    LayRoad(&m_RoadBuilder);
}

// ---- Busy stations -----------------------------------------------------------------------

void CStationDevelopment::HourlyExpansion()
{
    int points[32][2];
    const int n = FindStationCarPoints(points, 32);
    if (n <= 0 || !m_pRecord) return;
    int roads = 0;
    for (int i = 0; i < n; ++i)
        roads += IsRoadCell(points[i][0], points[i][1]);
    // The starting point depends on the station's position. Order matters because roads laid early
    // in the loop raise the nearby count for later points, while roads keeps the count taken
    // before the loop.
    const int start = (m_pRecord->m_iX + m_pRecord->m_iY) % n;
    for (int k = 0; k < n; ++k) {
        const int x = points[(start + k) % n][0], y = points[(start + k) % n][1];
        if (IsRoadCell(x, y)) continue;
        const int density = GetDensity(x, y);
        // Every five entrance points already on a road raise the bar by 10: with 12 of them, 12 /
        // 5 = 2 and the sum must reach 30.
        if (LogisticHash(y * 256 + x, 20) + density < 10 * (roads / 5) + 10) continue;
        if (!TakesRoad(x, y)) continue;
        // Density buys neighbours: 47 allows up to four road-like cells in the stamp, and anything
        // below 10 allows none.
        if (std::clamp(density / 10, 0, 10) < CountInStamp(2, x, y, RoadLikeCells)) continue;
        DevelopmentRoadBuilder builder{0, 1, RandMod(2), x, y};
        LayRoad(&builder);
    }
}

// ---- Shopping arcades --------------------------------------------------------------------

int CStationDevelopment::GrowArcade()
{
    if (!m_pStation || !m_pRecord || !HasMap()) return 0;
    // Enough for two pieces at 10 x cost each. The full sum must be at hand even if only one piece
    // is then built for half of it.
    const int need = 20 * GetStructureAttr(CELL_UNDERGROUND_MALL, 0).cost;
    if (m_pRecord->m_iBalance < need) return 0;
    static constexpr int kAcross[4][2] = {{0, 0}, {0, 0}, {0, 1}, {1, 0}};
    static constexpr int kExit[4][2] = {{-3, 1}, {1, -2}, {-2, -6}, {-6, -3}};
    static constexpr int kSecondRow[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    static constexpr int kRun[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const int o = StationOrientation(m_pStation);
    const int n = std::clamp(m_pStation->tracks, 1, 5);
    const int layer = m_pStation->layer;
    // Only orientations 2 and 3 shift with the track count. With orientation 2 and three tracks,
    // the first row starts at x - 2 and y + (5 - 3) - 6 = y - 4.
    const int ex = m_pStation->x + kAcross[o][0] * (5 - n) + kExit[o][0];
    const int ey = m_pStation->y + kAcross[o][1] * (5 - n) + kExit[o][1];
    const int start[2][2] = {{ex, ey}, {ex + kSecondRow[o][0], ey + kSecondRow[o][1]}};
    const int sx = kRun[o][0], sy = kRun[o][1];
    const int orientation[2] = {(o + 1) & 3, (o + 3) & 3};
    int length[2] = {0, 0};
    for (int r = 0; r < 2; ++r)
        while (length[r] < 64 && IsArcadeCell(start[r][0] + sx * length[r], start[r][1] + sy * length[r], layer))
            ++length[r];
    if (length[0] >= kArcadeRowCap && length[1] >= kArcadeRowCap) return 0;
    // A piece of row r may go to (x, y): under the ground, accepted by the
    // placement, and empty.
    const auto fits = [&](int r, int x, int y) {
        const BYTE* cell = CellAt(layer, x, y);
        return cell && cell[0] == CELL_EMPTY && LandLevel(x, y) > layer &&
               CanPlaceCellObject(g_pCellMap, CELL_UNDERGROUND_MALL, r, orientation[r], x, y, layer, 0) !=
                   kPlaceRefused;
    };
    const auto pay = [&](int amount) { m_pRecord->m_iBalance = std::max(0, m_pRecord->m_iBalance - amount); };
    // Both cells are tested before either is built, so a blocked row leaves the other untouched,
    // and nothing is paid when the first placement fails.
    const auto growPair = [&](int x0, int y0, int x1, int y1) {
        if (!fits(0, x0, y0) || !fits(1, x1, y1)) return 0;
        if (!PlaceStructure(CELL_UNDERGROUND_MALL, 0, orientation[0], x0, y0, layer)) return 0;
        PlaceCellObject(g_pCellMap, CELL_UNDERGROUND_MALL, 1, orientation[1], x1, y1, layer, 0, 0);
        pay(need);
        return 1;
    };
    const auto end = [&](int r, int len, int* x, int* y) {
        *x = start[r][0] + sx * len;
        *y = start[r][1] + sy * len;
    };
    int x0, y0, x1, y1;
    if (length[0] == length[1]) {
        end(0, length[0], &x0, &y0);
        end(1, length[1], &x1, &y1);
        return growPair(x0, y0, x1, y1);
    }
    const int shorter = length[0] < length[1] ? 0 : 1, longer = shorter ^ 1;
    int walk = length[shorter], x, y;
    end(shorter, walk, &x, &y);
    // The shorter row catches up first. With lengths 3 and 5, cells 3 and 4 are looked at: an
    // occupied one is passed over, and the first empty one is built or ends the attempt. If both
    // are occupied, (x, y) has reached index 5, level with the end of the longer row, and a pair
    // is tried there.
    while (walk < length[longer]) {
        const BYTE* cell = CellAt(layer, x, y);
        if (!cell) return 0;
        if (cell[0] == CELL_EMPTY) {
            if (!fits(shorter, x, y) ||
                !PlaceStructure(CELL_UNDERGROUND_MALL, shorter, orientation[shorter], x, y, layer))
                return 0;
            pay(need / 2);
            return 1;
        }
        ++walk;
        x += sx;
        y += sy;
    }
    int ox, oy;
    end(longer, length[longer], &ox, &oy);
    return shorter == 0 ? growPair(x, y, ox, oy) : growPair(ox, oy, x, y);
}
