/*
 * Draws shapes, gradients and text into an ARGB pixel array and saves it as TGA. Except for Clear,
 * drawing ends in Blend, which clips to the canvas and mixes with straight (not premultiplied)
 * alpha, so later calls lie on top. Curved and slanted shapes hand a point test to Shade, which
 * samples it for soft edges, while text is first rendered by GDI into a coverage mask.
 */
#include "datagen/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "datagen/tga_writer.h"
#include "platform/gdi/gdi.h"
#include "platform/system/text.h"

const char* const kFaceGothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
const char* const kFacePGothic = "\x82\x6C\x82\x72\x82\x6F\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
const char* const kFaceSans = "Arial";

namespace {

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Mixes alpha as well as colour. The value of b becomes a float before the subtraction, because
// unsigned arithmetic would wrap where b is smaller. From 200 to 100 at t 0.25 gives 175.
uint32_t Lerp(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float v = Channel(a, s) + (static_cast<float>(Channel(b, s)) - Channel(a, s)) * t;
        out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    return out;
}

// Coverage of a pixel by an inside test, 4 x 4 samples.
template <typename Inside>
float Coverage(int x, int y, Inside inside)
{
    // The samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel on both axes; a vertical edge through
    // the middle hits 8 of 16 and gives 0.5.
    int n = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            n += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
    return n / 16.0f;
}

// The shape's box is rounded outwards and clipped to the canvas, so inside must itself reject
// points beyond the shape. Bounds of 2.5 to 5.2 visit pixels 2 to 6.
template <typename Inside>
void Shade(Canvas& c, float x0, float y0, float x1, float y1, uint32_t argb, Inside inside)
{
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int ix1 = std::min(c.width, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(c.height, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            const float cov = Coverage(x, y, inside);
            if (cov > 0.0f)
                c.Blend(x, y, argb, cov);
        }
}

// A coverage mask of text drawn by the GDI stand-in.
struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<float> coverage;
};

// Returns an empty mask when the font or bitmap cannot be made, so callers measure 0 and draw
// nothing. Otherwise the mask has a margin of one pixel left and right, which TextWidth and Text
// allow for.
TextMask RenderText(const std::string& utf8, const char* face, int pixelHeight, bool bold, bool smooth)
{
    TextMask mask;
    const int scale = smooth ? 4 : 1;
    const std::string text = Utf8ToCp932(utf8);
    HFONT font = CreateFontA(-pixelHeight * scale, 0, 0, 0, bold ? 700 : 400, 0, 0, 0, 128, 0, 0, 0, 0, face);
    if (!font)
        return mask;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // In smooth mode, scale 4, an extent of 30 gives w = 38 and a mask width of (38 + 3) / 4 = 10,
    // of which 8 remain without the margins.
    const int w = std::max<int>(extent.cx + 2 * scale, scale);
    const int h = std::max<int>(extent.cy, scale);
    BITMAPV4HEADER hdr{};
    hdr.bV4Size = sizeof hdr;
    hdr.bV4Width = w;
    hdr.bV4Height = -h;
    hdr.bV4Planes = 1;
    hdr.bV4BitCount = 32;
    hdr.bV4V4Compression = BI_BITFIELDS;
    hdr.bV4RedMask = 0xFF0000;
    hdr.bV4GreenMask = 0xFF00;
    hdr.bV4BlueMask = 0xFF;
    hdr.bV4AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&hdr), DIB_RGB_COLORS, &bits, nullptr,
                                  0);
    if (bm && bits) {
        auto* px = static_cast<uint32_t*>(bits);
        // The high byte is a marker: it starts at 0xFF, and the loop below takes a pixel as text
        // where it has become 0. The fill must therefore come before TextOutA, which is relied on
        // to clear that byte.
        std::fill(px, px + static_cast<size_t>(w) * h, 0xFF000000u);
        SelectObject(dc, bm);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0xFFFFFF);
        TextOutA(dc, scale, 0, text.c_str(), static_cast<int>(text.size()));
        mask.width = (w + scale - 1) / scale;
        mask.height = (h + scale - 1) / scale;
        mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((px[static_cast<size_t>(y) * w + x] >> 24) == 0)
                    mask.coverage[static_cast<size_t>(y / scale) * mask.width + x / scale] += 1.0f / (scale * scale);
        SelectObject(dc, nullptr);
    }
    DeleteDC(dc);
    if (bm)
        DeleteObject(bm);
    DeleteObject(font);
    return mask;
}

}  // namespace

