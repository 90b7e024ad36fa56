/*
 * Encodes in-memory ARGB pictures as 8-bit RGBA PNG files through libpng, one converted row at a
 * time, and saves the day and evening contact sheets that way into the same folder.
 */
#include "datagen/piece_sheet.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

bool WritePngImage(const std::string& path, const ArgbImage& image)
{
    // Checked before fopen, whose "wb" mode would already have emptied an existing file.
    if (image.width <= 0 || image.height <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The order matters: png_jmpbuf needs a non-null png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(image.width) * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            // PNG wants the bytes as R, G, B, A, and each cast keeps the low 8 bits: 0x80FF4020
            // becomes FF 40 20 80.
            row[size_t(x) * 4 + 0] = png_byte(p >> 16);
            row[size_t(x) * 4 + 1] = png_byte(p >> 8);
            row[size_t(x) * 4 + 2] = png_byte(p);
            row[size_t(x) * 4 + 3] = png_byte(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here; the file then stays in
    // place.
    return std::fclose(f) == 0;
}

std::string NightSheetPath(const std::string& path)
{
    const std::filesystem::path day(path);
    std::filesystem::path night = day;
    // Only the last extension is split off: "a.b.png" gives "a.b_night.png".
    night.replace_filename(day.stem().string() + "_night" + day.extension().string());
    return night.string();
}

bool WritePieceContactSheets(const std::string& path)
{
    // If the day sheet fails, the evening one is not drawn.
    return WritePngImage(path, BuildPieceContactSheet(false)) &&
           WritePngImage(NightSheetPath(path), BuildPieceContactSheet(true));
}
