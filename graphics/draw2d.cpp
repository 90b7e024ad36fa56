/*
 * Draws lines, rectangles, textured quads, grids, hatched panels and bar graphs on a Direct3D 9
 * device in pixel coordinates, and measures text. The primitives fetch the device from
 * Draw2DDevice, return silently when there is none, set their render states, draw, and finish with
 * EndDraw. Compound shapes are built from those primitives; the ones that must be cut to a box
 * save the viewport, narrow it and put it back. Rectangles of the window family name the last
 * pixel covered, while those of the second family take a width and height.
 */
#include "graphics/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/d3d_device.h"
#include "graphics/ui_tables.h"
#include "platform/system/text.h"

// Read by ClipWindowRect alone; the drawing functions do not consult it, so setting it cuts
// nothing until a part is passed through there.
UiClipRect g_UiClipRect = {0, 0, 0, 0};

namespace {

// Raw pointer with no reference taken, so whoever sets it must clear it before the device goes
// away.
IDirect3DDevice9* g_draw2DDevice = nullptr;

// Clamps alpha first, because a value such as 256 would otherwise shift out of the top byte and
// turn opaque into transparent. The mask drops whatever the caller left in the top byte of rgb.
D3DCOLOR Argb(DWORD rgb, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    return (static_cast<DWORD>(alpha) << 24) | (rgb & 0xFFFFFF);
}

void BeginColourDraw(IDirect3DDevice9* device)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Unbinds the texture of an earlier textured draw, since these vertices carry no texture
    // coordinates.
    device->SetTexture(0, nullptr);
    device->SetFVF(FVF_COLOUR_2D);
}

// Negative values become 0 before the cast, as the viewport fields are unsigned and -1 would turn
// into a huge number. Callers save the old viewport and restore it themselves.
void SetBoxViewport(IDirect3DDevice9* device, int x, int y, int width, int height)
{
    D3DVIEWPORT9 vp{};
    vp.X = static_cast<DWORD>(std::max(x, 0));
    vp.Y = static_cast<DWORD>(std::max(y, 0));
    vp.Width = static_cast<DWORD>(std::max(width, 0));
    vp.Height = static_cast<DWORD>(std::max(height, 0));
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    device->SetViewport(&vp);
}

// sin(k * 6 degrees) and -cos(k * 6 degrees) for the 60 clock positions.
struct ClockTables {
    float sinTable[60];
    float cosTable[60];
    ClockTables()
    {
        for (int k = 0; k < 60; ++k) {
            const double a = k * 6.0 * 3.14159265358979323846 / 180.0;
            sinTable[k] = static_cast<float>(std::sin(a));
            // The cosine is negated because screen y grows downwards: position 0 gives -1, which
            // points up.
            cosTable[k] = static_cast<float>(-std::cos(a));
        }
    }
};
const ClockTables& Clock()
{
    static const ClockTables tables;
    return tables;
}

// Draws a hand from 3 pixels behind the centre to length pixels ahead of it. For k = 15 and length
// 15 the sine is 1, so the tip lies at cx + 15 and the tail at cx - 3. A fainter line with its
// tail moved by one pixel goes down first and thickens the hand near the centre.
void DrawHand(int cx, int cy, int k, int length)
{
    const ClockTables& t = Clock();
    // The remainder of a negative number is negative in C++, so 60 is added and reduced again: -1
    // becomes 59, and the table index stays within 0 to 59.
    k = ((k % 60) + 60) % 60;
    const float s = t.sinTable[k];
    const float c = t.cosTable[k];
    const int tipX = cx - static_cast<int>(-length * s);
    const int tipY = cy - static_cast<int>(-length * c);
    const int tailX = cx - static_cast<int>(3 * s);
    const int tailY = cy - static_cast<int>(3 * c);
    DrawLineUi(tailX + 1, tailY + 1, tipX, tipY, 0xFFFFFF, 92);
    DrawLineUi(tailX, tailY, tipX, tipY, 0xFFFFFF, 192);
}

}  // namespace

IDirect3DDevice9* Draw2DDevice()
{
    if (g_draw2DDevice)
        return g_draw2DDevice;
    return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
}
// Hand the returned pointer back afterwards to undo the change; passing null makes Draw2DDevice
// fall back to the program's device.
IDirect3DDevice9* SetDraw2DDevice(IDirect3DDevice9* device)
{
    IDirect3DDevice9* previous = g_draw2DDevice;
    g_draw2DDevice = device;
    return previous;
}

