// One-pixel lines of the Direct3D 9 stand-in as thin quads among triangles.
// The software rasteriser fills a line as a parallelogram one pixel across
// its minor axis, whose ends are moved by the diamond-exit rule (a line
// lights the pixel of an end point when it leaves that pixel's diamond).
// Two triangles on the same corners, snapped to the same 1/256-pixel grid,
// light the same pixels; a line can then join a batch of triangles.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/d3d9/d3d9_device.h"

namespace {

constexpr int kGrid = 256;  // one pixel on the rasteriser's fixed-point grid
constexpr int kHalf = kGrid / 2;
constexpr float kSubpixels = static_cast<float>(kGrid);

int Snap(float v) { return static_cast<int>(std::lrint(v * kSubpixels)); }

bool NotNegative(float v) { return v >= 0.0f; }

float Fraction(float v) { return v - std::floor(v); }

// True when the edge from (x0, y0) to (x1, y1) (grid units) passes exactly
// through a pixel centre (the grid's whole pixels) between its ends, or has
// no run to tell.
bool EdgeMeetsPixelCentre(int x0, int y0, int x1, int y1)
{
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t run = x1 - x0, rise = y1 - y0;
    if (run == 0)
        return true;
    const int64_t firstColumn = (x0 >= 0 ? (x0 + kGrid - 1) / kGrid : -(-x0 / kGrid)) * kGrid;
    for (int64_t px = firstColumn; px <= x1; px += kGrid) {
        // The edge's height there, times the run: a whole pixel when it
        // divides by a pixel's worth of runs.
        const int64_t scaled = y0 * run + rise * (px - x0);
        if (scaled % (kGrid * run) == 0)
            return true;
    }
    return false;
}

// True when both window positions lie beyond the same side of the
// viewport.
bool OutsideTogether(const float a[2], const float b[2], const D3DVIEWPORT9& vp)
{
    const float origin[2] = {static_cast<float>(vp.X), static_cast<float>(vp.Y)};
    const float end[2] = {origin[0] + static_cast<float>(vp.Width), origin[1] + static_cast<float>(vp.Height)};
    for (int k = 0; k < 2; ++k)
        if ((a[k] < origin[k] && b[k] < origin[k]) || (a[k] > end[k] && b[k] > end[k]))
            return true;
    return false;
}

// True for edges of slope 0, 1/2 or 1 either way (grid units).
bool TiesAgree(int x0, int y0, int x1, int y1)
{
    const int64_t run = std::abs(x1 - x0), rise = std::abs(y1 - y0);
    return rise == 0 || rise == run || 2 * rise == run;
}

}  // namespace

