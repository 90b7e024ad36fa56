/*
 * Runs the open and save file dialogs as one blocking call. RunFileDialog checks the caller's
 * structure, makes the dialog window and, for a template or a hook, a child window, then calls the
 * driver once and writes the result back. The driver works through the PlatformFileDialog*
 * functions, which act on the DialogState kept per window in g_dialogs; selections, folder changes
 * and OK are reported to the child through Notify. A button or WM_CLOSE only sets flags, which
 * RunFileDialog acts on after the driver returns.
 */
#include "platform/window/commdlg.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/window/dialog_controls.h"
#include "platform/gdi/gdi.h"
#include "platform/window/msgbox.h"
#include "platform/system/path.h"
#include "platform/window/window.h"

namespace {

constexpr char kDialogClass[] = "PlatformFileDialog";
constexpr char kChildClass[] = "PlatformFileDialogChild";
// The file list area above the child template, in pixels.
constexpr int kListWidth = 560;
constexpr int kListHeight = 330;

struct DialogState {
    // The caller's own structure, not a copy: flags a hook changes during the run count in later
    // checks.
    OPENFILENAMEA* ofn = nullptr;
    bool open = true;
    std::string folder;  // with its final backslash
    std::string name;
    HWND child = nullptr;
    // Once set, Find no longer returns the dialog, so selecting, pressing and help requests are
    // refused while the window still exists.
    bool ended = false;
    bool chosen = false;
    int helpShown = 0;
};

// Map nodes do not move, so a DialogState reference stays valid when a hook or driver opens a
// second dialog.
std::map<HWND, DialogState> g_dialogs;
FileDialogDriver g_driver = nullptr;
DWORD g_lastError = 0;

DialogState* Find(HWND dialog)
{
    auto it = g_dialogs.find(dialog);
    return it == g_dialogs.end() || it->second.ended ? nullptr : &it->second;
}

std::string Path(const DialogState& d) { return d.folder + d.name; }

// Copies text into a caller's buffer of `size` bytes; the size it needs.
LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer)
{
    // Copies the whole text or nothing: "a.txt" needs a size of at least 6, and the answer is 6
    // either way, so a caller can ask with a null buffer first.
    if (buffer && size > text.size()) {
        std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
    }
    return static_cast<LRESULT>(text.size() + 1);
}

