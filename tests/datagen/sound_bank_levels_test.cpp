// The levels of the generated sound bank, over every entry as the program
// reads it: no sample near full scale, none silent, and the loops (which
// play for long and several at once) below the one-shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sound/sound_table.h"
#include "sound/wave_archive.h"

namespace {

// The 16-bit mono samples of one entry; empty when it cannot be read so.
std::vector<int16_t> ReadEntry(const CWaveStore& store, int id)
{
    std::unique_ptr<CWaveSource> source(store.CloneSource(id));
    WORD bits = 0, channels = 0;
    DWORD size = 0, read = 0;
    if (!source || FAILED(source->GetBitsPerSample(&bits)) || FAILED(source->GetChannels(&channels)) || bits != 16 ||
        channels != 1 || FAILED(source->GetSize(&size)))
        return {};
    std::vector<int16_t> samples(size / 2);
    source->Read(samples.data(), static_cast<DWORD>(samples.size() * 2), &read);
    samples.resize(read / 2);
    return samples;
}

double Db(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-3) / 32768.0); }

// The RMS of the sounding part: the 50 ms windows within 30 dB of the
// loudest one.
double SoundingRmsDb(const std::vector<int16_t>& s)
{
    constexpr size_t kWindow = 1102;
    std::vector<double> power;
    for (size_t at = 0; at < s.size(); at += kWindow) {
        const size_t end = std::min(s.size(), at + kWindow);
        double sum = 0.0;
        for (size_t i = at; i < end; ++i)
            sum += double(s[i]) * double(s[i]);
        power.push_back(sum / double(end - at));
    }
    const double loudest = *std::max_element(power.begin(), power.end());
    double sum = 0.0;
    int count = 0;
    for (double p : power)
        if (p >= loudest * 0.001) {
            sum += p;
            ++count;
        }
    return Db(std::sqrt(sum / count));
}

TEST(SoundBankLevels, NothingNearFullScaleNothingSilentAndLoopsBelowOneShots)
{
    CSoundTableMap map;
    CWaveStore store;
    ASSERT_TRUE(OpenWaveArchive(&store, &map, "Data\\Sound.Dat", false));
    std::vector<double> loops, oneShots;
    for (int id = 0; id < SOUND_TABLE_ROWS; ++id) {
        const std::vector<int16_t> s = ReadEntry(store, id);
        ASSERT_FALSE(s.empty()) << "sound " << id;
        int peak = 0;
        for (int16_t v : s)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_LE(Db(peak), -3.0) << "sound " << id;
        EXPECT_GE(Db(peak), -30.0) << "sound " << id;
        // The music is a level of its own.
        if (id < SOUND_ID_FIRST_TUNE)
            (map.GetLoopFlag(id) ? loops : oneShots).push_back(SoundingRmsDb(s));
    }
    ASSERT_FALSE(loops.empty());
    std::sort(oneShots.begin(), oneShots.end());
    const double median = oneShots[oneShots.size() / 2];
    EXPECT_LT(*std::max_element(loops.begin(), loops.end()), median);
}

}  // namespace
