/*
 * Draws the isometric picture of a piece type from simple solids and packs the pictures into the
 * game's piece textures or one contact sheet. RenderPiecePicture looks up the type's record, lets
 * DrawType add drawing functions to a Scene, has the scene draw them on an IsoCanvas and resolves
 * that to pixels. Shapes are given in cells along u and v and in levels for height, in orientation
 * 0; the variant goes to the canvas alone. The drawing functions capture their values by copy,
 * because they run after the function that added them has returned. Scatter comes from Hash over
 * the code, subtype and an index, so a type looks the same each time it is drawn.
 */
#include "datagen/piece_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "datagen/iso_canvas.h"
#include "world/cell_map.h"
#include "world/piece_type_data.h"
#include "world/track_geometry.h"

namespace {

using namespace iso_art;

// ---------------------------------------------------------------------------
// Palette of the city.

const uint32_t kGrass = 0x6FA04A, kDarkGrass = 0x4E7F35, kSoil = 0x8A6A45, kAsphalt = 0x5A5A5E, kConcrete = 0xB8B4AA,
               kPaving = 0xC9C0AE, kBallast = 0x8C8378, kSleeper = 0x5B4230, kRail = 0xD8D8DC, kWater = 0x3E78B8,
               kSand = 0xD9C48E, kTrunk = 0x6B4A2E;

// ---------------------------------------------------------------------------
// Nature.

void Tree(Scene& s, double u, double v, double size, int kind, uint32_t seed)
{
    // Trunk and crown scale with size from the ground up: a conifer of size 0.75 has its crown
    // from 0.135 to about 0.70. The seed only picks the green of a broadleaf tree; the other kinds
    // have fixed colours, and a kind that is not 0 to 2 is drawn as broadleaf.
    s.Add({u, v, 0}, [=](IsoCanvas& c) {
        double trunkH = 0.18 * size;
        // The trunk goes on 0.1 above trunkH, where the cone of a conifer begins, so that it ends
        // inside that crown.
        BoxFaces(c, u - 0.025, v - 0.025, u + 0.025, v + 0.025, 0, trunkH + 0.1, P(kTrunk), P(kTrunk));
        uint32_t greens[] = {0x3F8C3A, 0x4C9A3C, 0x5AA046, 0x367A34};
        uint32_t g = greens[seed % 4];
        switch (kind) {
        case 0:  // conifer
            Cone(c, u, v, 0.16 * size, trunkH, trunkH + 0.75 * size, P(0x2F6B35));
            break;
        case 1:  // cherry in bloom
            c.Blob({u, v, trunkH + 0.32 * size}, 0.2 * size, P(0xF2B8CC));
            break;
        case 2:  // autumn maple
            c.Blob({u, v, trunkH + 0.3 * size}, 0.19 * size, P(0xD9692E));
            break;
        default:  // broadleaf
            c.Blob({u + 0.03 * size, v, trunkH + 0.25 * size}, 0.17 * size, P(g));
            c.Blob({u - 0.04 * size, v + 0.02, trunkH + 0.36 * size}, 0.15 * size, P(g));
            break;
        }
    });
}

void Trees(Scene& s, int A, int B, int count, double size, uint32_t seed, int kindMix)
{
    // Places the trees one by one from a hash of the seed and the index, so raising count adds
    // trees without moving the earlier ones.
    for (int i = 0; i < count; ++i) {
        uint32_t h = Hash(seed, uint32_t(i));
        // Positions keep 0.15 of a cell clear of the footprint's edges: with A = 2 a remainder of
        // 500 gives 0.15 + 0.5 * 1.7 = 1.0. Position, size and kind read different shifts of the
        // same hash.
        double u = 0.15 + (h % 1000) / 1000.0 * (A - 0.3);
        double v = 0.15 + ((h >> 10) % 1000) / 1000.0 * (B - 0.3);
        // Varies the size from 0.8 to just under 1.2 times the one asked for.
        double sz = size * (0.8 + ((h >> 20) % 100) / 250.0);
        // A negative kindMix means a mixed wood, in which one hash remainder of four gives a
        // conifer and the other three a broadleaf tree. Any other value is the kind of all the
        // trees.
        int kind = kindMix < 0 ? int((h >> 3) % 4 == 0 ? 0 : 3) : kindMix;
        Tree(s, u, v, sz, kind, h);
    }
}

void Ground(Scene& s, int A, int B, uint32_t colour, double inset = 0.0)
{
    // With inset 0 the colour reaches the footprint's edge and meets the next piece's; a positive
    // inset leaves a bare rim that wide on all four sides.
    s.AddBack([=](IsoCanvas& c) { Flat(c, inset, inset, A - inset, B - inset, 0.0, P(colour)); });
}

// ---------------------------------------------------------------------------
// Track drawn along the routes of the geometry table.

std::vector<std::vector<V3>> PieceRoutes(int piece)
{
    // Collects the middle lines of the tracks on a piece, in cells at height 0. A piece without a
    // geometry record gives an empty list, and DrawRail then draws nothing for it.
    std::vector<std::vector<V3>> out;
    int rec = FindRecordIndex(piece);
    if (rec < 0) return out;
    const TrackRouteRecord* r = GetTrackRoute(rec);
    std::vector<int> keys;
    // A plain record holds its own points. A delegating one names other pieces in dirs instead,
    // and their points are used.
    if (!(r->kind & TRACK_ROUTE_KIND_DELEGATE)) {
        keys.push_back(piece);
    } else {
        // A switch has up to three routes, a crossing two and other delegating records one; the
        // axis flag then brings the number down to one. Negative entries of dirs are empty places
        // and are skipped.
        int n = (r->kind & TRACK_ROUTE_KIND_SWITCH) ? 3 : (r->kind & (TRACK_ROUTE_KIND_AXIS | TRACK_ROUTE_KIND_CROSSING)) ? 2 : 1;
        if (r->kind & TRACK_ROUTE_KIND_AXIS) n = 1;  // one picture per axis
        for (int i = 0; i < n; ++i)
            if (r->dirs[i] >= 0) keys.push_back(r->dirs[i]);
    }
    for (int key : keys) {
        const TrackRouteRecord* q = GetTrackRoute(FindRecordIndex(key));
        // One point has no direction and cannot make a strip, so such a route is left out and the
        // others are still drawn.
        if (!q || q->pointCount < 2) continue;
        std::vector<V3> pts;
        // The points are on a grid of 32 to the cell and are taken at the middle of their grid
        // square: 0 becomes 0.0156 and 31 becomes 0.9844. A route therefore stops short of the
        // cell's edge until it is extended below.
        for (int i = 0; i < q->pointCount && i < 128; ++i)
            pts.push_back({(q->points[i].x + 0.5) / 32.0, (q->points[i].y + 0.5) / 32.0, 0.0});
        // Extend the ends to the cell edge they leave through.
        auto extend = [&](V3 p, int sx, int sy) {
            if (sx > 0) p.x = 1.0;
            if (sx < 0) p.x = 0.0;
            if (sy > 0) p.y = 1.0;
            if (sy < 0) p.y = 0.0;
            return p;
        };
        // A step of zero in both directions means that this end leaves through no edge and stays
        // as it is. Otherwise one point is added on the edge, with the other coordinate kept: with
        // the step (0, -1) a first point (0.5, 0.0156) gets (0.5, 0) before it, so the rails meet
        // those of the next cell.
        if (q->nearStep[0] || q->nearStep[1]) pts.insert(pts.begin(), extend(pts.front(), q->nearStep[0], q->nearStep[1]));
        if (q->farStep[0] || q->farStep[1]) pts.push_back(extend(pts.back(), q->farStep[0], q->farStep[1]));
        out.push_back(pts);
    }
    return out;
}

void TrackAlong(IsoCanvas& c, const std::vector<V3>& pts, double z, bool ballast = true)
{
    // Lays the whole track on the plane z, whatever heights the points have. The parts are stacked
    // by small steps, sleepers at z + 0.004 and rails at z + 0.012, so that they do not share a
    // plane with the bed. Without ballast only sleepers and rails are drawn, for bridge decks and
    // for going over a track again.
    std::vector<V3> p = pts;
    for (V3& q : p) q.z = z;
    if (ballast) Strip(c, p, 0.36, P(kBallast));
    // Sleepers every few units of length.
    double acc = 0;
    // A sleeper is put at the start of the segment whose length brings the sum to 0.11 or more, so
    // there is at most one for each segment. Points 1/32 of a cell apart give one on every fourth
    // segment, 0.125 apart.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, l = std::hypot(dx, dy);
        acc += l;
        // This test also guards the division by l. The sum is below 0.11 before each segment, so a
        // segment of length zero leaves it there and is skipped.
        if (acc < 0.11) continue;
        acc = 0;
        // The normal n carries the sleeper 0.2 to each side of the middle line, and t makes it
        // 0.05 long along the track. It sticks out 0.02 on each side of the ballast, which is 0.36
        // wide.
        double nx = -dy / l, ny = dx / l, tx = dx / l * 0.025, ty = dy / l * 0.025;
        V3 m = p[i];
        c.Poly({{m.x - nx * 0.2 - tx, m.y - ny * 0.2 - ty, z + 0.004}, {m.x + nx * 0.2 - tx, m.y + ny * 0.2 - ty, z + 0.004},
                {m.x + nx * 0.2 + tx, m.y + ny * 0.2 + ty, z + 0.004}, {m.x - nx * 0.2 + tx, m.y - ny * 0.2 + ty, z + 0.004}},
               P(kSleeper), true);
    }
    for (double d : {-0.1, 0.1}) {
        std::vector<V3> rail = Offset(p, d);
        for (V3& q : rail) q.z = z + 0.012;
        Strip(c, rail, 0.035, P(kRail));
    }
}

// The four sides of a road cell in the picture's local terms (orientation
// 0: north is -v, east +u, south +v, west -u).
struct RoadArm {
    // The bit that is tested against a piece's sides. Exactly one of du and dv is nonzero in each
    // arm, and the drawing code relies on that when it tests du alone to tell an arm along u from
    // one along v.
    int side;
    double du, dv;
};
constexpr RoadArm kRoadArms[4] = {
    {ROAD_SIDE_NORTH, 0, -1}, {ROAD_SIDE_EAST, 1, 0}, {ROAD_SIDE_SOUTH, 0, 1}, {ROAD_SIDE_WEST, -1, 0}};

// Measures of the road pictures, in cells: the asphalt runs
// kRoadHalfWidth either side of the road's middle line with a kerb
// kKerbWidth wide along each edge; the centre line is kLineWidth wide,
// dashes kDashLength long, one every kDashPeriod. A bend's road follows
// quarter circles round the cell corner between its two open sides, its
// middle line at half a cell from that corner, so that at each open edge
// it lies exactly where a straight's does.
constexpr double kRoadHalfWidth = 0.3, kKerbWidth = 0.06, kLineWidth = 0.04, kDashLength = 0.15, kDashPeriod = 0.3;
constexpr double kEdgeLip = 0.04;  // how far an open side's road reaches past the edge
// That is 0.2 and 0.8, with the kerbs outside them from 0.14 to 0.2 and from 0.8 to 0.86. The span
// is symmetrical about 0.5, so it fits the neighbour whichever way a piece is turned.
constexpr double kRoadNear = 0.5 - kRoadHalfWidth, kRoadFar = 0.5 + kRoadHalfWidth;  // asphalt edges across a cell
constexpr double kLineNear = 0.5 - kLineWidth / 2, kLineFar = 0.5 + kLineWidth / 2;
const uint32_t kKerb = 0xA8A8A8, kRoadLine = 0xF2F2F2;

// The dashes of a centre line `length` cells long, as (start, end) along
// it: as many as fit whole, centred, so that at least half a gap is left
// at each end, where the line goes on in the next cell.
std::vector<std::pair<double, double>> CentreLineDashes(double length)
{
    // For a length of 1 there are three dashes that span 0.75 with their two gaps, so the first
    // starts at 0.125: 0.125 to 0.275, 0.425 to 0.575 and 0.725 to 0.875. A length below one
    // period gives no dash at all.
    const int n = int(std::floor(length / kDashPeriod));
    const double first = (length - (n * kDashPeriod - (kDashPeriod - kDashLength))) / 2;
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < n; ++i) out.push_back({first + i * kDashPeriod, first + i * kDashPeriod + kDashLength});
    return out;
}

