// The save file: one block container with 25 sections that together hold
// the whole world state, and the header block with its thumbnail in the
// container's caller area. Scenario files, save files and the hidden working
// file are all of this kind. Section 0 is the identification line; 1 to 4
// are the game-state chunks, written from and read into their owners' field
// tables; every other section belongs to the object that owns its data,
// which lays it out through a size, a writer and a reader of its own.
// Every section is stored zlib-compressed (level 9) unless compression does
// not shrink it, in which case it is stored raw.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chunk_fields.h"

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
    // The section's bytes as they lie in the owner's memory, for a section
    // that is one block of it as it stands (null: `write` fills a copy). A
    // save compresses such a section from where it lies.
    const BYTE* (*block)(uint64_t size) = nullptr;
    // Where a load may inflate the section straight in, for a section whose
    // `read` takes that memory itself as its data (null: a copy first).
    // Until `read` has checked them the owner holds the file's bytes, so a
    // load uses it only where it can put the whole world back.
    BYTE* (*target)(uint64_t size) = nullptr;
    // Empties the owner's part of the world without reading what it holds
    // (null: the part keeps what it holds, which its reader checked). A load
    // that can neither take its file nor put the world back leaves the
    // world empty this way.
    void (*clear)() = nullptr;
};
// The owner table; owners above this folder put their entries in when they
// are made.
SaveSectionOwner& GetSaveSectionOwner(int index);
// The section's bytes as they lie in its owner's memory; null when the
// section has no such block (its writer fills a copy).
const BYTE* GetSaveSectionBlock(int index, uint64_t size);
// Where a load may inflate the section straight in; null when it has no
// such place.
BYTE* GetSaveSectionTarget(int index, uint64_t size);

// Every owner's part of the world emptied, in the sections' order: the
// cells before the traffic that is rebuilt from them.
void ClearSaveSections();

// Chunks 2 to 4 are written from and read into their owners' field tables
// (core/chunk_fields.h); the windows above this folder hand theirs in here
// when they are made (null: no windows).
void SetWindowChunkFields(const ChunkFieldTable* table);
// Every table of chunks 2 to 4 in the order the save code walks them: the
// save code's own kept fields first, then the owners'.
std::vector<const ChunkFieldTable*> GetSharedChunkTables();
// The save code's own table of chunks 2 to 4: the reserved fields and the
// fields without an owner in this program, kept as the last load read them.
const ChunkFieldTable& GetKeptChunkFields();
// Zeroes the reserved fields and the fields without an owner that a load
// keeps as read, the tails of sections 5 to 8 among them: a scenario start
// begins with none.
void ClearKeptChunkFields();
// Sections 5 to 8 end with reserved bytes (the last 32; the last 16 of
// section 5) that the save code keeps: a load takes them from the file and
// the next save writes them back over the owner's zeros. `size` is the
// whole section's.
constexpr int SAVE_TAIL_SECTIONS = 4;
constexpr size_t SAVE_TAIL_BYTES = 32;
constexpr size_t SAVE_STOCK_TAIL_BYTES = 16;
void PutKeptSectionTail(int section, BYTE* dest, uint64_t size);
void TakeKeptSectionTail(int section, const BYTE* src, uint64_t size);

BOOL GetSaveSectionSize(int index, uint64_t* size);
BOOL WriteSaveSection(int index, BYTE* dest, uint64_t size);
// Index 0 and indexes above 24 answer 1 without reading.
BOOL ReadSaveSection(int index, const BYTE* data, uint64_t size);

// The identification line of section 0.
const char* GetFileIdText();

struct BenchResultPanelHolder;

// The engine's save/load object: the remembered folder and file name of the
// save dialog (settings "SAVE LOAD", keys "DIR" and "FILE"), the chosen path,
// the message of the last failure, and the flows the program calls: loading
// a scenario quietly, saving safely through a temporary name, and keeping
// the running world across a device reset in the hidden working file.
class CSaveLoad {
public:
    CSaveLoad() = default;
    virtual ~CSaveLoad() = default;

    // Reads the remembered folder (kept only when it exists) and file name
    // (kept only when it is a valid name); FALSE only when memory runs out.
    BOOL Init(void* ownerWindow);
    // Writes the chosen path's folder and name back when one was chosen.
    void Shutdown();
    int LoadWithMessage(BenchResultPanelHolder* holder, const char* path, int showErrors);
    int LoadQuiet(BenchResultPanelHolder* holder, const char* path) { return LoadWithMessage(holder, path, 0); }
    int SaveWithMessage(BenchResultPanelHolder* holder, const char* path, int showErrors);
    // A complete file written under a temporary name in the target's folder
    // and moved over the target.
    int SaveToFile(const char* target);
    // Asks for the plain title card over `path`: measurement off, the card
    // to open in its plain form and load that file.
    static void RequestPlainTitle(const char* path);
    // The running world into the hidden working file, and back.
    int SaveWorkingState(BenchResultPanelHolder* holder);
    int RestoreWorkingState(BenchResultPanelHolder* holder);

