/*
 * Checks keyboard and mouse input by posting synthetic platform events to a real window and
 * reading them back through CDXInput. An event travels from the post call through the event pump
 * to the device, and Poll then brings it into the state that the key queries and mouse fields
 * expose. The last test goes below Poll and calls the keyboard device directly, to see how it
 * reacts when another window takes the foreground.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/dx_input.h"
#include "platform/window/window.h"

namespace {

// USB usages of the keys used here.
constexpr int kUsbA = 4, kUsbLeftCtrl = 224, kUsbRightShift = 229, kUsbUp = 82, kUsbKeypad5 = 93;

class DXInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatformVideoInit());
        window = PlatformCreateWindow("input", 320, 240, TRUE);
        ASSERT_NE(window, nullptr);
        // Must come before Init: the keyboard can be acquired only while its window is in the
        // foreground.
        SetForegroundWindow(window);
        PlatformPumpEvents();
        ASSERT_TRUE(input.Init(window, nullptr));
    }
    void TearDown() override
    {
        input.Release();
        PlatformDestroyWindow(window);
        PlatformPumpEvents();
    }
    // Posting alone is not enough, so the pump runs here too; the caller still has to Poll before
    // the change shows.
    void Key(int usb, bool down)
    {
        PlatformPostKeyInput(usb, down ? TRUE : FALSE);
        PlatformPumpEvents();
    }
    HWND window = nullptr;
    CDXInput input;
};

TEST_F(DXInputTest, KeysArriveByDirectInputCodeAndPressesAreToldFromHolds)
{
    struct {
        int usb;
        int dik;
    } keys[] = {{kUsbA, DIK_A}, {kUsbLeftCtrl, DIK_LCONTROL}, {kUsbRightShift, DIK_RSHIFT}, {kUsbUp, DIK_UP},
                {kUsbKeypad5, DIK_NUMPAD5}};
    for (const auto& k : keys) {
        Key(k.usb, true);
        ASSERT_TRUE(input.Poll());
        EXPECT_TRUE(input.IsKeyDown(k.dik)) << k.dik;
        EXPECT_TRUE(input.IsKeyPressed(k.dik)) << k.dik;
        // No event lies between the two polls, so the key stays down but no longer counts as a
        // press.
        ASSERT_TRUE(input.Poll());
        EXPECT_TRUE(input.IsKeyDown(k.dik));
        EXPECT_FALSE(input.IsKeyPressed(k.dik)) << "held, not pressed again";
        Key(k.usb, false);
        input.Poll();
        EXPECT_FALSE(input.IsKeyDown(k.dik));
    }
}

TEST_F(DXInputTest, InactiveInputReadsNothingAndAKeyHeldThroughReadsAsNewlyPressed)
{
    Key(kUsbA, true);
    input.Poll();
    ASSERT_TRUE(input.IsKeyDown(DIK_A));

    input.SetEnabled(FALSE);
    EXPECT_FALSE(input.Poll());
    for (BYTE b : input.m_Keyboard)
        EXPECT_EQ(b, 0);

    // A was never released, yet it reads as a new press, because the disabled poll left the
    // keyboard state all zero.
    input.SetEnabled(TRUE);
    ASSERT_TRUE(input.Poll());
    EXPECT_TRUE(input.IsKeyPressed(DIK_A));
    Key(kUsbA, false);
}

TEST_F(DXInputTest, MouseMotionAndButtonsAndTheCursorInClientCoordinates)
{
    PlatformPostMouseInput(window, 40, 30, 0, FALSE);
    PlatformPumpEvents();
    // Takes up the move to (40, 30), so the next poll measures from there: 50 - 40 = 10 and 20 -
    // 30 = -10.
    input.Poll();
    PlatformPostMouseInput(window, 50, 20, 1, TRUE);
    PlatformPumpEvents();
    ASSERT_TRUE(input.Poll());
    EXPECT_EQ(input.m_Mouse.lX, 10);
    EXPECT_EQ(input.m_Mouse.lY, -10);
    EXPECT_EQ(input.m_Mouse.rgbButtons[0], 0x80);
    EXPECT_EQ(input.m_ptCursorClient.x, 50);
    EXPECT_EQ(input.m_ptCursorClient.y, 20);
    PlatformPostMouseInput(window, 50, 20, 1, FALSE);
    PlatformPumpEvents();
}

TEST(DirectInputStandIn, DevicesFollowTheForegroundAndNoJoystickExists)
{
    ASSERT_TRUE(PlatformVideoInit());
    HWND a = PlatformCreateWindow("a", 100, 100, TRUE);
    HWND b = PlatformCreateWindow("b", 100, 100, TRUE);
    SetForegroundWindow(a);
    PlatformPumpEvents();

    CDXInput input;
    ASSERT_TRUE(input.Init(a, nullptr));
    EXPECT_FALSE(input.CreateJoystick());
    EXPECT_EQ(input.m_pJoystick, nullptr);

    BYTE keys[256];
    EXPECT_EQ(input.m_pKeyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    SetForegroundWindow(b);
    PlatformPumpEvents();
    // The loss is reported once as INPUTLOST; after that the device is simply unacquired.
    // Regaining the foreground is not enough either: Acquire has to be called again before reads
    // succeed.
    EXPECT_EQ(input.m_pKeyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    EXPECT_EQ(input.m_pKeyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(input.m_pKeyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    SetForegroundWindow(a);
    PlatformPumpEvents();
    EXPECT_EQ(input.m_pKeyboard->Acquire(), DI_OK);
    EXPECT_EQ(input.m_pKeyboard->GetDeviceState(sizeof(keys), keys), DI_OK);

    input.Release();
    EXPECT_EQ(input.m_pKeyboard, nullptr);
    EXPECT_EQ(input.m_pDirectInput, nullptr);
    PlatformDestroyWindow(a);
    PlatformDestroyWindow(b);
    PlatformPumpEvents();
}

}  // namespace
