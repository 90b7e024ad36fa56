#include "app/game_main.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "app/bench_app.h"
#include "app/draw_warmup.h"
#include "app/dx_input.h"
#include "app/load_memory.h"
#include "core/game_clock.h"
#include "app/main_frame.h"
#include "core/message_text.h"
#include "core/options.h"
#include "app/shell_messages.h"
#include "app/world_refresh.h"
#include "bench/dxdiag_info.h"
#include "bench/system_monitor.h"
#include "graphics/d3d_device.h"
#include "graphics/device_state_snapshot.h"
#include "graphics/loading_screen.h"
#include "graphics/mesh_cache.h"
#include "graphics/text_edit_box.h"
#include "graphics/text_renderer.h"
#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"
#include "mapview/ambient_objects.h"
#include "mapview/fireworks.h"
#include "mapview/map_view.h"
#include "platform/window/afxwin.h"
#include "sim/road_traffic.h"
#include "sim/ship_manager.h"
#include "sim/station_development.h"
#include "sim/train_manager.h"
#include "platform/window/msgbox.h"
#include "saveload/save_file.h"
#include "sound/sound_manager.h"
#include "world/land.h"
#include "world/piece_textures.h"
#include "world/piece_type_table.h"
#include "world/scenario_identity.h"

namespace {

// Runs `fn`, adding the milliseconds it takes to `slot`.
template <class Fn>
void Timed(double& slot, Fn&& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    slot += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

const BenchSystemRecord* ControllerSystemRecord()
{
    return g_pGameMain ? &g_pGameMain->m_SystemRecord : nullptr;
}

int32_t ControllerPhase() { return g_pGameMain ? g_pGameMain->m_iPhase : -1; }

float ControllerZoom() { return g_pGameMain ? g_pGameMain->m_fZoom : 1.0f; }

// The frame window's paint handler pauses the clock for its own frame; the
// sound goes by the value from before that frame.
int32_t ClockPausedForSound()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame && frame->m_bInPaint ? frame->m_bSavedClockPause : g_bClockPaused;
}

}  // namespace

CGameMain::CGameMain()
{
    g_pGameMain = this;
    EngineHooks& hooks = GetEngineHooks();
    hooks.systemRecord = ControllerSystemRecord;
    hooks.enterDialogMode = EnterDialogMode;
    hooks.leaveDialogMode = LeaveDialogMode;
    hooks.controllerPhase = ControllerPhase;
    hooks.controllerZoom = ControllerZoom;
    hooks.clockPausedForSound = ClockPausedForSound;
    hooks.inputState = []() -> const DXInputState* { return g_pDXInput; };
    hooks.deviceReady = []() -> BOOL { return g_pGameMain && !g_pGameMain->m_bReloadRequested ? TRUE : FALSE; };
}

CGameMain::~CGameMain()
{
    if (g_pGameMain == this)
        g_pGameMain = nullptr;
}

