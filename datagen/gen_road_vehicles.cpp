/*
 * Paints sprites of trucks, cars and junction signals with a small software rasteriser and writes
 * them as seven TGA sheets. A sprite number is traced back to a movement in the road tables, the
 * movement to a pose in the cell, and the pose to boxes that are projected and filled on a
 * supersampled canvas, which is then averaged down into its place in the sheet. There is no depth
 * buffer: later drawing covers earlier drawing, so the order of the draw calls decides what is
 * seen. The night sheets hold black bodies with lights on them.
 */
#include "datagen/gen_road_vehicles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datagen/tga_writer.h"
#include "sim/road_sprites.h"
#include "sim/road_traffic.h"

namespace {

constexpr int kSS = 4;  // supersampling per axis
constexpr int kPix = ROAD_SPRITE_PIXELS;

struct V3 {
    double u, v, z;  // cell units along the view's x and y, levels up
};
struct Rgb {
    double r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
Rgb Hex(uint32_t c) { return {double((c >> 16) & 255) / 255.0, double((c >> 8) & 255) / 255.0, double(c & 255) / 255.0}; }

// ---- A sprite's picture: convex polygons projected into a 64 x 64 square
// whose cell diamond has its top corner at (25, 19), supersampled.

class SpriteCanvas {
public:
    SpriteCanvas() : buf_(size_t(kPix * kSS) * size_t(kPix * kSS) * 4, 0.0f) {}

    // One unit of u moves 38 right and 19 down, one unit of v 25 left and 25 down, one level 33
    // up. The cell corner (1, 1) on the ground thus lands at x = 25 + 38 - 25 = 38, 44 pixels
    // below the top corner. The result is in samples, hence the factor kSS.
    static void Project(const V3& p, double* x, double* y)
    {
        *x = (25.0 + 38.0 * p.u - 25.0 * p.v) * kSS;
        *y = (double(ROAD_SPRITE_HEADROOM) + 19.0 * p.u + 25.0 * p.v - 33.0 * p.z) * kSS;
    }

    // A convex polygon, cut to the cell's column (0 <= u, v <= 1).
    void Poly(std::vector<V3> pts, Rgb colour, double alpha = 1.0)
    {
        // The cut is made in cell units before projecting, so it follows the slanted cell edges
        // and takes no account of height. A polygon wholly outside comes back with fewer than
        // three points and draws nothing.
        pts = ClipToCell(std::move(pts));
        if (pts.size() < 3)
            return;
        std::vector<double> xs, ys;
        for (const V3& p : pts) {
            double x, y;
            Project(p, &x, &y);
            xs.push_back(x);
            ys.push_back(y);
        }
        Fill(xs, ys, colour, alpha);
    }

    // A soft round glow in screen space around a projected point (lamps).
    void Glow(const V3& centre, double radiusPx, Rgb colour, double strength)
    {
        // Unlike a polygon, a glow is not cut at the cell edge: it is dropped as a whole once its
        // centre leaves the cell, and otherwise its rim may spill over. The strength falls off as
        // 1 - d², from full in the centre to nothing at the radius.
        if (centre.u < 0 || centre.u > 1 || centre.v < 0 || centre.v > 1)
            return;
        double cx, cy;
        Project(centre, &cx, &cy);
        const double r = radiusPx * kSS;
        const int n = kPix * kSS;
        for (int y = std::max(0, int(cy - r)); y <= std::min(n - 1, int(cy + r)); ++y)
            for (int x = std::max(0, int(cx - r)); x <= std::min(n - 1, int(cx + r)); ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
                if (d < 1.0)
                    Put(x, y, colour, strength * (1.0 - d * d));
            }
    }

