/*
 * Keeps the state of the in-game windows: which are open, their drawing order, their slide, scale
 * and fade, and whether they pause the game. SetWindowOpen changes a window's record and refiles
 * its id in g_WindowOrder; AnimateAllWindows walks that order, and AnimateWindow eases a record
 * and draws through the drawWindowContents hook. Setting m_iClosing closes a window with a fade
 * that ends in SetWindowOpen, while calling SetWindowOpen directly closes it at once. InitGameData
 * resets records and order, so it belongs before ApplyWindowOptions, which opens and closes
 * windows to match the option block.
 */
#include "ui/window_control.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bench/result_panel.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "core/shortcut_file.h"
#include "core/view_zoom.h"
#include "graphics/draw2d.h"
#include "graphics/render_target.h"
#include "graphics/time_of_day.h"
#include "graphics/ui_pictures.h"
#include "graphics/window_utils.h"
#include "mapview/map_view.h"
#include "sim/station_development.h"
#include "sim/train_roster.h"
#include "sim/train_speed_table.h"
#include "sound/sound_manager.h"
#include "ui/full_windows.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/cell_queries.h"
#include "world/land.h"
#include "world/overview_map.h"
#include "world/station_timetables.h"
#include "world/structure_records.h"
#include "ui/ui_draw.h"
#include "world/world_data_files.h"

// Window ids in drawing order, a later slot over an earlier one, with -1 for an empty slot. Ids
// 2..77 share slots 2..77 and ids 78..101 share slots 78..101, so the second group lies above the
// first whatever was opened last, apart from the windows that AnimateAllWindows holds back.
int32_t g_WindowOrder[WINDOW_ORDER_SLOTS];
int32_t g_iTopmostWindow = 0;
int32_t g_iTopmostPanel = 0;
// Set when a window with flag bit 2 opens and cleared when such a window closes. SetWindowOpen
// reads it together with g_iTopmostWindow to refuse changes to other windows.
int32_t g_bModalWindowOpen = 0;
int32_t g_iUiFocusItem = 0;
int32_t g_iCaptureWindow = 0;
int32_t g_WindowDrawValues[3] = {4, 50, 1054752};
int32_t g_iZoomStep = 28;
int32_t g_iZoomIndicatorCount = 15;
FrameLayout g_FrameLayout{};

namespace {

// Option numbers of the option block read here.
constexpr int OPT_PALETTE_FOLLOWS = 0;
constexpr int OPT_COLOUR_OVERRIDE = 1;
constexpr int OPT_PAUSE_RULES = 16;
constexpr int OPT_PAUSE_FLAGGED = 17;
constexpr int OPT_PAUSE_SETUP = 18;
constexpr int OPT_SLOW_CLOCK = 19;
constexpr int OPT_FULL_SCREEN = 21;
constexpr int OPT_FRAMED = 22;
constexpr int OPT_TOPMOST = 23;
constexpr int OPT_TIMETABLE = 25;
constexpr int OPT_CAPTURE_THUMB = 31;
constexpr int OPT_OVERVIEW = 38;
constexpr int OPT_STATION_GROWTH = 41;
constexpr int OPT_CAMERA = 42;
constexpr int OPT_PALETTE_WINDOW = 51;
constexpr int OPT_CALENDAR = 52;
constexpr int OPT_COMPASS = 53;
constexpr int OPT_NOTICES = 63;
constexpr int OPT_FUNDS_REPORT = 65;
constexpr int OPT_PROFIT_REPORT = 66;
constexpr int OPT_LOGO = 71;
constexpr int OPT_ANIMATIONS = 72;
constexpr int OPT_MONITOR = 73;

constexpr int kSlowFrameMs = 66;
constexpr int32_t kWindowDrawValue = 1054752;

int Option(int n) { return g_OptionBlock[n].value; }

bool ValidId(int id) { return id >= 0 && id < WINDOW_COUNT; }

// A frame longer than 66 ms counts as if animations were off, so after a stall the windows jump to
// their final state. The opening formula in AnimateWindow agrees: 1000 - 15 * 67 is already below
// 0.
bool AnimationsOff(int frameMs) { return frameMs > kSlowFrameMs || Option(OPT_ANIMATIONS) == 0; }

// Slots 78..101 fill from the low end, so the highest one in use holds the window filed last. A
// result of 0 means that no window is filed there, not that the screen layer is active.
void RecomputeTopmostWindow()
{
    g_iTopmostWindow = 0;
    for (int slot = 101; slot >= 78; --slot)
        if (g_WindowOrder[slot] >= 0) {
            g_iTopmostWindow = g_WindowOrder[slot];
            return;
        }
}

// Passes over ids above 85: with window 86 lying over window 80, the topmost window is 86 but the
// topmost panel is 80.
void RecomputeTopmostPanel()
{
    g_iTopmostPanel = 0;
    for (int slot = 101; slot >= 78; --slot)
        if (g_WindowOrder[slot] >= 0 && g_WindowOrder[slot] <= 85) {
            g_iTopmostPanel = g_WindowOrder[slot];
            return;
        }
}

// Removes `id` from slots first..last (closing the gap) and, when the
// window is open, files it in the first empty slot of the range.
void RefileInRange(int id, int first, int last)
{
    // The write position cannot overtake the read position, so the pass works in place. With 80
    // and 86 in slots 78 and 79, refiling an open 80 first moves 86 down to slot 78 and then puts
    // 80 into slot 79, on top. A range has as many slots as ids, so there is room as long as no id
    // is listed twice.
    int write = first;
    for (int slot = first; slot <= last; ++slot)
        if (g_WindowOrder[slot] != id)
            g_WindowOrder[write++] = g_WindowOrder[slot];
    for (; write <= last; ++write)
        g_WindowOrder[write] = -1;
    if (!g_WindowTable[id].m_iOpen)
        return;
    for (int slot = first; slot <= last; ++slot)
        if (g_WindowOrder[slot] < 0) {
            g_WindowOrder[slot] = id;
            return;
        }
}

}  // namespace

