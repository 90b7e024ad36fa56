/*
 * Writes block containers into a scratch directory, reads them back and damages them to see which
 * checks notice. A writer has BuildHeader allocate an image, fills in entries and total size,
 * passes it to CreateForWrite, copies the blocks, and then calls WriteChecksums and CloseWrite in
 * that order. The file holds a 32-byte header, an optional caller area, a 24-byte table with 32
 * bytes per entry, and the data, where blocks start on multiples of eight. OpenRead checks this
 * structure only; the checksums are verified by separate calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/block_file.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

BlockFileHeader* Header(BYTE* image) { return reinterpret_cast<BlockFileHeader*>(image); }
// The table is found through the header's tableOffset, so that field must be valid before Table or
// Entry is used.
BlockFileTable* Table(BYTE* image) { return reinterpret_cast<BlockFileTable*>(image + Header(image)->tableOffset); }
// Entries follow the table's fixed part directly. Nothing checks i here, so it must stay below the
// count given to BuildHeader.
BlockFileEntry* Entry(BYTE* image, uint32_t i) { return reinterpret_cast<BlockFileEntry*>(Table(image) + 1) + i; }

// Writes a container of uncompressed blocks the way the writers do.
bool WritePlain(const std::string& path, const std::vector<std::vector<BYTE>>& blocks, uint32_t callerSize = 0)
{
    BYTE* image = nullptr;
    if (!CBlockFile::BuildHeader(static_cast<uint32_t>(blocks.size()), callerSize, &image))
        return false;
    // The caller area starts right behind the 32-byte header. Its bytes count up from 0xC0, so a
    // reader can tell each position; byte 43 is 0xEB.
    for (uint32_t c = 0; c < callerSize; ++c)
        image[32 + c] = static_cast<BYTE>(0xC0 + c);
    uint64_t offset = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Entry(image, static_cast<uint32_t>(i))->rawSize = blocks[i].size();
        // Offsets count from the start of the data, not of the file.
        Entry(image, static_cast<uint32_t>(i))->offset = offset;
        // The next block starts at the next multiple of eight: blocks of 1, 8 and 9 bytes take up
        // 8, 8 and 16.
        offset += BlockAlign8(static_cast<uint32_t>(blocks[i].size()));
    }
    // The total must be set before CreateForWrite, which makes the file that large.
    Header(image)->totalSize = Header(image)->dataOffset + offset;
    CBlockFile file;
    const BOOL created = file.CreateForWrite(image, path.c_str());
    // The image can go at once, whether creation worked or not, because the open file is used from
    // here on without it.
    std::free(image);
    if (!created)
        return false;
    // Empty blocks are skipped because data() of an empty vector may be null, which memcpy does
    // not accept.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!blocks[i].empty())
            std::memcpy(file.GetEntryData(static_cast<uint32_t>(i)), blocks[i].data(), blocks[i].size());
    // The sums are taken from the bytes in the file, so all blocks have to be in place first.
    if (!file.WriteChecksums())
        return false;
    file.CloseWrite();
    return true;
}

// 32 bytes of header and 24 of table without entries make 56. With no blocks the checksum total is
// 0 and both verifications pass.
TEST(BlockFile, EmptyContainerIs56Bytes)
{
    ScratchDir dir;
    const std::string path = dir / "empty.kbd";
    ASSERT_TRUE(WritePlain(path, {}));
    EXPECT_EQ(fs::file_size(path), 56u);

    CBlockFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    const BlockFileHeader* h = file.GetHeader();
    EXPECT_EQ(std::memcmp(h->magic, "KSBD", 4), 0);
    EXPECT_EQ(h->headerSize, 32u);
    EXPECT_EQ(h->tableOffset, 32u);
    EXPECT_EQ(h->dataOffset, 56u);
    EXPECT_EQ(h->totalSize, 56u);
    EXPECT_EQ(file.GetTable()->tableSize, 24u);
    EXPECT_TRUE(file.HasChecksums());
    EXPECT_EQ(file.GetTable()->checksumTotal, 0u);
    EXPECT_TRUE(file.VerifyTableChecksum());
    EXPECT_TRUE(file.VerifyEntryChecksums());
    // Index 0 is already out of range in an empty container and gives null.
    EXPECT_EQ(file.GetEntry(0), nullptr);
    file.CloseRead();
    // Closing a second time must have no effect.
    file.CloseRead();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetTable(), nullptr);
    EXPECT_FALSE(file.HasChecksums());
    // A closed file fails verification, unlike an open one without checksums, which passes.
    EXPECT_FALSE(file.VerifyTableChecksum());
}

TEST(BlockFile, CallerAreaOffsets)
{
    BYTE* image = nullptr;
    ASSERT_TRUE(CBlockFile::BuildHeader(3, 44, &image));
    EXPECT_EQ(Header(image)->headerSize, 76u);
    // 32 + 44 = 76 is rounded up to 80 so that the table starts on a multiple of eight. The data
    // then begins at 80 + 24 + 3 * 32 = 200.
    EXPECT_EQ(Header(image)->tableOffset, 80u);
    EXPECT_EQ(Header(image)->dataOffset, 104u + 32u * 3);
    EXPECT_EQ(Header(image)->totalSize, 104u + 32u * 3);
    EXPECT_EQ(Header(image)->callerSize, 44u);
    EXPECT_EQ(Table(image)->tableSize, 24u + 32u * 3);
    EXPECT_EQ(Table(image)->count, 3u);
    std::free(image);
}

TEST(BlockFile, BlocksArePaddedToEightAndSummed)
{
    ScratchDir dir;
    const std::string path = dir / "three.kbd";
    const std::vector<std::vector<BYTE>> blocks = {{200}, {1, 2, 3, 4, 5, 6, 7, 8}, {9, 9, 9, 9, 9, 9, 9, 9, 255}};
    ASSERT_TRUE(WritePlain(path, blocks, 44));
    // 104 + 96 + 32 = 232 bytes, as the last block's nine bytes are padded to 16.
    EXPECT_EQ(fs::file_size(path), 104u + 3 * 32 + 8 + 8 + 16);

    CBlockFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    // A checksum is the plain sum of a block's bytes, taken as unsigned: 200, then 1 + ... + 8 =
    // 36, then 327. The values 200 and 255 would come out wrong if bytes were read as signed. The
    // table keeps the total, 563.
    const uint64_t sums[] = {200, 36, 9 * 8 + 255};
    const uint64_t offsets[] = {0, 8, 16};
    for (uint32_t i = 0; i < 3; ++i) {
        uint64_t raw = 0;
        const BYTE* data = file.GetEntryData(i, &raw);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(raw, blocks[i].size());
        EXPECT_EQ(std::memcmp(data, blocks[i].data(), raw), 0);
        EXPECT_EQ(file.GetEntry(i)->offset, offsets[i]);
        EXPECT_EQ(file.GetEntry(i)->checksum, sums[i]);
        EXPECT_TRUE(file.VerifyEntryChecksum(i));
    }
    EXPECT_EQ(file.GetTable()->checksumTotal, sums[0] + sums[1] + sums[2]);
    EXPECT_EQ(file.GetTable()->flags, BLOCKFILE_FLAG_CHECKSUMS);
    EXPECT_EQ(file.GetEntry(3), nullptr);
    EXPECT_EQ(file.GetEntryData(3), nullptr);
    uint32_t callerSize = 0;
    const BYTE* caller = file.GetCallerArea(&callerSize);
    EXPECT_EQ(callerSize, 44u);
    EXPECT_EQ(caller[43], 0xC0 + 43);

    CBlockFile twin;
    ASSERT_TRUE(twin.OpenDuplicate(file));
    // The duplicate must stay readable after the file it was made from is closed.
    file.CloseRead();
    EXPECT_EQ(twin.GetEntryData(2)[8], 255);
}

TEST(BlockFile, CompressingWriterChecksStoredBytesAndCutsTheFile)
{
    ScratchDir dir;
    const std::string path = dir / "packed.kbd";
    BYTE* image = nullptr;
    ASSERT_TRUE(CBlockFile::BuildHeader(2, 0, &image));
    // Reserve an upper bound for each block, as a compressing writer does.
    Entry(image, 0)->rawSize = 100;
    Entry(image, 0)->storedSize = 112;
    Entry(image, 0)->offset = 0;
    Entry(image, 1)->rawSize = 5;
    Entry(image, 1)->storedSize = 17;
    Entry(image, 1)->offset = 112;
    // The second reservation of 17 bytes is rounded up to 24, giving 112 + 24 = 136 bytes of data.
    Header(image)->totalSize = Header(image)->dataOffset + 112 + 24;
    // Kept in a local because the image is freed before the value is needed.
    const uint32_t dataOffset = Header(image)->dataOffset;
    CBlockFile file;
    ASSERT_TRUE(file.CreateForWrite(image, path.c_str()));
    std::free(image);
    EXPECT_EQ(fs::file_size(path), dataOffset + 136u);

    // Block 0 "compresses" to 3 bytes, block 1 does not and is stored raw.
    BlockFileEntry* e0 = file.GetEntry(0);
    BlockFileEntry* e1 = file.GetEntry(1);
    BYTE* data = file.GetHeader() ? reinterpret_cast<BYTE*>(file.GetHeader()) + dataOffset : nullptr;
    ASSERT_NE(data, nullptr);
    data[0] = 10, data[1] = 20, data[2] = 30;
    e0->storedSize = 3;
    e0->offset = 0;
    std::memcpy(data + 8, "\x01\x01\x01\x01\x01", 5);
    // A stored size of 0 marks a block kept uncompressed, so its length comes from rawSize, here
    // 5.
    e1->storedSize = 0;
    // Block 1 moves up behind the 3 bytes of block 0, which pad to 8. The new total is therefore 8
    // + 8 = 16 bytes of data, and CloseWrite cuts the file to it.
    e1->offset = 8;
    file.GetHeader()->totalSize = dataOffset + 16;
    // The flag has to be set before the sums are written: it makes block 0 cover its 3 stored
    // bytes, 10 + 20 + 30 = 60, and not its raw size of 100.
    file.GetTable()->flags |= BLOCKFILE_FLAG_STORED_SIZES;
    ASSERT_TRUE(file.WriteChecksums());
    EXPECT_EQ(file.GetEntry(0)->checksum, 60u);
    EXPECT_EQ(file.GetEntry(1)->checksum, 5u);
    file.CloseWrite();
    EXPECT_EQ(fs::file_size(path), dataOffset + 16u);

    CBlockFile reader;
    ASSERT_TRUE(reader.OpenRead(path.c_str()));
    EXPECT_EQ(reader.GetEntryStoredLength(0), 3u);
    EXPECT_EQ(reader.GetEntryStoredLength(1), 5u);
    EXPECT_TRUE(reader.VerifyEntryChecksums());
    reader.CloseRead();

    // The same entry with flag bit 1 clear covers its raw size, which no
    // longer fits in the file: refused.
    auto bytes = ScratchDir::ReadAll(path);
    // There is no caller area here, so the table sits at 32. With the flag clear, block 0 claims
    // 100 bytes where only 16 exist.
    reinterpret_cast<BlockFileTable*>(bytes.data() + 32)->flags &= ~BLOCKFILE_FLAG_STORED_SIZES;
    ScratchDir::WriteAll(path, bytes);
    EXPECT_FALSE(reader.OpenRead(path.c_str()));
}

TEST(BlockFile, ChangedBytesFailTheirChecks)
{
    ScratchDir dir;
    const std::string path = dir / "sums.kbd";
    ASSERT_TRUE(WritePlain(path, {{1, 2, 3}, {4, 5, 6, 7}}));
    const auto good = ScratchDir::ReadAll(path);
    const uint32_t dataOffset = reinterpret_cast<const BlockFileHeader*>(good.data())->dataOffset;

    auto changedData = good;
    // Block 0 pads to 8 bytes, so offset 9 is the second byte of block 1: 5 becomes 0x45 and the
    // sum rises by 64.
    changedData[dataOffset + 9] ^= 0x40;  // a byte of block 1
    ScratchDir::WriteAll(path, changedData);
    CBlockFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    // The table check compares the entries' recorded sums with the total and does not look at the
    // data, so it still passes.
    EXPECT_TRUE(file.VerifyTableChecksum());
    EXPECT_FALSE(file.VerifyEntryChecksums());
    EXPECT_TRUE(file.VerifyEntryChecksum(0));
    EXPECT_FALSE(file.VerifyEntryChecksum(1));
    file.CloseRead();

    auto changedSum = good;
    const uint32_t tableOffset = reinterpret_cast<const BlockFileHeader*>(good.data())->tableOffset;
    // The first 24 skips the table's fixed part, the second reaches the checksum inside the entry.
    // The sum 1 + 2 + 3 = 6 becomes 7, which matches neither the data nor the recorded total, so
    // both verifications fail.
    changedSum[tableOffset + 24 + 24] += 1;  // checksum field of entry 0
    ScratchDir::WriteAll(path, changedSum);
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    EXPECT_FALSE(file.VerifyTableChecksum());
    EXPECT_FALSE(file.VerifyEntryChecksums());
    file.CloseRead();

    // Without flag bit 0 both verifications pass.
    auto noSums = changedSum;
    reinterpret_cast<BlockFileTable*>(noSums.data() + tableOffset)->flags = 0;
    ScratchDir::WriteAll(path, noSums);
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    EXPECT_FALSE(file.HasChecksums());
    EXPECT_TRUE(file.VerifyTableChecksum());
    EXPECT_TRUE(file.VerifyEntryChecksums());
}

TEST(BlockFile, DamagedContainersAreRefused)
{
    ScratchDir dir;
    const std::string path = dir / "damaged.kbd";
    ASSERT_TRUE(WritePlain(path, {{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11, 12}}, 12));
    const auto good = ScratchDir::ReadAll(path);
    {
        // The undamaged file must open first, or the refusals below would prove nothing.
        CBlockFile file;
        ASSERT_TRUE(file.OpenRead(path.c_str()));
    }
    using Bytes = std::vector<unsigned char>;
    auto H = [](Bytes& b) { return reinterpret_cast<BlockFileHeader*>(b.data()); };
    // T and E follow the current tableOffset, so a case that changes that field must not use them
    // afterwards.
    auto T = [&](Bytes& b) { return reinterpret_cast<BlockFileTable*>(b.data() + H(b)->tableOffset); };
    auto E = [&](Bytes& b, int i) { return reinterpret_cast<BlockFileEntry*>(T(b) + 1) + i; };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // The intact file has its table at 48, data at 136 and 24 data bytes, 160 in all. Several
    // cases aim at arithmetic that wraps: 0x08000000 entries of 32 bytes are 2^32, which is 0 in
    // 32 bits and would agree with a table size of 24; an offset of 0xFFFFFFFFFFFFFFF8 plus 9
    // bytes gives 1. A raw size of 17 at offset 8 ends at 25, one byte too far.
    const Case cases[] = {
        {"wrong magic", [&](Bytes& b) { b[3] = 'X'; }},
        {"one byte longer", [&](Bytes& b) { b.push_back(0); }},
        {"one byte shorter", [&](Bytes& b) { b.pop_back(); }},
        {"shorter than a header", [&](Bytes& b) { b.resize(20); }},
        {"empty file", [&](Bytes& b) { b.clear(); }},
        {"total size beyond 4 GiB", [&](Bytes& b) { H(b)->totalSize += 1ull << 32; }},
        {"table offset beyond the file", [&](Bytes& b) { H(b)->tableOffset = 0x7FFFFFF0; }},
        {"table offset inside the header", [&](Bytes& b) { H(b)->tableOffset = 8; }},
        {"caller area over the table", [&](Bytes& b) { H(b)->callerSize = 200; }},
        {"data offset beyond the file", [&](Bytes& b) { H(b)->dataOffset = 0xFFFFFFFF; }},
        {"data offset inside the table", [&](Bytes& b) { H(b)->dataOffset -= 8; }},
        {"huge entry count", [&](Bytes& b) { T(b)->count = 0x08000000; T(b)->tableSize = 24; }},
        {"count and table size agree but overrun",
         [&](Bytes& b) { T(b)->count = 0x07000000; T(b)->tableSize = 24 + 32u * 0x07000000; }},
        {"table size disagrees with count", [&](Bytes& b) { T(b)->tableSize += 32; }},
        {"entry offset beyond the file", [&](Bytes& b) { E(b, 1)->offset = 0xFFFFFFF8; }},
        {"entry offset wraps", [&](Bytes& b) { E(b, 1)->offset = 0xFFFFFFFFFFFFFFF8ull; }},
        {"raw size overruns", [&](Bytes& b) { E(b, 1)->rawSize = 17; }},
        {"raw size beyond 4 GiB", [&](Bytes& b) { E(b, 0)->rawSize = 1ull << 32; }},
        {"stored size overruns",
         [&](Bytes& b) { T(b)->flags |= BLOCKFILE_FLAG_STORED_SIZES; E(b, 0)->storedSize = 1000; }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one fault at a time is tested.
        Bytes bytes = good;
        c.damage(bytes);
        ScratchDir::WriteAll(path, bytes);
        CBlockFile file;
        EXPECT_FALSE(file.OpenRead(path.c_str())) << c.what;
        // A refused file leaves the object closed and hands out no data pointer.
        EXPECT_FALSE(file.IsOpen()) << c.what;
        EXPECT_EQ(file.GetEntryData(0), nullptr) << c.what;
    }
    CBlockFile missing;
    EXPECT_FALSE(missing.OpenRead((dir / "none.kbd").c_str()));
}

TEST(BlockFile, WriterRefusesBadImages)
{
    ScratchDir dir;
    BYTE* image = nullptr;
    ASSERT_TRUE(CBlockFile::BuildHeader(1, 0, &image));
    CBlockFile file;
    EXPECT_FALSE(file.CreateForWrite(image, nullptr));
    EXPECT_FALSE(file.CreateForWrite(nullptr, (dir / "x").c_str()));
    // A total that ends before the data starts cannot hold the header and table.
    Header(image)->totalSize = Header(image)->dataOffset - 1;
    EXPECT_FALSE(file.CreateForWrite(image, (dir / "x").c_str()));
    Header(image)->totalSize = Header(image)->dataOffset + 8;
    // The magic is case sensitive. It is put back below so that the same image can be accepted
    // later.
    image[0] = 'k';
    EXPECT_FALSE(file.CreateForWrite(image, (dir / "x").c_str()));
    image[0] = 'K';
    EXPECT_FALSE(file.IsOpen());
    // Without an open file there is nothing to sum, so the call fails.
    EXPECT_FALSE(file.WriteChecksums());
    ASSERT_TRUE(file.CreateForWrite(image, (dir / "x").c_str()));
    std::free(image);
    // An entry that points past the reserved size cannot be summed.
    file.GetEntry(0)->rawSize = 9;
    EXPECT_FALSE(file.WriteChecksums());
    file.GetEntry(0)->rawSize = 8;
    EXPECT_TRUE(file.WriteChecksums());
    file.CloseWrite();
    // As with CloseRead, a second close must do nothing.
    file.CloseWrite();
}

} // namespace
