// Train car sprites: the node's quad, its drawing with the night pass, and
// the clipper against a cell's diamond.
#include "sim/train_sprites.h"

#include <cmath>
#include <cstring>

#include "core/options.h"
#include "sim/train_manager.h"

namespace {

constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFFu;
constexpr float kTexelStep = 0.015625f;  // 1 / 64

// Each order runs the polygon's corners as a zigzag from corner 0, so that
// every strip triangle lies inside the convex polygon.
constexpr uint16_t kStrip3[] = {0, 1, 2};
// Four corners give the triangles 0-1-3 and 1-3-2, which share the diagonal 1-3.
constexpr uint16_t kStrip4[] = {0, 1, 3, 2};
constexpr uint16_t kStrip5[] = {0, 1, 4, 2, 3};
constexpr uint16_t kStrip6[] = {0, 1, 5, 2, 4, 3};
constexpr uint16_t kStrip7[] = {0, 1, 6, 2, 5, 3, 4};
constexpr uint16_t kStrip8[] = {0, 1, 7, 2, 6, 3, 5, 4};
// Indexed by corner count. Counts below 3 have no order, so the count must be checked before the
// lookup.
constexpr const uint16_t* kStripOrders[NODE_POLYGON_MAX + 1] = {
    nullptr, nullptr, nullptr, kStrip3, kStrip4, kStrip5, kStrip6, kStrip7, kStrip8,
};

IsoSpriteVertex SpriteVertex(const CIsoDrawNode& node, float x, float y)
{
    // Texture coordinates are measured from the corner of the full, uncut sprite, so a cut edge
    // trims the picture instead of squeezing it. A vertex 16 pixels right of that corner gets u =
    // 16 / 64 = 0.25 plus the node's offset.
    const float left = node.m_fPosition - TRAIN_SPRITE_HALF;
    const float top = node.m_fDepth - TRAIN_SPRITE_HALF;
    return {x, y, 0.0f, 1.0f, kOpaqueWhite, (x - left) * kTexelStep + node.m_fUOffset,
            (y - top) * kTexelStep + node.m_fVOffset};
}

void DrawStrip(IDirect3DDevice9* dev, const IsoSpriteVertex* v, int count)
{
    // The count must be 3 to NODE_POLYGON_MAX, which the caller checks; a strip of n corners makes
    // n - 2 triangles.
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(count), static_cast<UINT>(count - 2),
                                kStripOrders[count], D3DFMT_INDEX16, v, sizeof(IsoSpriteVertex));
}

// ---- Clipping ----

struct Point2 {
    float x, y;
};

// Compared with cross products, which grow with the length of the line, so it is not a distance in
// pixels.
constexpr float kClipTolerance = 0.00001f;

// 1 when p lies left of the line a -> b (screen y downwards: cross > 0),
// -1 right of it, 0 on it.
int SideOfLine(Point2 a, Point2 b, Point2 p)
{
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > kClipTolerance)
        return 1;
    if (cross < -kClipTolerance)
        return -1;
    return 0;
}

// Where segment p -> q crosses the line a -> b (p and q on different sides).
Point2 CrossingPoint(Point2 a, Point2 b, Point2 p, Point2 q)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    // fp and fq are the distances of p and q from the line, both scaled by its length, with
    // opposite signs. The scale cancels in t: fp = 3 and fq = -1 give t = 3 / 4, three quarters of
    // the way to q. A denominator near zero yields p itself.
    const float fp = dx * (p.y - a.y) - dy * (p.x - a.x);
    const float fq = dx * (q.y - a.y) - dy * (q.x - a.x);
    const float denominator = fp - fq;
    const float t = std::fabs(denominator) < kClipTolerance ? 0.0f : fp / denominator;
    return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
}

// Keeps the part of a convex polygon on side `inside` of the line a -> b.
int ClipAgainstLine(const Point2* in, int count, Point2 a, Point2 b, int inside, Point2* out)
{
    // Walks the edges p -> q in order, so the result stays convex with its corners in sequence.
    // The out buffer must not be the in buffer, as corners are still read while others are
    // written.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Point2 p = in[i];
        const Point2 q = in[(i + 1) % count];
        // Multiplying by the inside sign makes positive mean "keep" whichever way the line runs.
        const int sp = SideOfLine(a, b, p) * inside;
        const int sq = SideOfLine(a, b, q) * inside;
        if (sp >= 0)
            out[n++] = p;
        // Only a strict change of side adds a crossing. A corner on the line has side 0 and is
        // already kept above, so it is not added twice.
        if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0))
            out[n++] = CrossingPoint(a, b, p, q);
    }
    return n;
}

