// The sound bank "Sound.Dat": one block container holding the whole WAV file
// of every sound-table row, entry i for row i, behind a 44-byte header area
// that names the bank and its row count. Without the bank the loose WAV
// files named by the table are read from "SoundData\".
//
// CWaveStore keeps one master wave source per sound id (pointing into the
// bank's read-only mapping, which it keeps open, or into each loose file's
// own mapping); the engine plays clones of them only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/block_file.h"
#include "sound/sound_table.h"
#include "sound/wave_source.h"

#pragma pack(push, 1)
struct SoundArchiveHeader {
    char text[32];    // SOUND_ARCHIVE_TEXT with its NUL, zero-padded
    int32_t count;    // rows of the sound table (173)
    int32_t zero0;    // 0
    int32_t zero1;    // 0; not compared by the reader
};
#pragma pack(pop)
static_assert(sizeof(SoundArchiveHeader) == 44);

constexpr char SOUND_ARCHIVE_TEXT[] = "Tessaron Wave Block Data File.";
constexpr char SOUND_ARCHIVE_NAME[] = "Sound.Dat";

class CWaveStore {
public:
    CWaveStore() = default;
    ~CWaveStore() { Clear(); }
    CWaveStore(const CWaveStore&) = delete;
    CWaveStore& operator=(const CWaveStore&) = delete;

    // A new clone of the id's source (the caller owns it), or null.
    CWaveSource* CloneSource(int id) const;
    // Deletes every source, empties the map, closes the bank reader.
    void Clear();
    CWaveSource* Find(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    // The stored source's GetFormat; E_INVALIDARG without a source.
    HRESULT CallSource(int id, WAVEFORMATEX** format) const;

    // Stores a source under the id, deleting one stored before.
    void Store(int id, CWaveSource* source);
    // Gives the store a new bank reader, closing any earlier one.
    CBlockFile* NewArchiveReader();
    CBlockFile* GetArchiveReader() const { return m_pArchive; }
    // The mapped container header of the bank; null without one.
    const BlockFileHeader* GetArchiveHeader() const;
    bool IsArchiveOpen() const;
    // The bank's pages read so far (its entries' headers, the sounds copied
    // out of it) leave the process's memory; a sound read on maps its own
    // again from the file.
    void LetGoOfBankPages() const;
    size_t GetCount() const { return m_Sources.size(); }

private:
    std::map<int, CWaveSource*> m_Sources;
    CBlockFile* m_pArchive = nullptr;
};

// What was wrong with the sound data, one line per bad file ("<file>:
// <why>"), for the engine to say on standard error; null: nothing is kept.
using WaveDataProblems = std::vector<std::string>;

// Fills the store with one in-place source per table row from the bank at
// `path`; false for a missing path or file, a file that is no block
// container, or a header area that does not name this table. Entries that
// are empty or do not parse are skipped, each with its line in `problems`
// (as is the refusal of the whole bank).
bool OpenWaveArchive(CWaveStore* store, CSoundTableMap* map, const char* path, bool verify,
                     WaveDataProblems* problems = nullptr);
// Fills the store with one source per table row whose loose file opens and
// parses, a line in `problems` for each other one; always true with a store
// and a map.
bool OpenLooseWaveFiles(CWaveStore* store, CSoundTableMap* map, WaveDataProblems* problems = nullptr);
// Writes the bank at `path` from the loose files of the table; a file that
// does not open gives an empty entry.
bool WriteWaveArchive(CSoundTableMap* map, const char* path);
