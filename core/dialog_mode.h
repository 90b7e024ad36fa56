// The state the render dialog keeps while a system window (message box,
// file dialog) is shown over the Direct3D picture: the back buffer held as a
// still picture, the scene that was open, and the clock, HUD and zoom it
// restores afterwards. The shell enters and leaves dialog mode; lower folders
// reach it through the engine hooks.
#pragma once

#include <cstdint>

struct IDirect3DSurface9;

struct CDialogModeState {
    IDirect3DSurface9* m_pBackBuffer = nullptr;
    int32_t m_bHasPicture = 0;   // the picture of the back buffer was taken
    int32_t m_bSceneWasOpen = 0;
    int32_t m_bSavedClockPause = 0;
    int32_t m_iSavedQuantum = 0;
    int32_t m_bSavedHud = 1;
    float m_fSavedZoom = 1.0f;
};