WindowControlHooks& GetWindowControlHooks()
{
    static WindowControlHooks hooks;
    return hooks;
}

int ScreenWidth() { return g_FrameLayout.clientRight; }
int ScreenHeight() { return g_FrameLayout.clientBottom; }

void ResetWindowOrder()
{
    std::fill(std::begin(g_WindowOrder), std::end(g_WindowOrder), -1);
    g_WindowOrder[0] = 0;
    g_WindowOrder[1] = 1;
    // These ids hold their own slots whether open or closed, so AnimateAllWindows visits them even
    // while closed and their open delay can run down. A closed window of 2..101 is taken out of
    // the order when it is refiled and is not visited.
    for (int id = 102; id <= 110; ++id)
        g_WindowOrder[id] = id;
    g_iTopmostWindow = 0;
    g_iTopmostPanel = 0;
}

namespace {

// The order holds its start from the program's start on: a world saved
// before any window was set up (the data generator's scenarios) stores a
// valid order, not window 0 in every slot.
[[maybe_unused]] const bool kWindowOrderAtStart = (ResetWindowOrder(), true);

}  // namespace

void FindWindowPartRange(int id)
{
    if (!ValidId(id))
        return;
    WindowRecord& w = g_WindowTable[id];
    w.m_iFirstPart = 0;
    w.m_iLastPart = 0;
    // The range spans the lowest to the highest matching part and can enclose parts of other
    // windows: in the built-in rows, 1299..1301 belong to window 107 although 1298 and 1302 belong
    // to 110. A window without parts ends up with 0..0.
    for (int part = 0; part < UI_PART_COUNT; ++part)
        if (g_UiParts[part].m_cWindow == id) {
            w.m_iFirstPart = part;
            break;
        }
    for (int part = UI_PART_RANGE_LAST; part >= 0; --part)
        if (g_UiParts[part].m_cWindow == id) {
            w.m_iLastPart = part;
            break;
        }
}

void ClearWindowPartStates(int id)
{
    if (!ValidId(id))
        return;
    const WindowRecord& w = g_WindowTable[id];
    for (int part = w.m_iLastPart; part >= w.m_iFirstPart && part >= 0; --part)
        if (part < UI_PART_COUNT && g_UiParts[part].m_cWindow == id)
            g_UiParts[part].m_cState = 0;
}