// Expects vertices laid out as ColourVertex2DWide, which matches the FVF set here. The colour
// operation and the alpha arguments are not set, so the device's current values for them apply.
void BeginTexturedDraw(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Stage 0 takes alpha from its first argument alone by default; modulating lets the vertex
    // alpha fade the texture too.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
}

// Switches blending off whatever it was before; blend factors, texture and FVF stay as the draw
// left them, so later code must set its own.
void EndDraw(IDirect3DDevice9* device) { device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE); }

// ---------------------------------------------------------------------------
// Clip rectangle

void ResetUiClipRect() { g_UiClipRect = UiClipRect{0, 0, 0, 0}; }

void SetUiClipRect(int left, int top, int width, int height) { g_UiClipRect = UiClipRect{left, top, width, height}; }

// Shrinks the stored edges of the part in place, so the unclipped rectangle is lost and has to be
// laid out again before clipping to a larger area. Edges are inclusive: a clip of left 10 and
// width 100 limits the right edge to 109.
void ClipWindowRect(int part)
{
    if (part < 0 || part >= UI_PART_COUNT || g_UiClipRect.width == 0)
        return;
    UiPart& p = g_UiParts[part];
    p.m_iLeft = std::max(p.m_iLeft, g_UiClipRect.left);
    p.m_iTop = std::max(p.m_iTop, g_UiClipRect.top);
    p.m_iRight = std::min(p.m_iRight, g_UiClipRect.left + g_UiClipRect.width - 1);
    p.m_iBottom = std::min(p.m_iBottom, g_UiClipRect.top + g_UiClipRect.height - 1);
    // Nothing of the part is left inside the clip, so the crossed edges are replaced by zeros.
    if (p.m_iBottom < p.m_iTop || p.m_iRight < p.m_iLeft)
        p.m_iLeft = p.m_iTop = p.m_iRight = p.m_iBottom = 0;
}

// ---------------------------------------------------------------------------
// Window family

void DrawFilledRect(float left, float top, float right, float bottom, DWORD rgb, int alpha)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    const D3DCOLOR c = Argb(rgb, alpha);
    // Direct3D 9 puts pixel centres on whole coordinates and leaves out the right and bottom edges
    // of a triangle, hence the + 1: left 10 and right 19 cover ten columns.
    const ColourVertex2D v[4] = {
        {left, top, 0.0f, 1.0f, c},
        {right + 1.0f, top, 0.0f, 1.0f, c},
        {left, bottom + 1.0f, 0.0f, 1.0f, c},
        {right + 1.0f, bottom + 1.0f, 0.0f, 1.0f, c},
    };
    static const WORD kIndices[4] = {0, 1, 2, 3};
    BeginColourDraw(device);
    // A draw from user memory leaves stream 0 and the index buffer unset, so code drawing from
    // buffers must bind them again.
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, kIndices, D3DFMT_INDEX16, v, sizeof v[0]);
    EndDraw(device);
}

void DrawFilledRectUi(int left, int top, int right, int bottom, DWORD rgb, int alpha)
{
    const int dx = GetUiOffsetX();
    DrawFilledRect(static_cast<float>(left + dx), static_cast<float>(top), static_cast<float>(right + dx),
                   static_cast<float>(bottom), rgb, alpha);
}

void DrawFilledRectF(float left, float top, float right, float bottom, DWORD rgb, int alpha)
{
    DrawFilledRect(left, top, right, bottom, rgb, alpha);
}

void DrawLine(int x0, int y0, int x1, int y1, DWORD rgb, int alpha)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    const D3DCOLOR c = Argb(rgb, alpha);
    const ColourVertex2D v[2] = {
        {static_cast<float>(x0), static_cast<float>(y0), 0.0f, 1.0f, c},
        {static_cast<float>(x1), static_cast<float>(y1), 0.0f, 1.0f, c},
    };
    BeginColourDraw(device);
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, v, sizeof v[0]);
    EndDraw(device);
}

void DrawLineUi(int x0, int y0, int x1, int y1, DWORD rgb, int alpha)
{
    const int dx = GetUiOffsetX();
    DrawLine(x0 + dx, y0, x1 + dx, y1, rgb, alpha);
}

