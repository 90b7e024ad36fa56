// The map view: how the city is looked at. Zoom, view rotation, scroll of
// the main viewport and of the follow-camera sub-view, the view levels that
// cut the terrain, display switches and effect tables, the per-view caches
// of the visible cells, the colours tinted by the hour, cursor picking, and
// the cell-drawing context handed to the terrain cell mesher.
//
// Coordinates: a view cell (x, y) is the map cell turned by the view
// rotation; its world pixel at zoom 1 is (38x - 25y + 6400, 19x + 25y + 25)
// on a page of 16,128 x 11,264 pixels. Scroll positions are zoomed page
// pixels of the viewport's top-left corner. Corner heights are in quarter
// levels and a level is 33 pixels.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesher/cell_mesh.h"
#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

class CLand;
struct DXInputState;
struct OptionRecord;

constexpr int MAPVIEW_CELLS = 256;
constexpr int MAPVIEW_CELL_COUNT = MAPVIEW_CELLS * MAPVIEW_CELLS;
constexpr int MAPVIEW_HEIGHTS = 49;       // corner heights 0..48 of the tables
constexpr int MAPVIEW_MAX_LEVEL = 12;
constexpr int MAPVIEW_BASE_LEVEL = 2;     // the water line
constexpr int MAPVIEW_LEVEL_PIXELS = 33;
constexpr int MAPVIEW_WORLD_X = 6400;     // world-pixel x of cell (0, 0) at zoom 1
constexpr int MAPVIEW_WORLD_Y = 25;
constexpr int MAPVIEW_PAGE_WIDTH = 16128;
constexpr int MAPVIEW_PAGE_HEIGHT = 11264;

// Top-left corner on the page of the 64 x 45 pixel box that holds view cell
// (x, y): the cell's world pixel less the box's left margin of 26, at top 0.
constexpr int MAPVIEW_BOX_X = MAPVIEW_WORLD_X - 26;
constexpr int CellBoxPageX(int x, int y) { return 38 * x - 25 * y + MAPVIEW_BOX_X; }
constexpr int CellBoxPageY(int x, int y) { return 19 * x + 25 * y; }
constexpr float MAPVIEW_SUB_ZOOM_MIN = 0.25f;
constexpr float MAPVIEW_SUB_ZOOM_MAX = 2.0f;
constexpr int MAPVIEW_STATE_STACK = 7;
constexpr int MAPVIEW_SEARCH_OFFSETS = 39;

// Pixel rise of a corner height: -trunc(8.25 h) for h = 0..63.
extern const int32_t g_HeightToPixel[64];
// The cell's four corners (top, right, bottom, left) in unzoomed pixels from
// its page position, with a third value kept beside each.
extern const float g_BaseCornerTable[4][3];
// Cursor search offsets, front-most first.
extern const int8_t g_PickSearchOffsets[MAPVIEW_SEARCH_OFFSETS][2];

// One viewport of the map view (main and sub-view), 18 words.
struct MapViewportRecord {
    int32_t centreX, centreY;  // viewport centre in unzoomed page pixels
    int32_t scrollX, scrollY;  // top-left corner in zoomed page pixels
    D3DVIEWPORT9 viewport;     // screen rectangle
    int32_t viewLeft, viewTop, viewRight, viewBottom;  // unzoomed page area shown, bottom + 561
    int32_t pageWidth, pageHeight;                     // page size at the zoom
    int32_t savedScrollX, savedScrollY;                // main view's scroll while the sub-view draws
};
static_assert(sizeof(MapViewportRecord) == 72);

// The cells one view shows, 17 words.
struct MapCellRangeRecord {
    int32_t centreX, centreY;  // view cell under the viewport centre
    int32_t clipX, clipY;      // cross-section cut; 255 when off
    int32_t x0, y0, x1, y1;    // visible view cells, 0..255
    int32_t stripCount;        // 1 or 2 edge strips
    int32_t stripX0[2], stripY0[2], stripX1[2], stripY1[2];
};
static_assert(sizeof(MapCellRangeRecord) == 68);

