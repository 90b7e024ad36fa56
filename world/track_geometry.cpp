/*
 * Builds and serves the table of routes that trains follow through track pieces. A route is a list
 * of points in cell units 0 to 31, with headings in 64ths of a turn: 0 runs toward larger y, 16
 * toward larger x. InitTable fills the shared table at program start: first the keys, by which
 * later steps find their records, then delegations, fixed routes and generated ones.
 * CTrackGeometry::Build generates the points again and caches which record each piece uses. The
 * lookups follow a delegating piece to its route by heading, crossing key or switch setting.
 */
#include "world/track_geometry.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "world/track_pieces.h"

TrackRouteRecord g_TrackPieceGeometry[TRACK_ROUTE_RECORDS + 1];

namespace {

// The remainder takes the sign of d, so 64 is added before the second one: -8 becomes 56, not -8.
int Mod64(int d) { return ((d % 64) + 64) % 64; }

// Record order of the table.
std::vector<int> RecordKeyOrder()
{
    // The position in this list becomes the record index, which is what lookups return and caches
    // store; a key is not an index. Key 0 is record 0, key 2 is record 1 and key 8 is record 2.
    // Moving an entry changes the index of those after it.
    std::vector<int> keys = {0, 2};
    for (int k = 8; k <= 31; ++k) keys.push_back(k);
    for (int base : {33, 38, 43, 48})
        for (int k = base; k < base + 4; ++k) keys.push_back(k);
    for (int k : {32, 42, 37, 47, 4, 6, 52, 53, 54}) keys.push_back(k);
    for (int k = 58; k <= 62; ++k) keys.push_back(k);
    for (int k = 64; k <= 119; ++k) keys.push_back(k);
    keys.push_back(121);
    for (int k = 219; k <= 242; ++k) keys.push_back(k);
    for (int k = 155; k <= 214; ++k) keys.push_back(k);
    for (int k = 123; k <= 154; ++k) keys.push_back(k);
    for (int k = 243; k <= 250; ++k) keys.push_back(k);
    for (int k : {1, 215, 251, 253, 252, 254}) keys.push_back(k);
    return keys;
}

// InitTable copies the four values into the record's dirs. For a delegating piece dirs therefore
// holds route keys, or axis and crossing directions, where a real route holds its headings; test
// kind before reading it.
struct Delegation {
    int piece;
    int kind;
    int keys[4];
};

// Pieces that are not plain routes: the route keys they delegate to.
// Switch kind: first key the setting-0 route, second the setting-1 route.
constexpr Delegation kDelegations[] = {
    // single route
    {32, 1, {2, -1, -1, -1}},   {37, 1, {0, -1, -1, -1}},   {42, 1, {2, -1, -1, -1}},
    {47, 1, {0, -1, -1, -1}},   {66, 1, {10, -1, -1, -1}},  {70, 1, {228, -1, -1, -1}},
    {73, 1, {16, -1, -1, -1}},  {77, 1, {230, -1, -1, -1}}, {80, 1, {22, -1, -1, -1}},
    {84, 1, {232, -1, -1, -1}}, {87, 1, {28, -1, -1, -1}},  {91, 1, {234, -1, -1, -1}},
    {95, 1, {236, -1, -1, -1}}, {98, 1, {11, -1, -1, -1}},  {102, 1, {238, -1, -1, -1}},
    {105, 1, {17, -1, -1, -1}}, {109, 1, {240, -1, -1, -1}}, {112, 1, {23, -1, -1, -1}},
    {116, 1, {242, -1, -1, -1}}, {119, 1, {29, -1, -1, -1}}, {125, 1, {236, -1, -1, -1}},
    {126, 1, {235, -1, -1, -1}}, {129, 1, {231, -1, -1, -1}}, {130, 1, {232, -1, -1, -1}},
    {133, 1, {241, -1, -1, -1}}, {134, 1, {242, -1, -1, -1}}, {137, 1, {230, -1, -1, -1}},
    {138, 1, {229, -1, -1, -1}}, {141, 1, {235, -1, -1, -1}}, {142, 1, {236, -1, -1, -1}},
    {145, 1, {232, -1, -1, -1}}, {146, 1, {231, -1, -1, -1}}, {149, 1, {242, -1, -1, -1}},
    {150, 1, {241, -1, -1, -1}}, {153, 1, {229, -1, -1, -1}}, {154, 1, {230, -1, -1, -1}},
    {183, 1, {14, -1, -1, -1}}, {184, 1, {245, -1, -1, -1}}, {187, 1, {20, -1, -1, -1}},
    {188, 1, {244, -1, -1, -1}}, {191, 1, {26, -1, -1, -1}}, {192, 1, {246, -1, -1, -1}},
    {195, 1, {8, -1, -1, -1}},  {196, 1, {243, -1, -1, -1}}, {199, 1, {25, -1, -1, -1}},
    {200, 1, {249, -1, -1, -1}}, {203, 1, {19, -1, -1, -1}}, {204, 1, {247, -1, -1, -1}},
    {207, 1, {13, -1, -1, -1}}, {208, 1, {250, -1, -1, -1}}, {211, 1, {31, -1, -1, -1}},
    {212, 1, {248, -1, -1, -1}},
    // by travel axis (third value: the axis direction)
    {1, 5, {251, 252, 0, -1}},  {4, 5, {0, 2, 0, -1}},     {6, 5, {0, 2, 0, -1}},
    {52, 5, {0, 2, 0, -1}},     {53, 5, {0, 2, 0, -1}},    {54, 5, {0, 2, 0, -1}},
    {121, 5, {0, 2, 0, -1}},    {215, 5, {251, 252, 0, -1}},
    // by crossing key (third and fourth value: the keys)
    {58, 9, {0, 2, 0, 16}},     {59, 9, {33, 40, 24, 40}},   {60, 9, {50, 43, 8, 56}},
    {61, 9, {48, 35, 8, 24}},   {62, 9, {45, 38, 56, 40}},   {123, 9, {2, 223, 16, 56}},
    {124, 9, {2, 224, 16, 56}}, {127, 9, {0, 224, 0, 56}},   {128, 9, {0, 223, 0, 56}},
    {131, 9, {0, 222, 0, 40}},  {132, 9, {0, 221, 0, 40}},   {135, 9, {2, 221, 16, 40}},
    {136, 9, {2, 222, 16, 40}}, {139, 9, {2, 224, 16, 56}},  {140, 9, {2, 223, 16, 56}},
    {143, 9, {0, 223, 0, 56}},  {144, 9, {0, 224, 0, 56}},   {147, 9, {0, 221, 0, 40}},
    {148, 9, {0, 222, 0, 40}},  {151, 9, {2, 222, 16, 40}},  {152, 9, {2, 221, 16, 40}},
    // by switch state
    {64, 17, {2, 8, -1, -1}},    {65, 17, {2, 9, -1, -1}},    {67, 17, {220, 13, -1, -1}},
    {68, 17, {219, 12, -1, -1}}, {69, 17, {227, 11, -1, -1}}, {71, 17, {0, 14, -1, -1}},
    {72, 17, {0, 15, -1, -1}},   {74, 17, {222, 19, -1, -1}}, {75, 17, {221, 18, -1, -1}},
    {76, 17, {229, 17, -1, -1}}, {78, 17, {2, 20, -1, -1}},   {79, 17, {2, 21, -1, -1}},
    {81, 17, {224, 25, -1, -1}}, {82, 17, {223, 24, -1, -1}}, {83, 17, {231, 23, -1, -1}},
    {85, 17, {0, 26, -1, -1}},   {86, 17, {0, 27, -1, -1}},   {88, 17, {226, 31, -1, -1}},
    {89, 17, {225, 30, -1, -1}}, {90, 17, {233, 29, -1, -1}}, {92, 17, {223, 8, -1, -1}},
    {93, 17, {224, 9, -1, -1}},  {94, 17, {235, 10, -1, -1}}, {96, 17, {0, 13, -1, -1}},
    {97, 17, {0, 12, -1, -1}},   {99, 17, {225, 14, -1, -1}}, {100, 17, {226, 15, -1, -1}},
    {101, 17, {237, 16, -1, -1}}, {103, 17, {2, 19, -1, -1}}, {104, 17, {2, 18, -1, -1}},
    {106, 17, {219, 20, -1, -1}}, {107, 17, {220, 21, -1, -1}}, {108, 17, {239, 22, -1, -1}},
    {110, 17, {0, 25, -1, -1}},  {111, 17, {0, 24, -1, -1}},  {113, 17, {221, 26, -1, -1}},
    {114, 17, {222, 27, -1, -1}}, {115, 17, {241, 28, -1, -1}}, {117, 17, {2, 31, -1, -1}},
    {118, 17, {2, 30, -1, -1}},  {155, 17, {2, 8, -1, -1}},   {156, 17, {2, 243, -1, -1}},
    {157, 17, {2, 244, -1, -1}}, {158, 17, {2, 20, -1, -1}},  {159, 17, {0, 14, -1, -1}},
    {160, 17, {0, 245, -1, -1}}, {161, 17, {0, 246, -1, -1}}, {162, 17, {0, 26, -1, -1}},
    {163, 17, {2, 19, -1, -1}},  {164, 17, {2, 247, -1, -1}}, {165, 17, {2, 248, -1, -1}},
    {166, 17, {2, 31, -1, -1}},  {167, 17, {0, 25, -1, -1}},  {168, 17, {0, 249, -1, -1}},
    {169, 17, {0, 250, -1, -1}}, {170, 17, {0, 13, -1, -1}},  {171, 17, {2, 31, -1, -1}},
    {172, 17, {2, 248, 243, -1}}, {173, 17, {2, 8, -1, -1}},  {174, 17, {2, 20, -1, -1}},
    {175, 17, {2, 244, 247, -1}}, {176, 17, {2, 19, -1, -1}}, {177, 17, {0, 14, -1, -1}},
    {178, 17, {0, 245, 250, -1}}, {179, 17, {0, 13, -1, -1}}, {180, 17, {0, 25, -1, -1}},
    {181, 17, {0, 249, 246, -1}}, {182, 17, {0, 26, -1, -1}}, {185, 17, {0, 246, -1, -1}},
    {186, 17, {0, 26, -1, -1}},  {189, 17, {2, 243, -1, -1}}, {190, 17, {2, 8, -1, -1}},
    {193, 17, {0, 245, -1, -1}}, {194, 17, {0, 14, -1, -1}},  {197, 17, {2, 244, -1, -1}},
    {198, 17, {2, 20, -1, -1}},  {201, 17, {0, 250, -1, -1}}, {202, 17, {0, 13, -1, -1}},
    {205, 17, {2, 248, -1, -1}}, {206, 17, {2, 31, -1, -1}},  {209, 17, {0, 249, -1, -1}},
    {210, 17, {0, 25, -1, -1}},  {213, 17, {2, 247, -1, -1}}, {214, 17, {2, 19, -1, -1}},
};

// Unused places hold 0 and are skipped when the masks are stored, so key 0 cannot be given a mask
// here. A key may stand in one list only, because the mask is assigned and not combined: a later
// list would replace an earlier one.
struct EndMaskList {
    int mask;
    int keys[18];
};
constexpr EndMaskList kEndMasks[] = {
    {1, {22, 23, 33, 36, 44, 45, 59, 62, 70, 80, 83, 95, 108, 112, 228, 231, 236, 239}},
    {2, {16, 17, 39, 40, 48, 51, 61, 76, 91, 101, 105, 116, 229, 234, 237, 242, 0, 0}},
    {4, {28, 29, 38, 41, 49, 50, 60, 77, 87, 90, 102, 115, 119, 137, 230, 233, 238, 241}},
    {8, {10, 11, 34, 35, 43, 46, 66, 69, 73, 84, 94, 98, 109, 227, 232, 235, 240, 0}},
};

// Connecting routes of the crossovers and of the two further families: a
// gentle S-bend half between a curve end and the edge where the two halves
// meet. Start and end point, entry and exit direction.
struct ConnectingRoute {
    // Directions are in 64ths of a turn. Two halves fit when the end of one and the start of the
    // next lie on facing edges with one heading: 243 ends at (15, 0) heading 22, and 244 starts at
    // (16, 31) heading 22.
    int key;
    int x0, y0, x1, y1;
    int dir0, dir1;
};
constexpr ConnectingRoute kConnecting[] = {
    {243, 0, 7, 15, 0, 20, 22},  {244, 16, 31, 31, 20, 22, 20},
    {245, 11, 31, 0, 16, 36, 38}, {246, 31, 15, 23, 0, 38, 36},
    {247, 0, 20, 15, 31, 12, 10}, {248, 16, 0, 31, 8, 10, 12},
    {249, 22, 31, 31, 16, 28, 26}, {250, 0, 15, 10, 0, 26, 28},
};

struct DiagonalPiece {
    int piece;
    int x0, y0, x1, y1;
};

// Diagonal straights: 4 directions x 4 half pieces.
struct DiagonalSet {
    // sx and sy are the signs of travel in x and y and must agree with dir: heading 24 goes right
    // and toward smaller y, hence 1 and -1. Each half piece covers 7 units on both axes.
    int sx, sy, dir;
    DiagonalPiece pieces[4];
};
constexpr DiagonalSet kDiagonals[] = {
    {1, -1, 24, {{33, 8, 7, 15, 0}, {34, 16, 31, 23, 24}, {35, 24, 23, 31, 16}, {36, 0, 15, 7, 8}}},
    {-1, -1, 40, {{38, 7, 23, 0, 16}, {39, 31, 15, 24, 8}, {40, 23, 7, 16, 0}, {41, 15, 31, 8, 24}}},
    {-1, 1, 56, {{43, 23, 24, 16, 31}, {44, 15, 0, 8, 7}, {45, 7, 8, 0, 15}, {46, 31, 16, 24, 23}}},
    {1, 1, 8, {{48, 24, 8, 31, 15}, {49, 0, 16, 7, 23}, {50, 8, 24, 15, 31}, {51, 16, 0, 23, 7}}},
};

struct JoinedRoute {
    // The two halves are joined in travel order. When reversed is set each half is run backwards,
    // so first names the half whose end becomes the start: 223 takes 35 from (31, 16) back to (24,
    // 23), then 34 from (23, 24) back to (16, 31).
    int key, first, second, reversed;
};
constexpr JoinedRoute kJoined[] = {
    {219, 36, 33, 0}, {220, 34, 35, 0}, {221, 41, 38, 0}, {222, 39, 40, 0},
    {223, 35, 34, 1}, {224, 33, 36, 1}, {225, 40, 39, 1}, {226, 38, 41, 1},
};

// Place i is the source of key 227 + i, so 227 copies 35 and 242 copies 39. The order of the list
// is therefore part of the data.
constexpr int kCopySources[16] = {35, 36, 40, 41, 45, 46, 50, 51, 43, 44, 48, 49, 33, 34, 38, 39};

// Callers in the building code use the result without a null check, so the keys they name must
// appear in RecordKeyOrder and be stored in the table before they run.
TrackRouteRecord* RecordByKey(int key)
{
    for (int i = 0; i < TRACK_ROUTE_RECORDS; ++i)
        if (g_TrackPieceGeometry[i].key == key) return &g_TrackPieceGeometry[i];
    return nullptr;
}

// The far step leads to the neighbouring cell past the last point, the near step to the one before
// the first point. The third component is the change of level.
void SetSteps(TrackRouteRecord* r, int fx, int fy, int fz, int nx, int ny, int nz)
{
    r->farStep[0] = SHORT(fx);
    r->farStep[1] = SHORT(fy);
    r->farStep[2] = SHORT(fz);
    r->nearStep[0] = SHORT(nx);
    r->nearStep[1] = SHORT(ny);
    r->nearStep[2] = SHORT(nz);
}

// Slots 0 and 1 are the headings at the first and last point when the route is run forward. Slots
// 2 and 3 are those for the opposite run, which enters at the last point: each is turned by 32.
// Entry 20 and exit 22 give 20, 22, 54, 52.
void SetRouteDirs(TrackRouteRecord* r, int entry, int exit)
{
    r->dirs[0] = SHORT(Mod64(entry));
    r->dirs[1] = SHORT(Mod64(exit));
    r->dirs[2] = SHORT(Mod64(exit + 32));
    r->dirs[3] = SHORT(Mod64(entry + 32));
}

// The cell step through the edge a route end point lies on: (0, 0) for a
// point inside the cell.
void EdgeStep(int x, int y, int* dx, int* dy)
{
    *dx = x == 0 ? -1 : x == 31 ? 1 : 0;
    *dy = *dx != 0 ? 0 : (y == 0 ? -1 : y == 31 ? 1 : 0);
}

// Derives the end steps and directions of a route from its first and last
// point.
void DeriveEnds(TrackRouteRecord* r)
{
    // At least one point must be present, since the last is read at pointCount - 1. An end that
    // stops one unit short of the edge would get step (0, 0), as if the route ended inside the
    // cell.
    const TrackRoutePoint& a = r->points[0];
    const TrackRoutePoint& b = r->points[r->pointCount - 1];
    int nx, ny, fx, fy;
    EdgeStep(a.x, a.y, &nx, &ny);
    EdgeStep(b.x, b.y, &fx, &fy);
    SetSteps(r, fx, fy, 0, nx, ny, 0);
    SetRouteDirs(r, a.dir, b.dir);
}

// The curve walk: a circle of radius 81.5 from 270 degrees in steps of
// 0.7 degrees; each piece 8..31 ends where the walk crosses into the next
// piece's cell, or at a 45-degree point inside a cell. Fills the points
// of every curve record and the cell step from each piece to the next.
struct CurveWalk {
    int stepX[24], stepY[24];  // from piece 8+k to the next piece
};

// Tells whether the new point no longer belongs to piece 8 + k. Within a piece x and y run one way
// only, so a jump against that way means the coordinate wrapped at a cell edge. The pieces that
// end inside a cell have no wrap to look for and use the angle instead. The test a >= 45 works
// because the angle has passed 360 and started again from 0 before k reaches 8.
int CurveBoundaryEnds(int k, int x, int y, int px, int py, double a)
{
    switch (k) {
    case 0: return x < px && a != 270.0;
    case 1: case 4: case 5: case 6: case 9: return y > py;
    case 2: return a >= 315.0;
    case 3: case 19: case 22: case 23: return x < px;
    case 7: case 10: case 11: case 12: case 15: return x > px;
    case 8: return a >= 45.0;
    case 13: case 16: case 17: case 18: case 21: return y < py;
    case 14: return a >= 135.0;
    case 20: return a >= 225.0;
    default: return 0;
    }
}

// The groups of k must stay the same as in CurveBoundaryEnds: a fall in x there is a step of +1
// here, a rise in y a step of -1. If the two differ, a piece ends at one edge and leads to the
// cell behind another.
void BoundaryStep(int k, int* dx, int* dy)
{
    *dx = 0;
    *dy = 0;
    switch (k) {
    case 0: case 3: case 19: case 22: case 23: *dx = 1; break;        // x wrapped to 0
    case 7: case 10: case 11: case 12: case 15: *dx = -1; break;      // x wrapped to 31
    case 1: case 4: case 5: case 6: case 9: *dy = -1; break;          // y wrapped to 31
    case 13: case 16: case 17: case 18: case 21: *dy = 1; break;      // y wrapped to 0
    default: break;                                                   // 45-degree points
    }
}

void WalkCurves(TrackRouteRecord* curves[24])
{
    for (int k = 0; k < 24; ++k) curves[k]->pointCount = 0;
    int k = 0;
    int px = 0, py = 0;
    bool first = true;
    double a = 270.0;
    const double kPi = 3.14159265358979323846;
    // One turn takes about 515 steps of 0.7 degrees, so the bound is only a stop for a walk that
    // fails to close.
    for (int guard = 0; guard < 2000; ++guard) {
        double rad = a * kPi / 180.0;
        // The circle's y runs opposite to the cell's y, so it is flipped after the wrap into 0 to
        // 31; adding 96, three cells, keeps the remainder positive. At 270 degrees X is 0 and Y is
        // -81, which gives x = 0 and y = 31 - 15 = 16. The heading is the angle plus half a turn:
        // 48 + 32 = 80, or 16, toward larger x.
        int X = static_cast<int>(std::trunc(81.5 * std::cos(rad) + 0.5));
        int Y = static_cast<int>(std::trunc(81.5 * std::sin(rad) + 0.5));
        int x = ((X + 96) % 32 + 32) % 32;
        int y = 31 - ((Y + 96) % 32 + 32) % 32;
        int dir = static_cast<int>(std::trunc(a * 64.0 / 360.0 + 0.5 + 32.0)) % 64;
        // The test comes before the point is stored, so the point that crosses the boundary
        // becomes the first of the next piece.
        if (!first && CurveBoundaryEnds(k, x, y, px, py, a)) {
            // The last piece ends where piece 8 began. Stopping here keeps the closing point from
            // being stored twice.
            if (k == 23) break;
            ++k;
        }
        TrackRouteRecord* r = curves[k];
        if (r->pointCount < 128) {
            TrackRoutePoint& p = r->points[r->pointCount++];
            p.x = SHORT(x);
            p.y = SHORT(y);
            p.dir = SHORT(dir);
            p.height = 0;
        }
        first = false;
        px = x;
        py = y;
        a += 0.699999988;
        if (a >= 360.0) a -= 360.0;
        if (a == 270.0) break;
    }
}

void FillCurveEnds(TrackRouteRecord* curves[24])
{
    for (int k = 0; k < 24; ++k) {
        TrackRouteRecord* r = curves[k];
        // Needs the finished walk, because the exit heading comes from the first point of the
        // following piece; piece 31 is followed by piece 8 again.
        const TrackRouteRecord* next = curves[(k + 1) % 24];
        int fx, fy, nx, ny;
        BoundaryStep(k, &fx, &fy);
        BoundaryStep((k + 23) % 24, &nx, &ny);
        // The near step is the step of the preceding piece turned round. Piece 8 follows piece 31,
        // which leaves by +1 in x, so its near step is -1 in x.
        SetSteps(r, fx, fy, 0, -nx, -ny, 0);
        // The direction at a boundary is that of the next piece's first
        // point, so that consecutive pieces meet with equal directions.
        SetRouteDirs(r, r->points[0].dir, next->points[0].dir);
    }
}

// The circle walk rounds its points, so a few curve ends that meet plain
// track at a quarter turn lie 1 or 2 units beside the straight's centre
// line (x or y = 16). Such an end is moved onto the line and the rest of
// the piece follows, less and less toward its other end, so that a car
// runs on without a jump across the cell boundary.
void CloseCurveJoins(TrackRouteRecord* curves[24])
{
    for (int k = 0; k < 24; ++k) {
        TrackRouteRecord* r = curves[k];
        const int n = r->pointCount;
        // A single point has no length to spread the shift over, and n - 1 would be a zero
        // divisor.
        if (n < 2) continue;
        for (int end = 0; end < 2; ++end) {
            const TrackRoutePoint& e = r->points[end == 0 ? 0 : n - 1];
            // Only headings 0, 16, 32 and 48 meet plain track. Ends at a 45-degree point have
            // headings such as 24 and stay where they are.
            if (Mod64(e.dir) % 16 != 0) continue;
            const bool alongY = Mod64(e.dir) % 32 == 0;
            const int offset = 16 - (alongY ? e.x : e.y);
            if (offset == 0) continue;
            for (int i = 0; i < n; ++i) {
                const int fromEnd = end == 0 ? i : n - 1 - i;
                // The shift is full at the end being moved and fades to 0 at the other, so
                // treating one end does not disturb the other. With 21 points and an offset of 2,
                // the first point moves by 2, the eleventh by 1 and the last not at all.
                const int shift = static_cast<int>(std::lround(double(offset) * (n - 1 - fromEnd) / (n - 1)));
                SHORT& c = alongY ? r->points[i].x : r->points[i].y;
                c = SHORT(c + shift);
            }
        }
    }
}

void BuildDiagonals()
{
    for (const DiagonalSet& set : kDiagonals) {
        for (const DiagonalPiece& d : set.pieces) {
            TrackRouteRecord* r = RecordByKey(d.piece);
            for (int i = 0; i <= 10; ++i) {
                // Eleven points spaced one unit along the diagonal: t runs 0, 0, 1, 2, 2, 3, 4, 4,
                // 5, 6, 7. The 7 is reached only at i = 10, so with fewer points the piece would
                // not touch the cell edge and DeriveEnds would find no step there.
                int t = static_cast<int>(i * 0.7071023);
                int x = d.x0 + t * set.sx;
                int y = d.y0 + t * set.sy;
                if ((set.sx > 0 && x > d.x1) || (set.sx < 0 && x < d.x1)) x = d.x1;
                if ((set.sy > 0 && y > d.y1) || (set.sy < 0 && y < d.y1)) y = d.y1;
                r->points[i] = TrackRoutePoint{SHORT(x), SHORT(y), SHORT(set.dir), 0};
            }
            r->pointCount = 11;
        }
    }
}

void AppendPoints(TrackRouteRecord* dst, const TrackRouteRecord* src, bool reversed)
{
    for (int i = 0; i < src->pointCount && dst->pointCount < 128; ++i) {
        TrackRoutePoint p = src->points[reversed ? src->pointCount - 1 - i : i];
        // Running a list backwards also turns each heading by half a circle, so heading 24 becomes
        // 56.
        if (reversed) p.dir = SHORT(Mod64(p.dir + 32));
        dst->points[dst->pointCount++] = p;
    }
}

void BuildJoinedAndCopies()
{
    for (const JoinedRoute& j : kJoined) {
        TrackRouteRecord* r = RecordByKey(j.key);
        // The count is reset because AppendPoints adds to what is there; without it a second
        // generation would lengthen the route.
        r->pointCount = 0;
        AppendPoints(r, RecordByKey(j.first), j.reversed != 0);
        AppendPoints(r, RecordByKey(j.second), j.reversed != 0);
    }
    for (int i = 0; i < 16; ++i) {
        TrackRouteRecord* r = RecordByKey(227 + i);
        r->pointCount = 0;
        AppendPoints(r, RecordByKey(kCopySources[i]), false);
    }
}

// Static point lists: the plain straights, the connecting S-bend halves
// and the four slope routes.
void FillStaticPoints()
{
    TrackRouteRecord* r0 = RecordByKey(0);
    TrackRouteRecord* r2 = RecordByKey(2);
    for (int i = 0; i < 32; ++i) {
        r0->points[i] = TrackRoutePoint{16, SHORT(i), 0, 0};
        r2->points[i] = TrackRoutePoint{SHORT(i), 16, 16, 0};
    }
    r0->pointCount = 32;
    r2->pointCount = 32;
    SetSteps(r0, 0, 1, 0, 0, -1, 0);
    SetSteps(r2, 1, 0, 0, -1, 0, 0);
    SetRouteDirs(r0, 0, 0);
    SetRouteDirs(r2, 16, 16);

    for (const ConnectingRoute& c : kConnecting) {
        TrackRouteRecord* r = RecordByKey(c.key);
        // Cubic Hermite curve with end tangents along the end directions.
        const double kPi = 3.14159265358979323846;
        // Heading 0 points along y, so the sine gives x and the cosine y. The tangents are as long
        // as the straight distance between the ends, which keeps the bend gentle.
        double a0 = c.dir0 * 2 * kPi / 64, a1 = c.dir1 * 2 * kPi / 64;
        double len = std::hypot(double(c.x1 - c.x0), double(c.y1 - c.y0));
        double t0x = std::sin(a0) * len, t0y = std::cos(a0) * len;
        double t1x = std::sin(a1) * len, t1y = std::cos(a1) * len;
        for (int i = 0; i < 16; ++i) {
            double t = i / 15.0, t2 = t * t, t3 = t2 * t;
            double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
            double x = h00 * c.x0 + h10 * t0x + h01 * c.x1 + h11 * t1x;
            double y = h00 * c.y0 + h10 * t0y + h01 * c.y1 + h11 * t1y;
            int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
            ix = ix < 0 ? 0 : ix > 31 ? 31 : ix;
            iy = iy < 0 ? 0 : iy > 31 ? 31 : iy;
            // Directions turn evenly from the entry to the exit direction.
            int diff = Mod64(c.dir1 - c.dir0 + 32) - 32;
            int dir = Mod64(c.dir0 + static_cast<int>(std::lround(diff * t)));
            r->points[i] = TrackRoutePoint{SHORT(ix), SHORT(iy), SHORT(dir), 0};
        }
        // The ends are set exactly, as DeriveEnds recognises a cell edge by the values 0 and 31.
        r->points[0].x = SHORT(c.x0);
        r->points[0].y = SHORT(c.y0);
        r->points[15].x = SHORT(c.x1);
        r->points[15].y = SHORT(c.y1);
        r->pointCount = 16;
        DeriveEnds(r);
    }

    // Slopes: 128 points over four cells; 251/252 fall from 31 to 0, 253/254
    // rise from 0 to 31, each flat over its first and last 22 points.
    for (int key = 251; key <= 254; ++key) {
        TrackRouteRecord* r = RecordByKey(key);
        bool alongX = key == 252 || key == 254;
        bool rising = key >= 253;
        for (int i = 0; i < 128; ++i) {
            // Points 0 to 21 give t <= 0 and points 106 to 127 give t >= 1, which makes the flat
            // parts. Between them the curve 3t² - 2t³ starts and ends level, so the height has no
            // kink where the slope begins.
            double t = (i - 21) / 85.0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            double s = t * t * (3 - 2 * t);
            int h = static_cast<int>(std::lround(31.0 * (rising ? s : 1.0 - s)));
            // The position starts again at 0 every 32 points, once for each of the four cells.
            int along = i % 32;
            r->points[i] = TrackRoutePoint{SHORT(alongX ? along : 16), SHORT(alongX ? 16 : along),
                                           SHORT(alongX ? 16 : 0), SHORT(h)};
        }
        r->pointCount = 128;
        // The far step covers four cells and one level. The near step takes back the same level,
        // so its sign is opposite.
        int dz = rising ? 1 : -1;
        if (alongX)
            SetSteps(r, 4, 0, dz, -4, 0, -dz);
        else
            SetSteps(r, 0, 4, dz, 0, -4, -dz);
        SetRouteDirs(r, alongX ? 16 : 0, alongX ? 16 : 0);
    }
}

// The order matters. The curve ends need the walked points, and the joined routes and copies read
// the diagonals, so those must exist first; the ends of 219 to 242 are derived last, from the
// copied points. The point lists are rewritten from the start, so this can be run repeatedly.
void GeneratePoints()
{
    TrackRouteRecord* curves[24];
    for (int k = 0; k < 24; ++k) curves[k] = RecordByKey(8 + k);
    WalkCurves(curves);
    FillCurveEnds(curves);
    CloseCurveJoins(curves);
    BuildDiagonals();
    for (const DiagonalSet& set : kDiagonals)
        for (const DiagonalPiece& d : set.pieces) DeriveEnds(RecordByKey(d.piece));
    BuildJoinedAndCopies();
    for (int key = 219; key <= 242; ++key) DeriveEnds(RecordByKey(key));
}

// The constant part of the table: keys, kinds, delegations, end masks, the
// static point lists, and the end steps and directions of every route.
bool InitTable()
{
    // The keys must be in place before anything else, because each later step finds its records
    // through RecordByKey.
    std::memset(g_TrackPieceGeometry, 0, sizeof g_TrackPieceGeometry);
    std::vector<int> keys = RecordKeyOrder();
    for (int i = 0; i < TRACK_ROUTE_RECORDS; ++i) g_TrackPieceGeometry[i].key = keys[size_t(i)];
    // The extra record closes the table with key -1. FindRecordIndex stops there, so an unused
    // delegation value of -1 is answered as not found.
    g_TrackPieceGeometry[TRACK_ROUTE_RECORDS].key = -1;
    RecordByKey(2)->mark = 1;
    for (const Delegation& d : kDelegations) {
        TrackRouteRecord* r = RecordByKey(d.piece);
        r->kind = d.kind;
        for (int i = 0; i < 4; ++i) r->dirs[i] = SHORT(d.keys[i]);
    }
    for (const EndMaskList& m : kEndMasks)
        for (int key : m.keys)
            if (key != 0) RecordByKey(key)->endMask = BYTE(m.mask);
    FillStaticPoints();
    GeneratePoints();
    return true;
}

// Runs during static initialisation. Static objects in other source files must not count on the
// table while they are being constructed, since the order between files is not fixed.
const bool g_TableReady = InitTable();

}  // namespace

