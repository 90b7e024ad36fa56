#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/msgbox.h"
#include "platform/window/window.h"

namespace {

// Without a desktop (or under the test runner) the box answers at once with
// its default button and writes caption and text to stderr.
TEST(MessageBox, AnswersAtOnceWithTheDefaultButtonWhenHeadless)
{
    setenv("TB_TEST", "1", 1);
    struct Case {
        UINT type;
        int expect;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONWARNING, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},   // no third button: the first
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int got = MessageBoxA(nullptr, "the text", "the caption", c.type);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.expect) << std::hex << c.type;
        EXPECT_EQ(err, "the caption: the text\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: \n");
}

TEST(MessageBox, Cp932TextsReachStderrAsUtf8)
{
    setenv("TB_TEST", "1", 1);
    // "システムエラー" in cp932.
    const char caption[] = "\x83\x56\x83\x58\x83\x65\x83\x80\x83\x47\x83\x89\x81\x5B";
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "16", caption, MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\u30b7\u30b9\u30c6\u30e0\u30a8\u30e9\u30fc: 16\n");
}

TEST(MessageBox, OwnedByAWindowOnTheOffscreenDriver)
{
    // Without the test runner's variable (put back afterwards, so that the
    // tests after this one in the same process run as before).
    struct TestVariableRestored {
        ~TestVariableRestored() { setenv("TB_TEST", "1", 1); }
    } restore;
    unsetenv("TB_TEST");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    HWND w = PlatformCreateWindow("owner", 200, 100, TRUE);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(PlatformHasDisplay());
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(w, "question", "caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: question\n");
    PlatformVideoQuit();
}

}  // namespace
