/*
 * Fills a store of wave sources, one per sound id, either from a single bank file or from loose
 * WAV files, and writes such a bank from the loose files. Bank entries are matched to the sound
 * table by row number alone, so the writer emits one entry for every row, and the reader refuses a
 * bank whose header names another row count. A sound that cannot be loaded is noted and left out
 * of the store, while the rest still load. Sources from a bank read straight out of its mapping,
 * so the archive reader has to outlive them.
 */
#include "sound/wave_archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/system/path.h"

// ---- Store ----------------------------------------------------------------------------------------

CWaveSource* CWaveStore::Find(int id) const
{
    auto it = m_Sources.find(id);
    return it == m_Sources.end() ? nullptr : it->second;
}

// The master stays in the store and the caller gets the clone; null for an unknown id or when
// cloning fails.
CWaveSource* CWaveStore::CloneSource(int id) const
{
    CWaveSource* master = Find(id);
    CWaveSource* clone = nullptr;
    if (!master || FAILED(master->Clone(&clone)))
        return nullptr;
    return clone;
}

HRESULT CWaveStore::CallSource(int id, WAVEFORMATEX** format) const
{
    CWaveSource* s = Find(id);
    return s ? s->GetFormat(format) : E_INVALIDARG;
}

// Takes ownership of the source. A second source for the same id replaces and deletes the first,
// while storing the same pointer again must not delete it.
void CWaveStore::Store(int id, CWaveSource* source)
{
    CWaveSource*& slot = m_Sources[id];
    if (slot != source)
        delete slot;
    slot = source;
}

void CWaveStore::Clear()
{
    // The sources point into the bank's mapping: they go first.
    for (auto& [id, s] : m_Sources)
        delete s;
    m_Sources.clear();
    DeleteBlockFileReader(m_pArchive);
}

// Deletes the reader before it, and with it the mapping that bank sources point into, so the store
// has to be cleared first, as OpenWaveArchive does.
CBlockFile* CWaveStore::NewArchiveReader()
{
    DeleteBlockFileReader(m_pArchive);
    m_pArchive = new (std::nothrow) CBlockFile();
    return m_pArchive;
}

const BlockFileHeader* CWaveStore::GetArchiveHeader() const { return m_pArchive ? m_pArchive->GetHeader() : nullptr; }

bool CWaveStore::IsArchiveOpen() const { return m_pArchive && m_pArchive->IsOpen(); }

// Covers the whole view from its first byte to its end; does nothing without an open bank.
void CWaveStore::LetGoOfBankPages() const
{
    if (!IsArchiveOpen())
        return;
    const CReadMappedFile* mapping = m_pArchive->GetReadMapping();
    if (mapping)
        mapping->LetGoOfReadPages(mapping->GetView(), mapping->GetView() + mapping->GetSize());
}

// ---- Bank reader ------------------------------------------------------------------------------------

namespace {

// Whether the header area names the bank of this table: its size, the text
// up to its NUL, the row count and the word after it.
bool IsOwnHeader(const CBlockFile& file, int rowCount)
{
    uint32_t size = 0;
    const BYTE* area = file.GetCallerArea(&size);
    if (!area || size != sizeof(SoundArchiveHeader))
        return false;
    // Copied into a local, so that the fields are read aligned wherever the area lies in the file.
    SoundArchiveHeader h;
    std::memcpy(&h, area, sizeof h);
    if (std::strncmp(h.text, SOUND_ARCHIVE_TEXT, sizeof h.text) != 0)
        return false;
    return h.count == rowCount && h.zero0 == 0;
}

// Callers that want no report pass null for `problems`.
void Note(WaveDataProblems* problems, const char* file, const char* why)
{
    if (problems)
        problems->push_back(ShownPath(file) + ": " + why);
}

// "entry <i> (<its loose file>) <what>: sound <id> is silent"
void NoteEntry(WaveDataProblems* problems, const char* bank, int row, int id, const char* loose, const char* what)
{
    // A very long path cuts the message short rather than overrunning the buffer.
    char why[256];
    std::snprintf(why, sizeof why, "entry %d (%s) %s: sound %d is silent", row, ShownPath(loose ? loose : "").c_str(),
                  what, id);
    Note(problems, bank, why);
}

}  // namespace

