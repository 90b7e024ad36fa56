// Dialog mode: the Direct3D picture held as a still picture by the render
// dialog while a system window is shown over it, with the clock stopped.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/main_frame.h"
#include "core/bench_holder.h"
#include "core/dialog_mode.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "platform/d3d9/d3d9_test.h"
#include "shell_fixture.h"
#include "ui/window_control.h"
#include "mapview/map_view.h"
#include "world/land.h"

namespace {

int g_uiSteps = 0;

// The UI step of the dialog picture paints the whole target one colour.
void PaintUi(BenchResultPanelHolder*)
{
    ++g_uiSteps;
    g_pD3DDevice->m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
}

class DialogModeTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        g_BenchResultPanel = &holder;
        GetEngineHooks().updateFrameUI = PaintUi;
        g_uiSteps = 0;
        g_bClockPaused = 0;
        g_iGameTimeQuantum = 5;
        game->m_fZoom = 1.0f;
        game->m_iPhase = PHASE_IDLE;
        // The benchmark widens the zoom limits to 0.25..2.0 in its first step.
        ResetOptionBlock();
        g_OptionBlock[28].value = g_OptionBlock[29].value = 1;
        dev = g_pD3DDevice->m_pDevice;
        form = app->m_pRenderDialog;
    }
    void TearDown() override
    {
        g_BenchResultPanel = nullptr;
        g_bClockPaused = 0;
        g_iGameTimeQuantum = 0;
        ResetOptionBlock();
        ShellFixture::TearDown();
    }
    static bool Cleared(const CDialogModeState& s)
    {
        return s.m_pBackBuffer == nullptr && s.m_bHasPicture == 0 && s.m_bSceneWasOpen == 0 &&
               s.m_bSavedClockPause == 0 && s.m_iSavedQuantum == 0;
    }

    BenchResultPanelHolder holder;
    IDirect3DDevice9* dev = nullptr;
    CDXForm* form = nullptr;
};

TEST_F(DialogModeTest, EnteringHoldsThePictureAndStopsTheClockLeavingPutsEverythingBack)
{
    CDialogModeState state;
    ASSERT_TRUE(EnterDialogMode(&state, 0, 1.5f));
    EXPECT_TRUE(IsDialogModeActive(&state));
    EXPECT_EQ(state.m_bSceneWasOpen, 0);
    EXPECT_EQ(g_bClockPaused, 1);
    EXPECT_EQ(g_iGameTimeQuantum, 0);
    EXPECT_FLOAT_EQ(game->m_fZoom, 1.5f);
    // The picture is one frame drawn for the dialog: the UI step once.
    EXPECT_EQ(g_uiSteps, 1);
    ASSERT_TRUE(form->HasPicture());
    EXPECT_EQ(form->m_iPictureWidth, app->m_iScreenWidth);
    EXPECT_EQ(form->m_iPictureHeight, app->m_iScreenHeight);
    ASSERT_FALSE(form->m_Picture.empty());
    EXPECT_EQ(form->m_Picture.front() & 0xFFFFFFu, 0x336699u);
    EXPECT_EQ(form->m_Picture.back() & 0xFFFFFFu, 0x336699u);

    // Entering again changes nothing.
    ASSERT_TRUE(EnterDialogMode(&state, 0, 0.5f));
    EXPECT_EQ(g_uiSteps, 1);
    EXPECT_FLOAT_EQ(game->m_fZoom, 1.5f);

    LeaveDialogMode(&state);
    EXPECT_TRUE(Cleared(state));
    EXPECT_FALSE(IsDialogModeActive(&state));
    EXPECT_FALSE(form->HasPicture());
    EXPECT_EQ(g_bClockPaused, 0);
    EXPECT_EQ(g_iGameTimeQuantum, 5);
    EXPECT_FLOAT_EQ(game->m_fZoom, 1.0f);
    // The scene that dialog mode began is closed again.
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
}

