// The mouse buttons as the editing windows read them, derived once a frame
// from the polled mouse state (input_state.h): the wheel turned into the
// arrow-key codes a list scrolls by, the presses and releases of the first
// two buttons, and the click timer of the first button, which repeats a
// held click after 500 ms and every 50 ms after that.
#pragma once

#include <cstdint>

struct DXInputState;

constexpr int MOUSE_WHEEL_UP_KEY = 200;    // the up-arrow key code
constexpr int MOUSE_WHEEL_DOWN_KEY = 208;  // the down-arrow key code
constexpr int MOUSE_FIRST_REPEAT_MS = 500;
constexpr int MOUSE_REPEAT_MS = 50;

struct MouseButtonState {
    int32_t wheelKey = 0;       // MOUSE_WHEEL_UP_KEY, MOUSE_WHEEL_DOWN_KEY or 0
    int32_t down[2] = {};       // held now
    int32_t pressed[2] = {};    // went down this frame
    int32_t released[2] = {};   // went up this frame
    int32_t clickTimerMs = 0;   // time left until the held first button repeats
    int32_t repeat = 0;         // 1 in a frame in which the held button repeats
};

// Reads this frame's mouse state into `state`; `frameMs` is the frame time
// (a negative one counts as 0). Nothing for a null state.
void UpdateMouseButtonState(MouseButtonState* state, const DXInputState& input, int frameMs);