// False means the bank as a whole is unusable, and the store then holds no sources. Bad single
// entries only add a note and the result stays true, so success does not promise that every sound
// is there.
bool OpenWaveArchive(CWaveStore* store, CSoundTableMap* map, const char* path, bool verify,
                     WaveDataProblems* problems)
{
    if (!store || !map || !path)
        return false;
    // Sources of an earlier bank must go before NewArchiveReader deletes the reader they depend
    // on.
    store->Clear();
    CBlockFile* file = store->NewArchiveReader();
    if (!file || !file->OpenRead(path)) {
        Note(problems, path, "cannot be read as a sound bank (missing, cut short or not a block container)");
        return false;
    }
    if (verify) {
        if (!file->VerifyTableChecksum() || !file->VerifyEntryChecksums()) {
            Note(problems, path, "its checksums do not match its data");
            return false;
        }
        file->CloseRead();
        if (!file->OpenRead(path)) {
            Note(problems, path, "cannot be read again");
            return false;
        }
    }
    // Entry i is taken for table row i below, which holds only when both have the same number of
    // rows.
    if (!IsOwnHeader(*file, map->GetCount())) {
        Note(problems, path, "its header does not name this program's sound table");
        return false;
    }
    const uint32_t entries = file->GetEntryCount();
    for (int i = 0; i < map->GetCount(); ++i) {
        const int id = map->GetIdAt(i);
        // A row without an id has nothing to load, but it still uses up its entry number.
        if (id < 0)
            continue;
        if (static_cast<uint32_t>(i) >= entries) {
            NoteEntry(problems, path, i, id, map->GetPath(id), "is missing");
            continue;
        }
        uint64_t rawSize = 0;
        BYTE* data = file->GetEntryData(static_cast<uint32_t>(i), &rawSize);
        // The container checks the stored bytes lie within the file; a raw
        // size beyond them (or beyond 32 bits) is not a WAV image we can read.
        if (!data || rawSize == 0 || rawSize > file->GetEntryStoredLength(static_cast<uint32_t>(i)) ||
            rawSize > 0xFFFFFFFFull) {
            NoteEntry(problems, path, i, id, map->GetPath(id), rawSize == 0 ? "is empty" : "lies outside the file");
            continue;
        }
        auto* source = new (std::nothrow) CMemoryWaveSource();
        if (!source)
            continue;
        // On failure the source is still ours to delete; after Store it belongs to the store.
        if (FAILED(source->Attach(data, static_cast<DWORD>(rawSize)))) {
            delete source;
            NoteEntry(problems, path, i, id, map->GetPath(id), "is not a WAV file this program plays");
            continue;
        }
        source->SetInFileView(file->GetReadMapping());
        store->Store(id, source);
    }
    return true;
}

// Goes by the table's paths instead of a bank. As with the bank, a file that fails leaves its
// sound silent and does not change the result.
bool OpenLooseWaveFiles(CWaveStore* store, CSoundTableMap* map, WaveDataProblems* problems)
{
    if (!store || !map)
        return false;
    store->Clear();
    for (int i = 0; i < map->GetCount(); ++i) {
        const int id = map->GetIdAt(i);
        const char* path = map->GetPath(id);
        if (id < 0 || !path)
            continue;
        auto* source = new (std::nothrow) CSharedWaveSource();
        if (!source)
            continue;
        if (FAILED(source->Open(path))) {
            delete source;
            char why[96];
            std::snprintf(why, sizeof why, "%s: sound %d is silent",
                          GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? "missing"
                                                                             : "not a WAV file this program plays",
                          id);
            Note(problems, path, why);
            continue;
        }
        store->Store(id, source);
    }
    return true;
}

// ---- Bank writer -------------------------------------------------------------------------------------

bool WriteWaveArchive(CSoundTableMap* map, const char* path)
{
    if (!map || !path)
        return false;
    const int rows = map->GetCount();
    std::vector<std::unique_ptr<CReadMappedFile>> files(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const char* wav = map->GetPath(map->GetIdAt(i));
        files[i] = std::make_unique<CReadMappedFile>();
        if (wav)
            files[i]->Open(wav);  // a file that does not open gives an empty entry
    }
    BYTE* image = nullptr;
    if (!CBlockFile::BuildHeader(static_cast<uint32_t>(rows), sizeof(SoundArchiveHeader), &image))
        return false;
    auto* header = reinterpret_cast<BlockFileHeader*>(image);
    // Zeroed first, because the reader insists on a zero word after the row count.
    SoundArchiveHeader area{};
    std::memcpy(area.text, SOUND_ARCHIVE_TEXT, sizeof SOUND_ARCHIVE_TEXT);
    area.count = rows;
    std::memcpy(image + sizeof(BlockFileHeader), &area, sizeof area);

    auto* entries = reinterpret_cast<BlockFileEntry*>(image + header->tableOffset + sizeof(BlockFileTable));
    uint64_t offset = 0;
    for (int i = 0; i < rows; ++i) {
        // A file that did not open, or an empty one, still gets an entry of size 0, which keeps
        // the later entries on their own rows.
        const uint64_t size = files[i]->IsOpen() ? files[i]->GetSize() : 0;
        entries[i].rawSize = size;
        entries[i].storedSize = 0;
        entries[i].offset = offset;
        // Rounds each start up to a multiple of 8: sizes 13 and 8 give offsets 0 and 16 and 24
        // bytes of data in all.
        offset += (size + 7) & ~7ull;
    }
    // The entry offsets count from the start of the data, so the header and table before it are
    // added here.
    header->totalSize = header->dataOffset + offset;

    CBlockFile out;
    const bool created = out.CreateForWrite(image, path);
    if (created) {
        // Empty entries are skipped, as there is no view to copy from.
        for (int i = 0; i < rows; ++i)
            if (files[i]->IsOpen() && files[i]->GetSize())
                std::memcpy(out.GetEntryData(static_cast<uint32_t>(i)), files[i]->GetView(), files[i]->GetSize());
        // Has to follow the copying, since the checksums cover the entry data.
        out.WriteChecksums();
        out.CloseWrite();
    }
    // The header image is ours whether or not the file could be created.
    std::free(image);
    return created;
}