// Answers the index of the record, not a key, by a search from the front; -1 when the key is not
// in the table.
int FindRecordIndex(int key)
{
    for (int i = 0; i < TRACK_ROUTE_RECORDS && g_TrackPieceGeometry[i].key != -1; ++i)
        if (g_TrackPieceGeometry[i].key == key) return i;
    return -1;
}

const TrackRouteRecord* GetTrackRoute(int record)
{
    if (record < 0 || record >= TRACK_ROUTE_RECORDS) return nullptr;
    return &g_TrackPieceGeometry[record];
}

CTrackGeometry::CTrackGeometry()
{
    // Record 0 is a real route, so -1 marks what has no route. Until Build has run, lookups
    // through this object find nothing.
    for (int& v : m_RecordIndex) v = -1;
    for (auto& row : m_Routes)
        for (int& v : row) v = -1;
}

namespace {

// A heading lies on an axis in either sense of travel: axis 16 accepts 16 and 48.
bool OnAxis(int direction, int axis) { return Mod64(direction) == Mod64(axis) || Mod64(direction) == Mod64(axis + 32); }

int RecordOfPiece(const CTrackGeometry* g, int piece)
{
    // With a geometry object the cached index is used and pieces outside 0 to 254 are refused;
    // without one the table is searched.
    if (g) return piece >= 0 && piece < 255 ? g->m_RecordIndex[piece] : -1;
    return FindRecordIndex(piece);
}

bool IsSlipCrossingPart(int p)
{
    // These are the pieces of the range 123 to 154 that delegate by crossing key; the others in it
    // have a single route. The list has to agree with kDelegations, because Build reads two
    // crossing directions from the pieces named here.
    static constexpr int kList[] = {123, 124, 127, 128, 131, 132, 135, 136, 139, 140, 143, 144, 147, 148, 151, 152};
    for (int v : kList)
        if (v == p) return true;
    return false;
}

}  // namespace

