// The sound bank and WAV images: the bank opened with its checksums, every
// entry parsed into a source and read through; a WAV image attached to a
// memory source and read, sought and asked for its format.
#include "support/fuzz_support.h"

#include "sound/sound_table.h"
#include "sound/wave_archive.h"
#include "sound/wave_source.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Data/Sound.Dat", "SoundData/*"};
    s.perPattern = 3;
    return s;
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As a WAV image.
    CMemoryWaveSource wave;
    if (SUCCEEDED(wave.Attach(data, DWORD(size)))) ReadThrough(&wave);
    // As a bank.
    fuzz::PutFile("in.dat", data, size);
    CSoundTableMap map;
    CWaveStore store;
    if (OpenWaveArchive(&store, &map, "in.dat", true))
        for (int id = 0; id < 173; ++id) ReadThrough(store.Find(id));
    return 0;
}