// Drops corners that repeat their predecessor (also the last against the
// first).
bool SamePoint(Point2 p, Point2 q) { return std::fabs(p.x - q.x) <= 0.001f && std::fabs(p.y - q.y) <= 0.001f; }

int DropRepeats(Point2* p, int count)
{
    // Compacts in place: each corner is compared with the last one kept, and n never passes i.
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (n == 0 || !SamePoint(p[i], p[n - 1]))
            p[n++] = p[i];
    while (n > 1 && SamePoint(p[0], p[n - 1]))
        --n;
    return n;
}

}  // namespace

const uint16_t* GetNodeStripOrder(int count)
{
    return count >= 3 && count <= NODE_POLYGON_MAX ? kStripOrders[count] : nullptr;
}

void BuildTrainSpriteQuad(CIsoDrawNode* node, int clipX, int clipY)
{
    if (!node)
        return;
    const float cx = node->m_fPosition, cy = node->m_fDepth;
    float left = cx - TRAIN_SPRITE_HALF, right = cx + TRAIN_SPRITE_HALF;
    float top = cy - TRAIN_SPRITE_HALF, bottom = cy + TRAIN_SPRITE_HALF;
    // The sign picks the edge that moves inwards: clipX = 10 shifts the left edge by 10, clipX =
    // -10 pulls the right edge back by 10, and 0 keeps the full width.
    if (clipX > 0)
        left += static_cast<float>(clipX);
    else if (clipX < 0)
        right += static_cast<float>(clipX);
    if (clipY > 0)
        top += static_cast<float>(clipY);
    else if (clipY < 0)
        bottom += static_cast<float>(clipY);
    // The corners run around the outline, as the strip orders expect.
    node->m_aVertex[0] = SpriteVertex(*node, left, bottom);
    node->m_aVertex[1] = SpriteVertex(*node, left, top);
    node->m_aVertex[2] = SpriteVertex(*node, right, top);
    node->m_aVertex[3] = SpriteVertex(*node, right, bottom);
    node->m_iVertexCount = 4;
}

int TrainNightPassGrey(int lightState, int lightLevel, int option1)
{
    // -1 means no night pass; otherwise the result is a grey from 0 to 255.
    if (lightState == 0 || option1 == 0)
        return -1;
    return lightLevel & 0xFF;
}

void DrawNodePolygon(const CIsoDrawNode* node)
{
    const CTrainManager* trains = g_TrainManager;
    DrawNodePolygonWithNight(
        node, trains ? TrainNightPassGrey(trains->m_iLightState, trains->m_iLightLevel, g_OptionBlock[1].value) : -1);
}

