/*
 * Turns the save files of the new-game folder into a list of entries and keeps thumbnail textures
 * for a sliding window of them. BuildNewGameList gets the file names, FillNewGameList makes the
 * entries in that order, and GetListEntry hands them out, letting LoadEntryDetails move the window
 * on request. A usable entry's m_iIndex is its position in m_Entries, which the window arithmetic
 * relies on; -1 marks an unusable one.
 */
#include "saveload/file_lists.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "core/folders.h"
#include "graphics/d3d_device.h"
#include "graphics/ui_pictures.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "saveload/save_header.h"

CSaveFileEntry g_DefaultSaveFileEntry;
SaveFileList g_NewGameList;

// The pool orders by text, not by pointer, so equal strings give the same object, and its own
// reference keeps each text until the program ends. The statics are created at first use, so
// global entries can call this while they are being constructed.
SharedText InternString(const std::string& text)
{
    struct Less {
        using is_transparent = void;
        bool operator()(const SharedText& a, const SharedText& b) const { return *a < *b; }
        bool operator()(const SharedText& a, const std::string& b) const { return *a < b; }
        bool operator()(const std::string& a, const SharedText& b) const { return a < *b; }
    };
    static std::mutex lock;
    static std::set<SharedText, Less> pool;
    std::lock_guard<std::mutex> guard(lock);
    auto it = pool.find(text);
    if (it != pool.end()) return *it;
    return *pool.insert(std::make_shared<const std::string>(text)).first;
}

CSaveFileEntry::CSaveFileEntry()
    : m_Folder(InternString("")),
      m_FileName(InternString("")),
      m_GameName(InternString("")),
      m_CityName(InternString("")),
      m_Description(InternString(""))
{
}

CSaveFileEntry::CSaveFileEntry(const CSaveFileEntry& other) { *this = other; }

// Each entry owns one reference to its texture: the target takes a new one and gives up its old
// one before the pointer is overwritten. The copy constructor also comes through here, with
// m_pThumbnail still null, so it releases nothing.
CSaveFileEntry& CSaveFileEntry::operator=(const CSaveFileEntry& other)
{
    if (this == &other) return *this;
    if (other.m_pThumbnail) other.m_pThumbnail->AddRef();
    if (m_pThumbnail) m_pThumbnail->Release();
    m_iIndex = other.m_iIndex;
    m_Folder = other.m_Folder;
    m_FileName = other.m_FileName;
    m_iScenarioNumber = other.m_iScenarioNumber;
    m_iNewGameFlag = other.m_iNewGameFlag;
    m_GameName = other.m_GameName;
    m_CityName = other.m_CityName;
    m_Description = other.m_Description;
    m_pThumbnail = other.m_pThumbnail;
    return *this;
}

CSaveFileEntry::~CSaveFileEntry() { ReleaseEntryTexture(this); }

IDirect3DTexture9* CSaveFileEntry::GetThumbnail() const
{
    if (m_pThumbnail) m_pThumbnail->AddRef();
    return m_pThumbnail;
}

void SaveFileList::Clear()
{
    // Destroying the entries releases their textures.
    m_Entries.clear();
    m_bBuilt = 0;
    m_iWindowStart = m_iWindowEnd = m_iWindowSize = -1;
}

void ReleaseEntryTexture(CSaveFileEntry* entry)
{
    if (entry && entry->m_pThumbnail) {
        entry->m_pThumbnail->Release();
        entry->m_pThumbnail = nullptr;
    }
}

int CreateEntryThumbnail(const SaveHeaderView& view, CSaveFileEntry* entry)
{
    IDirect3DDevice9* dev = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    if (!dev || !entry || !view.GetTgaImage()) return 0;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(dev, view.GetTgaImage(), SAVE_TGA_IMAGE_BYTES, D3DX_DEFAULT,
                                                   D3DX_DEFAULT, 1, 0, g_pD3DDevice->m_DefaultTextureFormat,
                                                   D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                   &texture)))
        return 0;
    // The old texture goes only once the new one exists, so a failed creation leaves the entry as
    // it was.
    ReleaseEntryTexture(entry);
    entry->m_pThumbnail = texture;
    return 1;
}

// Returns 0 both for a file that does not open and for one whose new-game flag is 0, before the
// entry is touched; FillNewGameList opens the file again to tell them apart. A missing thumbnail
// does not fail the entry.
int ReadNewGameEntry(const std::string& folder, SaveFileList*, const std::string& name, int index, int withThumbnail,
                     CSaveFileEntry* entry)
{
    SaveHeaderView view;
    const std::string path = folder + name;
    if (!OpenHeaderView(path.c_str(), &view) || view.GetNewGameFlag() == 0) return 0;
    entry->m_iIndex = index;
    entry->m_Folder = InternString(folder);
    entry->m_FileName = InternString(name);
    entry->m_iScenarioNumber = view.GetScenarioNumber();
    entry->m_iNewGameFlag = view.GetNewGameFlag();
    entry->m_GameName = InternString(view.GetText(1));
    entry->m_CityName = InternString(view.GetText(2));
    entry->m_Description = InternString(view.GetText(4));
    if (withThumbnail) CreateEntryThumbnail(view, entry);
    return 1;
}

