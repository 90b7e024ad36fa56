// The isometric projection shared by everything drawn on the map: the
// per-rotation page positions of all cells, the level heights, projection
// with zoom, and per cell and level a depth-sorted list of draw nodes into
// which moving objects link themselves, so that the cell drawing can paint
// them between the pieces of their cell.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"
#include "world/cell_map.h"

constexpr int ISO_LEVELS = 16;
constexpr int ISO_CELLS = 256;
constexpr int ISO_HEAD_COUNT = ISO_LEVELS * ISO_CELLS * ISO_CELLS;  // 1,048,576
constexpr int ISO_LEVEL_PIXELS = 33;
// The page of the whole map at zoom 1.
constexpr int ISO_PAGE_WIDTH = 16128;
constexpr int ISO_PAGE_HEIGHT = 11264;

// Pre-transformed vertex with colour and one texture pair (28 bytes).
struct IsoSpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(IsoSpriteVertex) == 28);
constexpr DWORD ISO_SPRITE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A node of the per-cell draw lists. The links, position and depth belong
// to the lists; the rest is the owner's (train cars keep their sprite here).
struct CIsoDrawNode {
    CIsoDrawNode();
    ~CIsoDrawNode() = default;

    CIsoDrawNode* m_pPrev;
    CIsoDrawNode* m_pNext;
    float m_fPosition;  // owner's screen x
    float m_fDepth;     // sort key, ascending along a list

    // Owner payload.
    int32_t m_iVertexCount = 0;  // 0..8; 4 for a sprite quad
    int32_t m_iCellX = 0;        // where the owner filed the node
    int32_t m_iCellY = 0;
    int32_t m_iLevel = 0;
    IsoSpriteVertex m_aVertex[8] = {};
    IDirect3DTexture9* m_pImage;
    IDirect3DTexture9* m_pNightImage;
    float m_fUOffset = 0.0f;
    float m_fVOffset = 0.0f;
    int32_t m_iRenderSlot = 0;
    int32_t m_iCar = 0;
};

// Page positions of the top corner reference of every cell, at zoom 1:
// [rotation][y][x].
extern int32_t g_IsoScreenX[4][ISO_CELLS][ISO_CELLS];
extern int32_t g_IsoScreenY[4][ISO_CELLS][ISO_CELLS];
// Pixel height of each level (33 a level).
extern int32_t g_IsoLevelHeight[ISO_LEVELS];

// Page position of map point (x, y) in a rotation at zoom 1; 0 for a
// rotation outside 0..3.
int CalcIsoScreenX(int rotation, float x, float y);
int CalcIsoScreenY(int rotation, float x, float y);
int GetIsoScreenX(int rotation, int y, int x);
int GetIsoScreenY(int rotation, int y, int x);
int GetIsoLevelHeight(int level);
int CalcLevelHeight(int level);

// From map to view-grid coordinates by the view rotation (the inverse of
// g_RotateMapCoord).
inline const RotateCoordFn (&g_MapToViewCoord)[4] = g_RotateViewCoord;

class CIsoView {
public:
    CIsoView();
    ~CIsoView();
    CIsoView(const CIsoView&) = delete;
    CIsoView& operator=(const CIsoView&) = delete;

    // Allocates the list heads and fills the screen tables. FALSE (and no
    // heads) when the heads cannot be allocated.
    BOOL Init();
    // Frees the heads.
    void Release();

    int ProjectX(int rotation, float x, float y) const;
    int ProjectY(int rotation, float x, float y) const;
    int GetZoomedLevelHeight(int level) const;

    float GetZoom() const { return m_fZoom; }
    void SetZoom(float zoom) { m_fZoom = zoom; }
    int GetRotation() const { return m_iRotation; }
    void SetRotation(int rotation) { m_iRotation = rotation; }
    void GetScroll(int* x, int* y) const;
    void SetScroll(int x, int y);
    int GetRelativeRotation(int delta) const;

    // Address of the list head of cell (level, y, x); null out of range or
    // before Init.
    CIsoDrawNode** GetHeadSlot(int level, int y, int x) const;
    CIsoDrawNode* GetHead(int level, int y, int x) const;
    int HasDrawNodes(int level, int y, int x) const;

    // Links a node into the list of cell (level, y, x) after every node of
    // smaller or equal depth.
    void InsertNode(int level, CIsoDrawNode* node, int x, int y);
    // Unlinks a node from the list of cell (level, y, x). A node that is
    // filed in another list is taken out of that list instead, so that no
    // list keeps a link to it; afterwards both of its links are null.
    void RemoveNode(int level, int x, int y, CIsoDrawNode* node);
    // Empties every list, giving back the memory of the heads written; the
    // nodes are left to their owners.
    void ClearDrawLists();

