// The mouse button state the editing windows read: wheel keys, button edges
// and the click timer over a run of frames.
#include <gtest/gtest.h>

#include "core/input_state.h"
#include "core/mouse_buttons.h"

namespace {

TEST(MouseButtons, WheelTurnsIntoArrowKeys)
{
    const struct {
        int32_t lz;
        int32_t key;
    } cases[] = {{120, MOUSE_WHEEL_UP_KEY}, {1, 200}, {0, 0}, {-1, MOUSE_WHEEL_DOWN_KEY}, {-240, 208}};
    MouseButtonState state;
    for (const auto& c : cases) {
        DXInputState input;
        input.m_Mouse.lZ = c.lz;
        UpdateMouseButtonState(&state, input, 16);
        EXPECT_EQ(state.wheelKey, c.key) << c.lz;
    }
    UpdateMouseButtonState(nullptr, DXInputState{}, 16);  // no state: nothing
}

TEST(MouseButtons, ButtonEdgesAndTheHeldClickRepeat)
{
    // Frames of (first button, second button, frame ms) and what each gives.
    struct Frame {
        bool first, second;
        int ms;
        int pressed0, released0, pressed1, released1, repeat, timer;
    } const frames[] = {
        {true, false, 16, 1, 0, 0, 0, 0, 500},    // the click: 500 ms to the first repeat
        {true, true, 200, 0, 0, 1, 0, 0, 300},
        {true, true, 290, 0, 0, 0, 0, 0, 10},
        {true, false, 10, 0, 0, 0, 1, 1, 50},     // 500 ms held: the first repeat
        {true, false, 30, 0, 0, 0, 0, 0, 20},
        {true, false, 20, 0, 0, 0, 0, 1, 50},     // then every 50 ms
        {true, false, -400, 0, 0, 0, 0, 0, 50},   // a negative frame time counts as 0
        {true, false, 1000, 0, 0, 0, 0, 1, 50},   // a long frame repeats once
        {false, false, 16, 0, 1, 0, 0, 0, 0},     // let go: the timer stops
        {false, false, 600, 0, 0, 0, 0, 0, 0},
        {true, false, 16, 1, 0, 0, 0, 0, 500},    // a new click starts over
    };
    MouseButtonState state;
    DXInputState input;
    int n = 0;
    for (const Frame& f : frames) {
        input.m_PrevMouse = input.m_Mouse;
        input.m_Mouse.rgbButtons[0] = f.first ? 0x80 : 0;
        input.m_Mouse.rgbButtons[1] = f.second ? 0x80 : 0;
        UpdateMouseButtonState(&state, input, f.ms);
        EXPECT_EQ(state.down[0], f.first ? 1 : 0) << "frame " << n;
        EXPECT_EQ(state.pressed[0], f.pressed0) << "frame " << n;
        EXPECT_EQ(state.released[0], f.released0) << "frame " << n;
        EXPECT_EQ(state.pressed[1], f.pressed1) << "frame " << n;
        EXPECT_EQ(state.released[1], f.released1) << "frame " << n;
        EXPECT_EQ(state.repeat, f.repeat) << "frame " << n;
        EXPECT_EQ(state.clickTimerMs, f.timer) << "frame " << n;
        ++n;
    }
}

}  // namespace