// A bend: a road whose two open sides meet at a corner of the cell.
bool IsBend(int sides)
{
    // The comparison is with the whole set of sides, so a straight (two opposite sides), a
    // junction or a dead end is no bend. Bend may only be built from one of these four sets.
    constexpr int N = ROAD_SIDE_NORTH, E = ROAD_SIDE_EAST, S = ROAD_SIDE_SOUTH, W = ROAD_SIDE_WEST;
    return sides == (N | E) || sides == (E | S) || sides == (S | W) || sides == (W | N);
}

// The quarter circles of a bend, centred on the corner (cu, cv) between
// its open sides; (su, sv) point from that corner into the cell.
struct Bend {
    // The order of these members matters: su and sv are computed from cu and cv, which therefore
    // have to be declared, and so initialised, first. For north and east the corner is (1, 0) and
    // the direction into the cell (-1, 1).
    double cu, cv, su, sv;

    explicit Bend(int sides)
        : cu((sides & ROAD_SIDE_EAST) ? 1.0 : 0.0), cv((sides & ROAD_SIDE_SOUTH) ? 1.0 : 0.0), su(1.0 - 2.0 * cu),
          sv(1.0 - 2.0 * cv)
    {
    }
    // The point at radius r, a fraction t through the quarter turn: t = 0
    // on the corner's north or south edge, t = 1 on its east or west edge.
    V3 At(double r, double t, double z) const
    {
        // For a bend between north and east with r = 0.5, t = 0 gives (0.5, 0) and t = 1 gives (1,
        // 0.5), the middles of the two open edges.
        const double a = t * M_PI / 2;
        return {cu + su * r * std::cos(a), cv + sv * r * std::sin(a), z};
    }
    // The band between radii r0 and r1 from t0 to t1, as thin convex
    // pieces, each reaching a little into the next so that no seam shows.
    void Band(IsoCanvas& c, double r0, double r1, double t0, double t1, double z, const Paint& p) const
    {
        // A whole quarter turn takes 40 pieces and a short band at least two. A dash of 0.15 cells
        // on the middle line is about 0.19 of the turn and takes 8.
        const int n = std::max(2, int(std::ceil((t1 - t0) * 40)));
        for (int i = 0; i < n; ++i) {
            // The overlap is 0.002 of the turn, held at t1 so that the last piece does not run
            // past the band's end.
            const double a = t0 + (t1 - t0) * i / n, b = std::min(t1, t0 + (t1 - t0) * (i + 1) / n + 0.002);
            c.Poly({At(r0, a, z), At(r1, a, z), At(r1, b, z), At(r0, b, z)}, p, true);
        }
    }
};

// Asphalt 2 * kRoadHalfWidth wide from the middle out to every side in
// `sides`, with kerbs along its edges: a closed side gets a kerb across the
// middle, an open one kerbs along both edges of its arm. A bend's asphalt
// and kerbs follow its quarter circles instead.
void RoadSurface(IsoCanvas& c, int sides, double z)
{
    // The kerbs lie 0.001 above the asphalt, so that they win where the two overlap. Callers that
    // draw on the road have to go higher than that, as CentreLine's callers do with 0.002.
    const Paint asphalt = P(kAsphalt), kerb = P(kKerb);
    const double k0 = kRoadNear - kKerbWidth, k1 = kRoadFar + kKerbWidth;
    // Past every open edge a lip kEdgeLip deep carries the asphalt and kerbs
    // on over the neighbouring cell's picture, so that the soft rims of the
    // two pictures leave no seam of the ground between them.
    for (const RoadArm& arm : kRoadArms) {
        if (!(sides & arm.side)) continue;
        // The arms to the north and west have a sum of -1 and get the strip from -0.04 to 0; those
        // to the east and south get 1 to 1.04.
        const double n0 = arm.du + arm.dv < 0 ? -kEdgeLip : 1.0, n1 = n0 + kEdgeLip;
        auto lip = [&](double a0, double a1, double at, const Paint& p) {
            // n0 and n1 run along the arm and a0 and a1 across it, so they change places between
            // an arm along u and one along v.
            if (arm.du != 0)
                Flat(c, n0, a0, n1, a1, at, p);
            else
                Flat(c, a0, n0, a1, n1, at, p);
        };
        lip(kRoadNear, kRoadFar, z, asphalt);
        lip(k0, kRoadNear, z + 0.001, kerb);
        lip(kRoadFar, k1, z + 0.001, kerb);
    }
    // The lips above are already drawn for a bend too. Its bands use the same distances as radii
    // from the corner, 0.2 to 0.8 for the asphalt, and so arrive at each open edge with the
    // cross-section of a straight road.
    if (IsBend(sides)) {
        const Bend b(sides);
        b.Band(c, kRoadNear, kRoadFar, 0, 1, z, asphalt);
        b.Band(c, k0, kRoadNear, 0, 1, z + 0.001, kerb);
        b.Band(c, kRoadFar, k1, 0, 1, z + 0.001, kerb);
        return;
    }
    // The middle square belongs to all other shapes; the arms begin at its edges.
    Flat(c, kRoadNear, kRoadNear, kRoadFar, kRoadFar, z, asphalt);
    for (const RoadArm& arm : kRoadArms) {
        // The arm's rectangle and its two kerbs, or the kerb across the
        // middle's edge on a closed side.
        const double u0 = arm.du < 0 ? 0.0 : arm.du > 0 ? kRoadFar : kRoadNear;
        // For the east arm the rectangle is u from 0.8 to 1 and v from 0.2 to 0.8; for the north
        // arm u from 0.2 to 0.8 and v from 0 to 0.2.
        const double u1 = arm.du < 0 ? kRoadNear : arm.du > 0 ? 1.0 : kRoadFar;
        const double v0 = arm.dv < 0 ? 0.0 : arm.dv > 0 ? kRoadFar : kRoadNear;
        const double v1 = arm.dv < 0 ? kRoadNear : arm.dv > 0 ? 1.0 : kRoadFar;
        if (sides & arm.side) {
            Flat(c, u0, v0, u1, v1, z, asphalt);
            if (arm.du != 0) {
                Flat(c, u0, k0, u1, kRoadNear, z + 0.001, kerb);
                Flat(c, u0, kRoadFar, u1, k1, z + 0.001, kerb);
            } else {
                Flat(c, k0, v0, kRoadNear, v1, z + 0.001, kerb);
                Flat(c, kRoadFar, v0, k1, v1, z + 0.001, kerb);
            }
        } else if (arm.du != 0) {
            // The kerb on a closed side lies outside the middle square, at 0.14 to 0.2 on the west
            // and 0.8 to 0.86 on the east. It runs from k0 to k1, a kerb's width past the square
            // at both ends, so that two closed sides meet in a filled corner.
            const double at = arm.du < 0 ? k0 : kRoadFar;
            Flat(c, at, k0, at + kKerbWidth, k1, z + 0.001, kerb);
        } else {
            const double at = arm.dv < 0 ? k0 : kRoadFar;
            Flat(c, k0, at, k1, at + kKerbWidth, z + 0.001, kerb);
        }
    }
}

// The dashed centre line of a straight road or a bend (whose sides say
// which), on the plane z.
void CentreLine(IsoCanvas& c, int sides, double z)
{
    const Paint line = P(kRoadLine);
    if (IsBend(sides)) {
        const Bend b(sides);
        // The length of the middle line, a quarter circle with radius 0.5, about 0.785 cells.
        // Dividing by it turns dash positions into fractions of the turn: the first of the two
        // dashes, 0.168 to 0.318, becomes 0.214 to 0.405.
        const double length = 0.5 * M_PI / 2;
        for (const auto& [s0, s1] : CentreLineDashes(length))
            b.Band(c, kLineNear, kLineFar, s0 / length, s1 / length, z, line);
        return;
    }
    for (const auto& [s0, s1] : CentreLineDashes(1.0)) {
        // On a straight road the north bit alone tells the axis: with it the line runs along v,
        // without it along u.
        if (sides & ROAD_SIDE_NORTH)
            Flat(c, kLineNear, s0, kLineFar, s1, z, line);
        else
            Flat(c, s0, kLineNear, s1, kLineFar, z, line);
    }
}

// A barrier post at (u, v) whose arm, lowered, reaches across the road in
// direction (du, dv); `angle` lifts it (0 down, near pi/2 up).
void Barrier(IsoCanvas& c, double u, double v, double du, double dv, double angle)
{
    BoxFaces(c, u - 0.03, v - 0.03, u + 0.03, v + 0.03, 0, 0.35, P(0x333333), P(0x333333));
    // The arm keeps its length of 0.42 at any angle. At 0.03 it reaches 0.42 across the road and
    // rises 0.013; at 1.45 it reaches 0.05 and rises 0.417 above its pivot at 0.3.
    const double reach = 0.42 * std::cos(angle), rise = 0.42 * std::sin(angle);
    Strip(c, {{u, v, 0.3}, {u + du * reach, v + dv * reach, 0.3 + rise}}, 0.03, P(0xF2D22E));
}

