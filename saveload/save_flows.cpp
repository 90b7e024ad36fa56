// The save/load controller's interactive flows: the exit and close prompts,
// the load and save dialogs, and the file dialog they run.
#include <memory>
#include <new>
#include <string>

#include "core/bench_state.h"
#include "core/dialog_mode.h"
#include "core/engine.h"
#include "core/folders.h"
#include "platform/system/path.h"
#include "platform/window/afxwin.h"
#include "platform/window/msgbox.h"
#include "platform/window/window.h"
#include "saveload/save_dialog.h"
#include "saveload/save_file.h"
#include "saveload/save_messages.h"
#include "sound/sound_manager.h"

namespace {

// Serves as a format that is nothing but its argument: with the word of ROW_EXIT filled in, a
// prompt's caption is that word alone.
constexpr MessagePair kPercentOne = {{"%1", "%1"}};
constexpr char kDefaultSaveName[] = "SaveData.qzd";
constexpr char kDialogFilter[] = "Tessaron Save Data Files (*.qzd)|*.qzd|All Files (*.*)|*.*||";
// OFN_NOCHANGEDIR keeps browsing from changing the process's current directory, which relative
// paths depend on. The dialog itself asks before an existing file is replaced, so the flows do not
// ask again.
constexpr DWORD kSaveFlags =
    OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_ENABLESIZING;
constexpr DWORD kOpenFlags =
    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING;

// The 25 rows of the flows' texts; rows 15 to 23 are the pipeline's.
const MessagePair* const kFlowTexts[] = {
    &kCaptionSave, &kCaptionOpen, &kFlowNew,      &kFlowClose,    &kFlowExit,   &kFlowYes,       &kFlowNo,
    &kFlowCancel,  &kPercentOne,  &kPromptClose,  &kPromptExit,   &kConfirmExit, &kPercentOne,   &kSaveCompleted,
    &kCaptionError, &kOpWrite,    &kOpRead,       &kMsgMemory,    &kMsgInternal, &kMsgDrive,     &kMsgTemp,
    &kMsgOpen,     &kMsgNotSave,  &kMsgOldOrBroken, &kMsgFileFailed,
};
// GetFlowText uses the row as a bare index, so the order of the table matters as much as its
// length. The count catches an added or dropped row but not two swapped ones; FlowRow has to
// follow such a change by hand.
static_assert(sizeof kFlowTexts / sizeof kFlowTexts[0] == 25);

enum FlowRow { ROW_SAVE = 0, ROW_OPEN = 1, ROW_CLOSE = 3, ROW_EXIT = 4, ROW_YES = 5, ROW_NO = 6, ROW_CANCEL = 7,
               ROW_PROMPT_CAPTION = 8, ROW_PROMPT_CLOSE = 9, ROW_PROMPT_EXIT = 10, ROW_CONFIRM_EXIT = 11 };

// The render dialog's dialog mode for the length of a flow.
class DialogModeScope {
public:
    DialogModeScope()
    {
        const EngineHooks& hooks = GetEngineHooks();
        entered_ = hooks.enterDialogMode && hooks.enterDialogMode(&state_, 0, 0.0f);
    }
    // Runs on each way out of a flow, so a mode that was entered is also left after a cancelled
    // dialog. Nothing is undone when the enter hook was missing or refused.
    ~DialogModeScope()
    {
        if (entered_ && GetEngineHooks().leaveDialogMode)
            GetEngineHooks().leaveDialogMode(&state_);
    }
    DialogModeScope(const DialogModeScope&) = delete;
    DialogModeScope& operator=(const DialogModeScope&) = delete;

private:
    CDialogModeState state_;
    bool entered_ = false;
};

// The busy cursor for the length of a load or a save.
class WaitCursor {
public:
    // SetCursor returns the cursor it replaces, which the destructor puts back. The flows hold
    // this object in an inner block so that the old cursor returns before a failure box opens.
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// Cuts after the last backslash and keeps it: "C:\Saves\a.qzd" gives "C:\Saves\". A path without
// one gives an empty folder, and NameOf then returns the whole path.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const char* CSaveLoad::GetFlowText(int row)
{
    return row >= 0 && row < int(sizeof kFlowTexts / sizeof kFlowTexts[0]) ? kFlowTexts[row]->Get() : nullptr;
}

const char* CSaveLoad::GetSettingsKey(int n)
{
    switch (n) {
    case 0: return "DIR";
    case 1: return "FILE";
    default: return "-- ERROR --";
    }
}

std::string CSaveLoad::GetChosenFolder() const { return FolderOf(m_strChosenPath); }
std::string CSaveLoad::GetChosenName() const { return m_strChosenPath.empty() ? "" : NameOf(m_strChosenPath); }

std::string CSaveLoad::GetInitialFolder() const
{
    // Checked again at each call, because the folder may have vanished since it was remembered.
    if (!m_strFolder.empty() && DirectoryExists(m_strFolder.c_str()))
        return m_strFolder;
    CString folder;
    return GetUserDataFolder(folder) ? std::string(static_cast<const char*>(folder)) : std::string();
}

std::string CSaveLoad::GetDefaultFileName(int saving) const
{
    if (!m_strFileName.empty())
        return m_strFileName;
    return saving ? kDefaultSaveName : "";
}

void CSaveLoad::ShowFlowFailure(const char* path, int read, int captionRow)
{
    // A text already present is the pipeline's own reason and is kept. This relies on the flows
    // clearing m_Message before each save or load; otherwise the reason of an earlier failure
    // would be shown.
    if (!m_Message.GetText())
        m_Message.SetText(kMsgFileFailed.Get(), ShownPath(path ? path : "").c_str(),
                          read ? kOpRead.Get() : kOpWrite.Get());
    m_Message.SetCaption(kCaptionError.Get(), GetFlowText(captionRow));
    m_Message.ShowMessage(MB_OK | MB_ICONEXCLAMATION, TRUE);
}

int CSaveLoad::RunFileDialog(int open)
{
    const std::string name = GetDefaultFileName(open ? 0 : 1);
    const std::string folder = GetInitialFolder();
    std::unique_ptr<CFileDialogThumbnail> dialog(new (std::nothrow) CFileDialogThumbnail(
        open ? TRUE : FALSE, "qzd", name.c_str(), open ? kOpenFlags : kSaveFlags, kDialogFilter,
        static_cast<CWnd*>(m_pOwner)));
    if (!dialog)
        return 0;
    // The dialog structure only borrows this pointer, so `folder` has to live until DoModal
    // returns. Null leaves the choice of the starting folder to the dialog.
    dialog->m_ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // Cancelling and a dialog that failed to open both end here, before the members change, so the
    // previously chosen path survives. The callers go on only with 1.
    if (dialog->DoModal() != IDOK)
        return 2;
    m_strChosenPath = static_cast<const char*>(dialog->GetPathName());
    m_strFolder = FolderOf(m_strChosenPath);
    m_strFileName = NameOf(m_strChosenPath);
    return 1;
}

int CSaveLoad::ConfirmExit()
{
    // Without a window to ask over, or when Init fails, the exit is allowed unasked; the save
    // prompts answer 0 in the same cases.
    if (!AfxGetMainWnd())
        return 1;
    if (!m_bInitialised && !Init(AfxGetMainWnd()))
        return 1;
    DialogModeScope mode;
    CMessageText box;
    box.SetCaption(GetFlowText(ROW_PROMPT_CAPTION), GetFlowText(ROW_EXIT));
    box.SetText(GetFlowText(ROW_CONFIRM_EXIT));
    if (box.ShowMessage(MB_YESNO | MB_ICONQUESTION, TRUE) != IDYES)
        return 0;
    StopAllSoundPlayers();
    return 1;
}

int CSaveLoad::ConfirmSaveBeforeExit() { return ConfirmSaveBeforeLeaving(ROW_PROMPT_EXIT, ROW_EXIT); }
int CSaveLoad::ConfirmSaveBeforeClose() { return ConfirmSaveBeforeLeaving(ROW_PROMPT_CLOSE, ROW_CLOSE); }

// One prompt for both ways of leaving: an exit passes rows 10 and 4, a close rows 9 and 3. The
// words for Yes, No and Cancel are filled into the prompt's text as its arguments.
int CSaveLoad::ConfirmSaveBeforeLeaving(int textRow, int captionRow)
{
    if (!AfxGetMainWnd())
        return 0;
    if (!m_bInitialised && !Init(AfxGetMainWnd()))
        return 0;
    DialogModeScope mode;
    CMessageText box;
    box.SetCaption(GetFlowText(ROW_PROMPT_CAPTION), GetFlowText(captionRow));
    box.SetText(GetFlowText(textRow), GetFlowText(ROW_YES), GetFlowText(ROW_NO), GetFlowText(ROW_CANCEL));
    switch (box.ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, TRUE)) {
    case IDYES: {
        // A cancelled file dialog counts as cancelling the whole prompt, so the caller does not
        // leave with the world unsaved.
        if (RunFileDialog(0) != 1)
            return 0;
        StopAllSoundPlayers();
        m_Message.ClearText();
        int result = 0;
        {
            WaitCursor wait;
            result = SaveToFile(m_strChosenPath.c_str());
        }
        if (!result)
            ShowFlowFailure(m_strChosenPath.c_str(), 0, captionRow);
        return result;
    }
    case IDNO: StopAllSoundPlayers(); return 1;
    default: return 0;
    }
}

int CSaveLoad::LoadWithDialog(BenchResultPanelHolder*, int doLoad, std::string* outPath)
{
    if (!AfxGetMainWnd())
        return 0;
    if (!m_bInitialised && !Init(AfxGetMainWnd()))
        return 0;
    DialogModeScope mode;
    if (RunFileDialog(1) != 1)
        return 0;
    StopAllSoundPlayers();
    m_Message.ClearText();
    int result = 0;
    {
        WaitCursor wait;
        // With doLoad 0 this only validates the file and the world stays as it is.
        result = Load(m_strChosenPath.c_str(), doLoad);
    }
    if (!result) {
        ShowFlowFailure(m_strChosenPath.c_str(), 1, ROW_OPEN);
        return 0;
    }
    if (outPath)
        *outPath = m_strChosenPath;
    // Sound comes back only after a real load, not after a mere check, and not while the title or
    // result mode is on.
    if (doLoad && g_bTitleResultMode == 0)
        FadeSoundInAfterLoad();
    return result;
}

int CSaveLoad::SaveWithDialog(BenchResultPanelHolder*, int useLastPath, std::string* outPath)
{
    if (!AfxGetMainWnd())
        return 0;
    if (!m_bInitialised && !Init(AfxGetMainWnd()))
        return 0;
    DialogModeScope mode;
    // The dialog is skipped only when the last path is asked for and one exists: useLastPath 1
    // with an empty m_strChosenPath still opens it. Unlike the prompts before leaving, this flow
    // does not stop the sound players.
    if (!(useLastPath && !m_strChosenPath.empty()) && RunFileDialog(0) != 1)
        return 0;
    m_Message.ClearText();
    int result = 0;
    {
        WaitCursor wait;
        result = SaveToFile(m_strChosenPath.c_str());
    }
    if (!result) {
        ShowFlowFailure(m_strChosenPath.c_str(), 0, ROW_SAVE);
        return 0;
    }
    if (outPath)
        *outPath = m_strChosenPath;
    return result;
}
