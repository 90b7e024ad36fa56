#include "app/draw_warmup.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>

#include "app/camera_script.h"
#include "app/frame_ui.h"
#include "app/load_memory.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "graphics/render_target.h"
#include "graphics/ui_tables.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "platform/d3d9/d3d9_programs_ahead.h"
#include "sim/train_model_table.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "ui/window_control.h"
#include "ui/window_state.h"

namespace {

// One thing to draw ahead: the map in a view, the run's windows or the car
// pictures of a train type.
struct WarmView {
    enum Kind { Map, Windows, Cars } kind;
    int rotation = 0;
    float zoom = 1.0f;
    int trainSlot = -1;  // the view centres on this train; -1: where the load left the view; Cars: the render row
};

// The zoom of the followed trains, then the ends of the long run's sweep.
constexpr float kZooms[] = {1.0f, 0.5f, 1.5f};
constexpr int kMaxTrains = 16;
// The cloud request of the opening: all four of its clouds.
constexpr int32_t kOpeningClouds = 15;
// The windows a run opens when its opening ends (HUD, frame-rate monitor,
// logo) and the overview map the long run opens, in the order they draw.
constexpr int kRunWindows[] = {1, 64, 74, 107};

// The map view's camera as the warm-up found it.
struct SavedView {
    MapViewportRecord view{};
    int rotation = 0;
    float zoom = 0.0f;
};

struct Warmup {
    std::vector<WarmView> views;
    size_t next = 0;
    bool makingPrograms = false;  // the views are drawn; the programs they may ask for are being made
    bool drawingStates = false;   // the programs are made; the draw states the run may meet are being drawn
    bool statesStarted = false;   // some were drawn
    bool started = false;  // started in this frame (the load's), which draws nothing more
    CRenderTarget target;
    CRenderTarget carTarget;  // of a car picture's size and format
    // Bytes 3 and 4 of every cell as the views found them: drawing a cell
    // writes its marks there (the cross-section mark, a crossing's barrier
    // held by a train), which the views put back.
    std::vector<BYTE> cellMarks;
    DrawWarmupFigures figures;
};
Warmup g_Warmup;

void Finish()
{
    g_Warmup.views.clear();
    g_Warmup.next = 0;
    g_Warmup.makingPrograms = false;
    // The small targets the states were drawn into go.
    if (g_Warmup.statesStarted && g_pD3DDevice && g_pD3DDevice->m_pDevice)
        D3D9EndDrawStatesAhead(g_pD3DDevice->m_pDevice);
    g_Warmup.drawingStates = false;
    g_Warmup.statesStarted = false;
    g_Warmup.target.Release();
    g_Warmup.carTarget.Release();
    std::vector<BYTE>().swap(g_Warmup.cellMarks);
}

// Every way out of the warm-up (done, cancelled, unable to start) ends the
// load it follows.
void End()
{
    Finish();
    EndLoadMemory();
}

SavedView SaveView(const CMapView& v) { return {v.m_MainView, v.m_iRotation, v.m_fZoom}; }

// Turns and zooms the view back, with what hangs on its rotation (the train
// cars' places), and puts its scroll back to the pixel.
void RestoreView(CMapView& v, const SavedView& saved)
{
    v.SetRotation(saved.rotation);
    v.SetZoom(saved.zoom);
    v.m_MainView = saved.view;
    v.UpdateCentreCell();
    v.UpdateVisibleArea();
}

// The map in one view. The weather event is left alone (its update belongs
// to the frame) and so is the falling rain or snow, whose drops move and
// take random numbers as they are drawn.
void DrawMap(const WarmView& w)
{
    CMapView& view = *g_MapView;
    const SavedView saved = SaveView(view);
    view.SetRotation(w.rotation);
    view.SetZoom(w.zoom);
    int32_t x = 0, y = 0;
    if (w.trainSlot >= 0 && FollowedTrainPoint(w.trainSlot, &x, &y))
        view.CenterOnPixel(x, y);
    MapDrawHooks& hooks = GetMapDrawHooks();
    const MapDrawHooks kept = hooks;
    hooks.updateRainEvent = nullptr;
    hooks.drawPrecipitation = nullptr;
    // The clouds the opening sends over the city, about this view's centre,
    // in place of the land's own for the draw.
    std::vector<std::unique_ptr<LandEffectRecord>> clouds;
    if (view.m_pLand) {
        clouds.swap(view.m_pLand->m_Clouds.m_Effects);
        view.m_pLand->m_Clouds.AddRequested(kOpeningClouds, view.m_MainView.centreX, view.m_MainView.centreY);
    }
    // A sparkle of the ambient objects at the centre, in place of those
    // under way (they come with the objects that leave them, at any time
    // of a run, and draw with a blend of their own).
    std::vector<AmbientEffect> sparkles;
    if (g_AmbientManager) {
        sparkles.swap(g_AmbientManager->m_Effects);
        AmbientEffect e{};
        for (auto& at : e.screen) {
            at[0] = static_cast<float>(view.m_MainView.centreX);
            at[1] = static_cast<float>(view.m_MainView.centreY);
        }
        e.life = AMBIENT_EFFECT_LIFE / 2;
        e.spin = 4;
        g_AmbientManager->m_Effects.push_back(e);
    }
    const bool cells = g_pCellMap && g_pCellMap->m_pCells;
    if (cells) {
        std::vector<BYTE>& marks = g_Warmup.cellMarks;
        marks.resize(CELLMAP_BYTES / CELL_BYTES * 2);
        for (size_t i = 0, c = 0; c < CELLMAP_BYTES; c += CELL_BYTES, i += 2) {
            marks[i] = g_pCellMap->m_pCells[c + 3];
            marks[i + 1] = g_pCellMap->m_pCells[c + 4];
        }
    }
    view.Draw();
    if (cells)
        for (size_t i = 0, c = 0; c < CELLMAP_BYTES; c += CELL_BYTES, i += 2) {
            g_pCellMap->m_pCells[c + 3] = g_Warmup.cellMarks[i];
            g_pCellMap->m_pCells[c + 4] = g_Warmup.cellMarks[i + 1];
        }
    if (g_AmbientManager)
        g_AmbientManager->m_Effects.swap(sparkles);
    if (view.m_pLand)
        view.m_pLand->m_Clouds.m_Effects.swap(clouds);
    hooks = kept;
    RestoreView(view, saved);
}

// The run's windows as the UI step draws them (stage 0 unfiltered), with
// no time passing for their animations, and every record they place
// themselves by put back. They are drawn where they come to rest: at the
// load the opening has slid them off the screen, where the device would
// leave out every draw of theirs as hidden, and the states their drawing
// meets would then hang on how the batching happened to group those draws
// with others on the screen.
void DrawRunWindows(IDirect3DDevice9* dev)
{
    const WindowControlHooks& hooks = GetWindowControlHooks();
    if (!hooks.drawWindowContents)
        return;
    auto windows = std::make_unique<WindowRecord[]>(WINDOW_COUNT);
    auto parts = std::make_unique<UiPart[]>(UI_PART_COUNT);
    std::copy(std::begin(g_WindowTable), std::end(g_WindowTable), windows.get());
    std::copy(std::begin(g_UiParts), std::end(g_UiParts), parts.get());
    int32_t buttonLeft[HUD_BUTTONS + 1], buttonRawLeft[HUD_BUTTONS], buttonWide[HUD_BUTTONS];
    std::copy(std::begin(g_HudButtonLeft), std::end(g_HudButtonLeft), buttonLeft);
    std::copy(std::begin(g_HudButtonRawLeft), std::end(g_HudButtonRawLeft), buttonRawLeft);
    std::copy(std::begin(g_HudButtonWide), std::end(g_HudButtonWide), buttonWide);
    const int32_t buttonW = g_HudButtonW, buttonWideW = g_HudButtonWideW;
    const int32_t buttonWTarget = g_iHudButtonWTarget, buttonWideWTarget = g_iHudButtonWideWTarget;
    const float needle = g_fMapNeedleAngle;
    const int32_t frameMs = g_iFrameMs;
    g_iFrameMs = 0;
    for (int id : kRunWindows)
        g_WindowTable[id].m_iSlideX = g_WindowTable[id].m_iSlideY = 0;

    DWORD mag = 0, min = 0;
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
    dev->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
    for (int id : kRunWindows) {
        const WindowRecord& w = g_WindowTable[id];
        hooks.drawWindowContents(id, w.m_iX, w.m_iY, 255, 1.0f);
    }
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, mag);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, min);

    g_iFrameMs = frameMs;
    g_fMapNeedleAngle = needle;
    g_iHudButtonWTarget = buttonWTarget, g_iHudButtonWideWTarget = buttonWideWTarget;
    g_HudButtonW = buttonW, g_HudButtonWideW = buttonWideW;
    std::copy(buttonWide, buttonWide + HUD_BUTTONS, g_HudButtonWide);
    std::copy(buttonRawLeft, buttonRawLeft + HUD_BUTTONS, g_HudButtonRawLeft);
    std::copy(buttonLeft, buttonLeft + HUD_BUTTONS + 1, g_HudButtonLeft);
    std::copy(parts.get(), parts.get() + UI_PART_COUNT, g_UiParts);
    std::copy(windows.get(), windows.get() + WINDOW_COUNT, g_WindowTable);
}

