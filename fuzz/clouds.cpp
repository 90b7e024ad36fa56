// The cloud records of the land (count, then 96-byte records): loaded, then
// stepped and drawn as the running program does.
#include "support/fuzz_support.h"

#include "mapview/cloud_overlay.h"
#include "world/land.h"

// Seeds are one two-cloud layer written out before and after a single Update; a run loads its
// input, advances the layer through three steps and builds a quad for each cloud, discarding the
// vertices.
fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.made = [](const fuzz::fs::path&) {
        CCloudLayer layer;
        layer.Add(0, 50, 60, 10, 20, 30, 40, 48, 8, 1.4f, 14.0f, 0.1f, -0.3f, 255);
        layer.Add(2, 55, 55, -5, 7, 9, -11, -1, -1, 2.5f, 6.5f, -0.2f, -0.1f, 238);
        fuzz::Bytes fresh;
        layer.WriteSection(fresh);
        CloudStepInputs in;
        in.gameTime = 123456;
        in.step = 2500;
        layer.Update(in);
        fuzz::Bytes stepped;
        layer.WriteSection(stepped);
        return std::vector<fuzz::Bytes>{fresh, stepped};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCloudLayer layer;
    // A refused section ends the run, so only accepted layers are stepped.
    if (!layer.LoadSection(data, size))
        return 0;
    CloudStepInputs in;
    in.gameTime = 48 * GAME_MS_PER_HOUR;
    // The clock moves before each Update, so the calls see 999, 1999 and 61999 ms past hour 48.
    for (int64_t step : {int64_t(999), int64_t(1000), int64_t(60000)}) {
        in.step = step;
        in.gameTime += step;
        layer.Update(in);
    }
    const CloudViewState view = {1, 2.0f, 0, 0, 100, -50, 0x80FFFFFFu};
    for (const auto& cloud : layer.m_Effects) {
        CloudVertex quad[4];
        BuildCloudQuad(*cloud, view, quad);
    }
    return 0;
}
