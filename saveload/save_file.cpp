#include "saveload/save_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/block_file.h"
#include "core/mapped_file.h"
#include "platform/system/lasterror.h"
#include "platform/system/path.h"
#include "saveload/save_header.h"
#include "saveload/save_messages.h"

namespace {

constexpr char kSourceName[] = ".\\SaveLoad";

uint64_t Align8(uint64_t v) { return (v + 7) & ~uint64_t{7}; }

// The worst length zlib may need for `raw` bytes, as the file reserves it.
uint64_t ReserveBound(uint64_t raw) { return raw ? (raw + 12) * 1001 / 1000 : 0; }

// The temporary folder as a message names it.
std::string TempFolder()
{
    char buffer[1024] = {};
    GetTempPathA(sizeof buffer, buffer);
    return ShownPath(buffer);
}

// A message about one file, naming it as the machine does.
void SayAboutFile(CMessageText& message, const char* pattern, const char* path)
{
    message.SetText(pattern, ShownPath(path).c_str());
}

BYTE* DataArea(CBlockFile& file)
{
    BlockFileHeader* h = file.GetHeader();
    return reinterpret_cast<BYTE*>(h) + h->dataOffset;
}

}  // namespace

int CSaveLoad::Save(const char* path)
{
    const char* op = kOpWrite.Get();
    auto internal = [&](int line) {
        m_Message.SetText(kMsgInternal.Get(), op, kSourceName, line);
        return 0;
    };
    const uint32_t headerSize = GetSaveHeaderSize();
    BYTE* image = nullptr;
    if (!CBlockFile::BuildHeader(SAVE_SECTION_COUNT, headerSize, &image)) {
        m_Message.SetText(kMsgMemory.Get(), op);
        return 0;
    }
    BYTE* block = image + 32;
    WriteSaveHeader(block);
    if (m_bThumbnail)
        CaptureThumbnail(block, 1);
    else
        ClearThumbnail(block);

    BlockFileHeader* head = reinterpret_cast<BlockFileHeader*>(image);
    BlockFileTable* table = reinterpret_cast<BlockFileTable*>(image + head->tableOffset);
    BlockFileEntry* entries = reinterpret_cast<BlockFileEntry*>(table + 1);
    uint64_t reserved = 0;
    for (int i = 0; i < SAVE_SECTION_COUNT; ++i) {
        uint64_t raw = 0;
        if (!GetSaveSectionSize(i, &raw)) {
            free(image);
            return internal(SAVE_LINE_SECTION_SIZE);
        }
        entries[i].rawSize = raw;
        entries[i].storedSize = ReserveBound(raw);
        reserved += Align8(entries[i].storedSize);
    }
    head->totalSize = head->dataOffset + reserved;
    CBlockFile file;
    const BOOL created = file.CreateForWrite(image, path);
    free(image);
    if (!created) {
        m_Message.SetText(kMsgDrive.Get(), op);
        return 0;
    }
    auto fail = [&](int result) {
        file.CloseWrite();
        DeleteFileA(path);
        return result;
    };

    uint64_t offset = 0;
    for (int i = 0; i < SAVE_SECTION_COUNT; ++i) {
        BlockFileEntry* entry = file.GetEntry(uint32_t(i));
        const uint64_t raw = entry->rawSize;
        if (raw == 0) {
            *entry = BlockFileEntry{};
            continue;
        }
        // A section that lies in its owner's memory as it is stored goes
        // from there; any other is written to a copy first.
        CTempMappedFile temp;
        const BYTE* staged = GetSaveSectionBlock(i, raw);
        if (!staged) {
            BYTE* copy = temp.Create(raw);
            if (!copy) {
                m_Message.SetText(kMsgTemp.Get(), op, TempFolder().c_str());
                return fail(0);
            }
            if (!WriteSaveSection(i, copy, raw)) return fail(internal(SAVE_LINE_SECTION_WRITE));
            staged = copy;
        }
        BYTE* dest = DataArea(file) + offset;
        uLongf packed = uLongf(entry->storedSize);
        const int z = compress2(dest, &packed, staged, uLong(raw), m_iCompression);
        if (z == Z_MEM_ERROR) {
            m_Message.SetText(kMsgMemory.Get(), op);
            return fail(0);
        }
        if (z != Z_OK && z != Z_BUF_ERROR) return fail(internal(SAVE_LINE_COMPRESS));
        uint64_t stored = 0;
        if (z == Z_BUF_ERROR || raw < packed) {
            // Compression did not shrink it: stored raw (the reserve always holds the raw bytes).
            std::memcpy(dest, staged, size_t(raw));
            entry->storedSize = 0;
            stored = raw;
        } else {
            entry->storedSize = packed;
            stored = packed;
        }
        // The block's padding to the next multiple of 8 is zero; a block
        // stored raw leaves bytes of its compression attempt there otherwise.
        std::memset(dest + stored, 0, size_t(Align8(stored) - stored));
        entry->offset = offset;
        offset += Align8(stored);
    }
    file.GetHeader()->totalSize = file.GetHeader()->dataOffset + offset;
    file.GetTable()->flags |= BLOCKFILE_FLAG_STORED_SIZES;
    if (!file.WriteChecksums()) return fail(internal(SAVE_LINE_COMPRESS));
    file.CloseWrite();
    return 1;
}

