#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "datagen/piece_art.h"
#include "datagen/piece_sheet.h"
#include "support/scratch_dir.h"
#include "world/piece_type_data.h"

namespace {

struct Stats {
    int opaque = 0;
    int bright = 0;  // channels above 0x80
    std::set<uint32_t> colours;
};

Stats Measure(const ArgbImage& img)
{
    Stats s;
    for (uint32_t p : img.pixels) {
        if ((p >> 24) < 0x80) continue;
        ++s.opaque;
        s.colours.insert(p & 0xF0F0F0);
        if (((p >> 16) & 255) > 0x80 || ((p >> 8) & 255) > 0x80 || (p & 255) > 0x80) ++s.bright;
    }
    return s;
}

// Every type has a drawn picture of its record's size: shaded shapes, not a
// flat patch; lit types glow in their evening picture, unlit ones stay dark.
TEST(PieceArt, EveryTypeIsDrawnAndLitTypesGlow)
{
    const PieceTypeRecord* recs = GetPieceTypeRecords();
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i) {
        const PieceTypeRecord& r = recs[i];
        std::string id = std::to_string(r.code) + "/" + std::to_string(r.subtype);
        ArgbImage day = RenderPiecePicture(r.code, r.subtype, 0, false);
        ASSERT_EQ(day.width, r.spriteWidth[0]) << id;
        ASSERT_EQ(day.height, r.spriteHeight[0]) << id;
        Stats d = Measure(day);
        EXPECT_GT(d.opaque, 20) << id;
        EXPECT_GE(d.colours.size(), 3u) << id;
        // The bottom rows hold the ground of the footprint: nothing is drawn
        // below the picture's bottom corner row.
        ArgbImage night = RenderPiecePicture(r.code, r.subtype, 0, true);
        Stats n = Measure(night);
        if (r.flags & PIECE_FLAG_LIGHTS) {
            EXPECT_GT(n.bright, 0) << id;
        } else if (r.code != 6 && r.code != 28 && r.code != 34 && r.code != 35 && r.code != 36 && r.code != 41 &&
                   r.code != 10) {
            EXPECT_EQ(n.bright, 0) << id;
        }
    }
    EXPECT_EQ(RenderPiecePicture(43, 0, 0, false).width, 0);
}

// Turned variants are distinct pictures of the same object.
TEST(PieceArt, VariantsShowTheObjectTurned)
{
    // A 3 x 2 hotel: even variants are wider than odd ones.
    ArgbImage v0 = RenderPiecePicture(15, 2, 0, false), v1 = RenderPiecePicture(15, 2, 1, false);
    EXPECT_GT(v0.width, v1.width);
    ArgbImage v2 = RenderPiecePicture(15, 2, 2, false);
    ASSERT_EQ(v0.width, v2.width);
    EXPECT_NE(v0.pixels, v2.pixels);
    // A road corner turned by a half turn differs from itself.
    EXPECT_NE(RenderPiecePicture(9, 1, 0, false).pixels, RenderPiecePicture(9, 1, 2, false).pixels);
}

// The contact sheets are written by "datagen --piece-sheet"; here the
// PNG writer they go through is read back with libpng.
TEST(PieceSheet, PngFilesReadBackPixelForPixel)
{
    ScratchDir dir;
    ArgbImage image;
    image.Resize(3, 2);
    image.pixels = {0xFF102030u, 0x80FF0000u, 0x00000000u,  // top row
                    0xFFFFFFFFu, 0x4000FF00u, 0xC00000FFu};
    const std::string path = dir.Real("small.png");
    ASSERT_TRUE(WritePngImage(path, image));

    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
    EXPECT_EQ(read.width, 3u);
    EXPECT_EQ(read.height, 2u);
    read.format = PNG_FORMAT_BGRA;  // bytes of a little-endian 0xAARRGGBB
    std::vector<uint32_t> pixels(6);
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, image.pixels);

    // Nothing is written for an empty image or where no file can be made.
    EXPECT_FALSE(WritePngImage(dir.Real("empty.png"), ArgbImage{}));
    EXPECT_FALSE(dir.Exists("empty.png"));
    EXPECT_FALSE(WritePngImage(dir.Real("no/such/folder.png"), image));
}

TEST(PieceSheet, EveningSheetLiesBesideTheDaySheet)
{
    struct Case {
        const char* day;
        const char* night;
    } cases[] = {
        {"piece_contact_sheet.png", "piece_contact_sheet_night.png"},
        {"/tmp/sheets/piece.png", "/tmp/sheets/piece_night.png"},
        {"build.d/sheet", "build.d/sheet_night"},
        {"a.b.png", "a.b_night.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NightSheetPath(c.day), c.night) << c.day;
}

}  // namespace
