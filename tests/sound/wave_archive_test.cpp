// The sound table and the sound bank: the rows as the program knows them,
// the bank's layout, its round trip through the writer and the reader, and
// every damaged bank refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/block_file.h"
#include "sound/wave_archive.h"
#include "support/scratch_dir.h"
#include "tests/sound/sound_test_util.h"

namespace {

// Of the `count` pages from `start` (a page's address), those mapped into
// this process (the page map's "present" bit; mincore would tell the
// file's pages in the page cache instead).
size_t ResidentPages(uintptr_t start, size_t count)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<uint64_t> entries(count);
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    const ssize_t want = static_cast<ssize_t>(count * sizeof(uint64_t));
    EXPECT_EQ(pread(fd, entries.data(), static_cast<size_t>(want), static_cast<off_t>(start / page * sizeof(uint64_t))),
              want)
        << "the page map cannot be read";
    if (fd >= 0)
        close(fd);
    size_t n = 0;
    for (uint64_t e : entries)
        n += (e >> 63) & 1;
    return n;
}

// Whether the page map shows this process's pages: a page just written
// must read as present. A system that hides the map (or its present bits)
// would make "no page resident" hold whatever the code did.
bool PageMapShowsResidentPages()
{
    static volatile BYTE written[1] = {1};
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    written[0] = 2;
    uint64_t entry = 0;
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(&written[0]) / page * sizeof(uint64_t);
    const bool read = pread(fd, &entry, sizeof entry, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof entry);
    close(fd);
    return read && ((entry >> 63) & 1) != 0;
}

TEST(SoundTable, RowsCarryTheirFlagsVolumesAndFades)
{
    CSoundTableMap map;
    EXPECT_EQ(map.GetCount(), 173);
    struct Case {
        int id;
        const char* path;
        int stream, loop;
        float volume;
        int fadeOut;
    };
    const Case cases[] = {
        {0, "SoundData\\se_s\\se_s01.wav", 0, 0, 1.0f, 100},
        {11, "SoundData\\se_c\\se_c01.wav", 0, 1, 1.0f, 100},
        {28, "SoundData\\se_t\\se_t02.wav", 0, 1, 1.0f, 100},
        {62, "SoundData\\se_t\\se_t44b.wav", 0, 0, 0.5f, 100},
        {61, "SoundData\\se_t\\se_t44.wav", 0, 0, 0.7f, 100},
        {52, "SoundData\\se_t\\se_t41.wav", 0, 0, 0.8f, 100},
        {53, "SoundData\\se_t\\se_t41b.wav", 0, 0, 0.9f, 100},
        {83, "SoundData\\se_t\\se_t01p.wav", 0, 0, 1.0f, 50},
        {140, "SoundData\\se_t\\se_ts06p.wav", 0, 0, 1.0f, 50},
        {154, "SoundData\\se_z\\se_z15.wav", 0, 1, 1.0f, 100},
        {158, "SoundData\\Whip 06b.wav", 0, 0, 1.0f, 100},
        {159, "SoundData\\bgm\\bgm00.wav", 1, 0, 1.0f, 500},
        {172, "SoundData\\bgm\\bgm13.wav", 1, 0, 1.0f, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(map.HasRow(c.id));
        EXPECT_STREQ(map.GetPath(c.id), c.path);
        EXPECT_EQ(map.GetStreamFlag(c.id), c.stream);
        EXPECT_EQ(map.GetLoopFlag(c.id), c.loop);
        EXPECT_FLOAT_EQ(map.GetVolumeFactor(c.id), c.volume);
        EXPECT_EQ(map.GetFadeOutMs(c.id), c.fadeOut);
        EXPECT_EQ(map.GetFadeInMs(c.id), 0);
    }
    int loops = 0;
    for (int id = 0; id < 173; ++id)
        loops += map.GetLoopFlag(id);
    EXPECT_EQ(loops, 46);
    // No row: the defaults.
    EXPECT_FALSE(map.HasRow(173));
    EXPECT_EQ(map.GetPath(173), nullptr);
    EXPECT_FLOAT_EQ(map.GetVolumeFactor(-5), 0.01f);
    EXPECT_EQ(map.GetIdAt(173), -1);
    EXPECT_EQ(map.GetIdAt(172), 172);
}

// A folder with a loose WAV file for every table row (row i holds i + 1
// samples of a pattern) and the bank written from them; the tests run in it.
class BankFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir.Real());
        for (int id = 0; id < SOUND_TABLE_ROWS; ++id)
            WriteLoose(id, CountingSamples(static_cast<size_t>(id) + 1));
        ASSERT_TRUE(WriteWaveArchive(&map, "Sound.Dat"));
    }
    void TearDown() override { std::filesystem::current_path(before); }

    void WriteLoose(int id, const std::vector<int16_t>& samples)
    {
        std::string p = g_SoundTable[id].path;
        for (char& c : p)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        const std::vector<uint8_t> image = WavImage(samples);
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::vector<uint8_t> ReadBank()
    {
        std::ifstream f("Sound.Dat", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    void WriteBank(const std::vector<uint8_t>& bytes)
    {
        std::ofstream f("Sound.Dat", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    ScratchDir dir;
    std::filesystem::path before;
    CSoundTableMap map;
    CWaveStore store;
};

TEST_F(BankFixture, TheBankIsLaidOutAsTheProgramReadsIt)
{
    const std::vector<uint8_t> b = ReadBank();
    ByteReader r(b.data(), b.size());
    char magic[4];
    r.Bytes(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "KSBD");
    EXPECT_EQ(r.U32(), 76u);                 // header size
    EXPECT_EQ(r.U64(), b.size());            // total size
    EXPECT_EQ(r.U32(), 80u);                 // table offset
    EXPECT_EQ(r.U32(), 5640u);               // data offset
    r.U32();
    EXPECT_EQ(r.U32(), 44u);                 // header area
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32])), "Tessaron Wave Block Data File.");
    r.Seek(64);
    EXPECT_EQ(r.I32(), 173);
    EXPECT_EQ(r.I32(), 0);
    EXPECT_EQ(r.I32(), 0);
    r.Seek(80);
    EXPECT_EQ(r.U32(), 5560u);               // table size
    EXPECT_EQ(r.U32(), 173u);
    EXPECT_EQ(r.U32() & 1u, 1u);             // checksums present
    // Entry 0 is a 46-byte file at offset 0; entry 1 (48 bytes) at 48.
    r.Seek(104);
    EXPECT_EQ(r.U64(), 46u);
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.U64(), 0u);
    r.U64();
    EXPECT_EQ(r.U64(), 48u);
    r.U64();
    EXPECT_EQ(r.U64(), 48u);
}

