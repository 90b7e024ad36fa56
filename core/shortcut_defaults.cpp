// The built-in shortcut keys of the 90 commands. Each command has one key
// and, where it takes a modifier, the left and right variant of that
// modifier as the two alternatives; the alternative assignment repeats the
// main one.
#include "core/shortcut_file.h"
#include "platform/input/dinput.h"

namespace {

constexpr int32_t kShiftL = DIK_LSHIFT, kShiftR = DIK_RSHIFT;
constexpr int32_t kCtrlL = DIK_LCONTROL, kCtrlR = DIK_RCONTROL;

constexpr ShortcutKeyRecord Plain(int32_t key) { return {key, 0, 0, key, 0, 0}; }
constexpr ShortcutKeyRecord Shift(int32_t key) { return {key, kShiftL, kShiftR, key, kShiftL, kShiftR}; }
constexpr ShortcutKeyRecord Ctrl(int32_t key) { return {key, kCtrlL, kCtrlR, key, kCtrlL, kCtrlR}; }

}  // namespace

const ShortcutKeyRecord g_DefaultShortcutKeys[SHORTCUT_RECORD_COUNT] = {
    {0, 0, 0, 0, 0, 0},
    // 1..13: function keys and help
    Plain(DIK_F1), Plain(DIK_F2), Plain(DIK_F3), Plain(DIK_F4), Plain(DIK_F5), Plain(DIK_F6),
    Plain(DIK_F7), Plain(DIK_F8), Plain(DIK_F9), Plain(DIK_F10), Plain(DIK_F11), Shift(DIK_SLASH),
    Plain(DIK_F12),
    // 14..39: letter keys
    Plain(DIK_A), Plain(DIK_B), Plain(DIK_C), Plain(DIK_D), Plain(DIK_E), Plain(DIK_F), Plain(DIK_G),
    Plain(DIK_H), Plain(DIK_I), Plain(DIK_J), Plain(DIK_K), Plain(DIK_L), Plain(DIK_M), Plain(DIK_N),
    Plain(DIK_O), Plain(DIK_P), Plain(DIK_Q), Plain(DIK_R), Plain(DIK_S), Plain(DIK_T), Plain(DIK_U),
    Plain(DIK_V), Plain(DIK_W), Plain(DIK_X), Plain(DIK_Y), Plain(DIK_Z),
    // 40..49: number keys
    Plain(DIK_1), Plain(DIK_2), Plain(DIK_3), Plain(DIK_4), Plain(DIK_5), Plain(DIK_6), Plain(DIK_7),
    Plain(DIK_8), Plain(DIK_9), Plain(DIK_0),
    // 50..75: Ctrl with a letter
    Ctrl(DIK_A), Ctrl(DIK_B), Ctrl(DIK_C), Ctrl(DIK_D), Ctrl(DIK_E), Ctrl(DIK_F), Ctrl(DIK_G), Ctrl(DIK_H),
    Ctrl(DIK_I), Ctrl(DIK_J), Ctrl(DIK_K), Ctrl(DIK_L), Ctrl(DIK_M), Ctrl(DIK_N), Ctrl(DIK_O), Ctrl(DIK_P),
    Ctrl(DIK_Q), Ctrl(DIK_R), Ctrl(DIK_S), Ctrl(DIK_T), Ctrl(DIK_U), Ctrl(DIK_V), Ctrl(DIK_W), Ctrl(DIK_X),
    Ctrl(DIK_Y), Ctrl(DIK_Z),
    // 76..85: Shift with a number
    Shift(DIK_1), Shift(DIK_2), Shift(DIK_3), Shift(DIK_4), Shift(DIK_5), Shift(DIK_6), Shift(DIK_7),
    Shift(DIK_8), Shift(DIK_9), Shift(DIK_0),
    // 86..90: view movement
    Plain(DIK_UP), Plain(DIK_DOWN), Plain(DIK_LEFT), Plain(DIK_RIGHT), Plain(DIK_HOME),
};
