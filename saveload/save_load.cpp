// The save/load controller's flows.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/folders.h"
#include "core/profile.h"
#include "platform/window/afxwin.h"
#include "platform/system/file.h"
#include "platform/window/msgbox.h"
#include "platform/system/path.h"
#include "saveload/save_file.h"
#include "saveload/save_messages.h"
#include "sound/sound_manager.h"
#include "world/scenario_identity.h"

std::atomic<int32_t> g_nPendingLoadSound{0};

void RunPendingLoadSound()
{
    const int32_t requests = g_nPendingLoadSound.exchange(0, std::memory_order_acquire);
    if (requests & LOAD_SOUND_STOP) StopAllSoundPlayers();
    if (requests & LOAD_SOUND_FADE_IN) FadeSoundInAfterLoad();
}

namespace {

// The fixed name of the working file: 32 hexadecimal digits. It lives in
// the program's folder inside the user's own data folder, so that two users
// running the same installation never share it.
constexpr char kWorkingFileName[] = "7d3f9a2c41e84b6b9c05d1e2f8a36b40.qzd";
constexpr char kWorkingFolder[] = "TessaronBench";
constexpr char kKeyFolder[] = "DIR";
constexpr char kKeyFile[] = "FILE";

// While the loader thread runs, the main thread touches no world object, so
// a load then runs on the loader thread: its sound work waits for the main
// thread. On the main thread it happens at once, before anything the caller
// starts next (the title card's music).
void AskLoadSound(int32_t request)
{
    g_nPendingLoadSound.fetch_or(request, std::memory_order_release);
    if (!g_bLoaderRunning.load(std::memory_order_acquire)) RunPendingLoadSound();
}

}  // namespace

