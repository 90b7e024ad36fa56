// The block container: opened like a save or sound archive, its checksums
// verified and every block's bytes and the caller area read.
#include "support/fuzz_support.h"

#include "core/block_file.h"

namespace {

// A container of the given blocks written the way the writers do, as bytes.
fuzz::Bytes MakeContainer(const std::vector<fuzz::Bytes>& blocks, uint32_t callerSize)
{
    BYTE* image = nullptr;
    if (!CBlockFile::BuildHeader(static_cast<uint32_t>(blocks.size()), callerSize, &image))
        return {};
    auto* header = reinterpret_cast<BlockFileHeader*>(image);
    auto* entries = reinterpret_cast<BlockFileEntry*>(image + header->tableOffset + sizeof(BlockFileTable));
    uint64_t offset = 0;
    // Offsets count from the start of the data area, not of the file. With BlockAlign8 rounding up
    // to eights, blocks of 3, 0 and 9 bytes lie at 0, 8 and 8 and fill 24 bytes.
    for (size_t i = 0; i < blocks.size(); ++i) {
        entries[i].rawSize = blocks[i].size();
        entries[i].offset = offset;
        offset += BlockAlign8(static_cast<uint32_t>(blocks[i].size()));
    }
    header->totalSize = header->dataOffset + offset;
    CBlockFile file;
    const BOOL created = file.CreateForWrite(image, "made.kbd");
    // Freed before the test so that both outcomes release the image.
    std::free(image);
    if (!created)
        return {};
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!blocks[i].empty())
            std::memcpy(file.GetEntryData(static_cast<uint32_t>(i)), blocks[i].data(), blocks[i].size());
    // Comes after the copying, since the checksums have to match the final block bytes.
    file.WriteChecksums();
    file.CloseWrite();
    return fuzz::ReadWhole("made.kbd");
}

}  // namespace

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/NEWGAME/*", "SoundData/*"};
    s.perPattern = 2;
    // Two made seeds: one with no blocks, and one with an empty block between two of odd length
    // plus a 12-byte caller area.
    s.made = [](const fuzz::fs::path&) {
        return std::vector<fuzz::Bytes>{MakeContainer({}, 0), MakeContainer({{1, 2, 3}, {}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}, 12)};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile("in.kbd", data, size);
    CBlockFile file;
    if (!file.OpenRead("in.kbd"))
        return 0;
    // The results are ignored, so input with wrong checksums still reaches the reads below.
    file.VerifyTableChecksum();
    file.VerifyEntryChecksums();
    uint32_t callerSize = 0;
    const BYTE* caller = file.GetCallerArea(&callerSize);
    // Volatile, so that the compiler cannot drop the reads whose sum nobody uses.
    volatile unsigned sum = 0;
    for (uint32_t i = 0; caller && i < callerSize; ++i)
        sum = sum + caller[i];
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
        uint64_t raw = 0;
        const BYTE* block = file.GetEntryData(i, &raw);
        const uint64_t stored = file.GetEntryStoredLength(i);
        for (uint64_t k = 0; block && k < stored; ++k)
            sum = sum + block[k];
    }
    file.CloseRead();
    return 0;
}
