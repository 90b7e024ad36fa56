/*
 * Computes the screen quads and texture coordinates of tile sprites and the colours to tint them
 * with. InitTileQuadStrip sets up a sprite and allocates its vertices, and the build functions
 * then write positions and texture coordinates into a vertex buffer passed by the caller. Each
 * build first refreshes the sprite's size and origin for the view rotation; a footprint of several
 * cells is cut into vertical columns, one quad per call. The type table, the highlight, warm and
 * cool switches and the day colour are shared by all sprites.
 */
#include "world/tile_sprite.h"

#include "graphics/time_of_day.h"
#include "world/piece_type_table.h"

namespace {

const CPieceTypeTable* g_pTypes = nullptr;
int g_bHighlight = 0;
int g_bWarm = 0;
int g_bCool = 0;
DWORD g_DayColour = 0xFFFFFFFFu;

struct ColumnSlice {
    int p;  // first picture pixel
    int w;  // width
    int l;  // screen left
    int d;  // top offset
};

int EntryOfRotation(const TileSprite* s, int rotation)
{
    // The result indexes texU and texV: mode 1 has one entry for all views, mode 2 alternates
    // between two, so rotation 3 uses entry 1. The texture sizes are indexed by the rotation
    // itself instead.
    if (s->rotationMode == 1) return 0;
    if (s->rotationMode == 2) return rotation & 1;
    return rotation & 3;
}

// Picture size for the rotation, the footprint lengths and the origins.
void Prepare(TileSprite* s, int rotation, int* a, int* b)
{
    // Without a type table the size given to InitTileQuadStrip stays in use. The size has to be
    // set before originY is derived from it and before HoldsExactly compares it with the texture.
    if (g_pTypes) {
        s->width = float(GetPieceSpriteWidth(g_pTypes, s->pieceType, s->subtype, rotation));
        s->height = float(GetPieceSpriteHeight(g_pTypes, s->pieceType, s->subtype, rotation));
    }
    *a = (rotation & 1) ? s->B : s->A;
    *b = (rotation & 1) ? s->A : s->B;
    s->originX = -float(*a - 1) * 38.0f;
    s->originY = (s->height / 64.0f - 1.0f) * 64.0f + 19.0f;
}

bool HoldsExactly(const TileSprite* s, int rotation)
{
    int r = rotation & 3;
    return s->texWidth[r] == int(s->width) && s->texHeight[r] == int(s->height);
}

ColumnSlice PlainSlice(int c, int k, int b, bool exact)
{
    // Column k is the one at the corner between the two sides. With k = 1 and b = 2 the exact
    // slices start at 0, 38 and 102 and are 38, 64 and 26 wide, 128 pixels in all. The left offset
    // counts from the x passed for that column, not from the picture's edge. In a larger texture
    // the slices are mostly two pixels wider, so each one overlaps the next.
    int m = c - k;
    if (exact) {
        if (c < k) return {38 * c, 38, 0, 19 * (k - c)};
        if (c == k) return {38 * k, 64, 0, 0};
        return {38 * k + 64 + 26 * (m - 1), 26, 38, 26 * m};
    }
    if (c < k) return {38 * c, 40, 0, 19 * (k - c)};
    if (c == k) return {38 * k, b > 1 ? 66 : 64, 0, 0};
    return {38 * k + 64 + 26 * (m - 1), 28, 38, 26 * m};
}

// The columns of a station's side pieces inside a larger texture. Across
// the first axis each column after the first starts one pixel before its
// cell's top corner (the cell's point + 24). The top corner is where the
// columns of the row behind begin and where the diamond of the cell behind
// begins, and the map draws both after the piece's previous column;
// starting a pixel early the column covers them again in every view
// rotation (in rotations 1 to 3 the ground stands a pixel left of the
// pieces). Across the second axis the last column runs to the picture's
// right edge (38 a + 26 b).
ColumnSlice BuildingSlice(int c, int k, int n, int b, bool exact)
{
    if (exact) return PlainSlice(c, k, b, true);
    int m = c - k;
    if (c == 0 && c < k) return {0, 68, 0, 19 * k};
    if (c > 0 && c < k) return {38 * c + 24, 42, 24, 19 * (k - c)};
    // With b = 1 this is also the last column, and 40 pixels take it just to the picture's edge:
    // for k = 1, 62 + 40 = 102 = 38 * 2 + 26.
    if (c == k && k > 0) return {38 * k + 24, b > 1 ? 42 : 40, 24, 0};
    if (c == k && k == 0) return {0, 28, 0, 0};
    // The next column starts 26 pixels further on, so a width of 29 overlaps it by three.
    if (c < n - 1) return {38 * k + 26 * m, 29, 0, 26 * m};
    return {38 * k + 26 * m, 64, 0, 26 * m};
}

void WriteQuad(TileVertex* q, float left, float top, float right, float bottom, float u0, float v0, float u1, float v1)
{
    // The corners run top left, top right, bottom left, bottom right, the order of a two-triangle
    // strip. The vertex colour is not written and keeps its earlier value.
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        q[i].x = xs[i];
        q[i].y = ys[i];
        q[i].z = 0.0f;
        q[i].rhw = 1.0f;
        q[i].u = us[i];
        q[i].v = vs[i];
    }
}