LRESULT Notify(DialogState& d, HWND dialog, UINT code)
{
    // Without a child there is nobody to refuse, so the answer 0 lets CDN_FILEOK pass.
    if (!d.child)
        return 0;
    // The hook gets a local copy of the path, valid until SendMessageA returns; writing to it does
    // not change the dialog.
    std::string file = Path(d);
    OFNOTIFYA n{{dialog, 0, code}, d.ofn, file.data()};
    return SendMessageA(d.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages sent during CreateWindowExA come before RunFileDialog has added the state, so they
    // take the default handling.
    auto it = g_dialogs.find(hwnd);
    if (it != g_dialogs.end()) {
        DialogState& d = it->second;
        switch (msg) {
        case CDM_GETFILEPATH: return CopyOut(Path(d), wParam, lParam);
        case CDM_GETFOLDERPATH: return CopyOut(d.folder, wParam, lParam);
        case CDM_GETSPEC: return CopyOut(d.name, wParam, lParam);
        case WM_HELP: ++d.helpShown; return TRUE;
        // Returns without the default handling, which would destroy the window under the driver;
        // RunFileDialog destroys it later.
        case WM_CLOSE: d.ended = true; return 0;
        default: break;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The child dialog: the hook first, then the default handling.
LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND dialog = GetParent(hwnd);
    auto it = g_dialogs.find(dialog);
    if (it != g_dialogs.end() && it->second.ofn && (it->second.ofn->Flags & OFN_ENABLEHOOK) && it->second.ofn->lpfnHook) {
        if (const UINT_PTR handled = it->second.ofn->lpfnHook(hwnd, msg, wParam, lParam))
            return static_cast<LRESULT>(handled);
    }
    // A help request nobody answered goes on to the dialog.
    if (msg == WM_HELP && dialog)
        return SendMessageA(dialog, WM_HELP, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

BOOL RegisterClasses()
{
    static BOOL registered = FALSE;
    if (registered)
        return TRUE;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DialogProc;
    wc.lpszClassName = kDialogClass;
    WNDCLASSA child{};
    child.lpfnWndProc = &ChildProc;
    child.lpszClassName = kChildClass;
    registered = RegisterClassA(&wc) && RegisterClassA(&child) && PlatformRegisterStaticClass();
    return registered;
}

bool IsBoxAnswer(HWND owner, const std::string& text, const char* caption, UINT type, int wanted)
{
    return MessageBoxA(owner, text.c_str(), caption, type) == wanted;
}

// The checks of OK; true when the path may be taken.
bool AcceptPath(HWND dialog, DialogState& d)
{
    const OPENFILENAMEA& o = *d.ofn;
    const char* caption = o.lpstrTitle ? o.lpstrTitle : (d.open ? "Open" : "Save As");
    // An empty name is refused without a box.
    if (d.name.empty())
        return false;
    // A dot anywhere counts as an extension: with "txt" as the default, "notes" becomes
    // "notes.txt" but "v1.2" stays. The longer name is kept in the state even if a later check
    // refuses it.
    if (o.lpstrDefExt && *o.lpstrDefExt && d.name.find('.') == std::string::npos)
        d.name += std::string(".") + o.lpstrDefExt;
    const std::string path = Path(d);
    const std::string shown = ShownPath(path);  // as the person at the box knows it
    const DWORD folder = GetFileAttributesA(d.folder.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it needs its own test
    // before that bit means anything.
    if ((o.Flags & OFN_PATHMUSTEXIST) && (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))) {
        MessageBoxA(dialog, (shown + "\nThe path does not exist.").c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const DWORD file = GetFileAttributesA(path.c_str());
    // A directory of that name does not count as an existing file.
    const bool exists = file != INVALID_FILE_ATTRIBUTES && !(file & FILE_ATTRIBUTE_DIRECTORY);
    if ((o.Flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxA(dialog, (shown + "\nFile not found.").c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if ((o.Flags & OFN_NOREADONLYRETURN) && exists && (file & FILE_ATTRIBUTE_READONLY)) {
        MessageBoxA(dialog, (shown + "\nThis file is set to read-only.").c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The tests run left to right, so the question appears only when saving over an existing file;
    // No is the default button.
    if (!d.open && (o.Flags & OFN_OVERWRITEPROMPT) && exists &&
        !IsBoxAnswer(dialog, shown + " already exists.\nDo you want to replace it?", caption,
                     MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, IDYES))
        return false;
    // The hook is asked last, about a path that has passed the checks above and already carries
    // the default extension.
    return Notify(d, dialog, CDN_FILEOK) == 0;
}

BOOL RunFileDialog(OPENFILENAMEA* ofn, bool open)
{
    g_lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    const DialogTemplate* templ = nullptr;
    // Looked up before any window is made, so a missing template needs no cleanup.
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        templ = FindDialogTemplate(ofn->hInstance, ofn->lpTemplateName);
        if (!templ) {
            g_lastError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
    }
    if (!RegisterClasses()) {
        g_lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    // The starting folder and name.
    std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    const size_t slash = initial.find_last_of('\\');
    std::string folder;
    // lpstrInitialDir wins over a folder in lpstrFile, whose name part is still used below; the
    // current directory comes last.
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        folder = ofn->lpstrInitialDir;
    } else if (slash != std::string::npos) {
        folder = initial.substr(0, slash + 1);
    } else {
        char current[MAX_PATH];
        // An answer of MAX_PATH or more is the size needed, not a length, and the buffer then
        // holds no usable path.
        const DWORD n = GetCurrentDirectoryA(MAX_PATH, current);
        folder = n > 0 && n < MAX_PATH ? current : "";
    }
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';

    PlatformUseWindowDCs();
    HWND owner = IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : nullptr;
    const char* title = ofn->lpstrTitle ? ofn->lpstrTitle : (open ? "Open" : "Save As");
    HWND dialog = CreateWindowExA(0, kDialogClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                                  CW_USEDEFAULT, kListWidth, kListHeight + 200, owner, nullptr, nullptr, nullptr);
    if (!dialog) {
        g_lastError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    DialogState& d = g_dialogs[dialog];
    // Set before the child is created, since ChildProc reads ofn to pass the hook any message that
    // arrives during creation.
    d.ofn = ofn;
    d.open = open;
    d.folder = folder;
    d.name = slash == std::string::npos ? initial : initial.substr(slash + 1);
    // A hook without a template still gets a child, of size zero, as the window its messages are
    // sent to.
    if (templ || (ofn->Flags & OFN_ENABLEHOOK)) {
        RECT size{0, 0, templ ? templ->cx : 0, templ ? templ->cy : 0};
        d.child = CreateWindowExA(0, kChildClass, "", WS_CHILD | WS_VISIBLE, 0, kListHeight, 0, 0, dialog, nullptr,
                                  nullptr, nullptr);
        if (!d.child || (templ && !CreateDialogItems(d.child, templ))) {
            // The state goes first here, so ChildProc finds no hook to call while the windows are
            // torn down.
            g_dialogs.erase(dialog);
            DestroyWindow(dialog);
            g_lastError = CDERR_DIALOGFAILURE;
            return FALSE;
        }
        // Must follow CreateDialogItems, which records the font's base units for this child;
        // before that the default units would size it.
        MapDialogRect(d.child, &size);
        SetWindowPos(d.child, nullptr, 0, kListHeight, size.right, size.bottom, SWP_NOZORDER);
    }
    if (owner)
        EnableWindow(owner, FALSE);
    if (d.child)
        SendMessageA(d.child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    Notify(g_dialogs[dialog], dialog, CDN_INITDONE);
    if (g_driver)
        g_driver(dialog);

    // Copied because the entry is erased before the result is written out.
    DialogState done = g_dialogs[dialog];
    g_dialogs[dialog].ended = true;
    // The owner is enabled before the dialog goes, since a disabled window cannot take the
    // activation back.
    if (owner)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    g_dialogs.erase(dialog);
    // After a cancel lpstrFile is left as it was and the error stays 0.
    if (!done.chosen)
        return FALSE;
    const std::string path = Path(done);
    if (path.size() + 1 > ofn->nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        // The size needed replaces the first two bytes of the buffer, capped at 0xFFFF; a one-byte
        // buffer has no room for it.
        if (ofn->nMaxFile >= 2) {
            const WORD need = static_cast<WORD>(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
            std::memcpy(ofn->lpstrFile, &need, 2);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(done.folder.size());
    const size_t dot = done.name.find_last_of('.');
    // Both offsets count from the start of the path: for "C:\a\b.txt" the name is at 5 and the
    // extension at 5 + 1 + 1 = 7. Without a dot the extension offset points at the final zero.
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? path.size() : done.folder.size() + dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // A long name is cut, not refused: with room for 5, "scene.txt" becomes "scen" and its
        // zero.
        const size_t n = std::min<size_t>(done.name.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, done.name.c_str(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    if (!(ofn->Flags & OFN_NOCHANGEDIR))
        SetCurrentDirectoryA(done.folder.c_str());
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, true); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, false); }
DWORD CommDlgExtendedError() { return g_lastError; }

FileDialogDriver PlatformSetFileDialogDriver(FileDialogDriver driver)
{
    FileDialogDriver old = g_driver;
    g_driver = driver;
    return old;
}

BOOL PlatformFileDialogSelect(HWND dialog, LPCSTR name)
{
    DialogState* d = Find(dialog);
    if (!d || !name)
        return FALSE;
    const std::string text = name;
    const size_t slash = text.find_last_of("\\/");
    if (slash != std::string::npos) {
        std::string folder = text.substr(0, slash + 1);
        if (folder.back() == '/')
            folder.back() = '\\';
        // The name is cleared before the notice, so the hook sees the new folder alone and not the
        // old name joined to it.
        if (folder != d->folder) {
            d->folder = folder;
            d->name.clear();
            Notify(*d, dialog, CDN_FOLDERCHANGE);
        }
    }
    d->name = slash == std::string::npos ? text : text.substr(slash + 1);
    Notify(*d, dialog, CDN_SELCHANGE);
    return TRUE;
}

BOOL PlatformFileDialogPress(HWND dialog, int button)
{
    DialogState* d = Find(dialog);
    if (!d)
        return FALSE;
    if (button == IDCANCEL) {
        d->ended = true;
        return TRUE;
    }
    if (button != IDOK || !AcceptPath(dialog, *d))
        return FALSE;
    // RunFileDialog takes the path only with this flag; cancelling or closing leaves it false.
    d->chosen = true;
    d->ended = true;
    return TRUE;
}

BOOL PlatformFileDialogHelp(HWND dialog, int id)
{
    DialogState* d = Find(dialog);
    if (!d)
        return FALSE;
    // The child's item wins. From there the request passes the hook and, if unanswered, reaches
    // the dialog's counter; an id found in neither window goes to the dialog with a null item
    // handle.
    HWND holder = d->child && GetDlgItem(d->child, id) ? d->child : dialog;
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, id, GetDlgItem(holder, id), 0, POINT{0, 0}};
    SendMessageA(holder, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
}

int PlatformFileDialogHelpShown(HWND dialog)
{
    // Looks in the map directly, not through Find, so the count can still be read after a button
    // has ended the dialog.
    auto it = g_dialogs.find(dialog);
    return it == g_dialogs.end() ? 0 : it->second.helpShown;
}

HWND PlatformFileDialogChild(HWND dialog)
{
    auto it = g_dialogs.find(dialog);
    return it == g_dialogs.end() ? nullptr : it->second.child;
}
