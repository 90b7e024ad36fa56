// Sprite quads of the piece drawing: the piece quad, the night glow and the
// night lights of a structure, the tinted quad.
#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "graphics/time_of_day.h"
#include "mapview/iso_view.h"
#include "world/cell_map.h"
#include "world/env_layer.h"
#include "world/piece_type_table.h"
#include "world/track_pieces.h"

// The offsets are subtracted from the structure's position, so positive values move a light left
// and up. Rows 0, 1 and 3 hold ten points and row 2 holds nine; reading stops at the first (999,
// 999), so unused slots must keep that pair or a stray glow is drawn.
const int16_t g_NightLightPoints[4][11][2] = {
    {{-41, 64}, {1, 52}, {-67, 20}, {-93, 49}, {-29, 80}, {35, -195}, {-30, -243}, {-90, 1}, {-90, -61},
     {-90, -123}, {999, 999}},
    {{43, 45}, {76, 32}, {34, 11}, {-9, 53}, {32, 72}, {-21, -233}, {-61, -197}, {58, -5}, {58, -67},
     {58, -129}, {999, 999}},
    {{-14, 10}, {36, 15}, {-25, -18}, {-52, 12}, {11, 41}, {-89, -170}, {-47, -35}, {-47, -97}, {-47, -159},
     {999, 999}, {999, 999}},
    {{-36, 24}, {17, 2}, {-25, -20}, {-67, 26}, {-28, 45}, {27, -146}, {72, -200}, {0, -36}, {0, -98},
     {0, -160}, {999, 999}},
};

namespace {

struct QuadUV {
    float u0, v0, u1, v1;
};
constexpr QuadUV kWholeTexture = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr int CRANE_QUAD_SIZE = 64;

// One quad as a strip: top-left, top-right, bottom-left, bottom-right.
void DrawQuad(IDirect3DDevice9* dev, IDirect3DTexture9* texture, float x0, float y0, float x1, float y1,
              D3DCOLOR colour, const QuadUV& uv)
{
    const IsoSpriteVertex v[4] = {
        {x0, y0, 0.0f, 1.0f, colour, uv.u0, uv.v0},
        {x1, y0, 0.0f, 1.0f, colour, uv.u1, uv.v0},
        {x0, y1, 0.0f, 1.0f, colour, uv.u0, uv.v1},
        {x1, y1, 0.0f, 1.0f, colour, uv.u1, uv.v1},
    };
    // Blending is left on after the draw; a caller that wants it off, such as BuildPieceQuad, has
    // to switch it off itself.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetFVF(ISO_SPRITE_FVF);
    if (texture)
        dev->SetTexture(0, texture);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
}

}  // namespace

IDirect3DDevice9* GetIsoSpriteDevice() { return g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr; }

// The curve repeats in each night hour instead of running once through the night: from 0 at minute
// 0 up to 238 at minute 14, full from 15 to 49, then down towards the next hour.
int NightGlowBrightness(int hour, int minute)
{
    if (!(hour >= 19 || hour <= 4))
        return -1;
    if (minute < 15)
        return 17 * minute;
    if (minute < 50)
        return 255;
    // The mask acts as a subtraction of 1024: minute 50 gives 50 * 25 = 1250, kept as 226, and
    // minute 59 gives 41 * 25 = 1025, kept as 1. Each minute between them loses 25.
    return ((50 - minute % 50) * 25) & 0xFF;
}

