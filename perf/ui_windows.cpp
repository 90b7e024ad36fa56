// Opens the full game's windows one after the other over a generated
// benchmark scenario at 1024 x 768 (run from the build folder, whose data
// tree holds the scenarios) and prints the milliseconds per frame of each
// window drawn over the map (ui_window_ms_<id>_<name>) and of the window
// alone (ui_window_only_ms_<id>_<name>). The cursor windows (75, 76, 77)
// find their cell as the program would, through the map view's picking of
// a pointer put over a building, a track point and a station. The benchmark
// itself never opens these windows.
//
// "--scenario <n>" picks the scenario (default 0), "--png <folder>" writes
// one picture per window there ("window_<id>_<name>.png"), "--only <text>"
// draws only the windows whose names contain the text, "--frames <n>" times
// n frames a window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "core/engine.h"
#include "core/options.h"
#include "core/bench_state.h"
#include "core/folders.h"
#include "core/input_state.h"
#include "datagen/scenario_table.h"
#include "datagen/scenario_world.h"
#include "datagen/ui_scene.h"
#include "graphics/d3d_device.h"
#include "graphics/render_target.h"
#include "mapview/cell_projection.h"
#include "mapview/map_view.h"
#include "platform/system/path.h"
#include "perf/command_line.h"
#include "perf/scene_harness.h"
#include "saveload/file_lists.h"
#include "sim/train_manager.h"
#include "ui/advisor.h"
#include "ui/full_windows.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/cell_placement.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/structure_records.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 6;
constexpr int kSettleFrames = 40;

// What each picture shows: the window ids opened together, the cursor
// target of the cursor windows, a name.
enum CursorTarget { CURSOR_NONE, CURSOR_BUILDING, CURSOR_POINT, CURSOR_STATION };
struct WindowCase {
    int id;
    const char* name;
    CursorTarget cursor;
    std::vector<int> also;  // further windows shown with it (its pop-up's owner)
    void (*setup)() = nullptr;  // what the window is showing, set once it is open
};

// The choices the pictures show: a curve of the rail palette with its
// fourth variant, the second house of the building palette, each tab of
// the market (a loan of the fourth amount, the structures listed around
// the view), and the shop sorted by speed.
void ChooseCurve()
{
    g_iRailTab = 0;
    g_iRailPaletteItem = 2;
    g_iRailPaletteVariant = 3;
}
void ChooseHouse()
{
    g_iBuildTab = 0;
    g_iBuildPaletteItem = 1;
}
void ShowStocks() { g_iMarketTab = 0; }
void ShowBank()
{
    g_iMarketTab = 1;
    g_iAmountSelected = 3;
}
void ShowEstate()
{
    g_iMarketTab = 2;
    RestartStructureSearch();
}
void SortShopBySpeed() { SortTrainShopByColumn(1); }
// The overview map with the camera window's option on and the camera on
// its fixed point (the followed slot runs no train): the mark sits on it.
void MarkCameraFixedPoint()
{
    g_OptionBlock[UI_OPT_CAMERA].value = 1;
    g_iFollowTrainSlot = -1;
    if (g_MapView) g_MapView->SetSubViewFixed(150, 90);
}
// The camera window following the first train that runs.
void FollowFirstTrain()
{
    for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
        if (g_TrainManager && g_TrainManager->IsSlotValid(slot) && g_TrainManager->m_byInService[slot] == 1) {
            g_iFollowTrainSlot = slot;
            break;
        }
}
// The shop again, with its guide balloons as a help request shows them.
void ShowShopGuide()
{
    SortTrainShopByColumn(1);
    g_GuideWindow = 86;
    g_GuidePage = 0;
}

