/*
 * Sets keyboard states by hand and checks which shortcut commands count as pressed. SetUp empties
 * the global table and puts the default assignments in; IsShortcutPressed then reads the keys of
 * the object g_pDXInput points at, so the pointer is set before the first query.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/dx_input.h"

namespace {

class ShortcutKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(g_ShortcutKeys, 0, sizeof(g_ShortcutKeys));
        ResetShortcutKeys();
    }
};

TEST_F(ShortcutKeys, PressedFollowsKeysAndModifiers)
{
    CDXInput input;
    g_pDXInput = &input;
    struct Case {
        int command;
        std::vector<int> down;
        bool pressed;
    } cases[] = {
        {12, {DIK_SLASH, DIK_LSHIFT}, true},
        {12, {DIK_SLASH, DIK_RSHIFT}, true},
        {12, {DIK_SLASH}, false},
        {12, {DIK_LSHIFT}, false},
        {14, {DIK_A}, true},                  // a plain key
        {14, {DIK_A, DIK_LCONTROL}, false},   // ... not while Ctrl is held
        {14, {DIK_A, DIK_RWIN}, false},
        {50, {DIK_A, DIK_RCONTROL}, true},    // Ctrl+A
        {0, {DIK_A}, false},
        {91, {DIK_A}, false},
    };
    for (const Case& c : cases) {
        // Keys of the case before must not stay held.
        std::memset(input.m_Keyboard, 0, sizeof(input.m_Keyboard));
        for (int k : c.down)
            input.m_Keyboard[k] = 0x80;
        EXPECT_EQ(IsShortcutPressed(c.command) != FALSE, c.pressed) << "command " << c.command;
        EXPECT_EQ(g_bLastShortcutPressed != 0, c.pressed);
    }
    // The alternative assignment counts as well.
    ResetShortcutAltKeys();
    // Key A is not held here, so only the alternative key can make command 14 count.
    g_ShortcutKeys[14].altKey = DIK_B;
    std::memset(input.m_Keyboard, 0, sizeof(input.m_Keyboard));
    input.m_Keyboard[DIK_B] = 0x80;
    EXPECT_TRUE(IsShortcutPressed(14));
    // The input object is local and ends with the test.
    g_pDXInput = nullptr;
}

}  // namespace
