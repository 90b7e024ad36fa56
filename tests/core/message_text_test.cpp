/*
 * Checks how message text is built from a pattern and inserts, how a CMessageText owns its text
 * and caption blocks, and when a message box is held back. Most tests work on local objects, but
 * two change state that outlives them, g_iLanguage and s_pfnMessageBox, and put it back at their
 * end so that later tests start from the usual setting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/message_text.h"
#include "app/shell_messages.h"
#include "platform/system/localheap.h"

namespace {

TEST(MessageText, InsertsAreTakenByNumberInBothLanguages)
{
    struct Case {
        const char* pattern;
        std::string expected;
    } cases[] = {
        {"%2 before %1", "second before first"},
        // "%1 を保存しました" in cp932: the double-byte text is kept byte for byte.
        {"%1 \x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd", "first \x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd"},
        {"%1%n%2", "first\nsecond"},
    };
    for (const Case& c : cases) {
        CMessageText m;
        ASSERT_NE(m.SetText(c.pattern, "first", "second"), nullptr) << c.pattern;
        EXPECT_EQ(std::string(m.GetText()), c.expected);
    }
    CMessageText m;
    // The !d! after the insert number is a printf-style format, so the second insert is passed as
    // an int and not as a string: 42 gives "42".
    m.SetText("%1 / %2!d!", "file", 42);
    EXPECT_STREQ(m.GetText(), "file / 42");
}

TEST(MessageText, ShellMessagesCarryTheObjectNameInEitherLanguage)
{
    for (int language : {0, 1}) {
        g_iLanguage = language;
        CMessageText m;
        ASSERT_NE(m.SetText(kWorldFailedText.Get(), "cell map"), nullptr);
        EXPECT_NE(std::string(m.GetText()).find("cell map"), std::string::npos) << language;
        EXPECT_EQ(std::string(m.GetText()).find("%1"), std::string::npos);
    }
    g_iLanguage = 0;
}

TEST(MessageText, NullOrEmptyPatternsLeaveNoText)
{
    CMessageText m;
    m.SetText("old");
    EXPECT_EQ(m.SetText(nullptr), nullptr);
    EXPECT_EQ(m.GetText(), nullptr);
    EXPECT_EQ(m.SetCaption(""), nullptr);
    EXPECT_EQ(m.SetTextFromResource(60000), nullptr);  // no such string
}

TEST(MessageText, CopiesOwnTheirBlocks)
{
    CMessageText a;
    a.SetCaption("caption");
    a.SetText("text %1", "x");
    CMessageText b(a);
    // Different addresses prove a deep copy; with a shared block, a.Free() below would leave b
    // pointing at released memory.
    ASSERT_NE(b.GetText(), a.GetText());
    EXPECT_STREQ(b.GetText(), "text x");
    EXPECT_STREQ(b.GetCaption(), "caption");
    a.Free();
    EXPECT_STREQ(b.GetText(), "text x");
    CMessageText c;
    c.SetText("other");
    c = b;
    EXPECT_STREQ(c.GetText(), "text x");
    b.ClearCaption();
    EXPECT_EQ(b.GetCaption(), nullptr);
    EXPECT_STREQ(c.GetCaption(), "caption");
}

TEST(MessageText, DuplicateCopiesTheWholeBlockAndRefusesEmptyOnes)
{
    EXPECT_EQ(DuplicateLocalText(nullptr), nullptr);
    char* empty = static_cast<char*>(LocalAlloc(LMEM_FIXED, 0));
    EXPECT_EQ(DuplicateLocalText(empty), nullptr);
    LocalFree(empty);
    char* block = static_cast<char*>(LocalAlloc(LPTR, 16));
    // The zero in the middle is deliberate: a copy by string length would stop after "ab", while
    // the size and memcmp checks need the whole 16 bytes, zero-filled tail included.
    std::memcpy(block, "ab\0cd", 5);
    char* copy = DuplicateLocalText(block);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(LocalSize(copy), 16u);
    EXPECT_EQ(std::memcmp(copy, block, 16), 0);
    LocalFree(copy);
    LocalFree(block);
}

TEST(MessageText, NoBoxWithoutDialogMode)
{
    static int shown = 0;
    auto saved = CMessageText::s_pfnMessageBox;
    // A lambda without captures converts to the plain function pointer, which is why the counter
    // is static.
    CMessageText::s_pfnMessageBox = [](HWND, LPCSTR, LPCSTR, UINT) {
        ++shown;
        return 1;
    };
    CMessageText m;
    EXPECT_EQ(m.ShowFormattedMessage(0, TRUE, "text"), 0);
    EXPECT_EQ(shown, 0);
    EXPECT_STREQ(m.GetText(), "text");  // kept: no button was chosen
    CMessageText::s_pfnMessageBox = saved;
}

}  // namespace
