// Private to platform/: the rectangles and keys of trimming sprite quads and leaving out
// hidden draws, and the placing of their parts' corners (d3d9_trim.cpp,
// d3d9_hidden_draws.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wintypes.h"

// A rectangle of texels [u0, u1) x [v0, v1).
struct D3D9TexelRect {
    float u0, u1, v0, v1;
};

// A rectangle of target pixels [x0, x1) x [y0, y1).
struct D3D9PixelRect {
    int x0, y0, x1, y1;
};

// A rectangle of texture blocks: blocks [first, last] of each line (a row
// or a column of blocks) of lines [lineFirst, lineLast].
struct D3D9TrimRect {
    int lineFirst, lineLast, first, last;
};

// How a sprite quad showing texels [tu0, tu1) x [tv0, tv1) of a texture's
// content (`serial`, first `levels` levels, by its `maps`) over `area`
// pixels is trimmed, a further rectangle reckoned at `rectPixels` (0 for
// keys of parts that do not depend on it): the same quad drawn again
// (elsewhere, or next frame) is trimmed the same.
// The maps of blocks a quad is trimmed by.
enum : UINT { kD3D9TrimByAlpha, kD3D9TrimByColour, kD3D9TrimByColourAndAlpha };
struct D3D9TrimKey {
    uint64_t texture, serial;
    UINT levels;
    float tu0, tu1, tv0, tv1;
    double area;
    UINT maps = kD3D9TrimByAlpha;  // kD3D9TrimBy...: blocks with alpha, with colour, or either
    double rectPixels = 0;
    bool operator==(const D3D9TrimKey&) const = default;
};
struct D3D9TrimKeyHash {
    size_t operator()(const D3D9TrimKey& k) const
    {
        uint64_t h = k.texture * 0x9E3779B97F4A7C15ull ^ k.serial;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
        uint32_t f[4];
        std::memcpy(f, &k.tu0, sizeof(f));
        for (uint32_t v : f)
            mix(v);
        for (double d : {k.area, k.rectPixels}) {
            uint64_t a;
            std::memcpy(&a, &d, sizeof(a));
            mix(a);
        }
        mix(k.levels);
        mix(k.maps);
        return static_cast<size_t>(h);
    }
};
// Where `x` lies from `a` (0) to `b` (1), exact at both ends.
inline float D3D9Fraction(float x, float a, float b)
{
    if (x == a)
        return 0.0f;
    if (x == b)
        return 1.0f;
    return (x - a) / (b - a);
}
// From `a` (t 0) to `b` (t 1), exact at both ends.
inline float D3D9Lerp(float a, float b, float t) { return t == 0.0f ? a : t == 1.0f ? b : a + (b - a) * t; }

struct D3D9TrimCover {
    bool trimmed = false;  // false: drawn whole
    bool byRows = false;   // the rectangles are rows of blocks (else columns)
    std::vector<D3D9TrimRect> rects;
};

// The pixels a further triangle pair costs the drawing thread and the
// rasteriser's set-up, about: a sprite quad is drawn as the rectangles of
// its texture that are not clear only where that leaves out more. The
// default of g_d3d9TrimRectPixels, which benchmark programs and tests set
// to compare.
constexpr double kTrimRectPixels = 256.0;
extern std::atomic<double> g_d3d9TrimRectPixels;
// Trimmed quads kept for drawing again, at most (the whole set is dropped
// when full).
constexpr size_t kTrimCovers = 8192;
// Sprite quads whose texels of full alpha are kept for drawing again, at
// most: a dense city far out shows some twenty thousand parts of textures
// a frame, and a set dropped every frame costs more than it keeps.
constexpr size_t kOpaqueCovers = 1u << 16;
extern std::atomic<bool> g_d3d9AllowTrimming;  // tests turn the trimming off to compare
