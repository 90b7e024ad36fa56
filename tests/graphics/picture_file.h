// Writes read-back pixels as a PNG file when the environment names a
// folder for pictures (TB_PICTURE_DIR), so that a person can look at what a
// test rendered. Without it nothing is written.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Takes pixels as 0xAARRGGBB, row after row from the top without padding, and builds the whole PNG
// in memory before writing it. Failures are silent, so a picture that cannot be made never fails
// the test calling this.
inline void SavePictureForViewing(const std::string& name, const std::vector<uint32_t>& argb, uint32_t w, uint32_t h)
{
    const char* dir = std::getenv("TB_PICTURE_DIR");
    // The product is taken in size_t, not in 32 bits. Too few pixels would be read past the end;
    // surplus ones are ignored.
    if (!dir || !*dir || argb.size() < static_cast<size_t>(w) * h)
        return;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y) {
        // PNG puts a filter byte before each row, 0 meaning unfiltered, so an 8 x 6 picture takes
        // 6 * (1 + 32) = 198 bytes.
        raw.push_back(0);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = argb[static_cast<size_t>(y) * w + x];
            // PNG wants the bytes as R, G, B, A: 0xFF336699 becomes 33 66 99 FF.
            raw.push_back(static_cast<uint8_t>(c >> 16));
            raw.push_back(static_cast<uint8_t>(c >> 8));
            raw.push_back(static_cast<uint8_t>(c));
            raw.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    // compressBound gives the worst case; compress then sets packedSize to the length really used,
    // and the resize below drops the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        return;
    packed.resize(packedSize);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // Appends one chunk: big-endian length, type, data, CRC. The length counts the data alone,
    // while the CRC covers type and data.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        for (int i = 3; i >= 0; --i)
            out += static_cast<char>(n >> (8 * i));
        std::string body(type, 4);
        body.append(data.begin(), data.end());
        out += body;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        for (int i = 3; i >= 0; --i)
            out += static_cast<char>(crc >> (8 * i));
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i)
            ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (uint8_t b : {8, 6, 0, 0, 0})  // 8-bit RGBA, no interlace
        ihdr.push_back(b);
    // IHDR has to come first and the empty IEND last.
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", {});
    // The folder is not created here; if the file cannot be opened, nothing is written.
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << out;
}