Canvas::Canvas(int w, int h, uint32_t argb) : width(w), height(h), pixels(static_cast<size_t>(w) * h, argb) {}

// Source-over for straight alpha: the colour sum is divided by the resulting alpha oa. Opaque
// white at coverage 0.5 over opaque black gives oa = 1 and 127.5, rounded to 128; over a fully
// transparent pixel it stays 255 with alpha 128, so the hidden colour there does not bleed in.
void Canvas::Blend(int x, int y, uint32_t argb, float coverage)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const float sa = Channel(argb, 24) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    if (sa <= 0.0f)
        return;
    uint32_t& d = pixels[static_cast<size_t>(y) * width + x];
    const float da = Channel(d, 24) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    uint32_t out = static_cast<uint32_t>(std::lround(oa * 255.0f)) << 24;
    for (int s = 0; s < 24; s += 8) {
        const float sc = static_cast<float>(Channel(argb, s));
        const float dc = static_cast<float>(Channel(d, s));
        const float v = oa > 0.0f ? (sc * sa + dc * da * (1.0f - sa)) / oa : 0.0f;
        out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    d = out;
}

void Canvas::Clear(uint32_t argb) { std::fill(pixels.begin(), pixels.end(), argb); }

void Canvas::FillRect(int x, int y, int w, int h, uint32_t argb)
{
    for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(width, x + w); ++xx)
            Blend(xx, yy, argb);
}

void Canvas::GradientRect(int x, int y, int w, int h, uint32_t top, uint32_t bottom)
{
    // Dividing by h - 1 lets the last row reach the bottom colour exactly; a single row takes the
    // top colour and avoids a division by zero.
    for (int yy = 0; yy < h; ++yy) {
        const uint32_t c = Lerp(top, bottom, h > 1 ? static_cast<float>(yy) / (h - 1) : 0.0f);
        FillRect(x, y + yy, w, 1, c);
    }
}

void Canvas::HGradientRect(int x, int y, int w, int h, uint32_t left, uint32_t right)
{
    for (int xx = 0; xx < w; ++xx) {
        const uint32_t c = Lerp(left, right, w > 1 ? static_cast<float>(xx) / (w - 1) : 0.0f);
        FillRect(x + xx, y, 1, h, c);
    }
}

void Canvas::Outline(int x, int y, int w, int h, uint32_t argb, int t)
{
    FillRect(x, y, w, t, argb);
    FillRect(x, y + h - t, w, t, argb);
    // The side strips leave out the rows of the top and bottom strips, so that a translucent
    // colour is not blended twice at the corners.
    FillRect(x, y + t, t, h - 2 * t, argb);
    FillRect(x + w - t, y + t, t, h - 2 * t, argb);
}

void Canvas::Bevel(int x, int y, int w, int h, uint32_t light, uint32_t dark, int t)
{
    // Each turn draws a frame one pixel further in. The light strips take the top right and bottom
    // left corners, the dark ones the bottom right, so the strips of a normal-sized box do not
    // overlap.
    for (int i = 0; i < t; ++i) {
        FillRect(x + i, y + i, w - 2 * i, 1, light);
        FillRect(x + i, y + i + 1, 1, h - 2 * i - 1, light);
        FillRect(x + i + 1, y + h - 1 - i, w - 2 * i - 1, 1, dark);
        FillRect(x + w - 1 - i, y + i + 1, 1, h - 2 * i - 2, dark);
    }
}

void Canvas::RoundRect(float x, float y, float w, float h, float r, uint32_t argb)
{
    r = std::min({r, w / 2, h / 2});
    Shade(*this, x, y, x + w, y + h, argb, [&](float px, float py) {
        if (px < x || py < y || px > x + w || py > y + h)
            return false;
        // The nearest point of the rectangle shrunk by r on each side; a distance of at most r
        // from it rounds the corners, and along the straight edges only one axis counts.
        const float cx = std::clamp(px, x + r, x + w - r);
        const float cy = std::clamp(py, y + r, y + h - r);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    });
}