void UpdateWindowOrder(int id)
{
    if (id >= 2 && id <= 77) {
        RefileInRange(id, 2, 77);
    } else if (id >= 78 && id <= 101) {
        RefileInRange(id, 78, 101);
        RecomputeTopmostPanel();
    }
    RecomputeTopmostWindow();
}

void ResetWindowRecord(int id) { CopyWindowTemplateFields(id); }

// Copies the templates whole, open flags included, but leaves g_WindowOrder, the topmost ids and
// the modal flag as they are; a caller has to bring those into line itself.
void ResetAllWindowRecords()
{
    for (int id = 0; id < WINDOW_COUNT; ++id)
        g_WindowTable[id] = g_WindowTemplates[id];
}

// Option 16 must be 1 for any window to pause the game. Then option 17 lets every open window with
// flag bit 1 do so, and option 18 lets windows 76 and 77 do so even without that flag.
BOOL IsPauseWindowOpen()
{
    if (Option(OPT_PAUSE_RULES) != 1)
        return FALSE;
    if (Option(OPT_PAUSE_FLAGGED) == 1)
        for (int id = 0; id < WINDOW_COUNT; ++id)
            if ((g_WindowTable[id].m_iFlags & 1) && g_WindowTable[id].m_iOpen)
                return TRUE;
    if (Option(OPT_PAUSE_SETUP) == 1 && (g_WindowTable[76].m_iOpen || g_WindowTable[77].m_iOpen))
        return TRUE;
    return FALSE;
}

// Can lift a pause but not start one: while a pausing window is open, g_bGamePaused keeps the
// value it had.
BOOL RecheckPause()
{
    g_iSpeedGauge = std::clamp(g_iSpeedGauge, 0, 90);
    if (!IsPauseWindowOpen())
        g_bGamePaused = 0;
    return g_bGamePaused;
}

void SetWindowOpen(int id, int open, BenchResultPanelHolder* holder)
{
    (void)holder;
    if (!ValidId(id))
        return;
    FindWindowPartRange(id);
    // While a modal window is open, a window other than the topmost one cannot be opened, and can
    // be closed only if the topmost is 87, 88 or 89. The ids listed here are exempt, and the
    // topmost window passes too, since it must be able to close itself.
    if (g_bModalWindowOpen == 1 && g_iTopmostWindow != 0 && id != g_iTopmostWindow && id != 98 && id != 99 &&
        id != 102 && id != 103 && id != 104 && id != 106 && id != 109 && id != 110) {
        if (open)
            return;
        if (g_iTopmostWindow != 87 && g_iTopmostWindow != 88 && g_iTopmostWindow != 89)
            return;
    }
    WindowRecord& w = g_WindowTable[id];
    const int wanted = open ? 1 : 0;
    // Opening a window that is already open just refiles it, which brings it to the top of its
    // range; its slide, fade and selection are not restarted.
    if (w.m_iOpen == wanted) {
        UpdateWindowOrder(id);
        return;
    }
    if (wanted) {
        w.m_iOpen = 1;
        if (w.m_iFlags & 2)
            g_bModalWindowOpen = 1;
        switch (id) {
        case 1:
        case 107:
        case 108:
            PlayUiSound(158, 0.8f);
            break;
        case 64:
            if (Option(OPT_STATION_GROWTH) == 0 && g_Land)
                CallLandRectFill(7, g_Land);
            break;
        case 67:
            g_CalendarViewDate = CalendarViewDate{g_Calendar.year, g_Calendar.month, g_Calendar.day};
            break;
        case 79:
            g_iReportYear = g_Calendar.year;
            break;
        case 81:
            ClearRailPaletteSelection();
            break;
        case 82:
            ClearBuildPaletteSelection();
            break;
        case 83:
            RestartStructureSearch();
            break;
        case 86:
            SortTrainTypeRoster(g_iTrainShopSortMode);
            break;
        case 90:
            RefreshNewGameList();
            break;
        default:
            break;
        }
    } else {
        // Read before the record is reset from its template, so that the test below uses the flag
        // the window had while it was open.
        const int32_t modal = w.m_iFlags & 2;
        ResetWindowRecord(id);
        w.m_iOpen = 0;
        if (modal)
            g_bModalWindowOpen = 0;
        if (id == 91)
            w.m_iSelected = 0;
        else if (id >= 87 && id <= 90)
            g_iSaveDialogSelection = 0;
        // m_iOpen is already 0 here, so the closing window no longer counts, and the game stays
        // paused only if another pausing window is open.
        if (Option(OPT_PAUSE_RULES))
            g_bGamePaused = IsPauseWindowOpen();
        if (id == 104)
            g_bEventPause = 0;
    }
    UpdateWindowOrder(id);
    if (id != 102)
        g_iUiFocusItem = 0;
}

