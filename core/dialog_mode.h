// The state the render dialog keeps while a system window (message box,
// file dialog) is shown over the Direct3D picture: the back buffer held as a
// still picture, the scene that was open, and the clock, HUD and zoom it
// restores afterwards. The shell enters and leaves dialog mode; lower folders
// reach it through the engine hooks.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

struct IDirect3DSurface9;

struct CDialogModeState {
    CDialogModeState() = default;
    // Enters dialog mode at once (through the engine hooks) when `enter` is
    // set; whether it was entered, the state tells (IsDialogModeActive).
    CDialogModeState(BOOL enter, int hudMode, float zoom);

    IDirect3DSurface9* m_pBackBuffer = nullptr;
    HDC m_hSurfaceDC = nullptr;  // the back buffer's device context while held
    int32_t m_bHasPicture = 0;   // the picture of the back buffer was taken
    int32_t m_bSceneWasOpen = 0;
    int32_t m_bSavedClockPause = 0;
    int32_t m_iSavedQuantum = 0;
    int32_t m_bSavedHud = 1;
    float m_fSavedZoom = 1.0f;
};
