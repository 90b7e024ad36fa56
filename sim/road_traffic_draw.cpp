// Road traffic drawing: the vehicles of a road cell and its junction light
// as screen-aligned sprites, drawn while the map drawer walks the cells back
// to front. Each part of a vehicle is drawn by the cell it lies in.
#include <algorithm>

#include "core/engine.h"
#include "graphics/time_of_day.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "platform/d3d9/d3d9.h"
#include "sim/road_sprites.h"
#include "sim/road_traffic.h"
#include "sim/road_traffic_draw.h"
#include "sim/road_vehicles.h"

namespace {

// Masking also wraps negative differences: -1 gives 3, where the remainder operator would give -1.
constexpr int Mod4(int v) { return v & 3; }

// The four sprite tables by cell shape, each row the sprites of steps 0..7
// (straight cells 0..6), built from the movement sequences and the cells'
// exits.
struct RoadSpriteTables {
    // The row is h + 4 * o, exit heading and orientation as seen in the view. Curves use the same
    // row rule.
    int16_t straight[16][7];
    int16_t curve[16][8];
    // The row is 3 * (e + 4 * o) + turn with e the entry side, so 4 sides, 4 orientations and 3
    // turns make 48 rows. The crossroads table below needs no orientation: 3 * e + turn, 12 rows.
    int16_t tee[48][8];
    int16_t cross[12][8];
};

constexpr RoadSpriteTables BuildTables()
{
    RoadSpriteTables t{};
    // A side of -1 marks a movement the cell does not allow and fills its row with -1, which the
    // drawing skips.
    auto fill = [](int16_t* row, int columns, int side, int turn) {
        for (int k = 0; k < columns; ++k)
            row[k] = side < 0 ? int16_t(-1) : int16_t(g_RoadMoveSequences[side][turn][k]);
    };
    for (int h = 0; h < 4; ++h) {
        for (int o = 0; o < 4; ++o) {
            // A vehicle heading east (1) comes in by the west side (3).
            const int side = Mod4(h + 2);
            fill(t.straight[h + 4 * o], 7, RoadSideOpen(ROAD_STRAIGHT, o, side) ? side : -1, 0);
            // A curve row is keyed by the way out, so the four entry sides are tried for the one
            // that leaves by heading h. Without a match the row stays empty.
            int entry = -1, turn = 0;
            for (int e = 0; e < 4; ++e) {
                const RoadExit x = GetRoadExit(ROAD_CURVE, o, e, 0);
                if (x.heading == h) {
                    entry = e;
                    turn = x.turn;
                }
            }
            fill(t.curve[h + 4 * o], 8, entry, turn);
        }
    }
    for (int e = 0; e < 4; ++e) {
        for (int o = 0; o < 4; ++o)
            for (int turn = 0; turn < 3; ++turn) {
                // A T-junction offers up to two ways out of an entry side, asked for by the last
                // argument 0 or 1; a turn gets sprites if either of them makes it.
                const bool has = RoadSideOpen(ROAD_T_JUNCTION, o, e) &&
                                 (GetRoadExit(ROAD_T_JUNCTION, o, e, 0).turn == turn ||
                                  GetRoadExit(ROAD_T_JUNCTION, o, e, 1).turn == turn);
                fill(t.tee[3 * (e + 4 * o) + turn], 8, has ? e : -1, turn);
            }
        for (int turn = 0; turn < 3; ++turn)
            fill(t.cross[3 * e + turn], 8, e, turn);
    }
    return t;
}

constexpr RoadSpriteTables kTables = BuildTables();

// Without a map view the world is drawn unrotated, and without a time-of-day colour the sprites
// are plain white with no night mask.
int ViewRotation() { return g_MapView ? (g_MapView->m_iRotation & 3) : 0; }

D3DCOLOR LightColour() { return g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colColour : 0xFFFFFFFFu; }
int BlendValue() { return g_pTimeOfDayColour ? g_pTimeOfDayColour->m_byBlend : 0; }
// The value fills alpha, red, green and blue alike: 128 gives 0x80808080.
D3DCOLOR Grey(int v)
{
    const DWORD g = DWORD(v) & 0xFFu;
    return (g << 24) | (g << 16) | (g << 8) | g;
}

}  // namespace

