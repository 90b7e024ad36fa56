/*
 * Draws the overview texture as one screen quad and puts small square markers for moving objects
 * on top. The view rotation is applied twice, by choosing texture coordinates for the quad and by
 * turning cell coordinates for the markers, and the two must agree or markers leave their place on
 * the map. Marker positions come from callbacks held in one shared set, asked again at each draw
 * with markers. The viewport is saved before drawing and restored after it.
 */
#include "world/overview_draw.h"

#include <algorithm>

#include "graphics/draw2d.h"
#include "graphics/text_renderer.h"
#include "world/land.h"
#include "world/overview_map.h"

namespace {

// About half a texel in from each edge of a 256-texel texture (0.002 * 256 = 0.512), so filtering
// does not reach past the border.
constexpr float kLo = 0.002f, kHi = 0.998f;
// One row per rotation, corners in triangle-strip order. In row 1 the top edge has u at kHi and v
// rising to the right, so map x = 255 lies on top, matching case 1 of OverviewMarkerCentre.
constexpr OverviewUv kUv[4][4] = {
    {{kLo, kLo}, {kHi, kLo}, {kLo, kHi}, {kHi, kHi}},
    {{kHi, kLo}, {kHi, kHi}, {kLo, kLo}, {kLo, kHi}},
    {{kHi, kHi}, {kLo, kHi}, {kHi, kLo}, {kLo, kLo}},
    {{kLo, kHi}, {kLo, kLo}, {kHi, kHi}, {kHi, kLo}},
};

// A 6 x 6 marker: the filled square, then its outline.
void DrawMarker(IDirect3DDevice9* device, int sx, int sy, uint32_t fill, uint32_t outline)
{
    const float l = static_cast<float>(sx - 3), t = static_cast<float>(sy - 3);
    const float r = static_cast<float>(sx + 3), b = static_cast<float>(sy + 3);
    const ColourVertex2D quad[4] = {
        {l, t, 0.0f, 1.0f, fill}, {r, t, 0.0f, 1.0f, fill}, {l, b, 0.0f, 1.0f, fill}, {r, b, 0.0f, 1.0f, fill}};
    device->SetFVF(FVF_COLOUR_2D);
    device->SetTexture(0, nullptr);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
    // A line strip needs the corners in perimeter order, unlike the quad above, and the first one
    // again to close the square: 5 points, 4 lines.
    const ColourVertex2D line[5] = {{l, t, 0.0f, 1.0f, outline},
                                    {r, t, 0.0f, 1.0f, outline},
                                    {r, b, 0.0f, 1.0f, outline},
                                    {l, b, 0.0f, 1.0f, outline},
                                    {l, t, 0.0f, 1.0f, outline}};
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, line, sizeof line[0]);
}

void DrawMarkers(IDirect3DDevice9* device, OverviewMarkerSource source, int rotation, int x, int y, int width,
                 int height, uint32_t fill, uint32_t errorFill, uint32_t outline, bool clampToMap)
{
    if (!source)
        return;
    OverviewMarker markers[OVERVIEW_MARKER_LIMIT];
    // The count comes from a callback, so it is clamped to the array before the loop reads it. The
    // array is not initialised; a source must fill each entry it counts.
    const int count = std::clamp(source(markers, OVERVIEW_MARKER_LIMIT), 0, OVERVIEW_MARKER_LIMIT);
    for (int i = 0; i < count; ++i) {
        const OverviewMarker& m = markers[i];
        // Despite its name the flag skips markers outside cells 0..255 and does not move them to
        // the edge.
        if (clampToMap && (m.x < 0 || m.x > 255 || m.y < 0 || m.y > 255))
            continue;
        int sx, sy;
        OverviewMarkerCentre(m.x, m.y, rotation, x, y, width, height, &sx, &sy);
        DrawMarker(device, sx, sy, m.error ? errorFill : fill, outline);
    }
}

}  // namespace

// The set is created on the first call with null sources, which DrawMarkers passes over. Owners
// register by assigning to the returned reference.
OverviewMarkerSources& GetOverviewMarkerSources()
{
    static OverviewMarkerSources sources;
    return sources;
}