void DrawRail(Scene& s, int piece)
{
    // These pieces are drawn from the geometry table. The numbers left out of the range have a
    // picture of their own in the switch below, so a new special piece needs both an exception
    // here and a case there.
    if (piece >= 8 && piece <= 214 && !(piece >= 52 && piece <= 57) && piece != 63 && piece != 120 && piece != 121 &&
        piece != 122) {
        auto routes = PieceRoutes(piece);
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            for (const auto& r : routes) TrackAlong(c, r, 0.0, true);
            // The second pass puts sleepers and rails over everything again. On a switch the
            // ballast of a later route would otherwise cover the rails of an earlier one where
            // they run together.
            for (const auto& r : routes) TrackAlong(c, r, 0.0, false);
        });
        return;
    }
    switch (piece) {
    case 1: {  // slope over four cells: high at v = 0, low at v = 4
        s.Add({0.5, 2, 0}, [=](IsoCanvas& c) {
            Paint side = P(0xA89F8E);
            c.Poly({{0.2, 0, 0}, {0.2, 0, 1}, {0.2, 4, 0}}, side, true);
            c.Poly({{0.8, 0, 0}, {0.8, 4, 0}, {0.8, 0, 1}}, side, true);
            c.Poly({{0.2, 4, 0}, {0.2, 0, 1}, {0.8, 0, 1}, {0.8, 4, 0}}, P(kConcrete), true);
            std::vector<V3> p;
            for (int i = 0; i <= 16; ++i) {
                // A curve that is level at both ends, so that the track joins flat track without a
                // kink: the height is 1 at t = 0, 0.844 at 0.25, 0.5 at 0.5 and 0 at 1, spread
                // over the four cells.
                double t = i / 16.0, h = 1.0 - t * t * (3 - 2 * t);
                p.push_back({0.5, t * 4, h + 0.01});
            }
            Strip(c, p, 0.36, P(kBallast));
            for (double d : {-0.1, 0.1}) {
                std::vector<V3> rail = Offset(p, d);
                // Adds to the height here instead of setting it as TrackAlong does, because the
                // rails have to follow the slope.
                for (V3& q : rail) q.z += 0.012;
                Strip(c, rail, 0.035, P(kRail));
            }
        });
        return;
    }
    case 3:    // viaduct leg: its foot on the ground, with a footing
    case 120:  // a leg's part on a level between
    case 63:   // a leg's upper part, right under the track: the headstock
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            Paint conc = P(0xC2BEB4);
            if (piece == 3) BoxFaces(c, 0.32, 0.32, 0.68, 0.68, 0, 0.1, conc, conc);
            // The shaft fills the whole level, so that stacked parts of a leg join without a gap.
            // Only the top part stops at 0.86, where the headstock takes over up to 1.0.
            BoxFaces(c, 0.42, 0.42, 0.58, 0.58, 0, piece == 63 ? 0.86 : 1.0, conc, conc);
            // Orientation 0 carries track along u: the headstock lies across it.
            if (piece == 63) BoxFaces(c, 0.38, 0.12, 0.62, 0.88, 0.86, 1.0, conc, P(0xB0AA9E));
        });
        return;
    case 4:  // bridge end and middle: the deck's top at the level's floor,
    case 6:  // where the trains run, with the girders as extra pieces
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            // The deck hangs below the floor, from -0.1 to 0, and the track lies on it at 0.005
            // without ballast.
            BoxFaces(c, 0.0, 0.25, 1.0, 0.75, -0.1, 0.0, P(0x7A6F62), P(0x6A6158));
            // Piece 4 also gets a raised block across each end of the cell, 0 to 0.12 and 0.88 to
            // 1. Piece 6 is the plain deck, which can be repeated without a break.
            if (piece == 4)
                for (double u : {0.0, 0.88})
                    BoxFaces(c, u, 0.2, u + 0.12, 0.8, -0.1, 0.04, P(0x9C958A), P(0x9C958A));
            TrackAlong(c, {{0, 0.5, 0}, {1, 0.5, 0}}, 0.005, false);
        });
        return;
    case 5:  // steel girders
    case 7:
        s.Add({0.5, 0.9, 0}, [=](IsoCanvas& c) {
            Paint steel = P(piece == 5 ? 0x3B6FA8 : 0x4A7FB8);
            for (double v : {0.24, 0.76}) {
                Strip(c, {{0, v, 0.4}, {1, v, 0.4}}, 0.04, steel);
                // Five posts divide the cell into four bays of 0.25, and each bay has a diagonal
                // from the foot of its left post to the top of the next one. The fifth post closes
                // the last bay and has no diagonal.
                for (int i = 0; i <= 4; ++i) {
                    double u = i / 4.0;
                    c.Poly({{u - 0.02, v, 0.0}, {u + 0.02, v, 0.0}, {u + 0.02, v, 0.4}, {u - 0.02, v, 0.4}}, steel, true);
                    if (i < 4)
                        c.Poly({{u, v, 0.0}, {u + 0.04, v, 0.0}, {u + 0.25, v, 0.4}, {u + 0.21, v, 0.4}}, steel, true);
                }
            }
        });
        return;
    case 52: case 53: case 54:  // level crossings: road across the track, barriers
    case 55: case 56: case 57: {
        // The six pieces are two sets of three positions of the barrier, open, half lowered and
        // closed. Pieces 52 to 54 carry the road, the track and the barrier at the back; 55 to 57
        // carry only the barrier in front. So 53 and 56 are the same stage.
        int stage = (piece - 52) % 3;
        double angle = stage == 0 ? 1.45 : stage == 1 ? 0.75 : 0.03;
        bool front = piece >= 55;
        // In orientation 0 the road runs east-west (along u) over track
        // along v; the barriers stand on the road's edges before the track
        // and close it half each.
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            if (!front) {
                RoadSurface(c, GetLevelCrossingRoadSides(0), 0.003);
                TrackAlong(c, {{0.5, 0, 0}, {0.5, 1, 0}}, 0.006, true);
                // The plate between the rails comes after the track and above it: the road is at
                // 0.003, the track starts at 0.006, the plate is at 0.01 and the white stop lines
                // are at 0.011.
                Flat(c, 0.28, 0.2, 0.72, 0.8, 0.01, P(0x707074));
                for (double u : {0.1, 0.9}) Strip(c, {{u, 0.2, 0.011}, {u, 0.8, 0.011}}, 0.03, P(0xEEEEEE));
                Barrier(c, 0.12, 0.12, 0, 1, angle);
                c.Blob({0.12, 0.12, 0.4}, 0.03, Lamp(0x992222, 0xFF3030));
            } else {
                Barrier(c, 0.88, 0.88, 0, -1, angle);
                c.Blob({0.88, 0.88, 0.4}, 0.03, Lamp(0x992222, 0xFF3030));
            }
        });
        return;
    }
    case 58:  // crossing of the two axes
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            TrackAlong(c, {{0, 0.5, 0}, {1, 0.5, 0}}, 0, true);
            TrackAlong(c, {{0.5, 0, 0}, {0.5, 1, 0}}, 0, true);
            // The ballast of the second track covers the rails of the first, so those are laid
            // again without ballast.
            TrackAlong(c, {{0, 0.5, 0}, {1, 0.5, 0}}, 0, false);
        });
        return;
    case 121:  // tunnel portal in a hillside
    case 122:
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            Paint hill = P(0x5E8A3E), stone = P(0x9A948A), dark = P(0x1C1A18);
            // Piece 121 has the hillside and the track in front of the portal; 122 is the portal's
            // face alone. The face is the same in both.
            if (piece == 121) {
                c.Poly({{0, 0, 0}, {0.55, 0, 0}, {0.55, 0, 1.6}, {0, 0, 1.9}}, hill, true);
                c.Poly({{0, 0, 1.9}, {0.55, 0, 1.6}, {0.55, 1, 1.6}, {0, 1, 1.9}}, hill, true);
                c.Poly({{0.55, 0, 1.6}, {0.55, 1, 1.6}, {0.7, 1, 0}, {0.7, 0, 0}}, hill, true);
                TrackAlong(c, {{0.6, 0.5, 0}, {1, 0.5, 0}}, 0, true);
            }
            // Portal face towards +u.
            c.Poly({{0.62, 0.05, 0}, {0.62, 0.95, 0}, {0.62, 0.95, 1.1}, {0.62, 0.05, 1.1}}, stone, true);
            std::vector<V3> arch;
            // The opening is half an ellipse from v = 0.22 to 0.78, starting at height 0.45 and
            // reaching 0.85 in the middle. The two points added after the loop carry its sides
            // down to the ground. It stands at u = 0.63, 0.01 before the stone face, so that it
            // stays visible.
            for (int i = 0; i <= 10; ++i) {
                double a = M_PI * i / 10;
                arch.push_back({0.63, 0.5 - 0.28 * std::cos(a), 0.45 + 0.4 * std::sin(a)});
            }
            arch.push_back({0.63, 0.78, 0});
            arch.push_back({0.63, 0.22, 0});
            c.Poly(arch, dark, true);
        });
        return;
    case 215:  // slope top and holes over a slope
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) { TrackAlong(c, {{0.5, 0.6, 0}, {0.5, 1, 0}}, 0, true); });
        return;
    default:  // 216..218: the opening in the level above the slope
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            Flat(c, 0.22, 0, 0.78, 1, 0.005, P(0x3A3630));
            BoxFaces(c, 0.14, 0, 0.22, 1, 0, 0.08, P(0x8E877A), P(0xA8A194));
            BoxFaces(c, 0.78, 0, 0.86, 1, 0, 0.08, P(0x8E877A), P(0xA8A194));
        });
        return;
    }
}

// ---------------------------------------------------------------------------
// Buildings.

struct Style {
    uint32_t wall, roof, glass;
    int windowsPerLevel;
    double spacing;
};

// A box with windows and one of four roofs: 0 is flat, 1 a gable whose direction alongU sets, 2 a
// pyramid and 3 a flat roof with a plant box on it. Other values come out flat. The windows keep
// 0.05 away from the ground and from the roof's edge, so h has to be more than 0.1.
void Building(Scene& s, double u0, double v0, double u1, double v1, double h, const Style& st, uint32_t seed,
              int roofKind = 0, bool alongU = true)
{
    s.Add({(u0 + u1) / 2, (v0 + v1) / 2, 0}, [=](IsoCanvas& c) {
        BoxFaces(c, u0, v0, u1, v1, 0, h, P(st.wall), P(st.roof));
        WindowFaces(c, u0, v0, u1, v1, 0.05, h - 0.05, st.windowsPerLevel, st.spacing, st.glass, seed);
        // Gables stand out 0.04 over the walls and pyramids 0.03. A caller's inset has to leave
        // room for that inside the footprint.
        if (roofKind == 1)
            GableRoof(c, u0 - 0.04, v0 - 0.04, u1 + 0.04, v1 + 0.04, h, 0.38, alongU, P(st.roof), P(st.wall));
        else if (roofKind == 2)
            Pyramid(c, u0 - 0.03, v0 - 0.03, u1 + 0.03, v1 + 0.03, h, 0.32, P(st.roof));
        else if (roofKind == 3) {  // roof plant
            // The box rises 0.12 above h, and callers that work from the height class have to
            // count that in.
            BoxFaces(c, u0 + (u1 - u0) * 0.3, v0 + (v1 - v0) * 0.3, u0 + (u1 - u0) * 0.55, v0 + (v1 - v0) * 0.6, h,
                     h + 0.12, P(0x9A9A9A), P(0xB0B0B0));
        }
    });
}

// Takes a width and a depth, not the far corner: at 0.18 with a width of A - 0.36 the house ends
// at A - 0.18. The gable's alongU flag is set when the width is at least the depth.
void House(Scene& s, double u, double v, double w, double d, double h, uint32_t wall, uint32_t roof, uint32_t seed)
{
    Style st{wall, roof, 0x3A4A5A, 1, 0.28};
    Building(s, u, v, u + w, v + d, h, st, seed, 1, w >= d);
}

void Lawn(Scene& s, int A, int B, uint32_t colour = kGrass) { Ground(s, A, B, colour, 0.02); }

void Lamps(Scene& s, const std::vector<V3>& at)
{
    for (V3 p : at)
        s.Add(p, [=](IsoCanvas& c) {
            // The two points differ by 0.001 in v because a segment that is exactly upright would
            // have no direction in the ground plane.
            Strip(c, {{p.x, p.y, 0}, {p.x, p.y + 0.001, 0.45}}, 0.02, P(0x444444));
            BoxFaces(c, p.x - 0.01, p.y - 0.01, p.x + 0.01, p.y + 0.01, 0, 0.42, P(0x444444), P(0x444444));
            c.Blob({p.x, p.y, 0.46}, 0.035, Lamp(0xEEEEDD, 0xFFF2B0));
        });
}

