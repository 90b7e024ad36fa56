/*
 * Keeps the text, selection, margins and unfinished composition of single-line text boxes in one
 * map keyed by window handle, and paints each box into a picture that is blitted over an OpenGL
 * frame. Window messages enter through EditClassProc, which routes them to an attached CEdit or
 * straight to EditDefProc; both end in the same map entry, created at WM_NCCREATE and erased at
 * WM_NCDESTROY. Edits funnel through ReplaceSelection, which enforces the byte limit. Handlers
 * only change state and invalidate; the horizontal scroll is worked out at paint time from the
 * caret position. Positions are byte offsets into cp932 text, so code that moves them has to step
 * by whole characters.
 */
#include "platform/window/edit_control.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/system/text.h"
#include "platform/window/window.h"

struct PlatformBrush {
    COLORREF colour;
};

struct PlatformImeContext {
    BOOL open = TRUE;
};

namespace {

constexpr char kEditClass[] = "EDIT";

// State of one control. selStart is the fixed end of the selection and selEnd the moving one, so
// selStart may be the larger; code that needs an ordered range takes the min and max first.
struct EditState {
    std::string text;
    int selStart = 0, selEnd = 0;  // selEnd is the caret
    int limit = EDIT_DEFAULT_LIMIT;
    int leftMargin = 0, rightMargin = 0;
    int scroll = 0;                // pixels of text scrolled off at the left
    // Holds -1 when no character is half received; otherwise the next WM_CHAR byte completes the
    // pair.
    int pendingLead = -1;          // first byte of a two-byte character
    std::string composition;
    // Set by WM_SETFONT and not owned here; defaultFont is made on demand by FontOf and deleted
    // with the control.
    HFONT font = nullptr;
    HFONT defaultFont = nullptr;
    PlatformImeContext ime;
};

std::map<HWND, EditState>& Edits()
{
    // A map keeps its elements in place when others are added or erased, so an EditState pointer,
    // or an input context pointer into one, holds until that window's own entry is erased.
    static std::map<HWND, EditState> edits;
    return edits;
}

EditState* Find(HWND hwnd)
{
    auto it = Edits().find(hwnd);
    return it == Edits().end() ? nullptr : &it->second;
}

// Carries the CEdit being created from CEdit::Create to the first message of its window, because
// messages arrive before CreateWindowExA has returned the handle.
thread_local CEdit* t_creatingEdit = nullptr;

int Clamp(int pos, const std::string& text) { return std::clamp(pos, 0, static_cast<int>(text.size())); }

// A byte position moved back to the start of the character it falls in.
int CharStart(const std::string& text, int pos)
{
    // Walks from the start of the text because a cp932 trail byte can have the same value as a
    // lead byte or an ASCII character, so looking at one byte does not tell where a character
    // begins. With two two-byte characters and pos 3, p goes 0, 2, then the next step would reach
    // 4, so the result is 2.
    pos = Clamp(pos, text);
    size_t p = 0;
    while (p < static_cast<size_t>(pos)) {
        const size_t next = Cp932Next(text, p);
        if (next > static_cast<size_t>(pos))
            break;
        p = next;
    }
    return static_cast<int>(p);
}

void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void SelectRange(EditState& e, int start, int end)
{
    if (start < 0) {  // -1: no selection, caret kept
        e.selStart = e.selEnd;
        return;
    }
    // A negative end means the end of the text, so the pair 0 and -1 selects everything.
    if (end < 0)
        end = static_cast<int>(e.text.size());
    e.selStart = CharStart(e.text, start);
    e.selEnd = CharStart(e.text, end);
}

// Replaces the selection with as much of `insert` as the limit allows,
// whole characters only.
void ReplaceSelection(EditState& e, const std::string& insert)
{
    // The selection is removed before the room is measured, so replaced bytes count as free again.
    // With limit 10, 9 bytes of text and 2 of them selected, 7 remain and 3 bytes may go in.
    const int a = std::min(e.selStart, e.selEnd), b = std::max(e.selStart, e.selEnd);
    e.text.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    const int room = std::max(0, e.limit - static_cast<int>(e.text.size()));
    size_t take = 0;
    while (take < insert.size()) {
        const size_t next = Cp932Next(insert, take);
        // Stops before the character that would cross the limit: with room 3 and two two-byte
        // characters, next is 2, then 4, so only the first is taken.
        if (static_cast<int>(next) > room)
            break;
        take = next;
    }
    e.text.insert(static_cast<size_t>(a), insert, 0, take);
    // The selection collapses to a caret just behind the inserted text; with an empty insert this
    // is where the deleted range began.
    e.selStart = e.selEnd = a + static_cast<int>(take);
}

HFONT FontOf(EditState& e)
{
    if (e.font)
        return e.font;
    // Created once and kept, so repeated painting does not make a new font each time.
    if (!e.defaultFont)
        e.defaultFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH, "System");
    return e.defaultFont;
}

