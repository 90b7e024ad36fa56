// Common file dialog stand-in: GetOpenFileNameA and GetSaveFileNameA with
// the explorer-style hook procedure and child template.
//
// The dialog is a window of its own (never shown on the desktop: this
// stand-in has no file list to show) owned by the caller's window, which is
// disabled while the dialog runs. With OFN_ENABLETEMPLATE the template's
// child dialog is made inside it with its items (dialog_controls.h); with
// OFN_ENABLEHOOK the hook procedure sees the child dialog's messages first
// (WM_INITDIALOG with the OPENFILENAMEA, WM_NOTIFY with the CDN_ codes, and
// everything else) and a non-zero answer means it handled the message.
//
// Who chooses: a dialog driver set by the program (a test, or a front end
// of its own) is called once the dialog is ready; it selects files, presses
// the buttons and asks for help through the PlatformFileDialog* calls below
// and returns. A dialog the driver left open, and every dialog without a
// driver, ends as cancelled (CommDlgExtendedError 0), the way a user who
// closes it at once would leave it.
//
// What OK checks, as the system dialog does: the default extension is added
// to a name without one; with OFN_PATHMUSTEXIST the folder must exist, with
// OFN_FILEMUSTEXIST the file; with OFN_NOREADONLYRETURN the file must not be
// read-only; with OFN_OVERWRITEPROMPT (saving) an existing file is replaced
// only when the message box is answered Yes. A refusal shows a message box
// and keeps the dialog open. Then the hook gets CDN_FILEOK (a non-zero answer
// keeps the dialog open) and the path goes to lpstrFile (FNERR_BUFFERTOOSMALL
// when it does not fit), the name to lpstrFileTitle; without
// OFN_NOCHANGEDIR the chosen folder becomes the current directory.
//
// Main thread only.
#pragma once

#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;        // pairs of zero-terminated texts, ending with an empty one
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;           // in: initial name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;      // out: the chosen name
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

constexpr UINT WM_NOTIFY = 0x004E;
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN;
    LPSTR pszFile;
};
constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;

// Sent to the dialog (the child's parent): wParam the buffer size, lParam
// the buffer; the answer is the size the text needs with its zero.
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0;
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2;

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
// The reason of the last FALSE of the two calls; 0 after a cancel.
DWORD CommDlgExtendedError();

// ---- The dialog driver ---------------------------------------------------------------
using FileDialogDriver = void (*)(HWND dialog);
// Sets the driver (null: none); returns the one it replaces.
FileDialogDriver PlatformSetFileDialogDriver(FileDialogDriver driver);
// Selects a file: a bare name in the dialog's folder, or a path with a folder
// (which becomes the dialog's folder, CDN_FOLDERCHANGE first); the hook gets
// CDN_SELCHANGE. FALSE for a window that is not a running file dialog.
BOOL PlatformFileDialogSelect(HWND dialog, LPCSTR name);
// Presses IDOK or IDCANCEL; TRUE when the dialog has ended by it.
BOOL PlatformFileDialogPress(HWND dialog, int button);
// F1 over item `id` of the template (or of the dialog): WM_HELP with a
// HELPINFO goes to the window that holds the item.
BOOL PlatformFileDialogHelp(HWND dialog, int id);
// How many help requests reached the dialog itself (those nobody answered
// before; the system dialog would open its help for them).
int PlatformFileDialogHelpShown(HWND dialog);
// The child dialog made from the template (null without one).
HWND PlatformFileDialogChild(HWND dialog);