// Per-view cache of the visible cells, indexed by view cell y * 256 + x.
struct MapVisibleCellCache {
    BYTE lowerMask[MAPVIEW_CELL_COUNT];  // plane 0: corners below the lower level
    BYTE cutMask[MAPVIEW_CELL_COUNT];    // plane 1: corners at or above the view level
    BYTE nextMask[MAPVIEW_CELL_COUNT];   // plane 2: corners at or above the next level
    BYTE baseMask[MAPVIEW_CELL_COUNT];   // plane 3: corners at or above the water line
    int32_t shape[MAPVIEW_CELL_COUNT];   // shape code of the cell
};

// Follow modes of the sub-view.
enum MapSubViewFollow : int32_t {
    SUBVIEW_FOLLOW_CELL = 0,
    SUBVIEW_FOLLOW_POINT = 1,
    SUBVIEW_FOLLOW_TRAIN = 2,
    SUBVIEW_FOLLOW_SHIP = 3,
    SUBVIEW_FOLLOW_AMBIENT = 4,
};

// Cursor flag bits.
constexpr int32_t CURSOR_LEFT = 1;
constexpr int32_t CURSOR_RIGHT = 2;
constexpr int32_t CURSOR_SHIFT = 4;
constexpr int32_t CURSOR_CTRL = 8;

class CMapView : public ICellMeshView {
public:
    CMapView();
    ~CMapView() override;
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;

    // ---- State and camera ----

    void Init(CLand* land);
    // Screen rectangle of the current viewport; the scroll is clamped to the
    // page again and the visible area refreshed.
    void SetViewport(int x, int y, int width, int height);
    // The main viewport takes a new size; its scroll follows so that the
    // same page point stays at its centre (unless the page edge stops it),
    // and the visible area and cells are refreshed. Nothing while the
    // sub-view is the current one.
    void ResizeMainViewport(int width, int height);
    void SetZoom(float zoom);
    void SetRotation(int rotation);
    void SetViewLevel(int level, BOOL refresh);
    void SetLowerLevel(int level, BOOL refresh);
    void UpdateLayerFlags();
    void UpdateEdgeStrips();
    void UpdateVisibleArea();
    void GetVisibleCellRange(int left, int top, int right, int bottom, int* x0, int* y0, int* x1, int* y1) const;
    // Refills the current view's visible-cell cache over the visible range.
    void UpdateVisibleCells();
    // Bit i set when corner i is at or above the view level.
    BYTE CutMaskOfCorners(const BYTE corners[4]) const;
    void UpdateCentreCell();
    // View cells under the four viewport corners: top-left, top-right,
    // bottom-left, bottom-right.
    void GetViewCornerCells(int x[4], int y[4]) const;
    // The same turned into map cells.
    void GetViewCornerMapCells(int x[4], int y[4]) const;
    // Zoomed page pixels to the view cell under them (not clamped).
    void ScreenToCell(int x, int y, int* cellX, int* cellY) const;
    // World pixel of a view cell at zoom 1; level -1 takes the cell's ground.
    void CellToWorldPixel(int level, int x, int y, float* px, float* py) const;
    // The same for a map cell, turned into the view first.
    void MapCellToWorldPixel(int level, int x, int y, float* px, float* py) const;
    void CenterOnCell(int level, int x, int y);
    void CenterOnPixel(int px, int py);
    void SetScroll(int x, int y);
    void SetScrollX(int x);
    void SetScrollY(int y);
    // Unzoomed page point to screen coordinates.
    void PageToScreen(float px, float py, float* sx, float* sy) const;
    // Moves the four cell vertices (36-byte stride) from unzoomed offsets
    // inside the cell at unzoomed page position (sx, sy) to the screen.
    void TransformCellVertices(CellVertex* vertices, int sx, int sy) const;
    // Ground level of a view cell (land cell byte 1 of its map cell).
    int GetViewCellGroundLevel(int x, int y) const;
    // Corner heights of a view cell in view corner order.
    void GetViewCellCorners(int x, int y, BYTE out[4]) const;

    void GetPageLimits(int* width, int* height) const;
    void GetCentreCell(int* x, int* y) const;
    // The view cell under a screen point of the current viewport.
    void GetScreenCell(int x, int y, int* cellX, int* cellY) const;

    // ---- Sub-view ----