// A window that is still fading out has m_iOpen set, so toggling it closes it at once instead of
// opening it again.
void ToggleWindowOpen(int id, BenchResultPanelHolder* holder)
{
    if (ValidId(id))
        SetWindowOpen(id, g_WindowTable[id].m_iOpen ? 0 : 1, holder);
}

void ClampWindowToScreen(int id)
{
    if (id < 2 || id > 107 || !g_FrameLayout.known)
        return;
    WindowRecord& w = g_WindowTable[id];
    const FrameLayout& f = g_FrameLayout;
    // These windows may hang partly off the screen: up to 6 pixels past the left edge and 4 above
    // the top, and at the right and bottom until only 35 pixels are left in view.
    if (id >= 78 && id <= 86) {
        w.m_iX = std::min(std::max(w.m_iX, f.clientLeft - 6), f.clientRight - 35);
        w.m_iY = std::min(std::max(w.m_iY, -4), f.clientBottom - 35);
        return;
    }
    if (w.m_iX + w.m_iWidth >= f.clientRight)
        w.m_iX = f.clientRight - w.m_iWidth;
    if (w.m_iY + w.m_iHeight >= f.clientBottom)
        w.m_iY = f.clientBottom - w.m_iHeight;
    // The left and top limits come last, so a window too large for the client area keeps its top
    // left corner in view and runs off at the right or bottom. When it fits, the steps above
    // decide: with clientRight 1024, a window 258 wide at x 900 moves to 766.
    w.m_iX = std::max(w.m_iX, f.clientLeft + 20);
    w.m_iY = std::max(w.m_iY, f.hudHeight);
}

namespace {

void DrawContents(int id, const WindowRecord& w)
{
    if (GetWindowControlHooks().drawWindowContents)
        GetWindowControlHooks().drawWindowContents(id, w.m_iX + w.m_iSlideX, w.m_iY + w.m_iSlideY, w.m_iAlpha,
                                                   w.m_fScale);
}

}  // namespace

