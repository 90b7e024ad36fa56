// Wave sources: parsing of WAV images, reading and seeking, formats and
// clones, for the in-memory, mapped-file and read-from-disk readers.
#include <gtest/gtest.h>

#include <fstream>

#include "sound/wave_source.h"
#include "support/scratch_dir.h"
#include "tests/sound/sound_test_util.h"

namespace {

// Builds a RIFF image from chunks in the order given, so a test can leave chunks out or misplace
// them. No pad byte follows an odd-sized body, so the next chunk id starts at once. One "data"
// chunk of 4 bytes gives 12 + 8 + 4 = 24 bytes.
std::vector<uint8_t> Raw(std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> chunks)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.Bytes("RIFF", 4);
    w.U32(0);
    w.Bytes("WAVE", 4);
    for (const auto& [id, body] : chunks) {
        w.Bytes(id, 4);
        w.U32(static_cast<uint32_t>(body.size()));
        w.Bytes(body.data(), body.size());
    }
    // The size at offset 4 is written as 0 first and filled in once all chunks are out; it leaves
    // out the 8 bytes of the tag and itself, so a 24-byte image stores 16.
    w.PatchU32(4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

// Body of a "fmt " chunk: the fixed fields take 16 bytes, cbSize is written only when the chunk
// has room for it (18 or more), and further extra bytes are zero. The byte rate stays 44100
// whatever the alignment.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t align, size_t size = 16, uint16_t cbSize = 0)
{
    std::vector<uint8_t> b;
    ByteWriter w(b);
    w.U16(tag);
    w.U16(1);
    w.U32(22050);
    w.U32(44100);
    w.U16(align);
    w.U16(16);
    if (size >= 18)
        w.U16(cbSize);
    // Also shortens: a size of 14 cuts off the last field, the 16 bits per sample.
    b.resize(size, 0);
    return b;
}

TEST(WaveSource, ImagesThatAreNotPlayableWavesAreRefused)
{
    const std::vector<uint8_t> pcm = Fmt(1, 2);
    std::vector<uint8_t> truncated = WavImage(CountingSamples(100));
    truncated.resize(truncated.size() - 1);  // the data chunk runs past the end
    // Just the RIFF header with its size and "WAVE"; no chunk follows.
    std::vector<uint8_t> twelve = WavImage(CountingSamples(4));
    twelve.resize(12);
    // Each image breaks one rule. In "extra bytes past fmt" cbSize claims 8 bytes after the first
    // 18, which needs 26, but the chunk holds 20.
    const struct {
        const char* what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"twelve bytes", twelve},
        {"only data", Raw({{"data", {1, 2, 3, 4}}})},
        {"data before fmt", Raw({{"data", {1, 2, 3, 4}}, {"fmt ", pcm}})},
        {"no data", Raw({{"fmt ", pcm}})},
        {"data past the end", truncated},
        {"fmt of 14 bytes", Raw({{"fmt ", Fmt(1, 2, 14)}, {"data", {1, 2}}})},
        {"block alignment 0", Raw({{"fmt ", Fmt(1, 0)}, {"data", {1, 2}}})},
        {"extra bytes past fmt", Raw({{"fmt ", Fmt(2, 2, 20, 8)}, {"data", {1, 2}}})},
        {"not RIFF", std::vector<uint8_t>(40, 'x')},
    };
    for (const auto& c : cases) {
        CMemoryWaveSource s;
        EXPECT_EQ(s.Attach(c.image.data(), static_cast<DWORD>(c.image.size())), E_INVALIDARG) << c.what;
        // A refused Attach must leave the source as unready as a new one.
        EXPECT_EQ(s.IsReady(), CO_E_NOTINITIALIZED) << c.what;
    }
    CMemoryWaveSource s;
    // The length is not zero, so it is the null pointer that gets refused.
    EXPECT_EQ(s.Attach(nullptr, 100), E_INVALIDARG);
}

TEST(WaveSource, OtherChunksAreSkippedWithoutPadBytes)
{
    // A 3-byte chunk between "fmt " and "data": the next chunk follows at once.
    const std::vector<uint8_t> image = Raw({{"fmt ", Fmt(1, 2)}, {"LIST", {9, 9, 9}}, {"data", {10, 0, 20, 0}}});
    CMemoryWaveSource s;
    ASSERT_EQ(s.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
    DWORD size = 0;
    ASSERT_EQ(s.GetSize(&size), S_OK);
    EXPECT_EQ(size, 4u);
    int16_t two[2] = {};
    DWORD read = 0;
    // S_FALSE although all 4 bytes asked for arrive: it tells that the data's end is reached, not
    // that the read fell short.
    EXPECT_EQ(s.Read(two, 4, &read), S_FALSE);
    EXPECT_EQ(two[0], 10);
    EXPECT_EQ(two[1], 20);
}

TEST(WaveSource, ReadsStopAtTheEndAndSeeksStayInside)
{
    const std::vector<uint8_t> image = WavImage(CountingSamples(1000));  // 2000 bytes
    CMemoryWaveSource s;
    ASSERT_EQ(s.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
    std::vector<uint8_t> buf(1000);
    DWORD read = 0;
    ASSERT_EQ(s.Seek(1700), S_OK);
    // From 1700 only 300 of the 2000 bytes remain, so the count read is cut to that. A further
    // read at the end gives 0 bytes and still a success code.
    EXPECT_EQ(s.Read(buf.data(), 1000, &read), S_FALSE);
    EXPECT_EQ(read, 300u);
    EXPECT_EQ(s.Read(buf.data(), 1000, &read), S_FALSE);
    EXPECT_EQ(read, 0u);
    // The end itself is no seek target, though reading can leave the position there. 1999 is
    // accepted even though it lies inside a 2-byte sample: Seek does not ask for block alignment.
    EXPECT_EQ(s.Seek(2000), E_INVALIDARG);
    EXPECT_EQ(s.Seek(1999), S_OK);
    ASSERT_EQ(s.Seek(0), S_OK);
    EXPECT_EQ(s.Read(buf.data(), 10, &read), S_OK);
    DWORD position = 0;
    s.GetPosition(&position);
    EXPECT_EQ(position, 10u);
}

TEST(WaveSource, FormatsCopyTheHeaderAndExtraBytes)
{
    const std::vector<uint8_t> image = WavImage(CountingSamples(10));
    CMemoryWaveSource s;
    ASSERT_EQ(s.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
    WAVEFORMATEX* f = nullptr;
    ASSERT_EQ(s.GetFormat(&f), S_OK);
    // The plain chunk has 16 bytes and so no cbSize field; the format handed out must still have
    // it set to 0.
    EXPECT_EQ(f->cbSize, 0);
    EXPECT_EQ(f->nBlockAlign, 2);
    EXPECT_EQ(f->nAvgBytesPerSec, 44100u);
    // Asking again frees the block held and makes a new one.
    ASSERT_EQ(s.GetFormat(&f), S_OK);
    FreeWaveFormat(&f);

    // 18 + 4 = 22, so the extra bytes fill the chunk exactly. The first and last of them (18 and
    // 21) are marked to show that the copy takes in all four.
    std::vector<uint8_t> fmt = Fmt(2, 2, 22, 4);
    fmt[18] = 0xAB;
    fmt[21] = 0xCD;
    const std::vector<uint8_t> adpcm = Raw({{"fmt ", fmt}, {"data", {1, 2}}});
    CMemoryWaveSource t;
    ASSERT_EQ(t.Attach(adpcm.data(), static_cast<DWORD>(adpcm.size())), S_OK);
    ASSERT_EQ(t.GetFormat(&f), S_OK);
    EXPECT_EQ(f->cbSize, 4);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(f)[18], 0xAB);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(f)[21], 0xCD);
    FreeWaveFormat(&f);
}

TEST(WaveSource, EveryKindReadsTheSameDataAndClonesAsItCan)
{
    ScratchDir dir;
    const std::vector<int16_t> samples = CountingSamples(3001);
    const std::vector<uint8_t> image = WavImage(samples, 22050, 1, "LIST", 3);  // an odd chunk, no pad byte
    {
        std::ofstream f(dir.Real("a.wav"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    CMemoryWaveSource memory;
    ASSERT_EQ(memory.Attach(image.data(), static_cast<DWORD>(image.size())), S_OK);
    CSharedWaveSource shared;
    ASSERT_EQ(shared.Open(dir.Win("a.wav").c_str()), S_OK);
    CMmioPathWaveSource path;
    CMmioWaveSource plain;
    // The chunk reader of the disk sources expects chunks padded to even
    // sizes: a file with an odd chunk is read by the mapped sources only.
    const std::vector<uint8_t> even = WavImage(samples, 22050, 1, "LIST", 4);
    {
        std::ofstream f(dir.Real("b.wav"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(even.data()), static_cast<std::streamsize>(even.size()));
    }
    ASSERT_EQ(path.Open(dir.Win("b.wav").c_str()), S_OK);
    ASSERT_EQ(plain.Open(dir.Win("b.wav").c_str()), S_OK);

    CWaveSource* clones[3] = {};
    ASSERT_EQ(memory.Clone(&clones[0]), S_OK);
    ASSERT_EQ(shared.Clone(&clones[1]), S_OK);
    ASSERT_EQ(path.Clone(&clones[2]), S_OK);
    CWaveSource* none = nullptr;
    // The plain disk source is the one kind here that cannot be cloned, and CanClone says so
    // beforehand.
    EXPECT_EQ(plain.Clone(&none), E_NOTIMPL);
    EXPECT_EQ(plain.CanClone(), E_FAIL);
    EXPECT_EQ(path.CanClone(), S_OK);

    // The two files differ only in their "LIST" chunk, so every source and clone must give the
    // same 6002 bytes. Reading them all ends at the data's end, hence S_FALSE.
    CWaveSource* all[] = {&memory, &shared, &path, &plain, clones[0], clones[1], clones[2]};
    for (CWaveSource* s : all) {
        std::vector<int16_t> got(samples.size());
        DWORD read = 0;
        ASSERT_EQ(s->Seek(0), S_OK);
        EXPECT_EQ(s->Read(got.data(), static_cast<DWORD>(got.size() * 2), &read), S_FALSE);
        EXPECT_EQ(read, samples.size() * 2);
        EXPECT_EQ(got, samples);
    }
    // Clones belong to the caller.
    for (CWaveSource* c : clones)
        delete c;
    std::string kept;
    EXPECT_EQ(path.GetPath(&kept), S_OK);
    EXPECT_EQ(kept, dir.Win("b.wav"));
    EXPECT_EQ(shared.Close(), S_OK);
    // Closing twice is harmless: with nothing open, Close answers S_FALSE, not an error.
    EXPECT_EQ(shared.Close(), S_FALSE);
    EXPECT_EQ(shared.Open(dir.Win("missing.wav").c_str()), E_INVALIDARG);
}

TEST(WaveSource, AnEmptySourceAnswersNotInitialised)
{
    CMemoryWaveSource s;
    DWORD d = 0;
    WORD w = 0;
    WAVEFORMATEX* f = nullptr;
    CWaveSource* c = nullptr;
    // The arguments are all valid pointers, so the error can only come from the source having no
    // image. Detach differs: with nothing attached it reports S_FALSE, a success code.
    EXPECT_EQ(s.Read(&d, 4, &d), CO_E_NOTINITIALIZED);
    EXPECT_EQ(s.Seek(0), CO_E_NOTINITIALIZED);
    EXPECT_EQ(s.GetSize(&d), CO_E_NOTINITIALIZED);
    EXPECT_EQ(s.GetBlockAlign(&w), CO_E_NOTINITIALIZED);
    EXPECT_EQ(s.GetFormat(&f), CO_E_NOTINITIALIZED);
    EXPECT_EQ(s.Clone(&c), CO_E_NOTINITIALIZED);
    EXPECT_EQ(s.Detach(), S_FALSE);
}

}  // namespace