    void SetSubViewZoom(float zoom);
    float GetSubViewZoom() const { return m_fSubZoom; }
    void SetSubViewFollow(int slot);
    void SetSubViewFixed(int x, int y);
    // The fixed map point the sub-view shows in its fixed-point mode.
    void GetSubViewFixedPoint(int* x, int* y) const
    {
        *x = m_iFixedX;
        *y = m_iFixedY;
    }
    void SetSubViewCell(int x, int y);
    void SetSubViewToCursor();
    // With the sub-view current: the scroll that shows the map point lying
    // under the point (centre x, centre y) of the sub-view in the main view.
    void CalcSubViewOrigin(int centreX, int centreY, int* x, int* y) const;
    // Makes the sub-view current over the screen rectangle (x, y, w, h) with
    // its own zoom and reduced switches; LeaveSubView puts every main-view
    // setting back.
    void EnterSubView(int x, int y, int w, int h);
    void LeaveSubView();
    // Places the sub-view's camera by its follow mode (between EnterSubView
    // and LeaveSubView).
    void PositionSubView(int w, int h);
    // Draws the follow camera into the screen rectangle (x, y, w, h).
    void DrawSubView(int x, int y, int w, int h);
    // Resolves a followed train, ship or ambient object into its page point
    // at zoom 1 (and the level of a train); FALSE when it cannot be followed.
    using FollowTargetFn = BOOL (*)(int mode, int index, int rotation, float* px, float* py, int* level);
    static FollowTargetFn s_pfnFollowTarget;
    // The followed ship (mode 3) resolved by the ship manager; empty: the
    // lookup above answers. Beside it, what the ships do when the sub-view
    // starts drawing (their once-a-frame pictures may be drawn again).
    static FollowTargetFn s_pfnFollowShip;
    static void (*s_pfnSubViewEntered)();
    // Called after every change of the view rotation (the train cars link
    // their sprites into the cells of the new rotation); empty: nothing.
    static void (*s_pfnRotationChanged)(int rotation);

    // ---- Display settings ----

    void SetAmbientLight(float x, float y, float z);
    void SetDiffuseLight(float x, float y, float z);
    void SetWallColour(int r, int g, int b);
    void SetAddBlueEffect(int level);
    void SetDepthEffect(int level);
    void SetHeightShading(int top, int end);
    void SetMultiTextureParam(int height, int topAlpha, int endAlpha);
    void FillShadeSteps();
    int GetHeightShadingTop() const { return m_iHeightShadingTop; }
    int GetHeightShadingEnd() const { return m_iHeightShadingEnd; }
    void GetMultiTextureParam(int* height, int* topAlpha, int* endAlpha) const;

    // The display switches of the option block (options 2, 3, 7..10, 43..50);
    // each switch is stored only when it differs, then its follow-up runs.
    void ApplyDisplayOptions(const OptionRecord* options);
    // The same one switch at a time; TRUE when the switch changed.
    BOOL SetOverlaySwitch(BOOL on);           // options 2 and 3
    BOOL SetMultiTextureSwitch(BOOL on);      // option 7
    BOOL SetWaterSurfaceSwitch(BOOL on);      // option 8: layer flags, edge strips
    BOOL SetTranslucentWaterSwitch(BOOL on);  // option 9: layer flags, edge strips
    BOOL SetCoastlineSwitch(BOOL on);         // option 10: off releases the land's tile textures
    BOOL SetCutSwitch(BOOL on);               // option 44: colours, layer flags, cells, strips
    BOOL SetGridOnBordersSwitch(BOOL on);     // option 45: colours while the grid is on
    BOOL SetExtendedHiClipSwitch(BOOL on);    // option 46: cells when switched on
    BOOL SetCrossSections(int bits);          // option 47: bit 0 along y, bit 1 along x
    BOOL SetGridLineSwitch(BOOL on);          // option 49: colours when switched on
    BOOL SetWaterMeshLineSwitch(BOOL on);     // option 50: colours when switched on

    // ---- Colours ----

