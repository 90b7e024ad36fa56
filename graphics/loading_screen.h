// The picture drawn every frame while the loader thread builds the world:
// six picture tiles, the logo line, the memory status and the system
// information in two columns, and a turning wait symbol.
#pragma once

#include "graphics/ui_picture_table.h"
#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

// The engine controller's two text panels, drawn inside the loading
// screen's text columns at the given point. The controller sets them.
struct LoadingScreenPanels {
    void (*drawMemoryStatus)(float x, float y) = nullptr;
    void (*drawSystemInfo)(float x, float y) = nullptr;
};
extern LoadingScreenPanels g_LoadingScreenPanels;

class CLoadingScreen {
public:
    explicit CLoadingScreen(IDirect3DDevice9* device);
    virtual ~CLoadingScreen();

    // Loads the nine pictures; at the first failure releases what was loaded
    // and returns 0 with all nine null.
    virtual BOOL Load();
    virtual void ReleaseTextures();

    // Draws the screen over the client area of the device's window.
    void Draw(BOOL animate);
    // The same for a client area of W x H pixels at the time `nowMs`.
    void DrawSized(BOOL animate, int width, int height, DWORD nowMs);

    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DTexture9* m_pTiles[6] = {};
    IDirect3DTexture9* m_pWaitSymbol = nullptr;
    IDirect3DTexture9* m_pWaitBand = nullptr;
    IDirect3DTexture9* m_pLogo = nullptr;

private:
    IDirect3DTexture9** Slot(int index);
};

// Where the loading screen puts its parts in a client area of W x H pixels,
// in pixels of that area. The two text columns are viewports that clip
// their panel: they end at the client area's bottom edge, and the wait
// symbol and its band sit in the strip between the tiles and the columns.
struct LoadingRect {
    float x, y, width, height;
};
struct LoadingScreenLayout {
    float unit = 0.0f;            // 1/1600 of the width
    LoadingRect tiles[6]{};       // the picture row, neighbours overlapping by 3 units
    LoadingRect logo{};           // the logo line above the tiles
    D3DVIEWPORT9 columns[2]{};    // memory status (left), system information (right)
    float textX[2]{};             // where each column's panel starts its rows
    float textY = 0.0f;           // the first text row of both columns
    LoadingRect waitSymbol{};     // the turning ring, turned about its centre
    LoadingRect waitBand{};       // the loading caption right of the ring
};
LoadingScreenLayout ComputeLoadingScreenLayout(int clientWidth, int clientHeight);

// The wait symbol's angle at a time of the system clock: -0.002 radians a
// millisecond, within one turn (0 down to -2 pi).
float LoadingWaitAngle(DWORD nowMs);
// The unit of the layout: 1/1600 of the client width.
float LoadingUnit(int clientWidth);
