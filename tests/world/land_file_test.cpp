/*
 * Writes land files in three layouts and checks that they read back to the same section bytes. One
 * height pattern feeds the layouts, and cell bytes are derived again on load, so the corner
 * heights decide the result. Files with a wrong length or too high a corner must leave the land
 * unchanged. The last test calls the grid helpers on one hand-set cell.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/system/path.h"
#include "world/land.h"

namespace {

// A height field in which every corner differs from its neighbours, so a
// corner read from the wrong place shows.
int TestHeight(int x, int y) { return (x * 5 + y * 11 + (x * y) % 7) % 40; }

// Cell bytes come first and are left at 0, as loading derives them; the 257 by 257 corner heights
// follow, row by row.
std::vector<uint8_t> ReferenceSection()
{
    std::vector<uint8_t> image(LAND_SECTION_SIZE, 0);
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            image[LAND_CELLS_SIZE + size_t(y) * LAND_CORNERS + x] = uint8_t(TestHeight(x, y));
    return image;
}

std::vector<uint8_t> EightByteLayout()
{
    std::vector<uint8_t> f(LAND_FILE_SIZE_8, 0xEE);  // stored cell bytes are derived again
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x < LAND_CORNERS; ++x)
            f[size_t(LAND_CELLS) * LAND_CELLS * 8 + size_t(y) * LAND_CORNERS + x] = uint8_t(TestHeight(x, y));
    return f;
}

std::vector<uint8_t> ElevenByteLayout()
{
    std::vector<uint8_t> f(LAND_FILE_SIZE_11, 0xEE);
    for (int y = 0; y < LAND_CELLS; ++y)
        for (int x = 0; x < LAND_CELLS; ++x) {
            // This layout has no separate height table. Byte 4 is the cell's own corner, 5 the
            // next in x, 6 the one diagonal to it and 7 the next in y. 256 cells give only 256
            // corners a row, so corner 256 comes from the last column and row; elsewhere bytes 5
            // to 7 hold 0xEE, which is above the height limit and must be neither used nor
            // refused.
            uint8_t* rec = &f[(size_t(y) * LAND_CELLS + x) * 11];
            rec[4] = uint8_t(TestHeight(x, y));
            rec[5] = x == 255 ? uint8_t(TestHeight(256, y)) : 0xEE;
            rec[6] = x == 255 && y == 255 ? uint8_t(TestHeight(256, 256)) : 0xEE;
            rec[7] = y == 255 ? uint8_t(TestHeight(x, 256)) : 0xEE;
        }
    return f;
}

void WriteBytes(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(ResolvePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> Section(const CLand& land)
{
    std::vector<uint8_t> out;
    land.WriteLandSection(out);
    return out;
}

}  // namespace

TEST(LandFile, EachLayoutReadsToTheSameLand)
{
    CLand reference;
    const std::vector<uint8_t> image = ReferenceSection();
    ASSERT_TRUE(reference.LoadLandSection(image.data(), image.size()));
    const std::vector<uint8_t> expected = Section(reference);

    ASSERT_TRUE(WriteLandFile(&reference, "land_file_full.tmp"));
    WriteBytes("land_file_8.tmp", EightByteLayout());
    WriteBytes("land_file_11.tmp", ElevenByteLayout());
    for (const char* path : {"land_file_full.tmp", "land_file_8.tmp", "land_file_11.tmp"}) {
        SCOPED_TRACE(path);
        CLand land;
        // An edit step left from an earlier land would apply to the wrong ground, so reading a
        // file has to empty the history.
        land.m_History.Push({{1, 1, 3}});
        ASSERT_TRUE(ReadLandFile(&land, path));
        EXPECT_EQ(Section(land), expected);
        EXPECT_EQ(land.m_History.Count(), 0);
        std::remove(ResolvePath(path).c_str());
    }
}

TEST(LandFile, WriterReplacesReadOnlyFile)
{
    CLand land;
    const std::vector<uint8_t> image = ReferenceSection();
    ASSERT_TRUE(land.LoadLandSection(image.data(), image.size()));
    WriteBytes("land_file_ro.tmp", {1, 2, 3});
    // Windows will not open a read-only file for writing, so the writer has to deal with the
    // attributes first. The three old bytes are no valid layout, so the read below passes only if
    // the file was really replaced.
    ASSERT_TRUE(SetFileAttributesA("land_file_ro.tmp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteLandFile(&land, "land_file_ro.tmp"));
    CLand back;
    ASSERT_TRUE(ReadLandFile(&back, "land_file_ro.tmp"));
    EXPECT_EQ(Section(back), Section(land));
    std::remove(ResolvePath("land_file_ro.tmp").c_str());
}

TEST(LandFile, BadFilesRefusedLandUnchanged)
{
    std::vector<uint8_t> tooHigh8 = EightByteLayout();
    tooHigh8[size_t(LAND_CELLS) * LAND_CELLS * 8 + 300] = LAND_MAX_CORNER_HEIGHT + 1;
    std::vector<uint8_t> tooHigh11 = ElevenByteLayout();
    // Byte 6 of the last record is the one source of corner (256, 256), so the height check has to
    // reach it too.
    tooHigh11[(size_t(255) * LAND_CELLS + 255) * 11 + 6] = 200;  // the far corner
    std::vector<uint8_t> tooHighFull = ReferenceSection();
    tooHighFull.back() = LAND_MAX_CORNER_HEIGHT + 1;
    std::vector<uint8_t> truncated = ReferenceSection();
    truncated.pop_back();
    std::vector<uint8_t> oversize = ReferenceSection();
    oversize.push_back(0);
    std::vector<uint8_t> shortEight = EightByteLayout();
    // The length has to match a layout exactly; one byte short is refused, not padded.
    shortEight.pop_back();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"height above 63, 8-byte layout", tooHigh8},
        {"height above 63, 11-byte layout", tooHigh11},
        {"height above 63, section layout", tooHighFull},
        {"truncated", truncated},
        {"oversize", oversize},
        {"8-byte layout one short", shortEight},
        {"empty", {}},
    };
    CLand land;
    const std::vector<uint8_t> image = ReferenceSection();
    ASSERT_TRUE(land.LoadLandSection(image.data(), image.size()));
    const std::vector<uint8_t> before = Section(land);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("land_file_bad.tmp", c.bytes);
        EXPECT_FALSE(ReadLandFile(&land, "land_file_bad.tmp"));
        EXPECT_EQ(Section(land), before);
    }
    std::remove(ResolvePath("land_file_bad.tmp").c_str());
    EXPECT_FALSE(ReadLandFile(&land, "no_such_land_file.tmp"));
    EXPECT_FALSE(ReadLandFile(&land, nullptr));
    EXPECT_EQ(Section(land), before);
}

TEST(LandGridHelpers, SectionCopyDryCornersAndLevelComparison)
{
    CLand land;
    std::vector<uint8_t> image(LAND_SECTION_SIZE, 0);
    uint8_t* h = image.data() + LAND_CELLS_SIZE;
    // Cell (3, 4): corners 4, 8, 12, 9.
    h[4 * LAND_CORNERS + 3] = 4;
    h[4 * LAND_CORNERS + 4] = 8;
    h[5 * LAND_CORNERS + 4] = 12;
    h[5 * LAND_CORNERS + 3] = 9;
    ASSERT_TRUE(land.LoadLandSection(image.data(), image.size()));
    std::vector<uint8_t> copy(LAND_SECTION_SIZE);
    CopyLandGridSection(land.m_Grid, copy.data());
    EXPECT_EQ(copy, Section(land));

    // Corner height 4 does not count as dry, while 8, 9 and 12 do.
    EXPECT_EQ(CountDryCorners(land.m_Grid, 3, 4), 3);
    EXPECT_EQ(CountDryCorners(land.m_Grid, 0, 0), 0);
    // The corners span 4 to 12, levels 1 to 3 at four heights a level: 1 means the cell lies above
    // the asked level, 0 that the level is within its span, -1 that the cell is below it.
    const struct {
        int level, expected;
    } levels[] = {{0, 1}, {1, 0}, {3, 0}, {4, -1}};
    for (const auto& c : levels)
        EXPECT_EQ(CompareLandCellWithLevel(land.m_Grid, 0, 3, 4, c.level), c.expected) << c.level;
    // Rotation 2 turns view (252, 251) into map (3, 4).
    EXPECT_EQ(CompareLandCellWithLevel(land.m_Grid, 2, 252, 251, 4), -1);

    // Setting a height does not update the cell bytes; the shape call does, and returns the level
    // of the lowest corner: 8 / 4 = 2, which makes the cell land.
    land.m_Grid.Height(3, 4) = 8;
    EXPECT_EQ(ComputeLandCellShapeAt(land.m_Grid, 4 * 256 + 3), 2);
    EXPECT_EQ(land.m_Grid.Cell(3, 4)[LC_KIND] & 7, LAND_KIND_LAND);
}