    void RefreshColours(BOOL force);
    void InitPalettes();
    // Tint toward the key by its full or half alpha.
    D3DCOLOR TintTowardKey(int red, int green, int blue, int alpha) const;
    D3DCOLOR TintTowardKeyHalf(int red, int green, int blue, int alpha) const;
    void TintPaletteTowardKey(D3DCOLOR* dest, const D3DCOLOR* source, int count) const;
    // The colour of the ground at `level` (0..12, clamped) from the tinted
    // palettes: the sand palette, or with `flag` set the grid palette.
    D3DCOLOR GetLevelColour(int level, BOOL flag) const;
    // Key colour of the hour (the time-of-day colour's raw ARGB; white with
    // alpha 0 without that object).
    static D3DCOLOR CurrentKeyColour();
    int32_t m_nColourRefreshes = 0;  // recomputations done (for checks)

    // ---- Cursor picking ----

    void UpdateCursorState(const DXInputState* input);
    void PickAtScreen(int x, int y);
    void PickCell(int x, int y);
    // 1 when the screen point (screenX, screenY) hits view cell (viewX,
    // viewY), whose unzoomed page position is (pageX, pageY).
    int HitTestCell(int viewX, int viewY, int screenX, int screenY, int pageX, int pageY);
    // The same on the prepared context: the cut polygons of a cell cut by
    // the view level, else the cell's two triangles.
    int HitTestCellPolygons(int pageX, int pageY, int screenX, int screenY);
    // Hit-test visitor dispatch: the polygons the mesher builds for `mask`
    // are handed to `callback`; 0 for mask 0.
    int VisitCellPattern(int mask, CellVisitCallback callback, int pageX, int pageY, int px, int py);
    static int HitTestPolygons(int primitive, int triangle, const BYTE* shade, const CellVertex* vertices,
                               const WORD* indices, int vertexCount, int primitiveCount, int px, int py,
                               float zoom);
    // Levels map cell (x, y) into a ramp: the view corner `corner` and the
    // next one at 4 x level + 4, the other two at 4 x level (level 0..11).
    // Refused (FALSE, land unchanged) for a cell off the map or when a
    // touched cell holding a track portal would be sloped.
    BOOL LevelCellCorners(int x, int y, int level, int corner);
    // The same, then the visible cells are read again.
    BOOL LevelCellCornersAndRefresh(int x, int y, int level, int corner);
    // Box test of an unzoomed page box against the view rectangle.
    int IsPageBoxVisible(int x, int y, int w, int h) const;

    // ==== drawing ====
    // The terrain drawing, its vertex shading and the cloud overlay; these
    // live with the drawing code.

    void Draw();
    void DrawStripPass();
    void DrawWaterSurfacePass();
    void DrawTerrainPass();
    void DrawCutFaceColumn(int x);
    void DrawEdgeWallsX();
    void DrawEdgeWallsY();
    void DrawWallFaceX(int mask, int sx, int sy);
    void DrawWallFaceY(int mask, int sx, int sy);
    // The walls of a flat cell at `level` (its four corners at 4 x level)
    // at unzoomed page position (sx, sy): the faces under its three edges
    // from the top corner round by the right to the left corner, each
    // dropping to 396 pixels below the corners' base, in the y face's
    // colour (kind -2), shaded from the level at the top to 0 at the foot.
    void DrawFlatWallFaces(int sx, int sy, int level);
    void DrawCloudOverlay();
    void FillSubViewBackground();
    void DrawCell(int x, int y, int sx, int sy);
    // The level of map cell (mx, my) whose piece its drawing goes by: its
    // ground level, or the view level when the cut hides the ground.
    int DrawnCellLevel(int mx, int my) const;
    // Before the pieces of station cell (x, y): the ground of the station
    // cells drawn next along the view's x and y (see the .cpp).
    void LayStationGroundAhead(int x, int y);
    void DrawCellTerrain(int index, int x, int y, int sx, int sy);
    void DrawStripCellTerrain(int index, int x, int y, int sx, int sy);
    void DrawPortalGround(int x, int y, int sx, int sy, int level);
    void DispatchCell(int sx, int sy);
    void SetCellVertexColours(int kind, const BYTE* shade, CellVertex* vertices, const WORD* indices, int count);

    // ICellMeshView
    int DrawCellPolygons(int primitive, int triangle, const BYTE* shade, CellVertex* vertices, const WORD* indices,
                         int vertexCount, int primitiveCount, int highlight) override;
    void DrawCellLines(D3DPRIMITIVETYPE type, const CellVertex* vertices, int vertexCount, const WORD* indices,
                       int segments) override;
    void GetCellScreenOrigin(int* x, int* y) const override;
    BOOL IsGridLineOn() const override;
    BOOL IsLevelGridOn() const override;
    D3DCOLOR GetLineColour() const override;
    D3DCOLOR GetShadeColour(BYTE shade) const override;
    // ==== end of drawing ====