BOOL CGameMain::Init(HWND renderWindow, int width, int height)
{
    g_AspectRatio = 4.0f / 3.0f;
    LoadOptions(OPTIONS_FILE_PATH);

    HINSTANCE instance = AfxGetInstanceHandle();
    CWnd* mainWnd = AfxGetMainWnd();
    HWND mainWindow = mainWnd ? mainWnd->m_hWnd : nullptr;

    g_pD3DDevice = new (std::nothrow) CD3DDevice();
    if (!g_pD3DDevice)
        return FALSE;
    if (!g_pD3DDevice->Create(renderWindow ? renderWindow : mainWindow, instance, width, height, TRUE))
        return FALSE;

    g_pDXInput = new (std::nothrow) CDXInput();
    if (!g_pDXInput)
        return FALSE;
    if (!g_pDXInput->Init(mainWindow, instance))
        return FALSE;
    g_pDXInput->ClearStates();

    // The system monitor, and the machine's description from its diagnostic
    // data; a reading that failed leaves the record as it was.
    g_SystemMonitor = new (std::nothrow) CSystemMonitor();
    if (!g_SystemMonitor)
        return FALSE;
    if (g_SystemMonitor->ReadDxDiag()) {
        std::memset(m_SystemRecord.text, 0, sizeof(m_SystemRecord.text));
        CopyDxDiagResult(g_SystemMonitor, &m_SystemRecord);
    }
    g_pD3DDevice->ChooseTextureFormats(BenchSystemText(m_SystemRecord, SYSTEM_DISPLAY_MEMORY),
                                       g_OptionBlock[12].value);

    g_pDeviceStateSnapshot = new (std::nothrow) CDeviceStateSnapshot();
    if (!g_pDeviceStateSnapshot)
        return FALSE;

    g_pTextRenderers = new (std::nothrow) CTextRendererSet(g_pD3DDevice->m_pDevice);
    if (!g_pTextRenderers)
        return FALSE;
    g_pTextRenderers->CreateRenderers();

    // Sound: a program without a sound device or data runs silent, so the
    // manager's own start-up result is not tested.
    g_SoundManager = new (std::nothrow) CSoundManager();
    if (!g_SoundManager)
        return FALSE;
    g_SoundManager->Init(renderWindow ? renderWindow : mainWindow);

    // The text-entry box over the render window; the program cannot run
    // without it.
    g_pTextEditBox = new (std::nothrow) CTextEditBox();
    if (!g_pTextEditBox)
        return FALSE;
    if (!g_pTextEditBox->Create(renderWindow ? renderWindow : mainWindow))
        return FALSE;

    g_pMeshCache = new (std::nothrow) CMeshCache();
    if (!g_pMeshCache)
        return FALSE;
    g_pTextureCache = new (std::nothrow) CTextureCache();
    if (!g_pTextureCache)
        return FALSE;

    // The loading screen loads its pictures as it is made; a screen without
    // them still draws.
    ConnectLoadingScreenPanels();
    m_pLoadingScreen = new (std::nothrow) CLoadingScreen(g_pD3DDevice->m_pDevice);
    if (!m_pLoadingScreen)
        return FALSE;

    m_strTitle = ENGINE_TITLE;
    return TRUE;
}

BOOL StartLoaderThread()
{
    int32_t expected = 0;
    if (!g_bLoaderRunning.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return FALSE;
    BeginLoadMemory();
    if (!AfxBeginThread(&LoaderThreadProc, nullptr)) {
        g_bLoaderRunning.store(0, std::memory_order_release);
        EndLoadMemory();
        return FALSE;
    }
    return TRUE;
}

const char* const g_FrameStepNames[FRAME_STEP_COUNT] = {
    "clock",         "colour",       "palette",      "trains",   "road_traffic",
    "ships",         "ambient",      "fireworks",    "station_development",
    "land_effects",  "map_draw",     "ui",           "loading",  "sound",
    "present",
};

void CGameMain::DrawLoadingScreen(int argument)
{
    if (m_pLoadingScreen)
        m_pLoadingScreen->Draw(argument);
}

void CGameMain::ResetView()
{
    if (!g_MapView)
        return;
    RECT client{0, 0, 0, 0};
    if (CWnd* mainWnd = AfxGetMainWnd())
        mainWnd->GetClientRect(&client);
    g_MapView->m_bGridLine = 0;
    g_MapView->m_bCursorHighlight = 0;
    g_MapView->SetViewport(0, 0, client.right - client.left, client.bottom - client.top);
    g_MapView->SetZoom(m_fZoom);
    g_MapView->CenterOnCell(g_MapView->m_iViewLevel, 128, 128);
}

void CGameMain::RunUiStep()
{
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    DWORD mag = 0, min = 0;
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    if (GetEngineHooks().updateFrameUI)
        GetEngineHooks().updateFrameUI(g_BenchResultPanel);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, min);
}

