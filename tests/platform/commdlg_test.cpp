// The common file dialog stand-in driven by a test driver: what OK checks,
// what the caller gets back, the hook's messages, and the refusals; and the
// bitmaps made from a device-independent image.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/commdlg.h"
#include "platform/gdi/gdi.h"
#include "platform/system/path.h"
#include "platform/window/window.h"
#include "support/scratch_dir.h"

namespace {

std::function<void(HWND)> g_driver;
std::vector<UINT> g_hookCodes;
std::string g_pathSeenByHook;

void Drive(HWND dialog)
{
    if (g_driver)
        g_driver(dialog);
}

UINT_PTR Hook(HWND child, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_NOTIFY) {
        const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        g_hookCodes.push_back(note->hdr.code);
        if (note->hdr.code == CDN_SELCHANGE) {
            char path[MAX_PATH] = "";
            SendMessageA(GetParent(child), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
            g_pathSeenByHook = path;
        }
    }
    return 0;
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatformVideoInit());
        dir.MakeFolder("Saves");
        dir.Write("Saves/old.qzd", "x");
        PlatformSetFileDialogDriver(&Drive);
        g_hookCodes.clear();
        g_pathSeenByHook.clear();
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.Flags = OFN_ENABLEHOOK | OFN_EXPLORER | OFN_NOCHANGEDIR;
        ofn.lpfnHook = &Hook;
        folder = dir.Win("Saves") + "\\";
        ofn.lpstrInitialDir = folder.c_str();
    }
    void TearDown() override
    {
        PlatformSetFileDialogDriver(nullptr);
        g_driver = nullptr;
    }
    ScratchDir dir;
    std::string folder;
    char file[MAX_PATH] = "";
    char title[64] = "";
    OPENFILENAMEA ofn{};
};

TEST_F(FileDialogTest, OkTakesACheckedPathAndTheHookFollowsTheSelection)
{
    // Opening: a file that is not there is refused and the dialog stays.
    ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    ofn.lpstrDefExt = "qzd";
    static std::string refusal;
    g_driver = [](HWND dialog) {
        ASSERT_TRUE(PlatformFileDialogSelect(dialog, "missing"));
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(PlatformFileDialogPress(dialog, IDOK)) << "no such file";
        refusal = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(PlatformFileDialogSelect(dialog, "old"));
        EXPECT_TRUE(PlatformFileDialogPress(dialog, IDOK)) << "the default extension makes it old.qzd";
    };
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    // The refusal's box names the file as the machine does.
    EXPECT_NE(refusal.find(ShownPath(folder + "missing.qzd") + "\nFile not found."), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\\'), std::string::npos) << refusal;
    EXPECT_EQ(std::string(file), folder + "old.qzd");
    EXPECT_STREQ(title, "old.qzd");
    EXPECT_EQ(ofn.nFileOffset, folder.size());
    EXPECT_EQ(ofn.nFileExtension, folder.size() + 4);
    EXPECT_EQ(g_pathSeenByHook, folder + "old");
    ASSERT_GE(g_hookCodes.size(), 4u);
    EXPECT_EQ(g_hookCodes.front(), CDN_INITDONE);
    EXPECT_EQ(g_hookCodes.back(), CDN_FILEOK) << "the hook sees OK last";

    // Saving: a name the buffer cannot hold is reported with its size.
    char small[8] = "";
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    ofn.Flags = OFN_ENABLEHOOK | OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    g_driver = [](HWND dialog) {
        PlatformFileDialogSelect(dialog, "a_long_name.qzd");
        PlatformFileDialogPress(dialog, IDOK);
    };
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD need = 0;
    std::memcpy(&need, small, 2);
    EXPECT_EQ(need, folder.size() + 16);

    // Saving into a folder that is not there is refused; a new folder given
    // with the name becomes the dialog's, and without OFN_NOCHANGEDIR the
    // current directory.
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags &= ~OFN_NOCHANGEDIR;
    static std::string other;
    other = dir.Win("Other") + "\\new.qzd";
    dir.MakeFolder("Other");
    g_driver = [](HWND dialog) {
        PlatformFileDialogSelect(dialog, "Nowhere\\new.qzd");
        EXPECT_FALSE(PlatformFileDialogPress(dialog, IDOK)) << "the path must exist";
        PlatformFileDialogSelect(dialog, other.c_str());
        EXPECT_TRUE(PlatformFileDialogPress(dialog, IDOK));
    };
    CurrentDirectoryGuard restore;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(file), other);
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(std::string(current), dir.Win("Other"));
}

TEST_F(FileDialogTest, WithoutAChoiceTheDialogEndsCancelled)
{
    // No driver: cancelled at once; a driver that leaves it open: the same.
    PlatformSetFileDialogDriver(nullptr);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    PlatformSetFileDialogDriver(&Drive);
    g_driver = [](HWND dialog) { PlatformFileDialogSelect(dialog, "old.qzd"); };
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "") << "nothing written back";

    // Refused before a dialog is made.
    OPENFILENAMEA bad = ofn;
    bad.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    bad = ofn;
    bad.Flags |= OFN_ENABLETEMPLATE;
    bad.lpTemplateName = reinterpret_cast<LPCSTR>(uintptr_t{4711});
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
}

// A device-independent image, bottom-up as files store it, becomes a
// top-down 32-bit bitmap with the same colours.
TEST(GdiBitmaps, ImagesOfEachDepthKeepTheirColours)
{
    struct Case {
        WORD bits;
        std::vector<BYTE> rows;  // bottom row first, each padded to 4 bytes
    } const cases[] = {
        {24, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0}},
        {32, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}},
        {16, {0x1F, 0x00, 0x00, 0x7C, 0xE0, 0x03, 0xFF, 0x7F}},
    };
    const uint32_t expected[3][4] = {
        {0x030201, 0x060504, 0x332211, 0x665544},  // top row first
        {0x030201, 0x060504, 0x332211, 0x665544},
        {0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000},
    };
    for (size_t i = 0; i < 3; ++i) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, cases[i].bits, BI_RGB, 0, 0, 0, 0, 0};
        HBITMAP bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, cases[i].rows.data(), &info,
                                        DIB_RGB_COLORS);
        ASSERT_NE(bitmap, nullptr) << cases[i].bits;
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
        const auto* px = static_cast<const uint32_t*>(bm.bmBits);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(px[p] & 0xFFFFFF, expected[i][p]) << cases[i].bits << " pixel " << p;
        DeleteObject(bitmap);
    }
    BITMAPINFO rle{};
    rle.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, 1, 0, 0, 0, 0, 0};
    const BYTE none[16] = {};
    EXPECT_EQ(CreateDIBitmap(nullptr, &rle.bmiHeader, CBM_INIT, none, &rle, DIB_RGB_COLORS), nullptr)
        << "8-bit and compressed images are not taken";
}

}  // namespace