bool D3D9LineQuad(const float p1[2], const float p2[2], int x[4], int y[4])
{
    const float offset = 0.5f;  // pixel centres at +0.5
    const float dx = p1[0] - p2[0], dy = p1[1] - p2[1];
    if (dx * dx + dy * dy == 0.0f)
        return false;
    const float x1diff = p1[0] - std::floor(p1[0]) - 0.5f, y1diff = p1[1] - std::floor(p1[1]) - 0.5f;
    float x2diff = p2[0] - std::floor(p2[0]) - 0.5f, y2diff = p2[1] - std::floor(p2[1]) - 0.5f;
    float xOff = 0, yOff = 0, xOffEnd = 0, yOffEnd = 0;
    if (std::fabs(dx) >= std::fabs(dy)) {
        const float slope = dy / dx;
        if (y2diff == -0.5f && dy < 0.0f)
            y2diff = 0.5f;
        bool drawStart, drawEnd;
        if (std::fabs(x1diff) + std::fabs(y1diff) < 0.5f)
            drawStart = true;
        else if (NotNegative(x1diff) == NotNegative(-dx))
            drawStart = false;
        else if (NotNegative(-y1diff) != NotNegative(dy))
            drawStart = true;
        else {
            const float cross = Fraction(p1[1]) + x1diff * slope;
            drawStart = cross < 1.0f && cross > 0.0f;
        }
        if (std::fabs(x2diff) + std::fabs(y2diff) < 0.5f)
            drawEnd = false;
        else if (NotNegative(x2diff) != NotNegative(-dx))
            drawEnd = false;
        else if (NotNegative(-y2diff) == NotNegative(dy))
            drawEnd = true;
        else {
            const float cross = Fraction(p2[1]) + x2diff * slope;
            drawEnd = cross < 1.0f && cross > 0.0f;
        }
        const float* s = p1;
        const float* e = p2;
        if (dx < 0.0f) {
            s = p2;
            e = p1;
            if ((x1diff <= 0.0f) != drawStart) {
                xOffEnd = -x1diff - 0.5f;
                yOffEnd = xOffEnd * slope;
            }
            if ((x2diff > 0.0f) != drawEnd) {
                xOff = -x2diff - 0.5f;
                yOff = xOff * slope;
            }
        } else {
            if ((x1diff > 0.0f) != drawStart) {
                xOff = -x1diff + 0.5f;
                yOff = xOff * slope;
            }
            if ((x2diff <= 0.0f) != drawEnd) {
                xOffEnd = -x2diff + 0.5f;
                yOffEnd = xOffEnd * slope;
            }
        }
        x[0] = x[3] = Snap(s[0] + xOff - offset);
        x[1] = x[2] = Snap(e[0] + xOffEnd - offset);
        y[0] = Snap(s[1] + yOff - offset) - kHalf;
        y[1] = Snap(e[1] + yOffEnd - offset) - kHalf;
        y[2] = Snap(e[1] + yOffEnd - offset) + kHalf;
        y[3] = Snap(s[1] + yOff - offset) + kHalf;
    } else {
        const float slope = dx / dy;
        if (x2diff == -0.5f && dx < 0.0f)
            x2diff = 0.5f;
        bool drawStart, drawEnd;
        if (std::fabs(x1diff) + std::fabs(y1diff) < 0.5f)
            drawStart = true;
        else if (NotNegative(-y1diff) == NotNegative(dy))
            drawStart = false;
        else if (NotNegative(x1diff) != NotNegative(-dx))
            drawStart = true;
        else {
            const float cross = Fraction(p1[0]) + y1diff * slope;
            drawStart = cross < 1.0f && cross > 0.0f;
        }
        if (std::fabs(x2diff) + std::fabs(y2diff) < 0.5f)
            drawEnd = false;
        else if (NotNegative(-y2diff) != NotNegative(dy))
            drawEnd = false;
        else if (NotNegative(x2diff) == NotNegative(-dx))
            drawEnd = true;
        else {
            const float cross = Fraction(p2[0]) + y2diff * slope;
            drawEnd = cross < 1.0f && cross >= 0.0f;
        }
        const float* s = p1;
        const float* e = p2;
        if (dy > 0.0f) {
            s = p2;
            e = p1;
            const bool willStart = NotNegative(y1diff) == NotNegative(dy);
            const bool willEnd = NotNegative(-y2diff) == NotNegative(dy) || y2diff == 0.0f;
            if (willStart != drawStart) {
                yOffEnd = -y1diff + 0.5f;
                xOffEnd = yOffEnd * slope;
            }
            if (willEnd != drawEnd) {
                yOff = -y2diff + 0.5f;
                xOff = yOff * slope;
            }
        } else {
            const bool willStart = NotNegative(y1diff) == NotNegative(dy);
            const bool willEnd = NotNegative(-y2diff) == NotNegative(dy) || y2diff == 0.0f;
            if (willStart != drawStart) {
                yOff = -y1diff - 0.5f;
                xOff = yOff * slope;
            }
            if (willEnd != drawEnd) {
                yOffEnd = -y2diff - 0.5f;
                xOffEnd = yOffEnd * slope;
            }
        }
        x[0] = Snap(s[0] + xOff - offset) - kHalf;
        x[1] = Snap(e[0] + xOffEnd - offset) - kHalf;
        x[2] = Snap(e[0] + xOffEnd - offset) + kHalf;
        x[3] = Snap(s[0] + xOff - offset) + kHalf;
        y[0] = y[3] = Snap(s[1] + yOff - offset);
        y[1] = y[2] = Snap(e[1] + yOffEnd - offset);
    }
    return true;
}

bool D3D9Device::WindowPosition(const float* pos, float out[2]) const
{
    // The vertex program maps a position to -1..1 across the viewport and
    // the rasteriser maps that back to pixels with a fused multiply-add,
    // each step rounded to single precision, as here.
    const float origin[2] = {static_cast<float>(m_viewport.X), static_cast<float>(m_viewport.Y)};
    const float size[2] = {static_cast<float>(m_viewport.Width), static_cast<float>(m_viewport.Height)};
    bool inside = true;
    for (int k = 0; k < 2; ++k) {
        const float half = size[k] * 0.5f;
        const float ndc = (pos[k] + 0.5f - origin[k]) / size[k] * 2.0f - 1.0f;
        out[k] = std::fma(ndc, half, origin[k] + half);
        inside = inside && out[k] >= origin[k] && out[k] <= origin[k] + size[k];
    }
    return inside;
}