void CGameMain::StepWorld()
{
    const uint32_t step = static_cast<uint32_t>(g_nGameStepMs);
    double* ms = m_FrameStepMs;
    if (g_pTimeOfDayColour)
        Timed(ms[FRAME_STEP_COLOUR], [&] { g_pTimeOfDayColour->Advance(step); });
    if (g_pTimeOfDayPalette)
        Timed(ms[FRAME_STEP_PALETTE], [&] { g_pTimeOfDayPalette->Update(step); });
    if (g_TrainManager)
        Timed(ms[FRAME_STEP_TRAINS], [&] { g_TrainManager->Step(); });
    if (g_RoadTraffic)
        Timed(ms[FRAME_STEP_ROAD_TRAFFIC], [&] { g_RoadTraffic->Step(g_nGameStepMs); });
    if (g_ShipManager)
        Timed(ms[FRAME_STEP_SHIPS], [&] { g_ShipManager->Step(step); });
    if (g_AmbientManager)
        Timed(ms[FRAME_STEP_AMBIENT], [&] { g_AmbientManager->Update(step); });
    if (g_FireworksManager)
        Timed(ms[FRAME_STEP_FIREWORKS], [&] { g_FireworksManager->Update(step); });
    if (g_StationDevelopment)
        Timed(ms[FRAME_STEP_STATION_DEVELOPMENT], [&] { g_StationDevelopment->UpdateClock(); });
    // The land's timed effects come after the other simulation steps.
    // Without a map view the clouds keep to the map's middle.
    int32_t centreX = CloudStepInputs{}.viewCentreX, centreY = CloudStepInputs{}.viewCentreY;
    if (g_MapView) {
        centreX = g_MapView->m_MainView.centreX;
        centreY = g_MapView->m_MainView.centreY;
    }
    Timed(ms[FRAME_STEP_LAND_EFFECTS], [&] { StepLandEffects(g_Land, g_nGameStepMs, centreX, centreY); });
}

void CGameMain::EndProgram(const char* reasonPattern)
{
    if (m_bEnding)
        return;
    m_bEnding = 1;
    CMessageText message;
    message.SetCaption(kShellCaption.Get());
    message.SetText(reasonPattern, m_pszFailedStep ? m_pszFailedStep : "");
    if (message.ShowMessage(MB_OK | MB_ICONERROR, FALSE) == 0) {
        CWnd* mainWnd = AfxGetMainWnd();
        CMessageText::s_pfnMessageBox(mainWnd ? mainWnd->m_hWnd : nullptr, message.GetText(), message.GetCaption(),
                                      MB_OK | MB_ICONERROR);
    }
    // The message loop ends at the next message; the application then
    // releases everything once, outside of any frame.
    PostQuitMessage(1);
}

BOOL CGameMain::FinishLoading()
{
    if (g_bLoaderRunning.load(std::memory_order_acquire) != 0)
        return FALSE;
    if (m_bWorldFailed) {
        EndLoadMemory();
        EndProgram(kWorldFailedText.Get());
        return FALSE;
    }
    // The loading screen's presents uploaded the piece textures as they
    // came; the last of them go now, so that no frame of the world does.
    PreLoadPieceTextures(g_PieceTypeTable);
    // Storage the textures' arrays took ahead while they grew, and the
    // holes the last world's textures left, go before the world is drawn.
    if (g_pD3DDevice && g_pD3DDevice->m_pDevice)
        g_pD3DDevice->m_pDevice->EvictManagedResources();
    ResetView();
    // The world before this one (a device reset tears it down and builds it
    // again) left its memory free in the heap: its pages go back now, or the
    // process grows by them with every reset.
    EndLoadMemory();
    return TRUE;
}

