// The text-entry box over a hidden window: typing cp932 text, committing
// into a target without splitting a character, cancelling, a second edit
// dropping the first, the input method rules, the UI fonts, and the
// control's colours and composition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/message_text.h"
#include "graphics/text_edit_box.h"
#include "platform/window/window.h"

namespace {

class TextEditBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatformVideoInit());
        parent = PlatformCreateWindow("edit test", 640, 480, TRUE);
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(box.Create(parent));
        g_iLanguage = 0;
    }
    void TearDown() override
    {
        box.DestroyWindow();
        PlatformDestroyWindow(parent);
        PlatformVideoQuit();
    }

    void Type(const std::string& cp932)
    {
        for (unsigned char c : cp932)
            SendMessageA(box.m_hWnd, WM_CHAR, c, 1);
    }
    void Key(int vk) { SendMessageA(box.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 1); }
    EditControlView View()
    {
        EditControlView v;
        EXPECT_TRUE(PlatformGetEditView(box.m_hWnd, &v));
        return v;
    }

    HWND parent = nullptr;
    CTextEditBox box;
};

TEST_F(TextEditBoxTest, CreatedHiddenAndSmall)
{
    EXPECT_TRUE(box.IsCreated());
    EXPECT_FALSE(IsWindowVisible(box.m_hWnd));
    EXPECT_FALSE(box.IsEditing());
    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_TRUE(box.GetPosSize(&x, &y, &w, &h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(box.GetTextColour(), 0x000000u);
    EXPECT_EQ(box.GetBackgroundColour(), 0xFFFFFFu);
}

TEST_F(TextEditBoxTest, EnterStoresWhatFitsOfTheTypedText)
{
    char target[8] = "old";
    ASSERT_TRUE(box.BeginEditFont(InitLogFont(-12, "Arial", FW_NORMAL), 0x000000, 0xFFFFFF, 10, 20, 200, 18, "",
                                  target, 20));
    EXPECT_TRUE(box.IsEditing());
    Type("abcdefghijklmnopqrst");
    EXPECT_EQ(View().text, "abcdefghijklmnopqrs");  // the limit: 19 bytes
    // Here the target holds 8 bytes although the box was told 20: the
    // commit keeps to the size it was given.
    box.Close();
    ASSERT_TRUE(box.BeginEditFont(InitLogFont(-12, "Arial", FW_NORMAL), 0x000000, 0xFFFFFF, 10, 20, 200, 18, "",
                                  target, 8));
    Type("abcdefghijklmnopqrst");
    Key(VK_RETURN);
    EXPECT_STREQ(target, "abcdefg");
    EXPECT_FALSE(box.IsEditing());
    EXPECT_FALSE(IsWindowVisible(box.m_hWnd));
}

TEST_F(TextEditBoxTest, EscapeLeavesTheTarget)
{
    char target[16] = "station";
    ASSERT_TRUE(box.BeginEditUiFont(0, 0, 0, 100, 18, "station", target, sizeof target));
    Type("xyz");
    Key(VK_ESCAPE);
    EXPECT_STREQ(target, "station");
    EXPECT_FALSE(box.IsEditing());
    EXPECT_EQ(View().text, "");
}

TEST_F(TextEditBoxTest, ASecondEditDropsTheFirst)
{
    char first[16] = "one";
    char second[16] = "two";
    ASSERT_TRUE(box.BeginEditUiFont(1, 0, 0, 100, 18, "one", first, sizeof first));
    Type("AAA");
    ASSERT_TRUE(box.BeginEditUiFont(1, 0, 0, 100, 18, "two", second, sizeof second));
    EXPECT_STREQ(first, "one");
    // The new text is all selected: typing replaces it.
    Type("B");
    Key(VK_RETURN);
    EXPECT_STREQ(second, "B");
    EXPECT_STREQ(first, "one");
}

TEST_F(TextEditBoxTest, DoubleByteTextIsTypedAndCommittedWhole)
{
    // "アイウ" in cp932, and a target with room for five bytes and the zero.
    const std::string aiu = "\x83" "A\x83" "C\x83" "E";
    ASSERT_EQ(aiu.size(), 6u);
    char target[6] = "";
    ASSERT_TRUE(box.BeginEditUiFont(2, 0, 0, 100, 18, "", target, sizeof target));
    Type(aiu);
    // The limit (five bytes) takes the first two characters only.
    EXPECT_EQ(View().text, aiu.substr(0, 4));
    // A text put in from outside is longer than the target: the commit
    // keeps whole characters.
    box.SetText(aiu.c_str());
    Key(VK_RETURN);
    EXPECT_EQ(std::string(target), aiu.substr(0, 4));
    EXPECT_EQ(target[4], '\0');
}

TEST_F(TextEditBoxTest, CaretAndBackspaceStepOverWholeCharacters)
{
    char target[32] = "";
    ASSERT_TRUE(box.BeginEditUiFont(0, 0, 0, 100, 18, "", target, sizeof target));
    const std::string a = "\x83" "A";
    Type("x" + a + "y");
    Key(VK_LEFT);
    EXPECT_EQ(View().selEnd, 3);
    Key(VK_BACK);
    EXPECT_EQ(View().text, "xy");
    EXPECT_EQ(View().selEnd, 1);
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(View().text, "y");
}

TEST_F(TextEditBoxTest, KanjiKeyIsSwallowedWhileTheInputMethodIsNotAllowed)
{
    ASSERT_TRUE(box.SetImeOpen(TRUE));
    EXPECT_TRUE(box.IsImeOpen());
    // Disallowing it also closes an input method that is open.
    ASSERT_TRUE(box.SetImeAllowed(FALSE));
    EXPECT_FALSE(box.IsImeAllowed());
    EXPECT_FALSE(ImmGetOpenStatus(ImmGetContext(box.m_hWnd)));
    MSG kanji{};
    kanji.hwnd = box.m_hWnd;
    kanji.message = WM_KEYDOWN;
    kanji.wParam = VK_KANJI;
    EXPECT_TRUE(box.PreTranslateMessage(&kanji));
    EXPECT_FALSE(box.SetImeOpen(TRUE));
    EXPECT_FALSE(ImmGetOpenStatus(ImmGetContext(box.m_hWnd)));
    ASSERT_TRUE(box.SetImeAllowed(TRUE));
    EXPECT_FALSE(box.PreTranslateMessage(&kanji));
}

TEST_F(TextEditBoxTest, CompositionShowsOnlyWhileTheInputMethodIsOpen)
{
    char target[32] = "";
    ASSERT_TRUE(box.BeginEditUiFont(0, 0, 0, 100, 18, "", target, sizeof target));
    ASSERT_EQ(GetFocus(), box.m_hWnd);
    PlatformPostCompositionText("\xE3\x81\x8B");  // "か"
    EXPECT_EQ(View().composition, "\x82\xa9");
    box.SetImeOpen(FALSE);
    EXPECT_EQ(View().composition, "");
    PlatformPostCompositionText("\xE3\x81\x8B");
    EXPECT_EQ(View().composition, "");
}

TEST_F(TextEditBoxTest, UiFontsAndBackgrounds)
{
    const LOGFONTA* jp = CreateTextEditFonts(2);
    ASSERT_NE(jp, nullptr);
    EXPECT_STREQ(jp->lfFaceName, "\x82l\x82r \x83S\x83V\x83" "b\x83N");
    EXPECT_EQ(jp->lfHeight, -12);
    EXPECT_EQ(jp->lfWeight, 400);
    EXPECT_EQ(jp->lfCharSet, 128);
    g_iLanguage = 1;
    EXPECT_STREQ(CreateTextEditFonts(0)->lfFaceName, "Arial");
    g_iLanguage = 0;
    EXPECT_EQ(CreateTextEditFonts(3), nullptr);
    EXPECT_EQ(CreateTextEditFonts(-1), nullptr);
    EXPECT_EQ(GetUiEditBackground(0), 0xF4E3CAu);
    EXPECT_EQ(GetUiEditBackground(3), 0xFFFFFFu);
    const LOGFONTA plain = InitLogFont(10, nullptr, 700);
    EXPECT_STREQ(plain.lfFaceName, "System");
    const std::string longFace(40, 'F');
    EXPECT_EQ(std::strlen(InitLogFont(10, longFace.c_str(), 400).lfFaceName), 31u);
}

TEST_F(TextEditBoxTest, TheBoxPaintsInItsColours)
{
    char target[32] = "";
    ASSERT_TRUE(box.BeginEditUiFont(0, 0, 0, 120, 20, "Tessaron", target, sizeof target));
    std::basic_string<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(PlatformPaintEditPicture(box.m_hWnd, &pixels, &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 20);
    // The background of kind 0 (COLORREF 0xF4E3CA: red CA, green E3, blue F4).
    EXPECT_EQ(pixels[static_cast<size_t>(19) * w + 119], 0xFFCAE3F4u);
    // The whole text is selected at the start: selection pixels exist.
    size_t selected = 0;
    for (uint32_t p : pixels)
        selected += p == 0xFF3366CCu;
    EXPECT_GT(selected, 0u);
    box.Close();
    EXPECT_FALSE(PlatformPaintEditPicture(box.m_hWnd, &pixels, &w, &h));
}

}  // namespace
