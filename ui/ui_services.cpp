#include "ui/ui_services.h"

#include <algorithm>

#include "bench/system_monitor.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/message_text.h"
#include "core/options.h"
#include "graphics/test_scenes.h"
#include "graphics/ui_pictures.h"
#include "sim/edge_lines.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_roster.h"
#include "ui/advisor.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/monitor_panel.h"
#include "ui/train_type_lookups.h"
#include "ui/window_contents.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/overview_draw.h"
#include "world/world_hooks.h"

namespace {

void ClearQueues()
{
    ClearAdvisorQueue();
    ClearNoticeQueue();
}

// The lead car of every train slot in use and in service; the error mark
// for a slot whose status byte is 1.
int ListTrainMarkers(OverviewMarker* out, int capacity)
{
    const CTrainManager* trains = g_TrainManager;
    if (!trains)
        return 0;
    int count = 0;
    for (int slot = 0; slot < TRAIN_SLOTS && count < capacity; ++slot) {
        if (trains->m_byType[slot] == 0xFF || trains->m_byInService[slot] != 1)
            continue;
        const int car = std::min<int>(trains->m_byLeadCar[slot], TRAIN_SLOT_CARS - 1);
        int32_t x = 0, y = 0, level = 0;
        GetCarPosition(trains->m_Cars[slot][car], &x, &y, &level);
        out[count++] = OverviewMarker{x, y, trains->m_byStatus[slot] == 1 ? 1 : 0};
    }
    return count;
}

// The head cells of the trains of the open map-edge lines, both directions.
int ListEdgeTrainMarkers(OverviewMarker* out, int capacity)
{
    const CEdgeLines* lines = g_EdgeLines;
    if (!lines)
        return 0;
    int count = 0;
    for (int line = 0; line < EDGE_LINES; ++line) {
        if (lines->m_Lines[line].m_iProgress != EDGE_LINE_OPEN)
            continue;
        for (int direction = 0; direction < 2 && count < capacity; ++direction) {
            int x = -1, y = -1, layer = 0;
            lines->GetEndCell(0, line, direction, &x, &y, &layer);
            out[count++] = OverviewMarker{x, y, 0};
        }
    }
    return count;
}

// The memory figures of the frame-rate monitor from the system monitor.
BOOL ReadSystemMemory(SystemMemoryWords* out)
{
    SystemMemoryStatus status{};
    if (!g_SystemMonitor || !g_SystemMonitor->GetMemoryStatus(&status))
        return FALSE;
    static_assert(sizeof status.words == sizeof out->words);
    for (int k = 0; k < 9; ++k)
        out->words[k] = status.words[k];
    return TRUE;
}

// The pictures' view of the train catalogue: the system types, whether a
// type's record is in use (its first word not 0) and its icons.
int TrainTypeCount() { return g_TrainCatalogue ? g_TrainCatalogue->GetSystemCount() : 0; }

BOOL TrainTypeInUse(int type)
{
    const TrainTypeRecord* r = g_TrainCatalogue ? g_TrainCatalogue->GetTypeRecord(type) : nullptr;
    return r && r->m_iDefined != 0 ? TRUE : FALSE;
}

IDirect3DTexture9* LoadTrainTypeIcon(int type, int size)
{
    return g_TrainCatalogue ? g_TrainCatalogue->LoadTypeIcon(type, size) : nullptr;
}

// The rows of the train-type shop (86) in view: the roster from the list's
// scroll value on, -1 past its end.
static_assert(TRAIN_TYPE_VISIBLE_ROWS == ICON_CACHE_SLOTS);
void VisibleTrainTypes(int types[ICON_CACHE_SLOTS])
{
    const int first = std::max(0, g_UiParts[SCROLL_TRAIN_TYPES].m_iScroll);
    for (int i = 0; i < ICON_CACHE_SLOTS; ++i)
        types[i] = first + i < g_TrainRosterCount ? g_TrainRoster[first + i] : -1;
}

// The window of the advisor's messages, and the market window with its
// subsidiary list (the last of its three tabs).
constexpr int kAdvisorWindow = 104;
constexpr int kMarketWindow = 83;
constexpr int kSubsidiaryTab = 2;

}  // namespace

void RegisterUiServices()
{
    InitUiTables();
    ResetWindowOrder();
    RegisterWindowRoutines();
    g_UiPictureServices.initAdvisorQueues = &ClearQueues;
    g_UiPictureServices.trainTypeCount = &TrainTypeCount;
    g_UiPictureServices.trainTypeInUse = &TrainTypeInUse;
    g_UiPictureServices.loadTrainTypeIcon = &LoadTrainTypeIcon;
    g_UiPictureServices.visibleTrainTypes = &VisibleTrainTypes;
    WorldHooks& world = GetWorldHooks();
    world.setStatisticsYear = [](int year) { g_iReportYear = year; };
    world.isWindowOpen = [](int windowId) { return IsWindowOpen(windowId) ? 1 : 0; };
    world.getShownAdvisorMessage = [](int* row, int* column) {
        if (!IsWindowOpen(kAdvisorWindow))
            return false;
        if (row)
            *row = g_AdvisorShown.row;
        if (column)
            *column = g_AdvisorShown.column;
        return true;
    };
    // Window 83 on its subsidiary list follows the view, except while a
    // title card is pending.
    world.subsidiaryWindowFollowsView = [] {
        return IsWindowOpen(kMarketWindow) && g_iMarketTab == kSubsidiaryTab && !g_bTitlePending;
    };
    ClockEventHandlers& clock = GetClockEventHandlers();
    clock.postAdvisorMessage = [](int row, int column, int displayMs) { PostAdvisorMessage(row, column, displayMs); };
    clock.resetTitleCardTimer = [] { g_nCardTimerMs = 0; };
    GetOverviewMarkerSources().trains = &ListTrainMarkers;
    GetOverviewMarkerSources().edgeTrains = &ListEdgeTrainMarkers;
    g_pfnMonitorMemoryStatus = &ReadSystemMemory;
    GetTestSceneServices().trainTypeName = [](int typeId) {
        return LookupTrainTypeTitle(typeId, g_TrainCatalogue, g_iLanguage == 1 ? 1 : 0);
    };
    SetApplyWindowOptionsHandler([](BenchResultPanelHolder* holder) { ApplyWindowOptions(holder); });
}