void BuildColumn(TileSprite* s, TileVertex* verts, int column, int x, int y, int rotation, float scale, bool building)
{
    if (s->kind != 0) return;
    int a, b;
    Prepare(s, rotation, &a, &b);
    int k = a - 1, n = a + b - 1;
    bool exact = HoldsExactly(s, rotation);
    int e = EntryOfRotation(s, rotation);
    float W = s->width, H = s->height;
    float tw = float(s->texWidth[rotation & 3]), th = float(s->texHeight[rotation & 3]);
    // A texture size of zero would otherwise be a divisor below.
    if (tw <= 0) tw = 1;
    if (th <= 0) th = 1;
    // The origin lifts the picture so that its lower part stands on the cell: a height of 128
    // gives originY 83, and the quad starts 83 scaled pixels above y.
    float top0 = float(y) - s->originY * scale;
    TileVertex* q = verts + column * s->vertsPerColumn;
    // A single cell has no neighbouring columns to fit between, so the whole picture goes into one
    // quad.
    if (n < 2) {
        float left = float(x) + s->originX * scale;
        if (exact)
            WriteQuad(q, left, top0, left + W * scale, top0 + H * scale, 0, 0, 1, 1);
        else
            WriteQuad(q, left, top0, left + W * scale, top0 + H * scale, s->texU[e], s->texV[e], s->texU[e] + W / tw,
                      s->texV[e] + H / th);
        return;
    }
    ColumnSlice sl = building ? BuildingSlice(column, k, n, b, exact) : PlainSlice(column, k, b, exact);
    float left = float(x) + float(sl.l) * scale;
    float right = float(x) + float(sl.l + sl.w) * scale;
    float top = top0 + float(sl.d) * scale;
    float bottom = top + H * scale;
    if (exact) {
        float w = W > 0 ? W : 1;
        WriteQuad(q, left, top, right, bottom, float(sl.p) / w, 0, float(sl.p + sl.w) / w, 1);
    } else {
        WriteQuad(q, left, top, right, bottom, s->texU[e] + float(sl.p) / tw, s->texV[e],
                  s->texU[e] + float(sl.p + sl.w) / tw, s->texV[e] + H / th);
    }
}

}  // namespace

void SetTileSpriteTypeTable(const CPieceTypeTable* table) { g_pTypes = table; }

