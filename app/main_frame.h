// The main frame window, the screen-sized render dialog in which Direct3D
// presents, window placement rules and dialog mode (a still picture of the
// last frame while a dialog or message box is up).
#pragma once

#include "core/dialog_mode.h"

#include <cstdint>
#include <vector>

#include "platform/window/afxwin.h"
#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

constexpr int MAX_CLIENT_WIDTH = 1600;
constexpr int MAX_CLIENT_HEIGHT = 1200;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_DXFORM = 130;
constexpr UINT IDD_ABOUTBOX = 100;
// The about box's version line; the framework's about command.
constexpr UINT IDC_ABOUT_VERSION = 1000;
constexpr UINT ID_APP_ABOUT = 57664;

class CMainFrame : public CFrameWnd {
public:
    CMainFrame() = default;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SetFullScreen(BOOL on);
    void SetFramed(BOOL framed);
    void SetTopMost(BOOL on);
    BOOL IsMaximized() const;

    int32_t m_bFramed = 1;
    int32_t m_bTopMost = 0;
    int32_t m_bFullScreen = 0;
    int32_t m_bInPaint = 0;
    int32_t m_bSavedClockPause = 0;
    int32_t m_iSavedQuantum = 0;

private:
    int OnCreate();
    void UpdateSystemMenu();
    void OnSizing(WPARAM edge, RECT* rect);
    void OnPaint();
};

// The windowed placement kept while the frame is full-screen.
extern WINDOWPLACEMENT g_WindowedPlacement;

// min(desktop client size, 1,600 x 1,200), further limited to the render
// dialog's client size when the dialog exists.
SIZE GetMaxClientSize();
BOOL CanMaximize(BOOL checkPlacement);
SIZE AdjustSizeForStyle(SIZE size, DWORD style, BOOL menu, DWORD exStyle);
SIZE AdjustSizeForWindow(SIZE size, HWND window);
// The saved placement's rectangle made fit for the desktop: an empty one
// gives a centred window 1,280 (or the desktop) wide with a 16:10 height;
// others are shrunk to maxWindow or grown to 48 x 30 around their centre
// and moved back onto the desktop.
RECT FitWindowRect(RECT saved, const RECT& desktop, const RECT& workArea, SIZE maxWindow);
// The placement of "WINDOW" in the settings file, fitted.
RECT ComputeInitialWindowRect(DWORD style, DWORD exStyle);
// The position and size the frame opens with: the fitted placement for its
// creation style.
void GetInitialWindowPlacement(POINT* position, SIZE* size);
// Writes the frame's normal-position rectangle to the settings file.
void SaveWindowPlacement();
// The map view follows a new client size: the main viewport takes it and
// keeps its centre. Only once a world has loaded (phase 4 or 5).
void ResizeMapViewport(int width, int height);

class CDXForm : public CDialog {
public:
    CDXForm() = default;
    ~CDXForm() override { ClearPicture(); }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

    // Keeps a copy of the surface's pixels as the still picture.
    BOOL SetPicture(IDirect3DSurface9* source);
    void ClearPicture();
    BOOL HasPicture() const { return m_bHasPicture; }
    // Paints the picture: into the back buffer, which is presented.
    void PaintPicture();

    int32_t m_bHasPicture = 0;
    int m_iPictureWidth = 0;
    int m_iPictureHeight = 0;
    std::vector<uint32_t> m_Picture;
};


BOOL EnterDialogMode(CDialogModeState* state, int hudMode, float zoom);
void LeaveDialogMode(CDialogModeState* state);
void RestoreFromDialogMode(CDialogModeState* state);
void DrawFrameForDialog(IDirect3DDevice9* device);
BOOL IsDialogModeActive(const CDialogModeState* state);
// The back buffer's device context held in dialog mode, else null.
HDC GetDialogDC(const CDialogModeState* state);
void RefreshWindowByHandle(const CDialogModeState* state);