// The scene of one type.
void DrawType(Scene& s, int code, int sub, int A, int B, int H)
{
    // A and B are the footprint in cells and H the type's height class. The seed depends on the
    // type alone, so all variants and both the day and the night picture of a type scatter their
    // details alike. Each case adds its shapes and returns; a code without a case gets plain grey
    // ground.
    uint32_t seed = Hash(uint32_t(code), uint32_t(sub));
    switch (code) {
    case 1: {  // a single tree
        // Six kinds combined with three sizes: subtype 4 is an autumn maple of size 2.25.
        static const int kinds[6] = {3, 0, 1, 3, 2, 0};
        Tree(s, 0.5, 0.5, 2.0 + 0.25 * (sub % 3), kinds[sub % 6], seed);
        return;
    }
    case 2:  // grove
        Ground(s, A, B, kDarkGrass, 0.1);
        // The number of trees grows with the subtype, and odd subtypes are pure conifer groves.
        Trees(s, A, B, 4 + sub, 0.7, seed, sub % 2 ? 0 : -1);
        return;
    case 3:  // forest
        Ground(s, A, B, 0x3F6E2E, 0.02);
        // The density is per cell, six to nine trees: 2 x 2 cells of subtype 5 get 4 * 7 = 28.
        // Subtypes 7 to 9 have conifers only.
        Trees(s, A, B, (A * B) * (6 + sub % 4), 0.75, seed, sub >= 7 && sub <= 9 ? 0 : -1);
        return;
    case 4: {  // fields, flower field, greenhouse, rice
        if (sub == 3) {
            Ground(s, A, B, kSoil, 0.04);
            for (int i = 0; i < 2; ++i)
                s.Add({0.5, 0.25 + 0.5 * i, 0}, [=](IsoCanvas& c) {
                    // Two tunnels side by side, from v = 0.08 to 0.46 and from 0.54 to 0.92.
                    double v0 = 0.08 + 0.46 * i, v1 = v0 + 0.38;
                    for (int k = 0; k < 8; ++k) {
                        // The rounded roof is made of eight flat strips along u. Equal steps of
                        // the angle run from one foot over the ridge, 0.35 high at half the width,
                        // down to the other foot; each strip starts where the last one ended.
                        double a0 = M_PI * k / 8, a1 = M_PI * (k + 1) / 8;
                        Paint p{Hex(0xE8F0F0), {0, 0, 0}, 0.85};
                        c.Poly({{0.08, v0 + (v1 - v0) * (0.5 - 0.5 * std::cos(a0)), 0.35 * std::sin(a0)},
                                {0.92, v0 + (v1 - v0) * (0.5 - 0.5 * std::cos(a0)), 0.35 * std::sin(a0)},
                                {0.92, v0 + (v1 - v0) * (0.5 - 0.5 * std::cos(a1)), 0.35 * std::sin(a1)},
                                {0.08, v0 + (v1 - v0) * (0.5 - 0.5 * std::cos(a1)), 0.35 * std::sin(a1)}},
                               p, true);
                    }
                });
            return;
        }
        // Subtypes 6 and 2 have colours of their own for the soil and the rows. The rest share one
        // row colour and differ only in the soil, by odd and even.
        uint32_t base = sub == 6 ? 0x5F8FA0 : sub == 2 ? 0x5D9440 : sub % 2 ? 0x9C7A4E : 0x8A6A45;
        uint32_t row = sub == 6 ? 0x7DBB5A : sub == 2 ? 0xE85A8C : 0x6E9E3E;
        s.AddBack([=](IsoCanvas& c) {
            Flat(c, 0.03, 0.03, A - 0.03, B - 0.03, 0.0, P(base));
            int rows = A * 7;
            for (int k = 0; k < rows; ++k) {
                // Seven rows to the cell, each in the middle of its share of the width: with A = 1
                // the first is at 0.08 + 0.84 * 0.5 / 7 = 0.14 and they are 0.12 apart.
                double u = 0.08 + (A - 0.16) * (k + 0.5) / rows;
                Strip(c, {{u, 0.08, 0.005}, {u, B - 0.08, 0.005}}, sub == 6 ? 0.03 : 0.06, P(row));
            }
            // The flowers are scattered between 0.1 and 0.9 in both directions whatever A and B
            // are, in one of two colours by a bit of the hash.
            if (sub == 2)
                for (int k = 0; k < 40; ++k) {
                    uint32_t h = Hash(seed, uint32_t(k));
                    c.Blob({0.1 + (h % 100) / 125.0, 0.1 + ((h >> 8) % 100) / 125.0, 0.02}, 0.03,
                           P((h >> 16) % 2 ? 0xF5D23A : 0xF07AB0));
                }
        });
        return;
    }
    case 5: {  // station parts
        // Roles are 0 building, 1 platform, 2 separator, 3 station tracks and 4 underground
        // entrance. Subtypes 5 to 19 and those from 21 on go round the first three in turn, and
        // each group of three shares a style: subtype 12 is a platform in style 2.
        int role = sub <= 4 ? 3 : sub == 20 ? 4 : (sub <= 19 ? sub - 5 : sub - 21) % 3;
        int style = sub <= 4 ? 1 : sub <= 19 ? (sub - 5) / 3 : (sub - 21) / 3;
        static const uint32_t kStationWall[5] = {0xB89A6E, 0xD8D4CC, 0x9C8C7C, 0x8E9AA6, 0xC8C8C8};
        static const uint32_t kStationRoof[5] = {0x8B3A2E, 0x4A5A6A, 0x5A4E44, 0x3A5A7A, 0x5A6A7A};
        // The remainder keeps the style inside the five entries. For subtype 20 the style is -1 /
        // 3, which C++ rounds to 0, so its index is valid as well.
        uint32_t wall = kStationWall[style % 5], roof = kStationRoof[style % 5];
        if (role == 3) {  // station tracks: platforms between tracks
            int tracks = sub + 1;
            s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
                Flat(c, 0, 0, A, B, 0.0, P(kConcrete));
                // The building takes the first row of cells and the tracks the middles of the next
                // ones: subtype 3 has four, at v = 1.5, 2.5, 3.5 and 4.5.
                for (int t = 0; t < tracks; ++t) TrackAlong(c, {{0, t + 1.5, 0}, {double(A), t + 1.5, 0}}, 0.005, true);
                BoxFaces(c, 0.1, 0.1, A - 0.1, 0.9, 0, 0.6, P(wall), P(roof));
                WindowFaces(c, 0.1, 0.1, A - 0.1, 0.9, 0.05, 0.55, 1, 0.3, 0x3A4A5A, seed);
                // A platform lies beyond every second track, centred on the line between two rows:
                // t = 1 gives 2.78 to 3.22, clear of the sleepers of the track at 2.5, which end
                // at 2.7.
                for (int t = 1; t < tracks; t += 2)
                    BoxFaces(c, 0.2, t + 1.78, A - 0.2, t + 2.22, 0, 0.12, P(0xD0CCC0), P(0xE8E2D0));
            });
            return;
        }
        if (role == 4) {  // underground entrance
            Ground(s, A, B, kPaving, 0.05);
            s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0.25, 0.2, 0.75, 0.8, 0, 0.45, P(0x4A6A8A), P(0x6A8AAA));
                Flat(c, 0.32, 0.75, 0.68, 0.95, 0.01, P(0x222222));
            });
            Lamps(s, {{0.15, 0.85, 0}});
            return;
        }
        // This has to come before the tests for roles 0 and 1, because by the formula above
        // subtypes 17 to 19 would be a building, a platform and a separator.
        if (sub >= 17 && sub <= 19) {  // elevated station supports: one level of a stair tower or a pillar
            s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
                if (sub == 19) {
                    // Pillar and tower are exactly one level high, so that they can be stacked up
                    // to the station.
                    BoxFaces(c, 0.38, 0.38, 0.62, 0.62, 0, 1.0, P(0xBDB8AE), P(0xBDB8AE));
                    return;
                }
                BoxFaces(c, 0.15, 0.2, 0.85, 0.8, 0, 1.0, P(wall), P(roof));
                WindowFaces(c, 0.15, 0.2, 0.85, 0.8, 0.15, 0.85, 1, 0.35, 0x2E3E4E, seed, 0.8);
                if (sub == 17) {
                    BoxFaces(c, 0.35, 0.78, 0.65, 0.84, 0, 0.45, P(0x3A3A3A), P(0x3A3A3A));
                    c.Blob({0.5, 0.86, 0.55}, 0.05, Lamp(0xDDDDDD, 0xFFF4C0));
                }
            });
            return;
        }
        if (role == 0) {  // station building
            Ground(s, A, B, kPaving, 0.0);
            Style st{wall, roof, 0x33475A, 1, 0.32};
            Building(s, 0.15, 0.12, A - 0.15, 0.88, 0.8, st, seed, style == 0 ? 1 : 3, true);
            s.Add({A / 2.0, 0.95, 0}, [=](IsoCanvas& c) {
                // The name board is one cell wide in the middle of the front and hangs at v = 0.9,
                // just before the wall at 0.88. Its normal is given as (0, 1, 0), facing the
                // front.
                c.Poly({{A / 2.0 - 0.5, 0.9, 0.55}, {A / 2.0 + 0.5, 0.9, 0.55}, {A / 2.0 + 0.5, 0.9, 0.72}, {A / 2.0 - 0.5, 0.9, 0.72}},
                       Lamp(0xE8E8E8, 0xFFFFF0), false, {0, 1, 0});
            }, 0.5);
            return;
        }
        if (role == 1) {  // platform with canopy and lamps
            s.Add({A / 2.0, 0.5, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0, 0.15, A, 0.85, 0, 0.15, P(0xC8C2B4), P(0xD6D0C2));
                // The yellow lines lie 0.002 above the platform's top at 0.15. They and the
                // platform run the full length, so that platforms in a row join up, while the
                // canopy stops 0.3 short at each end.
                Strip(c, {{0, 0.2, 0.152}, {double(A), 0.2, 0.152}}, 0.04, P(0xF0D040));
                Strip(c, {{0, 0.8, 0.152}, {double(A), 0.8, 0.152}}, 0.04, P(0xF0D040));
                // Posts stand every 1.2 cells and carry the canopy from 0.15 to 0.7. With A = 3
                // there are two, at 0.6 and 1.8.
                for (double u = 0.6; u < A - 0.3; u += 1.2)
                    BoxFaces(c, u - 0.03, 0.47, u + 0.03, 0.53, 0.15, 0.7, P(0x666666), P(0x666666));
                BoxFaces(c, 0.3, 0.25, A - 0.3, 0.75, 0.7, 0.76, P(roof), P(Mix(Hex(roof), Hex(0xFFFFFF), 0.2).r > 0 ? roof : roof));
                for (double u = 1.0; u < A - 0.3; u += 2.0) c.Blob({u, 0.5, 0.66}, 0.05, Lamp(0xDDDDDD, 0xFFF4C0));
            });
            return;
        }
        // separator: fence between tracks
        s.Add({A / 2.0, 0.5, 0}, [=](IsoCanvas& c) {
            BoxFaces(c, 0, 0.42, A, 0.58, 0, 0.08, P(0xA09A8E), P(0xB4AEA2));
            // Fence posts every quarter of a cell, starting at 0.1, on the low wall whose top is
            // at 0.08. The rail drawn next runs from edge to edge to meet the next piece's.
            for (double u = 0.1; u < A; u += 0.25) BoxFaces(c, u, 0.48, u + 0.03, 0.52, 0.08, 0.3, P(0x6A6A6A), P(0x6A6A6A));
            Strip(c, {{0, 0.5, 0.28}, {double(A), 0.5, 0.28}}, 0.03, P(0x7A7A7A));
        });
        return;
    }
    case 6:
        DrawRail(s, sub);
        return;
    case 7:
    case 8: {  // bullet-train and maglev viaducts and piers
        bool maglev = code == 8;
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            Paint conc = P(maglev ? 0xD6D8DC : 0xC9C4BA);
            // Subtypes 0 and 1 are the deck, 2 to 5 the piers and the rest the front wall of an
            // opening. Codes 7 and 8 share these numbers and differ in colours and in what lies on
            // the deck.
            if (sub <= 1) {
                BoxFaces(c, 0, 0.15, 1, 0.85, 0.55, 0.75, conc, P(maglev ? 0xE4E6EA : 0xBDB7AC));
                if (maglev) {
                    BoxFaces(c, 0, 0.4, 1, 0.6, 0.75, 0.85, P(0x8C96A4), P(0x9AA4B2));
                } else {
                    // The deck's top is at 0.75. The bullet train gets a track just above it and a
                    // parapet at the back, with one in front as well for subtype 1; the maglev
                    // gets a single beam 0.1 high.
                    TrackAlong(c, {{0, 0.5, 0}, {1, 0.5, 0}}, 0.76, false);
                    BoxFaces(c, 0, 0.15, 1, 0.2, 0.75, 0.85, conc, conc);
                    if (sub == 1) BoxFaces(c, 0, 0.8, 1, 0.85, 0.75, 0.85, conc, conc);
                }
            } else if (sub <= 5) {
                // Even subtypes have the thicker shaft, 0.32 instead of 0.24 across. The crossbeam
                // takes the top 0.15 of the level in both.
                double w = sub % 2 ? 0.12 : 0.16;
                BoxFaces(c, 0.5 - w, 0.5 - w, 0.5 + w, 0.5 + w, 0, 1.0, conc, conc);
                BoxFaces(c, 0.2, 0.35, 0.8, 0.65, 0.85, 1.0, conc, conc);
            } else {  // front wall of a slope opening
                BoxFaces(c, 0.1, 0.82, 0.9, 0.9, 0, 0.25, P(0x8E877A), P(0xA8A194));
                Strip(c, {{0.1, 0.86, 0.25}, {0.9, 0.86, 0.25}}, 0.03, P(0xE0D080));
            }
        });
        return;
    }
    case 9: {  // roads: straight, curve, T junction, crossroads
        // Drawn in orientation 0: the road reaches the cell edges on the
        // sides through which placement joins it to its neighbours.
        const int sides = GetRoadPieceSides(sub, 0);
        // Straights and curves get the dashed line, junctions the crossings. Both lie at 0.002,
        // above the kerbs at 0.001.
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            RoadSurface(c, sides, 0.0);
            if (sub <= 1) CentreLine(c, sides, 0.002);  // straight, curve
            if (sub >= 2) {  // a zebra crossing over every arm of a junction
                const Paint line = P(kRoadLine);
                for (const RoadArm& arm : kRoadArms) {
                    if (!(sides & arm.side)) continue;
                    // From 0.07 to 0.19 of a cell inside the edge.
                    const double n0 = arm.du + arm.dv < 0 ? 0.07 : 0.81, n1 = n0 + 0.12;
                    // Seven bars 0.04 wide, from 0.24 to 0.76, which leaves 0.04 of asphalt free
                    // beside each kerb.
                    for (double t = 0.24; t < 0.76; t += 0.08) {
                        if (arm.du != 0)
                            Flat(c, n0, t, n1, t + 0.04, 0.002, line);
                        else
                            Flat(c, t, n0, t + 0.04, n1, 0.002, line);
                    }
                }
            }
        });
        return;
    }
    case 10:  // underground mall: plaza with skylights
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            Flat(c, 0.02, 0.02, 0.98, 0.98, 0.0, P(kPaving));
            BoxFaces(c, 0.25, 0.3, 0.75, 0.7, 0, 0.15, P(0x8A9AAA), Lamp(0x9FC4E0, 0xFFE8B0));
        });
        return;
    case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 41: {
        // Subtypes 0, 4 and 5 of code 41 are not buildings and return early; its other subtypes go
        // on to the general building below.
        if (code == 41 && sub == 0) {  // bare ground with a few stones and weeds
            Ground(s, A, B, 0xB0A488, 0.0);
            for (int i = 0; i < 7; ++i) {
                uint32_t h = Hash(seed, uint32_t(i));
                double u = 0.12 + (h % 76) / 100.0, v = 0.12 + ((h >> 8) % 76) / 100.0;
                // Every third item, starting with the first, is a weed and the others are stones.
                s.Add({u, v, 0}, [=](IsoCanvas& c) { c.Blob({u, v, 0.02}, 0.04, P(i % 3 ? 0x8C8270 : 0x7A9A50), 0.6); });
            }
            return;
        }
        if (code == 41 && sub == 5) {  // red beacon on a mast
            s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0.46, 0.46, 0.54, 0.54, 0, 1.3, P(0xC8C8C8), P(0xC8C8C8));
                c.Blob({0.5, 0.5, 1.36}, 0.06, Lamp(0xCC2020, 0xFF2A2A));
            });
            return;
        }
        if (code == 41 && sub == 4) {  // industrial complex: tanks, towers, pipes
            Ground(s, A, B, 0x9A9488, 0.02);
            for (int i = 0; i < 4; ++i) {
                // The index gives a column and a row, so the four tanks stand at 0.8 and 2.2 in
                // both directions. These places, the chimney and the lamps are fixed numbers up to
                // 3.6 and do not follow A and B, so the footprint has to be that large.
                double u = 0.8 + (i % 2) * 1.4, v = 0.8 + (i / 2) * 1.4;
                s.Add({u, v, 0}, [=](IsoCanvas& c) { Cylinder(c, u, v, 0.45, 0, 1.0, P(0xDADAD2), P(0xE8E8E0)); });
            }
            s.Add({3.4, 3.4, 0}, [=](IsoCanvas& c) {
                Cylinder(c, 3.4, 3.4, 0.12, 0, 2.8, P(0xB0A8A0), P(0xA0A0A0));
                c.Blob({3.4, 3.4, 2.85}, 0.06, Lamp(0xCC3030, 0xFF4020));
            });
            Lamps(s, {{2.0, 3.6, 0}, {3.6, 2.0, 0}});
            return;
        }
        Lawn(s, A, B, code >= 17 ? kPaving : kGrass);
        static const uint32_t walls[] = {0xE8DCC4, 0xD8C8A8, 0xF0EEE6, 0xC8B8A0, 0xE0D0B8, 0xB8C4CC, 0xD4CCC0, 0xEAE0D0};
        static const uint32_t roofs[] = {0x7A3A2E, 0x3E4E66, 0x5A5A5A, 0x8A5A2E, 0x2E5A4A, 0x6A3A4A};
        // Wall and roof use different bits of the seed, so that a wall colour is not tied to one
        // roof colour.
        uint32_t wall = walls[seed % 8], roof = roofs[(seed >> 4) % 6];
        // Leaves room for what stands on the roof: the plant box adds 0.12, so the building ends
        // at H - 0.08, inside its height class.
        double h = H - 0.2;
        if (code == 11 || code == 12 || code == 14 || code == 16) {
            if (code == 11 && (sub == 1 || sub == 2)) {  // apartments
                // The apartments keep the wall picked from the seed but have a fixed grey flat
                // roof.
                Style st{wall, 0x6A6A6A, 0x3A4A5A, 1, 0.22};
                Building(s, 0.12, 0.15, A - 0.12, B - 0.15, h, st, seed, 3);
                return;
            }
            if (code == 16) {  // inn: long low building with a big roof and a garden
                Style st{0xC8B090, 0x3A3A44, 0x4A3A2A, 1, 0.3};
                Building(s, 0.15, 0.15, A - 0.15, B - 0.45, 0.9, st, seed, 1, true);
                Trees(s, A, B, 2, 0.5, seed, 0);
                return;
            }
            // A type of height class 1 gives h = 0.8 and a low house of 0.62, which makes 1.0 with
            // its gable of 0.38 and fits the level. Class 2 and above get walls of 1.3.
            House(s, 0.18, 0.18, A - 0.36, B - 0.36, h > 1.2 ? 1.3 : 0.62, wall, roof, seed);
            if (code == 12) Trees(s, A, B, 2, 0.55, seed, -1);
            return;
        }
        Style st{wall, 0x8A8A8A, 0x2E4256, code == 13 ? 1 : 2, code >= 17 ? 0.18 : 0.26};
        // Replaces the wall picked above for these three codes: code 41 has one colour, 15 and 18
        // one of two by the seed.
        if (code == 15 || code == 18 || code == 41) st.wall = (code == 41 ? 0xAFC4D4 : seed % 2 ? 0xCDC2B0 : 0xB9C3C8);
        Building(s, 0.12, 0.12, A - 0.12, B - 0.12, h, st, seed, 3);
        // The sign hangs 0.01 before the front wall, which is at B - 0.12, near the right-hand end
        // and just under the roof.
        if (code == 15) s.Add({A - 0.3, B - 0.05, 0}, [=](IsoCanvas& c) {
            c.Poly({{A - 0.7, B - 0.11, h - 0.5}, {A - 0.2, B - 0.11, h - 0.5}, {A - 0.2, B - 0.11, h - 0.2}, {A - 0.7, B - 0.11, h - 0.2}},
                   Lamp(0xC03050, 0xFF5080), false, {0, 1, 0});
        }, 1);
        return;
    }
    case 19:
    case 20: {  // high-rise buildings and their storey pieces
        // Subtypes 0 to 11 are finished buildings, three to a design; from 12 on they are storey
        // pieces, five to a design. Subtype 23 is design 2, piece 1. The colour tables have four
        // entries, so the subtype must not go above 31.
        int design = sub <= 11 ? sub / 3 : (sub - 12) / 5;
        static const uint32_t walls[4] = {0x9FB4C8, 0xC4C0B8, 0x7E8C9A, 0xD0C8B4};
        static const uint32_t glass[4] = {0x2A4A6E, 0x3A4E5E, 0x1E3246, 0x4A5A66};
        Style st{walls[design], 0x8A8E92, glass[design], 2, code == 19 ? 0.16 : 0.14};
        double inset = 0.14;
        if (sub <= 11) {
            Lawn(s, A, B, kPaving);
            // The walls end at H - 0.3 and the plant box at H - 0.18, which leaves the red light
            // at H - 0.05 free above both.
            Building(s, inset, inset, A - inset, B - inset, H - 0.3, st, seed, 3);
            s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) { c.Blob({A / 2.0, B / 2.0, H - 0.05}, 0.04, Lamp(0xAA2020, 0xFF3030)); }, 5);
            return;
        }
        int g = (sub - 12) % 5;  // 0 bottom (building), 1 bottom, 2 top (building), 3 middle, 4 top
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            if (g == 0 || g == 1) Flat(c, 0, 0, A, B, 0.0, P(kPaving));
            // A storey piece fills its level from 0 to 1 with the same outline as the finished
            // building, so that a stack of pieces looks like one wall.
            BoxFaces(c, inset, inset, A - inset, B - inset, 0, 1.0, P(st.wall), P(g == 4 ? 0x8A8E92 : st.wall));
            // The two bottom pieces start their windows at 0.35 and leave a plain base; the others
            // start at 0.02, so that the rows go on from level to level. Adding g to the seed
            // gives each kind of storey its own pattern of windows.
            WindowFaces(c, inset, inset, A - inset, B - inset, g <= 1 ? 0.35 : 0.02, 0.98, 2, st.spacing, st.glass,
                        seed + uint32_t(g), g == 0 ? 0.1 : 0.6);
            if (g == 4) BoxFaces(c, A * 0.35, B * 0.35, A * 0.65, B * 0.65, 1.0, 1.15, P(0xA0A0A0), P(0xB4B4B4));
            if (g == 0 || g == 2) {  // scaffolding of a building going up
                // Four poles from corner to corner: with A = 2 at 0.14, 0.713, 1.287 and 1.86. The
                // small tolerance keeps the last one when the added steps come out slightly above
                // the limit.
                for (double u = inset; u <= A - inset + 1e-9; u += (A - 2 * inset) / 3)
                    c.Poly({{u, B - inset + 0.04, 0}, {u + 0.02, B - inset + 0.04, 0}, {u + 0.02, B - inset + 0.04, 1}, {u, B - inset + 0.04, 1}},
                           P(0xD0A020), true);
            }
        });
        return;
    }
    case 21: case 22: case 23: case 24: case 26: case 29: case 35: case 38: case 39: {
        // The tests down to the petrol station pick out types with a picture of their own. What is
        // left is the general shop or public building at the end of this case.
        if (code == 24 && sub == 1) {  // tennis courts
            s.Add({1, 1, 0}, [=](IsoCanvas& c) {
                Flat(c, 0.05, 0.05, A - 0.05, B - 0.05, 0.0, P(0x3E8E5E));
                for (int k = 0; k < 2; ++k) {
                    // The two courts start at v = 0.15 and 1.1 and are 0.75 deep, which needs a
                    // footprint two cells deep.
                    double v0 = 0.15 + k * 0.95;
                    Flat(c, 0.2, v0, A - 0.2, v0 + 0.75, 0.002, P(0xB8643C));
                    Strip(c, {{A / 2.0, v0, 0.004}, {A / 2.0, v0 + 0.75, 0.004}}, 0.02, P(0xFFFFFF));
                }
            });
            return;
        }
        if (code == 35 && sub == 0) {  // Ferris wheel
            Lawn(s, A, B, kPaving);
            s.Add({1, 1, 0}, [=](IsoCanvas& c) {
                // The wheel stands in the plane v = 1 with its hub at height 2.6, so its rim goes
                // from 0.6 to 4.6 above the ground.
                const double cu = 1.0, cz = 2.6, r = 2.0;
                for (int k = 0; k < 16; ++k) {
                    double a0 = 2 * M_PI * k / 16, a1 = 2 * M_PI * (k + 1) / 16;
                    // Each step draws one of sixteen pieces of the rim, the spoke to the start of
                    // that piece and a gondola 0.12 below the same point; the last piece ends
                    // where the first began.
                    Strip(c, {{cu + r * std::cos(a0), 1.0, cz + r * std::sin(a0)}, {cu + r * std::cos(a1), 1.0, cz + r * std::sin(a1)}},
                          0.05, P(0xE0E0E0));
                    Strip(c, {{cu, 1.0, cz}, {cu + r * std::cos(a0), 1.0, cz + r * std::sin(a0)}}, 0.02, P(0xC8C8C8));
                    static const uint32_t gond[4] = {0xE04040, 0x40A0E0, 0xF0C030, 0x50C060};
                    c.Blob({cu + r * std::cos(a0), 1.0, cz + r * std::sin(a0) - 0.12}, 0.07, Lamp(gond[k % 4], 0xFFE080));
                }
                BoxFaces(c, 0.9, 0.85, 1.1, 1.15, 0, 2.6, P(0xB0B0B0), P(0xB0B0B0));
            });
            return;
        }
        if (code == 35 && sub == 2) {  // amusement park
            Lawn(s, A, B, 0x7FB05A);
            s.Add({1.2, 1.2, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0.5, 0.5, 1.9, 1.9, 0, 1.4, P(0xF0E0D0), P(0xD05050));
                Pyramid(c, 0.5, 0.5, 1.9, 1.9, 1.4, 1.2, P(0x3070C0));
            });
            s.Add({3.0, 2.8, 0}, [=](IsoCanvas& c) {
                std::vector<V3> coaster;
                for (int i = 0; i <= 40; ++i) {
                    double t = 2 * M_PI * i / 40;
                    // An oval lap with two humps: the height swings between 0.1 and 1.1 twice in
                    // each turn. The last point, i = 40, falls on the first, which closes the
                    // track.
                    coaster.push_back({2.4 + 1.2 * std::cos(t), 2.6 + 1.0 * std::sin(t), 0.6 + 0.5 * std::sin(2 * t)});
                }
                Strip(c, coaster, 0.08, P(0xE04040));
            });
            Lamps(s, {{0.3, 3.7, 0}, {3.7, 0.3, 0}, {2.0, 3.7, 0}});
            return;
        }
        if (code == 35 && sub == 1) {  // ranch: pasture, barn, cattle
            Lawn(s, A, B, 0x8CBF5A);
            House(s, 0.3, 0.3, 1.0, 0.7, 0.8, 0xB04030, 0x6A4030, seed);
            for (int i = 0; i < 6; ++i) {
                uint32_t h = Hash(seed, uint32_t(i));
                // The cattle stay to the right of the barn and in front of it, with u from 1.2 to
                // about 2.6 and v from 0.9 to about 2.6.
                double u = 1.2 + (h % 100) / 70.0, v = 0.9 + ((h >> 8) % 100) / 60.0;
                s.Add({u, v, 0}, [=](IsoCanvas& c) { c.Blob({u, v, 0.1}, 0.07, P(i % 2 ? 0xF4F4F0 : 0x5A3A2A)); });
            }
            return;
        }
        static const uint32_t kShopWall[] = {0xF2F0EA, 0xE6D6C0, 0xD8E2EA, 0xE8E0CC, 0xCED6C8};
        uint32_t wall = kShopWall[seed % 5];
        uint32_t sign = code == 21 ? (sub == 0 ? 0x2A8A4A : 0xE04020) : code == 22 ? 0xE07020 : code == 23 ? 0xB02040 : 0x3050B0;
        Lawn(s, A, B, kPaving);
        // The lower limit keeps walls and a sign on types with a small height class: class 0 would
        // give a negative height, and class 1 gives 0.75.
        double h = std::max(0.6, H - 0.25);
        if (code == 21 && sub == 1) {  // petrol station: canopy over pumps, small shop
            s.Add({1, 0.5, 0}, [=](IsoCanvas& c) {
                // Two pumps on the forecourt hold up the canopy, whose underside at 0.55 is
                // exactly their height.
                for (double u : {0.5, 1.3}) BoxFaces(c, u, 0.45, u + 0.08, 0.55, 0, 0.55, P(0xE8E8E8), P(0xE04020));
                BoxFaces(c, 0.2, 0.15, 1.6, 0.85, 0.55, 0.68, P(0xE04020), Lamp(0xF4F4F4, 0xFFFFE0));
            });
            Building(s, 1.6, 0.2, 1.95, 0.8, 0.5, Style{wall, 0x888888, 0x4A6A8A, 1, 0.2}, seed, 0);
            return;
        }
        Style st{wall, 0x9A9A9A, 0x3A5A78, code == 23 ? 2 : 1, 0.24};
        Building(s, 0.1, 0.12, A - 0.1, B - 0.12, h, st, seed, code == 39 ? 1 : 3, A >= B);
        s.Add({A / 2.0, B - 0.05, 0}, [=](IsoCanvas& c) {
            // The sign is placed by the height of the wall but never by more than one level, so on
            // a tall building it stays over the ground floor: at h = 2.75 it is from 0.55 to 0.8,
            // at h = 0.75 from 0.41 to 0.6.
            c.Poly({{0.25, B - 0.11, std::min(h, 1.0) * 0.55}, {A - 0.25, B - 0.11, std::min(h, 1.0) * 0.55},
                    {A - 0.25, B - 0.11, std::min(h, 1.0) * 0.8}, {0.25, B - 0.11, std::min(h, 1.0) * 0.8}},
                   Lamp(sign, Mix(Hex(sign), Hex(0xFFFFFF), 0.5).r > 0 ? 0xFFF0C0 : 0xFFF0C0), false, {0, 1, 0});
        }, 1);
        if (code == 39) {
            s.Add({A / 2.0, 0.05, 0}, [=](IsoCanvas& c) { Flat(c, 0.1, 0.02, A - 0.1, 0.1, 0.01, P(0xC8A060)); }, -1);
        }
        if (code == 38) Lamps(s, {{0.2, 0.2, 0}, {A - 0.2, B - 0.2, 0}});
        return;
    }
    case 25: {  // stadiums: an oval stand with a pitch, or a dome
        Lawn(s, A, B, kPaving);
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            // The outline keeps 0.2 clear of the footprint. The open stadium is an ellipse with
            // both radii; the dome takes the smaller one, so that it stays round and inside a
            // footprint that is not square.
            double cu = A / 2.0, cv = B / 2.0, ru = A / 2.0 - 0.2, rv = B / 2.0 - 0.2;
            if (sub == 1) {
                Cylinder(c, cu, cv, std::min(ru, rv), 0, 1.2, P(0xD8D8D8), P(0xE8E8E8), 24);
                for (int ring = 1; ring <= 4; ++ring) {
                    // The dome is a stack of four discs on the wall, each 0.25 high and a fifth of
                    // the radius smaller than the last, with the top at 2.2.
                    double r = std::min(ru, rv) * (1.0 - ring * 0.2);
                    Cylinder(c, cu, cv, r, 1.2 + (ring - 1) * 0.25, 1.2 + ring * 0.25, P(0xECECEC), P(0xF4F4F4), 24);
                }
                for (int k = 0; k < 12; ++k) {
                    double a = 2 * M_PI * k / 12, r = std::min(ru, rv) + 0.05;
                    c.Blob({cu + r * std::cos(a), cv + r * std::sin(a), 0.5}, 0.05, Lamp(0xDDDDCC, 0xFFF0B0));
                }
                return;
            }
            int n = 28;
            for (int k = 0; k < n; ++k) {
                double a0 = 2 * M_PI * k / n, a1 = 2 * M_PI * (k + 1) / n;
                V3 o0{cu + ru * std::cos(a0), cv + rv * std::sin(a0), 0}, o1{cu + ru * std::cos(a1), cv + rv * std::sin(a1), 0};
                V3 i0{cu + ru * 0.7 * std::cos(a0), cv + rv * 0.7 * std::sin(a0), 0.9}, i1{cu + ru * 0.7 * std::cos(a1), cv + rv * 0.7 * std::sin(a1), 0.9};
                // The outer wall, 1.0 high. Its normal points outwards at the middle of the
                // segment, so the light changes evenly round the oval.
                c.Poly({o0, o1, {o1.x, o1.y, 1.0}, {o0.x, o0.y, 1.0}}, P(0xC8C4BC), false,
                       {std::cos((a0 + a1) / 2), std::sin((a0 + a1) / 2), 0});
                // The seats slope from the wall's top at 1.0 down to 0.2 on an oval of 0.7 times
                // the radii, the height at which the pitch lies. Neighbouring blocks alternate
                // between two blues.
                c.Poly({{o0.x, o0.y, 1.0}, {o1.x, o1.y, 1.0}, {i1.x, i1.y, 0.2}, {i0.x, i0.y, 0.2}}, P(k % 2 ? 0x3A60A0 : 0x4A70B0), true);
            }
            Flat(c, cu - ru * 0.65, cv - rv * 0.6, cu + ru * 0.65, cv + rv * 0.6, 0.2, P(0x4FA04A));
            Strip(c, {{cu, cv - rv * 0.6, 0.205}, {cu, cv + rv * 0.6, 0.205}}, 0.04, P(0xFFFFFF));
            for (double su : {-1.0, 1.0})
                for (double sv : {-1.0, 1.0}) c.Blob({cu + su * ru, cv + sv * rv, 1.6}, 0.08, Lamp(0xEEEEEE, 0xFFFFF0));
        });
        return;
    }
    case 27: {  // marina: jetties and boats on water
        s.Add({1.5, 1, 0}, [=](IsoCanvas& c) {
            Flat(c, 0, 0, A, B, 0.0, P(kWater));
            Flat(c, 0, 0, A, 0.35, 0.02, P(kConcrete));
            // A jetty every 0.8 cells from the quay outwards, with a boat 0.3 to the right of its
            // left edge. The mast's ends differ by 0.001 in v for the same reason as a lamp post's
            // in Lamps.
            for (double u = 0.4; u < A; u += 0.8) {
                Flat(c, u, 0.35, u + 0.1, B - 0.1, 0.03, P(0x9A7A50));
                c.Blob({u + 0.3, 1.1, 0.05}, 0.12, P(0xF4F4F4), 0.5);
                Strip(c, {{u + 0.3, 1.1, 0.05}, {u + 0.3, 1.101, 0.8}}, 0.015, P(0xDDDDDD));
            }
        });
        return;
    }
    case 28:
    case 36:
    case 40: {  // ports, factories, material yards and their piles
        // The subtypes before these are buildings: subtype 0 of code 28 and 0 to 2 of code 36.
        // Code 40 has nothing but piles.
        bool pile = (code == 28 && sub >= 1) || (code == 36 && sub >= 3) || code == 40;
        if (pile) {
            // The stage is the number of units stored, counted from the first pile subtype of each
            // code; 0 is an empty yard. From subtype 13 on code 40 is drawn as heaps instead, and
            // the stage is not used as a number.
            int stage = code == 28 ? sub - 1 : code == 36 ? sub - 3 : sub;
            bool block = code == 40 && sub >= 13;
            s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
                if (stage == 0 || block) {
                    Flat(c, 0.03, 0.03, A - 0.03, B - 0.03, 0.0, P(0xA89A80));
                    // The outline repeats its first point to close the rectangle.
                    Strip(c, {{0.1, 0.1, 0.003}, {A - 0.1, 0.1, 0.003}, {A - 0.1, B - 0.1, 0.003}, {0.1, B - 0.1, 0.003}, {0.1, 0.1, 0.003}},
                          0.04, P(0xE8D040));
                    c.Blob({A * 0.6, B * 0.4, 0.01}, 0.1, P(0x8A7A60), 0.6);
                }
                if (block) {
                    for (int i = 0; i < A * B * 2; ++i) {
                        uint32_t h = Hash(seed, uint32_t(i));
                        double u = 0.3 + (h % 100) / 100.0 * (A - 0.6), v = 0.3 + ((h >> 8) % 100) / 100.0 * (B - 0.6);
                        c.Blob({u, v, 0.1}, 0.2, P(0x9A8A70));
                    }
                    return;
                }
                int units = stage;
                static const uint32_t kCargo[3] = {0xC8503C, 0x3C78C8, 0xD8A43C};
                for (int i = 0; i < std::min(units, 4); ++i) {
                    double u = 0.28 + 0.44 * (i % 2), v = 0.28 + 0.44 * (i / 2);
                    // The units are dealt out over four places in turn, and (units - 1 - i) / 4 +
                    // 1 is the number that place i has received. Six units give 2, 2, 1 and 1, so
                    // the heights are 0.28, 0.28, 0.2 and 0.2.
                    double hgt = 0.12 + 0.08 * ((units - 1 - i) / 4 + 1);
                    BoxFaces(c, u - 0.16, v - 0.16, u + 0.16, v + 0.16, 0, hgt, P(kCargo[(code + i) % 3]), P(kCargo[(code + i) % 3]));
                }
            });
            return;
        }
        if (code == 28) {  // port head: quay, warehouse, crane
            s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
                Flat(c, 0, 0, A, B, 0.0, P(kConcrete));
                Strip(c, {{0, B - 0.05, 0.01}, {double(A), B - 0.05, 0.01}}, 0.06, P(0xE0C040));
            });
            // Warehouse and crane stand at fixed places up to u = 4.4, so only the quay follows
            // the footprint.
            Building(s, 0.3, 0.2, 2.6, 1.2, 0.9, Style{0x8A98A8, 0x5A6A7A, 0x3A4A5A, 1, 0.4}, seed, 0);
            s.Add({3.8, 1.2, 0}, [=](IsoCanvas& c) {
                // Four legs up to 1.8 carry the bridge, and the jib reaches forward from it to v =
                // 2.4.
                for (double u : {3.4, 4.2})
                    for (double v : {0.8, 1.6}) BoxFaces(c, u, v, u + 0.08, v + 0.08, 0, 1.8, P(0xD07030), P(0xD07030));
                BoxFaces(c, 3.3, 1.1, 4.4, 1.4, 1.8, 1.95, P(0xD07030), P(0xE08040));
                BoxFaces(c, 3.6, 1.3, 3.9, 2.4, 1.85, 1.95, P(0xD07030), P(0xE08040));
            });
            return;
        }
        if (code == 36) {  // factory: sawtooth roofs and a chimney
            Lawn(s, A, B, 0x9A9488);
            s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
                // Higher subtypes are larger works: the walls are 0.7, 0.85 and 1.0 high for 0, 1
                // and 2, and the chimney grows by 0.4 each time.
                double h = 0.7 + 0.15 * sub;
                BoxFaces(c, 0.1, 0.1, A - 0.1, B - 0.1, 0, h, P(0xC8C0B0), P(0x8A8A8A));
                WindowFaces(c, 0.1, 0.1, A - 0.1, B - 0.1, 0.1, h - 0.1, 1, 0.4, 0x4A5A66, seed, 0.5);
                int teeth = A * 2;
                for (int k = 0; k < teeth; ++k) {
                    double u0 = 0.1 + (A - 0.2) * k / teeth, u1 = 0.1 + (A - 0.2) * (k + 1) / teeth;
                    // A tooth rises by 0.3 over its width and drops straight down at u1, where the
                    // next one starts. The upright side is the lit window band. Both normals are
                    // given so that the light does not depend on the order of the corners.
                    c.Poly({{u0, 0.1, h}, {u1, 0.1, h + 0.3}, {u1, B - 0.1, h + 0.3}, {u0, B - 0.1, h}}, P(0x9A9A9A), false, {-1, 0, 1});
                    c.Poly({{u1, 0.1, h}, {u1, B - 0.1, h}, {u1, B - 0.1, h + 0.3}, {u1, 0.1, h + 0.3}}, Lamp(0x8AA4B8, 0xFFE0A0), false, {1, 0, 0});
                }
            });
            s.Add({A - 0.35, 0.35, 0}, [=](IsoCanvas& c) {
                Cylinder(c, A - 0.35, 0.35, 0.1, 0, 1.8 + sub * 0.4, P(0xB05A40), P(0x444444), 10);
                c.Blob({A - 0.35, 0.35, 2.0 + sub * 0.4}, 0.04, Lamp(0x992020, 0xFF3030));
            }, 2);
            return;
        }
        return;
    }
    case 30: {  // towers: a red lattice tower, a tower with a lookout
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            double cu = A / 2.0, cv = B / 2.0, top = H - 0.3;
            Paint red = P(sub == 0 ? 0xD8402C : 0xB8B8B0), white = P(0xF0F0F0);
            for (int i = 0; i < 4; ++i) {
                // The two bits of i give the four corners, and each leg leans in from there: to
                // 0.12 from the middle at three quarters of the height, then to the tip, where all
                // four meet. Legs on the left are white, on the right red or grey.
                double su = (i % 2 ? 1 : -1), sv = (i / 2 ? 1 : -1);
                double base = sub == 0 ? 0.8 : 0.4;
                std::vector<V3> leg = {{cu + su * base, cv + sv * base, 0}, {cu + su * 0.12, cv + sv * 0.12, top * 0.75}, {cu, cv, top}};
                Strip(c, leg, 0.06, (i % 2) ? red : white);
            }
            BoxFaces(c, cu - 0.3, cv - 0.3, cu + 0.3, cv + 0.3, top * 0.45, top * 0.5, red, white);
            BoxFaces(c, cu - 0.2, cv - 0.2, cu + 0.2, cv + 0.2, top * 0.72, top * 0.77, white, red);
            c.Blob({cu, cv, top + 0.05}, 0.05, Lamp(0xCC2020, 0xFF3030));
            c.Blob({cu, cv, top * 0.5 + 0.03}, 0.08, Lamp(0xF0F0F0, 0xFFD080));
        });
        return;
    }
    case 31: {  // golf courses: fairways, greens, bunkers, ponds
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            Flat(c, 0.02, 0.02, A - 0.02, B - 0.02, 0.0, P(0x5E9A44));
            for (int i = 0; i < A; ++i) {
                uint32_t h = Hash(seed, uint32_t(i));
                // One hole for each column of cells, moved along v by the hash but kept 0.6 from
                // both edges. The bunker goes with its fairway and lies 0.001 higher; every third
                // hole, starting with the second, also has a pond.
                double u = 0.5 + i, v = 0.6 + (h % 100) / 100.0 * (B - 1.2);
                c.Blob({u, v, 0.01}, 0.35, P(0x86C25E), 0.55);
                c.Blob({u + 0.3, v + 0.4, 0.011}, 0.15, P(kSand), 0.55);
                if (i % 3 == 1) c.Blob({u - 0.2, v - 0.6, 0.011}, 0.25, P(kWater), 0.55);
            }
        });
        Trees(s, A, B, A * 3, 0.6, seed, -1);
        return;
    }
    case 32:  // ski slope: a white hill with a lift
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            c.Poly({{0, 0, 0}, {double(A), 0, 0}, {double(A), double(B), 0}, {0, double(B), 0}}, P(0x6A8A50), true);
            // The piste falls from 2.6 at the back to 0.05 in front; the two triangles after it
            // close its sides down to near the ground.
            c.Poly({{0.3, 0.3, 2.6}, {A - 0.3, 0.3, 2.6}, {A - 0.2, B - 0.2, 0.05}, {0.2, B - 0.2, 0.05}}, P(0xF4F8FC), true);
            c.Poly({{0.3, 0.3, 2.6}, {0.2, B - 0.2, 0.05}, {0.1, 0.2, 0.05}}, P(0xE0E8F0), true);
            c.Poly({{A - 0.3, 0.3, 2.6}, {A - 0.1, 0.2, 0.05}, {A - 0.2, B - 0.2, 0.05}}, P(0xDCE4EC), true);
            Strip(c, {{A * 0.7, 0.4, 2.5}, {A * 0.75, B - 0.3, 0.2}}, 0.03, P(0x333333));
        });
        // A depth of 1 instead of B keeps the five conifers in the back row of cells, off the
        // lower slope.
        Trees(s, A, 1, 5, 0.5, seed, 0);
        return;
    case 33: {  // shrine (torii and hall), church (spire), temple (pagoda roof)
        Lawn(s, A, B, sub == 1 ? kGrass : 0xC8BCA0);
        // The three buildings use fixed coordinates for a footprint of about two cells each way,
        // and A only moves the point of the shrine's hall that is handed to Add.
        if (sub == 0) {
            s.Add({A / 2.0, 1.3, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0.6, 0.5, 1.4, 1.2, 0, 0.45, P(0xE8E0CC), P(0xE8E0CC));
                GableRoof(c, 0.5, 0.4, 1.5, 1.3, 0.45, 0.3, true, P(0x3A5A4A), P(0xE8E0CC));
            });
            s.Add({1.0, 1.85, 0}, [=](IsoCanvas& c) {
                Paint red = P(0xD8402C);
                BoxFaces(c, 0.7, 1.8, 0.76, 1.86, 0, 0.6, red, red);
                BoxFaces(c, 1.24, 1.8, 1.3, 1.86, 0, 0.6, red, red);
                // The crossbeam begins at 0.58, a little below the tops of the posts at 0.6, so
                // that no gap shows between them.
                BoxFaces(c, 0.6, 1.78, 1.4, 1.88, 0.58, 0.66, red, P(0x333333));
            });
        } else if (sub == 1) {
            Building(s, 0.2, 0.2, 1.6, 0.8, 0.9, Style{0xF0ECE4, 0x5A5A6A, 0x7A5AA0, 1, 0.3}, seed, 1, true);
            s.Add({0.4, 0.5, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0.25, 0.3, 0.6, 0.7, 0, 1.6, P(0xF0ECE4), P(0xF0ECE4));
                // The spire has exactly the tower's outline and starts at its top, 1.6, reaching
                // 2.5.
                Pyramid(c, 0.25, 0.3, 0.6, 0.7, 1.6, 0.9, P(0x4A4A5A));
            }, 0.5);
        } else {
            s.Add({1, 1, 0}, [=](IsoCanvas& c) {
                BoxFaces(c, 0.5, 0.5, 1.5, 1.5, 0, 0.6, P(0xC8A878), P(0xC8A878));
                Pyramid(c, 0.3, 0.3, 1.7, 1.7, 0.6, 0.4, P(0x4A4A52));
                BoxFaces(c, 0.7, 0.7, 1.3, 1.3, 0.9, 1.2, P(0xC8A878), P(0xC8A878));
                Pyramid(c, 0.55, 0.55, 1.45, 1.45, 1.2, 0.35, P(0x4A4A52));
            });
        }
        return;
    }
    case 34: {  // airport: runway and apron, terminal buildings, green parts
        // Subtypes 0 and 3 are runway, 1 and 2 terminals, 4 and 5 wooded ground and the rest grass
        // with tufts. The green parts are filled to the edge so that they join without a seam.
        if (sub >= 4) {
            Ground(s, A, B, sub <= 5 ? 0x3F6E2E : 0x7FAA5A, 0.0);
            if (sub <= 5) {
                Trees(s, A, B, 5, 0.6, seed, -1);
            } else {
                for (int i = 0; i < 9; ++i) {
                    uint32_t h = Hash(seed, uint32_t(i));
                    double u = 0.15 + (h % 70) / 100.0, v = 0.15 + ((h >> 8) % 70) / 100.0;
                    s.Add({u, v, 0}, [=](IsoCanvas& c) { c.Blob({u, v, 0.02}, 0.06, P(i % 2 ? 0x6A9A4A : 0x94BC68), 0.6); });
                }
            }
            return;
        }
        if (sub == 1 || sub == 2) {
            s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) { Flat(c, 0, 0, A, B, 0.0, P(0xA8A8A4)); });
            Building(s, 0.3, 0.3, A - 0.3, B - 0.9, 1.2, Style{0xD8DEE4, 0x9AA4AE, 0x2A5A8A, 2, 0.18}, seed, 3);
            // Only subtype 1 has the control tower: a thin shaft to 2.2 with a wider glazed cab on
            // it up to 2.5.
            if (sub == 1)
                s.Add({A - 0.6, B - 0.6, 0}, [=](IsoCanvas& c) {
                    Cylinder(c, A - 0.6, B - 0.6, 0.12, 0, 2.2, P(0xE8E8E8), P(0xE8E8E8), 10);
                    Cylinder(c, A - 0.6, B - 0.6, 0.25, 2.2, 2.5, Lamp(0x4A7AA0, 0x9FE0FF), P(0xDDDDDD), 12);
                }, 2);
            return;
        }
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            Flat(c, 0, 0, A, B, 0.0, P(0x7FAA5A));
            // The runway goes from edge to edge along u, so that sections in a row form one strip.
            // Its middle is at v = 1.5, where the dashes lie, 0.25 long and one every half cell.
            Flat(c, 0, 0.9, A, 2.1, 0.002, P(0x55555A));
            for (double u = 0.2; u < A; u += 0.5) Flat(c, u, 1.47, u + 0.25, 1.53, 0.004, P(0xF4F4F4));
            for (double u = 0.1; u < A; u += 0.4) {
                // The edge lights stand 0.02 inside the runway's borders at 0.9 and 2.1.
                c.Blob({u, 0.92, 0.01}, 0.025, Lamp(0xCCCC80, 0xFFF090));
                c.Blob({u, 2.08, 0.01}, 0.025, Lamp(0xCCCC80, 0xFFF090));
            }
        });
        return;
    }
    case 37: {  // parks: lawn, paths, trees, a pond, benches
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            Flat(c, 0.02, 0.02, A - 0.02, B - 0.02, 0.0, P(0x7DB356));
            // The paths lie at 0.004 and the lawn at 0, and the paths cross near the middle.
            // Everything here follows A and B, apart from the widths and the size of the pond.
            Strip(c, {{0.05, B / 2.0, 0.004}, {A / 2.0, B / 2.0 + 0.2, 0.004}, {A - 0.05, B / 2.0, 0.004}}, 0.16, P(0xD8C8A0));
            Strip(c, {{A / 2.0, 0.05, 0.004}, {A / 2.0 + 0.1, B - 0.05, 0.004}}, 0.14, P(0xD8C8A0));
            c.Blob({A * 0.3, B * 0.3, 0.01}, 0.35, P(kWater), 0.55);
        });
        Trees(s, A, B, A * B * 2, 0.7, seed, -1);
        Lamps(s, {{A / 2.0 - 0.2, B / 2.0 - 0.2, 0}});
        return;
    }
    case 42: {  // construction site: fence, foundation, crane
        Ground(s, A, B, 0xA89070, 0.02);
        s.Add({A / 2.0, B / 2.0, 0}, [=](IsoCanvas& c) {
            // The finished part is 0.3 of the height class, so a larger building also has a larger
            // site; the poles stand 0.3 above it.
            BoxFaces(c, 0.2, 0.2, A - 0.2, B - 0.2, 0, 0.3 * H, P(0x9A9690), P(0xA8A49E));
            // Five poles over the front, at 0.2, 0.6, 1.0, 1.4 and 1.8 for A = 2. The tolerance
            // keeps the last one in spite of rounding in the added steps.
            for (double u = 0.2; u <= A - 0.2 + 1e-9; u += (A - 0.4) / 4)
                c.Poly({{u, B - 0.15, 0}, {u + 0.03, B - 0.15, 0}, {u + 0.03, B - 0.15, 0.3 * H + 0.3}, {u, B - 0.15, 0.3 * H + 0.3}},
                       P(0xD0A020), true);
        });
        s.Add({A - 0.3, 0.3, 0}, [=](IsoCanvas& c) {
            BoxFaces(c, A - 0.36, 0.24, A - 0.24, 0.36, 0, 1.6, P(0xE0B020), P(0xE0B020));
            // The jib lies across the site and overlaps the mast's top, from 1.55 to 1.62 against
            // 1.6, so that the two look joined.
            BoxFaces(c, 0.1, 0.26, A - 0.2, 0.34, 1.55, 1.62, P(0xE0B020), P(0xE0B020));
        }, 1);
        return;
    }
    case 44: {  // shore works: breakwaters, pier, coast, rocks, pond, beach
        s.Add({0.5, 0.5, 0}, [=](IsoCanvas& c) {
            switch (sub) {
            case 0: case 3:  // breakwater along u
                BoxFaces(c, 0, 0.3, 1, 0.7, 0, 0.35, P(0xB8B4AC), P(0xC8C4BC));
                for (double u = 0.1; u < 1; u += 0.25) c.Blob({u, 0.85, 0.1}, 0.09, P(0xC8C4BC));
                break;
            case 1: case 6: case 8:  // diagonal breakwater pieces
                // A band from the corner (0, 0) to the corner (1, 1), cut off by the cell's edges
                // so that the next diagonal piece carries on from it.
                c.Poly({{0, 0, 0.35}, {0.4, 0, 0.35}, {1, 0.6, 0.35}, {1, 1, 0.35}, {0.6, 1, 0.35}, {0, 0.4, 0.35}}, P(0xC8C4BC), true);
                for (double t = 0.1; t < 1; t += 0.25) c.Blob({t + 0.15, t - 0.1, 0.1}, 0.09, P(0xB8B4AC));
                break;
            case 2:  // pier
                Flat(c, 0.2, 0, 0.8, 1, 0.25, P(0x9A7A50));
                for (double v = 0.1; v < 1; v += 0.3)
                    for (double u : {0.25, 0.75}) BoxFaces(c, u - 0.03, v - 0.03, u + 0.03, v + 0.03, 0, 0.25, P(0x6A5030), P(0x6A5030));
                break;
            case 4:  // coast wall
                BoxFaces(c, 0, 0.0, 1, 0.6, 0, 0.3, P(0xA8A094), P(0xD0C8A8));
                break;
            case 5:  // rocks
                for (int i = 0; i < 7; ++i) {
                    uint32_t h = Hash(seed, uint32_t(i));
                    c.Blob({0.2 + (h % 60) / 100.0, 0.2 + ((h >> 8) % 60) / 100.0, 0.08}, 0.1 + (h % 5) / 100.0, P(0x8A847A));
                }
                break;
            case 7:  // pond
                Flat(c, 0, 0, 1, 1, 0.0, P(kGrass));
                c.Blob({0.5, 0.5, 0.01}, 0.4, P(kWater), 0.55);
                break;
            // Reached from subtype 9 on, as 0 to 8 all have their own case. From 10 on a triangle
            // of sand is added beyond the wave edge.
            default:  // beach and wave edge
                Flat(c, 0, 0, 1, 0.55, 0.0, P(kSand));
                c.Poly({{0, 0.55, 0.01}, {1, 0.55, 0.01}, {1, 0.65, 0.01}, {0, 0.65, 0.01}}, P(0xF4F8FC), true);
                if (sub >= 10) c.Poly({{0, 0.65, 0}, {1, 0.65, 0}, {0, 1, 0}}, P(kSand), true);
                break;
            }
        });
        return;
    }
    default:
        Ground(s, A, B, 0xAAAAAA);
        return;
    }
}

