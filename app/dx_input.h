// Keyboard and mouse through DirectInput, polled once a frame, and the
// test of a shortcut command against the keyboard.
#pragma once

#include <cstdint>

#include "core/input_state.h"
#include "core/shortcut_file.h"
#include "platform/input/dinput.h"
#include "platform/wintypes.h"

class CDXInput : public DXInputState {
public:
    CDXInput() = default;
    virtual ~CDXInput() { Release(); }
    CDXInput(const CDXInput&) = delete;
    CDXInput& operator=(const CDXInput&) = delete;

    // TRUE only when both the keyboard and the mouse were created.
    BOOL Init(HWND window, HINSTANCE instance);
    // FALSE (and nothing read) while disabled.
    BOOL Poll();
    void ClearStates();
    void SetEnabled(BOOL on);
    void Acquire();
    void Unacquire();
    void Release();
    BOOL CreateKeyboard();
    BOOL CreateMouse();
    BOOL CreateJoystick();

    IDirectInput8A* m_pDirectInput = nullptr;
    IDirectInputDevice8A* m_pKeyboard = nullptr;
    IDirectInputDevice8A* m_pJoystick = nullptr;
    IDirectInputDevice8A* m_pMouse = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hWnd = nullptr;
    int32_t m_bEnabled = 1;

private:
    static BOOL EnumJoystickProc(LPCDIDEVICEINSTANCEA instance, void* ref);
    static void ReadDevice(IDirectInputDevice8A* device, void* state, void* previous, DWORD size);
};

extern CDXInput* g_pDXInput;

// ---- Shortcut keys ------------------------------------------------------------------
// The key table and its file live in core/shortcut_file.h; the test of a
// command against the keyboard lives here.

// Set by every IsShortcutPressed.
extern int32_t g_bLastShortcutPressed;
// Command 1..90 against the current keyboard of g_pDXInput.
BOOL IsShortcutPressed(int command);
