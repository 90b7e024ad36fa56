// Keyboard and mouse through DirectInput, polled once a frame, and the
// shortcut-key table with its file "data\shortcut.dat".
#pragma once

#include <cstdint>

#include "core/input_state.h"
#include "platform/dinput.h"
#include "platform/wintypes.h"

class CFile;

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

// One command's keys: DirectInput key codes, 0 = none. The two modifiers are
// alternatives of each other (left and right variant of one modifier key).
struct ShortcutKeyRecord {
    int32_t key;
    int32_t modifier1;
    int32_t modifier2;
    int32_t altKey;
    int32_t altModifier1;
    int32_t altModifier2;
};
static_assert(sizeof(ShortcutKeyRecord) == 24);

constexpr int SHORTCUT_RECORD_COUNT = 91;  // record 0 unused, commands 1..90
constexpr int SHORTCUT_FILE_RECORDS = 90;  // records 0..89 are stored
constexpr int32_t SHORTCUT_FILE_VERSION = 3;
constexpr int SHORTCUT_FILE_BYTES = SHORTCUT_FILE_RECORDS * static_cast<int>(sizeof(ShortcutKeyRecord));
static_assert(SHORTCUT_FILE_BYTES == 2160);
constexpr char SHORTCUT_FILE_PATH[] = "data\\shortcut.dat";

extern ShortcutKeyRecord g_ShortcutKeys[SHORTCUT_RECORD_COUNT];
extern const ShortcutKeyRecord g_DefaultShortcutKeys[SHORTCUT_RECORD_COUNT];
// Set by every IsShortcutPressed.
extern int32_t g_bLastShortcutPressed;

// FALSE when the file cannot be opened, is of another version or holds
// fewer than the 2,160 bytes of the table (the table is then unchanged).
BOOL LoadShortcutKeys(LPCSTR path);
BOOL ReadShortcutKeys(CFile* file);
// Version 3, then records 0..89; FALSE when any byte cannot be written.
BOOL SaveShortcutKeys(LPCSTR path);
BOOL WriteShortcutKeys(CFile* file);
// Records 1..90: the defaults' key and modifiers (or their alternative key
// and modifiers) into the live key and modifiers.
void ResetShortcutKeys();
void ResetShortcutAltKeys();
// Command 1..90 against the current keyboard of g_pDXInput.
BOOL IsShortcutPressed(int command);