// A train type's car pictures into the target of a car picture's size
// (the renderer puts the device's target, depth surface and viewport back).
void DrawCarsAhead(const WarmView& w)
{
    IDirect3DSurface9* surface = nullptr;
    if (!g_TrainModelTable || !g_Warmup.carTarget.GetSurface(&surface))
        return;
    g_TrainModelTable->DrawRowAhead(w.trainSlot, surface);
    surface->Release();
}

// One entry into the render texture, the device's target and viewport put
// back after it.
void DrawAhead(IDirect3DDevice9* dev, const WarmView& w)
{
    if (w.kind == WarmView::Cars) {
        DrawCarsAhead(w);
        return;
    }
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* surface = nullptr;
    D3DVIEWPORT9 viewport{};
    dev->GetViewport(&viewport);
    if (SUCCEEDED(dev->GetRenderTarget(0, &back)) && g_Warmup.target.GetSurface(&surface)) {
        dev->SetRenderTarget(0, surface);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        if (w.kind == WarmView::Map)
            DrawMap(w);
        else
            DrawRunWindows(dev);
        dev->SetRenderTarget(0, back);
        dev->SetViewport(&viewport);
    }
    if (surface)
        surface->Release();
    if (back)
        back->Release();
}

}  // namespace

void StartDrawWarmup()
{
    Finish();
    g_Warmup.figures = {};
    g_Warmup.started = true;
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || !g_MapView || !CreateRenderTexture(dev, &g_Warmup.target, 0, 0, D3DFMT_UNKNOWN)) {
        End();
        return;
    }
    // The car pictures of every train type loaded (a car picture is drawn
    // when a car comes into view or turns), then the map views.
    if (g_TrainModelTable && CreateRenderTexture(dev, &g_Warmup.carTarget, TRAIN_CAR_IMAGE_SIZE,
                                                 TRAIN_CAR_IMAGE_SIZE, D3DFMT_A8R8G8B8)) {
        std::vector<int32_t> types;
        for (int row = 0; row < TRAIN_RENDER_SLOTS; ++row) {
            const TrainRenderRow& r = g_TrainModelTable->m_aRows[row];
            if (!r.loaded || std::find(types.begin(), types.end(), r.typeId) != types.end())
                continue;
            types.push_back(r.typeId);
            g_Warmup.views.push_back({WarmView::Cars, 0, 1.0f, row});
        }
    }
    int trains[kMaxTrains];
    const int count = ScriptFollowedTrains(g_iScenarioIndex, trains, kMaxTrains);
    for (float zoom : kZooms)
        for (int r = 0; r < 4; ++r) {
            g_Warmup.views.push_back({WarmView::Map, r, zoom, -1});
            if (zoom == kZooms[0])
                for (int i = 0; i < count; ++i)
                    g_Warmup.views.push_back({WarmView::Map, r, zoom, trains[i]});
        }
    g_Warmup.views.push_back({WarmView::Windows});
}

