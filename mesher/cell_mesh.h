// The per-cell drawing context of the terrain cell mesher and the view
// services it draws through.
//
// The map view fills one CellMeshContext per terrain cell and hands it to the
// builder of the cell's corner mask (one class) or mask pair (two classes).
// A builder makes the crossing vertices where the ground meets the class
// levels, moves the vertices it uses to the screen and issues its polygons
// and lines through the ICellMeshView of the context. The cursor hit test
// runs the same construction through a visitor callback instead of drawing.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

class CLand;

// Pre-transformed terrain vertex: XYZRHW | DIFFUSE | TEX2, stride 36.
struct CellVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u0, v0;  // base class's atlas tile
    float u1, v1;  // class 8's tile, the layer blended over the ground
};
static_assert(sizeof(CellVertex) == 36, "terrain vertex stride");
constexpr DWORD CELL_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

constexpr int CELL_MESH_VERTICES = 26;
constexpr int CELL_MESH_SINGLE_VERTICES = 13;  // single-class builders use 0..12

// Triangle index of the untextured overlay (the cut face at class B's level).
constexpr int CELL_TRIANGLE_OVERLAY = -3;

// What the mesher needs of the map view that owns the context. The map view
// implements it; tests plug in a recorder.
class ICellMeshView {
public:
    virtual ~ICellMeshView() = default;

    // Colours the listed vertices (from their shade bytes and the light of the
    // triangle shape, or the cut-face colour for CELL_TRIANGLE_OVERLAY), binds
    // the ground atlas (none for the overlay) and draws the indexed primitive
    // (4 list, 5 strip, 6 fan) from user memory; with `highlight` set draws it
    // again in translucent white, additively. Returns 1.
    virtual int DrawCellPolygons(int primitive, int triangle, const BYTE* shade, CellVertex* vertices,
                                 const WORD* indices, int vertexCount, int primitiveCount,
                                 int highlight) = 0;

    // Clears texture stage 0 and draws a line list or line strip
    // (D3DPT_LINELIST / D3DPT_LINESTRIP) of `segments` segments from user
    // memory, 16-bit indices, stride 36. The vertices' diffuse colours are
    // already set by the caller.
    virtual void DrawCellLines(D3DPRIMITIVETYPE type, const CellVertex* vertices, int vertexCount,
                               const WORD* indices, int segments) = 0;

    // Screen offset of the viewport being drawn: its left minus its
    // horizontal scroll, its top minus its vertical scroll (integers).
    virtual void GetCellScreenOrigin(int* x, int* y) const = 0;

    virtual BOOL IsGridLineOn() const = 0;    // grid lines on the upper cell edges
    virtual BOOL IsLevelGridOn() const = 0;   // outlines of the cut faces
    virtual D3DCOLOR GetLineColour() const = 0;
    virtual D3DCOLOR GetShadeColour(BYTE shade) const = 0;  // 49-entry palette by shade byte 0..48
};

// Callback of the hit-test visitors: (primitive, triangle index, shade bytes,
// vertices, index list, vertex count, primitive count, point x, point y,
// zoom) -> non-zero stops the visit.
using CellVisitCallback = int (*)(int primitive, int triangle, const BYTE* shade, const CellVertex* vertices,
                                  const WORD* indices, int vertexCount, int primitiveCount, int px, int py,
                                  float zoom);

// One per map view, refilled for every cell.
struct CellMeshContext {
    CLand* m_pLand = nullptr;
    ICellMeshView* m_pView = nullptr;
    const int32_t* m_piTriangleFlags = nullptr;  // non-zero = triangle shape shown
    const BYTE* m_pLandCell = nullptr;           // 12-byte land cell of the current cell
    int32_t m_iBaseClass = 0;                    // texture class 0..8 of the base band
    int32_t m_iTriangle = 0;                     // shape index of the first triangle
    int32_t m_iDiagonal = 0;                     // 0: split along 1-3; 1: split along 0-2
    int32_t m_iLevelB = 0;
    int32_t m_iLevelA = 0;
    uint8_t m_byMaskA = 0;
    uint8_t m_byMaskB = 0;
    int32_t m_bHighlight = 0;
    const uint8_t* m_pCornerHeights = nullptr;   // 4 heights 0..48 in view corner order
    const float (*m_pCornerPoints)[3] = nullptr; // per corner: (0, raise in pixels, unused)
    const float (*m_pLevelQuadA)[3] = nullptr;   // flat corner offsets at class A's level
    const float (*m_pLevelQuadB)[3] = nullptr;   // the same at class B's level
    int32_t m_bOverlay = 0;
    int32_t m_bSameLevel = 0;
    float m_fZoom = 1.0f;
    int32_t m_iVariation = 0;                    // texture variation 0..15
    const float (*m_pLevelQuad)[3] = nullptr;    // single class: its quad; two classes: class A's
    const float (*m_pLevelQuad2)[3] = nullptr;   // two classes: class B's quad
    uint8_t m_abyShade[CELL_MESH_VERTICES] = {};
    int32_t m_iAtlasRow = 0;                     // 0/1: the view's multi-texture switch
    CellVertex m_aVertex[CELL_MESH_VERTICES] = {};
};