bool D3D9Device::LinesAsQuads(const BYTE* vertices, UINT stride)
{
    const FvfLayout& l = m_fvfLayout;
    if (!l.pretransformed || m_rs[D3DRS_FILLMODE] != D3DFILL_SOLID || m_linePairs.empty())
        return false;
    // Only lines whose every pixel gets the same colour, depth and texel
    // from both ends: the same depth, colours and (where a stage samples a
    // texture) coordinates, at rhw 1 and a depth the clipping keeps.
    bool textured = false;
    for (int s = 0, n = UsedStages(); s < n; ++s)
        textured = textured || m_textures[s] != nullptr;
    const BYTE* first = vertices + static_cast<size_t>(m_linePairs[0]) * stride;
    float zw[2];
    std::memcpy(zw, first + 8, sizeof(zw));
    if (zw[1] != 1.0f || !(zw[0] >= 0.0f && zw[0] <= 1.0f))
        return false;
    const size_t same = textured ? l.size : (l.texCount > 0 ? static_cast<size_t>(l.texOffset[0]) : l.size);
    for (uint32_t v : m_linePairs)
        if (std::memcmp(vertices + static_cast<size_t>(v) * stride + 8, first + 8, same - 8) != 0)
            return false;
    m_lineVertices.clear();
    m_lineIndices.clear();
    for (size_t i = 0; i + 1 < m_linePairs.size(); i += 2) {
        const BYTE* va = vertices + static_cast<size_t>(m_linePairs[i]) * stride;
        const BYTE* vb = vertices + static_cast<size_t>(m_linePairs[i + 1]) * stride;
        float a[2], b[2];
        std::memcpy(a, va, sizeof(a));
        std::memcpy(b, vb, sizeof(b));
        // A line wholly beyond one side of the viewport lights nothing.
        float wa[2], wb[2];
        const bool insideA = WindowPosition(a, wa), insideB = WindowPosition(b, wb);
        if (OutsideTogether(wa, wb, m_viewport))
            continue;
        if (!insideA || !insideB)
            return false;
        int x[4], y[4];
        const bool lit = D3D9LineQuad(wa, wb, x, y);
        if (!lit)
            continue;  // no length: nothing is lit
        // Where a long edge passes exactly through a pixel centre, the
        // triangles break the tie as the line does for level, half and
        // whole slopes (the map's lines) but not for others.
        const bool down = y[0] == y[3] && y[1] == y[2];
        const bool tiesAgree = down ? TiesAgree(y[0], x[0], y[1], x[1]) : TiesAgree(x[0], y[0], x[1], y[1]);
        if (!tiesAgree && (down ? EdgeMeetsPixelCentre(y[0], x[0], y[1], x[1]) ||
                                      EdgeMeetsPixelCentre(y[3], x[3], y[2], x[2])
                                : EdgeMeetsPixelCentre(x[0], y[0], x[1], y[1]) ||
                                      EdgeMeetsPixelCentre(x[3], y[3], x[2], y[2])))
            return false;
        const uint32_t base = static_cast<uint32_t>(m_lineVertices.size() / stride);
        for (int k = 0; k < 4; ++k) {
            const size_t at = m_lineVertices.size();
            m_lineVertices.insert(m_lineVertices.end(), first, first + stride);
            // Direct3D's pixel centres sit half a pixel before the window's,
            // which the grid takes off: the corner is the grid point itself.
            const float c[2] = {static_cast<float>(x[k]) / kSubpixels, static_cast<float>(y[k]) / kSubpixels};
            std::memcpy(&m_lineVertices[at], c, sizeof(c));
        }
        // Culling keeps the quads (lines are never culled): clockwise on the
        // screen (y down) when the cross product is positive.
        const DWORD cull = m_rs[D3DRS_CULLMODE];
        const int64_t cross = static_cast<int64_t>(x[1] - x[0]) * (y[2] - y[0]) -
                              static_cast<int64_t>(y[1] - y[0]) * (x[2] - x[0]);
        const bool flip = (cull == D3DCULL_CCW && cross < 0) || (cull == D3DCULL_CW && cross > 0);
        static const uint32_t kKeep[6] = {0, 1, 2, 0, 2, 3}, kFlip[6] = {0, 2, 1, 0, 3, 2};
        for (uint32_t k : flip ? kFlip : kKeep)
            m_lineIndices.push_back(base + k);
    }
    return true;
}