    // ---- Fields, in storage order ----

    // 1. Colours.
    D3DCOLOR m_aPaletteASource[MAPVIEW_HEIGHTS] = {};
    D3DCOLOR m_aPaletteBSource[MAPVIEW_HEIGHTS] = {};
    D3DCOLOR m_aPaletteA[MAPVIEW_HEIGHTS] = {};  // tinted by the key
    D3DCOLOR m_aPaletteB[MAPVIEW_HEIGHTS] = {};
    D3DCOLOR m_colKey = 0;
    D3DCOLOR m_colWater = 0;
    D3DCOLOR m_colCoastline = 0;
    D3DCOLOR m_colWaterMeshLine = 0;
    D3DCOLOR m_colGridLine = 0;

    // 2. Cell-drawing context.
    CellMeshContext m_Context;
    int32_t m_iAnimation = 0;

    // 3. Corner sets: the base corners lowered by 33 pixels a level.
    float m_afLowerSet[4][3] = {};
    float m_afViewSet[4][3] = {};
    float m_afNextSet[4][3] = {};
    float m_afBaseSet[4][3] = {};

    // 4. Masks over corner height h = 0..48.
    BYTE m_abyLowerMask[MAPVIEW_HEIGHTS] = {};  // h < 4 * lower level
    BYTE m_abyViewMask[MAPVIEW_HEIGHTS] = {};   // h / 4 >= view level
    BYTE m_abyNextMask[MAPVIEW_HEIGHTS] = {};   // h / 4 >= view level + 1
    BYTE m_abyBaseMask[MAPVIEW_HEIGHTS] = {};   // h / 4 >= base level

    // 5. Visible-cell caches (main, sub-view) and the current one.
    MapVisibleCellCache* m_pMainCache = nullptr;  // owned
    MapVisibleCellCache* m_pSubCache = nullptr;   // owned
    MapVisibleCellCache* m_pCache = nullptr;

    // 6. Effect settings.
    int32_t m_iWaterAlpha = 65;
    int32_t m_iCoastlineAlpha = 7;
    int32_t m_iDepthEffect = 4;
    int32_t m_iAddBuleEffect = 2;
    int32_t m_iTopAlpha = 0;
    int32_t m_iEndAlpha = 0;
    int32_t m_iHeight = 0;
    BYTE m_abyMultiTexAlpha[MAPVIEW_HEIGHTS] = {};
    BYTE m_abyDepth[MAPVIEW_HEIGHTS] = {};
    BYTE m_abyAddBlue[MAPVIEW_HEIGHTS] = {};
    BYTE m_abyShadeStep[MAPVIEW_HEIGHTS] = {};
    int32_t m_iHeightShadingEnd = 0;
    int32_t m_iHeightShadingTop = 0;
    BYTE m_abyHeightShading[MAPVIEW_HEIGHTS] = {};

    // 7. Sub-view.
    int32_t m_bLevelFollowDraw = 0;  // drawing a followed train at its level
    int32_t m_bSecondPass = 0;       // the level-follow second terrain pass
    int32_t m_iSubCellX = 128;       // stored view cell
    int32_t m_iSubCellY = 128;
    int32_t m_iFixedX = 0;           // fixed page point
    int32_t m_iFixedY = 0;
    DWORD m_dwSavedMagFilter = 0;
    DWORD m_dwSavedMinFilter = 0;
    float m_fSubZoom = -1.0f;        // -1: never set
    float m_fSubInvZoom = 0.0f;
    int32_t m_bLevelFollow = 0;      // option 43
    int32_t m_aiStateStack[MAPVIEW_STATE_STACK] = {};
    int32_t m_iStateIndex = 0;
    float m_fSavedZoom = 0.0f;
    float m_fSavedInvZoom = 0.0f;
    int32_t m_iFollowSubState = 0;
    int32_t m_iFollowMode = SUBVIEW_FOLLOW_CELL;
    int32_t m_iFollowIndex = 0;

