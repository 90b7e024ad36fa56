// The save file: one block container with 25 sections that together hold
// the whole world state, and the header block with its thumbnail in the
// container's caller area. Scenario files, save files and the hidden working
// file are all of this kind. Sections 1 to 8 are the save code's game-state
// chunks; 10, 11, 14, 15, 16 and 24 raw images; the others belong to the
// objects that own the data, each through a size, a writer and a reader.
// Every section is stored zlib-compressed (level 9) unless compression does
// not shrink it, in which case it is stored raw.
#pragma once

#include <cstdint>

#include "core/message_text.h"
#include "platform/wintypes.h"

constexpr int SAVE_SECTION_COUNT = 25;

// The owner of one section. An empty size entry makes the section empty
// (raw size 0); a reader given no data (an empty or absent section) decides
// whether that is acceptable.
struct SaveSectionOwner {
    BOOL (*size)(uint64_t* size) = nullptr;
    BOOL (*write)(BYTE* dest, uint64_t size) = nullptr;
    BOOL (*read)(const BYTE* data, uint64_t size) = nullptr;
};
// The owner table; owners above this folder put their entries in when they
// are made.
SaveSectionOwner& GetSaveSectionOwner(int index);

BOOL GetSaveSectionSize(int index, uint64_t* size);
BOOL WriteSaveSection(int index, BYTE* dest, uint64_t size);
// Index 0 and indexes above 24 answer 1 without reading.
BOOL ReadSaveSection(int index, const BYTE* data, uint64_t size);

// The identification line of section 0.
const char* GetFileIdText();

// The save/load state: the message of the last failure.
class CSaveLoad {
public:
    CSaveLoad() = default;
    virtual ~CSaveLoad() = default;

    // Writes the whole world to `path`; 1, or 0 with the message set and no
    // file left behind.
    int Save(const char* path);
    // Validates the file; with doLoad reads every section into the world.
    // A file that fails on any section leaves the world as it was: the
    // world is kept in a temporary snapshot first and put back.
    int Load(const char* path, int doLoad);

    CMessageText m_Message;
    // Level 9 for files; the snapshot of a load takes a faster level.
    int m_iCompression = 9;
    // Off for the snapshot: no thumbnail.
    int m_bThumbnail = 1;

private:
    int LoadSections(const char* path);
};

// The internal-error lines of the pipelines.
constexpr int SAVE_LINE_SECTION_SIZE = 844;
constexpr int SAVE_LINE_SECTION_WRITE = 887;
constexpr int SAVE_LINE_COMPRESS = 904;
constexpr int SAVE_LINE_UNCOMPRESS = 1305;