// Takes x as final screen coordinates. The top edge runs one pixel past the right corner and the
// right edge one past the bottom, so both right-hand corners are covered even if a line's end
// pixel is left out.
void DrawRectOutlineRaw(int left, int top, int right, int bottom, DWORD rgb, int alpha)
{
    DrawLine(left, top, right + 1, top, rgb, alpha);
    DrawLine(left, bottom, right, bottom, rgb, alpha);
    DrawLine(left, top, left, bottom, rgb, alpha);
    DrawLine(right, top, right, bottom + 1, rgb, alpha);
}

void DrawRectOutline(int left, int top, int right, int bottom, DWORD rgb, int alpha)
{
    const int dx = GetUiOffsetX();
    DrawRectOutlineRaw(left + dx, top, right + dx, bottom, rgb, alpha);
}

void DrawClockHands(int centreX, int centreY, int hour, int minute)
{
    // The hour hand moves on one position every 12 minutes: 3:30 gives 3 * 5 + 30 / 12 = 17. The
    // double remainder brings any hour, negative ones included, into 0 to 11.
    DrawHand(centreX, centreY, (((hour % 12) + 12) % 12) * 5 + minute / 12, 12);
    DrawHand(centreX, centreY, minute, 15);
}

void DrawGridBackground(int n, int x, int y, int width, int height, int scroll, int majorInterval, int alpha)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device || n <= 0 || width <= 0 || height <= 0)
        return;
    D3DVIEWPORT9 saved{};
    device->GetViewport(&saved);
    // The lines below overshoot the box on purpose, and this viewport cuts them.
    SetBoxViewport(device, x, y, width, height);
    DrawFilledRectUi(x, y, x + width - 1, y + height - 1, 0xFFFFFF, alpha);
    // Only the part of the scroll within one cell matters. It keeps its sign: scroll -20 with
    // cells of 16 gives -4, so the first row lies just above the box and the next at y + 12.
    const int p = scroll % n;
    for (int k = 1; k <= width / n; ++k)
        DrawLine(x + k * n, y + p, x + k * n, y + height + n + p, 0xD7E4ED, alpha);
    for (int i = 0; i <= height / n; ++i) {
        DWORD colour = 0xD7E4ED;
        // An interval below 1 keeps one colour for all rows and also avoids a remainder by zero.
        if (majorInterval >= 1)
            colour = (i % majorInterval == 0) ? 0xADC0CE : 0xECF3F8;
        const int ly = y + p + i * n;
        DrawLine(x, ly, x + width + n, ly, colour, alpha);
    }
    // Restored before the outline, which is therefore not cut by the box.
    device->SetViewport(&saved);
    DrawRectOutline(x, y, x + width - 1, y + height - 1, 0x4B799E, alpha);
}

void DrawGridBackground16(int x, int y, int width, int height, int scroll, int majorInterval, int alpha)
{
    DrawGridBackground(16, x, y, width, height, scroll, majorInterval, alpha);
}

void DrawGridBackground16NoScroll(int x, int y, int width, int height, int majorInterval, int alpha)
{
    DrawGridBackground(16, x, y, width, height, 0, majorInterval, alpha);
}

void DrawGridBackgroundN(int cellSize, int x, int y, int width, int height, int scroll, int majorInterval,
                         int alpha)
{
    DrawGridBackground(cellSize, x, y, width, height, scroll, majorInterval, alpha);
}

