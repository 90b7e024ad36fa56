// Draws a dense generated city (high-rise core, offices and flats, houses,
// two stations on their lines, a road grid, a port with piles, factories)
// at 1024 x 768, at zooms 0.25, 0.5, 1.0 and 1.5 in all four rotations, by
// day and by night, and prints per case the milliseconds per frame, the
// Direct3D draw calls and the OpenGL draws they became; then the same view
// with rain and with snow falling. With "--png <folder>" it also writes
// each case's picture there; "--only <text>" measures only the cases whose
// names contain the text.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/game_clock.h"
#include "core/options.h"
#include "datagen/city_scene.h"
#include "datagen/piece_sheet.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_pictures.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "platform/d3d9.h"
#include "platform/d3d9_test.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kFrames = 8;
constexpr float kZooms[4] = {0.25f, 0.5f, 1.0f, 1.5f};

struct CaseResult {
    double frameMs = 0;
    D3D9TestStats stats{};
};

CaseResult Measure(CTestCityScene& city, IDirect3DDevice9* dev)
{
    CaseResult r;
    city.Map().DrawFrame();  // warm-up: textures uploaded, programs made
    double total = 0;
    for (int i = 0; i < kFrames; ++i) {
        D3D9TestFinish(dev);
        D3D9TestResetStats(dev);
        const auto t0 = std::chrono::steady_clock::now();
        city.Map().DrawFrame();
        D3D9TestFinish(dev);
        const auto t1 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::milli>(t1 - t0).count();
        r.stats = D3D9TestGetStats(dev);
    }
    r.frameMs = total / kFrames;
    return r;
}

void Print(const char* name, const CaseResult& r)
{
    std::printf("frame_ms_%s: %.2f\n", name, r.frameMs);
    std::printf("d3d_draw_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.drawCalls));
    std::printf("gl_draw_calls_%s: %llu\n", name, static_cast<unsigned long long>(r.stats.glDrawCalls));
}

std::string g_Only;

bool Selected(const char* name) { return g_Only.empty() || std::strstr(name, g_Only.c_str()); }

void WritePicture(const std::string& folder, const char* name, CTestCityScene& city)
{
    if (folder.empty())
        return;
    city.Map().DrawFrame(0xFF000000u, false);
    const std::string path = folder + "/city_" + name + ".png";
    if (!WritePngImage(path, city.Map().ReadBackBuffer()))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// The weather shown with the field filled at once, then half a minute of
// game time of falling.
void StartWeather(int kind)
{
    g_OptionBlock[2].value = 1;
    g_OptionBlock[4].value = 1;
    g_OptionBlock[5].value = 1;
    g_WeatherKind = kind;
    for (int& k : g_WeatherHistory.kind)
        k = kind;
    g_nWeatherHoldMs = 0;
    g_PrecipTiming.previousKind = kind;
    g_PrecipTiming.restart = 1;
    g_PrecipTiming.frameToggle = 0;
    g_iGameSpeed = 1800;
    g_nGameStepMs = 60000;
    for (int frame = 0; frame < 40; ++frame) {
        g_nGameTimeMs += g_nGameStepMs;
        UpdateSkyAndSun();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string pngFolder;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            pngFolder = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            g_Only = argv[++i];
    if (!pngFolder.empty())
        std::filesystem::create_directories(pngFolder);

    SceneDevice device;
    if (!CreateSceneDevice(kWidth, kHeight, device))
        return 1;
    IDirect3DDevice9* dev = device.device;
    CD3DDevice wrapper;
    wrapper.m_pDevice = dev;
    g_pD3DDevice = &wrapper;

    int status = 0;
    {
        CTestCityScene city;
        if (!city.Create(kWidth, kHeight)) {
            std::fprintf(stderr, "the city scene could not be made (run from the data folder)\n");
            status = 1;
        } else {
            city.BuildCity();
            double sum = 0;
            int cases = 0;
            for (int night = 0; night < 2; ++night) {
                city.SetHour(night ? 22 : 12);
                for (float zoom : kZooms)
                    for (int rot = 0; rot < 4; ++rot) {
                        city.Map().SetCamera(rot, zoom, city.CentreX() - 8, city.CentreY() - 2, city.Level());
                        char name[64];
                        std::snprintf(name, sizeof name, "%s_z%.2f_r%d", night ? "night" : "day", double(zoom), rot);
                        if (!Selected(name))
                            continue;
                        const CaseResult r = Measure(city, dev);
                        Print(name, r);
                        WritePicture(pngFolder, name, city);
                        sum += r.frameMs;
                        ++cases;
                    }
            }
            if (cases > 0)
                std::printf("frame_ms_mean_all_cases: %.2f\n", sum / cases);

            // Rain by day and snow in the evening, drawn with the field.
            LoadUiResources();
            CTestCityScene::InstallWeatherParts();
            const struct {
                const char* name;
                int kind;
                int hour;
            } weather[] = {{"rain", WEATHER_RAIN, 12}, {"snow", WEATHER_SNOW, 18}};
            for (const auto& w : weather) {
                if (!Selected(w.name))
                    continue;
                city.Map().SetCamera(0, 0.5f, city.CentreX() - 8, city.CentreY() - 2, city.Level());
                StartWeather(w.kind);
                city.SetHour(w.hour);
                char name[64];
                std::snprintf(name, sizeof name, "%s_z0.50_r0", w.name);
                const CaseResult r = Measure(city, dev);
                Print(name, r);
                WritePicture(pngFolder, name, city);
            }
        }
    }

    g_pD3DDevice = nullptr;
    wrapper.m_pDevice = nullptr;
    ReleaseSceneDevice(device);
    PlatformVideoQuit();
    return status;
}