void CGameMain::Frame()
{
    if (m_bEnding || !g_pD3DDevice || !g_pD3DDevice->m_pDevice)
        return;
    m_bInFrame = 1;
    if (!CheckDevice()) {
        m_bInFrame = 0;
        return;
    }
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;

    if (g_pDXInput)
        g_pDXInput->Poll();
    CWnd* mainWnd = AfxGetMainWnd();
    RECT client{0, 0, 0, 0};
    if (mainWnd)
        mainWnd->GetClientRect(&client);

    std::fill(std::begin(m_FrameStepMs), std::end(m_FrameStepMs), 0.0);
    double* ms = m_FrameStepMs;
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    switch (m_iPhase) {
    case PHASE_START_LOADING:
        if (!StartLoaderThread()) {
            EndProgram(kLoaderFailedText.Get());
            break;
        }
        SetPhase(PHASE_LOADING);
        break;
    case PHASE_LOADING:
        Timed(ms[FRAME_STEP_LOADING], [&] {
            DrawLoadingScreen(1);
            if (FinishLoading())
                SetPhase(PHASE_IDLE);
        });
        break;
    case PHASE_START_RELOADING:
        if (!StartLoaderThread()) {
            EndProgram(kLoaderFailedText.Get());
            break;
        }
        SetPhase(PHASE_RELOADING);
        break;
    case PHASE_RELOADING:
        Timed(ms[FRAME_STEP_LOADING], [&] {
            DrawLoadingScreen(1);
            if (m_bRestoreWarmup) {
                // The world that came back into its run is drawn ahead
                // first, so that its frames build nothing the load's
                // warm-up had built before the loss.
                StepDrawWarmup();
                if (!IsDrawWarmupPending()) {
                    m_bRestoreWarmup = 0;
                    SetPhase(PHASE_RUNNING);
                }
            } else if (FinishLoading()) {
                if (m_bStateSaved) {
                    StartDrawWarmup();
                    m_bRestoreWarmup = IsDrawWarmupPending() ? 1 : 0;
                    if (!m_bRestoreWarmup)
                        SetPhase(PHASE_RUNNING);
                } else {
                    SetPhase(PHASE_IDLE);
                }
                m_bStateSaved = 0;
            }
        });
        break;
    case PHASE_IDLE:
        Timed(ms[FRAME_STEP_CLOCK], [&] {
            g_iFrameMs = StepGameClock(g_BenchResultPanel);
            RunUiStep();
        });
        if (g_bSceneSwitching == 0 && g_bBenchStarted == 1)
            SetPhase(PHASE_RUNNING);
        break;
    case PHASE_RUNNING:
        Timed(ms[FRAME_STEP_CLOCK], [&] { g_iFrameMs = StepGameClock(g_BenchResultPanel); });
        if (g_bBenchStarted == 0)
            SetPhase(PHASE_IDLE);
        StepWorld();
        if (g_bSceneSwitching == 0 && g_bBenchStarted == 1 && g_MapView)
            Timed(ms[FRAME_STEP_MAP_DRAW], [&] { g_MapView->Draw(); });
        if (m_bUiStep == 1)
            Timed(ms[FRAME_STEP_UI], [&] { RunUiStep(); });
        // After the UI step, whose title card holds its black meanwhile.
        if (IsDrawWarmupPending())
            Timed(ms[FRAME_STEP_MAP_DRAW], [&] { StepDrawWarmup(); });
        break;
    default: break;
    }

    if (g_SoundManager) {
        // Loads (on the loader thread too) ask for every player to stop and
        // then to fade in; both run here, on the main thread, with the update.
        Timed(ms[FRAME_STEP_SOUND], [&] {
            RunPendingLoadSound();
            g_SoundManager->Update();
        });
    }
    Timed(ms[FRAME_STEP_PRESENT], [&] {
        dev->EndScene();
        dev->Present(&client, &client, nullptr, nullptr);
    });
    m_bInFrame = 0;
    Sleep(0);
}

void CGameMain::OnDeviceNotReset()
{
    m_bReloadRequested = 1;
    m_bStateSaved = 0;
    if (m_iPhase == PHASE_RUNNING) {
        PrepareWorldForSave();  // the working file is a save, with the view's centre
        if (GetEngineHooks().saveWorkingState && GetEngineHooks().saveWorkingState())
            m_bStateSaved = 1;
    }
    Release();
}

BOOL CGameMain::RecreateDevice()
{
    CBenchApp* app = GetBenchApp();
    if (!app) {
        EndProgram(kRecoveryFailedText.Get());
        return FALSE;
    }
    app->ReadScreenSize();
    if (!app->CreateRenderDialog() ||
        !Init(app->m_pRenderDialog ? app->m_pRenderDialog->m_hWnd : nullptr, app->m_iScreenWidth,
              app->m_iScreenHeight)) {
        // Ending here must not release the controller inside its own frame:
        // the application's exit path runs once, after the loop.
        EndProgram(kRecoveryFailedText.Get());
        return FALSE;
    }
    SetPhase(PHASE_START_RELOADING);
    return TRUE;
}

BOOL CGameMain::CheckDevice()
{
    if (!g_pD3DDevice || !g_pD3DDevice->m_pDevice)
        return FALSE;
    HRESULT coop = g_pD3DDevice->m_pDevice->TestCooperativeLevel();
    if (coop == D3DERR_DEVICELOST)
        return FALSE;
    if (coop == D3DERR_DEVICENOTRESET) {
        if (g_bLoaderRunning.load(std::memory_order_acquire) == 0) {
            OnDeviceNotReset();
            RecreateDevice();
        }
        return FALSE;
    }
    return TRUE;
}
