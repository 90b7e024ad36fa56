// Renders the cars of every train type of the data tree through the train
// model table at the eight view headings, by day and at night, and prints
// the time of one car picture. Run from the build folder (the data tree).
// With TB_PICTURE_DIR set it also writes contact sheets there: per type its
// leading, middle and last car at the eight headings, at picture size four
// types a sheet (train_cars_day_N, train_cars_night_N) and all types at map
// size (train_cars_map).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "datagen/train_types.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"
#include "sim/train_model_table.h"
#include "perf/perf_device.h"
#include "sim/train_catalogue.h"
#include "tests/graphics/picture_file.h"

namespace {

constexpr int kSide = TRAIN_CAR_IMAGE_SIZE;
constexpr int kHeadings = 8;
constexpr int kCarsShown = 3;           // leading, middle, last
constexpr int kTypesPerSheet = 4;
constexpr uint32_t kGround = 0xFF6E8A5Au;  // grass behind the pictures

// An opaque picture stored row by row, filled with the ground colour at first. Put does not check
// bounds, so the caller must choose positions at which the whole scaled picture fits.
struct Sheet {
    int width, height;
    std::vector<uint32_t> px;
    Sheet(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, kGround) {}

    // A picture laid over the ground with its alpha, scaled down by `shrink`
    // (box filter).
    void Put(const std::vector<DWORD>& picture, int x0, int y0, int shrink)
    {
        // The shrink factor should divide kSide evenly, or the remaining rows and columns of the
        // picture are dropped.
        const int side = kSide / shrink;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Sums of the four bytes of a pixel over one shrink x shrink block: 0 to 2 are the
                // colours, 3 is alpha.
                float sum[4] = {};
                for (int dy = 0; dy < shrink; ++dy)
                    for (int dx = 0; dx < shrink; ++dx) {
                        // Output pixel (x, y) gathers the source block that starts at (x * shrink,
                        // y * shrink); with shrink 2, pixel (3, 1) reads columns 6 and 7 of rows 2
                        // and 3.
                        const DWORD c = picture[(y * shrink + dy) * kSide + x * shrink + dx];
                        for (int k = 0; k < 4; ++k)
                            sum[k] += static_cast<float>((c >> (8 * k)) & 0xFF);
                    }
                const float n = static_cast<float>(shrink * shrink);
                const float a = sum[3] / n / 255.0f;
                uint32_t& out = px[static_cast<size_t>(y0 + y) * width + x0 + x];
                uint32_t mixed = 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    const float under = static_cast<float>((out >> (8 * k)) & 0xFF);
                    // The test for zero alpha prevents a division by zero; a fully transparent
                    // block then leaves the ground as it was.
                    const float over = a > 0 ? sum[k] / n / a : 0.0f;  // colours are not premultiplied
                    const float v = over * a + under * (1.0f - a);
                    // Without the clamp a value above 255 would spill into the next colour's byte.
                    mixed |= static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, v))) << (8 * k);
                }
                out = mixed;
            }
    }
};