const PieceTypeRecord* FindType(int code, int subtype)
{
    // Searches the table from the start and gives the first match, or null when the type does not
    // exist.
    const PieceTypeRecord* recs = GetPieceTypeRecords();
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i)
        if (recs[i].code == code && recs[i].subtype == subtype) return &recs[i];
    return nullptr;
}

}  // namespace

// Copies the pixels as they are, alpha included, without blending, so transparent pixels of `src`
// replace what was there. Parts that fall outside this image are left out, and an empty source
// changes nothing.
void ArgbImage::Blit(const ArgbImage& src, int x, int y)
{
    for (int j = 0; j < src.height; ++j) {
        int ty = y + j;
        if (ty < 0 || ty >= height) continue;
        for (int i = 0; i < src.width; ++i) {
            int tx = x + i;
            if (tx < 0 || tx >= width) continue;
            pixels[size_t(ty) * size_t(width) + size_t(tx)] = src.pixels[size_t(j) * size_t(src.width) + size_t(i)];
        }
    }
}

ArgbImage RenderPiecePicture(int code, int subtype, int variant, bool night)
{
    const PieceTypeRecord* r = FindType(code, subtype);
    // An unknown type and a variant without a size both give an empty image, which Blit accepts as
    // nothing to copy.
    if (!r) return {};
    // Keeps the index inside the four entries of the size tables; a variant of 4 is taken as 0.
    int v = variant & 3;
    int w = r->spriteWidth[v], h = r->spriteHeight[v];
    if (w <= 0 || h <= 0) return {};
    if (night && !(r->flags & PIECE_FLAG_LIGHTS)) {
        // Only lit types have an evening picture.
        ArgbImage empty;
        // The image still has the picture's size, so the texture and the sheet keep its place.
        empty.Resize(w, h);
        return empty;
    }
    // The red beacon's picture is its texture; draw it as a one-cell sprite.
    IsoCanvas canvas(w, h, r->sizeX, r->sizeY, r->variantKind == 0 ? 0 : v, night);
    // The order matters from here: DrawType only adds to the scene, Draw puts the shapes on the
    // canvas, and only then can the canvas be resolved. The scene works on the canvas, which
    // therefore is declared first and outlives it.
    Scene scene(canvas);
    DrawType(scene, code, subtype, r->sizeX, r->sizeY, r->heightClass);
    scene.Draw();
    return canvas.Resolve();
}