    // 8. Viewport records.
    MapViewportRecord m_MainView{};
    MapViewportRecord m_SubView{};
    MapViewportRecord* m_pView = &m_MainView;

    // 9. Cursor cells.
    int32_t m_iCursorX = -1;  // remembered cursor cell
    int32_t m_iCursorY = -1;
    int32_t m_iPickX = -1;    // last pick position
    int32_t m_iPickY = -1;
    int32_t m_iApproxX = 0;   // flat cell under the pointer
    int32_t m_iApproxY = 0;

    // 10. Display switches.
    int32_t m_bWaterMeshLine = 0;
    int32_t m_bOverlay = 1;
    int32_t m_bGridLine = 0;
    int32_t m_bGridOnBorders = 1;
    int32_t m_bCursorHighlight = 0;
    int32_t m_bExtendedHiClip = 0;

    // 11. Cell-range records.
    MapCellRangeRecord m_MainRange{};
    MapCellRangeRecord m_SubRange{};
    MapCellRangeRecord* m_pRange = &m_MainRange;

    // 12. Camera.
    int32_t m_iRotation = 0;
    float m_fZoom = 0.0f;
    float m_fInvZoom = 0.0f;

    // 13. Wall colour and lights.
    int32_t m_iWallRed = 0;
    int32_t m_iWallBlue = 0;
    int32_t m_iWallGreen = 0;
    BYTE m_abyAmbient[3] = {127, 127, 127};  // x, y, z
    BYTE m_abyDiffuse[3] = {127, 127, 127};
    WORD m_awAmbient[3] = {127, 127, 127};   // z, y, x
    WORD m_awDiffuse[3] = {127, 127, 127};

    // 14. Terrain pass switches.
    int32_t m_bTranslucentWater = 0;
    int32_t m_bWaterSurface = 1;
    int32_t m_bCrossSectionY = 0;
    int32_t m_bCrossSectionX = 0;
    int32_t m_bCut = 0;
    int32_t m_bLowerMaskPlane = 0;
    int32_t m_bMultiTexture = 0;
    int32_t m_iMultiTextureMethod = 1;
    int32_t m_bCoastline = 1;

    // 15. Levels.
    int32_t m_iViewLevel = 0;
    int32_t m_iLowerLevel = 0;
    int32_t m_iBaseLevel = MAPVIEW_BASE_LEVEL;

    // 16. Pass flags and cursor words.
    int32_t m_iCellFlag = 1;
    int32_t m_bSurfacePass = 0;
    int32_t m_bTerrainPass = 0;
    int32_t m_bStripPass = 0;
    int32_t m_bUniformClass = 0;
    int32_t m_bCutFacePass = 0;
    int32_t m_iMouseX = 0;
    int32_t m_iMouseY = 0;
    int32_t m_iCursorFlags = 0;
    int32_t m_iAnchorX = 0;
    int32_t m_iAnchorY = 0;
    int32_t m_bLeftDrag = 0;
    int32_t m_bRightDrag = 0;

    // 17. The land.
    CLand* m_pLand = nullptr;

    // Scratch of the drawing and picking: the current cell's corner heights
    // and corner offsets (dx 0, dy the height's rise).
    BYTE m_abyCellCorners[4] = {};
    float m_afCellOffsets[4][3] = {};
    // Terrain pass: per view row y, the view column x of the cell whose
    // ground a station cell before it laid already (-1 none).
    std::array<int16_t, MAPVIEW_CELLS> m_aiGroundLaidAhead{};

private:
    void ClampScroll(MapViewportRecord& view) const;
    void ScrollToCentre(MapViewportRecord& view, float halfWidth, float halfHeight);
    void RecomputeCentres(MapViewportRecord& view) const;
};

extern CMapView* g_MapView;
// The zoom factor last computed from the zoom step (the shell and the window
// control write it whenever they turn a step into a zoom).
extern float g_fMapViewZoom;