void AnimateWindow(int id, BenchResultPanelHolder* holder)
{
    if (!ValidId(id))
        return;
    WindowRecord& w = g_WindowTable[id];
    const int m = g_iFrameMs;
    if (w.m_iOpen && !w.m_iClosing) {
        // The picture is taken before this panel draws its contents, so that the thumbnail shows
        // the scene under the panel and not the panel itself. This relies on AnimateAllWindows
        // leaving the panel until last.
        if (Option(OPT_CAPTURE_THUMB) == 1 && id >= 87 && id <= 89 && g_pScaledCapture)
            CaptureScaledBackBuffer(g_pScaledCapture);
        if (id > 1)
            ClampWindowToScreen(id);
        // k is the share of the remaining distance kept in this frame, in thousandths. At 16 ms it
        // is 760: a slide of 90 becomes 68 and an alpha of 0 becomes 62. The casts drop the
        // fraction, so the slide ends at exactly 0 and alpha at exactly 255 instead of creeping
        // towards them.
        int k = std::max(0, 1000 - 15 * m);
        if (AnimationsOff(m))
            k = 0;
        w.m_iSlideX = static_cast<int32_t>(static_cast<double>(k) * w.m_iSlideX * 0.001);
        w.m_iSlideY = static_cast<int32_t>(static_cast<double>(k) * w.m_iSlideY * 0.001);
        w.m_iAlpha = 255 - static_cast<int32_t>(static_cast<double>(k) * (255 - w.m_iAlpha) * 0.001);
        // The scale approaches 1 from either side, and min and max stop a long frame from carrying
        // it past 1 and starting a swing back.
        if (w.m_fScale < 1.0f)
            w.m_fScale = std::min(1.0f, ScaleByFrameTime(1007, w.m_fScale, m, Option(OPT_ANIMATIONS)));
        else if (w.m_fScale > 1.0f)
            w.m_fScale = std::max(1.0f, ScaleByFrameTime(993, w.m_fScale, m, Option(OPT_ANIMATIONS)));
        DrawContents(id, w);
        // A value of 0 means no automatic close. When the time runs out only m_iClosing is set, so
        // the fade begins with the next call.
        if (w.m_iAutoCloseMs > 0) {
            w.m_iAutoCloseMs -= m;
            if (w.m_iAutoCloseMs <= 0) {
                w.m_iAutoCloseMs = 0;
                w.m_iClosing = 1;
            }
        }
        return;
    }
    // The delay is set to 0 before the window is opened, so it fires once. The return leaves the
    // first drawing to the next frame.
    if (w.m_iOpenDelayMs > 0) {
        w.m_iOpenDelayMs -= m;
        if (w.m_iOpenDelayMs <= 0) {
            w.m_iOpenDelayMs = 0;
            SetWindowOpen(id, 1, holder);
            return;
        }
    }
    if (w.m_iClosing) {
        if (w.m_iFlags & 8)
            w.m_fScale *= AnimationsOff(m) ? 30.0f : static_cast<float>(1000 + 4 * m) * 0.001f;
        // The share of alpha kept, in thousandths: 500 at 20 ms, which takes 255 to 127, and 0
        // from 40 ms on. Dropping the fraction lets alpha reach exactly 0, which the closing test
        // below waits for.
        const int fade = AnimationsOff(m) ? 0 : std::max(0, (40 - m) * 25);
        w.m_iAlpha = static_cast<int32_t>(static_cast<double>(fade) * w.m_iAlpha * 0.001);
        if (w.m_iAlpha > 0)
            DrawContents(id, w);
    }
    if (w.m_iAlpha == 0 && w.m_iClosing) {
        w.m_iClosing = 0;
        if (w.m_iOpen)
            SetWindowOpen(id, 0, holder);
    }
}

namespace {

bool AnyCapturePanelOpen()
{
    return g_WindowTable[87].m_iOpen || g_WindowTable[88].m_iOpen || g_WindowTable[89].m_iOpen;
}

// Windows that go over everything else: window 77 while it holds the
// capture and is open, and the capture panels 87..89 while one of them is
// open (their thumbnail shows what lies under them).
bool HeldBack(int id, bool capturePanelOpen)
{
    if (id == 77)
        return g_iCaptureWindow == 77 && g_WindowTable[77].m_iOpen;
    return capturePanelOpen && id >= 87 && id <= 89;
}

}  // namespace

void AnimateAllWindows(BenchResultPanelHolder* holder)
{
    int32_t order[WINDOW_ORDER_SLOTS];
    // Works on a copy because AnimateWindow can open or close a window, and the refiling that
    // follows shifts ids between slots; walking the live order could then skip a window or animate
    // one twice.
    std::memcpy(order, g_WindowOrder, sizeof order);
    const bool capturePanelOpen = AnyCapturePanelOpen();
    // If several windows are held back, the earlier ones are not animated at all in this frame, so
    // their fades and timers stand still.
    int last = -1;
    for (int slot = 0; slot < WINDOW_ORDER_SLOTS; ++slot) {
        const int id = order[slot];
        if (!ValidId(id))
            continue;
        if (HeldBack(id, capturePanelOpen))
            last = id;
        else
            AnimateWindow(id, holder);
    }
    // Only the last window held back is drawn, after all the others.
    if (last >= 0)
        AnimateWindow(last, holder);
}

