/*
 * Turns 0xAARRGGBB pixels, or indices with a 256-entry colour map, into an uncompressed TGA image
 * in memory and can save it to disk. Both encoders check their input first, then append the
 * header, the colour map if there is one, and the pixel data to a single byte vector, in the order
 * the format fixes. The file versions run the encoder first and open the file only once it has
 * succeeded, so rejected input leaves an existing file as it was.
 */
#include "datagen/tga_writer.h"

#include <cstdio>
#include <filesystem>

namespace {

// Low byte first, as TGA stores its 16-bit fields: 300 (0x012C) goes out as 2C 01. Higher bits are
// dropped, so edges must have passed EdgesOk before they get here.
void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutColour(std::vector<uint8_t>& out, uint32_t argb, int bits)
{
    out.push_back(static_cast<uint8_t>(argb & 0xFF));          // blue
    out.push_back(static_cast<uint8_t>((argb >> 8) & 0xFF));   // green
    out.push_back(static_cast<uint8_t>((argb >> 16) & 0xFF));  // red
    if (bits == 32)
        out.push_back(static_cast<uint8_t>(argb >> 24));       // alpha
}

bool EdgesOk(int width, int height)
{
    return width >= 1 && height >= 1 && width <= TGA_MAX_EDGE && height <= TGA_MAX_EDGE;
}

void Header(std::vector<uint8_t>& out, uint8_t type, bool mapped, int mapBits, int width, int height, int pixelBits,
            uint8_t alphaBits)
{
    // The pushes from here on follow the fixed field order of the format and add up to
    // TGA_HEADER_SIZE, 18 bytes.
    out.push_back(0);                        // no image id
    out.push_back(mapped ? 1 : 0);           // colour map present
    out.push_back(type);
    Put16(out, 0);                           // first map entry
    Put16(out, mapped ? 256 : 0);            // map length
    out.push_back(static_cast<uint8_t>(mapped ? mapBits : 0));
    Put16(out, 0);                           // x origin
    Put16(out, 0);                           // y origin
    Put16(out, width);
    Put16(out, height);
    out.push_back(static_cast<uint8_t>(pixelBits));
    out.push_back(static_cast<uint8_t>(TGA_ORIGIN_TOP | alphaBits));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes and can fail too, so it counts towards the result. It stands
    // left of the && so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        // The overload with an error code keeps a failed removal from throwing; the caller still
        // gets false.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return ok;
}

}  // namespace

bool EncodeTgaTrueColour(int width, int height, const std::vector<uint32_t>& argb, int bitsPerPixel,
                         std::vector<uint8_t>& out)
{
    out.clear();
    // The edges are widened before they are multiplied: 65535 x 65535 is 4,294,836,225, too large
    // for a 32-bit int.
    if (!EdgesOk(width, height) || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    out.reserve(TGA_HEADER_SIZE + argb.size() * static_cast<size_t>(bitsPerPixel / 8));
    Header(out, TGA_TYPE_TRUE_COLOUR, false, 0, width, height, bitsPerPixel, bitsPerPixel == 32 ? 8 : 0);
    for (uint32_t p : argb)
        PutColour(out, p, bitsPerPixel);
    return true;
}

bool EncodeTgaColourMapped(int width, int height, const std::vector<uint8_t>& indices,
                           const std::array<uint32_t, 256>& mapArgb, int mapBits, std::vector<uint8_t>& out)
{
    out.clear();
    if (!EdgesOk(width, height) || (mapBits != 24 && mapBits != 32) ||
        indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    // A 4 x 4 image with a 32-bit map takes 18 + 1024 + 16 = 1058 bytes.
    out.reserve(TGA_HEADER_SIZE + 256 * static_cast<size_t>(mapBits / 8) + indices.size());
    Header(out, TGA_TYPE_COLOUR_MAPPED, true, mapBits, width, height, 8, mapBits == 32 ? 8 : 0);
    for (uint32_t c : mapArgb)
        PutColour(out, c, mapBits);
    out.insert(out.end(), indices.begin(), indices.end());
    return true;
}

bool WriteTgaTrueColour(const std::string& path, int width, int height, const std::vector<uint32_t>& argb,
                        int bitsPerPixel)
{
    std::vector<uint8_t> bytes;
    return EncodeTgaTrueColour(width, height, argb, bitsPerPixel, bytes) && WriteFile(path, bytes);
}

bool WriteTgaColourMapped(const std::string& path, int width, int height, const std::vector<uint8_t>& indices,
                          const std::array<uint32_t, 256>& mapArgb, int mapBits)
{
    std::vector<uint8_t> bytes;
    return EncodeTgaColourMapped(width, height, indices, mapArgb, mapBits, bytes) && WriteFile(path, bytes);
}