    // ISO_HEAD_COUNT heads (8 MiB), owned: pages that read as null until a
    // head on them is written, so memory goes to the pages of the cells
    // that held nodes since the last clear.
    CIsoDrawNode** m_ppHeads = nullptr;
    int32_t m_nHeads = 0;
    float m_fZoom = 1.0f;
    int32_t m_iRotation = 0;
    int32_t m_iScrollX = 0;
    int32_t m_iScrollY = 0;
    int32_t m_iCellMode = 0;
    int32_t m_bLevelFollow = 0;
    // What the piece drawing did with the last cell piece (PieceDrawResult).
    int32_t m_iPieceResult = 0;

private:
    // The head slot whose list holds `node`, found from the node's own
    // links; null when the node is in no list.
    CIsoDrawNode** FindListOf(CIsoDrawNode* node) const;
};

extern CIsoView* g_IsoView;

// ---- Sprite quads of the piece drawing ----

// Top-left screen corner of a piece sprite anchored at cell (x, y): with
// scale >= 0 from the unzoomed tables, with scale < 0 projected with the
// view's zoom (which then is the scale).
void GetPieceSpriteOrigin(int rotation, int x, int y, int level, int sizeA, int sizeB, int spriteHeight,
                          float scale, int* sx, int* sy);

// The multi-cell complexes' anchors (port, factory, airport): a pair and a
// triple. The piece previews keep the anchor cell and its level in the
// triple (at first (100, 100, 0)) and the preview's scale, as the bits of a
// float, in the first word of the pair (at first 0).
struct IsoComplexAnchor {
    int32_t x, y;
    int32_t a, b, c;
};
extern IsoComplexAnchor g_PortAnchor;
extern IsoComplexAnchor g_FactoryAnchor;
extern IsoComplexAnchor g_AirportAnchor;
void GetComplexAnchorPair(const IsoComplexAnchor& anchor, int* x, int* y);
void SetComplexAnchorPair(IsoComplexAnchor& anchor, int x, int y);
void GetComplexAnchorTriple(const IsoComplexAnchor& anchor, int* a, int* b, int* c);
void SetComplexAnchorTriple(IsoComplexAnchor& anchor, int a, int b, int c);
// A preview's anchor: cell (x, y) on `level`, drawn at `scale`.
void SetComplexAnchorPreview(IsoComplexAnchor& anchor, int x, int y, int level, float scale);
float GetComplexAnchorScale(const IsoComplexAnchor& anchor);

// Part position in a footprint under a rotation.
int RotatePartX(int rotation, int x, int y, int sizeX, int sizeY);
int RotatePartY(int rotation, int x, int y, int sizeX, int sizeY);

// The device the sprite quads draw on (the engine's device wrapper's).
IDirect3DDevice9* GetIsoSpriteDevice();
// The glow piece whose first texture the night glow draws.
constexpr int ISO_GLOW_CODE = 41;
constexpr int ISO_GLOW_SUBTYPE = 5;
// Brightness of the night glow at a clock time: 0..255, or -1 by day
// (5:00 to 18:59).
int NightGlowBrightness(int hour, int minute);

// The sprite of piece (code, subtype) from the piece-type table as one quad
// of width x height (scaled) at (sx, sy) in `colour`; atlas pieces take
// their sub-rectangle. Alpha blending is off afterwards.
void BuildPieceQuad(int code, int subtype, int variant, int selector, float sx, float sy, float width,
                    float height, float scale, D3DCOLOR colour);
// One additive glow sprite (8 x 8, scaled) at night, at the calendar's time.
void DrawNightGlow(float x, float y, float scale);
// The night-light points of a structure for rotation + delta.
void DrawStructureNightLights(int delta, float x, float y, float scale);
// A translucent quad tinted by kind (1 red, 2 shadow, 3 yellow, 4 blue,
// 6 opaque white, else translucent white). Alpha blending off afterwards.
void DrawTintedQuad(int kind, IDirect3DTexture9* texture, float x, float y, float width, float height,
                    float scale);
// Three marked positions on the map (kept by the train manager): a cell
// with its level, and two points in 1/32 of a cell.
struct PositionFlagRecord {
    int32_t cellX, cellY, level;
    int32_t aX, aY;  // 1/32 cell
    int32_t bX, bY;  // 1/32 cell
};
static_assert(sizeof(PositionFlagRecord) == 28);
// The three flags as 64 x 64 tinted quads (kind 3 over the cell, kind 4 at
// point a, kind 1 at point b), projected in the isometric view's rotation,
// zoom and scroll, their page y less 19 x zoom and the zoomed height of the
// cell's level (as a one-cell sprite stands); nothing without the
// isometric view.
void DrawPositionFlags(const PositionFlagRecord& flags, IDirect3DTexture9* texture);
// The picture of construction crane `index` (remainder 8) as a 64 x 64
// quad scaled by `scale` at (x, y), in the time-of-day colour; every enabled
// crane is rendered again first. Alpha blending stays on.
void DrawCraneQuad(int index, float x, float y, float scale);
// Night-light points (dx, dy) per relative rotation, ended by (999, 999).
extern const int16_t g_NightLightPoints[4][11][2];
