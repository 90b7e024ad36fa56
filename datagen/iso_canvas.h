// The canvas the piece pictures are drawn on: an isometric projection of a
// type's footprint (u along its size x, v along its size y, z in levels)
// into a supersampled picture, the scene that orders a picture's items back
// to front, and the flat, box, roof and round primitives drawn in local
// coordinates. Colours are 0xRRGGBB; lengths are in cells.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "datagen/piece_art.h"

namespace iso_art {

constexpr int kSS = 3;  // supersampling per axis

// ---------------------------------------------------------------------------
// Colours and paints

struct Rgb {
    double r, g, b;
};

inline Rgb Hex(uint32_t c) { return {double((c >> 16) & 255) / 255.0, double((c >> 8) & 255) / 255.0, double(c & 255) / 255.0}; }

inline Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// What a surface shows by day and in the evening picture (lit surfaces
// glow, everything else is black so that it hides the lights behind it).
struct Paint {
    Rgb day;
    Rgb night{0, 0, 0};
    double alpha = 1.0;
    bool lit = false;  // keeps its night colour unshaded
};

inline Paint P(uint32_t c) { return Paint{Hex(c)}; }
inline Paint Lamp(uint32_t day, uint32_t night) { return Paint{Hex(day), Hex(night), 1.0, true}; }

inline uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// ---------------------------------------------------------------------------
// The canvas: an isometric projection of the type's footprint into the
// picture, as the tile sprites cut it: x steps (38, 19), y steps (-25, 25),
// a level is 33 pixels, the footprint's bottom corner on the picture's
// bottom row.

struct V3 {
    double x, y, z;
};

class IsoCanvas {
public:
    IsoCanvas(int w, int h, int sizeX, int sizeY, int variant, bool night)
        : w_(w), h_(h), A_(sizeX), B_(sizeY), variant_(variant & 3), night_(night)
    {
        a_ = (variant_ & 1) ? sizeY : sizeX;
        b_ = (variant_ & 1) ? sizeX : sizeY;
        top0_ = double(h - 1 - 19 * a_ - 25 * b_);
        buf_.assign(size_t(w * kSS) * size_t(h * kSS) * 4, 0.0f);
    }

    bool Night() const { return night_; }
    int SizeX() const { return A_; }
    int SizeY() const { return B_; }

    // Local footprint coordinates (u along size x, v along size y, z in
    // levels) to view coordinates by the picture's variant.
    V3 ToView(V3 p) const
    {
        switch (variant_) {
        case 1: return {p.y, A_ - p.x, p.z};
        case 2: return {A_ - p.x, B_ - p.y, p.z};
        case 3: return {B_ - p.y, p.x, p.z};
        default: return p;
        }
    }

    void Project(V3 view, double* sx, double* sy) const
    {
        *sx = (25.0 * b_ + 38.0 * view.x - 25.0 * view.y) * kSS;
        *sy = (top0_ + 19.0 * view.x + 25.0 * view.y - 33.0 * view.z) * kSS;
    }

    // Fills a convex polygon given in local coordinates; faces turned away
    // from the viewer are skipped unless `twoSided`.
    // `outward` (local, optional) tells which side of the polygon is its
    // outside, whatever the order of its corners.
    void Poly(const std::vector<V3>& local, const Paint& paint, bool twoSided = false, V3 outward = {0, 0, 0});

    // A filled ellipse in screen space around a projected point, shaded
    // lighter towards the upper left (tree crowns, bushes, piles).
    void Blob(V3 localCentre, double radiusCells, const Paint& paint, double flat = 0.85);

    ArgbImage Resolve() const;

private:
    // Gives the clear pixels round the drawn ones (two rings deep) the
    // colour of their drawn neighbours, alpha left at zero: a filtered
    // sample at a picture's soft rim then blends towards the picture's own
    // colour rather than towards black, which drew a dark line along every
    // rim, also where two road pictures meet.
    static void PadClearRim(ArgbImage& img);

    void Put(int x, int y, Rgb c, double alpha);

    void Fill(const std::vector<double>& xs, const std::vector<double>& ys, Rgb c, double alpha);

    int w_, h_, A_, B_, variant_;
    int a_ = 1, b_ = 1;
    bool night_;
    double top0_ = 0;
    std::vector<float> buf_;
};

// ---------------------------------------------------------------------------
// The scene: items drawn back to front by their depth in view space.

class Scene {
public:
    explicit Scene(IsoCanvas& c) : c_(c) {}

    IsoCanvas& C() { return c_; }
    bool Night() const { return c_.Night(); }

    void Add(V3 localCentre, std::function<void(IsoCanvas&)> draw, double bias = 0)
    {
        V3 v = c_.ToView(localCentre);
        items_.push_back({v.x + v.y + bias + v.z * 0.001, std::move(draw)});
    }

    // Ground and other things under everything else.
    void AddBack(std::function<void(IsoCanvas&)> draw) { items_.push_back({-1e9 + double(items_.size()), std::move(draw)}); }

    void Draw()
    {
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
        for (Item& i : items_) i.draw(c_);
    }

private:
    struct Item {
        double depth;
        std::function<void(IsoCanvas&)> draw;
    };
    IsoCanvas& c_;
    std::vector<Item> items_;
};

// ---------------------------------------------------------------------------
// Primitives in local coordinates.

// A flat rectangle on the plane z.
void Flat(IsoCanvas& c, double u0, double v0, double u1, double v1, double z, const Paint& p);

// A box from z0 to z1 levels: its roof and the walls that face the viewer.
void BoxFaces(IsoCanvas& c, double u0, double v0, double u1, double v1, double z0, double z1, const Paint& wall,
              const Paint& roof);

// Rows of windows on the four walls of a box: `perLevel` rows a level,
// windows about `spacing` cells apart; a share of them lit in the evening.
void WindowFaces(IsoCanvas& c, double u0, double v0, double u1, double v1, double z0, double z1, int perLevel,
                 double spacing, uint32_t glass, uint32_t seed, double litShare = 0.6, uint32_t lightColour = 0xFFE9A0);

// A gable roof over a box, ridge along u (alongU) or v.
void GableRoof(IsoCanvas& c, double u0, double v0, double u1, double v1, double z, double h, bool alongU, const Paint& roof,
               const Paint& gable);

// A pyramid roof of height h over a rectangle on the plane z.
void Pyramid(IsoCanvas& c, double u0, double v0, double u1, double v1, double z, double h, const Paint& p);

// An upright cylinder of radius r round (cu, cv) with its top cap, in n sides.
void Cylinder(IsoCanvas& c, double cu, double cv, double r, double z0, double z1, const Paint& side, const Paint& top,
              int n = 14);

// An upright cone of radius r round (cu, cv) from z0 to its tip at z1.
void Cone(IsoCanvas& c, double cu, double cv, double r, double z0, double z1, const Paint& p, int n = 12);

// A flat strip of width w along a polyline on the plane z.
void Strip(IsoCanvas& c, const std::vector<V3>& pts, double w, const Paint& p);

// A polyline moved by d along its direction turned a quarter turn from u
// towards v.
std::vector<V3> Offset(const std::vector<V3>& pts, double d);

}  // namespace iso_art
