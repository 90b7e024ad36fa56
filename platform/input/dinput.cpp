// DirectInput 8 stand-in over the window stand-in's keyboard and mouse state.
#include "platform/input/dinput.h"

#include <cstring>

#include "platform/com_object.h"
#include "platform/window/window.h"

const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// SetDataFormat compares only dwDataSize (256 for the keyboard, 20 for the mouse), so a caller's
// own format table of the right size is accepted as well.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 16, 2, 256, 256, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 16, 2, sizeof(DIMOUSESTATE2), 11, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), 16, 1, sizeof(DIJOYSTATE), 44, nullptr};

namespace {

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// USB HID usage -> DirectInput key code, for usages 0..101.
const unsigned char kUsbToDik[102] = {
    0, 0, 0, 0,
    DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I, DIK_J, DIK_K, DIK_L, DIK_M,
    DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R, DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z,
    DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8, DIK_9, DIK_0,
    DIK_RETURN, DIK_ESCAPE, DIK_BACK, DIK_TAB, DIK_SPACE, DIK_MINUS, DIK_EQUALS, DIK_LBRACKET,
    DIK_RBRACKET, DIK_BACKSLASH, DIK_BACKSLASH, DIK_SEMICOLON, DIK_APOSTROPHE, DIK_GRAVE, DIK_COMMA,
    DIK_PERIOD, DIK_SLASH, DIK_CAPITAL,
    DIK_F1, DIK_F2, DIK_F3, DIK_F4, DIK_F5, DIK_F6, DIK_F7, DIK_F8, DIK_F9, DIK_F10, DIK_F11, DIK_F12,
    DIK_SYSRQ, DIK_SCROLL, DIK_PAUSE, DIK_INSERT, DIK_HOME, DIK_PRIOR, DIK_DELETE, DIK_END, DIK_NEXT,
    DIK_RIGHT, DIK_LEFT, DIK_DOWN, DIK_UP, DIK_NUMLOCK, DIK_DIVIDE, DIK_MULTIPLY, DIK_SUBTRACT, DIK_ADD,
    DIK_NUMPADENTER, DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD4, DIK_NUMPAD5, DIK_NUMPAD6,
    DIK_NUMPAD7, DIK_NUMPAD8, DIK_NUMPAD9, DIK_NUMPAD0, DIK_DECIMAL, 0x56, DIK_APPS,
};
// Indexed by usage minus 224: the four left-hand modifiers come first, then the four right-hand
// ones.
const unsigned char kUsbModifiersToDik[8] = {DIK_LCONTROL, DIK_LSHIFT, DIK_LMENU, DIK_LWIN,
                                             DIK_RCONTROL, DIK_RSHIFT, DIK_RMENU, DIK_RWIN};

enum class Kind { Keyboard, Mouse };

// A device moves between unacquired and acquired. The data format has to be set before Acquire,
// and both the format and the cooperative level are locked while the device is acquired. State can
// be read only while it is acquired.
class InputDevice final : public RefCountedObject<IDirectInputDevice8A> {
public:
    explicit InputDevice(Kind kind) : kind_(kind) {}

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        if (acquired_)
            return DIERR_ACQUIRED;
        const DIDATAFORMAT* wanted = kind_ == Kind::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
        if (!format || format->dwDataSize != wanted->dwDataSize)
            return DIERR_INVALIDPARAM;
        formatSet_ = true;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        if (acquired_)
            return DIERR_ACQUIRED;
        // Exactly one flag of each pair must be given; neither or both is an error. The window has
        // to be valid only for foreground access, so a background device may pass null.
        bool exclusive = (flags & DISCL_EXCLUSIVE) != 0, nonExclusive = (flags & DISCL_NONEXCLUSIVE) != 0;
        bool fg = (flags & DISCL_FOREGROUND) != 0, bg = (flags & DISCL_BACKGROUND) != 0;
        if (exclusive == nonExclusive || fg == bg || (fg && !IsWindow(window)))
            return DIERR_INVALIDPARAM;
        window_ = window;
        foreground_ = fg;
        return DI_OK;
    }
    // Succeeds for any property as long as a header is given, and stores nothing. The property
    // pointer must not be dereferenced, because ids such as DIPROP_AXISMODE are small integers
    // cast to pointers.
    HRESULT SetProperty(const GUID*, const DIPROPHEADER* header) override
    {
        return header ? DI_OK : DIERR_INVALIDPARAM;
    }
    HRESULT Acquire() override
    {
        if (!formatSet_)
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return DI_NOEFFECT;
        // Checked before any state changes, so a refused call leaves the device unacquired and the
        // caller can simply try again later.
        if (foreground_ && !InForeground())
            return DIERR_OTHERAPPHASPRIO;
        acquired_ = true;
        lost_ = false;
        if (kind_ == Kind::Mouse) {
            PlatformMouseState discard{};
            PlatformReadMouse(&discard);  // motion counts from the acquisition on
        }
        return DI_OK;
    }
    HRESULT Unacquire() override
    {
        if (!acquired_)
            return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override
    {
        if (!data)
            return DIERR_INVALIDPARAM;
        // Loss of the foreground is noticed only here, not when it happens. If the foreground goes
        // away and comes back between two calls, the device stays acquired.
        if (acquired_ && foreground_ && !InForeground()) {
            acquired_ = false;
            lost_ = true;
        }
        if (!acquired_) {
            // lost_ was set just above in this same call and is cleared at once, so the loss is
            // reported a single time and later calls fall through to DIERR_NOTACQUIRED.
            if (lost_) {
                lost_ = false;
                return DIERR_INPUTLOST;
            }
            return DIERR_NOTACQUIRED;
        }
        if (kind_ == Kind::Keyboard) {
            if (size != 256)
                return DIERR_INVALIDPARAM;
            BYTE keys[PLATFORM_KEY_COUNT];
            PlatformGetKeyboardState(keys);
            BYTE* out = static_cast<BYTE*>(data);
            std::memset(out, 0, 256);
            // The source array is indexed by USB usage and the output by DirectInput code. Entries
            // are only ever set, never cleared, inside the loop: usages 49 and 50 both map to
            // DIK_BACKSLASH, and holding either one must show the key as down.
            for (int usb = 0; usb < PLATFORM_KEY_COUNT; ++usb) {
                if (!(keys[usb] & 0x80))
                    continue;
                int dik = DikFromUsbKey(usb);
                if (dik)
                    out[dik] = 0x80;
            }
            return DI_OK;
        }
        // The size is tested before the mouse is read, so a rejected call does not reach
        // PlatformReadMouse, whose motion Acquire treats as used up by a read.
        if (size != sizeof(DIMOUSESTATE2))
            return DIERR_INVALIDPARAM;
        PlatformMouseState m{};
        PlatformReadMouse(&m);
        DIMOUSESTATE2 st{};
        st.lX = m.dx;
        st.lY = m.dy;
        st.lZ = m.wheel;
        for (int i = 0; i < 8; ++i)
            st.rgbButtons[i] = (m.buttons[i] & 0x80) ? 0x80 : 0;
        std::memcpy(data, &st, sizeof(st));
        return DI_OK;
    }

private:
    // Private, so outside code can neither delete a device directly nor create one on the stack;
    // its lifetime belongs to the reference count.
    ~InputDevice() = default;
    // Climbs from the cooperative window to its topmost parent, because that is the window
    // compared with the foreground one. A child control therefore counts as in the foreground when
    // its top-level window is. A null window gives false.
    bool InForeground() const
    {
        HWND top = window_;
        while (top && GetParent(top))
            top = GetParent(top);
        return top && GetForegroundWindow() == top;
    }

    Kind kind_;
    HWND window_ = nullptr;
    bool foreground_ = false;
    bool formatSet_ = false;
    bool acquired_ = false;
    bool lost_ = false;
};

class DirectInput final : public RefCountedObject<IDirectInput8A> {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IDirectInput8A});
    }
    // Aggregation is refused. The output is set to null before the GUID is examined, so an unknown
    // device leaves the caller with null. Each success makes a separate device with its own format
    // and acquisition state.
    HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8A** device, IUnknown* outer) override
    {
        if (!device || outer)
            return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (SameGuid(guid, GUID_SysKeyboard))
            *device = new InputDevice(Kind::Keyboard);
        else if (SameGuid(guid, GUID_SysMouse))
            *device = new InputDevice(Kind::Mouse);
        else
            return DIERR_DEVICENOTREG;
        return DI_OK;
    }
    // The keyboard is reported before the mouse, and DIENUM_STOP from the first callback
    // suppresses the second. A class that matches neither, such as DI8DEVCLASS_GAMECTRL, produces
    // no callbacks and still returns DI_OK. The record lives on the stack and is reused, so a
    // callback must copy whatever it wants to keep.
    HRESULT EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD) override
    {
        if (!callback)
            return DIERR_INVALIDPARAM;
        // The keyboard and mouse are listed; no game controller exists.
        DIDEVICEINSTANCEA inst{};
        inst.dwSize = sizeof(inst);
        if (devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_KEYBOARD) {
            inst.guidInstance = inst.guidProduct = GUID_SysKeyboard;
            inst.dwDevType = 0x13;
            std::strcpy(inst.tszInstanceName, "Keyboard");
            std::strcpy(inst.tszProductName, "Keyboard");
            if (callback(&inst, ref) == DIENUM_STOP)
                return DI_OK;
        }
        if (devClass == DI8DEVCLASS_ALL || devClass == DI8DEVCLASS_POINTER) {
            inst.guidInstance = inst.guidProduct = GUID_SysMouse;
            inst.dwDevType = 0x12;
            std::strcpy(inst.tszInstanceName, "Mouse");
            std::strcpy(inst.tszProductName, "Mouse");
            callback(&inst, ref);
        }
        return DI_OK;
    }

private:
    ~DirectInput() = default;
};

}  // namespace

// Usages 0 to 101 use the main table and 224 to 231 the modifier table. For example usage 4 gives
// DIK_A (0x1E), and 225 gives index 1, DIK_LSHIFT (0x2A). Everything else, negative values
// included, gives 0.
int DikFromUsbKey(int usbKey)
{
    if (usbKey >= 0 && usbKey < static_cast<int>(sizeof(kUsbToDik)))
        return kUsbToDik[usbKey];
    if (usbKey >= 224 && usbKey <= 231)
        return kUsbModifiersToDik[usbKey - 224];
    return 0;
}

// The output is set to null before the other arguments are checked, so the later failures leave
// null behind. The interface id is tested before the version, so when both are wrong the answer is
// DIERR_INVALIDPARAM.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& iid, void** out, IUnknown* outer)
{
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer || !SameGuid(iid, IID_IDirectInput8A))
        return DIERR_INVALIDPARAM;
    if (version != DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    *out = static_cast<IDirectInput8A*>(new DirectInput());
    return DI_OK;
}