    // The interactive flows of a player: message boxes and the file dialog
    // over the Direct3D view in dialog mode. Each needs the main window.
    // 1 when the program may end (every sound player stopped), else 0.
    int ConfirmExit();
    // Yes: the save dialog, then 1 when the file was saved (0 when the
    // dialog was cancelled or the save failed, with a box); No: every
    // sound player stopped, 1; Cancel: 0.
    int ConfirmSaveBeforeExit();
    int ConfirmSaveBeforeClose();
    // The open dialog, then the chosen file loaded (doLoad set) or only
    // checked; its path to `outPath` when that worked. 0 when cancelled.
    int LoadWithDialog(BenchResultPanelHolder* holder, int doLoad, std::string* outPath);
    // The save dialog (or the last chosen path again with useLastPath), then
    // the file saved; its path to `outPath` when that worked.
    int SaveWithDialog(BenchResultPanelHolder* holder, int useLastPath, std::string* outPath);
    // 1 with the chosen path, its folder and name kept; 2 when the dialog
    // was cancelled or could not be made; 0 when memory ran out.
    int RunFileDialog(int open);

    // The chosen path's folder (with its backslash) and name; empty when
    // none was chosen.
    std::string GetChosenFolder() const;
    std::string GetChosenName() const;
    // Where the dialog starts: the remembered folder, else the user data
    // folder; the name it offers: the remembered one, else "SaveData.qzd"
    // when saving and nothing when opening.
    std::string GetInitialFolder() const;
    std::string GetDefaultFileName(int saving) const;
    // Row 0..24 of the flows' texts in the current language; null outside.
    static const char* GetFlowText(int row);
    // 0 "DIR", 1 "FILE", else "-- ERROR --".
    static const char* GetSettingsKey(int n);

    int32_t m_bInitialised = 0;
    void* m_pOwner = nullptr;
    std::string m_strFolder;
    std::string m_strFileName;
    std::string m_strChosenPath;

    // Writes the whole world to `path`; 1, or 0 with the message set and no
    // file left behind.
    int Save(const char* path);
    // Validates the file; with doLoad reads every section into the world.
    // A file that fails on any section leaves the world as it was: the
    // world is kept in a temporary snapshot first and put back. When it
    // cannot be put back (no snapshot could be kept, or reading it back
    // failed as well) the world is emptied instead, since its sections may
    // hold a refused file's bytes: 0, with m_bWorldCleared set and the
    // message saying so.
    int Load(const char* path, int doLoad);
    // Set by a load that failed and left the world empty; cleared by every
    // load.
    int m_bWorldCleared = 0;

    CMessageText m_Message;
    // Level 9 for files; the snapshot of a load takes a faster level.
    int m_iCompression = 9;
    // Off for the snapshot: no thumbnail.
    int m_bThumbnail = 1;

private:
    // `restorable`: the caller puts the whole world back when this fails,
    // so a section may be inflated straight into its owner's memory.
    int LoadSections(const char* path, bool restorable);
    // The prompt with text row `textRow`, caption row `captionRow`, then the
    // save it asks for; `captionRow` also names a failed save.
    int ConfirmSaveBeforeLeaving(int textRow, int captionRow);
    // Shows the failure box of a flow: the message of the pipeline (or row
    // 24 with the path and the operation), caption "%1 Error" with the word
    // of row `captionRow`.
    void ShowFlowFailure(const char* path, int read, int captionRow);
};

// The target's folder (with its backslash), 30 hexadecimal digits of a new
// GUID, a dot and 2 more; FALSE for a target without a folder.
BOOL MakeTempSaveName(std::string* out, const char* target);
// Sets or clears the read-only and hidden attributes; 0 without the file.
int SetFileAttributeBits(const char* path, int readOnly, int hidden);
// The hidden working file in the user's own data folder; FALSE without one.
BOOL GetWorkingFilePath(std::string* path);
void DeleteWorkingFile();
// Gives the engine controller the working-file save and restore of the
// save/load object in the pointer table.
void ConnectWorkingFileHooks();
// The sound work of a load: every player stopped before it, players 1 to 6
// faded in after a successful one outside the title card. A load may run on
// the loader thread, so it only asks; the main thread's next sound update
// carries the requests out (RunPendingLoadSound), the stop first.
enum : int32_t { LOAD_SOUND_STOP = 1, LOAD_SOUND_FADE_IN = 2 };
extern std::atomic<int32_t> g_nPendingLoadSound;
void RunPendingLoadSound();

// The internal-error lines of the pipelines.
constexpr int SAVE_LINE_SECTION_SIZE = 844;
constexpr int SAVE_LINE_SECTION_WRITE = 887;
constexpr int SAVE_LINE_COMPRESS = 904;
constexpr int SAVE_LINE_UNCOMPRESS = 1305;
