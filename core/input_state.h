// The keyboard, mouse and joystick state as polled once a frame: what the
// subsystems read of the input. The shell's DirectInput object (CDXInput)
// polls the devices into it and hands it down.
#pragma once

#include <cstdint>

#include "platform/input/dinput.h"
#include "platform/wintypes.h"

struct DXInputState {
    BOOL IsKeyDown(int dik) const { return dik > 0 && dik < 256 && (m_Keyboard[dik] & 0x80) ? TRUE : FALSE; }
    BOOL IsKeyPressed(int dik) const
    {
        return IsKeyDown(dik) && !(m_PrevKeyboard[dik] & 0x80) ? TRUE : FALSE;
    }

    BYTE m_Keyboard[256] = {};
    BYTE m_PrevKeyboard[256] = {};
    DIJOYSTATE m_Joystick{};
    DIJOYSTATE m_PrevJoystick{};
    DIMOUSESTATE2 m_Mouse{};
    DIMOUSESTATE2 m_PrevMouse{};
    POINT m_ptCursorScreen{};
    POINT m_ptCursorClient{};
};