// Fills a box and covers it with two crossing families of lines, one rising at 45 degrees and one
// falling at half that slope. Every fourth line is darker, so the picture repeats after four
// steps, and px and py shift it within the box.
void DrawHatchedPanel(int x, int y, int width, int height, int alpha, int px, int py)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device || width <= 0 || height <= 0)
        return;
    // Bring the phase into one hatch period.
    if (px < 0 || py < 0) {
        // As many whole periods as the more negative coordinate needs.
        const int steps = std::max(px < 0 ? (-px + 37) / 38 : 0, py < 0 ? (-py + 19) / 20 : 0);
        px += 38 * steps;
        py += 20 * steps;
    }
    // A move of 25 left and 25 down slides the rising lines along themselves and shifts the
    // falling ones by 37.5, close to their four-step period of 4 * 9.5 = 38. The hatch thus looks
    // nearly the same while a lopsided phase is evened out: 80, 10 becomes 55, 35.
    while (px > py * 38 / 20 + 12 && px >= 25) {
        px -= 25;
        py += 25;
    }
    while (py > px * 20 / 38 + 12 && py >= 25) {
        py -= 25;
        px += 25;
    }
    // 38 across and 20 down is about one period of both families, so 55, 35 becomes 17, 15.
    while (px >= 38 && py >= 20) {
        px -= 38;
        py -= 20;
    }
    D3DVIEWPORT9 saved{};
    device->GetViewport(&saved);
    SetBoxViewport(device, x, y, width, height);
    DrawFilledRectUi(x, y, x + width - 1, y + height - 1, 0xFFFFFF, alpha);
    // Lines start 96 pixels before the phase point and are 96 longer than the box is wide, so with
    // a phase of zero or more they reach its right edge.
    const int span = width + 96;
    const int x0 = x + px - 96;
    const int baseY = y + py - 96;
    // Falling lines drop span / 2 on their way across, so this many steps of 9.5 are started
    // higher up to fill the top right. Width 200 gives a span of 296 and a shift of 16: the first
    // line starts 152 above baseY and ends 4 above it.
    const int shift = (width + 96) / 2 * 2 / 19 + 1;
    const int count = (width + height + 192) * 2 / 19;
    for (int i = 0; i < count; ++i) {
        const DWORD colour = (i % 4 == 0) ? 0xADC0CE : 0xD7E4ED;
        const int yi = baseY + static_cast<int>(i * 14.25);
        DrawLineUi(x0, yi, x0 + span, yi - span, colour, alpha);
        const int y2 = baseY + static_cast<int>((i - shift) * 9.5);
        DrawLineUi(x0, y2, x0 + span, y2 + span / 2, colour, alpha);
    }
    DrawRectOutline(x, y, x + width - 1, y + height - 1, 0x4B799E, alpha);
    device->SetViewport(&saved);
}

// Draws a fixed square of 256 pixels in cells of 32. The inner lines get a sixth of the alpha, 42
// for 255, and the border gets all of it.
void DrawGrid8x8(int x, int y, int alpha)
{
    for (int k = 1; k < 8; ++k) {
        DrawLineUi(x, y + 32 * k, x + 256, y + 32 * k, 0xFFFFFF, alpha / 6);
        DrawLineUi(x + 32 * k, y, x + 32 * k, y + 256, 0xFFFFFF, alpha / 6);
    }
    DrawRectOutline(x, y, x + 255, y + 255, 0xFFFFFF, alpha);
}

// Divides the range by the height, then rounds up to 1, 5, 10, 50 and so on. A range of 12000 over
// 100 pixels gives 120, which becomes 500. For a positive height the result is at least 1, so it
// can serve as a divisor.
int64_t BarGraphValuePerPixel(int64_t bottom, int64_t top, int height, int64_t smallestStep, int64_t largestStep)
{
    if (height <= 0)
        return 0;
    int64_t v = (top - bottom) / height;
    v = std::max(v, smallestStep);
    constexpr int64_t kLimit = 1000000000000000LL;  // 10^15
    // Larger values stay unrounded, which keeps decade * 5 well inside 64 bits.
    if (v <= kLimit) {
        int64_t decade = 1;
        while (true) {
            if (v <= decade) {
                v = decade;
                break;
            }
            if (v <= decade * 5) {
                v = decade * 5;
                break;
            }
            decade *= 10;
        }
    }
    // Applied after the rounding, so a cap outside the 1, 5, 10 series is returned as it is; zero
    // or less means no cap.
    if (largestStep > 0)
        v = std::min(v, largestStep);
    return v;
}

