/*
 * Draws shaded convex polygons and ellipses into a supersampled float buffer and averages that
 * down to an ARGB picture. The primitives split a solid into polygons in local footprint
 * coordinates and hand them to Poly, which turns them into the picture's view, drops or shades
 * them and projects them; Fill then finds the covered samples and Put blends each one. No depth is
 * stored, so what is drawn later covers what was drawn before and callers must work from back to
 * front. Resolve reads the buffer without changing it, once the drawing is complete.
 */
#include "datagen/iso_canvas.h"

#include <cmath>

namespace iso_art {

void IsoCanvas::Poly(const std::vector<V3>& local, const Paint& paint, bool twoSided, V3 outward)
{
    const double extraShade = 1.0;
    if (local.size() < 3) return;
    std::vector<V3> v;
    for (const V3& p : local) v.push_back(ToView(p));
    // Normal in view space.
    V3 n{0, 0, 0};
    // Summing over all edges gives a normal without picking three corners that might lie on one
    // line. Its length is twice the area, 2 for a unit square, so the length test below drops
    // polygons that have no area. Corners that turn from u towards v give a normal pointing up.
    for (size_t i = 0; i < v.size(); ++i) {
        const V3& a = v[i];
        const V3& b = v[(i + 1) % v.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len < 1e-9) return;
    n = {n.x / len, n.y / len, n.z / len};
    if (outward.x != 0 || outward.y != 0 || outward.z != 0) {
        // ToView also shifts points by the footprint size, so a direction is the difference of two
        // converted points. Only the sign of the product counts: `outward` need not have unit
        // length or be exactly square to the face.
        V3 o0 = ToView({0, 0, 0}), o1 = ToView(outward);
        V3 o{o1.x - o0.x, o1.y - o0.y, o1.z - o0.z};
        if (n.x * o.x + n.y * o.y + n.z * o.z < 0) n = {-n.x, -n.y, -n.z};
    }
    // Towards the viewer: the null direction of the projection.
    const V3 eye{25.0, 38.0, 43.18};
    double facing = n.x * eye.x + n.y * eye.y + n.z * eye.z;
    if (facing < 0) {
        if (!twoSided) return;
        n = {-n.x, -n.y, -n.z};
    }
    const V3 light{-0.35, 0.45, 0.82};
    double lambert = std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
    // The light is fixed in view space, so a turned picture is still lit from the same side. A
    // flat roof gets 0.52 + 0.55 * 0.82 = 0.97, a wall facing view +y 0.77 and one facing view +x
    // the bare 0.52. A face turned straight to the light goes slightly above 1, hence the clamps
    // below.
    double shade = (0.52 + 0.55 * lambert) * extraShade;
    Rgb c;
    double alpha = paint.alpha;
    if (night_) {
        c = paint.lit ? paint.night : Rgb{0, 0, 0};
        if (!paint.lit) alpha = std::max(alpha, 0.0);
    } else {
        c = {std::min(1.0, paint.day.r * shade), std::min(1.0, paint.day.g * shade), std::min(1.0, paint.day.b * shade)};
    }
    std::vector<double> xs, ys;
    for (const V3& p : v) {
        double sx, sy;
        Project(p, &sx, &sy);
        xs.push_back(sx);
        ys.push_back(sy);
    }
    Fill(xs, ys, c, alpha);
}

void IsoCanvas::Blob(V3 localCentre, double radiusCells, const Paint& paint, double flat)
{
    double sx, sy;
    Project(ToView(localCentre), &sx, &sy);
    // One cell along view x is 38 pixels wide, so a radius of 0.5 gives 19 pixels, or 57 samples
    // at three per pixel.
    double rx = radiusCells * 38.0 * kSS, ry = rx * flat;
    int x0 = int(std::floor(sx - rx)), x1 = int(std::ceil(sx + rx));
    int y0 = int(std::floor(sy - ry)), y1 = int(std::ceil(sy + ry));
    for (int y = std::max(0, y0); y <= std::min(h_ * kSS - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(w_ * kSS - 1, x1); ++x) {
            // Sample centres are measured in units of the radii, which makes the ellipse a unit
            // circle and d2 <= 1 its inside.
            double dx = (x + 0.5 - sx) / rx, dy = (y + 0.5 - sy) / ry;
            double d2 = dx * dx + dy * dy;
            if (d2 > 1.0) continue;
            Rgb c;
            if (night_) {
                c = paint.lit ? paint.night : Rgb{0, 0, 0};
            } else {
                // t runs from 1 at the upper left rim to 0 at the lower right, and d2 darkens the
                // rim. The shade is 0.97 at the upper left, 0.87 in the centre and 0.47 at the
                // lower right.
                double t = 0.5 + 0.5 * (-(dx * 0.6 + dy * 0.8));
                double shade = 0.62 + 0.5 * t - 0.15 * d2;
                c = {std::min(1.0, paint.day.r * shade), std::min(1.0, paint.day.g * shade), std::min(1.0, paint.day.b * shade)};
            }
            Put(x, y, c, paint.alpha);
        }
    }
}

ArgbImage IsoCanvas::Resolve() const
{
    ArgbImage img;
    img.Resize(w_, h_);
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < kSS; ++j) {
                for (int i = 0; i < kSS; ++i) {
                    const float* p = &buf_[(size_t(y * kSS + j) * size_t(w_ * kSS) + size_t(x * kSS + i)) * 4];
                    r += p[0];
                    g += p[1];
                    b += p[2];
                    a += p[3];
                }
            }
            double n = kSS * kSS;
            a /= n;
            // A pixel that no sample touched is skipped, which also keeps the division by a below
            // from dividing by zero.
            if (a <= 0.0) continue;
            // Stored premultiplied; written straight.
            auto ch = [&](double v) { return uint32_t(std::lround(std::clamp(v / n / a, 0.0, 1.0) * 255.0)); };
            uint32_t A = uint32_t(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
            img.pixels[size_t(y) * size_t(w_) + size_t(x)] = A << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
        }
    }
    // Has to follow the loop, since it takes colours from the finished neighbours.
    PadClearRim(img);
    return img;
}