std::vector<PieceTexture> BuildPieceTextures()
{
    std::vector<PieceTexture> out;
    const PieceTypeRecord* recs = GetPieceTypeRecords();
    const char* const* alt = GetPieceAltGroupNames();
    // The list of names ends with a null entry. Each group gives one texture, filled with all the
    // pictures that the records place in it.
    for (int g = 0; alt[g]; ++g) {
        PieceTexture t;
        t.path = std::string("Graphics\\") + alt[g] + ".tga";
        int tw, th;
        GetPieceAltGroupTextureSize(g, &tw, &th);
        t.image.Resize(tw, th);
        bool night = IsPieceAltGroupNightTexture(g) != 0;
        // A night texture comes right after its day texture in the list, and the records name only
        // the day group. So group g collects the types of g - 1 when it is a night one, and puts
        // their pictures in the same places.
        int day = night ? g - 1 : g;
        for (int i = 0; i < PIECE_TYPE_COUNT; ++i) {
            const PieceTypeRecord& r = recs[i];
            if (r.altGroup != day) continue;
            // The number of different pictures a type has: four or two by its variant kind,
            // otherwise one.
            int pictures = r.variantKind == 4 ? 4 : r.variantKind == 2 ? 2 : 1;
            for (int v = 0; v < pictures; ++v) {
                ArgbImage pic = RenderPiecePicture(r.code, r.subtype, v, night);
                // The records give the place as a fraction of the texture: 0.25 of 512 is pixel
                // 128. Rounding to the nearest pixel matters, because a fraction stored slightly
                // too small would otherwise move the picture by one.
                t.image.Blit(pic, int(std::lround(r.u[v] * tw)), int(std::lround(r.v[v] * th)));
            }
        }
        out.push_back(std::move(t));
    }
    const PieceMainGroup* groups = GetPieceMainGroups();
    for (int g = 0; groups[g].names[0]; ++g) {
        // hasSecond is used as the last index, so a group with it set goes through twice; the
        // second pass writes the "_m" texture with the night pictures.
        for (int second = 0; second <= groups[g].hasSecond; ++second) {
            for (int v = 0; v < 4; ++v) {
                std::string path = std::string("Graphics\\") + groups[g].names[v] + (second ? "_m" : "") + ".tga";
                PieceTexture* t = nullptr;
                // Several variants or groups can share a file. The first to name it makes the
                // texture and sets its size, and later ones add their pictures to it.
                for (PieceTexture& e : out)
                    if (e.path == path) t = &e;
                if (!t) {
                    out.push_back({path, {}});
                    // The pointer is into `out` and would not survive another push_back. It is
                    // looked up afresh for each variant and not kept.
                    t = &out.back();
                    int tw, th;
                    GetPieceMainGroupTextureSize(g, v, &tw, &th);
                    t->image.Resize(tw, th);
                }
                // Each main group has to name a type that is in the record table, since its record
                // is used directly for the picture and its place.
                const PieceTypeRecord* r = FindType(groups[g].code, groups[g].subtype);
                ArgbImage pic = RenderPiecePicture(r->code, r->subtype, v, second != 0);
                t->image.Blit(pic, int(std::lround(r->u[v] * t->image.width)), int(std::lround(r->v[v] * t->image.height)));
            }
        }
    }
    return out;
}

