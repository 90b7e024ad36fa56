/*
 * Reads the keyboard and mouse through DirectInput 8 into a current and a previous snapshot for
 * each, and tests shortcut commands against the current keys. Init has to run first, since it
 * makes the DirectInput object and keeps the window that the devices and the cursor conversion
 * need. After that each Poll takes one new snapshot, while SetEnabled turns reading on or off and
 * empties the snapshots. IsShortcutPressed works on the key states that the last Poll left in
 * g_pDXInput.
 */
#include "app/dx_input.h"

#include <cstring>
#include <initializer_list>

#include "platform/window/window.h"

CDXInput* g_pDXInput = nullptr;
int32_t g_bLastShortcutPressed = 0;

namespace {

// With foreground access Windows takes the devices away when the window loses the foreground, so
// ReadDevice must be able to acquire them again.
constexpr DWORD kCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

}  // namespace

BOOL CDXInput::Init(HWND window, HINSTANCE instance)
{
    m_hWnd = window;
    m_hInstance = instance;
    void* di = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &di, nullptr)))
        return FALSE;
    m_pDirectInput = static_cast<IDirectInput8A*>(di);
    // Both devices are tried before the results are combined, so after FALSE one of them may still
    // be held and working until Release.
    BOOL keyboard = CreateKeyboard();
    BOOL mouse = CreateMouse();
    Acquire();
    ClearStates();
    return keyboard && mouse;
}

BOOL CDXInput::CreateKeyboard()
{
    if (!m_pDirectInput || FAILED(m_pDirectInput->CreateDevice(GUID_SysKeyboard, &m_pKeyboard, nullptr)))
        return FALSE;
    return SUCCEEDED(m_pKeyboard->SetDataFormat(&c_dfDIKeyboard)) &&
           SUCCEEDED(m_pKeyboard->SetCooperativeLevel(m_hWnd, kCooperation));
}

BOOL CDXInput::CreateMouse()
{
    if (!m_pDirectInput || FAILED(m_pDirectInput->CreateDevice(GUID_SysMouse, &m_pMouse, nullptr)))
        return FALSE;
    return SUCCEEDED(m_pMouse->SetDataFormat(&c_dfDIMouse2)) &&
           SUCCEEDED(m_pMouse->SetCooperativeLevel(m_hWnd, kCooperation));
}

// ref is the CDXInput that CreateJoystick handed to EnumDevices. The first controller that can be
// created ends the enumeration; one that fails is passed over for the next.
BOOL CDXInput::EnumJoystickProc(LPCDIDEVICEINSTANCEA instance, void* ref)
{
    CDXInput* self = static_cast<CDXInput*>(ref);
    if (SUCCEEDED(self->m_pDirectInput->CreateDevice(instance->guidInstance, &self->m_pJoystick, nullptr)))
        return DIENUM_STOP;
    return DIENUM_CONTINUE;
}

BOOL CDXInput::CreateJoystick()
{
    if (!m_pDirectInput)
        return FALSE;
    m_pDirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &CDXInput::EnumJoystickProc, this, DIEDFL_ATTACHEDONLY);
    if (!m_pJoystick)
        return FALSE;
    if (FAILED(m_pJoystick->SetDataFormat(&c_dfDIJoystick)) ||
        FAILED(m_pJoystick->SetCooperativeLevel(m_hWnd, kCooperation)))
        return FALSE;
    DIPROPDWORD mode{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, DIPROPAXISMODE_ABS};
    m_pJoystick->SetProperty(DIPROP_AXISMODE, &mode.diph);
    for (DWORD axis : {DIJOFS_X, DIJOFS_Y}) {
        DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), axis, DIPH_BYOFFSET}, -1000, 1000};
        m_pJoystick->SetProperty(DIPROP_RANGE, &range.diph);
    }
    return TRUE;
}

// The old state is copied out before the read, so previous holds what the last call left. A lost
// device is acquired and read once more; if that fails too, the state is zeroed and held keys read
// as released instead of staying down.
void CDXInput::ReadDevice(IDirectInputDevice8A* device, void* state, void* previous, DWORD size)
{
    std::memcpy(previous, state, size);
    HRESULT hr = device->GetDeviceState(size, state);
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
        device->Acquire();
        hr = device->GetDeviceState(size, state);
    }
    if (FAILED(hr))
        std::memset(state, 0, size);
}

