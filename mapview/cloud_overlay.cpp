/*
 * Builds each cloud of the land as a four-vertex strip in screen pixels and draws the strips over
 * the main view. The drawing method packs rotation, zoom, viewport, scroll and colour key into one
 * state record, and the quad builder computes from that record and the cloud alone, without
 * touching the device. A quad passes through four stages: footprint corners in page pixels, a turn
 * about the centre, an offset along the path, then zoom and scroll. Clouds the builder refuses are
 * skipped.
 */
#include "mapview/cloud_overlay.h"

#include <cmath>

#include "graphics/d3d_device.h"
#include "mapview/map_view.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

// Footprint corner taken for each quad vertex, per view rotation.
constexpr int kCornerOrder[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
constexpr float kPageWidth = 16128.0f;
constexpr float kPageHeight = 11264.0f;

}  // namespace

float CloudFadeFactor(float zoom)
{
    // A zoom of 1 gives 1.25, cut to 1; zoom 2 gives 0.625; from zoom 6.25 up the result stays at
    // 0.2.
    float d = zoom > 0.0f ? 1.0f / (zoom * 0.8f) : 1.0f;
    if (d < 0.2f)
        d = 0.2f;
    if (d > 1.0f)
        d = 1.0f;
    return d;
}

BOOL BuildCloudQuad(const LandEffectRecord& cloud, const CloudViewState& view, CloudVertex out[4])
{
    // Written as !(zoom > 0) so that NaN is refused too; the zoom is a divisor further down.
    if (cloud.width <= 0 || cloud.height <= 0 || !(view.zoom > 0.0f))
        return FALSE;
    const int rot = view.rotation & 3;
    const float w = float(cloud.width), h = float(cloud.height);
    const float foot[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        const float cx = foot[kCornerOrder[rot][i]][0], cy = foot[kCornerOrder[rot][i]][1];
        // For a 1 x 1 footprint in rotation 0 the vertices are (26, 0), (64, 19), (1, 25) and (39,
        // 44).
        px[i] = 38.0f * cx - 25.0f * cy + 26.0f;
        py[i] = 19.0f * cx + 25.0f * cy;
    }

    const float limit = cloud.pathLength;
    // A path of length 0 leaves the cloud at its start point and start angle instead of dividing
    // by zero.
    const float t = limit != 0.0f ? cloud.progress / limit : 0.0f;
    const float angle = limit != 0.0f ? cloud.startAngle + (cloud.endAngle - cloud.startAngle) * cloud.progress / limit
                                      : cloud.startAngle;

    // Turned about the centre inside the isometric plane: the two diagonals
    // of the footprint have different screen lengths, q is their ratio.
    const float ccx = (px[0] + px[3]) * 0.5f, ccy = (py[0] + py[3]) * 0.5f;
    const float d03 = std::hypot(px[0] - px[3], py[0] - py[3]);
    const float d12 = std::hypot(px[2] - px[1], py[2] - py[1]);
    if (!(d03 > 0.0f) || !(d12 > 0.0f))
        return FALSE;
    // Both lengths were tested above because q is a divisor below as well as a factor.
    const float q = d12 / d03;
    const float c = std::cos(angle), s = std::sin(angle);
    float rx[4], ry[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = px[i] - ccx, dy = py[i] - ccy;
        if (i == 0 || i == 3) {
            rx[i] = ccx + dx * c - q * dy * s;
            ry[i] = ccy + dy * c + q * q * dx * s;
        } else {
            rx[i] = ccx + dx * c - dy * s / q;
            ry[i] = ccy + dy * c + dx * s / (q * q);
        }
    }

    // Path position in view cells, then on the page; the layer scrolls by
    // 1 / scale of the view's scroll and stays centred on the page.
    const float scale = cloud.scale >= 1.0f ? cloud.scale : 1.0f;
    int sx = 0, sy = 0, ex = 0, ey = 0;
    // Cells are scaled before the rotation, and the fraction is cut off by the int conversion.
    g_RotateViewCoord[rot](int(float(cloud.startX) * scale), int(float(cloud.startY) * scale), &sx, &sy);
    g_RotateViewCoord[rot](int(float(cloud.endX) * scale), int(float(cloud.endY) * scale), &ex, &ey);
    const float psx = float(CellBoxPageX(sx, sy)), psy = float(CellBoxPageY(sx, sy));
    const float pex = float(CellBoxPageX(ex, ey)), pey = float(CellBoxPageY(ex, ey));
    const float pageX = psx + (pex - psx) * t, pageY = psy + (pey - psy) * t;
    const float z = view.zoom;
    // The zoom cancels out, leaving half of what the page loses at 1 / scale: scale 1 gives 0,
    // scale 2 gives 4032 across.
    const float centreX = float(int((kPageWidth * z - kPageWidth * z / scale) * 0.5f / z));
    const float centreY = float(int((kPageHeight * z - kPageHeight * z / scale) * 0.5f / z));

    const float fade = CloudFadeFactor(z);
    const DWORD alpha = DWORD(fade * float(cloud.fadeAlpha) * float(cloud.opacity) / 255.0f);
    const DWORD ka = view.key >> 24;
    // The stronger the key's alpha, the more of its colour is taken away from white: key
    // 0x80FF0000 gives red 127 and leaves green and blue at 255.
    auto shadow = [&](int shift) { return 255u - ((view.key >> shift) & 0xFF) * ka / 255u; };
    const D3DCOLOR colour = D3DCOLOR_ARGB(alpha, shadow(16), shadow(8), shadow(0));

    static const float kUv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        out[i].x = float(view.viewportX) + (pageX + rx[i] - centreX) * z - float(view.scrollX) / scale;
        out[i].y = float(view.viewportY) + (pageY + ry[i] - centreY) * z - float(view.scrollY) / scale;
        out[i].z = 0.0f;
        out[i].rhw = 1.0f;
        out[i].diffuse = colour;
        out[i].u = kUv[i][0];
        out[i].v = kUv[i][1];
    }
    return TRUE;
}

void CMapView::DrawCloudOverlay()
{
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || !m_pLand || m_pView != &m_MainView || m_pLand->m_Clouds.m_Effects.empty())
        return;
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetFVF(CLOUD_VERTEX_FVF);
    dev->SetTexture(1, nullptr);
    const CloudViewState state{m_iRotation,         m_fZoom,         int(m_pView->viewport.X), int(m_pView->viewport.Y),
                               m_pView->scrollX,    m_pView->scrollY, m_colKey};
    const CCloudLayer& clouds = m_pLand->m_Clouds;
    CloudVertex quad[4];
    for (const auto& cloud : clouds.m_Effects) {
        if (!cloud || !BuildCloudQuad(*cloud, state, quad))
            continue;
        // An image number outside 0..2 binds no texture, so the picture of the cloud before is not
        // reused.
        IDirect3DTexture9* texture = cloud->image >= 0 && cloud->image <= 2 ? clouds.m_pTexture[cloud->image] : nullptr;
        dev->SetTexture(0, texture);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(CloudVertex));
    }
    // Blend factors, cull mode, vertex format and textures stay as set here; drawing that follows
    // cannot count on their earlier values.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