void ApplyWindowOptions(BenchResultPanelHolder* holder)
{
    WindowControlHooks& hooks = GetWindowControlHooks();
    g_iZoomStep = ClampToZoomStepLimits(g_iZoomStep);
    if (g_MapView)
        g_MapView->ApplyDisplayOptions(g_OptionBlock);
    // For a window that is already open these calls still refile it, so applying the options also
    // reorders the range: when all are open, 64 to 68 and 74 follow one another and 62 and 63 end
    // up above them. The modal guard in SetWindowOpen applies here as well.
    SetWindowOpen(64, Option(OPT_OVERVIEW), holder);
    SetWindowOpen(65, Option(OPT_CAMERA), holder);
    SetWindowOpen(66, Option(OPT_PALETTE_WINDOW), holder);
    SetWindowOpen(67, Option(OPT_CALENDAR), holder);
    SetWindowOpen(68, Option(OPT_COMPASS), holder);
    SetWindowOpen(74, Option(OPT_MONITOR), holder);
    if (g_StationDevelopment)
        g_StationDevelopment->m_bRefreshLand = Option(OPT_STATION_GROWTH) != 0 ? 1 : 0;
    g_WindowDrawValues[2] = kWindowDrawValue;
    if (Option(OPT_FULL_SCREEN)) {
        if (hooks.setFullScreen)
            hooks.setFullScreen(TRUE);
    } else {
        if (hooks.setFullScreen)
            hooks.setFullScreen(FALSE);
        // The frame and topmost settings are applied only in windowed mode, after full screen has
        // been switched off.
        if (hooks.setFramed)
            hooks.setFramed(Option(OPT_FRAMED) != 0);
        if (hooks.setTopMost)
            hooks.setTopMost(Option(OPT_TOPMOST) != 0);
    }
    g_TimetableSingleTrack = Option(OPT_TIMETABLE) == 0 ? 1 : 0;
    SetWindowOpen(62, Option(OPT_FUNDS_REPORT), holder);
    SetWindowOpen(63, Option(OPT_PROFIT_REPORT), holder);
    if (Option(OPT_NOTICES) == 0 && g_WindowTable[103].m_iOpen)
        SetWindowOpen(103, 0, holder);
    if (Option(OPT_LOGO)) {
        if (!g_WindowTable[107].m_iOpen)
            SetWindowOpen(107, 1, holder);
    } else if (g_WindowTable[107].m_iOpen) {
        // Uses the automatic close instead of SetWindowOpen, so that the window fades out after
        // 100 ms rather than vanishing.
        g_WindowTable[107].m_iAutoCloseMs = 100;
    }
    g_Calendar.secondLength = 1000;
    if (g_TrainSpeedTable)
        ApplyTrainSpeedClasses(Option(OPT_SLOW_CLOCK) ? 1 : 0);
    if (g_pTimeOfDayPalette) {
        CTimeOfDayPalette& palette = *g_pTimeOfDayPalette;
        if (Option(OPT_PALETTE_FOLLOWS) == 1) {
            // Only a palette at state 0 is started, so applying the options again does not disturb
            // one that is already following. It starts at 2 if the current set is already the
            // target, otherwise at 1.
            if (palette.m_iState == 0)
                palette.m_iState = palette.m_iCurrentSet == palette.GetTarget() ? 2 : 1;
        } else {
            palette.m_iState = 0;
        }
    }
    if (g_pTimeOfDayColour)
        g_pTimeOfDayColour->SetOverride(Option(OPT_COLOUR_OVERRIDE));
}

BOOL InitGameData(BenchResultPanelHolder* holder)
{
    WindowControlHooks& hooks = GetWindowControlHooks();
    LoadUiResources();
    for (int id = 0; id < WINDOW_COUNT; ++id) {
        CopyWindowTemplateFields(id);
        FindWindowPartRange(id);
    }
    ResetWindowOrder();
    g_bModalWindowOpen = 0;
    ResetShortcutKeys();
    LoadShortcutKeys(SHORTCUT_FILE_PATH);
    LoadItemDataFile(ITEM_DATA_FILE);
    LoadGuideData(GUIDE_DATA_FILE);
    LoadGuideTexts(GUIDE_TEXT_FILE);
    g_pfnGuideEntries = &GuideEntriesFromData;
    g_iSpeedGauge = 10;
    g_iGameSpeed = Option(OPT_SLOW_CLOCK) ? GAME_SPEED_SLOW : GAME_SPEED_NORMAL;
    g_bGamePaused = 0;
    ResetGameClock();
    g_iZoomStep = ZOOM_STEP_DEFAULT;
    g_fMapViewZoom = ZoomLevelToScale(g_iZoomStep);
    if (hooks.setControllerZoom)
        hooks.setControllerZoom(ClampToZoomLimits(g_fMapViewZoom));
    g_iZoomIndicatorCount = 15;
    // Everything above has been done by now, so FALSE means only that there is no result panel,
    // either for lack of a holder or because the allocation failed.
    if (!holder)
        return FALSE;
    holder->m_pPanel = new (std::nothrow) CBenchResultPanel();
    return holder->m_pPanel != nullptr ? TRUE : FALSE;
}

