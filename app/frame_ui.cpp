#include "app/frame_ui.h"

#include <algorithm>
#include <initializer_list>

#include "app/camera_script.h"
#include "app/game_main.h"
#include "bench/result_panel.h"
#include "bench/run_statistics.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "graphics/render_target.h"
#include "graphics/text_edit_box.h"
#include "graphics/ui_tables.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "platform/window/afxwin.h"
#include "platform/window/window.h"
#include "sim/train_manager.h"
#include "sound/sound_manager.h"
#include "ui/advisor.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "world/finances.h"
#include "world/structure_records.h"

namespace {

// Option numbers the step reads or sets.
constexpr int kOptWindowLayout = 13;
constexpr int kOptWideZoomIn = 28;
constexpr int kOptWideZoomOut = 29;
constexpr int kOptCaptureInWindow = 31;
constexpr int kOptLogo = 71;
constexpr int kOptMonitor = 73;

constexpr int kTitleCard = 110;
constexpr int kEventCard = 106;
constexpr int kStaffCard = 109;
constexpr int kStaffCardKind = 4;

constexpr int32_t kSearchRefreshMs = 200;

// UI parts that cover the whole client area (the HUD's and the cards'
// hit areas), and part 0, which covers the whole page.
constexpr int kClientParts[] = {1, 3, 1214, 1215, 1216};
constexpr RECT kPagePart{-1600, -2400, 1600, 2400};

BOOL IsOpen(int id) { return g_WindowTable[id].m_iOpen ? TRUE : FALSE; }

float ControllerZoom() { return g_pGameMain ? g_pGameMain->m_fZoom : 1.0f; }

void SetPartBox(int part, const RECT& box)
{
    UiPart& p = g_UiParts[part];
    p.m_iX = box.left;
    p.m_iY = box.top;
    p.m_iWidth = box.right;
    p.m_iHeight = box.bottom;
}

// Opens a card window (title or event card) the way the step does: the
// open flag, the modal flag and the focus item only when it was closed; its
// slot is fixed, so only the topmost window is refreshed.
void OpenCardWindow(int id)
{
    FindWindowPartRange(id);
    WindowRecord& w = g_WindowTable[id];
    if (!w.m_iOpen) {
        w.m_iOpen = 1;
        if (w.m_iFlags & 2)
            g_bModalWindowOpen = 1;
        g_iUiFocusItem = 0;
    }
    UpdateWindowOrder(id);
}

// The train windows 2..61 that are open, in columns from window 2's place:
// each next one a pixel less than its height lower, a new column one window
// width further right when the next would pass the client bottom.
void LayoutTrainWindows()
{
    ClampWindowToScreen(2);
    const FrameLayout& f = g_FrameLayout;
    const int topY = g_WindowTable[2].m_iY;
    int x = g_WindowTable[2].m_iX;
    int y = topY;
    for (int id = 2; id <= 61; ++id) {
        WindowRecord& w = g_WindowTable[id];
        if (!w.m_iOpen)
            continue;
        if (y > f.clientBottom - (w.m_iHeight - 1) && y != topY) {
            y = topY;
            x += w.m_iWidth;
        }
        w.m_iX = x;
        w.m_iY = y;
        y += w.m_iHeight - 1;
    }
}

// The report windows 62 and 63 from window 62's place, the second beside
// or below the first, whichever the room on screen allows.
void LayoutReportWindows()
{
    ClampWindowToScreen(62);
    const FrameLayout& f = g_FrameLayout;
    int x = g_WindowTable[62].m_iX;
    int y = g_WindowTable[62].m_iY;
    for (int id = 62; id <= 63; ++id) {
        WindowRecord& w = g_WindowTable[id];
        if (!w.m_iOpen)
            continue;
        w.m_iX = x;
        w.m_iY = y;
        const int width = w.m_iWidth, height = w.m_iHeight;
        const int rightX = x + width - 1, belowY = y + height - 1;
        const bool fitsRight = rightX + width <= f.clientRight - width / 4;
        const bool fitsBelow = belowY + height <= f.clientBottom - height / 4;
        bool down;
        if (fitsRight && fitsBelow) {
            const bool nearSide = x < f.clientLeft + width / 8 || x + width > f.clientRight - width / 4;
            const bool lowOnScreen = f.clientBottom - (y + height) <= height + height / 8;
            down = nearSide || !lowOnScreen;
        } else if (fitsRight != fitsBelow) {
            down = fitsBelow;
        } else {
            down = f.clientBottom - (y + height) >= f.clientRight - (x + width);
        }
        if (down)
            y = belowY;
        else
            x = rightX;
    }
}

}  // namespace