BOOL CDXInput::Poll()
{
    if (!m_bEnabled)
        return FALSE;
    if (m_pKeyboard)
        ReadDevice(m_pKeyboard, m_Keyboard, m_PrevKeyboard, sizeof(m_Keyboard));
    if (m_pMouse)
        ReadDevice(m_pMouse, &m_Mouse, &m_PrevMouse, sizeof(m_Mouse));
    GetCursorPos(&m_ptCursorScreen);
    m_ptCursorClient = m_ptCursorScreen;
    ScreenToClient(m_hWnd, &m_ptCursorClient);
    return TRUE;
}

void CDXInput::ClearStates()
{
    std::memset(m_Keyboard, 0, sizeof(m_Keyboard));
    std::memset(m_PrevKeyboard, 0, sizeof(m_PrevKeyboard));
    m_Joystick = {};
    m_PrevJoystick = {};
    m_Mouse = {};
    m_PrevMouse = {};
    m_ptCursorScreen = {};
    m_ptCursorClient = {};
}

void CDXInput::Acquire()
{
    for (IDirectInputDevice8A* d : {m_pKeyboard, m_pJoystick, m_pMouse})
        if (d)
            d->Acquire();
}

void CDXInput::Unacquire()
{
    for (IDirectInputDevice8A* d : {m_pKeyboard, m_pJoystick, m_pMouse})
        if (d)
            d->Unacquire();
}

void CDXInput::SetEnabled(BOOL on)
{
    m_bEnabled = on ? 1 : 0;
    if (on)
        Acquire();
    else
        Unacquire();
    // Poll reads nothing while disabled, so without this the keys held at the switch would stay
    // down in the snapshot.
    ClearStates();
}

void CDXInput::Release()
{
    for (IDirectInputDevice8A** d : {&m_pKeyboard, &m_pJoystick, &m_pMouse}) {
        if (*d) {
            (*d)->Unacquire();
            (*d)->Release();
            *d = nullptr;
        }
    }
    if (m_pDirectInput) {
        m_pDirectInput->Release();
        m_pDirectInput = nullptr;
    }
}

// ---- Shortcut keys ------------------------------------------------------------------

BOOL IsShortcutPressed(int command)
{
    BOOL result = FALSE;
    if (g_pDXInput && command >= 1 && command < SHORTCUT_RECORD_COUNT) {
        const CDXInput& in = *g_pDXInput;
        const ShortcutKeyRecord& r = g_ShortcutKeys[command];
        auto down = [&](int32_t dik) { return dik > 0 && in.IsKeyDown(dik); };
        static const int32_t kModifiers[8] = {DIK_LSHIFT, DIK_RSHIFT, DIK_LCONTROL, DIK_RCONTROL,
                                              DIK_LMENU,  DIK_RMENU,  DIK_LWIN,     DIK_RWIN};
        bool anyModifier = false;
        for (int32_t m : kModifiers)
            anyModifier = anyModifier || down(m);
        // The two modifiers of a pair are alternatives: with DIK_LCONTROL and DIK_RCONTROL as
        // modifiers and DIK_S as key, either Ctrl with S fires, whatever else is held. A pair
        // without modifiers needs all of kModifiers up, so a command on plain S stays quiet during
        // Ctrl+S. A key code of 0 never counts as down.
        if ((r.modifier1 && down(r.modifier1) && down(r.key)) || (r.modifier2 && down(r.modifier2) && down(r.key)) ||
            (r.altModifier1 && down(r.altModifier1) && down(r.altKey)) ||
            (r.altModifier2 && down(r.altModifier2) && down(r.altKey)) ||
            (!r.modifier1 && !r.modifier2 && down(r.key) && !anyModifier) ||
            (!r.altModifier1 && !r.altModifier2 && down(r.altKey) && !anyModifier))
            result = TRUE;
    }
    g_bLastShortcutPressed = result;
    return result;
}