BOOL IsDrawWarmupPending()
{
    return g_Warmup.next < g_Warmup.views.size() || g_Warmup.makingPrograms || g_Warmup.drawingStates ? TRUE
                                                                                                          : FALSE;
}

void StepDrawWarmup()
{
    if (!IsDrawWarmupPending())
        return;
    if (g_Warmup.started) {
        g_Warmup.started = false;
        return;
    }
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || !g_MapView) {
        End();
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (g_Warmup.makingPrograms) {
        // What the views drew, in the other batches the run may put it in.
        size_t made = 0;
        g_Warmup.makingPrograms = D3D9MakeProgramsAhead(dev, DRAW_WARMUP_PROGRAMS_PER_FRAME, &made) > 0;
        g_Warmup.figures.programs += static_cast<int32_t>(made);
        g_Warmup.drawingStates = !g_Warmup.makingPrograms;
    } else if (g_Warmup.drawingStates) {
        // The states the run's batches may draw what the views drew in.
        size_t drawn = 0;
        g_Warmup.statesStarted = true;
        g_Warmup.drawingStates = D3D9DrawStatesAhead(dev, DRAW_WARMUP_STATES_PER_FRAME, &drawn) > 0;
        g_Warmup.figures.drawStates += static_cast<int32_t>(drawn);
    } else {
        DrawAhead(dev, g_Warmup.views[g_Warmup.next++]);
        ++g_Warmup.figures.views;
        g_Warmup.makingPrograms = g_Warmup.next == g_Warmup.views.size();
    }
    ++g_Warmup.figures.frames;
    g_Warmup.figures.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!IsDrawWarmupPending()) {
        // The views placed textures loading had not (vehicles, cars,
        // clouds, the overview's land), and their arrays grew ahead by
        // doubling: they are remade at the size of their members now,
        // before any frame of the run is measured. What the warm-up made
        // for itself and let go (the states derived, the cells' marks) then
        // goes back to the system as the load ends.
        dev->EvictManagedResources();
        End();
        ResetFrameClock();
    }
}

void CancelDrawWarmup() { End(); }

const DrawWarmupFigures& GetDrawWarmupFigures() { return g_Warmup.figures; }