void IsoCanvas::PadClearRim(ArgbImage& img)
{
    const int w = img.width, h = img.height;
    for (int ring = 0; ring < 2; ++ring) {
        // Each pass reads img and writes the copy, so the rim grows by exactly one pixel a pass.
        // Writing in place would let new colours run on along the scan.
        std::vector<uint32_t> next = img.pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t self = img.pixels[size_t(y) * size_t(w) + size_t(x)];
                // Tests the whole pixel, not its alpha: a pixel coloured by the first pass has
                // alpha zero but counts as a source in the second.
                if (self != 0) continue;
                uint32_t r = 0, g = 0, b = 0, weight = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const uint32_t p = img.pixels[size_t(ny) * size_t(w) + size_t(nx)];
                        if (p == 0) continue;
                        ++weight;
                        r += (p >> 16) & 255;
                        g += (p >> 8) & 255;
                        b += p & 255;
                    }
                }
                if (!weight) continue;
                next[size_t(y) * size_t(w) + size_t(x)] = (r / weight) << 16 | (g / weight) << 8 | (b / weight);
            }
        }
        img.pixels.swap(next);
    }
}

// Blends a colour over the premultiplied sample. Nothing is checked here: x and y must lie inside
// the supersampled buffer, which Blob and Fill ensure by clamping their loops.
void IsoCanvas::Put(int x, int y, Rgb c, double alpha)
{
    float* p = &buf_[(size_t(y) * size_t(w_ * kSS) + size_t(x)) * 4];
    float a = float(alpha);
    p[0] = float(c.r) * a + p[0] * (1 - a);
    p[1] = float(c.g) * a + p[1] * (1 - a);
    p[2] = float(c.b) * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

// Takes the span between the outermost edge crossings of each sample row, which is why the polygon
// has to be convex: a notch would be filled over. The lists must be equally long and not empty.
void IsoCanvas::Fill(const std::vector<double>& xs, const std::vector<double>& ys, Rgb c, double alpha)
{
    double minY = *std::min_element(ys.begin(), ys.end()), maxY = *std::max_element(ys.begin(), ys.end());
    int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(h_ * kSS - 1, int(std::ceil(maxY)));
    size_t n = xs.size();
    for (int y = y0; y <= y1; ++y) {
        double cy = y + 0.5;
        double lo = 1e18, hi = -1e18;
        for (size_t i = 0; i < n; ++i) {
            double ay = ys[i], by = ys[(i + 1) % n];
            double ax = xs[i], bx = xs[(i + 1) % n];
            // An edge counts only if its ends lie on different sides of the row's centre line.
            // Level edges drop out, so by - ay below is never zero.
            if ((cy < ay) == (cy < by)) continue;
            double t = (cy - ay) / (by - ay);
            double x = ax + t * (bx - ax);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        if (lo > hi) continue;
        // Keeps the samples whose centres lie in the span: 2.3 to 5.1 gives 2 to 4, while 2.6 to
        // 3.4 holds no centre and draws nothing.
        int x0 = std::max(0, int(std::ceil(lo - 0.5))), x1 = std::min(w_ * kSS - 1, int(std::floor(hi - 0.5)));
        for (int x = x0; x <= x1; ++x) Put(x, y, c, alpha);
    }
}

void Flat(IsoCanvas& c, double u0, double v0, double u1, double v1, double z, const Paint& p)
{
    // Two-sided, so swapped corners still draw; Poly then turns the normal to the viewer and the
    // shade stays the same.
    c.Poly({{u0, v0, z}, {u1, v0, z}, {u1, v1, z}, {u0, v1, z}}, p, true);
}

// Expects u0 < u1, v0 < v1 and z0 < z1, because the outward directions are fixed. The faces of a
// box that turn to the viewer do not overlap on screen, so their order does not matter.
void BoxFaces(IsoCanvas& c, double u0, double v0, double u1, double v1, double z0, double z1, const Paint& wall,
              const Paint& roof)
{
    c.Poly({{u0, v0, z1}, {u1, v0, z1}, {u1, v1, z1}, {u0, v1, z1}}, roof, false, {0, 0, 1});
    c.Poly({{u0, v0, z0}, {u0, v0, z1}, {u1, v0, z1}, {u1, v0, z0}}, wall, false, {0, -1, 0});
    c.Poly({{u1, v0, z0}, {u1, v0, z1}, {u1, v1, z1}, {u1, v1, z0}}, wall, false, {1, 0, 0});
    c.Poly({{u1, v1, z0}, {u1, v1, z1}, {u0, v1, z1}, {u0, v1, z0}}, wall, false, {0, 1, 0});
    c.Poly({{u0, v1, z0}, {u0, v1, z1}, {u0, v0, z1}, {u0, v0, z0}}, wall, false, {-1, 0, 0});
}

// Rows of windows on the four walls of a box: `perLevel` rows a level,
// windows about `spacing` cells apart; a share of them lit in the evening.
void WindowFaces(IsoCanvas& c, double u0, double v0, double u1, double v1, double z0, double z1, int perLevel,
                 double spacing, uint32_t glass, uint32_t seed, double litShare, uint32_t lightColour)
{
    // Rounds to whole rows, at least one: 1.5 levels at 3 rows a level give 5 rows of 0.3 levels.
    int rows = std::max(1, int(std::lround((z1 - z0) * perLevel)));
    double rowH = (z1 - z0) / rows;
    auto wall = [&](V3 o, V3 dir, double len, int side) {
        // Rounds down and then stretches the columns over the wall: a length of 2 at spacing 0.3
        // gives 6 columns of 0.33.
        int cols = std::max(1, int(len / spacing));
        double cw = len / cols;
        for (int r = 0; r < rows; ++r) {
            for (int k = 0; k < cols; ++k) {
                // The choice depends only on the seed, wall, row and column, so a repeated call
                // lights the same windows. With any share above zero the middle window of the
                // bottom row is lit too, so that no wall stays dark.
                bool on = (Hash(seed, uint32_t(side * 997 + r * 31 + k)) % 1000) < litShare * 1000 ||
                          (litShare > 0 && r == 0 && k == cols / 2);
                Paint p = on ? Lamp(glass, lightColour) : P(glass);
                double s0 = k * cw + cw * 0.22, s1 = (k + 1) * cw - cw * 0.22;
                double h0 = z0 + r * rowH + rowH * 0.3, h1 = z0 + (r + 1) * rowH - rowH * 0.22;
                V3 a{o.x + dir.x * s0, o.y + dir.y * s0, h0}, b{o.x + dir.x * s1, o.y + dir.y * s1, h0};
                V3 d{o.x + dir.x * s1, o.y + dir.y * s1, h1}, e{o.x + dir.x * s0, o.y + dir.y * s0, h1};
                c.Poly({a, e, d, b}, p, false, {dir.y, -dir.x, 0});
            }
        }
    };
    // Sets the windows just outside the walls. With no depth test they show only if they are drawn
    // after the box.
    const double eps = 0.01;
    // The walls are walked round the box so that (dir.y, -dir.x) points outward on each of them.
    wall({u0, v0 - eps, 0}, {1, 0, 0}, u1 - u0, 0);
    wall({u1 + eps, v0, 0}, {0, 1, 0}, v1 - v0, 1);
    wall({u1, v1 + eps, 0}, {-1, 0, 0}, u1 - u0, 2);
    wall({u0 - eps, v1, 0}, {0, -1, 0}, v1 - v0, 3);
}

// A gable roof over a box, ridge along u (alongU) or v.
void GableRoof(IsoCanvas& c, double u0, double v0, double u1, double v1, double z, double h, bool alongU, const Paint& roof,
               const Paint& gable)
{
    if (alongU) {
        double vm = (v0 + v1) / 2;
        // The outward vectors of the slopes only choose a side; the shade comes from the real
        // slope, which depends on h.
        c.Poly({{u0, v0, z}, {u1, v0, z}, {u1, vm, z + h}, {u0, vm, z + h}}, roof, false, {0, -1, 1});
        c.Poly({{u1, v1, z}, {u0, v1, z}, {u0, vm, z + h}, {u1, vm, z + h}}, roof, false, {0, 1, 1});
        c.Poly({{u1, v0, z}, {u1, v1, z}, {u1, vm, z + h}}, gable, false, {1, 0, 0});
        c.Poly({{u0, v1, z}, {u0, v0, z}, {u0, vm, z + h}}, gable, false, {-1, 0, 0});
    } else {
        double um = (u0 + u1) / 2;
        c.Poly({{u0, v1, z}, {u0, v0, z}, {um, v0, z + h}, {um, v1, z + h}}, roof, false, {-1, 0, 1});
        c.Poly({{u1, v0, z}, {u1, v1, z}, {um, v1, z + h}, {um, v0, z + h}}, roof, false, {1, 0, 1});
        c.Poly({{u0, v0, z}, {u1, v0, z}, {um, v0, z + h}}, gable, false, {0, -1, 0});
        c.Poly({{u1, v1, z}, {u0, v1, z}, {um, v1, z + h}}, gable, false, {0, 1, 0});
    }
}

void Pyramid(IsoCanvas& c, double u0, double v0, double u1, double v1, double z, double h, const Paint& p)
{
    V3 apex{(u0 + u1) / 2, (v0 + v1) / 2, z + h};
    c.Poly({{u0, v0, z}, {u1, v0, z}, apex}, p, false, {0, -1, 1});
    c.Poly({{u1, v0, z}, {u1, v1, z}, apex}, p, false, {1, 0, 1});
    c.Poly({{u1, v1, z}, {u0, v1, z}, apex}, p, false, {0, 1, 1});
    c.Poly({{u0, v1, z}, {u0, v0, z}, apex}, p, false, {-1, 0, 1});
}

void Cylinder(IsoCanvas& c, double cu, double cv, double r, double z0, double z1, const Paint& side, const Paint& top,
              int n)
{
    for (int i = 0; i < n; ++i) {
        double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        V3 p0{cu + r * std::cos(a0), cv + r * std::sin(a0), z0}, p1{cu + r * std::cos(a1), cv + r * std::sin(a1), z0};
        // The middle angle of a side is the direction its flat face looks in.
        double am = (a0 + a1) / 2;
        c.Poly({p0, p1, {p1.x, p1.y, z1}, {p0.x, p0.y, z1}}, side, false, {std::cos(am), std::sin(am), 0});
    }
    std::vector<V3> cap;
    for (int i = 0; i < n; ++i) cap.push_back({cu + r * std::cos(2 * M_PI * i / n), cv + r * std::sin(2 * M_PI * i / n), z1});
    c.Poly(cap, top, true);
}

void Cone(IsoCanvas& c, double cu, double cv, double r, double z0, double z1, const Paint& p, int n)
{
    for (int i = 0; i < n; ++i) {
        double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        double am = (a0 + a1) / 2;
        // The upward part of the outward direction is radius over height, as on a smooth cone: 0.5
        // for radius 1 and height 2. The lower bound keeps a cone without height from dividing by
        // zero.
        c.Poly({{cu + r * std::cos(a0), cv + r * std::sin(a0), z0}, {cu + r * std::cos(a1), cv + r * std::sin(a1), z0},
                {cu, cv, z1}},
               p, false, {std::cos(am), std::sin(am), r / std::max(1e-6, z1 - z0)});
    }
}

// A flat strip of width w along a polyline on the plane z.
void Strip(IsoCanvas& c, const std::vector<V3>& pts, double w, const Paint& p)
{
    // Writing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping round.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        V3 a = pts[i], b = pts[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        if (l < 1e-9) continue;
        double nx = -dy / l * w / 2, ny = dx / l * w / 2;
        // Extend a little so that segments overlap without gaps.
        double ex = dx / l * 0.01, ey = dy / l * 0.01;
        c.Poly({{a.x + nx - ex, a.y + ny - ey, a.z}, {b.x + nx + ex, b.y + ny + ey, b.z}, {b.x - nx + ex, b.y - ny + ey, b.z},
                {a.x - nx - ex, a.y - ny - ey, a.z}},
               p, true);
    }
}

std::vector<V3> Offset(const std::vector<V3>& pts, double d)
{
    std::vector<V3> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Each point moves square to the line between its neighbours; an end point uses its only
        // segment. For (0,0), (1,0), (1,1) and d = 0.1 the middle point goes to (0.93, 0.07), so a
        // strip's edge comes closer than d at a corner.
        V3 a = pts[i == 0 ? 0 : i - 1], b = pts[i + 1 < pts.size() ? i + 1 : i];
        double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        // Neighbours that coincide, or a single point, give no direction; the point is then moved
        // along v.
        if (l < 1e-9) l = 1, dx = 1, dy = 0;
        out.push_back({pts[i].x - dy / l * d, pts[i].y + dx / l * d, pts[i].z});
    }
    return out;
}

}  // namespace iso_art