BOOL MakeTempSaveName(std::string* out, const char* target)
{
    if (!out || !target) return FALSE;
    const char* slash = std::strrchr(target, '\\');
    if (!slash) return FALSE;
    GUID g{};
    if (FAILED(CoCreateGuid(&g))) return FALSE;
    char name[40];
    std::snprintf(name, sizeof name, "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x.%02x", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    *out = std::string(target, size_t(slash - target) + 1) + name;
    return TRUE;
}

int SetFileAttributeBits(const char* path, int readOnly, int hidden)
{
    CFileStatus status;
    if (!path || !CFile::GetStatus(path, status)) return 0;
    status.m_attribute = BYTE(readOnly ? (status.m_attribute | 0x01) : (status.m_attribute & ~0x01));
    status.m_attribute = BYTE(hidden ? (status.m_attribute | 0x02) : (status.m_attribute & ~0x02));
    return CFile::SetStatus(path, status) ? 1 : 0;
}

BOOL GetWorkingFilePath(std::string* path)
{
    char base[MAX_PATH];
    if (!path || FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        return FALSE;
    std::string folder = std::string(base) + '\\' + kWorkingFolder + '\\';
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
    *path = folder + kWorkingFileName;
    return TRUE;
}

void DeleteWorkingFile()
{
    std::string path;
    if (!GetWorkingFilePath(&path)) return;
    SetFileAttributeBits(path.c_str(), 0, 1);
    DeleteFileA(path.c_str());
}

BOOL CSaveLoad::Init(void* ownerWindow)
{
    CSettingsFile settings;
    CString folder = settings.GetString(SETTINGS_SAVE_LOAD, kKeyFolder, "");
    CString name = settings.GetString(SETTINGS_SAVE_LOAD, kKeyFile, "");
    m_strFolder = NormalizeFolderPath(folder) ? static_cast<const char*>(folder) : "";
    m_strFileName = NormalizeFileName(name) ? static_cast<const char*>(name) : "";
    m_strChosenPath.clear();
    m_pOwner = ownerWindow;
    m_bInitialised = 1;
    return TRUE;
}

void CSaveLoad::Shutdown()
{
    if (!m_strChosenPath.empty()) {
        const size_t slash = m_strChosenPath.rfind('\\');
        const std::string folder = slash == std::string::npos ? "" : m_strChosenPath.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? m_strChosenPath : m_strChosenPath.substr(slash + 1);
        CSettingsFile settings;
        settings.WriteString(SETTINGS_SAVE_LOAD, kKeyFolder, folder.c_str());
        settings.WriteString(SETTINGS_SAVE_LOAD, kKeyFile, name.c_str());
    }
    m_strFolder.clear();
    m_strFileName.clear();
    m_strChosenPath.clear();
    m_bInitialised = 0;
    m_pOwner = nullptr;
}

int CSaveLoad::LoadWithMessage(BenchResultPanelHolder*, const char* path, int showErrors)
{
    if (!path) return 0;
    if (!m_bInitialised && !Init(AfxGetMainWnd())) return 0;
    // The sound players stop with the next sound update on the main thread:
    // this may run on the loader thread.
    AskLoadSound(LOAD_SOUND_STOP);
    m_Message.ClearText();
    const int result = Load(path, 1);
    // An emptied world is refreshed as a loaded one: nothing derived from
    // the world before it stays on show.
    if (m_bWorldCleared && GetEngineHooks().refreshWorldAfterLoad) GetEngineHooks().refreshWorldAfterLoad();
    if (result && g_bTitleResultMode == 0) AskLoadSound(LOAD_SOUND_FADE_IN);
    if (!result && showErrors) ShowFlowFailure(path, 1, 1);
    return result;
}

int CSaveLoad::SaveWithMessage(BenchResultPanelHolder*, const char* path, int showErrors)
{
    if (!path) return 0;
    if (!m_bInitialised && !Init(AfxGetMainWnd())) return 0;
    m_Message.ClearText();
    const int result = SaveToFile(path);
    if (!result && showErrors) ShowFlowFailure(path, 0, 0);
    return result;
}

int CSaveLoad::SaveToFile(const char* target)
{
    std::string temp;
    if (!MakeTempSaveName(&temp, target)) return 0;
    if (!Save(temp.c_str())) return 0;
    if (!MoveFileExA(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        m_Message.SetText(kMsgOpen.Get(), ShownPath(target).c_str());
        return 0;
    }
    return 1;
}

void CSaveLoad::RequestPlainTitle(const char* path)
{
    g_strLoadPath = path ? path : "";
    g_bMeasurePaused = 1;
    g_bTitlePending = 1;
    g_bTitleResultMode = 0;
    g_bResultsPending = 1;
}

int CSaveLoad::SaveWorkingState(BenchResultPanelHolder* holder)
{
    std::string path;
    if (!GetWorkingFilePath(&path)) return 0;
    SetFileAttributeBits(path.c_str(), 0, 1);
    if (!SaveWithMessage(holder, path.c_str(), 0)) return 0;
    return SetFileAttributeBits(path.c_str(), 1, 1);
}

int CSaveLoad::RestoreWorkingState(BenchResultPanelHolder* holder)
{
    std::string path;
    if (!GetWorkingFilePath(&path)) return 0;
    const int result = LoadWithMessage(holder, path.c_str(), 0);
    // The file goes whatever the load gave: after a failed restore the
    // controller forgets that a state was saved, so nothing would ever read
    // it again, and a hidden copy of the world would stay behind.
    DeleteWorkingFile();
    return result;
}

void ConnectWorkingFileHooks()
{
    EngineHooks& hooks = GetEngineHooks();
    hooks.saveWorkingState = []() -> BOOL {
        return g_pSaveLoad && g_pSaveLoad->SaveWorkingState(g_BenchResultPanel) ? TRUE : FALSE;
    };
    hooks.restoreWorkingState = []() -> BOOL {
        return g_pSaveLoad && g_pSaveLoad->RestoreWorkingState(g_BenchResultPanel) ? TRUE : FALSE;
    };
}