TEST_F(BankFixture, EverySoundComesBackFromTheBankAndFromTheLooseFiles)
{
    for (bool bank : {true, false}) {
        SCOPED_TRACE(bank ? "bank" : "loose files");
        ASSERT_TRUE(bank ? OpenWaveArchive(&store, &map, "Sound.Dat", true) : OpenLooseWaveFiles(&store, &map));
        EXPECT_EQ(store.GetCount(), 173u);
        EXPECT_EQ(store.IsArchiveOpen(), bank);
        for (int id : {0, 57, 158, 172}) {
            CWaveSource* s = store.CloneSource(id);
            ASSERT_NE(s, nullptr);
            std::vector<int16_t> got(static_cast<size_t>(id) + 1);
            DWORD read = 0;
            s->Read(got.data(), static_cast<DWORD>(got.size() * 2), &read);
            EXPECT_EQ(got, CountingSamples(static_cast<size_t>(id) + 1));
            delete s;
        }
        store.Clear();
    }
}

// A sound read from the bank's view leaves no second copy there: the pages
// it has read past leave the process's memory (the one it stopped in may be
// read on), and read again they come back from the file as they were.
// (Were they kept, the music streamed through a run would stay in memory.)
TEST_F(BankFixture, ASoundReadFromTheBankLetsGoOfThePagesItReadPast)
{
    if (!PageMapShowsResidentPages())
        GTEST_SKIP() << "this system's page map does not show which pages are resident";
    constexpr int kId = 40;
    const std::vector<int16_t> samples = CountingSamples(300000);  // 600,000 bytes
    WriteLoose(kId, samples);
    ASSERT_TRUE(WriteWaveArchive(&map, "Sound.Dat"));
    ASSERT_TRUE(OpenWaveArchive(&store, &map, "Sound.Dat", false));
    const CBlockFile* bank = store.GetArchiveReader();
    ASSERT_NE(bank, nullptr);
    int row = 0;
    while (row < map.GetCount() && map.GetIdAt(row) != kId)
        ++row;
    uint64_t size = 0;
    const BYTE* entry = bank->GetEntryData(static_cast<uint32_t>(row), &size);
    ASSERT_NE(entry, nullptr);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(entry) / page * page;
    const size_t pages = (reinterpret_cast<uintptr_t>(entry) + size - start + page - 1) / page;
    // Of the first `count` pages of the entry.
    auto resident = [&](size_t count) { return ResidentPages(start, count); };
    // Touched whole first (by the bank's checks, say): all of it is mapped.
    uint64_t sum = 0;
    for (uint64_t i = 0; i < size; i += page)
        sum += entry[i];
    EXPECT_GE(resident(pages), pages - 1) << sum;
    CWaveSource* s = store.CloneSource(kId);
    ASSERT_NE(s, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first read" : "read again");
        // Streamed through in parts of odd sizes, then copied whole.
        std::vector<int16_t> got(samples.size());
        auto* to = reinterpret_cast<BYTE*>(got.data());
        const DWORD bytes = static_cast<DWORD>(got.size() * 2);
        DWORD at = 0;
        while (at < bytes) {
            DWORD read = 0;
            ASSERT_TRUE(SUCCEEDED(s->Read(to + at, std::min<DWORD>(12345, bytes - at), &read)));
            ASSERT_GT(read, 0u);
            at += read;
            // The sound's data starts 44 bytes into the entry (its header).
            const size_t past = ((reinterpret_cast<uintptr_t>(entry) + 44 + at) / page * page - start) / page;
            EXPECT_EQ(resident(past), 0u) << "at " << at;
        }
        EXPECT_EQ(got, samples);
        ASSERT_TRUE(SUCCEEDED(s->Seek(0)));
    }
    delete s;
}

