// The picture readers: TGA of every type, BMP (run-length coded included)
// and DDS, through the decoders, the header-only reader, the colour-map
// reader and the reusing decoder.
#include "support/fuzz_support.h"

#include "platform/d3dx9/image_decode.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Graphics/land/*.tga", "Graphics/MENU/*.tga", "Graphics/palette/*.tga", "Font/*.tga",
                   "Graphics/*.bmp", "*.dds"};
    s.perPattern = 6;
    s.maxBytes = 64 * 1024;
    s.made = [](const fuzz::fs::path&) {
        // A 4 x 2 run-length 8-bit BMP with every escape, and a 4 x 4 DXT1 DDS.
        fuzz::Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,
                           1, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 2, 1, 0, 2, 1, 0, 0, 0, 0, 3, 1, 0, 1, 0,
                           0, 1};
        fuzz::Bytes dds(128, 0);
        std::memcpy(dds.data(), "DDS ", 4);
        dds[4] = 124;
        dds[12] = 4;  // height
        dds[16] = 4;  // width
        dds[76] = 32;
        dds[80] = 4;  // four-character code
        std::memcpy(dds.data() + 84, "DXT1", 4);
        for (uint8_t b : {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4})
            dds.push_back(b);
        return std::vector<fuzz::Bytes>{bmp, dds};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CpuImageInfo info;
    const bool headerOk = ReadImageInfo(data, size, info);
    CpuImage img;
    const bool decoded = DecodeImage(data, size, img);
    if (decoded && (!headerOk || img.width != info.width || img.height != info.height ||
                    img.pixels.size() != size_t(img.width) * img.height))
        std::abort();  // the header reader and the decoder disagree
    static CpuImage scratch;
    if (DecodeImageReusing(data, size, scratch) != decoded)
        std::abort();
    std::array<uint32_t, 256> map;
    ReadTgaColourMap(data, size, map);
    return 0;
}