// Draws rules and bars around a zero row, positive values upwards and negative ones downwards. The
// UI offset is not added here, so g.x must already contain it.
void DrawBarGraph64(const BarGraph64& g)
{
    IDirect3DDevice9* device = Draw2DDevice();
    // A graph without height or without values has no scale.
    if (!device || g.areaHeight <= 0 || g.count <= 0 || !g.series)
        return;
    const int64_t v = BarGraphValuePerPixel(g.bottom, g.top, g.areaHeight, g.smallestStep, g.largestStep);
    if (v <= 0)
        return;
    D3DVIEWPORT9 saved{};
    device->GetViewport(&saved);
    SetBoxViewport(device, g.x + g.clipX, g.y + g.clipY, g.clipWidth + 1, g.clipHeight + 1);

    int64_t r = g.top - g.bottom;
    if (r == 0)
        r = 1;
    const int areaTop = g.y + g.areaTop;
    const int areaBottom = areaTop + g.areaHeight;
    // Places value 0 by its share of the range: bottom -50 and top 150 over 100 pixels put it 25
    // rows above the area's bottom. It falls outside the area when the range does not include 0.
    const int zero = static_cast<int>(areaBottom + (static_cast<int64_t>(g.areaHeight) * g.bottom) / r);
    const int ruleAlpha = g.style == 0 ? g.alpha : g.alpha / 4;
    const int left = g.x + g.areaLeft;
    const int right = left + g.areaWidth;
    auto rule = [&](int row) {
        DrawLine(left - 3, row, right, row, 0xD2D2D2, ruleAlpha);
        DrawLine(right + 2, row, right + 4, row, 0x9D9D9D, ruleAlpha);
    };
    // Bounds both loops, as the zero row can lie far outside the area and the walk towards it
    // would then be very long.
    const int maxRules = g.areaHeight / 10 + 2;
    for (int row = zero, n = 0; row < areaBottom && n < maxRules; row += 10, ++n)
        rule(row);
    for (int row = zero, n = 0; row > areaTop && n < maxRules; row -= 10, ++n)
        rule(row);

    const float slot = static_cast<float>(g.areaWidth) / static_cast<float>(g.count);
    const float gap = g.style == 0 ? 3.0f : 2.0f;
    for (int i = 0; i < g.count; ++i) {
        // The last element of the series is drawn leftmost. The highlight is compared with this
        // series index, not with the slot on screen.
        const int element = g.count - 1 - i;
        const int64_t value = g.series[element];
        const int alpha = (g.highlight == -1 || g.highlight == element)
                              ? g.alpha
                              : (g.style == 0 ? g.alpha * 6 / 10 : g.alpha * 8 / 10);
        const float bl = static_cast<float>(left) + slot * static_cast<float>(i);
        const float br = bl + slot - gap;
        // Division truncates towards zero, so a value smaller than one pixel's worth draws no bar.
        // With v = 5, 30 fills the six rows above the zero row and -30 six rows from it downwards.
        const int64_t pixels = value / v;
        if (value >= 0) {
            if (pixels > 0)
                DrawFilledRect(bl, static_cast<float>(zero - pixels), br - 1.0f, static_cast<float>(zero - 1),
                               g.style == 0 ? 0x4B799E : 0xC1D98C, alpha);
        } else if (pixels < 0) {
            DrawFilledRect(bl, static_cast<float>(zero), br - 1.0f, static_cast<float>(zero - pixels - 1), 0xC11D1D,
                           alpha);
        }
    }
    device->SetViewport(&saved);
}

// The maximum sits at series[n] and the minimum at series[n + 1], so the array needs n + 2
// initialised elements. The slot only ever rises: values 3, 9, 4 with 12 stored still return 12.
// The scan starts at 0, so the result is never negative.
int64_t UpdateSeriesMax64(int64_t* series, int n)
{
    if (!series || n < 0)
        return 0;
    int64_t m = 0;
    for (int i = 0; i < n; ++i)
        m = std::max(m, series[i]);
    if (m > series[n])
        series[n] = m;
    return series[n];
}

// Mirror of UpdateSeriesMax64 on the second slot, which only falls and is never above 0 on return.
int64_t UpdateSeriesMin64(int64_t* series, int n)
{
    if (!series || n < 0)
        return 0;
    int64_t m = 0;
    for (int i = 0; i < n; ++i)
        m = std::min(m, series[i]);
    if (m < series[n + 1])
        series[n + 1] = m;
    return series[n + 1];
}

// ---------------------------------------------------------------------------
// Second family

void DrawLine2D(float x0, float y0, float z0, float x1, float y1, float z1, D3DCOLOR argb)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    const ColourVertex2DWide v[2] = {
        {x0, y0, z0, 1.0f, argb, 0.0f, 0.0f},
        {x1, y1, z1, 1.0f, argb, 0.0f, 0.0f},
    };
    BeginColourDraw(device);
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 1, v, sizeof v[0]);
    EndDraw(device);
}

// The far edges lie at x + width and y + height, one pixel beyond what DrawFilledRect2D covers for
// the same size. Each line starts where the previous one ended, which closes the corners.
void DrawRectOutline2D(float x, float y, float z, float width, float height, D3DCOLOR argb)
{
    DrawLine2D(x, y, z, x + width, y, z, argb);
    DrawLine2D(x + width, y, z, x + width, y + height, z, argb);
    DrawLine2D(x + width, y + height, z, x, y + height, z, argb);
    DrawLine2D(x, y + height, z, x, y, z, argb);
}