    // Resolves into the sheet at (ox, oy).
    void Resolve(RoadVehicleImage& sheet, int ox, int oy) const
    {
        for (int y = 0; y < kPix; ++y)
            for (int x = 0; x < kPix; ++x) {
                double r = 0, g = 0, b = 0, a = 0;
                for (int j = 0; j < kSS; ++j)
                    for (int i = 0; i < kSS; ++i) {
                        const float* p = &buf_[(size_t(y * kSS + j) * size_t(kPix * kSS) + size_t(x * kSS + i)) * 4];
                        r += p[0];
                        g += p[1];
                        b += p[2];
                        a += p[3];
                    }
                const double n = kSS * kSS;
                // The colour sums are premultiplied, so they are divided by the mean alpha to get
                // the straight colour that goes into the sheet. With 4 of 16 samples opaque and
                // red 0.8, r is 3.2 and a is 0.25: red is 3.2 / 16 / 0.25 = 0.8 and the alpha byte
                // 64. Without the division, edge pixels would darken. Pixels with no coverage keep
                // what the sheet held.
                a /= n;
                if (a <= 0.0)
                    continue;
                auto ch = [&](double c) { return uint32_t(std::lround(std::clamp(c / n / a, 0.0, 1.0) * 255.0)); };
                const uint32_t A = uint32_t(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
                sheet.argb[size_t(oy + y) * size_t(sheet.width) + size_t(ox + x)] = A << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
            }
    }

private:
    static std::vector<V3> ClipPlane(const std::vector<V3>& in, int axis, double limit, bool keepBelow)
    {
        std::vector<V3> out;
        auto value = [&](const V3& p) { return axis == 0 ? p.u : p.v; };
        auto inside = [&](const V3& p) { return keepBelow ? value(p) <= limit : value(p) >= limit; };
        for (size_t i = 0; i < in.size(); ++i) {
            const V3& a = in[i];
            const V3& b = in[(i + 1) % in.size()];
            if (inside(a))
                out.push_back(a);
            // An edge that crosses the limit adds its crossing point, with the height interpolated
            // as well. Since one end is inside and the other is not, their values differ and the
            // division cannot be by zero. An empty polygon passes through as empty.
            if (inside(a) != inside(b)) {
                const double t = (limit - value(a)) / (value(b) - value(a));
                out.push_back({a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t, a.z + (b.z - a.z) * t});
            }
        }
        return out;
    }

    static std::vector<V3> ClipToCell(std::vector<V3> p)
    {
        p = ClipPlane(p, 0, 0.0, false);
        p = ClipPlane(p, 0, 1.0, true);
        p = ClipPlane(p, 1, 0.0, false);
        return ClipPlane(p, 1, 1.0, true);
    }

    void Put(int x, int y, Rgb c, double alpha)
    {
        float* p = &buf_[(size_t(y) * size_t(kPix * kSS) + size_t(x)) * 4];
        const float a = float(std::clamp(alpha, 0.0, 1.0));
        // Source-over blending on premultiplied values: the old content is scaled by 1 - a and the
        // new colour enters already multiplied by a. Black at 0.22 on an empty sample leaves
        // colour 0 and alpha 0.22, which is how the shadow gets its transparency.
        p[0] = p[0] * (1 - a) + float(c.r) * a;
        p[1] = p[1] * (1 - a) + float(c.g) * a;
        p[2] = p[2] * (1 - a) + float(c.b) * a;
        p[3] = p[3] * (1 - a) + a;
    }

    void Fill(const std::vector<double>& xs, const std::vector<double>& ys, Rgb c, double alpha)
    {
        const int n = kPix * kSS;
        const double minX = *std::min_element(xs.begin(), xs.end()), maxX = *std::max_element(xs.begin(), xs.end());
        const double minY = *std::min_element(ys.begin(), ys.end()), maxY = *std::max_element(ys.begin(), ys.end());
        const size_t count = xs.size();
        for (int y = std::max(0, int(std::floor(minY))); y <= std::min(n - 1, int(std::ceil(maxY))); ++y)
            for (int x = std::max(0, int(std::floor(minX))); x <= std::min(n - 1, int(std::ceil(maxX))); ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // The sample is inside when it lies on the same side of every edge. The side is
                // taken from the first edge with a non-zero result, so both windings work, which
                // the box faces rely on as their projected winding varies. A sample exactly on an
                // edge's line is not ruled out by that edge. The test holds for convex polygons
                // only.
                int sign = 0;
                bool in = true;
                for (size_t i = 0; i < count && in; ++i) {
                    const size_t j = (i + 1) % count;
                    const double e = (xs[j] - xs[i]) * (py - ys[i]) - (ys[j] - ys[i]) * (px - xs[i]);
                    if (e == 0)
                        continue;
                    const int s = e > 0 ? 1 : -1;
                    if (sign == 0)
                        sign = s;
                    else if (s != sign)
                        in = false;
                }
                if (in)
                    Put(x, y, c, alpha);
            }
    }

    std::vector<float> buf_;  // premultiplied RGBA per sample
};

// ---- Shapes -----------------------------------------------------------------------------

// The view direction (towards the viewer) and the light of the piece art.
constexpr V3 kEye{25.0, 38.0, 43.18};
constexpr V3 kLight{-0.35, 0.45, 0.82};

Rgb Shade(Rgb c, V3 n)
{
    // The normal need not be of unit length. Faces turned away from the light keep the floor of
    // 0.52; a top face has a Lambert term of 0.82 and so gets 0.52 + 0.55 * 0.82 = 0.971 of its
    // colour.
    const double len = std::sqrt(n.u * n.u + n.v * n.v + n.z * n.z);
    const double lambert = std::max(0.0, (n.u * kLight.u + n.v * kLight.v + n.z * kLight.z) / len);
    const double s = 0.52 + 0.55 * lambert;
    return {std::min(1.0, c.r * s), std::min(1.0, c.g * s), std::min(1.0, c.b * s)};
}

// A vehicle's frame: its middle on the ground, `f` forward and `l` to its
// left (unit vectors in the cell's plane).
struct Frame {
    double u, v;
    double fu, fv, lu, lv;
    V3 At(double a, double b, double z) const { return {u + a * fu + b * lu, v + a * fv + b * lv, z}; }
};

// What a box face shows by day and in the night mask.
struct Paint {
    Rgb day;
};

enum Face { kFront, kBack, kLeft, kRight, kTop, kFaceCount };

// A box from a0 to a1 along, b0 to b1 across, z0 to z1 up, with a paint
// per face; only the faces turned to the viewer are drawn.
struct Box {
    double a0, a1, b0, b1, z0, z1;
    Paint face[kFaceCount];
};

void DrawBox(SpriteCanvas& c, const Frame& fr, const Box& box, bool night)
{
    // Corners 0 to 3 run round the bottom and 4 to 7 lie above them in the same order. The index
    // lists of the sides depend on this numbering.
    const V3 p[8] = {fr.At(box.a0, box.b0, box.z0), fr.At(box.a1, box.b0, box.z0), fr.At(box.a1, box.b1, box.z0),
                     fr.At(box.a0, box.b1, box.z0), fr.At(box.a0, box.b0, box.z1), fr.At(box.a1, box.b0, box.z1),
                     fr.At(box.a1, box.b1, box.z1), fr.At(box.a0, box.b1, box.z1)};
    struct Side {
        int face;
        int i[4];
        V3 n;
    };
    const Side sides[] = {
        {kFront, {1, 2, 6, 5}, {fr.fu, fr.fv, 0}},   {kBack, {0, 3, 7, 4}, {-fr.fu, -fr.fv, 0}},
        {kLeft, {3, 2, 6, 7}, {fr.lu, fr.lv, 0}},    {kRight, {0, 1, 5, 4}, {-fr.lu, -fr.lv, 0}},
        {kTop, {4, 5, 6, 7}, {0, 0, 1}},
    };
    for (const Side& s : sides) {
        // kEye is the direction that Project maps to no movement: 38 * 25 - 25 * 38 = 0 across and
        // 19 * 25 + 25 * 38 - 33 * 43.18 is about 0 down. A face whose normal has no positive part
        // along it is edge-on or turned away. The faces left over do not overlap on screen, so
        // their order is free; the underside is not listed because the view comes from above.
        if (s.n.u * kEye.u + s.n.v * kEye.v + s.n.z * kEye.z <= 1e-9)
            continue;
        const Paint& paint = box.face[s.face];
        // At night the body is still drawn, as opaque black, so that it hides the part of the beam
        // behind it.
        c.Poly({p[s.i[0]], p[s.i[1]], p[s.i[2]], p[s.i[3]]}, night ? kBlack : Shade(paint.day, s.n));
    }
}

Box Uniform(double a0, double a1, double b0, double b1, double z0, double z1, Paint paint)
{
    Box b{a0, a1, b0, b1, z0, z1, {}};
    for (Paint& p : b.face)
        p = paint;
    return b;
}

// ---- Vehicles ---------------------------------------------------------------------------

enum class Model { TruckEmpty, TruckLoaded, CarRed, CarBlue };

const Paint kGlass{Hex(0x2B3A4A)};
const Paint kTyre{Hex(0x1E1E20)};

// The boxes of a vehicle in groups: the underbody first, then the other
// groups farther from the viewer first (each group in its own order, lower
// boxes before the ones standing on them).
using BoxGroup = std::vector<Box>;
std::vector<BoxGroup> VehicleBoxes(Model model)
{
    std::vector<BoxGroup> groups;
    if (model == Model::TruckEmpty || model == Model::TruckLoaded) {
        const Paint cab{Hex(0xE58A24)}, bed{Hex(0x7A8796)}, inside{Hex(0x3C434C)};
        groups.push_back({Uniform(-0.25, 0.25, -0.105, 0.105, 0.0, 0.06, kTyre)});
        Box body = Uniform(-0.27, 0.09, -0.12, 0.12, 0.05, 0.24, bed);
        // The dark top stands for the open inside of the bed. When loaded, two boxes are stacked
        // on it, the first from 0.24 to 0.29 and the second from 0.29 to 0.33, and they must stay
        // in this order behind the body in the group.
        body.face[kTop] = inside;
        BoxGroup rear{body};
        if (model == Model::TruckLoaded) {
            rear.push_back(Uniform(-0.25, 0.07, -0.1, 0.1, 0.24, 0.29, Paint{Hex(0x9C7A52)}));
            rear.push_back(Uniform(-0.2, 0.02, -0.07, 0.07, 0.29, 0.33, Paint{Hex(0xB08A5E)}));
        }
        groups.push_back(rear);
        Box cabin = Uniform(0.11, 0.27, -0.12, 0.12, 0.05, 0.36, cab);
        cabin.face[kFront] = kGlass;
        groups.push_back({cabin});
    } else {
        const Paint paint{Hex(model == Model::CarRed ? 0xC8322D : 0x3F78C8)};
        groups.push_back({Uniform(-0.18, 0.18, -0.085, 0.085, 0.0, 0.05, kTyre)});
        Box cabin = Uniform(-0.11, 0.07, -0.085, 0.085, 0.16, 0.28, kGlass);
        cabin.face[kTop] = paint;
        groups.push_back({Uniform(-0.2, 0.2, -0.1, 0.1, 0.04, 0.16, paint), cabin});
    }
    return groups;
}

// These lengths have to agree with the outer boxes of VehicleBoxes, -0.2 to 0.2 for a car and
// -0.27 to 0.27 for a truck, because the lamps, beam and shadow are placed from half the length.
double VehicleLength(Model model) { return (model == Model::CarRed || model == Model::CarBlue) ? 0.4 : 0.54; }

// ---- Movement poses ---------------------------------------------------------------------

constexpr double kDir[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr double kLane = 0.15;  // lane middle from the road's middle

// Where a vehicle of heading h crosses the cell edge of side `side`.
void LanePoint(int h, int side, double* u, double* v)
{
    // Traffic keeps to the left. A vehicle entering by side 0 heads in direction 2, whose left is
    // (1, 0), so it crosses the edge at (0.65, 0).
    const double lu = kDir[h][1], lv = -kDir[h][0];  // left of the heading
    *u = 0.5 + 0.5 * kDir[side][0] + kLane * lu;
    *v = 0.5 + 0.5 * kDir[side][1] + kLane * lv;
}

// The path parameter of a step: 0 the entry edge, 1 the exit edge; the
// steps before and after show the part reaching over the edge.
double StepParam(int turn, int step)
{
    // The outer values are cell units past the edge: at 1.15 the middle of a truck is 0.15 beyond
    // it, and with a half length of 0.27 its rear still reaches 0.12 into the cell. The right turn
    // has the longest arc and is spread over more steps; the others arrive at the exit edge by
    // step 5 and repeat their last pose.
    static const double kShort[8] = {-0.15, 0, 0.25, 0.5, 0.75, 1, 1.15, 1.15};
    static const double kRight[8] = {-0.15, 0, 0.2, 0.4, 0.6, 0.8, 1, 1.15};
    return turn == 2 ? kRight[step] : kShort[step];
}

// The pose at path parameter t of a vehicle entering by `side` and making
// `turn`: the middle and the heading as a unit vector.
Frame PoseAt(int side, int turn, double t)
{
    // Directions count clockwise from the top of the view, so the heading is the side opposite the
    // entry, + 3 turns it left and + 1 right. The vehicle leaves by the side it then faces, which
    // is why `out` serves as both heading and side in the second LanePoint call.
    const int h = (side + 2) & 3;
    const int out = turn == 0 ? h : turn == 1 ? (h + 3) & 3 : (h + 1) & 3;
    double u0, v0, u1, v1;
    LanePoint(h, side, &u0, &v0);
    LanePoint(out, out, &u1, &v1);
    auto point = [&](double s, double* u, double* v) {
        if (s <= 0) {
            *u = u0 + s * kDir[h][0];
            *v = v0 + s * kDir[h][1];
        } else if (s >= 1) {
            *u = u1 + (s - 1) * kDir[out][0];
            *v = v1 + (s - 1) * kDir[out][1];
        } else if (turn == 0) {
            *u = u0 + (u1 - u0) * s;
            *v = v0 + (v1 - v0) * s;
        } else {
            // A quarter circle about the corner the turn bends round.
            const double r = turn == 1 ? 0.5 - kLane : 0.5 + kLane;
            const double sign = turn == 1 ? 1.0 : -1.0;
            // The centre lies at distance r to the left or right of the entry point, which puts it
            // on a cell corner. Entering at (0.65, 0) heading down, a left turn has r = 0.35 and
            // centre (1, 0), and it ends at (1, 0.35), again 0.35 away.
            const double cu = u0 + sign * r * kDir[h][1], cv = v0 - sign * r * kDir[h][0];
            const double a0 = std::atan2(v0 - cv, u0 - cu);
            double a1 = std::atan2(v1 - cv, u1 - cu);
            // The angle difference is brought into -pi to pi so that the sweep is the quarter
            // circle. From -pi to pi / 2 the plain difference would be 270 degrees, the long way
            // round.
            double d = a1 - a0;
            while (d > M_PI) d -= 2 * M_PI;
            while (d < -M_PI) d += 2 * M_PI;
            *u = cu + r * std::cos(a0 + d * s);
            *v = cv + r * std::sin(a0 + d * s);
        }
    };
    Frame fr{};
    point(t, &fr.u, &fr.v);
    double au, av, bu, bv;
    // The heading is the direction between two points just before and after t, which works alike
    // on straights, arcs and the stretches beyond the edges.
    point(t - 0.01, &au, &av);
    point(t + 0.01, &bu, &bv);
    const double len = std::hypot(bu - au, bv - av);
    fr.fu = (bu - au) / len;
    fr.fv = (bv - av) / len;
    fr.lu = fr.fv;
    fr.lv = -fr.fu;
    return fr;
}

// The first movement sequence and step that shows each sprite.
struct SpritePose {
    int side = -1, turn = 0, step = 0;
};
std::array<SpritePose, 64> SpritePoses()
{
    std::array<SpritePose, 64> poses{};
    for (int side = 0; side < 4; ++side)
        for (int turn = 0; turn < 3; ++turn)
            for (int step = 0; step < 8; ++step) {
                // Several movement steps may share one sprite, and the first found decides its
                // pose. Negative entries name no sprite; a sprite that no step uses keeps side -1,
                // and BuildSheet leaves its square transparent.
                const int s = g_RoadMoveSequences[side][turn][step];
                if (s >= 0 && poses[size_t(s)].side < 0)
                    poses[size_t(s)] = SpritePose{side, turn, step};
            }
    return poses;
}

double Depth(const V3& p) { return p.u * kEye.u + p.v * kEye.v; }

void DrawVehicle(SpriteCanvas& c, Model model, const Frame& fr, bool night)
{
    std::vector<BoxGroup> groups = VehicleBoxes(model);
    const double half = VehicleLength(model) / 2;
    const bool car = model == Model::CarRed || model == Model::CarBlue;
    // Beam and shadow come before the boxes because they lie on the ground and the body has to
    // cover them.
    if (night) {
        // The headlight beam on the road ahead.
        for (int i = 0; i < 5; ++i)
            c.Glow(fr.At(half + 0.04 + 0.05 * i, 0, 0.0), 2.0 + 0.4 * i, Hex(0xFFE8A0), 0.24 - 0.04 * i);
    } else {
        // A soft shadow under the vehicle.
        c.Poly({fr.At(-half - 0.02, -0.13, 0), fr.At(half + 0.02, -0.13, 0), fr.At(half + 0.02, 0.13, 0),
                fr.At(-half - 0.02, 0.13, 0)},
               kBlack, 0.22);
    }
    // A group is placed by the middle of its first box, so that box must be the main one. The
    // underbody stays first, outside the sort. For a truck heading up the view the cabin is
    // farther off and drawn before the bed; heading down, it comes after it.
    auto centre = [&](const BoxGroup& g) { return fr.At((g[0].a0 + g[0].a1) / 2, (g[0].b0 + g[0].b1) / 2, 0); };
    std::stable_sort(groups.begin() + 1, groups.end(),
                     [&](const BoxGroup& x, const BoxGroup& y) { return Depth(centre(x)) < Depth(centre(y)); });
    for (const BoxGroup& g : groups)
        for (const Box& b : g)
            DrawBox(c, fr, b, night);
    // Lamps on the ends turned to the viewer: white ahead, red behind.
    const double ahead = fr.fu * kEye.u + fr.fv * kEye.v;
    const double lampZ = car ? 0.1 : 0.12, lampB = car ? 0.065 : 0.08;
    for (double b : {-lampB, lampB}) {
        // A heading with a positive part towards the viewer shows the front, any other the rear.
        // The lamps go on after the boxes, as the body would otherwise cover them.
        const V3 p = fr.At(ahead > 0 ? half : -half, b, lampZ);
        if (ahead > 0)
            c.Glow(p, night ? 2.2 : 1.1, Hex(night ? 0xFFF8D8 : 0xF0EEDC), night ? 1.0 : 0.8);
        else
            c.Glow(p, night ? 2.0 : 1.0, Hex(night ? 0xFF3020 : 0xA0221A), night ? 1.0 : 0.8);
    }
}

RoadVehicleImage NewImage(int w, int h)
{
    RoadVehicleImage img;
    img.width = w;
    img.height = h;
    img.argb.assign(size_t(w) * size_t(h), 0u);
    return img;
}

RoadVehicleImage BuildSheet(Model model, bool night)
{
    RoadVehicleImage sheet = NewImage(kPix * ROAD_SHEET_COLUMNS, kPix * ROAD_SHEET_ROWS);
    const auto poses = SpritePoses();
    for (int s = 0; s < 64; ++s) {
        const SpritePose& pose = poses[size_t(s)];
        if (pose.side < 0)
            continue;
        // A fresh canvas per sprite is needed, since drawing blends over whatever the samples
        // already hold.
        SpriteCanvas canvas;
        DrawVehicle(canvas, model, PoseAt(pose.side, pose.turn, StepParam(pose.turn, pose.step)), night);
        canvas.Resolve(sheet, (s % ROAD_SHEET_COLUMNS) * kPix, (s / ROAD_SHEET_COLUMNS) * kPix);
    }
    return sheet;
}

// ---- Junction lights --------------------------------------------------------------------

// The arms of a junction in view orientation q (T-junction) or all four.
std::vector<int> JunctionArms(int shape, int q)
{
    std::vector<int> arms;
    for (int side = 0; side < 4; ++side)
        if (RoadSideOpen(shape, q, side))
            arms.push_back(side);
    return arms;
}

// The signal of the arm entered by `side`: on the kerb to the left of the
// traffic coming in.
V3 SignalBase(int side)
{
    // For side 0 this gives (0.86, 0.14), outside the lane that comes in at u = 0.65.
    const int h = (side + 2) & 3;
    return {0.5 + 0.36 * kDir[side][0] + 0.36 * kDir[h][1], 0.5 + 0.36 * kDir[side][1] - 0.36 * kDir[h][0], 0};
}

constexpr double kHeadZ = 0.46;

void DrawPosts(SpriteCanvas& c, const std::vector<int>& arms)
{
    std::vector<V3> bases;
    for (int side : arms)
        bases.push_back(SignalBase(side));
    // Posts are drawn from far to near, so that a nearer one covers those behind it.
    std::sort(bases.begin(), bases.end(),
              [](const V3& a, const V3& b) { return a.u * kEye.u + a.v * kEye.v < b.u * kEye.u + b.v * kEye.v; });
    const Frame upright{0, 0, 1, 0, 0, -1};
    for (const V3& p : bases) {
        Frame fr = upright;
        fr.u = p.u;
        fr.v = p.v;
        // The post ends at 0.42 and the head starts at 0.40, so the overlap leaves no gap between
        // them.
        DrawBox(c, fr, Uniform(-0.018, 0.018, -0.018, 0.018, 0, kHeadZ - 0.04, Paint{Hex(0x50565C)}), false);
        DrawBox(c, fr, Uniform(-0.035, 0.035, -0.035, 0.035, kHeadZ - 0.06, kHeadZ + 0.08, Paint{Hex(0x26282A)}),
                false);
    }
}

void DrawLamps(SpriteCanvas& c, const std::vector<int>& arms, int phase)
{
    for (int side : arms) {
        // Phase 1: traffic along the view's north-south axis may go.
        const bool green = ((side & 1) == 0) == (phase == 1);
        const V3 base = SignalBase(side);
        // The offset of 0.04 sets the lamp just in front of the head, whose half width is 0.035,
        // on the viewer's side. Red sits at height 0.50 and green at 0.44, both within the head's
        // 0.40 to 0.54.
        const V3 lamp{base.u + 0.04, base.v + 0.04, kHeadZ + (green ? -0.02 : 0.04)};
        // The wide coloured halo goes first and the small pale core on top of it; the other way
        // round the halo would tint the core.
        c.Glow(lamp, 3.2, green ? Hex(0x30FF70) : Hex(0xFF3A20), 0.9);
        c.Glow(lamp, 1.4, green ? Hex(0xC8FFD8) : Hex(0xFFD0B0), 1.0);
    }
}

RoadVehicleImage BuildLights()
{
    RoadVehicleImage img = NewImage(kPix * ROAD_SHEET_COLUMNS, kPix * ROAD_LIGHT_ROWS);
    auto put = [&](int sprite, const SpriteCanvas& c) {
        c.Resolve(img, (sprite % ROAD_SHEET_COLUMNS) * kPix, (sprite / ROAD_SHEET_COLUMNS) * kPix);
    };
    // Posts and lamps go to separate sprites, so one post picture serves both phases. A T-junction
    // needs a set for each of its four orientations, the crossroads just one.
    for (int q = 0; q < 4; ++q) {
        const std::vector<int> arms = JunctionArms(ROAD_T_JUNCTION, q);
        SpriteCanvas post;
        DrawPosts(post, arms);
        put(g_RoadLightPostT[q], post);
        for (int phase = 0; phase < 2; ++phase) {
            SpriteCanvas lamps;
            DrawLamps(lamps, arms, phase);
            put(g_RoadLampT[phase][q], lamps);
        }
    }
    const std::vector<int> all = JunctionArms(ROAD_CROSSROADS, 0);
    SpriteCanvas post;
    DrawPosts(post, all);
    put(ROAD_LIGHT_POST_CROSS, post);
    for (int phase = 0; phase < 2; ++phase) {
        SpriteCanvas lamps;
        DrawLamps(lamps, all, phase);
        put(g_RoadLampCross[phase], lamps);
    }
    return img;
}

}  // namespace

std::array<RoadVehicleImage, 7> BuildRoadVehicleImages()
{
    // The order must match g_RoadTextureFiles, as WriteRoadVehicleGraphics pairs images and names
    // by index. The two cars differ in paint alone, which the night drawing ignores, so one night
    // sheet fits both.
    return {BuildSheet(Model::TruckEmpty, false), BuildSheet(Model::TruckLoaded, false),
            BuildSheet(Model::CarRed, false),     BuildSheet(Model::CarBlue, false),
            BuildSheet(Model::TruckLoaded, true), BuildSheet(Model::CarRed, true),
            BuildLights()};
}

bool WriteRoadVehicleGraphics(const DataTree& tree)
{
    const auto images = BuildRoadVehicleImages();
    std::error_code ec;
    std::filesystem::create_directories(tree.Path("Graphics\\vehicle"), ec);
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string path = tree.Path(g_RoadTextureFiles[i]).string();
        if (!WriteTgaTrueColour(path, images[i].width, images[i].height, images[i].argb, 32)) {
            std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