int BuildNewGameList(SaveFileList* list, int windowSize)
{
    if (!list || windowSize < 1) return 0;
    CString folder;
    std::vector<CString> names;
    if (!EnumNewGameFiles(folder, names) && names.empty()) return 0;
    std::string base = static_cast<const char*>(folder);
    if (!base.empty() && base.back() != '\\') base += '\\';
    std::vector<std::string> files;
    for (const CString& name : names) files.emplace_back(static_cast<const char*>(name));
    FillNewGameList(list, base, files, windowSize);
    return 1;
}

void FillNewGameList(SaveFileList* list, const std::string& folder, const std::vector<std::string>& names,
                     int windowSize)
{
    std::vector<CSaveFileEntry> entries;
    for (const std::string& name : names) {
        CSaveFileEntry entry;
        // The index is the position the entry will get, so left-out files make no gap but unusable
        // ones count. For a new game, an unreadable file, an ordinary save and another new game,
        // the indices are 0, -1, none and 2.
        const int n = int(entries.size());
        if (ReadNewGameEntry(folder, list, name, n, n < windowSize ? 1 : 0, &entry)) {
            entries.push_back(entry);
        } else {
            // A file that cannot be read as a save file keeps its place as an
            // unusable entry, so that loading it reports it by name; a save
            // file that is no new-game file is not listed.
            SaveHeaderView view;
            if (!OpenHeaderView((folder + name).c_str(), &view)) {
                CSaveFileEntry unusable;
                unusable.m_Folder = InternString(folder);
                unusable.m_FileName = InternString(name);
                entries.push_back(unusable);
            }
        }
    }
    list->m_Entries = std::move(entries);
    list->m_iWindowStart = 0;
    // The end is exclusive: three entries with a window of 4 give [0, 3).
    list->m_iWindowEnd = std::min(list->GetCount(), windowSize);
    list->m_iWindowSize = windowSize;
    list->m_bBuilt = 1;
}

int ReadEntryThumbnail(CSaveFileEntry* entry, SaveFileList*)
{
    SaveHeaderView view;
    if (!entry || !OpenHeaderView(entry->GetPath().c_str(), &view)) return 0;
    return CreateEntryThumbnail(view, entry);
}

// Moves the window just far enough to cover the entry, releasing what falls out and reading only
// what comes in. With 10 entries, size 4 and window [0, 4), entry 6 releases 0 to 2, loads 4 to 6
// and gives [3, 7); entry 1 then releases 5 and 6, loads 1 and 2 and gives [1, 5). A result of 1
// does not promise a thumbnail, since failed reads are ignored.
int LoadEntryDetails(CSaveFileEntry* entry, SaveFileList* list)
{
    if (!entry || entry->m_iIndex < 0) return 0;
    if (!list || list->m_iWindowSize < 1) return 1;
    const int i = entry->m_iIndex, n = list->GetCount(), w = list->m_iWindowSize;
    int& s = list->m_iWindowStart;
    int& e = list->m_iWindowEnd;
    if (i >= s && i < e) return 1;
    auto release = [&](int from, int to) {
        for (int k = std::max(from, 0); k < std::min(to, n); ++k) ReleaseEntryTexture(&list->m_Entries[size_t(k)]);
    };
    auto load = [&](int from, int to) {
        for (int k = std::max(from, 0); k < std::min(to, n); ++k) ReadEntryThumbnail(&list->m_Entries[size_t(k)], list);
    };
    if (i < s) {
        const int m = i + w < n ? i + w : n;
        release(std::max(m, s), e);
        load(i, std::min(m, s));
        s = i;
        e = m;
    } else {
        const int m = i + 1;
        const int t = m - w > 0 ? m - w : 0;
        release(s, std::min(t, e));
        load(std::max(t, e), m);
        s = t;
        e = m;
    }
    return 1;
}

// The reference points into m_Entries, so it must not be kept across a rebuild or Clear. A bad
// index gives the default entry, whose index of -1 makes CheckEntryFile answer 0.
const CSaveFileEntry& GetListEntry(SaveFileList* list, int index, int withDetails)
{
    if (!list || index < 0 || index >= list->GetCount()) return g_DefaultSaveFileEntry;
    CSaveFileEntry& entry = list->m_Entries[size_t(index)];
    if (withDetails) LoadEntryDetails(&entry, list);
    return entry;
}

int CheckEntryFile(int index, SaveFileList* list)
{
    const CSaveFileEntry& entry = GetListEntry(list, index, 0);
    if (!entry.HasValidIndex()) return 0;
    SaveHeaderView view;
    return OpenHeaderView(entry.GetPath().c_str(), &view);
}

void ConnectNewGameListServices()
{
    // A failed build leaves the earlier list in place, and its count is what the caller then gets.
    g_UiPictureServices.refreshNewGameList = [] {
        BuildNewGameList(&g_NewGameList, NEW_GAME_LIST_WINDOW);
        return g_NewGameList.GetCount();
    };
    g_UiPictureServices.releaseNewGameList = [] { g_NewGameList.Clear(); };
    g_UiPictureServices.newGameEntryHeaderCheck = [](int index) -> BOOL {
        return CheckEntryFile(index, &g_NewGameList) ? TRUE : FALSE;
    };
}