void BuildPieceQuad(int code, int subtype, int variant, int selector, float sx, float sy, float width,
                    float height, float scale, D3DCOLOR colour)
{
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    const CPieceTypeTable* table = g_PieceTypeTable;
    if (!dev || !table)
        return;
    IDirect3DTexture9* texture = GetPieceTexture(table, code, subtype, variant, 0, selector);
    QuadUV uv = kWholeTexture;
    if (HasPieceAltGroup(table, code, subtype) || (GetPieceFlags(table, code, subtype) & PIECE_FLAG_LARGE)) {
        const int tw = GetPieceTextureWidth(table, code, subtype, variant);
        const int th = GetPieceTextureHeight(table, code, subtype, variant);
        const PieceTypeRecord* record = table->GetRecord(code, subtype);
        // With a side below 8 pixels the whole-number division by 8 further down would give a
        // divisor of 0. Such a texture, or a piece without a record, keeps the whole-texture
        // rectangle.
        if (record && tw >= 8 && th >= 8) {
            // The record's own atlas offsets: one picture for kind 1, two by
            // parity for kind 2; a track piece of kind 0 takes the record of
            // the piece turned by the variant.
            int index = variant & 3;
            if (record->variantKind == 1) {
                index = 0;
            } else if (record->variantKind == 2) {
                index = variant & 1;
            } else if (record->variantKind == 0) {
                // For a rail piece the variant already selects the turned record, so it must not
                // pick the index as well. When the table has no record for the turned code, the
                // piece's own record stays in use.
                index = 0;
                if (code == CELL_RAIL)
                    if (const PieceTypeRecord* turned = table->GetRecord(code, RotatePieceCode(subtype, variant)))
                        record = turned;
            }
            uv.u0 = record->u[index];
            uv.v0 = record->v[index];
            // The rectangle is measured with the unscaled size, so `scale` stretches the quad
            // without showing more of the atlas. A width of 64 in a 256-pixel texture spans 64 /
            // 32 / 8 = 0.25; a texture side that is not a multiple of 8 counts as rounded down to
            // one.
            uv.u1 = uv.u0 + width / float(tw / 8) / 8.0f;
            uv.v1 = uv.v0 + height / float(th / 8) / 8.0f;
        }
    }
    DrawQuad(dev, texture, sx, sy, sx + width * scale, sy + height * scale, colour, uv);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DrawNightGlow(float x, float y, float scale)
{
    const int brightness = NightGlowBrightness(g_Calendar.hour, g_iGameMinute);
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (brightness < 0 || !dev)
        return;
    IDirect3DTexture9* texture =
        g_PieceTypeTable ? GetPieceTexture(g_PieceTypeTable, ISO_GLOW_CODE, ISO_GLOW_SUBTYPE, 0, 0, 0) : nullptr;
    const DWORD b = DWORD(brightness);
    // Both blend factors are ONE, so the glow fades through its colour channels and not through
    // alpha, which stays full.
    const D3DCOLOR colour = 0xFF000000u | (b << 16) | (b << 8) | b;
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    const IsoSpriteVertex v[4] = {
        {x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f},
        {x + 8.0f * scale, y, 0.0f, 1.0f, colour, 1.0f, 0.0f},
        {x, y + 8.0f * scale, 0.0f, 1.0f, colour, 0.0f, 1.0f},
        {x + 8.0f * scale, y + 8.0f * scale, 0.0f, 1.0f, colour, 1.0f, 1.0f},
    };
    dev->SetFVF(ISO_SPRITE_FVF);
    if (texture)
        dev->SetTexture(0, texture);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
    // Puts back the factors of ordinary transparency, so that later quads that do not set their
    // own are not added to the picture. Blending itself stays enabled.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void DrawStructureNightLights(int delta, float x, float y, float scale)
{
    // Without a view the delta alone picks the row; adding 4 before the second remainder makes a
    // negative one positive, so -1 reads row 3.
    const int r = g_IsoView ? g_IsoView->GetRelativeRotation(delta) : ((delta % 4) + 4) % 4;
    for (const auto& p : g_NightLightPoints[r]) {
        if (p[0] == 999 && p[1] == 999)
            break;
        // Each scaled offset is cut to whole pixels before the subtraction. At scale 0.5 the first
        // point of row 0, (-41, 64), gives -20 and 164, so its glow stands at x + 20, y - 164.
        DrawNightGlow(x - float(static_cast<int>(scale * float(p[0]))),
                      y - float(static_cast<int>(scale * float(p[1] + 264))), scale);
    }
}

void DrawCraneQuad(int index, float x, float y, float scale)
{
    // Has to come before the texture is fetched, so that the quad shows the refreshed picture.
    UpdateCraneDirections();
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    IDirect3DTexture9* texture = GetCraneTexture(index);
    if (!dev || !texture)
        return;
    const D3DCOLOR colour = g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colColour : 0xFFFFFFFFu;
    const float size = float(CRANE_QUAD_SIZE) * scale;
    DrawQuad(dev, texture, x, y, x + size, y + size, colour, kWholeTexture);
}

void DrawTintedQuad(int kind, IDirect3DTexture9* texture, float x, float y, float width, float height,
                    float scale)
{
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!dev)
        return;
    // The values are ARGB: alpha B0 is 176 of 255, about 69 per cent cover. Kind 5 has no case of
    // its own and takes the translucent white.
    D3DCOLOR colour;
    switch (kind) {
    case 1: colour = 0xB0FF8080u; break;
    case 2: colour = 0xB0000000u; break;
    case 3: colour = 0xB0FFFF00u; break;
    case 4: colour = 0xB00000FFu; break;
    case 6: colour = 0xFFFFFFFFu; break;
    default: colour = 0xB0FFFFFFu; break;
    }
    DrawQuad(dev, texture, x, y, x + width * scale, y + height * scale, colour, kWholeTexture);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DrawPositionFlags(const PositionFlagRecord& flags, IDirect3DTexture9* texture)
{
    const CIsoView* view = g_IsoView;
    if (!view)
        return;
    const int rotation = view->GetRotation() & 3;
    const float zoom = view->GetZoom();
    int scrollX = 0, scrollY = 0;
    view->GetScroll(&scrollX, &scrollY);
    // At zoom 1 and level 2 this is 19 + 66 = 85 pixels. The record has a single level, so both
    // points are raised by the cell's level too.
    const float drop = 19.0f * zoom + float(view->GetZoomedLevelHeight(flags.level));
    const struct {
        int kind;
        float x, y;
    } marks[3] = {
        {3, float(flags.cellX), float(flags.cellY)},
        {4, float(flags.aX) / 32.0f, float(flags.aY) / 32.0f},
        {1, float(flags.bX) / 32.0f, float(flags.bY) / 32.0f},
    };
    // ProjectX and ProjectY already include the zoom, so the scroll is subtracted as zoomed
    // pixels. Where quads overlap, point b covers point a, and both cover the cell mark. A stored
    // coordinate of 80 is cell 2.5.
    for (const auto& m : marks) {
        const float sx = float(view->ProjectX(rotation, m.x, m.y) - scrollX);
        const float sy = float(view->ProjectY(rotation, m.x, m.y) - scrollY) - drop;
        DrawTintedQuad(m.kind, texture, sx, sy, 64.0f, 64.0f, zoom);
    }
}
