// Draws a sheet of piece previews at 1024 x 768: buildings of several
// footprints, high-rises, the large material yards, the port, the three
// factories and the airport, stations of every style in every orientation
// (an elevated city station among them), track groups, and the placement
// outlines of each highlight kind; prints the milliseconds per sheet and
// the Direct3D draws and the OpenGL draws they became. With
// "--png <folder>" it also writes the sheet's picture there.
#include <cstdio>
#include <functional>
#include <vector>

#include "datagen/city_scene.h"
#include "mapview/piece_previews.h"
#include "perf/perf_device.h"
#include "perf/scene_harness.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 12;

// One preview on the sheet: its screen position and what it draws.
struct SheetItem {
    int sx, sy;
    std::function<void()> draw;
};

std::vector<SheetItem> BuildSheet()
{
    std::vector<SheetItem> items;
    auto piece = [&](int x, int y, int variant, int code, int subtype, float scale) {
        items.push_back({x, y, [=] { DrawPiecePreview(variant, code, subtype, x, y, scale); }});
    };
    auto station = [&](int x, int y, int elevation, int style, int tracks, int length, int o, float scale) {
        items.push_back({x, y, [=] { DrawStationPreview(elevation, style, tracks, length, o, x, y, scale); }});
    };
    auto outline = [&](int x, int y, int variant, int kind, int code, int subtype, float scale) {
        items.push_back({x, y, [=] { DrawCellHighlightByKind(subtype, variant, kind, code, x, y, scale); }});
    };
    // Row 1: buildings of 2 x 2, 3 x 2 and 3 x 3 cells, high-rises of both
    // codes, each turned.
    for (int v = 0; v < 4; ++v)
        piece(20 + v * 70, 10, v, 15, 2, 0.4f);
    piece(310, 10, 0, 23, 0, 0.4f);
    piece(390, 10, 1, 25, 0, 0.4f);
    piece(500, 10, 0, 19, 0, 0.4f);
    piece(560, 10, 1, 19, 5, 0.4f);
    piece(620, 10, 2, 19, 11, 0.4f);
    piece(690, 10, 0, 20, 0, 0.4f);
    piece(780, 10, 3, 20, 6, 0.4f);
    // The large yards (2 x 2 to 4 x 4 cells) and two track groups.
    piece(880, 40, 0, 40, 13, 0.4f);
    piece(960, 40, 1, 40, 14, 0.4f);
    items.push_back({880, 110, [] { DrawPieceTypePreview(13, 0, 880, 110, 0.4f); }});
    items.push_back({960, 110, [] { DrawPieceTypePreview(59, 1, 960, 110, 0.4f); }});
    // Row 2: the port, the three factories and the airport.
    piece(80, 220, 0, 28, 0, 0.4f);
    piece(230, 220, 1, 36, 0, 0.4f);
    piece(330, 220, 2, 36, 1, 0.4f);
    piece(440, 220, 0, 36, 2, 0.4f);
    piece(760, 180, 0, 34, 3, 0.15f);
    // Rows 3 and 4: stations of the four styles in the four orientations,
    // two tracks; then five tracks, length 7 and an elevated city station.
    for (int style = 0; style < 4; ++style)
        for (int o = 0; o < 4; ++o)
            station(60 + o * 120 + (style % 2) * 500, 370 + (style / 2) * 120, 0, style, 2, 5, o, 0.3f);
    station(60, 610, 0, 0, 5, 7, 0, 0.3f);
    station(220, 610, 0, 1, 3, 7, 1, 0.3f);
    station(400, 610, 2, 1, 2, 5, 0, 0.3f);
    station(560, 610, 2, 1, 2, 5, 3, 0.3f);
    // The placement outlines of the six highlight kinds.
    for (int kind = 1; kind <= 6; ++kind)
        outline(680 + (kind - 1) * 55, 680, kind % 4, kind, kind % 2 ? 19 : 15, kind % 2 ? 0 : 1, 0.3f);
    return items;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfOptions options;
    PerfCommandLine commandLine("Times a sheet of piece previews at 1024 x 768: buildings, stations of every style in\n"
                                "every orientation, track groups and the placement outlines.");
    options.AddTo(commandLine, PerfOptions::kPng | PerfOptions::kFrames);
    commandLine.ReadOrExit(argc, argv);
    // The city scene brings the piece types and their pictures.
    return RunCityScenePerf(options, kWidth, kHeight,
                            [](const PerfOptions& options, IDirect3DDevice9* dev, CTestCityScene&) {
        const std::vector<SheetItem> sheet = BuildSheet();
        const PerfScene draw = [&](IDirect3DDevice9*) {
            for (const SheetItem& item : sheet)
                item.draw();
        };
        const PerfFrameResult r = TimeFramesInTurn(dev, options.Frames(kFrames), {draw})[0];
        std::printf("previews_per_sheet: %zu\n", sheet.size());
        PrintFrameFigures("sheet", r);
        if (!options.pngFolder.empty()) {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF304050u, 1.0f, 0);
            dev->BeginScene();
            draw(dev);
            dev->EndScene();
            const std::string path = options.pngFolder + "/piece_previews_sheet.png";
            if (!WritePngImage(path, ReadDeviceBackBuffer()))
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
        }
        return 0;
    });
}
