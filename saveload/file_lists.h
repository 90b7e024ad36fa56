// The list of scenario files in the new-game folder: one entry per file
// whose header block carries the new-game flag (and an unusable one per file
// that is no save file at all), with its folder and name,
// scenario number, texts and, for a sliding window of entries, a thumbnail
// texture made from the header's TGA image. The benchmark's title card takes
// entry [scenario index] and loads its file, so the list decides which
// scenario files run and in which order (the folder's sorted listing).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/wintypes.h"

class SaveHeaderView;

// A shared, immutable text of the program-wide pool: copies share it.
using SharedText = std::shared_ptr<const std::string>;
SharedText InternString(const std::string& text);

class CSaveFileEntry {
public:
    CSaveFileEntry();
    CSaveFileEntry(const CSaveFileEntry& other);
    CSaveFileEntry& operator=(const CSaveFileEntry& other);
    ~CSaveFileEntry();

    int32_t m_iIndex = -1;
    SharedText m_Folder;  // ends in a backslash
    SharedText m_FileName;
    int32_t m_iScenarioNumber = -1;
    int32_t m_iNewGameFlag = -1;
    SharedText m_GameName, m_CityName, m_Description;
    IDirect3DTexture9* m_pThumbnail = nullptr;  // one counted reference

    BOOL HasValidIndex() const { return m_iIndex >= 0 ? TRUE : FALSE; }
    // The thumbnail with a new reference (null when none).
    IDirect3DTexture9* GetThumbnail() const;
    std::string GetPath() const { return *m_Folder + *m_FileName; }
};

// Index -1, empty texts, -1 values, no thumbnail.
extern CSaveFileEntry g_DefaultSaveFileEntry;

class SaveFileList {
public:
    int32_t m_bBuilt = 0;
    std::vector<CSaveFileEntry> m_Entries;
    int32_t m_iWindowStart = -1;
    int32_t m_iWindowEnd = -1;
    int32_t m_iWindowSize = -1;

    int GetCount() const { return int(m_Entries.size()); }
    BOOL IsInWindow(int index) const { return index >= m_iWindowStart && index < m_iWindowEnd ? TRUE : FALSE; }
    void Clear();
};

extern SaveFileList g_NewGameList;
constexpr int NEW_GAME_LIST_WINDOW = 4;

// Rebuilds the list from the new-game folder; 0 (list unchanged) for a
// window size below 1 or a folder that cannot be listed.
int BuildNewGameList(SaveFileList* list, int windowSize);
// The list of the files NAMES of FOLDER (ending in a backslash), in this
// order: a new-game file is an entry, a file that cannot be read as a save
// file an unusable entry (index -1) with its folder and name, a save file
// without the new-game flag is left out.
void FillNewGameList(SaveFileList* list, const std::string& folder, const std::vector<std::string>& names,
                     int windowSize);
int ReadNewGameEntry(const std::string& folder, SaveFileList* list, const std::string& name, int index,
                     int withThumbnail, CSaveFileEntry* entry);
int CreateEntryThumbnail(const SaveHeaderView& view, CSaveFileEntry* entry);
int ReadEntryThumbnail(CSaveFileEntry* entry, SaveFileList* list);
// Makes sure the entry holds its thumbnail, moving the loaded window.
int LoadEntryDetails(CSaveFileEntry* entry, SaveFileList* list);
const CSaveFileEntry& GetListEntry(SaveFileList* list, int index, int withDetails);
void ReleaseEntryTexture(CSaveFileEntry* entry);
// 1 when the entry is valid and its file still opens as a header view.
int CheckEntryFile(int index, SaveFileList* list);

// Gives the UI pictures their new-game list services (build, release,
// header check of an entry).
void ConnectNewGameListServices();