// Entered in the middle of a frame, dialog mode leaves the frame's scene
// open for the frame to close; a quantum that is not positive is kept; a
// zoom of 0 keeps the zoom.
TEST_F(DialogModeTest, TheFramesOwnSceneStaysOpenForTheFrame)
{
    g_bClockPaused = 1;
    g_iGameTimeQuantum = -3;
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    CDialogModeState state;
    ASSERT_TRUE(EnterDialogMode(&state, 0, 0.0f));
    EXPECT_EQ(state.m_bSceneWasOpen, 1);
    EXPECT_EQ(g_iGameTimeQuantum, -3);
    EXPECT_FLOAT_EQ(game->m_fZoom, 1.0f);
    LeaveDialogMode(&state);
    EXPECT_EQ(g_bClockPaused, 1);
    EXPECT_EQ(g_iGameTimeQuantum, -3);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
}

// Outside the idle and running phases the picture is only the black clear.
TEST_F(DialogModeTest, ThePictureIsBlackWhileLoading)
{
    game->m_iPhase = PHASE_LOADING;
    CDialogModeState state;
    ASSERT_TRUE(EnterDialogMode(&state, 0, 0.0f));
    EXPECT_EQ(g_uiSteps, 0);
    ASSERT_TRUE(form->HasPicture());
    EXPECT_EQ(form->m_Picture.front() & 0xFFFFFFu, 0u);
    LeaveDialogMode(&state);
}

// Without its parts dialog mode is refused and nothing changes; a render
// dialog that already holds a picture counts as entered.
TEST_F(DialogModeTest, RefusedWithoutItsPartsAndEnteredWhileAPictureIsHeld)
{
    EXPECT_FALSE(EnterDialogMode(nullptr, 0, 0.0f));
    CDialogModeState state;
    g_BenchResultPanel = nullptr;
    EXPECT_FALSE(EnterDialogMode(&state, 0, 2.0f));
    EXPECT_TRUE(Cleared(state));
    EXPECT_EQ(g_bClockPaused, 0);
    EXPECT_EQ(g_iGameTimeQuantum, 5);
    EXPECT_FLOAT_EQ(game->m_fZoom, 1.0f);
    g_BenchResultPanel = &holder;

    CDialogModeState first;
    ASSERT_TRUE(EnterDialogMode(&first, 0, 0.0f));
    CDialogModeState second;
    EXPECT_TRUE(EnterDialogMode(&second, 0, 0.0f));
    EXPECT_TRUE(Cleared(second));
    EXPECT_EQ(g_uiSteps, 1);
    LeaveDialogMode(&second);  // holds nothing: leaves the picture alone
    EXPECT_TRUE(form->HasPicture());
    LeaveDialogMode(&first);
    EXPECT_FALSE(form->HasPicture());
    EXPECT_EQ(g_bClockPaused, 0);
}

// Refreshing paints the render dialog at once while dialog mode holds its
// picture, and leaves it to the next paint otherwise.
TEST_F(DialogModeTest, RefreshingPaintsTheDialogOnlyInDialogMode)
{
    CDialogModeState state;
    struct Case {
        bool entered;
        BOOL waitsForPaint;
    } cases[] = {{false, TRUE}, {true, FALSE}};
    for (const Case& c : cases) {
        if (c.entered) {
            ASSERT_TRUE(EnterDialogMode(&state, 0, 0.0f));
        }
        InvalidateRect(form->m_hWnd, nullptr, FALSE);
        RefreshWindowByHandle(&state);
        EXPECT_EQ(GetUpdateRect(form->m_hWnd, nullptr, FALSE), c.waitsForPaint) << c.entered;
    }
    LeaveDialogMode(&state);
    RefreshWindowByHandle(nullptr);
}