void Canvas::Disc(float cx, float cy, float r, uint32_t argb)
{
    Shade(*this, cx - r, cy - r, cx + r, cy + r, argb,
          [&](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; });
}

void Canvas::Ring(float cx, float cy, float r, float t, uint32_t argb)
{
    const float inner = std::max(0.0f, r - t);
    Shade(*this, cx - r, cy - r, cx + r, cy + r, argb, [&](float px, float py) {
        const float d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        return d <= r * r && d >= inner * inner;
    });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float w, uint32_t argb)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    const float half = w / 2;
    Shade(*this, std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
          std::max(y0, y1) + half, argb, [&](float px, float py) {
              // t is the position of the nearest point along the segment. Clamping it gives the
              // line round ends, and a segment of no length becomes a dot of diameter w.
              float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
              t = std::clamp(t, 0.0f, 1.0f);
              const float qx = x0 + t * dx - px, qy = y0 + t * dy - py;
              return qx * qx + qy * qy <= half * half;
          });
}

void Canvas::Polygon(const std::vector<std::pair<float, float>>& pts, uint32_t argb)
{
    if (pts.size() < 3)
        return;
    float x0 = pts[0].first, x1 = x0, y0 = pts[0].second, y1 = y0;
    for (const auto& p : pts) {
        x0 = std::min(x0, p.first);
        x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second);
        y1 = std::max(y1, p.second);
    }
    Shade(*this, x0, y0, x1, y1, argb, [&](float px, float py) {
        bool in = false;
        // Even-odd rule: the result flips at each edge that a ray towards larger x crosses.
        // Starting j at the last point closes the outline, and the first test passes over
        // horizontal edges, so the division cannot be by zero.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const auto& a = pts[i];
            const auto& b = pts[j];
            if ((a.second > py) != (b.second > py) &&
                px < (b.first - a.first) * (py - a.second) / (b.second - a.second) + a.first)
                in = !in;
        }
        return in;
    });
}

int Canvas::TextWidth(const std::string& utf8, const char* face, int pixelHeight, bool bold, bool smooth)
{
    const TextMask m = RenderText(utf8, face, pixelHeight, bold, smooth);
    return std::max(0, m.width - 2);
}

void Canvas::Text(int x, int y, const std::string& utf8, const char* face, int pixelHeight, bool bold,
                  uint32_t argb, Align align, bool smooth)
{
    const TextMask m = RenderText(utf8, face, pixelHeight, bold, smooth);
    const int textWidth = std::max(0, m.width - 2);
    int left = x - 1;
    if (align == Centre)
        left = x - textWidth / 2 - 1;
    else if (align == Right)
        left = x - textWidth - 1;
    for (int yy = 0; yy < m.height; ++yy)
        for (int xx = 0; xx < m.width; ++xx) {
            const float c = m.coverage[static_cast<size_t>(yy) * m.width + xx];
            if (c > 0.0f)
                Blend(left + xx, y + yy, argb, c);
        }
}

void Canvas::Draw(const Canvas& src, int x, int y)
{
    for (int yy = 0; yy < src.height; ++yy)
        for (int xx = 0; xx < src.width; ++xx)
            Blend(x + xx, y + yy, src.At(xx, yy));
}

void MakeParentFolders(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
}

bool Canvas::SaveTga(const std::string& path) const
{
    MakeParentFolders(path);
    return WriteTgaTrueColour(path, width, height, pixels, 32);
}

bool SaveIndexedTga(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                    const std::vector<uint32_t>& map)
{
    if (map.empty() || map.size() > 256)
        return false;
    // Entries beyond the given map stay zero, so the writer gets 256 of them whatever the size
    // passed.
    std::array<uint32_t, 256> full{};
    std::copy(map.begin(), map.end(), full.begin());
    MakeParentFolders(path);
    return WriteTgaColourMapped(path, width, height, indices, full, 32);
}