// Turns world headings into view terms, then looks the sprite up by shape; -1 means nothing to
// draw. Straights and curves go by exit heading, junctions by entry side and turn. At rotation 0 a
// vehicle heading east (1) straight over a crossroads enters by side 3, so it reads row 9, and
// step 1 gives sprite 4.
int16_t RoadSpriteFor(int shape, int orientation, int rotation, int heading, int exitHeading, int turn, int step)
{
    if (step < 0 || turn < 0 || turn > 2)
        return -1;
    const int r = rotation & 3;
    switch (shape) {
    case ROAD_STRAIGHT:
        // Rotation is taken from a straight's orientation but added to a curve's or T's: with exit
        // heading 0, orientation 1 and rotation 1, a straight reads row 3 and a curve row 3 + 4 *
        // 2 = 11. Straight rows have only 7 steps, hence the lower limit.
        return step < 7 ? kTables.straight[Mod4(exitHeading - r) + 4 * Mod4(orientation - r)][step] : -1;
    case ROAD_CURVE:
        return step < 8 ? kTables.curve[Mod4(exitHeading - r) + 4 * Mod4(orientation + r)][step] : -1;
    case ROAD_T_JUNCTION:
        return step < 8 ? kTables.tee[3 * (Mod4(heading + 2 - r) + 4 * Mod4(orientation + r)) + turn][step] : -1;
    case ROAD_CROSSROADS: return step < 8 ? kTables.cross[3 * Mod4(heading + 2 - r) + turn][step] : -1;
    default: return -1;
    }
}

void BuildRoadSpriteQuad(IsoSpriteVertex v[4], float sx, float sy, float zoom, float u0, float v0, float du, float dv,
                         D3DCOLOR colour)
{
    const float side = float(ROAD_SPRITE_PIXELS) * zoom;
    // The half pixel lines texels up with Direct3D 9's pixel centres. At zoom 1 and screen point
    // (100, 200) the quad runs from (99.5, 180.5) to (163.5, 244.5).
    const float left = sx - 0.5f, top = sy - float(ROAD_SPRITE_HEADROOM) * zoom - 0.5f;
    // Corners go top left, top right, bottom left, bottom right, the order a two-triangle strip
    // needs.
    const float xs[4] = {left, left + side, left, left + side};
    const float ys[4] = {top, top, top + side, top + side};
    const float us[4] = {u0, u0 + du, u0, u0 + du};
    const float vs[4] = {v0, v0, v0 + dv, v0 + dv};
    for (int i = 0; i < 4; ++i)
        v[i] = IsoSpriteVertex{xs[i], ys[i], 1.0f, 1.0f, colour, us[i], vs[i]};
}

int16_t CRoadTraffic::ChooseSprite(const RoadCell* cell, const RoadLink* link) const
{
    // A part that has reached its step count in this cell is not drawn here.
    if (link->m_byStep >= link->m_bySteps)
        return -1;
    return RoadSpriteFor(cell->m_byShape, cell->m_byOrient, ViewRotation(), link->m_byHeading, link->m_byExitHeading,
                         link->m_iTurn, link->m_byStep);
}

void CRoadTraffic::DrawRoadCell(int x, int y, int layer, int sx, int sy, uint8_t crossingState, float zoom)
{
    RoadCell* cell = GetCell(layer, x, y);
    if (!cell || cell->m_byKind != ROAD_CELL_KIND)
        return;
    for (const RoadLink* link = cell->m_pHead; link; link = link->m_pNext) {
        const int sprite = ChooseSprite(cell, link);
        if (sprite >= 0)
            DrawVehicleSprite(sprite, link->m_iSheet, sx, sy, zoom);
    }
    // The light comes after the vehicles, so it lies over them.
    DrawJunctionLight(cell, sx, sy, zoom);
    // The state passed in is kept for the vehicles; CRoadTraffic::Step sets it back to open after
    // moving them.
    if (cell->m_bCrossing)
        cell->m_byCrossingState = crossingState;
}