int CSaveLoad::Load(const char* path, int doLoad)
{
    const char* op = kOpRead.Get();
    {
        // Validation: container, table, checksums, flags and header block.
        CBlockFile file;
        SetLastError(0);
        if (!file.OpenRead(path)) {
            // A file that opened but holds no container, or nothing at all,
            // is not a save file; only one that could not be opened is an
            // open failure.
            const DWORD error = GetLastError();
            const bool opened = error == ERROR_SUCCESS || error == ERROR_FILE_INVALID;
            SayAboutFile(m_Message, opened ? kMsgNotSave.Get() : kMsgOpen.Get(), path);
            return 0;
        }
        const BlockFileTable* table = file.GetTable();
        if (!table || !file.HasChecksums() || !file.VerifyTableChecksum() || !file.VerifyEntryChecksums() ||
            !(table->flags & BLOCKFILE_FLAG_STORED_SIZES)) {
            SayAboutFile(m_Message, kMsgNotSave.Get(), path);
            return 0;
        }
        uint32_t callerSize = 0;
        const BYTE* block = file.GetCallerArea(&callerSize);
        if (!block || callerSize < SAVE_HEADER_HEAD || !CheckSaveHeader(block)) {
            SayAboutFile(m_Message, kMsgOldOrBroken.Get(), path);
            return 0;
        }
        (void)op;
    }
    if (!doLoad) return 1;

    // The world as it is now goes to a snapshot first, so that a file that
    // fails in the middle of its sections changes nothing.
    std::string snapshot;
    CSaveLoad keeper;
    keeper.m_iCompression = 1;
    keeper.m_bThumbnail = 0;
    m_bWorldCleared = 0;
    const bool kept = MakeUniqueTempPath(snapshot) && keeper.Save(snapshot.c_str());
    const int result = LoadSections(path, kept);
    // Putting the world back reads the snapshot through the same temporary
    // space the failed load may just have run out of. A world that cannot
    // be put back holds sections of the refused file, perhaps unchecked
    // bytes inflated in place: it is emptied rather than kept.
    if (!result && !(kept && keeper.LoadSections(snapshot.c_str(), false))) {
        ClearSaveSections();
        m_bWorldCleared = 1;
        SayAboutFile(m_Message, kMsgWorldCleared.Get(), path);
    }
    if (kept) DeleteFileA(snapshot.c_str());
    return result;
}

int CSaveLoad::LoadSections(const char* path, bool restorable)
{
    const char* op = kOpRead.Get();
    CBlockFile file;
    if (!file.OpenRead(path)) {
        SayAboutFile(m_Message, kMsgNotSave.Get(), path);
        return 0;
    }
    const uint32_t count = file.GetEntryCount();
    for (uint32_t i = 0; i < count; ++i) {
        const BlockFileEntry* entry = file.GetEntry(i);
        if (!entry) {
            SayAboutFile(m_Message, kMsgNotSave.Get(), path);
            return 0;
        }
        BOOL read = TRUE;
        if (entry->rawSize == 0) {
            read = ReadSaveSection(int(i), nullptr, 0);
        } else {
            const BYTE* stored = file.GetEntryData(i);
            if (!stored) {
                SayAboutFile(m_Message, kMsgNotSave.Get(), path);
                return 0;
            }
            if (entry->storedSize == 0) {
                read = ReadSaveSection(int(i), stored, entry->rawSize);
            } else {
                CTempMappedFile temp;
                BYTE* raw = restorable ? GetSaveSectionTarget(int(i), entry->rawSize) : nullptr;
                if (!raw) raw = temp.Create(entry->rawSize);
                if (!raw) {
                    m_Message.SetText(kMsgTemp.Get(), op, TempFolder().c_str());
                    return 0;
                }
                uLongf length = uLongf(entry->rawSize);
                const int z = uncompress(raw, &length, stored, uLong(entry->storedSize));
                if (z == Z_MEM_ERROR) {
                    m_Message.SetText(kMsgMemory.Get(), op);
                    return 0;
                }
                // A stream that inflates to another length than its raw size is broken.
                if (z == Z_DATA_ERROR || z == Z_BUF_ERROR || (z == Z_OK && length != entry->rawSize)) {
                    SayAboutFile(m_Message, kMsgNotSave.Get(), path);
                    return 0;
                }
                if (z != Z_OK) {
                    m_Message.SetText(kMsgInternal.Get(), op, kSourceName, SAVE_LINE_UNCOMPRESS);
                    return 0;
                }
                read = ReadSaveSection(int(i), raw, entry->rawSize);
            }
        }
        if (!read) {
            SayAboutFile(m_Message, kMsgOldOrBroken.Get(), path);
            return 0;
        }
    }
    for (uint32_t i = count; i < SAVE_SECTION_COUNT; ++i)
        if (!ReadSaveSection(int(i), nullptr, 0)) {
            SayAboutFile(m_Message, kMsgOldOrBroken.Get(), path);
            return 0;
        }
    return 1;
}
