// Dialog mode: the Direct3D picture held as a still picture by the render
// dialog while a system window is shown over it, with the clock stopped.
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "core/bench_holder.h"
#include "core/dialog_mode.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "shell_fixture.h"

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

}  // namespace