int FindPieceRouteIndex(const CTrackGeometry* g, int piece, int direction, int key, int branch)
{
    int rec = RecordOfPiece(g, piece);
    if (rec < 0) return -1;
    const TrackRouteRecord& r = g_TrackPieceGeometry[rec];
    if (!(r.kind & TRACK_ROUTE_KIND_DELEGATE)) return rec;
    int chosen;
    if (r.kind & TRACK_ROUTE_KIND_AXIS) {
        // The two slope pieces delegate to the falling routes 251 and 252. Opposite travel climbs,
        // so heading 32 takes 253 and heading 48 takes 254; headings 0 and 16 go on to the general
        // rule.
        if ((piece == 1 || piece == 215) && Mod64(direction) == 32) return FindRecordIndex(253);
        if ((piece == 1 || piece == 215) && Mod64(direction) == 48) return FindRecordIndex(254);
        chosen = OnAxis(direction, r.dirs[2]) ? r.dirs[0] : r.dirs[1];
    } else if (r.kind & TRACK_ROUTE_KIND_CROSSING) {
        // Only the first crossing direction is compared; a key off that axis takes the second
        // route. For piece 59, keys 24 and 56 give route 33 and other keys give route 40.
        chosen = OnAxis(key, r.dirs[2]) ? r.dirs[0] : r.dirs[1];
    } else {
        // Single-route pieces come here too. Their second value is -1, so they need branch 0;
        // another branch finds no route.
        chosen = branch ? r.dirs[1] : r.dirs[0];
    }
    return FindRecordIndex(chosen);
}