bool HasSelection(const EditState& e) { return e.selStart != e.selEnd; }

LRESULT KeyDown(HWND hwnd, EditState& e, int key)
{
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const int size = static_cast<int>(e.text.size());
    // With Shift held only the caret end moves, which extends or shrinks the selection; without it
    // both ends meet at the new place.
    auto moveCaret = [&](int to) {
        e.selEnd = Clamp(to, e.text);
        if (!shift)
            e.selStart = e.selEnd;
    };
    switch (key) {
    case VK_LEFT:
        // Without Shift, an arrow key first collapses an existing selection to its edge on that
        // side instead of stepping one character.
        if (!shift && HasSelection(e))
            moveCaret(std::min(e.selStart, e.selEnd));
        else
            moveCaret(static_cast<int>(Cp932Prev(e.text, static_cast<size_t>(e.selEnd))));
        break;
    case VK_RIGHT:
        if (!shift && HasSelection(e))
            moveCaret(std::max(e.selStart, e.selEnd));
        else
            moveCaret(static_cast<int>(Cp932Next(e.text, static_cast<size_t>(e.selEnd))));
        break;
    case VK_HOME:
        moveCaret(0);
        break;
    case VK_END:
        moveCaret(size);
        break;
    case VK_BACK:
        // With nothing selected, Backspace selects the preceding character and lets
        // ReplaceSelection remove it, so a two-byte character goes as a whole. Delete does the
        // same with the following one.
        if (!HasSelection(e))
            e.selStart = static_cast<int>(Cp932Prev(e.text, static_cast<size_t>(e.selEnd)));
        ReplaceSelection(e, "");
        break;
    case VK_DELETE:
        if (!HasSelection(e))
            e.selEnd = static_cast<int>(Cp932Next(e.text, static_cast<size_t>(e.selEnd)));
        ReplaceSelection(e, "");
        break;
    case 'A':
        // Only Ctrl+A selects all; a plain A key press does nothing here, since its letter arrives
        // separately as WM_CHAR.
        if (!ctrl)
            return 0;
        e.selStart = 0;
        e.selEnd = size;
        break;
    default:
        return 0;
    }
    Invalidate(hwnd);
    return 0;
}

void Char(HWND hwnd, EditState& e, unsigned char byte)
{
    // The pending lead is tested first because a trail byte may look like a lead byte or a
    // printable character. Both bytes go in by one ReplaceSelection call, so the limit cannot
    // split them.
    if (e.pendingLead >= 0) {
        const char pair[3] = {static_cast<char>(e.pendingLead), static_cast<char>(byte), 0};
        e.pendingLead = -1;
        ReplaceSelection(e, pair);
    } else if (IsCp932LeadByte(byte)) {
        e.pendingLead = byte;
        // Nothing is inserted or repainted until the second byte arrives.
        return;
    } else if (byte >= 0x20 && byte != 0x7F) {
        const char one[2] = {static_cast<char>(byte), 0};
        ReplaceSelection(e, one);
    } else {
        // Control characters such as Backspace, Enter and Tab are dropped; Backspace has already
        // done its work in KeyDown.
        return;
    }
    // Text that has been typed in takes the place of the unfinished composition, which would
    // otherwise still be shown at the caret.
    e.composition.clear();
    Invalidate(hwnd);
}