const std::vector<WindowCase>& Cases()
{
    static const std::vector<WindowCase> cases = {
        {2, "train_windows", CURSOR_NONE, {3, 4, 5, 6, 7, 8, 9}},
        {75, "property", CURSOR_BUILDING, {}},
        {76, "point_setup", CURSOR_POINT, {}},
        {77, "station_setup", CURSOR_STATION, {}},
        {78, "file_menu", CURSOR_NONE, {}},
        {79, "report", CURSOR_NONE, {}},
        {80, "train_roster", CURSOR_NONE, {}},
        {81, "rail_palette", CURSOR_BUILDING, {}, ChooseCurve},
        {82, "build_palette", CURSOR_BUILDING, {}, ChooseHouse},
        {83, "market", CURSOR_NONE, {}, ShowStocks},
        {83, "market_bank", CURSOR_NONE, {}, ShowBank},
        {83, "market_estate", CURSOR_NONE, {}, ShowEstate},
        {84, "options", CURSOR_NONE, {}},
        {85, "help_menu", CURSOR_NONE, {}},
        {86, "train_shop", CURSOR_NONE, {}, SortShopBySpeed},
        {86, "train_shop_guide", CURSOR_NONE, {}, ShowShopGuide},
        {87, "capture_photo", CURSOR_NONE, {}},
        {88, "capture_movie", CURSOR_NONE, {}},
        {89, "print", CURSOR_NONE, {}},
        {90, "new_game", CURSOR_NONE, {}},
        {91, "shortcut_keys", CURSOR_NONE, {}},
        {94, "view_level_picker", CURSOR_NONE, {}},
        {95, "section_picker", CURSOR_NONE, {}},
        {96, "station_choice", CURSOR_STATION, {77}},
        {97, "point_choice", CURSOR_POINT, {76}},
        {98, "formation_picker", CURSOR_NONE, {86}},
        {100, "amount_picker", CURSOR_NONE, {}},
        {101, "loan_picker", CURSOR_NONE, {}},
        {103, "notice", CURSOR_NONE, {}},
        {108, "still_logo", CURSOR_NONE, {}},
        {64, "overview_camera_mark", CURSOR_NONE, {}, MarkCameraFixedPoint},
        {65, "camera", CURSOR_NONE, {}, FollowFirstTrain},
    };
    return cases;
}

// The pointer this program puts over the map, as the shell's input would
// hand it down.
DXInputState g_Pointer;

// Map cells of the three cursor targets; (-1, -1) when the scenario has
// none.
struct Targets {
    POINT building{-1, -1}, point{-1, -1}, station{-1, -1};
};

Targets FindTargets()
{
    Targets t;
    if (g_StationTable && g_StationTable->m_pRecords)
        for (int i = 0; i < STATION_COUNT && t.station.x < 0; ++i) {
            const StationRecord& s = g_StationTable->m_pRecords[i];
            if (s.flags & 1) t.station = POINT{s.x, s.y};
        }
    if (g_PointTable && g_PointTable->m_pRecords)
        for (int i = 0; i < POINT_RECORD_COUNT && t.point.x < 0; ++i) {
            const PointRecord& p = g_PointTable->m_pRecords[i];
            if (p.flags & 1) t.point = POINT{p.x, p.y};
        }
    // The dearest tracked building.
    int64_t best = -1;
    for (int x = 0; x < STRUCTURE_GRID; ++x)
        for (int y = 0; y < STRUCTURE_GRID; ++y)
            if (g_CellStructureRecords[x][y].tracked && GetStructureValue(x, y) > best) {
                best = GetStructureValue(x, y);
                t.building = POINT{x, y};
            }
    return t;
}

// Centres the map on `cell` and puts the pointer over it.
void PointAt(IDirect3DDevice9* dev, POINT cell)
{
    if (cell.x < 0) {
        g_Pointer.m_ptCursorClient = POINT{-100, -100};
        return;
    }
    DrawMapViewAt(dev, cell, 0, 1.0f, kWidth, kHeight);
    int sx = 0, sy = 0;
    CellToScreen(cell.x, cell.y, 0, GetLandGroundLevel(cell.x, cell.y), 1, 64, -1.0f, &sx, &sy);
    g_Pointer.m_ptCursorClient = POINT{sx + 32, sy};
}

void CloseAll()
{
    for (int id = 2; id < WINDOW_COUNT; ++id)
        if (id != 104 && g_WindowTable[id].m_iOpen) SetWindowOpen(id, 0, g_BenchResultPanel);
    for (int id = 2; id < WINDOW_COUNT; ++id) {
        g_WindowTable[id].m_iOpen = 0;
        g_WindowTable[id].m_iClosing = 0;
    }
}

// Opens `id` where it is seen whole: the drop-downs under the HUD, the
// pickers beside their owners, the others in the middle.
void OpenAt(int id, int slot)
{
    SetWindowOpen(id, 1, g_BenchResultPanel);
    const WindowRecord& w = g_WindowTable[id];
    int x = (kWidth - std::max(w.m_iWidth, 260)) / 2, y = (kHeight - std::max(w.m_iHeight, 300)) / 2;
    if (id >= 2 && id <= 61) {
        x = 40 + (slot % 2) * 230;
        y = 80 + (slot / 2) * 40;
    } else if (id >= 94 && id <= 101) {
        x = 620;
        y = 160;
    } else if (id == 108) {
        x = 0;
        y = 0;
    }
    SetWindowPosition(id, x, y);
}