int GetPieceRouteExit(const CTrackGeometry* g, int piece, int direction, int key, int branch)
{
    if (!g || piece < 0 || piece > 254) return -1;
    int rec = g->m_RecordIndex[piece];
    if (rec < 0) return -1;
    const TrackRouteRecord& r = g_TrackPieceGeometry[rec];
    if (r.kind & TRACK_ROUTE_KIND_AXIS) {
        bool on = OnAxis(direction, r.dirs[2]);
        // Piece 1 answers a climbing route here for both senses of travel, unlike in
        // FindPieceRouteIndex. Piece 215 does so only for headings 32 and 48 and otherwise uses
        // the cached falling route.
        if (piece == 1) return FindRecordIndex(on ? 253 : 254);
        if (piece == 215) {
            if (on && Mod64(direction) == 32) return FindRecordIndex(253);
            if (!on && Mod64(direction) == 48) return FindRecordIndex(254);
        }
        return g->m_Routes[piece][on ? 0 : 1];
    }
    if (r.kind & TRACK_ROUTE_KIND_CROSSING) return g->m_Routes[piece][OnAxis(key, r.dirs[2]) ? 0 : 1];
    if (r.kind & TRACK_ROUTE_KIND_SWITCH) return g->m_Routes[piece][branch ? 1 : 0];
    // For pieces with one route Build stores the same record in all four columns, so the column
    // chosen makes no difference.
    return g->m_Routes[piece][(Mod64(direction) / 16) % 2];
}

