// Edit control stand-in: the window class "EDIT" (a single-line text box
// with caret, selection, length limit and margins), the class library's
// CEdit over it, solid brushes, and the input-method context functions.
//
// Text is cp932 inside. Typed text arrives as WM_CHAR bytes (a two-byte
// character as two messages, lead byte first) from the desktop's text input;
// the desktop's composition (the input method's unfinished text) arrives
// through SDL's text-editing events and is shown underlined at the caret
// while the input method of the box is open. Colours come from
// WM_CTLCOLOREDIT: the control asks its parent for the colours and the
// brush, and when the parent leaves it unanswered (returns 0) the control
// asks itself with the reflected message OCM_CTLCOLOREDIT, as the class
// library's reflection does.
//
// A visible edit control paints itself into a picture of its own; the
// Direct3D stand-in lays the pictures of the visible edit controls over the
// frame it presents (PlatformDrawEditControls), so the box shows over the
// rendered scene as a child window does on the desktop.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/afxwin.h"
#include "platform/gdi/gdi.h"
#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

// ---- Edit messages and styles ------------------------------------------------------
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETMARGINS = 0x00D3;
constexpr UINT EM_GETMARGINS = 0x00D4;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
// The reflected colour message a control sends itself.
constexpr UINT OCM_CTLCOLOREDIT = WM_CTLCOLOREDIT + 0x2000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
// Default limit of an edit control, in bytes.
constexpr int EDIT_DEFAULT_LIMIT = 30000;

// Registers the class "EDIT" once; TRUE when it is registered.
BOOL PlatformRegisterEditClass();

// ---- Brushes -------------------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HBRUSH brush);
// The brush's colour (stand-in only); CLR_INVALID for no brush.
COLORREF PlatformBrushColour(HBRUSH brush);

// ---- Input method ----------------------------------------------------------------------
struct PlatformImeContext;
using HIMC = PlatformImeContext*;
// The context of an edit control (null for other windows).
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);

// ---- What a test or the stand-in reads of a control -----------------------------------
struct EditControlView {
    std::string text;         // cp932
    int selStart = 0;         // bytes
    int selEnd = 0;           // the caret
    int limit = 0;
    int leftMargin = 0, rightMargin = 0;
    std::string composition;  // cp932, empty when none
    HFONT font = nullptr;
};
// FALSE when the window is not an edit control.
BOOL PlatformGetEditView(HWND hwnd, EditControlView* out);
// Delivers a composition string (UTF-8) as the desktop's input method does
// (empty: the composition ended); for scripted runs and tests.
void PlatformPostCompositionText(const char* utf8);
// Paints the control into a top-down 32-bit BGRA picture of its client
// size; FALSE when the window is not a visible edit control.
BOOL PlatformPaintEditPicture(HWND hwnd, std::basic_string<uint32_t>* pixels, int* width, int* height);
// Lays the pictures of the visible edit controls inside top-level window
// `top` over the current OpenGL draw framebuffer (drawable dw x dh pixels
// for a window of ww x wh); called by the Direct3D stand-in before it
// swaps.
void PlatformDrawEditControls(HWND top, int dw, int dh, int ww, int wh);

// ---- The class library's edit control ------------------------------------------------
class CEdit : public CWnd {
public:
    CEdit() = default;
    ~CEdit() override;

    // A child edit control of `parent` at `rect` (parent client pixels).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The edit behaviour; derived classes call it for what they leave.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SetLimitText(UINT bytes) { SendMessage(EM_LIMITTEXT, bytes, 0); }
    UINT GetLimitText() { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT, 0, 0)); }
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void GetSel(int& start, int& end);
    void ReplaceSel(LPCSTR text) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
    void SetMargins(UINT left, UINT right)
    {
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, static_cast<LPARAM>(left | (right << 16)));
    }
};