void CRoadTraffic::DrawVehicleSprite(int sprite, int sheet, int sx, int sy, float zoom)
{
    if (!m_pDevice || sprite < 0 || sheet < 0 || sheet > 3 || !m_apTexture[sheet])
        return;
    constexpr float kCell = 1.0f / ROAD_SHEET_COLUMNS;
    IsoSpriteVertex v[4];
    // Sprite 19 lies in column 3, row 2, so its corner is at u 0.375, v 0.25.
    BuildRoadSpriteQuad(v, float(sx), float(sy), zoom, float(sprite % ROAD_SHEET_COLUMNS) * kCell,
                        float(sprite / ROAD_SHEET_COLUMNS) * kCell, kCell, kCell, LightColour());
    m_pDevice->SetFVF(ISO_SPRITE_FVF);
    m_pDevice->SetTexture(0, m_apTexture[sheet]);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
    const int blend = BlendValue();
    // The mask is drawn with the same quad and texture coordinates, so its sprites must lie where
    // the sheet's do.
    IDirect3DTexture9* mask = m_apTexture[sheet < 2 ? 4 : 5];
    if (blend == 0 || !mask)
        return;
    for (IsoSpriteVertex& vertex : v)
        vertex.colour = Grey(blend);
    m_pDevice->SetTexture(0, mask);
    // Adding source to target lets the mask only brighten, and its black parts change nothing. The
    // alpha blending set afterwards must be restored for the sprites that follow.
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// An odd rotation swaps the two roads on screen, so flag 1 at rotation 1 shows as phase 0.
int RoadShownPhase(int northFlag, int rotation)
{
    const int phase = northFlag ? 1 : 0;
    return (rotation & 1) ? 1 - phase : phase;
}

// Lamps keep at least half brightness by day: a blend of 0 gives 128, one of 200 stays 200.
D3DCOLOR RoadLampColour(int blend) { return Grey(std::max(blend, 128)); }

int RoadLightPost(int shape, int q)
{
    if (shape == ROAD_T_JUNCTION)
        return g_RoadLightPostT[q & 3];
    return shape == ROAD_CROSSROADS ? ROAD_LIGHT_POST_CROSS : -1;
}

int RoadLightLamp(int phase, int shape, int q)
{
    if (shape == ROAD_T_JUNCTION)
        return g_RoadLampT[phase ? 1 : 0][q & 3];
    return shape == ROAD_CROSSROADS ? g_RoadLampCross[phase ? 1 : 0] : -1;
}

void CRoadTraffic::DrawJunctionLight(const RoadCell* cell, int sx, int sy, float zoom)
{
    const int r = ViewRotation();
    // Orientation is turned the same way as for a T's vehicle sprites, so post and traffic agree.
    const int q = Mod4(cell->m_byOrient + r);
    const int post = RoadLightPost(cell->m_byShape, q);
    IDirect3DTexture9* texture = m_apTexture[6];
    // Other shapes have no post and stop here, so the lamp number looked up below is never -1.
    if (post < 0 || !m_pDevice || !texture)
        return;
    constexpr float du = 1.0f / ROAD_SHEET_COLUMNS, dv = 1.0f / ROAD_LIGHT_ROWS;
    IsoSpriteVertex v[4];
    BuildRoadSpriteQuad(v, float(sx), float(sy), zoom, float(post % ROAD_SHEET_COLUMNS) * du,
                        float(post / ROAD_SHEET_COLUMNS) * dv, du, dv, LightColour());
    m_pDevice->SetFVF(ISO_SPRITE_FVF);
    m_pDevice->SetTexture(0, texture);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
    // North's flag speaks for the whole junction, as the sides alternate 1, 0, 1, 0 and flip
    // together.
    const int lamp = RoadLightLamp(RoadShownPhase(m_abPhase[0], r), cell->m_byShape, q);
    // The lamp uses the same screen square as the post, so the two sprites fit without an offset;
    // it is added to the picture so that it glows over the post.
    BuildRoadSpriteQuad(v, float(sx), float(sy), zoom, float(lamp % ROAD_SHEET_COLUMNS) * du,
                        float(lamp / ROAD_SHEET_COLUMNS) * dv, du, dv, RoadLampColour(BlendValue()));
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}