// HUD mode 1 opens window 1 for the picture, mode 2 closes it, mode 0
// leaves it; leaving puts it back. The back buffer's context is held
// meanwhile, and a state made with the request to enter is entered at once.
TEST_F(DialogModeTest, TheHudFollowsItsModeAndComesBackAndTheContextIsHeld)
{
    struct Case {
        int hudMode;
        int openBefore;
        int openDuring;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {2, 1, 0}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.hudMode << " open " << c.openBefore);
        SetWindowOpen(1, c.openBefore, &holder);
        ASSERT_EQ(IsWindowOpen(1) ? 1 : 0, c.openBefore);
        CDialogModeState state(TRUE, c.hudMode, 0.0f);
        ASSERT_TRUE(IsDialogModeActive(&state));
        EXPECT_NE(GetDialogDC(&state), nullptr);
        EXPECT_EQ(state.m_bSavedHud, c.openBefore);
        EXPECT_EQ(IsWindowOpen(1) ? 1 : 0, c.openDuring);
        LeaveDialogMode(&state);
        EXPECT_EQ(GetDialogDC(&state), nullptr);
        EXPECT_EQ(IsWindowOpen(1) ? 1 : 0, c.openBefore);
        EXPECT_EQ(state.m_bSavedHud, 1);
    }
    CDialogModeState stays(FALSE, 1, 0.0f);
    EXPECT_FALSE(IsDialogModeActive(&stays));
    EXPECT_FALSE(form->HasPicture());
}

// While the run goes on, the picture behind a message box is the map, not
// the black of the clear; the render dialog's paint puts it on the screen
// (the back buffer that is presented).
class DialogModeWorldTest : public ShellFixture {
protected:
    void AddData(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        LinkWholeDataTree(from, to);
    }
    void TearDown() override
    {
        D3D9TestKeepShownPictures(false);
        GetEngineHooks().updateFrameUI = nullptr;
        ShellFixture::TearDown();
    }
    static bool AllBlack(const std::vector<uint32_t>& px)
    {
        for (uint32_t p : px)
            if (p & 0xFFFFFFu)
                return false;
        return true;
    }
};

void NoUi(BenchResultPanelHolder*) {}

TEST_F(DialogModeWorldTest, ThePictureOfTheRunningPhaseHoldsTheMap)
{
    ASSERT_TRUE(FramesUntilPhase(PHASE_IDLE));
    ASSERT_NE(g_BenchResultPanel, nullptr);
    GetEngineHooks().updateFrameUI = NoUi;  // nothing over the map
    ASSERT_NE(g_MapView, nullptr);
    ASSERT_NE(g_Land, nullptr);
    // Dry land two levels up everywhere, brought in as after a load.
    std::fill(g_Land->m_Grid.m_Heights.begin(), g_Land->m_Grid.m_Heights.end(), BYTE(8));
    g_Land->m_Grid.DeriveAllCells();
    ASSERT_NE(GetEngineHooks().refreshWorldAfterLoad, nullptr);
    GetEngineHooks().refreshWorldAfterLoad();
    g_MapView->CenterOnCell(2, 128, 128);
    CDXForm* form = app->m_pRenderDialog;
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    struct Case {
        int phase;
        bool map;
    } cases[] = {{PHASE_IDLE, false}, {PHASE_RUNNING, true}};
    D3D9TestKeepShownPictures(true);
    for (const Case& c : cases) {
        game->m_iPhase = c.phase;
        D3D9TestTakeShownPictures(dev);
        CDialogModeState state;
        ASSERT_TRUE(EnterDialogMode(&state, 0, 0.0f));
        ASSERT_TRUE(form->HasPicture());
        EXPECT_EQ(!AllBlack(form->m_Picture), c.map) << "phase " << c.phase;
        // The window shows the picture while the dialog is up.
        const std::vector<std::vector<DWORD>> shown = D3D9TestTakeShownPictures(dev);
        ASSERT_FALSE(shown.empty());
        ASSERT_EQ(shown.back().size(), form->m_Picture.size());
        size_t differ = 0;
        for (size_t i = 0; i < form->m_Picture.size(); ++i)
            differ += (shown.back()[i] & 0xFFFFFFu) != (form->m_Picture[i] & 0xFFFFFFu);
        EXPECT_EQ(differ, 0u) << "phase " << c.phase;
        LeaveDialogMode(&state);
    }
    D3D9TestKeepShownPictures(false);
    game->m_iPhase = PHASE_IDLE;
}

}  // namespace