void DrawFilledRect2D(float x, float y, float z, float width, float height, D3DCOLOR argb)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    const ColourVertex2DWide v[4] = {
        {x, y, z, 1.0f, argb, 0.0f, 0.0f},
        {x + width, y, z, 1.0f, argb, 0.0f, 0.0f},
        {x, y + height, z, 1.0f, argb, 0.0f, 0.0f},
        {x + width, y + height, z, 1.0f, argb, 0.0f, 0.0f},
    };
    BeginColourDraw(device);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    EndDraw(device);
}

void DrawTexturedRect2D(float x, float y, float z, float width, float height, D3DCOLOR argb,
                        IDirect3DBaseTexture9* texture)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    // The half pixel lines texels up with pixel centres: at x = 10 and width 32 the quad starts at
    // 9.5, so pixel 10 samples the middle of the first texel of a 32-wide texture.
    const float l = x - 0.5f, t = y - 0.5f, r = x + width - 0.5f, b = y + height - 0.5f;
    const ColourVertex2DWide v[4] = {
        {l, t, z, 1.0f, argb, 0.0f, 0.0f},
        {r, t, z, 1.0f, argb, 1.0f, 0.0f},
        {l, b, z, 1.0f, argb, 0.0f, 1.0f},
        {r, b, z, 1.0f, argb, 1.0f, 1.0f},
    };
    BeginTexturedDraw(device, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    EndDraw(device);
}

// Turns the corners about the rectangle's centre by an angle in radians; as y points down, a
// positive angle turns clockwise. The half-pixel shift comes after the rotation, so it does not
// turn with the quad.
void DrawRotatedTexturedRect2D(float x, float y, float z, float width, float height, float angle, D3DCOLOR argb,
                               IDirect3DBaseTexture9* texture)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    const float cx = x + width / 2.0f, cy = y + height / 2.0f;
    const float c = std::cos(angle), s = std::sin(angle);
    auto corner = [&](float px, float py, float u, float v) {
        const float dx = px - cx, dy = py - cy;
        return ColourVertex2DWide{cx + dx * c - dy * s - 0.5f, cy + dx * s + dy * c - 0.5f, z, 1.0f, argb, u, v};
    };
    const ColourVertex2DWide v[4] = {
        corner(x, y, 0.0f, 0.0f),
        corner(x + width, y, 1.0f, 0.0f),
        corner(x, y + height, 0.0f, 1.0f),
        corner(x + width, y + height, 1.0f, 1.0f),
    };
    BeginTexturedDraw(device, texture);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
    EndDraw(device);
}

void DrawTextureScaled2D(float x, float y, float z, float scale, D3DCOLOR argb, IDirect3DTexture9* texture)
{
    if (!texture)
        return;
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc)))
        return;
    DrawTexturedRect2D(x, y, z, desc.Width * scale, desc.Height * scale, argb, texture);
}

// ---------------------------------------------------------------------------
// Measure

void MeasureTextLines(const char* text, int* width, int* lines)
{
    if (!text || !width || !lines)
        return;
    const size_t length = std::strlen(text);
    // Text of 500 bytes or more leaves both outputs untouched, so callers should initialise them.
    if (length >= 500)
        return;
    int w = 0, count = 0, feeds = 0;
    size_t start = 0;
    while (true) {
        size_t end = start;
        bool doubleByte = false;
        while (end < length && text[end] != '\n') {
            // Stepping over both bytes keeps a trail byte from being taken for a lead byte. A lead
            // byte at the very end counts as a single byte.
            if (IsCp932LeadByte(static_cast<BYTE>(text[end])) && end + 1 < length) {
                doubleByte = true;
                end += 2;
            } else {
                end += 1;
            }
        }
        end = std::min(end, length);
        const int bytes = static_cast<int>(end - start);
        // One double-byte character sets the pitch for the whole line: "abc" measures 21, while
        // two double-byte characters and one ASCII letter measure 5 * 6 = 30.
        w = std::max(w, bytes * (doubleByte ? 6 : 7));
        ++count;
        if (end >= length)
            break;
        // A line feed: the text goes on after it, up to the tenth.
        ++feeds;
        // At most ten lines are counted. Below that limit a trailing line feed adds an empty line,
        // and an empty string counts as one line of width 0.
        if (feeds >= 10)
            break;
        start = end + 1;
    }
    *width = w;
    *lines = count;
}