void FindTrackPieceGeometry(int piece, int key, int* record, int* reversed)
{
    // -1 when no route matches: record 0 is itself a route (the straight
    // along y), so it cannot stand for "none".
    *record = -1;
    *reversed = 0;
    int rec = FindRecordIndex(piece);
    if (rec < 0) return;
    const TrackRouteRecord& r = g_TrackPieceGeometry[rec];
    int routes[4] = {rec, -1, -1, -1};
    if (r.kind & TRACK_ROUTE_KIND_DELEGATE) {
        // The by-axis and by-crossing-key pieces keep a direction, not a
        // route key, in their third and fourth value.
        int keys = (r.kind & (TRACK_ROUTE_KIND_AXIS | TRACK_ROUTE_KIND_CROSSING)) ? 2 : 4;
        // Switch pieces have up to three routes, such as 172 with 2, 248 and 243. The third is
        // tried here, although FindPieceRouteIndex chooses between the first two only.
        for (int i = 0; i < keys; ++i) routes[i] = r.dirs[i] >= 0 ? FindRecordIndex(r.dirs[i]) : -1;
    }
    for (int i = 0; i < 4; ++i) {
        if (routes[i] < 0) continue;
        const TrackRouteRecord& s = g_TrackPieceGeometry[routes[i]];
        if (s.kind != 0) continue;
        // The key may be the entry heading or its opposite. A straight route therefore matches
        // here for both senses and is reported as not reversed. Route 243, with headings 20 and
        // 22, matches 20 and 52 here, and 22 and 54 in the test below, which reports it reversed.
        if (Mod64(s.dirs[0]) == Mod64(key) || Mod64(s.dirs[0]) == Mod64(key - 32)) {
            *record = routes[i];
            *reversed = 0;
            return;
        }
        if (Mod64(s.dirs[2]) == Mod64(key) || Mod64(s.dirs[2]) == Mod64(key - 32)) {
            *record = routes[i];
            *reversed = 1;
            return;
        }
    }
}