// The car images shown for a train of n cars: leading, middle, last.
std::vector<int> ShownCars(int n)
{
    // At most kCarsShown indices come back, which is what the sheets have room for. The middle car
    // is simply the second one: 7 cars give 0, 1 and 6, and a count of 0 still gives car 0.
    if (n <= 1)
        return {0};
    if (n == 2)
        return {0, 1};
    return {0, 1, n - 1};
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times one car picture of every train type at eight headings, by day and at night (run from the\n"
        "build folder; TB_PICTURE_DIR writes contact sheets).")
        .ReadOrExit(argc, argv);
    PerfDevice device;
    if (!device.Open("train_cars", 640, 480))
        return 1;
    CD3DDevice wrapper;
    device.InstallEngineDevice(wrapper);
    int status = 0;
    {
        // The caches, catalogue and light live in this inner block so that they are destroyed
        // before the device is closed below.
        CMeshCache meshes;
        CTextureCache textures;
        g_pMeshCache = &meshes;
        g_pTextureCache = &textures;
        CTrainCatalogue catalogue;
        g_TrainCatalogue = &catalogue;
        CTimeOfDayColour light;
        g_pTimeOfDayColour = &light;

        // Only pointers are kept, so the authored types must stay in place while the pictures are
        // made.
        std::vector<const AuthoredTrainType*> types;
        for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
            if (t.defined == 1)
                types.push_back(&t);
        const int typeCount = static_cast<int>(types.size());

        CTrainModelTable table;
        table.Init();
        // Rounds up so that a last, partly filled sheet is counted: 9 types give (9 + 3) / 4 = 3
        // sheets.
        const int sheets = (typeCount + kTypesPerSheet - 1) / kTypesPerSheet;
        // A sheet is eight headings wide and four types of three cars high. The night sheets are
        // copied while the day sheets are still bare ground.
        std::vector<Sheet> day(static_cast<size_t>(sheets), Sheet(kHeadings * kSide, kTypesPerSheet * kCarsShown * kSide));
        std::vector<Sheet> night = day;
        // The map sheet uses half-size pictures, one row per type, with the three cars side by
        // side within each heading. The halved sizes must match the shrink of 2 passed to Put.
        Sheet map(kHeadings * kCarsShown * kSide / 2, typeCount * kSide / 2);
        const TimeOfDayColourValue noon = ColourByMinute(12, 0, 0, 0);
        const TimeOfDayColourValue late = ColourByMinute(22, 0, 0, 0);

        double renderMs = 0.0;
        int renders = 0;
        for (int i = 0; i < typeCount; ++i) {
            const AuthoredTrainType& t = *types[static_cast<size_t>(i)];
            // Table rows are reused in turn, which works because a row is freed at the end of its
            // type's pass.
            const int row = i % TRAIN_RENDER_SLOTS;
            if (!table.LoadRow(row, t.typeId, t.stdCars)) {
                std::fprintf(stderr, "train_cars: the models of %s do not load\n", t.folder.c_str());
                status = 1;
                continue;
            }
            // Containers on every other car of a freight train.
            for (int car = 0; car < TRAIN_ROW_CARS; ++car)
                table.SetCarLoad(row, car, t.capacity[0] == TRAIN_CAR_KIND_CONTAINER ? 1 + car % 2 : 0);
            const std::vector<int> cars = ShownCars(t.stdCars);
            for (size_t k = 0; k < cars.size(); ++k)
                for (int h = 0; h < kHeadings; ++h) {
                    // Only the second angle changes, in steps of 45 degrees: heading 3 is 135.
                    const float angles[2] = {0.0f, 45.0f * static_cast<float>(h)};
                    for (int lights = 0; lights < 2; ++lights) {
                        // The light colour and the lights argument of RenderCar change together,
                        // so a night picture has both the late colour and its lights on.
                        light.m_colColour = lights ? late.colour : noon.colour;
                        // Finishing on both sides of RenderCar confines the time to that render;
                        // the read-back and the sheet drawing below come after the clock has been
                        // read.
                        D3D9TestFinish(device.dev);
                        const auto t0 = std::chrono::steady_clock::now();
                        IDirect3DTexture9* picture = table.RenderCar(row, cars[k], angles, lights);
                        D3D9TestFinish(device.dev);
                        renderMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                                        .count();
                        ++renders;
                        const std::vector<DWORD> px = ReadRenderTexture(device.dev, picture, kSide);
                        // Type 5 is the second type on sheet 1, so its last car (k = 2) starts at
                        // row (1 * 3 + 2) * kSide.
                        const int y = ((i % kTypesPerSheet) * kCarsShown + static_cast<int>(k)) * kSide;
                        (lights ? night : day)[static_cast<size_t>(i / kTypesPerSheet)].Put(px, h * kSide, y, 1);
                        // The map sheet is made from the day pictures alone.
                        if (!lights)
                            map.Put(px, (h * kCarsShown + static_cast<int>(k)) * kSide / 2, i * kSide / 2, 2);
                    }
                }
            table.FreeRow(row);
        }
        // The table is released while the caches and the catalogue still exist.
        table.Release();
        for (int n = 0; n < sheets; ++n)
            for (const auto& [name, sheet] : {std::pair{"train_cars_day_", &day[static_cast<size_t>(n)]},
                                              std::pair{"train_cars_night_", &night[static_cast<size_t>(n)]}})
                SavePictureForViewing(name + std::to_string(n), sheet->px, static_cast<uint32_t>(sheet->width),
                                      static_cast<uint32_t>(sheet->height));
        SavePictureForViewing("train_cars_map", map.px, static_cast<uint32_t>(map.width),
                              static_cast<uint32_t>(map.height));
        std::printf("car pictures: %d\n", renders);
        // Both figures guard against division by zero, for a run in which no type could be loaded.
        std::printf("car picture ms: %.3f\n", renders ? renderMs / renders : 0.0);
        std::printf("car pictures per second: %.0f\n", renderMs > 0 ? renders * 1000.0 / renderMs : 0.0);
        // The globals point at locals of this block and are cleared before those are destroyed.
        g_TrainCatalogue = nullptr;
        g_pTimeOfDayColour = nullptr;
        g_pMeshCache = nullptr;
        g_pTextureCache = nullptr;
    }
    // The global and the wrapper drop their device pointers before the device itself is closed.
    g_pD3DDevice = nullptr;
    wrapper.m_pDevice = nullptr;
    device.Close();
    return status;
}