// The mask wraps the rotation into 0..3, so 5 gives row 1 and -1 gives row 3. The result points at
// four corners of a constant table.
const OverviewUv* OverviewQuadUv(int rotation) { return kUv[rotation & 3]; }

// Turns the cell within the 256 x 256 map first, then scales it to the rectangle and rounds. Cell
// (10, 20) at rotation 1 becomes (20, 245); in a 128 x 128 rectangle that is x + 10, y + 123.
void OverviewMarkerCentre(int cx, int cy, int rotation, int x, int y, int width, int height, int* sx, int* sy)
{
    int vx = cx, vy = cy;
    switch (rotation & 3) {
    case 1:
        vx = cy;
        vy = 255 - cx;
        break;
    case 2:
        vx = 255 - cx;
        vy = 255 - cy;
        break;
    case 3:
        vx = 255 - cy;
        vy = cx;
        break;
    default:
        break;
    }
    *sx = x + static_cast<int>(static_cast<float>(vx) * static_cast<float>(width) / 256.0f + 0.5f);
    *sy = y + static_cast<int>(static_cast<float>(vy) * static_cast<float>(height) / 256.0f + 0.5f);
}

void DrawLand(int alpha, CLand* land, int rotation, int x, int y, int width, int height, int markers)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device || !land || !land->m_pOverviewTexture)
        return;
    // Blending is set up here only for an alpha other than 255, but the end of the function
    // switches it off in either case, so a caller that needs it on must set it again.
    if (alpha != 255) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    D3DVIEWPORT9 saved{};
    device->GetViewport(&saved);
    // Negative values are raised to 0 because the viewport fields are unsigned and would wrap to
    // huge numbers.
    D3DVIEWPORT9 area{static_cast<DWORD>(std::max(0, x)), static_cast<DWORD>(std::max(0, y)),
                      static_cast<DWORD>(std::max(0, width)), static_cast<DWORD>(std::max(0, height)), 0.0f, 1.0f};
    device->SetViewport(&area);
    // White leaves the texture's colours unchanged under the modulate stages below, so only the
    // alpha takes effect: 128 gives 0x80FFFFFF. The clamp keeps larger values from losing bits in
    // the shift.
    const D3DCOLOR colour = (static_cast<DWORD>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFF;
    const OverviewUv* uv = OverviewQuadUv(rotation);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fr = static_cast<float>(x + width), fb = static_cast<float>(y + height);
    const TexturedVertex2D quad[4] = {
        {fx, fy, 0.0f, 1.0f, colour, uv[0].u, uv[0].v},
        {fr, fy, 0.0f, 1.0f, colour, uv[1].u, uv[1].v},
        {fx, fb, 0.0f, 1.0f, colour, uv[2].u, uv[2].v},
        {fr, fb, 0.0f, 1.0f, colour, uv[3].u, uv[3].v},
    };
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTexture(0, land->m_pOverviewTexture);
    device->SetFVF(FVF_TEXTURED_2D);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
    // Unbinding makes the device give up its reference to the overview texture.
    device->SetTexture(0, nullptr);
    if (markers) {
        const OverviewColours& c = g_OverviewColours;
        const OverviewMarkerSources& s = GetOverviewMarkerSources();
        // Later groups cover earlier ones, so edge trains end on top. Only the trains in service
        // pass a separate error colour; for the other groups the error mark changes nothing.
        DrawMarkers(device, s.containerShips, rotation, x, y, width, height, c.shipMark, c.shipMark, c.shipShadow,
                    false);
        DrawMarkers(device, s.trains, rotation, x, y, width, height, c.trainMark, c.trainErrorMark, c.trainShadow,
                    false);
        DrawMarkers(device, s.jets, rotation, x, y, width, height, c.ambientMark, c.ambientMark, c.ambientShadow,
                    false);
        DrawMarkers(device, s.edgeTrains, rotation, x, y, width, height, c.trainMark, c.trainMark, c.trainShadow,
                    true);
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetViewport(&saved);
}

void DrawLandWithFlag(int alpha, CLand* land, int rotation, int x, int y, int width, int height)
{
    DrawLand(alpha, land, rotation, x, y, width, height, 1);
}