int64_t GetScenarioRunLengthMs(int scenario)
{
    switch (scenario) {
    case 0:
    case 1: return 72500;
    case 2: return 169400;
    default: return 0;
    }
}

void TakeMainWindowLayout()
{
    FrameLayout& f = g_FrameLayout;
    CWnd* main = AfxGetMainWnd();
    if (main && main->m_hWnd) {
        RECT client{0, 0, 0, 0};
        main->GetClientRect(&client);
        f.known = 1;
        f.clientLeft = client.left;
        f.clientRight = client.right;
        f.clientBottom = client.bottom;
        POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
        ClientToScreen(main->m_hWnd, &topLeft);
        ClientToScreen(main->m_hWnd, &bottomRight);
        f.screenRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    f.hudHeight = g_WindowTable[1].m_iHeight;
    if (g_pD3DDevice && g_pD3DDevice->m_pDevice && f.clientRight > 0 && f.clientBottom > 0) {
        const D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(f.clientRight), static_cast<DWORD>(f.clientBottom), 0.0f,
                                    1.0f};
        g_pD3DDevice->m_pDevice->SetViewport(&viewport);
    }
}

void UpdateFrameLayout()
{
    TakeMainWindowLayout();
    const FrameLayout& f = g_FrameLayout;
    for (int part : kClientParts)
        SetPartBox(part, RECT{0, 0, f.clientRight, f.clientBottom});
    SetPartBox(0, kPagePart);
    g_iFrameRotation = g_pGameMain ? g_pGameMain->m_iViewRotation : 0;
}

BOOL StartBenchmarkIfNeeded()
{
    if (g_bBenchStarted != 0)
        return FALSE;
    g_bBenchStarted = 1;
    g_bTitlePending = 1;
    g_bMeasurePaused = 1;
    g_iScriptStep = 0;
    g_nRunClockMs = 0;
    ForgetMeasuredRun();
    for (int option : {kOptLogo, kOptMonitor, kOptWideZoomIn, kOptWideZoomOut})
        g_OptionBlock[option].value = 1;
    return TRUE;
}

BOOL AdvanceRunClock(BenchResultPanelHolder* holder)
{
    // The run clock is real time: the capped frame time of the clock, which
    // no hold of the game time (a message waiting to be closed, a pausing
    // window, dialog mode, measurement off) sets to 0, so every run ends at
    // its length. A frame time outside the clock's range (one restored from
    // a damaged save) counts as the nearest value inside it.
    const int32_t frameMs = std::clamp<int32_t>(g_iFrameMs, 0, static_cast<int32_t>(FRAME_MS_CAP));
    g_nRunClockMs += frameMs;
    const int64_t length = GetScenarioRunLengthMs(g_iScenarioIndex);
    if (length <= 0 || g_nRunClockMs <= length)
        return FALSE;
    FadeSoundAtRunEnd();
    g_iScenarioIndex = g_iScenarioIndex >= 2 ? 0 : g_iScenarioIndex + 1;
    g_iScriptStep = 0;
    g_nRunClockMs = 0;
    g_bTitlePending = 1;
    g_bTitleResultMode = 1;
    g_bResultsPending = 1;
    // The statistics stay: the title card clears them when it loads the
    // next scenario.
    if (holder && holder->m_pPanel)
        holder->m_pPanel->SetResult(g_fFpsAverage, g_fFpsHighest, g_fFpsLowest, g_fFpsTele, g_fFpsWide);
    return TRUE;
}

void OpenTitleCardIfPending()
{
    if (g_bTitlePending != 1)
        return;
    OpenCardWindow(kTitleCard);
    g_bTitleResultMode = 1;
    g_bResultsPending = 1;
}

void OpenPendingEventCard()
{
    // A milestone the world raised becomes the card's kind here; the card
    // clears the kind when it ends.
    if (g_FundsMilestones.pendingEvent != 0) {
        g_iEventKind = g_FundsMilestones.pendingEvent;
        g_FundsMilestones.pendingEvent = 0;
    }
    if (g_iEventKind == 0 || g_bEventPause != 0)
        return;
    OpenCardWindow(g_iEventKind == kStaffCardKind ? kStaffCard : kEventCard);
}

void LayoutTrainAndReportWindows()
{
    LayoutTrainWindows();
    LayoutReportWindows();
}

void EndWindowCaptureUnlessEditing()
{
    const CTextEditBox* box = g_pTextEditBox;
    if (box && box->IsCreated() && IsWindowVisible(box->m_hWnd) && box->IsEditing())
        return;
    if (g_iCaptureWindow != 0) {
        g_iCaptureWindow = 0;
        g_bModalWindowOpen = 0;
    }
}

