// Dialog templates with their controls, the static control, the push button
// and the dialog-item calls.
//
// A program registers its dialog templates once (the stand-in of the
// resource section); a template is found by its number (MAKEINTRESOURCE).
// Its items are laid out in dialog units, which MapDialogRect turns into
// pixels with the base units of the template's font: for "MS Shell Dlg"
// 8 pt one horizontal unit is 6 / 4 pixel and one vertical unit 13 / 8.
//
// The static control ("STATIC") keeps a text (SS_LEFT and the other text
// styles; painted at its top-left corner) or a bitmap (SS_BITMAP,
// STM_SETIMAGE with IMAGE_BITMAP): a bitmap static takes its bitmap's size when it is given one and paints it at its
// top-left corner into its window picture (GetDC); the text of a text static
// is its window text. It never deletes the bitmaps it is given.
//
// Main thread only.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

struct DialogItemTemplate {
    UINT id;
    LPCSTR className;  // "STATIC", ...
    DWORD style;       // WS_CHILD and WS_VISIBLE are added
    short x, y, cx, cy;  // dialog units
    LPCSTR text;       // cp932
};
struct DialogTemplate {
    UINT id;
    DWORD style;
    short cx, cy;      // dialog units
    LPCSTR faceName;
    WORD pointSize;
    const DialogItemTemplate* items;
    int itemCount;
};
void RegisterDialogTemplates(const DialogTemplate* table, int count);
// The template named by MAKEINTRESOURCE(id), or null.
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);
inline LPCSTR MAKEINTRESOURCEA(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// Remembers the template's base units for the dialog window and creates its
// items as children with their ids; FALSE when an item cannot be made.
BOOL CreateDialogItems(HWND dialog, const DialogTemplate* t);
// Dialog units to pixels with the dialog's base units (6 x 13 when the
// window was made from no template).
BOOL MapDialogRect(HWND dialog, RECT* rect);

int GetDlgCtrlID(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
// Points from the client area of `from` to that of `to` (null: the screen);
// returns the horizontal and vertical shift packed as MAKELONG.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

// ---- Static control ----------------------------------------------------------------
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_BITMAP = 0;
// Registers the class "STATIC" once; TRUE when it is registered.
BOOL PlatformRegisterStaticClass();

// ---- Push button -------------------------------------------------------------------
// The class "BUTTON": a push button showing its window text; a press and
// release inside it sends WM_COMMAND (its id, BN_CLICKED) to its parent.
constexpr WORD BN_CLICKED = 0;
BOOL PlatformRegisterButtonClass();

// ---- Help requests ---------------------------------------------------------------------
constexpr int HELPINFO_WINDOW = 1;
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