// Map cells under the main viewport's centre and corners (0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right); (-1, -1) without a map view.
void GetMapViewCentreCell(int* x, int* y);
void GetViewCornerCells(int x[4], int y[4]);
// The main viewport's centre as a page point at zoom 1:
// ((scroll + size / 2) / zoom), truncated; (0, 0) without a map view.
void GetMapViewCentre(int* x, int* y);
// Scrolls the main viewport so that the page point (x, y) at zoom 1 lies at
// its centre, clamped to the page, and refreshes the view. Nothing happens
// without a map view or while the follow-camera sub-view is current.
void SetMapViewCentre(int x, int y);
// The screen point of map corner point (cornerX, cornerY) (0..256 each way,
// the corner of cell (cornerX, cornerY) with the smallest coordinates) at
// `level` in the main viewport, through the view's rotation and zoom.
void ProjectMapCorner(int cornerX, int cornerY, int level, float* sx, float* sy);
// The screen position of the selected map item (the object the cursor
// picked): its anchor cell and footprint from the cell map, on the iso
// view's cell projection, moved back by half the footprint. FALSE, (-1, -1),
// when nothing is selected or the selection no longer holds an object.
BOOL GetFocusItemScreenPos2D(int* x, int* y);
// The same through the map view's rotation projection: the middle of the
// footprint's four projected corners, raised by 22.5 pixels.
BOOL GetFocusItemScreenPos3D(int* x, int* y);
// The map centre kept with the game (a page point at zoom 1, save chunk 2):
// taken at a scenario start and before a save, scrolled back to after a load.
extern int32_t g_RememberedMapCentre[2];
// Takes the main viewport's centre as the remembered one.
void RememberMapViewCentre();
// The view rotation (0..3) the last loaded file was saved with; the refresh
// after a load turns the view to it.
extern int32_t g_iLoadedViewRotation;
// The map view's fields of the save file's chunk 2 (map_view_save.cpp).
struct ChunkFieldTable;
const ChunkFieldTable& GetMapViewChunkFields();

// Corner heights of view cell (x, y) in view corner order from a 257-wide
// corner grid; returns the grid index of the map cell.
int ReadCellCornerHeights(int rotation, int x, int y, const BYTE* cornerGrid, BYTE out[4]);

// Colour tints: each channel c + ((K - c) * a >> 8) toward the key K by
// weight a; the result's alpha is `alpha`.
D3DCOLOR TintTowardColour(D3DCOLOR key, int weight, int red, int green, int blue, int alpha);
// Frame rate from the multimedia timer, refreshed once a second.
int MeasureFrameRate();

// 1 when point (x, y) lies strictly inside triangle (a, b, c).
int PointInTriangle(const float a[2], const float b[2], const float c[2], float x, float y);

// An eased ramp of `steps` values from `from` to `to` bent by `curve` power
// steps, written to out[i * stride]; nothing for fewer than 3 steps.
void BuildEasedRamp(int from, int steps, int to, int32_t* out, int stride, int curve);

// A cell point of the land edits; (-1, -1) is no cell.
struct CellPoint {
    int32_t x, y;
};
void ResetCellPoint(CellPoint* point);

// Entry of the land's keyed edit maps: three words (the last two -1 when
// new) and a byte.
struct LandMapEntry {
    int32_t a = 0;
    int32_t b = -1;
    int32_t c = -1;
    BYTE flag = 0;
};
// Copies the template's words into `entry` (unless it is the entry itself)
// and sets the byte.
void MakeLandMapEntry(LandMapEntry* entry, const LandMapEntry& templ, BYTE flag);
// Keyed map of entries by packed corner or cell index.
class CLandEditMap {
public:
    // Stores a new entry with the byte under the key (replacing one there).
    void SetAt(uint32_t key, BYTE flag);
    // The stored entry, or a new one with the byte inserted under the key.
    LandMapEntry& LookupOrAdd(uint32_t key, BYTE flag);
    const LandMapEntry* Find(uint32_t key) const;
    size_t Count() const;
    void RemoveAll();

private:
    std::vector<std::pair<uint32_t, LandMapEntry>> m_Entries;  // sorted by key
};

// Derives a land cell's level again and widens the land's changed
// rectangle: by packed index y * 256 + x, or by (x, y).
void UpdateCellLevel(CLand* land, int packedIndex);
void UpdateCellLevelXY(CLand* land, int x, int y);

// Moves four vertices (36-byte stride): x = (x + a) * scale + c,
// y = (y + b) * scale + d.
void TransformQuadVertices(CellVertex* vertices, float a, float b, float scale, float c, float d);
