/*
 * Puts the program's UI globals into a known state and draws its windows over a test map. Create
 * swaps its own text renderers into the global pointer, clears options and pending messages, and
 * loads the UI resources. OpenWindows then opens the chosen windows and runs frames until they
 * rest, and DrawFrame draws the map with the windows on top. Create must have succeeded first,
 * since DrawWindows uses the device without testing it.
 */
#include "datagen/ui_scene.h"

#include <new>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/message_text.h"
#include "core/options.h"
#include "graphics/d3d_device.h"
#include "graphics/text_renderer.h"
#include "graphics/ui_pictures.h"
#include "ui/advisor.h"
#include "ui/monitor_panel.h"
#include "ui/ui_services.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/finances.h"
#include "world/overview_map.h"

namespace {

// Fixed figures so that every run draws the same picture: 1.5 GB committed,
// 96 MB of the process, 700 of 2,048 MB physical, 1,800 of 4,000 MB page
// file, 120 MB of texture memory.
BOOL FixedMemory(SystemMemoryWords* out)
{
    // Unsigned 32-bit sums: 4000 * mb is 4,194,304,000, just below 2^32, so no figure here may
    // reach 4096 MB.
    const uint32_t mb = 1u << 20;
    *out = SystemMemoryWords{{1536 * mb, 96 * mb, 700 * mb, 2048 * mb, 1800 * mb, 4000 * mb, 0, 0, 120 * mb}};
    return TRUE;
}

// At the 16 ms step that Create sets, 200 frames stand for 3.2 seconds.
constexpr int kSettleFrames = 200;

}  // namespace

CTestUiScene::~CTestUiScene() { Release(); }

BOOL CTestUiScene::Create(int width, int height, bool fixedFigures)
{
    // Without this a second Create would save its own renderers as the ones to put back.
    Release();
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev)
        return FALSE;
    m_pRenderers = new (std::nothrow) CTextRendererSet(dev);
    if (!m_pRenderers)
        return FALSE;
    m_pRenderers->CreateRenderers();
    // The saved pointer may itself be null, so m_bInstalled is what tells Release that there is
    // something to undo.
    m_pSavedRenderers = g_pTextRenderers;
    g_pTextRenderers = m_pRenderers;
    m_bInstalled = true;

    ResetOptionBlock();
    g_iLanguage = 0;
    // No message waiting or cooling down from earlier posts.
    ClearAdvisorQueue();
    ClearNoticeQueue();
    ResetAdvisorCooldowns();
    RegisterUiServices();
    // Installed whatever fixedFigures says; that flag governs only the values set after the early
    // return below.
    g_pfnMonitorMemoryStatus = &FixedMemory;
    LoadUiResources();
    g_FrameLayout = FrameLayout{1, 0, width, height, 48, RECT{0, 0, width, height}};
    // The overview shows the land as it is now.
    if (g_Land)
        CallLandRectFill(OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS, g_Land);

    g_iFrameMs = 16;
    if (!fixedFigures)
        return TRUE;
    // Saturday 3 April 2004, 10:25, with a well-run company's funds.
    g_Calendar.year = 2004;
    g_Calendar.month = 4;
    g_Calendar.day = 3;
    g_Calendar.hour = 10;
    g_Calendar.weekday = 6;
    g_Calendar.holiday = 1;
    g_iGameMinute = 25;
    g_Funds = 1234567890;
    g_fAvgFrameMs = 21.5f;
    g_iSpeedGauge = 10;
    return TRUE;
}

// Puts back only the renderer pointer; the options, calendar, funds and memory hook stay as Create
// left them. A second call does nothing.
void CTestUiScene::Release()
{
    if (!m_bInstalled)
        return;
    ReleaseUiTextures();
    g_pTextRenderers = m_pSavedRenderers;
    delete m_pRenderers;
    m_pRenderers = nullptr;
    m_bInstalled = false;
}

void CTestUiScene::OpenWindows(const Windows& windows)
{
    if (windows.hud)
        SetWindowOpen(1, 1, g_BenchResultPanel);
    if (windows.monitor)
        SetWindowOpen(74, 1, g_BenchResultPanel);
    if (windows.overview)
        SetWindowOpen(64, 1, g_BenchResultPanel);
    if (windows.advisor) {
        PostAdvisorMessage(windows.advisorRow, windows.advisorColumn, 0);
        ShowNextAdvisorMessage(g_BenchResultPanel);
    }
    // Let the slides, fades and the HUD's button layout come to rest.
    for (int frame = 0; frame < kSettleFrames; ++frame)
        DrawWindows();
}

void CTestUiScene::DrawWindows()
{
    // Direct3D 9 scenes do not nest, so this must be called outside an open scene. Each call also
    // moves the animations on, which OpenWindows relies on.
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    dev->BeginScene();
    // The filters are device state shared with the map, so they are saved here and put back after
    // the windows.
    DWORD mag = 0, min = 0;
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    AnimateAllWindows(g_BenchResultPanel);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, min);
    dev->EndScene();
}

void CTestUiScene::DrawFrame(CTestMapScene& map)
{
    map.DrawFrame(0xFF000000u, false);
    DrawWindows();
}