// The text colour, background colour and brush of the control: the
// parent's WM_CTLCOLOREDIT answer, else the control's own reflected one.
struct EditColours {
    COLORREF text = 0x000000;
    COLORREF background = 0xFFFFFF;
};

EditColours AskColours(HWND hwnd, HDC dc)
{
    EditColours c;
    // The defaults are put into the device context before asking, so a handler that sets no text
    // colour leaves black.
    SetTextColor(dc, c.text);
    SetBkColor(dc, c.background);
    LRESULT brush = 0;
    if (HWND parent = GetParent(hwnd))
        brush = SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    // A zero answer from the parent counts as unanswered, and the control then asks itself, which
    // lets a derived CEdit choose its colours in WindowProc.
    if (!brush)
        brush = SendMessageA(hwnd, OCM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    c.text = GetTextColor(dc);
    // The background is taken from the returned brush, not from the context's background colour;
    // without a brush it stays white.
    const COLORREF brushColour = PlatformBrushColour(reinterpret_cast<HBRUSH>(brush));
    c.background = brushColour != CLR_INVALID ? brushColour : c.background;
    return c;
}

uint32_t Bgra(COLORREF c)
{
    // A COLORREF has red in its low byte, the picture has blue there, so the two are swapped and
    // alpha is set to opaque: 0x0000FF (red) becomes 0xFFFF0000.
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

int TextWidth(HDC dc, const std::string& text, int from, int to)
{
    if (to <= from)
        return 0;
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str() + from, to - from, &s);
    return s.cx;
}

}  // namespace

// ---- Brushes ---------------------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour) { return new PlatformBrush{colour & 0xFFFFFF}; }

BOOL DeleteObject(HBRUSH brush)
{
    if (!brush)
        return FALSE;
    delete brush;
    return TRUE;
}

COLORREF PlatformBrushColour(HBRUSH brush) { return brush ? brush->colour : CLR_INVALID; }

// ---- Input method ------------------------------------------------------------------------

