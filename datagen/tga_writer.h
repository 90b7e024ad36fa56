// TGA writer of the data generator. Images are stored uncompressed with the
// top-left origin flag set (descriptor bit 5), so rows go top row first.
//   - true colour (type 2): 32-bit BGRA with 8 alpha bits, or 24-bit BGR;
//   - colour-mapped (type 1): 8-bit indices into a 256-entry colour map of
//     24-bit BGR or 32-bit BGRA entries (8 alpha bits in the descriptor).
// Pixels and map entries are given as 0xAARRGGBB, top row first, the form
// the image decoders hand back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_TYPE_COLOUR_MAPPED = 1;
constexpr uint8_t TGA_TYPE_TRUE_COLOUR = 2;
constexpr uint8_t TGA_ORIGIN_TOP = 0x20;
constexpr int TGA_MAX_EDGE = 65535;

// Encodes a true-colour image; bitsPerPixel is 24 (alpha dropped) or 32.
// Fails (false, out cleared) on an edge outside 1..65535, a pixel count
// that does not match, or another bit depth.
bool EncodeTgaTrueColour(int width, int height, const std::vector<uint32_t>& argb, int bitsPerPixel,
                         std::vector<uint8_t>& out);

// Encodes a colour-mapped image; mapBits is 24 or 32. Every index refers to
// one of the 256 entries, so any byte is valid.
bool EncodeTgaColourMapped(int width, int height, const std::vector<uint8_t>& indices,
                           const std::array<uint32_t, 256>& mapArgb, int mapBits, std::vector<uint8_t>& out);

// The same, written to a file (created or replaced). False when encoding or
// writing fails; a failed write leaves no partial file behind.
bool WriteTgaTrueColour(const std::string& path, int width, int height, const std::vector<uint32_t>& argb,
                        int bitsPerPixel);
bool WriteTgaColourMapped(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                          const std::array<uint32_t, 256>& mapArgb, int mapBits);
