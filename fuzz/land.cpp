// The land file in its three stored layouts: the first input byte picks the
// layout, the rest patches an all-zero image of its length; the converted
// section is then loaded into a land.
#include "support/fuzz_support.h"

#include "world/land.h"

namespace {

constexpr size_t kLayouts[3] = {LAND_SECTION_SIZE, LAND_FILE_SIZE_8, LAND_FILE_SIZE_11};

}  // namespace

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.made = [](const fuzz::fs::path&) {
        std::vector<fuzz::Bytes> seeds;
        for (uint8_t layout = 0; layout < 3; ++layout) {
            fuzz::Bytes seed = {layout};
            fuzz::Bytes cells = fuzz::Patch(1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
            fuzz::Bytes heights = fuzz::Patch(uint32_t(kLayouts[layout] - 600), fuzz::Bytes(40, 5));
            seed.insert(seed.end(), cells.begin(), cells.end());
            seed.insert(seed.end(), heights.begin(), heights.end());
            seeds.push_back(seed);
        }
        return seeds;
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static CLand* land = new CLand;
    static fuzz::Bytes image;
    image.assign(kLayouts[data[0] % 3], 0);
    fuzz::ApplyPatches(image, data + 1, size - 1);
    std::vector<uint8_t> section;
    if (LandFileToSection(image.data(), image.size(), section))
        land->LoadLandSection(section.data(), section.size());
    return 0;
}
