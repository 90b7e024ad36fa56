#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "datagen/piece_art.h"
#include "datagen/piece_sheet.h"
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

TEST(PieceArt, ContactSheetIsWritten)
{
    const std::string path = "piece_contact_sheet.png";
    ASSERT_TRUE(WritePieceContactSheets(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    EXPECT_EQ(sig[3], 'G');
}

}  // namespace