void StepSearchRefresh()
{
    g_iSearchRefreshMs += g_iFrameMs;
    if (g_iSearchRefreshMs > kSearchRefreshMs) {
        g_iSearchRefreshMs = 0;
        RefreshStructureSearchOnScroll();
    }
}

void CaptureForCapturePanels()
{
    if (g_OptionBlock[kOptCaptureInWindow].value != 0 || !g_pScaledCapture)
        return;
    if (IsOpen(87) || IsOpen(88) || IsOpen(89))
        CaptureScaledBackBuffer(g_pScaledCapture);
}

void UpdatePauseFlag()
{
    if (IsOpen(kEventCard) || IsOpen(kStaffCard) || g_bTitlePending != 0) {
        g_bGamePaused = 0;
        return;
    }
    if (IsPauseWindowOpen())
        g_bGamePaused = 1;
}

BOOL FollowedTrainPoint(int slot, int32_t* x, int32_t* y)
{
    const CTrainManager* m = g_TrainManager;
    if (slot < 0 || slot >= TRAIN_SLOTS || !m || !m->IsSlotValid(slot) || m->m_byInService[slot] != 1 ||
        !m->m_pCarScreen || !m->m_pCarScreen->x || !m->m_pCarScreen->y)
        return FALSE;
    // The middle of the head car and the car at the train's other end.
    const int cars = std::max(1, m->GetTableCarCount(slot));
    const int head = std::min<int>(m->m_byLeadCar[slot], cars - 1);
    const int tail = head == 0 ? cars - 1 : 0;
    const int a = slot * TRAIN_SLOT_CARS + head, b = slot * TRAIN_SLOT_CARS + tail;
    *x = static_cast<int32_t>((static_cast<int64_t>(m->m_pCarScreen->x[a]) + m->m_pCarScreen->x[b]) / 2);
    *y = static_cast<int32_t>((static_cast<int64_t>(m->m_pCarScreen->y[a]) + m->m_pCarScreen->y[b]) / 2);
    return TRUE;
}

void FollowTrainCamera()
{
    int32_t x = 0, y = 0;
    const bool follows = g_bFollowTrain == 1 && !IsOpen(81) && !IsOpen(82) && !IsOpen(83) &&
                         FollowedTrainPoint(g_iFollowTrainSlot, &x, &y);
    if (!follows) {
        GetMapViewCentre(&g_FollowCentre[0], &g_FollowCentre[1]);
        return;
    }
    if (g_FollowCentre[0] != 0 || g_FollowCentre[1] != 0) {
        x = static_cast<int32_t>((static_cast<int64_t>(x) + 3 * static_cast<int64_t>(g_FollowCentre[0])) / 4);
        y = static_cast<int32_t>((static_cast<int64_t>(y) + 3 * static_cast<int64_t>(g_FollowCentre[1])) / 4);
    }
    g_FollowCentre[0] = x;
    g_FollowCentre[1] = y;
    SetMapViewCentre(x, y);
}

void UpdateFrameUI(BenchResultPanelHolder* holder)
{
    UpdateFrameLayout();
    if (StartBenchmarkIfNeeded()) {
        // The starting step opens the title card and counts nothing.
        OpenTitleCardIfPending();
    } else {
        // The script sees the run clock of the previous frame.
        RunCameraScript(g_pGameMain, holder, g_nRunClockMs);
        UpdateFrameRateStatistics(ControllerZoom());
        AdvanceRunClock(holder);
        OpenTitleCardIfPending();
    }
    UpdateSkyAndSun();
    UpdatePrecipitation();
    OpenPendingEventCard();
    ShowNextAdvisorMessage(holder);
    ShowNextNotice(holder);
    if (g_OptionBlock[kOptWindowLayout].value)
        LayoutTrainAndReportWindows();
    EndWindowCaptureUnlessEditing();
    StepSearchRefresh();
    CaptureForCapturePanels();
    UpdatePauseFlag();
    AnimateAllWindows(holder);
    FollowTrainCamera();
}

void ConnectFrameUi()
{
    GetEngineHooks().updateFrameUI = &UpdateFrameUI;
    // The runs' music goes to the music player.
    GetCameraScriptHooks().playBgm = [](int sound, float volume, int loops, int flagA, int flagB, int flagC) {
        if (g_SoundManager)
            g_SoundManager->m_BgmPlayer.Play(sound, volume, loops, flagA, flagB, flagC);
    };
}