void InitTileQuadStrip(TileSprite* s, int A, int B, int kind, int value, float width, float height)
{
    // Frees the strip of an earlier call, so vertices must be null or come from this function
    // before the first use.
    ReleaseTileQuadStrip(s);
    s->kind = kind;
    // The counts fit triangle strips, where n vertices make n - 2 triangles: 6 give 4, and 4 give
    // 2.
    s->vertsPerColumn = (kind == 1 || kind == 2) ? 6 : 4;
    s->primsPerColumn = (kind == 1 || kind == 2) ? 4 : 2;
    s->A = A < 1 ? 1 : A;
    s->B = B < 1 ? 1 : B;
    s->value = value;
    s->width = width;
    s->height = height;
    s->Am1 = s->A - 1;
    s->Bm1 = s->B - 1;
    // The two sides share the corner column, so lengths 2 and 3 make 4 columns. The clamping above
    // keeps this at 1 or more.
    s->columns = s->A + s->B - 1;
    s->originX = -float(s->A - 1) * 38.0f;
    s->originY = (height / 64.0f - 1.0f) * 64.0f + 19.0f;
    int count = s->columns * s->vertsPerColumn;
    s->vertices = new TileVertex[size_t(count)];
    for (int i = 0; i < count; ++i) s->vertices[i] = TileVertex{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
}

void ReleaseTileQuadStrip(TileSprite* s)
{
    delete[] s->vertices;
    // Resetting the pointer lets a second release or a new InitTileQuadStrip run without deleting
    // the array twice.
    s->vertices = nullptr;
}

void BuildTileQuads(TileSprite* s, TileVertex* verts, int column, int x, int y, int rotation, float scale)
{
    BuildColumn(s, verts, column, x, y, rotation, scale, false);
}

void BuildBuildingTileQuads(TileSprite* s, TileVertex* verts, int column, int x, int y, int rotation, float scale)
{
    BuildColumn(s, verts, column, x, y, rotation, scale, true);
}

void BuildSpriteQuad(int rotation, TileSprite* s, TileVertex* verts, int x, int y, float scale)
{
    if (s->kind != 0) return;
    int a, b;
    Prepare(s, rotation, &a, &b);
    int e = EntryOfRotation(s, rotation);
    float W = s->width, H = s->height;
    float tw = float(s->texWidth[rotation & 3]), th = float(s->texHeight[rotation & 3]);
    // Here x and y are the top left corner of the quad, and the origin is not applied. A texture
    // of unknown size is mapped whole.
    if (HoldsExactly(s, rotation) || tw <= 0 || th <= 0)
        WriteQuad(verts, float(x), float(y), float(x) + W * scale, float(y) + H * scale, 0, 0, 1, 1);
    else
        WriteQuad(verts, float(x), float(y), float(x) + W * scale, float(y) + H * scale, s->texU[e], s->texV[e],
                  s->texU[e] + W / tw, s->texV[e] + H / th);
}

void SetTileHighlight(int on) { g_bHighlight = on ? 1 : 0; }
int GetTileHighlight() { return g_bHighlight; }
void ClearTileHighlight() { g_bHighlight = 0; }
void SetTileWarmMode(int on) { g_bWarm = on ? 1 : 0; }
int GetTileWarmMode() { return g_bWarm; }
void ClearTileWarmMode() { g_bWarm = 0; }
void SetTileCoolMode(int on) { g_bCool = on ? 1 : 0; }
int GetTileCoolMode() { return g_bCool; }
void ClearTileCoolMode() { g_bCool = 0; }

void SetTileDayColour(DWORD argb) { g_DayColour = argb; }
// The time-of-day object takes precedence when it exists, so the colour from SetTileDayColour
// counts only without it.
DWORD GetTileDayColour() { return g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colColour : g_DayColour; }

DWORD GetTileTint(int tintKind, int grey)
{
    switch (tintKind) {
    case 0: {
        DWORD c = GetTileDayColour();
        int a = int(c >> 24), r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        if (g_bWarm) {
            // The limits keep the channels within a byte: red 119 gives 214 + 40 = 254, and from
            // 120 on it is fixed at 255. Warm is tested first, so it wins when both modes are on.
            r = r < 120 ? r * 180 / 100 + 40 : 255;
            g = g < 180 ? g * 120 / 100 + 40 : 255;
            b = b / 2;
        } else if (g_bCool) {
            r = r / 2;
            g = g < 155 ? g * 140 / 100 + 40 : 255;
            b = b < 120 ? b * 180 / 100 + 40 : 255;
        }
        return DWORD(a) << 24 | DWORD(r) << 16 | DWORD(g) << 8 | DWORD(b);
    }
    case 1:
        return g_bHighlight ? 0xFFFF8080u : 0xFFFFFFFFu;
    case 2:
        return 0xFF000000u + DWORD(grey & 0xFF) * 0x010101u;
    case 3: {
        DWORD c = GetTileDayColour();
        // Darkens towards blue, as blue keeps two thirds and the others half: white becomes 127,
        // 127, 170, with alpha unchanged.
        DWORD a = c >> 24, r = ((c >> 16) & 0xFF) / 2, g = ((c >> 8) & 0xFF) / 2, b = (c & 0xFF) * 2 / 3;
        return a << 24 | r << 16 | g << 8 | b;
    }
    default:
        return 0xFFFFFFFFu;
    }
}
