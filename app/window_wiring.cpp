/*
 * Fills the window control's hook table with functions that look up the frame window or the
 * controller at each call. The hooks can therefore be set before either object exists, and calls
 * made without it have no effect. ConnectShellServices runs this step first and then the
 * connections of the other shell services.
 */
#include "app/window_wiring.h"

#include "app/draw_warmup.h"
#include "app/load_memory.h"
#include "app/game_main.h"
#include "app/main_frame.h"
#include "app/frame_ui.h"
#include "app/view_controls.h"
#include "ui/window_save.h"
#include "app/world_refresh.h"
#include "platform/window/afxwin.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "ui/ui_services.h"
#include "ui/window_control.h"

namespace {

// Null when there is no main window or it is of another class, so callers test the result before
// using it.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

}  // namespace

void ConnectInGameWindows()
{
    RegisterUiServices();
    ConnectViewControls();
    WindowControlHooks& hooks = GetWindowControlHooks();
    hooks.setFullScreen = [](BOOL on) {
        if (CMainFrame* frame = Frame())
            frame->SetFullScreen(on);
    };
    hooks.setFramed = [](BOOL framed) {
        if (CMainFrame* frame = Frame())
            frame->SetFramed(framed);
    };
    hooks.setTopMost = [](BOOL on) {
        if (CMainFrame* frame = Frame())
            frame->SetTopMost(on);
    };
    // World creation runs on the loader thread: the controller takes the
    // zoom, the map view gets it from the engine's view reset.
    hooks.setControllerZoom = [](float zoom) {
        if (g_pGameMain)
            g_pGameMain->SetZoomOnly(zoom);
    };
    // Without a controller the caller gets an empty string, not a null pointer.
    hooks.engineTitle = []() -> const char* { return g_pGameMain ? g_pGameMain->GetTitle().GetString() : ""; };
    hooks.drawLoadingScreen = [] {
        if (g_pGameMain)
            g_pGameMain->DrawLoadingScreen(0);
    };
    hooks.startDrawWarmup = StartDrawWarmup;
    hooks.drawWarmupPending = IsDrawWarmupPending;
    hooks.beginScenarioLoad = BeginLoadMemory;
    // The outcome selects exactly one call: TrimAfterLoad when the load succeeded, EndLoadMemory
    // when it failed.
    hooks.endScenarioLoad = [](BOOL loaded) {
        if (loaded)
            TrimAfterLoad();
        else
            EndLoadMemory();
    };
}

void ConnectShellServices()
{
    ConnectInGameWindows();
    ConnectFrameUi();
    ConnectNewGameListServices();
    ConnectWorkingFileHooks();
    ConnectWorldRefreshHooks();
    ConnectWindowSaveFields();
}