void DrawNodePolygonWithNight(const CIsoDrawNode* node, int nightGrey)
{
    // Guards both the local vertex array and the strip lookup, and skips nodes that
    // ClipSpriteToCell left with no corners.
    if (!node || node->m_iVertexCount < 3 || node->m_iVertexCount > NODE_POLYGON_MAX)
        return;
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    const CIsoView* view = g_IsoView;
    if (!dev || !view)
        return;
    const int count = node->m_iVertexCount;
    IsoSpriteVertex v[NODE_POLYGON_MAX];
    // Works on a copy, so the node keeps its unscrolled, unzoomed corners for the next draw.
    std::memcpy(v, node->m_aVertex, sizeof(v));
    int scrollX = 0, scrollY = 0;
    view->GetScroll(&scrollX, &scrollY);
    const float zoom = view->GetZoom();
    for (int i = 0; i < count; ++i) {
        // Zoom comes first, so the scroll counts in zoomed pixels: x = 100 at zoom 2 with scroll
        // 50 lands at 150.
        v[i].x = v[i].x * zoom - static_cast<float>(scrollX);
        v[i].y = v[i].y * zoom - static_cast<float>(scrollY);
        v[i].colour = kOpaqueWhite;
    }
    if (!node->m_pImage)
        return;
    dev->SetFVF(ISO_SPRITE_FVF);
    dev->SetTexture(0, node->m_pImage);
    DrawStrip(dev, v, count);

    if (nightGrey < 0 || !node->m_pNightImage)
        return;
    const DWORD grey = static_cast<DWORD>(nightGrey) & 0xFFu;
    // The grey fills all three colour channels at full alpha, for example 0x80 gives 0xFF808080.
    const D3DCOLOR colour = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    for (int i = 0; i < count; ++i)
        v[i].colour = colour;
    dev->SetTexture(0, node->m_pNightImage);
    // Source and destination factors of one add the night image to the day image just drawn.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawStrip(dev, v, count);
    // Back to ordinary alpha blending, which the first pass uses without setting it.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void ClipSpriteToCell(CIsoDrawNode* node, int cellX, int cellY)
{
    if (!node)
        return;
    const float cx = static_cast<float>(cellX), cy = static_cast<float>(cellY);
    const float x0 = node->m_fPosition - TRAIN_SPRITE_HALF, x1 = node->m_fPosition + TRAIN_SPRITE_HALF;
    const float y0 = node->m_fDepth - TRAIN_SPRITE_HALF, y1 = node->m_fDepth + TRAIN_SPRITE_HALF;
    // Two convex quadrilaterals meet in at most eight corners; the buffers
    // hold what one clipping step can add.
    Point2 a[16] = {{x0, y1}, {x0, y0}, {x1, y0}, {x1, y1}};
    Point2 b[16];
    int count = 4;
    const Point2 diamond[4] = {{cx + 38, cy + 48}, {cx - 3, cy + 26}, {cx + 26, cy - 3}, {cx + 67, cy + 19}};
    // The mean of the four corners, hence inside the diamond: its side of each edge tells
    // ClipAgainstLine which half to keep.
    const Point2 centre = {cx + 32, cy + 22.5f};
    Point2* in = a;
    Point2* out = b;
    for (int e = 0; e < 4 && count > 0; ++e) {
        const Point2 p = diamond[e], q = diamond[(e + 1) % 4];
        count = ClipAgainstLine(in, count, p, q, SideOfLine(p, q, centre), out);
        // The buffers swap after each edge, so in holds the latest polygon when the loop ends,
        // early or not.
        Point2* t = in;
        in = out;
        out = t;
    }
    // Repeats go before the count is tested, since they could hide a polygon that has shrunk to a
    // point or a line.
    count = count > 0 ? DropRepeats(in, count) : 0;
    if (count < 3 || count > NODE_POLYGON_MAX) {
        node->m_iVertexCount = 0;
        return;
    }
    for (int i = 0; i < count; ++i)
        node->m_aVertex[i] = SpriteVertex(*node, in[i].x, in[i].y);
    for (int i = count; i < NODE_POLYGON_MAX; ++i)
        node->m_aVertex[i] = {-999.999f, -999.999f, 0.0f, 1.0f, kOpaqueWhite, 0.0f, 0.0f};
    node->m_iVertexCount = count;
}

// Moves only the centre; the corners stay as they were until BuildTrainSpriteQuad or
// ClipSpriteToCell computes them again.
void SetSpriteNodePosition(CIsoDrawNode* node, float x, float y)
{
    if (!node)
        return;
    node->m_fPosition = x;
    node->m_fDepth = y;
}

int ClearSpriteNode(CIsoDrawNode* node)
{
    if (!node)
        return 0;
    // The neighbours' links are not touched, so the node must have left its draw list before this.
    // The images are only forgotten, not released.
    node->m_pPrev = nullptr;
    node->m_pNext = nullptr;
    node->m_iVertexCount = 0;
    node->m_pImage = nullptr;
    node->m_pNightImage = nullptr;
    return 1;
}

void RemoveSpriteNode(CIsoDrawNode* node)
{
    // The list is found from the level and cell stored in the node, so these must not change while
    // it is listed.
    if (node && g_IsoView)
        g_IsoView->RemoveNode(node->m_iLevel, node->m_iCellX, node->m_iCellY, node);
}
