/*
 * Turns polled mouse state into wheel keys, button edges and held-click repeats; it must run once
 * per frame, since the timer counts down by frame time.
 */
#include "core/mouse_buttons.h"

#include <algorithm>

#include "core/input_state.h"

void UpdateMouseButtonState(MouseButtonState* state, const DXInputState& input, int frameMs)
{
    if (!state)
        return;
    const int lz = static_cast<int>(input.m_Mouse.lZ);
    state->wheelKey = lz > 0 ? MOUSE_WHEEL_UP_KEY : lz < 0 ? MOUSE_WHEEL_DOWN_KEY : 0;
    for (int b = 0; b < 2; ++b) {
        const bool now = (input.m_Mouse.rgbButtons[b] & 0x80) != 0;
        const bool before = (input.m_PrevMouse.rgbButtons[b] & 0x80) != 0;
        state->down[b] = now ? 1 : 0;
        state->pressed[b] = now && !before ? 1 : 0;
        state->released[b] = !now && before ? 1 : 0;
    }
    state->repeat = 0;
    if (!state->down[0]) {
        state->clickTimerMs = 0;
    } else if (state->pressed[0]) {
        state->clickTimerMs = MOUSE_FIRST_REPEAT_MS;
    } else {
        // With 16 ms frames, the first repeat comes 32 frames after the press, later ones every 4.
        // Overshoot is dropped, so a long frame gives one repeat.
        state->clickTimerMs -= std::max(frameMs, 0);
        if (state->clickTimerMs <= 0) {
            state->repeat = 1;
            state->clickTimerMs = MOUSE_REPEAT_MS;
        }
    }
}
