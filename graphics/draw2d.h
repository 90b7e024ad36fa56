// Screen-space drawing primitives of the windows, panels, title card and
// loading screen. Everything is drawn at once with pre-transformed
// vertices; nothing is batched or cached here.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

// The device the 2D layer draws with: the one set with SetDraw2DDevice, else
// the program's device. SetDraw2DDevice returns the one set before (null
// for none).
IDirect3DDevice9* Draw2DDevice();
IDirect3DDevice9* SetDraw2DDevice(IDirect3DDevice9* device);

// Coloured vertex of the window family (XYZRHW | DIFFUSE), 20 bytes.
struct ColourVertex2D {
    float x, y, z, rhw;
    D3DCOLOR colour;
};
static_assert(sizeof(ColourVertex2D) == 20);
// Vertex of the second family: 28 bytes, of which the coloured FVF reads
// the first 20.
struct ColourVertex2DWide {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(ColourVertex2DWide) == 28);

constexpr DWORD FVF_COLOUR_2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// --- The UI clip rectangle ----------------------------------------------------
struct UiClipRect {
    int32_t left, top, width, height;  // width 0: no clipping
};
extern UiClipRect g_UiClipRect;
void ResetUiClipRect();
void SetUiClipRect(int left, int top, int width, int height);
void ClipWindowRect(int part);

// --- Window family: RGB plus a separate alpha ---------------------------------
void DrawFilledRect(float left, float top, float right, float bottom, DWORD rgb, int alpha);
void DrawFilledRectUi(int left, int top, int right, int bottom, DWORD rgb, int alpha);
void DrawFilledRectF(float left, float top, float right, float bottom, DWORD rgb, int alpha);
void DrawLine(int x0, int y0, int x1, int y1, DWORD rgb, int alpha);
void DrawLineUi(int x0, int y0, int x1, int y1, DWORD rgb, int alpha);
void DrawRectOutline(int left, int top, int right, int bottom, DWORD rgb, int alpha);
void DrawRectOutlineRaw(int left, int top, int right, int bottom, DWORD rgb, int alpha);
void DrawClockHands(int centreX, int centreY, int hour, int minute);
void DrawGridBackground(int cellSize, int x, int y, int width, int height, int scroll, int majorInterval, int alpha);
void DrawGridBackground16(int x, int y, int width, int height, int scroll, int majorInterval, int alpha);
void DrawGridBackground16NoScroll(int x, int y, int width, int height, int majorInterval, int alpha);
void DrawGridBackgroundN(int cellSize, int x, int y, int width, int height, int scroll, int majorInterval,
                         int alpha);
void DrawHatchedPanel(int x, int y, int width, int height, int alpha, int phaseX, int phaseY);
void DrawGrid8x8(int x, int y, int alpha);

struct BarGraph64 {
    int x, y;                          // origin
    int areaLeft, areaTop, areaWidth, areaHeight;
    int clipX, clipY, clipWidth, clipHeight;  // clip viewport inside the origin (width - 1, height - 1)
    const int64_t* series;
    int count;
    int highlight;                     // -1 for none
    int64_t bottom, top;               // values at the bottom and top of the area
    int64_t smallestStep, largestStep;
    int alpha;
    int style;                         // 0 or 1
};
void DrawBarGraph64(const BarGraph64& graph);
// The value per pixel DrawBarGraph64 draws at (steps 1, 5, 10, 50, ...).
int64_t BarGraphValuePerPixel(int64_t bottom, int64_t top, int height, int64_t smallestStep, int64_t largestStep);

// Running extremes of a series of n values followed by two running slots.
int64_t UpdateSeriesMax64(int64_t* series, int n);
int64_t UpdateSeriesMin64(int64_t* series, int n);

// --- Second family: full ARGB -------------------------------------------------
void DrawLine2D(float x0, float y0, float z0, float x1, float y1, float z1, D3DCOLOR argb);
void DrawRectOutline2D(float x, float y, float z, float width, float height, D3DCOLOR argb);
void DrawFilledRect2D(float x, float y, float z, float width, float height, D3DCOLOR argb);
void DrawTexturedRect2D(float x, float y, float z, float width, float height, D3DCOLOR argb,
                        IDirect3DBaseTexture9* texture);
void DrawRotatedTexturedRect2D(float x, float y, float z, float width, float height, float angle, D3DCOLOR argb,
                               IDirect3DBaseTexture9* texture);
void DrawTextureScaled2D(float x, float y, float z, float scale, D3DCOLOR argb, IDirect3DTexture9* texture);

// --- Measure ------------------------------------------------------------------
// Fixed-pitch measure of the UI fonts: 7 pixels a byte, 6 a byte on lines
// holding a double-byte character; up to ten line feeds are followed.
void MeasureTextLines(const char* text, int* width, int* lines);

// The textured-quad states shared by the textured primitives and the UI
// pictures: blending on, stage 0 modulating texture by the vertex colour.
void BeginTexturedDraw(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture);
void EndDraw(IDirect3DDevice9* device);