HIMC ImmGetContext(HWND hwnd)
{
    // The context is a member of the control's state, so it is valid only as long as the window
    // and must not be freed by the caller.
    EditState* e = Find(hwnd);
    return e ? &e->ime : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

BOOL ImmGetOpenStatus(HIMC context) { return context ? context->open : FALSE; }

BOOL ImmSetOpenStatus(HIMC context, BOOL open)
{
    if (!context)
        return FALSE;
    context->open = open ? TRUE : FALSE;
    // Closing the input method discards unfinished text. The context does not know its window, so
    // the owner is found by comparing addresses across all controls.
    if (!open)
        for (auto& [hwnd, e] : Edits())
            if (&e.ime == context && !e.composition.empty()) {
                e.composition.clear();
                Invalidate(hwnd);
            }
    return TRUE;
}

// ---- The window class ----------------------------------------------------------------------

namespace {

void OnComposition(const std::string& utf8)
{
    // A composition belongs to the focused window; it is ignored when that is no edit control or
    // its input method is closed. An empty string clears the one shown.
    HWND focus = GetFocus();
    EditState* e = Find(focus);
    if (!e || !e->ime.open)
        return;
    e->composition = Utf8ToCp932(utf8);
    Invalidate(focus);
}

int SDLCALL WatchComposition(void*, SDL_Event* ev)
{
    if (ev->type == SDL_TEXTEDITING)
        OnComposition(ev->edit.text);
    // SDL ignores the result of an event watch, so the event still reaches the normal queue.
    return 1;
}

LRESULT EditDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state must exist before the lookup below; messages that come before WM_NCCREATE or after
    // WM_NCDESTROY find none and get default handling.
    if (msg == WM_NCCREATE)
        Edits()[hwnd] = EditState{};
    EditState* e = Find(hwnd);
    if (!e)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY: {
        // Only the font made by FontOf is deleted; one given by WM_SETFONT stays with its sender.
        // After the erase, e must not be used.
        if (e->defaultFont)
            DeleteObject(e->defaultFont);
        Edits().erase(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // Text set this way is not cut to the limit; the limit acts only on later insertions,
        // where ReplaceSelection treats an overfull text as having no room.
        e->text = text ? text : "";
        e->selStart = e->selEnd = 0;
        e->scroll = 0;
        e->pendingLead = -1;
        e->composition.clear();
        DefWindowProcA(hwnd, msg, wParam, lParam);
        Invalidate(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        const int capacity = static_cast<int>(wParam);
        if (!out || capacity <= 0)
            return 0;
        // Whole characters only: a two-byte character that does not fit
        // before the terminator is left out.
        const int n = CharStart(e->text, std::min(capacity - 1, static_cast<int>(e->text.size())));
        std::memcpy(out, e->text.data(), static_cast<size_t>(n));
        out[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(e->text.size());
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            Invalidate(hwnd);
        return 0;
    case WM_GETFONT:
        // Null until a font has been set; the default font used for painting is not reported.
        return reinterpret_cast<LRESULT>(e->font);
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, and bigger values are capped at the same number so that
        // the result fits an int.
        e->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        return 0;
    case EM_GETLIMITTEXT:
        return e->limit;
    case EM_SETSEL:
        // The casts bring -1 back from its unsigned form, which SelectRange needs to recognise its
        // special cases.
        SelectRange(*e, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
        Invalidate(hwnd);
        return 0;
    case EM_GETSEL: {
        const int a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
        // The ordered range is also packed into the result, start in the low word: 3 to 5 gives
        // 0x00050003. The pointers receive full 32-bit values, which is why CEdit::GetSel uses
        // them.
        return static_cast<LRESULT>(static_cast<DWORD>(a) | (static_cast<DWORD>(b) << 16));
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lParam);
        ReplaceSelection(*e, text ? text : "");
        Invalidate(hwnd);
        return 0;
    }
    case EM_SETMARGINS:
        // The flags choose which margin changes; the other keeps its value whatever lParam holds.
        if (wParam & EC_LEFTMARGIN)
            e->leftMargin = LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN)
            e->rightMargin = HIWORD(lParam);
        Invalidate(hwnd);
        return 0;
    case EM_GETMARGINS:
        return static_cast<LRESULT>(static_cast<DWORD>(e->leftMargin) | (static_cast<DWORD>(e->rightMargin) << 16));
    case EM_SCROLLCARET:
        // A repaint is enough, because painting itself adjusts the scroll until the caret is
        // visible.
        Invalidate(hwnd);
        return TRUE;
    case WM_KEYDOWN:
        return KeyDown(hwnd, *e, static_cast<int>(wParam));
    case WM_CHAR:
        Char(hwnd, *e, static_cast<unsigned char>(wParam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Half a character or an unfinished composition must not survive a focus change, or the
        // next byte typed later would be joined to an old lead byte.
        e->composition.clear();
        e->pendingLead = -1;
        Invalidate(hwnd);
        return 0;
    case OCM_CTLCOLOREDIT:
        // Zero means no brush, so AskColours falls back to white unless a derived class answers
        // first.
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

LRESULT EditClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = reinterpret_cast<CWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The first message of a window made by CEdit::Create binds object and handle. m_hWnd has to
    // be set before WindowProc runs, since CEdit::WindowProc passes it on, and the pointer is
    // cleared at once so that another edit window created meanwhile is not bound to the same
    // object.
    if (!wnd && t_creatingEdit) {
        wnd = t_creatingEdit;
        t_creatingEdit = nullptr;
        wnd->m_hWnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wnd));
    }
    if (!wnd)
        return EditDefProc(hwnd, msg, wParam, lParam);
    const LRESULT r = wnd->WindowProc(msg, wParam, lParam);
    // The link is cut only after WindowProc has handled the last message. PostNcDestroy comes last
    // because an override may delete the object; wnd is not touched afterwards.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        wnd->m_hWnd = nullptr;
        wnd->PostNcDestroy();
    }
    return r;
}

}  // namespace

BOOL PlatformRegisterEditClass()
{
    static BOOL registered = FALSE;
    if (registered)
        return TRUE;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &EditClassProc;
    wc.lpszClassName = kEditClass;
    if (!RegisterClassA(&wc))
        return FALSE;
    // Reached only after a successful first registration, so the watch is added once and each
    // composition event is handled once.
    SDL_AddEventWatch(&WatchComposition, nullptr);
    registered = TRUE;
    return TRUE;
}

BOOL PlatformGetEditView(HWND hwnd, EditControlView* out)
{
    const EditState* e = Find(hwnd);
    if (!e || !out)
        return FALSE;
    *out = EditControlView{e->text, e->selStart, e->selEnd, e->limit, e->leftMargin, e->rightMargin, e->composition,
                           e->font};
    return TRUE;
}

void PlatformPostCompositionText(const char* utf8) { OnComposition(utf8 ? utf8 : ""); }

BOOL PlatformPaintEditPicture(HWND hwnd, std::basic_string<uint32_t>* pixels, int* width, int* height)
{
    EditState* e = Find(hwnd);
    RECT client{};
    // Hidden windows and empty client areas yield no picture, and the output arguments are then
    // left untouched.
    if (!e || !pixels || !IsWindowVisible(hwnd) || !GetClientRect(hwnd, &client))
        return FALSE;
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return FALSE;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDib32(dc, w, h, &bits);
    if (!dc || !bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return FALSE;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(*e));
    const EditColours colours = AskColours(hwnd, dc);
    uint32_t* px = static_cast<uint32_t*>(bits);
    std::fill(px, px + static_cast<size_t>(w) * h, Bgra(colours.background));

    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Centres the line vertically: height 20 with a 12 pixel font gives top 4. A font taller than
    // the box starts at 0.
    const int top = std::max(0, (h - tm.tmHeight) / 2);
    const int a = std::min(e->selStart, e->selEnd), b = std::max(e->selStart, e->selEnd);
    const int caret = e->selEnd;
    const int room = std::max(1, w - e->leftMargin - e->rightMargin);
    // Keep the caret (after the composition) in view.
    const int caretX = TextWidth(dc, e->text, 0, caret) + TextWidth(dc, e->composition, 0,
                                                                    static_cast<int>(e->composition.size()));
    // Scrolls just far enough to keep the caret inside the room. With room 100, scroll 0 and
    // caretX 130, scroll becomes 31 and the caret sits at pixel 99, the last one. The value is
    // stored, so the view stays put while the caret moves within it.
    if (caretX - e->scroll > room - 1)
        e->scroll = caretX - room + 1;
    if (caretX < e->scroll)
        e->scroll = caretX;
    const int x0 = e->leftMargin - e->scroll;
    SetBkMode(dc, TRANSPARENT);
    // The text before the caret, the composition, the rest; the selection
    // inverted.
    const std::string shown = e->text.substr(0, static_cast<size_t>(caret)) + e->composition +
                              e->text.substr(static_cast<size_t>(caret));
    SetTextColor(dc, colours.text);
    TextOutA(dc, x0, top, shown.c_str(), static_cast<int>(shown.size()));
    auto shownX = [&](int textPos) {
        // Converts a text position to a pixel: positions behind the caret are shifted by the
        // composition's bytes, while the caret itself maps to the point where the composition
        // begins.
        const int extra = textPos > caret ? static_cast<int>(e->composition.size()) : 0;
        return x0 + TextWidth(dc, shown, 0, textPos + extra);
    };
    if (b > a) {
        // Clipped to the picture's width, because the pixels are written directly and scrolled
        // text can start left of 0 or end beyond w.
        const int sx0 = std::max(0, shownX(a)), sx1 = std::min(w, shownX(b));
        for (int y = top; y < std::min(h, top + tm.tmHeight); ++y)
            for (int x = sx0; x < sx1; ++x)
                px[static_cast<size_t>(y) * w + x] = 0xFF3366CCu;
        const std::string selected = e->text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
        // The highlight has covered the first drawing of the selected text, so that part is drawn
        // again in white on top.
        SetTextColor(dc, 0xFFFFFF);
        TextOutA(dc, shownX(a), top, selected.c_str(), static_cast<int>(selected.size()));
    }
    if (!e->composition.empty()) {
        const int ux0 = std::max(0, shownX(caret)), ux1 = std::min(w, x0 + TextWidth(dc, shown, 0, caret + static_cast<int>(e->composition.size())));
        // The underline lies just below the text line, or on the last row when the font fills the
        // box.
        const int uy = std::min(h - 1, top + tm.tmHeight);
        for (int x = ux0; x < ux1; ++x)
            px[static_cast<size_t>(uy) * w + x] = Bgra(colours.text);
    }
    // The caret, one pixel wide and standing after the composition, is drawn only in the focused
    // control.
    if (GetFocus() == hwnd) {
        const int cx = shownX(caret) + TextWidth(dc, e->composition, 0, static_cast<int>(e->composition.size()));
        if (cx >= 0 && cx < w)
            for (int y = top; y < std::min(h, top + tm.tmHeight); ++y)
                px[static_cast<size_t>(y) * w + cx] = Bgra(colours.text);
    }
    // The pixels are copied out before the bitmap that owns them is deleted.
    pixels->assign(px, px + static_cast<size_t>(w) * h);
    *width = w;
    *height = h;
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    // The device context goes first: a bitmap still selected into one (a
    // fresh context may have had none to put back) is not deleted.
    DeleteDC(dc);
    DeleteObject(bitmap);
    return TRUE;
}

void PlatformDrawEditControls(HWND top, int dw, int dh, int ww, int wh)
{
    if (Edits().empty() || ww <= 0 || wh <= 0)
        return;
    // Window units and drawable pixels differ on high-density displays: a 1600 pixel drawable for
    // an 800 unit window gives a factor of 2.
    const double sx = static_cast<double>(dw) / ww, sy = static_cast<double>(dh) / wh;
    POINT topOrigin{0, 0};
    ClientToScreen(top, &topOrigin);
    // The handles are copied first because painting sends colour messages to program code, which
    // could create or destroy controls and so change the map during the loop.
    std::vector<HWND> windows;
    for (const auto& [hwnd, e] : Edits())
        windows.push_back(hwnd);
    for (HWND hwnd : windows) {
        // Climbs to the outermost parent so that only controls inside `top` are drawn, however
        // deeply they are nested.
        HWND root = hwnd;
        while (GetParent(root))
            root = GetParent(root);
        std::basic_string<uint32_t> pixels;
        int w = 0, h = 0;
        if (root != top || !PlatformPaintEditPicture(hwnd, &pixels, &w, &h))
            continue;
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        GLuint texture = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        const GLint x0 = static_cast<GLint>((origin.x - topOrigin.x) * sx);
        const GLint y0 = static_cast<GLint>((origin.y - topOrigin.y) * sy);
        const GLint x1 = x0 + static_cast<GLint>(w * sx), y1 = y0 + static_cast<GLint>(h * sy);
        // The picture's first row is its top; the window's first row is
        // its bottom.
        glBlitFramebuffer(0, 0, w, h, x0, dh - y0, x1, dh - y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
}

// ---- CEdit ----------------------------------------------------------------------------------

CEdit::~CEdit()
{
    // While this destructor runs, virtual calls reach CEdit::WindowProc and no longer a derived
    // override. If the window went first, m_hWnd is already null and nothing is destroyed twice.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // One object holds at most one window, so a second Create fails while the first window exists.
    if (!PlatformRegisterEditClass() || m_hWnd)
        return FALSE;
    t_creatingEdit = this;
    HWND h = CreateWindowExA(0, kEditClass, "", style, rect.left, rect.top, rect.right - rect.left,
                             rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    // Cleared here too, in case creation failed before any message consumed it; otherwise the next
    // plain edit window would be bound to this object.
    t_creatingEdit = nullptr;
    if (!h) {
        // EditClassProc may already have stored the handle of a window whose creation then failed.
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

LRESULT CEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return EditDefProc(m_hWnd, msg, wParam, lParam); }

void CEdit::GetSel(int& start, int& end)
{
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