void DrawWindowsPass(IDirect3DDevice9* dev)
{
    dev->BeginScene();
    AnimateAllWindows(g_BenchResultPanel);
    dev->EndScene();
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    int scenario = 0;
    PerfCommandLine commandLine("Opens the full game's windows one after the other over a benchmark scenario\n"
                                "and times each (run from the build folder).");
    options.AddTo(commandLine);
    commandLine.Int("--scenario", "<n>", "the scenario the windows show (0..2, default 0)", scenario, 0,
                    SCENARIO_COUNT - 1);
    commandLine.ReadOrExit(argc, argv);
    // Run from the build folder, this stands in for the program there: the
    // train catalogue's company and kind names lie beside it.
    SetModuleFileNameOverride((std::filesystem::current_path() / "TessaronBench").string());
    CScenarioWorld world;
    if (!OpenScenario(world, kWidth, kHeight, scenario))
        return 1;
    int status = 0;
    IDirect3DDevice9* dev = g_pD3DDevice->m_pDevice;
    {
        CTestUiScene ui;
        if (!ui.Create(kWidth, kHeight, false)) {
            std::fprintf(stderr, "the windows could not be set up\n");
            world.Close();
            return 1;
        }
        // The folders are looked up as the program does; without its
        // install directory, beside the program and in the data folder.
        RegisterFolderApplication([](CString&) { return false; });
        BuildNewGameList(&g_NewGameList, NEW_GAME_LIST_WINDOW);
        GetWindowControlHooks().engineTitle = []() -> const char* { return ENGINE_TITLE; };
        GetEngineHooks().inputState = []() -> const DXInputState* { return &g_Pointer; };
        // A train of the roster and the shop chosen, a notice to show.
        for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
            if (g_TrainManager && g_TrainManager->IsSlotValid(slot)) {
                g_WindowTable[80].m_iSelected = slot;
                g_iShopTrainType = g_TrainManager->GetSlotTypeId(slot);
                break;
            }
        g_iPickedCars = 4;
        // The HUD across the top, settled, as in a running game: the windows
        // take its slide offset.
        SetWindowOpen(1, 1, g_BenchResultPanel);
        for (int frame = 0; frame < kSettleFrames * 4; ++frame) DrawWindowsPass(dev);
        g_NoticeShown = NoticeRequest{1, 2, 3, 1};
        const Targets targets = FindTargets();
        std::fprintf(stderr, "cursor cells: building (%ld,%ld), point (%ld,%ld), station (%ld,%ld)\n",
                     long(targets.building.x), long(targets.building.y), long(targets.point.x), long(targets.point.y),
                     long(targets.station.x), long(targets.station.y));
        const POINT centre = GetScenarioPlan(scenario).viewCentre;
        if (g_pScaledCapture) {
            DrawMapViewAt(dev, centre, 0, 1.0f, kWidth, kHeight);
            CaptureScaledBackBuffer(g_pScaledCapture);
        }

        PerfCaseTotals totals;
        for (const WindowCase& c : Cases()) {
            char label[64];
            std::snprintf(label, sizeof label, "%d_%s", c.id, c.name);
            if (!options.Selected(label)) continue;
            CloseAll();
            const POINT target = c.cursor == CURSOR_BUILDING ? targets.building
                                 : c.cursor == CURSOR_POINT  ? targets.point
                                 : c.cursor == CURSOR_STATION ? targets.station
                                                              : centre;
            if (c.cursor != CURSOR_NONE) PointAt(dev, target);
            int slot = 0;
            for (int owner : c.also) OpenAt(owner, ++slot);
            OpenAt(c.id, 0);
            if (c.setup) c.setup();
            for (int frame = 0; frame < kSettleFrames; ++frame) DrawWindowsPass(dev);
            const auto mapAndWindow = [&] {
                DrawMapViewAt(dev, target, 0, 1.0f, kWidth, kHeight);
                DrawWindowsPass(dev);
            };
            const PerfFrameResult all = TimeDraws(dev, options.Frames(kFrames), mapAndWindow);
            const PerfFrameResult alone = TimeDraws(dev, options.Frames(kFrames), [&] { DrawWindowsPass(dev); });
            std::printf("ui_window_ms_%s: %.2f\n", label, all.frameMs);
            std::printf("ui_window_only_ms_%s: %.2f\n", label, alone.frameMs);
            std::printf("d3d_draw_calls_%s: %llu\n", label, static_cast<unsigned long long>(alone.stats.drawCalls));
            totals.Add(alone);
            if (!options.pngFolder.empty()) {
                mapAndWindow();
                const std::string png = options.pngFolder + "/window_" + label + ".png";
                if (!WritePngImage(png, ReadDeviceBackBuffer())) {
                    std::fprintf(stderr, "cannot write %s\n", png.c_str());
                    status = 1;
                }
            }
        }
        totals.Print("ui_windows_only");
        CloseAll();
        GetEngineHooks().inputState = nullptr;
        GetWindowControlHooks().engineTitle = nullptr;
        g_NewGameList.Clear();
        UnregisterFolderApplication();
    }
    world.Close();
    return status;
}