void CTrackGeometry::Build()
{
    // Heights only on the slope routes.
    for (int i = 0; i < TRACK_ROUTE_RECORDS; ++i) {
        TrackRouteRecord& r = g_TrackPieceGeometry[i];
        if (r.key >= 251 && r.key <= 254) continue;
        for (TrackRoutePoint& p : r.points) p.height = 0;
    }
    // This rewrites the table shared by all CTrackGeometry objects, not only this one. Keys, kinds
    // and the fixed point lists stay as InitTable left them.
    GeneratePoints();
    // Must be filled before the routes, because FindPieceRouteIndex looks pieces up through this
    // object.
    for (int p = 0; p < 255; ++p) m_RecordIndex[p] = FindRecordIndex(p);
    for (auto& row : m_Routes)
        for (int& v : row) v = -1;
    for (int p = 0; p <= 254; ++p) {
        bool crossing = (p >= 58 && p <= 62) || IsSlipCrossingPart(p);
        if (crossing) {
            int rec = m_RecordIndex[p];
            if (rec < 0) continue;
            const TrackRouteRecord& r = g_TrackPieceGeometry[rec];
            // Passing each crossing direction as the key puts the first route in column 0 and the
            // second in column 1, the columns GetPieceRouteExit picks by the same axis test.
            m_Routes[p][0] = FindPieceRouteIndex(this, p, 0, r.dirs[2], 0);
            m_Routes[p][1] = FindPieceRouteIndex(this, p, 0, r.dirs[3], 0);
            continue;
        }
        // These pieces get their routes in the last loop, so their columns 2 and 3 keep -1.
        if (p >= 64 && p <= 119 && HasPointBranch(p)) continue;
        for (int k = 0; k < 4; ++k) m_Routes[p][k] = FindPieceRouteIndex(this, p, 16 * k, 0, 0);
    }
    for (int p = 0; p <= 218; ++p) {
        if (!HasPointBranch(p)) continue;
        // Here the columns mean the switch setting, not the heading, and replace what the loop
        // above stored in columns 0 and 1.
        m_Routes[p][0] = FindPieceRouteIndex(this, p, 0, 0, 0);
        m_Routes[p][1] = FindPieceRouteIndex(this, p, 0, 0, 1);
    }
}