// Once the sounds are opened and copied out, the bank keeps none of its
// pages in the process (the engine lets go of them after its preload), and
// a sound read afterwards comes back from the file as it was.
TEST_F(BankFixture, TheBankLetsGoOfEveryPageReadAndReadsOnAsBefore)
{
    if (!PageMapShowsResidentPages())
        GTEST_SKIP() << "this system's page map does not show which pages are resident";
    ASSERT_TRUE(OpenWaveArchive(&store, &map, "Sound.Dat", true));
    const CBlockFile* bank = store.GetArchiveReader();
    ASSERT_NE(bank, nullptr);
    const auto* view = reinterpret_cast<const BYTE*>(bank->GetHeader());
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = static_cast<size_t>(bank->GetMappedSize()) / page;  // whole pages
    ASSERT_GT(pages, 1u);
    auto resident = [&] { return ResidentPages(reinterpret_cast<uintptr_t>(view), pages); };
    uint64_t sum = 0;
    for (size_t i = 0; i < pages * page; i += page)
        sum += view[i];
    EXPECT_EQ(resident(), pages) << sum;
    store.LetGoOfBankPages();
    EXPECT_EQ(resident(), 0u);
    CWaveSource* s = store.CloneSource(172);
    ASSERT_NE(s, nullptr);
    std::vector<int16_t> got(173);
    DWORD read = 0;
    s->Read(got.data(), static_cast<DWORD>(got.size() * 2), &read);
    EXPECT_EQ(got, CountingSamples(173));
    delete s;
}

TEST_F(BankFixture, EveryTruncatedBankIsRefused)
{
    const std::vector<uint8_t> whole = ReadBank();
    for (size_t cut : {size_t{0}, size_t{31}, size_t{75}, size_t{100}, size_t{5639}, size_t{5700}, whole.size() - 1}) {
        WriteBank(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(OpenWaveArchive(&store, &map, "Sound.Dat", false)) << cut;
        EXPECT_EQ(store.GetCount(), 0u) << cut;
    }
}

TEST_F(BankFixture, TheHeaderMustNameThisTable)
{
    const std::vector<uint8_t> whole = ReadBank();
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        bool accepted;
    };
    const Case cases[] = {
        {"text after its NUL", 32 + 31, 'x', true},
        {"last word", 72, 9, true},
        {"text", 32, 't', false},
        {"row count 172", 64, 172, false},
        {"word after the count", 68, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = whole;
        b[c.at] = c.value;
        WriteBank(b);
        EXPECT_EQ(OpenWaveArchive(&store, &map, "Sound.Dat", false), c.accepted) << c.what;
    }
    EXPECT_FALSE(OpenWaveArchive(&store, &map, "Missing.Dat", false));
    EXPECT_FALSE(OpenWaveArchive(&store, &map, nullptr, false));
}

TEST_F(BankFixture, EntriesThatAreEmptyOrDamagedLeaveTheirIdWithoutASource)
{
    // A missing loose file gives an empty entry.
    std::string p = g_SoundTable[5].path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    std::filesystem::remove(p);
    ASSERT_TRUE(WriteWaveArchive(&map, "Sound.Dat"));
    // Entry 7's RIFF tag is spoilt (its checksum with it; the reader does
    // not verify).
    std::vector<uint8_t> b = ReadBank();
    ByteReader r(b.data(), b.size());
    r.Seek(104 + 7 * 32 + 16);
    const uint64_t offset = r.U64();
    b[5640 + offset] = 'X';
    WriteBank(b);
    ASSERT_TRUE(OpenWaveArchive(&store, &map, "Sound.Dat", false));
    EXPECT_FALSE(store.Has(5));
    EXPECT_FALSE(store.Has(7));
    EXPECT_TRUE(store.Has(6));
    EXPECT_EQ(store.GetCount(), 171u);
    // With verification the damaged checksum refuses the whole bank.
    EXPECT_FALSE(OpenWaveArchive(&store, &map, "Sound.Dat", true));
}

}  // namespace
