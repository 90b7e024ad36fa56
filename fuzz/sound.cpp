// The sound bank and WAV images along the engine's own path: the bank
// (Sound.Dat) read by the sound engine as the program starts it, without
// checking the bank's checksums (the engine does not), every sound
// preloaded or streamed from it, each started, mixed for a while through a
// manually driven output with the engine's ticks, stopped and mixed again;
// and the input as one WAV image attached to a memory source, read, sought
// and asked for its format.
//
// Seeds: the data tree's smallest loose WAV files, and banks of the whole
// sound table written by the project's bank writer over short WAV files of
// the project's WAV writer (the tree's bank is tens of megabytes).
#include "support/fuzz_support.h"

#include "datagen/sound_synth.h"
#include "platform/audio/dsound_test.h"
#include "sound/sound_engine.h"
#include "sound/sound_table.h"
#include "sound/wave_archive.h"
#include "sound/wave_source.h"

namespace {

void ReadThrough(CWaveSource* source)
{
    if (!source) return;
    BYTE buffer[4096];
    DWORD size = 0, read = 0;
    source->GetSize(&size);
    WAVEFORMATEX* format = nullptr;
    source->GetFormat(&format);
    FreeWaveFormat(&format);
    for (int i = 0; i < 64 && SUCCEEDED(source->Read(buffer, sizeof buffer, &read)) && read > 0; ++i) {}
    source->Seek(size / 2);
    source->Read(buffer, sizeof buffer, &read);
}

// Output frames of the manual device, in the output's own chunks.
void Mix(CSoundEngine& engine, DWORD frames)
{
    static int16_t out[512];
    for (DWORD done = 0; done < frames; done += 512)
        DirectSoundTestMix(engine.GetDevice(), out, 512);
}

// The bank at `path` through the engine: every sound of the table loaded,
// started, played, stopped.
void PlayBank(const char* path)
{
    DirectSoundTestUseManualOutput(true);
    CSoundEngine engine;
    engine.SetThreadEnabled(false);
    const bool ready = engine.Init(nullptr, path);
    DirectSoundTestUseManualOutput(false);
    if (!ready) return;
    std::vector<CSoundRef> sounds(SOUND_TABLE_ROWS);
    for (int id = 0; id < SOUND_TABLE_ROWS; ++id) {
        LoadSound(&engine, id, sounds[size_t(id)]);
        StartSound(&engine, sounds[size_t(id)], 1.0f, 0, -1);
    }
    for (int tick = 0; tick < 4; ++tick) {
        engine.Tick();
        Mix(engine, 1024);
    }
    for (CSoundRef& sound : sounds) StopSound(&engine, sound, -1);
    for (int tick = 0; tick < 2; ++tick) {
        engine.Tick();
        Mix(engine, 1024);
    }
    for (CSoundRef& sound : sounds) sound.Release();
    engine.Tick();
    engine.Shutdown();
}

// A WAV image of `samples` samples of a tone.
fuzz::Bytes ShortWav(size_t samples, float hz)
{
    synth::Signal s(samples);
    for (size_t i = 0; i < samples; ++i) s[i] = 0.5f * synth::Sine(float(i) * hz / float(synth::kRate));
    return synth::WavImage(s);
}

// A bank of the whole table over short WAV files written where the table
// names them, in the working folder; `samples` gives each row's length.
fuzz::Bytes MadeBank(size_t samples)
{
    CSoundTableMap map;
    for (int i = 0; i < map.GetCount(); ++i) {
        const char* path = map.GetPath(map.GetIdAt(i));
        if (!path) continue;
        const fuzz::Bytes wav = ShortWav(samples + size_t(i % 7), 220.0f + float(i));
        fuzz::PutFile(path, wav.data(), wav.size());
    }
    if (!WriteWaveArchive(&map, "made.dat")) return {};
    return fuzz::ReadWhole(ResolvePath("made.dat"));
}

}  // namespace

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"SoundData/se_s/*"};
    s.perPattern = 3;
    s.maxBytes = 16 * 1024;
    s.made = [](const fuzz::fs::path&) {
        std::vector<fuzz::Bytes> seeds;
        for (size_t samples : {8, 64})
            if (fuzz::Bytes bank = MadeBank(samples); !bank.empty()) seeds.push_back(std::move(bank));
        seeds.push_back(ShortWav(32, 440.0f));
        return seeds;
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As a WAV image.
    CMemoryWaveSource wave;
    if (SUCCEEDED(wave.Attach(data, DWORD(size)))) ReadThrough(&wave);
    // As the bank, through the engine.
    fuzz::PutFile("in.dat", data, size);
    PlayBank("in.dat");
    return 0;
}