ArgbImage BuildPieceContactSheet(bool night)
{
    // Rows by code; every type's pictures side by side, wrapped at the
    // sheet width.
    const int kWidth = 2400, kGap = 6;
    struct Pic {
        ArgbImage img;
        int code;
    };
    std::vector<Pic> pics;
    const PieceTypeRecord* recs = GetPieceTypeRecords();
    std::vector<int> order(PIECE_TYPE_COUNT);
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i) order[size_t(i)] = i;
    // Sorting indices leaves the record table itself untouched. Types are ordered by code and then
    // subtype, and equal ones stay in table order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return recs[a].code != recs[b].code ? recs[a].code < recs[b].code : recs[a].subtype < recs[b].subtype;
    });
    for (int i : order) {
        const PieceTypeRecord& r = recs[i];
        int pictures = r.variantKind == 4 ? 4 : r.variantKind == 2 ? 2 : 1;
        for (int v = 0; v < pictures; ++v) pics.push_back({RenderPiecePicture(r.code, r.subtype, v, night), r.code});
    }
    // Lay out.
    std::vector<std::pair<int, int>> pos;
    int x = kGap, y = kGap, rowH = 0, lastCode = -1;
    for (const Pic& p : pics) {
        // A new row is also started when one of these codes begins, but not before the very first
        // picture.
        bool newRow = (p.code != lastCode && lastCode >= 0 && (p.code == 5 || p.code == 6 || p.code == 7 || p.code == 11 ||
                                                                p.code == 19 || p.code == 21 || p.code == 28));
        if (x + p.img.width + kGap > kWidth || newRow) {
            x = kGap;
            // Rows are as high as their tallest picture, so the height is collected while a row
            // fills and starts again from zero here.
            y += rowH + kGap;
            rowH = 0;
        }
        pos.push_back({x, y});
        x += p.img.width + kGap;
        rowH = std::max(rowH, p.img.height);
        lastCode = p.code;
    }
    ArgbImage sheet;
    // The height is known only now that all the places are; it takes in the last row and a gap
    // below it.
    sheet.Resize(kWidth, y + rowH + kGap);
    uint32_t bg = night ? 0xFF101018u : 0xFF7E9C6Au;
    for (uint32_t& px : sheet.pixels) px = bg;
    for (size_t i = 0; i < pics.size(); ++i) {
        const ArgbImage& img = pics[i].img;
        for (int j = 0; j < img.height; ++j) {
            for (int k = 0; k < img.width; ++k) {
                uint32_t s = img.pixels[size_t(j) * size_t(img.width) + size_t(k)];
                uint32_t a = s >> 24;
                // Pixels without any alpha leave the background as it is.
                if (!a) continue;
                uint32_t& d = sheet.pixels[size_t(pos[i].second + j) * size_t(kWidth) + size_t(pos[i].first + k)];
                auto blend = [&](int sh) {
                    uint32_t sc = (s >> sh) & 255, dc = (d >> sh) & 255;
                    // Ordinary blending by alpha with whole numbers: 200 over 100 with alpha 128
                    // gives (25600 + 12700) / 255 = 150. All three channels are read from d before
                    // the result is stored, and the sheet stays opaque.
                    return ((sc * a + dc * (255 - a)) / 255) << sh;
                };
                d = 0xFF000000u | blend(16) | blend(8) | blend(0);
            }
        }
    }
    return sheet;
}
