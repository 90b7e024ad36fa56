/*
 * Checks the header block at the front of a save: its layout, which blocks the check accepts, and
 * what a view reads back from a file. The tests reset the scenario identity first, because its
 * texts go into the block and set its size, then fill a buffer of GetSaveHeaderSize bytes with
 * WriteSaveHeader. For the views, WriteContainer puts such a block, whole, damaged or cut, into a
 * scratch container file that is then opened by path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/block_file.h"
#include "saveload/save_header.h"
#include "world/scenario_identity.h"

namespace {

// Copies instead of casting because some fields are not aligned: the BMP pixel offset sits at 32 +
// 10 = 42.
int32_t Get32(const BYTE* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(SaveHeader, TheDefaultTextsGiveTheBlockSizeAndTextOffsets)
{
    ResetScenarioIdentity();
    EXPECT_EQ(GetHeaderTextsSize(), 20u);
    EXPECT_EQ(GetSaveHeaderSize(), 65752u);
    // The 0xCD fill lets the pixel check below tell bytes left alone from bytes written as zero.
    std::vector<BYTE> block(GetSaveHeaderSize(), 0xCD);
    WriteSaveHeader(block.data());
    EXPECT_EQ(std::memcmp(block.data(), "QZAI", 4), 0);
    EXPECT_EQ(Get32(&block[8]), 65752);
    EXPECT_EQ(Get32(&block[SAVE_HEADER_INFO]), 64 + 20);
    // Offsets count each text's ending zero: lengths 8, 4, 4 and 0 give 0, 9, 14 and 19, and 20
    // bytes in all.
    const int offsets[4] = {0, 9, 14, 19};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Get32(&block[SAVE_HEADER_INFO + 48 + 4 * n]), offsets[n]);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[SAVE_HEADER_FIXED + 9]), "\x93\x8C\x8B\x9E");
    // The BMP view points at the shared pixels; the TGA footer is signed.
    EXPECT_EQ(block[32], 'B');
    // Both images end their headers at the same byte: 32 + 72 = 104 for the BMP, and 86 plus the
    // 18-byte TGA header = 104.
    EXPECT_EQ(Get32(&block[32 + 10]), 72);
    EXPECT_EQ(Get32(&block[32 + 14 + 32]), 16777216);
    EXPECT_EQ(block[86 + 2], 2);
    EXPECT_EQ(std::memcmp(&block[SAVE_HEADER_FOOTER + 8], "TRUEVISION-XFILE.", 17), 0);
    EXPECT_EQ(block[SAVE_HEADER_PIXELS], 0xCD) << "the pixels are the thumbnail's business";
    ClearThumbnail(block.data());
    EXPECT_EQ(block[SAVE_HEADER_PIXELS + SAVE_THUMBNAIL_BYTES - 1], 0);
}

TEST(SaveHeader, TheCheckTakesVersionOneWithRevisionZeroOrOne)
{
    ResetScenarioIdentity();
    std::vector<BYTE> block(GetSaveHeaderSize(), 0);
    WriteSaveHeader(block.data());
    // Each case changes one field in a fresh copy of a good block, so a refusal can come only from
    // that field.
    struct Case {
        uint32_t offset;
        int32_t value;
        int ok;
    } const cases[] = {{16, 0, 1}, {16, 1, 1}, {16, 2, 0}, {12, 2, 0}, {4, 31, 0}};
    for (const Case& c : cases) {
        std::vector<BYTE> copy = block;
        std::memcpy(&copy[c.offset], &c.value, 4);
        EXPECT_EQ(CheckSaveHeader(copy.data()), c.ok) << c.offset << " = " << c.value;
    }
    block[0] = 'X';
    EXPECT_EQ(CheckSaveHeader(block.data()), 0);
}

// A container whose caller area holds `block` (cut or changed by the case).
std::string WriteContainer(const std::string& name, const std::vector<BYTE>& block)
{
    BYTE* image = nullptr;
    EXPECT_TRUE(CBlockFile::BuildHeader(1, uint32_t(block.size()), &image));
    // The caller area starts 32 bytes into the image, and BuildHeader was given the block's size
    // to make room for it.
    std::memcpy(image + 32, block.data(), block.size());
    CBlockFile file;
    const std::string path = "scratch_" + name + ".qzd";
    EXPECT_TRUE(file.CreateForWrite(image, path.c_str()));
    file.WriteChecksums();
    file.CloseWrite();
    free(image);
    return path;
}

TEST(SaveHeader, AViewAnswersFromTheBlockAndNeverReadsPastIt)
{
    ResetScenarioIdentity();
    std::vector<BYTE> block(GetSaveHeaderSize(), 0);
    WriteSaveHeader(block.data());
    SaveHeaderView view;
    const std::string good = WriteContainer("good", block);
    ASSERT_EQ(OpenSaveHeaderView(good.c_str(), &view), 1);
    EXPECT_STREQ(view.GetText(1), "\x97\xD5\x8A\x43\x93\x73\x8E\x73");
    EXPECT_STREQ(view.GetText(4), "");
    EXPECT_EQ(view.GetVersion(), 1);
    SaveHeaderView copy;
    ASSERT_EQ(DuplicateHeaderView(view, &copy), 1);
    EXPECT_STREQ(copy.GetText(3), "\x82\x70\x82\x79");
    view.Close();
    copy.Close();

    // A text offset past the block and an unterminated last text read as empty.
    std::vector<BYTE> broken = block;
    // 100000 lies beyond the 65752-byte block. The fourth text is only its ending zero, at offset
    // 19 of 20 and so the block's last byte; overwriting that leaves no terminator inside the
    // block.
    const int32_t far = 100000;
    std::memcpy(&broken[SAVE_HEADER_INFO + 48], &far, 4);
    broken.back() = 'x';
    const std::string bad = WriteContainer("badtexts", broken);
    ASSERT_EQ(OpenSaveHeaderView(bad.c_str(), &view), 1);
    EXPECT_STREQ(view.GetText(1), "");
    EXPECT_STREQ(view.GetText(4), "");
    // One bad offset spoils only its own text.
    EXPECT_STREQ(view.GetText(2), "\x93\x8C\x8B\x9E");
    view.Close();

    // A caller area below 32 bytes is no header view, whatever follows.
    const std::string tiny = WriteContainer("tiny", std::vector<BYTE>(block.begin(), block.begin() + 16));
    EXPECT_EQ(OpenSaveHeaderView(tiny.c_str(), &view), 0);
    EXPECT_FALSE(view.IsOpen());
    // A block that passes the check but is too short for the thumbnail gives
    // no images (they would lie past the block).
    const std::string shortBlock = WriteContainer("short", std::vector<BYTE>(block.begin(), block.begin() + 40000));
    ASSERT_EQ(OpenHeaderView(shortBlock.c_str(), &view), 1);
    EXPECT_EQ(view.GetBmpImage(), nullptr);
    EXPECT_EQ(view.GetTgaImage(), nullptr);
    view.Close();
    ASSERT_EQ(OpenHeaderView(good.c_str(), &view), 1);
    // The images are pointers into the view's own block, the TGA following the 14 + 40 header
    // bytes of the BMP.
    EXPECT_EQ(view.GetBmpImage(), view.GetBlock() + 32);
    EXPECT_EQ(view.GetTgaImage(), view.GetBlock() + 86);
    view.Close();
    for (const std::string& p : {good, bad, tiny, shortBlock}) std::remove(p.c_str());
}

}  // namespace