void DrawResultPanelIfAny(BenchResultPanelHolder* holder, float opacity)
{
    if (holder && holder->m_pPanel)
        holder->m_pPanel->Draw(opacity);
}

namespace {

// Windows that stay undimmed while a given window is the active one.
struct InactiveExemption {
    int active;
    int exempt;
};
// The pairs work in one direction, so windows 80 and 86 are listed both ways to leave each other
// undimmed. Window 98 on top spares 86 and 80, but neither of them spares 98.
constexpr InactiveExemption kInactiveExemptions[] = {
    {98, 86}, {98, 80}, {99, 86}, {99, 80}, {86, 80}, {80, 86}, {100, 83}, {101, 83},
};

// The topmost window comes from slots 78..101, so ids 1..77 count as dimmed whatever is open.
// ScaleForInactiveWindow therefore checks for 78..86 first, while ShadeInactiveWindow leaves that
// choice to its caller.
bool DimmedAsInactive(int window)
{
    if (window == g_iTopmostWindow)
        return false;
    for (const InactiveExemption& e : kInactiveExemptions)
        if (e.active == g_iTopmostWindow && e.exempt == window)
            return false;
    return true;
}

}  // namespace

int ScaleForInactiveWindow(int alpha, int window, int percent)
{
    if (window >= 78 && window <= 86 && DimmedAsInactive(window))
        return alpha * percent / 100;
    return alpha;
}

int ScaleForInactiveWindow90(int alpha, int window) { return ScaleForInactiveWindow(alpha, window, 90); }

void ShadeInactiveWindow(int window, int alpha)
{
    if (!ValidId(window) || !DimmedAsInactive(window))
        return;
    const WindowRecord& w = g_WindowTable[window];
    const int x = w.m_iX + w.m_iSlideX, y = w.m_iY + w.m_iSlideY;
    // The slide offset is included so that the shade moves with the window, and the inset keeps it
    // off the border. Its strength follows the window's own fade: alpha 200 gives 80.
    DrawFilledRectUi(x + 7, y + 5, x + w.m_iWidth - 8, y + w.m_iHeight - 10, 0xFFFFFF, alpha * 4 / 10);
}

BOOL IsWindowOpen(int id) { return ValidId(id) && g_WindowTable[id].m_iOpen ? TRUE : FALSE; }

BOOL GetWindowPosition(int id, int* x, int* y)
{
    if (!ValidId(id) || !x || !y)
        return FALSE;
    *x = g_WindowTable[id].m_iX;
    *y = g_WindowTable[id].m_iY;
    return TRUE;
}

// Stores the position unchecked; for an open window of ids 2..107, AnimateWindow pulls it back to
// the screen limits before drawing.
BOOL SetWindowPosition(int id, int x, int y)
{
    if (!ValidId(id))
        return FALSE;
    g_WindowTable[id].m_iX = x;
    g_WindowTable[id].m_iY = y;
    return TRUE;
}

BOOL GetWindowSize(int id, int* width, int* height)
{
    if (!ValidId(id) || !width || !height)
        return FALSE;
    *width = g_WindowTable[id].m_iWidth;
    *height = g_WindowTable[id].m_iHeight;
    return TRUE;
}

// The template is changed too, because ResetAllWindowRecords copies it over the record and would
// otherwise bring back the old size.
BOOL SetWindowSize(int id, int width, int height)
{
    if (!ValidId(id))
        return FALSE;
    g_WindowTable[id].m_iWidth = g_WindowTemplates[id].m_iWidth = width;
    g_WindowTable[id].m_iHeight = g_WindowTemplates[id].m_iHeight = height;
    return TRUE;
}
