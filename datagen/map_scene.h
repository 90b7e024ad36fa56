// A map view over the generated test land, for the map view's tests and
// benchmark program: the time-of-day palette that carries the ground atlas,
// the land with the test landscape and its clouds, the isometric view and
// the map view, installed in the engine pointer table while the scene
// lives. The caller provides the device wrapper (g_pD3DDevice).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/piece_art.h"
#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

class CTimeOfDayPalette;
class CLand;
class CIsoView;
class CMapView;

class CTestMapScene {
public:
    CTestMapScene() = default;
    ~CTestMapScene();
    CTestMapScene(const CTestMapScene&) = delete;
    CTestMapScene& operator=(const CTestMapScene&) = delete;

    // Builds the objects for a viewport of width x height at the screen's
    // top-left corner; FALSE when one of them cannot be made.
    BOOL Create(int width, int height);
    void Release();

    // Rotation, zoom and the map cell shown at the viewport centre (on the
    // given level).
    void SetCamera(int rotation, float zoom, int mapX, int mapY, int level = 2);
    // The cut-away view: everything above `level` removed, with the cut
    // faces of the extended clip and both cross-section walls.
    void SetCutAway(int level);
    // One frame: clear to `background`, the map view's drawing and, unless
    // the picture is to be read back, present.
    void DrawFrame(D3DCOLOR background = 0xFF000000u, bool present = true);
    // The back buffer's pixels (0xAARRGGBB, top row first).
    ArgbImage ReadBackBuffer() const;

    CLand* Land() const { return m_pLand; }
    CMapView* View() const { return m_pView; }

private:
    CTimeOfDayPalette* m_pPalette = nullptr;
    CLand* m_pLand = nullptr;
    CIsoView* m_pIso = nullptr;
    CMapView* m_pView = nullptr;
    CTimeOfDayPalette* m_pSavedPalette = nullptr;
    CLand* m_pSavedLand = nullptr;
    CIsoView* m_pSavedIso = nullptr;
    CMapView* m_pSavedView = nullptr;
    bool m_bInstalled = false;
};

// The installed device wrapper's back buffer (0xAARRGGBB, top row first,
// alpha forced opaque); empty without a device.
ArgbImage ReadDeviceBackBuffer();

// A hidden window with a device of width x height (no depth buffer, no
// z test, linear filtering on stage 0) to draw the scene on.
struct SceneDevice {
    HWND hwnd = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};
bool CreateSceneDevice(int width, int height, SceneDevice& out);
// Releases the device (returning its last reference count) and the window.
ULONG ReleaseSceneDevice(SceneDevice& device);

// A scene device installed as the program's device wrapper (g_pD3DDevice)
// while it lives, for the drawing benchmark programs; the previous wrapper
// comes back and the video layer is shut down when it goes.
class CInstalledSceneDevice {
public:
    CInstalledSceneDevice() = default;
    ~CInstalledSceneDevice();
    CInstalledSceneDevice(const CInstalledSceneDevice&) = delete;
    CInstalledSceneDevice& operator=(const CInstalledSceneDevice&) = delete;
    // FALSE when the device cannot be made.
    bool Open(int width, int height);
    IDirect3DDevice9* Device() const { return m_device.device; }

private:
    SceneDevice m_device;
    class CD3DDevice* m_pWrapper = nullptr;
    class CD3DDevice* m_pPrevious = nullptr;
};

// How far two pictures of the same size are apart: the mean absolute
// difference over all colour channels, and the share of pixels with a
// channel off by more than 32. Pictures of different sizes are 1e9 apart.
struct ImageDifference {
    double meanAbs = 0;
    double farShare = 0;
};
ImageDifference CompareImages(const ArgbImage& a, const ArgbImage& b);

// Reads an 8-bit RGB or RGBA PNG into `image`; FALSE for a missing or bad file.
bool ReadPngImage(const std::string& path, ArgbImage& image);
