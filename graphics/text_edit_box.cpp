/*
 * Runs one reusable edit control that is shown over a spot of its parent, lets the user change a
 * text and copies the result into the caller's buffer. Starting an edit closes the previous one
 * without saving, then sets limit, font, colours, place and text, and last remembers the target
 * buffer. Enter commits and Escape cancels, and either way the control is hidden, not destroyed.
 * The colour layer beneath owns the font and brush the control paints with, and the font helpers
 * supply their descriptions.
 */
#include "graphics/text_edit_box.h"

#include <algorithm>
#include <cstring>

#include "core/message_text.h"
#include "platform/system/text.h"
#include "platform/window/window.h"

namespace {

// COLORREF keeps blue in the high byte, so this is red CA, green E3, blue F4: a light blue.
constexpr COLORREF kUiEditBackground = 0xF4E3CA;
constexpr int kUiEditKinds = 3;

// Byte count of the longest run of whole characters of `text` that fits in
// `room` bytes.
size_t WholeCharacters(const std::string& text, size_t room)
{
    // With a double-byte, a single-byte and a double-byte character (5 bytes) and a room of 4, n
    // goes 2, 3 and stops there, because the last character would end at 5.
    size_t n = 0;
    while (n < text.size()) {
        const size_t next = Cp932Next(text, n);
        if (next > room)
            break;
        n = next;
    }
    return n;
}

}  // namespace

// ---- Fonts ------------------------------------------------------------------------------

LOGFONTA InitLogFont(int height, const char* face, int weight)
{
    // Fields not set below stay zero: default width, no slant, no underline. A negative height
    // asks for that character height, a positive one for the cell height.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    const char* name = face ? face : "System";
    std::strncpy(lf.lfFaceName, name, sizeof lf.lfFaceName - 1);
    // strncpy writes no terminator when the name fills its limit, so the last byte is set by hand.
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
    return lf;
}

void CopyLogFont(LOGFONTA* to, const LOGFONTA& from)
{
    if (to)
        *to = from;
}

BOOL LogFontFromFont(HFONT font, LOGFONTA* out)
{
    if (!font || !out)
        return FALSE;
    // GetObjectA returns the number of bytes stored, so a handle of another object type does not
    // pass as a font.
    return GetObjectA(font, sizeof(LOGFONTA), out) == sizeof(LOGFONTA) ? TRUE : FALSE;
}

BOOL LogFontFromDC(HDC dc, LOGFONTA* out)
{
    if (!dc)
        return FALSE;
    return LogFontFromFont(static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)), out);
}

HFONT CreateFontFromLogFont(const LOGFONTA& f)
{
    return CreateFontA(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic, f.lfUnderline,
                       f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,
                       f.lfPitchAndFamily, f.lfFaceName);
}

// The caller owns the font and has to free it with DeleteObject.
HFONT NewFontIndirect(const LOGFONTA& font) { return CreateFontIndirectA(&font); }

// Each description is built on first use and kept in a static table, so the pointer stays valid
// and must not be freed. An unknown kind gives null.
const LOGFONTA* CreateTextEditFonts(int kind)
{
    static LOGFONTA fonts[2][kUiEditKinds];
    static unsigned made = 0;
    if (kind < 0 || kind >= kUiEditKinds)
        return nullptr;
    const int language = g_iLanguage == 1 ? 1 : 0;
    // One bit for each language and kind: language 1, kind 2 is bit 1 * 3 + 2 = 5.
    const unsigned bit = 1u << (language * kUiEditKinds + kind);
    if (!(made & bit)) {
        fonts[language][kind] = InitLogFont(-12, language == 0 ? "\x82l\x82r \x83S\x83V\x83" "b\x83N" : "Arial", FW_NORMAL);
        made |= bit;
    }
    return &fonts[language][kind];
}

COLORREF GetUiEditBackground(int kind)
{
    return (kind >= 0 && kind < kUiEditKinds) ? kUiEditBackground : 0xFFFFFF;
}

// ---- CColourEdit ----------------------------------------------------------------------------

CColourEdit::~CColourEdit()
{
    // The window goes first, since it still uses the font and brush deleted after it.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
    if (m_pFont)
        DeleteObject(m_pFont);
    if (m_pBrush)
        DeleteObject(m_pBrush);
}

BOOL CColourEdit::Create(COLORREF textColour, DWORD style, const RECT& rect, HWND parent, UINT id,
                         const LOGFONTA* font)
{
    m_colText = textColour;
    // Makes the brush before the window exists, so the first colour request already has one to
    // return.
    SetBackgroundColour(m_colBackground);
    // The parent may be a bare handle without a CWnd; stand then lends it one for the length of
    // the call.
    CWnd* owner = CWnd::FromHandlePermanent(parent);
    CWnd stand;
    if (!owner) {
        stand.m_hWnd = parent;
        owner = &stand;
    }
    const BOOL created = CEdit::Create(style, rect, owner, id);
    // Detached before stand goes out of scope, because the parent's window does not belong to it.
    stand.m_hWnd = nullptr;
    if (!created)
        return FALSE;
    if (font)
        SetFont(nullptr, *font);
    return TRUE;
}

COLORREF CColourEdit::SetBackgroundColour(COLORREF colour)
{
    const COLORREF previous = m_colBackground;
    // Brush and colour change together or not at all, so the text cells and the area around them
    // keep matching.
    if (HBRUSH brush = CreateSolidBrush(colour)) {
        if (m_pBrush)
            DeleteObject(m_pBrush);
        m_pBrush = brush;
        m_colBackground = colour;
    }
    return previous;
}

COLORREF CColourEdit::SetTextColour(COLORREF colour)
{
    const COLORREF previous = m_colText;
    m_colText = colour;
    return previous;
}

BOOL CColourEdit::SetFont(LOGFONTA* previous, const LOGFONTA& font)
{
    if (!m_hWnd)
        return FALSE;
    HFONT made = NewFontIndirect(font);
    if (!made)
        return FALSE;
    // Read before m_pFont changes, or the caller would get the new font.
    if (previous)
        GetFont(previous);
    // The control gets the new font before the old one is deleted, so it never holds a dead
    // handle.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), 0);
    if (m_pFont)
        DeleteObject(m_pFont);
    m_pFont = made;
    return TRUE;
}

BOOL CColourEdit::GetFont(LOGFONTA* out)
{
    if (m_pFont)
        return LogFontFromFont(m_pFont, out);
    if (!m_hWnd)
        return FALSE;
    // WM_GETFONT answers null while the control uses the system font, and the result is then
    // FALSE.
    return LogFontFromFont(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)), out);
}

LRESULT CColourEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Widens the update region to the whole client area with erasing, so each paint redraws
    // everything and not just the changed part.
    if (msg == WM_PAINT) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return CEdit::WindowProc(msg, wParam, lParam);
    }
    // Windows sends the colour request to the parent; this is that message reflected back. The
    // returned brush fills the background and remains owned by this object.
    if (msg == OCM_CTLCOLOREDIT) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, m_colText);
        SetBkColor(dc, m_colBackground);
        return reinterpret_cast<LRESULT>(m_pBrush);
    }
    return CEdit::WindowProc(msg, wParam, lParam);
}

// ---- CTextEditBox ----------------------------------------------------------------------------

BOOL CTextEditBox::Create(HWND parent)
{
    m_colText = 0x000000;
    m_colBackground = 0xFFFFFF;
    HBRUSH brush = CreateSolidBrush(m_colBackground);
    if (!brush)
        return FALSE;
    if (m_pBrush)
        DeleteObject(m_pBrush);
    m_pBrush = brush;
    // Only a starting size: without WS_VISIBLE the box stays hidden until BeginEdit places and
    // shows it.
    const RECT rect{0, 0, 8, 8};
    if (!CColourEdit::Create(m_colText, WS_CHILD | WS_CLIPSIBLINGS, rect, parent, CONTROL_ID, nullptr))
        return FALSE;
    m_Rect = rect;
    return TRUE;
}

BOOL CTextEditBox::BeginEdit(int x, int y, int w, int h, LPCSTR text, int limit, const LOGFONTA* font,
                             COLORREF textColour, COLORREF backgroundColour)
{
    if (!m_hWnd)
        return FALSE;
    // Ends a running edit without saving it, and does so even when the call then fails for a null
    // text.
    Close();
    if (!text)
        return FALSE;
    // The limit holds for typing only; a longer starting text is still set whole, and Commit cuts
    // it to the buffer.
    SetLimitText(static_cast<UINT>(std::max(0, limit)));
    if (font && !SetFont(nullptr, *font))
        return FALSE;
    SetTextColour(textColour);
    SetBackgroundColour(backgroundColour);
    ::MoveWindow(m_hWnd, x, y, w, h, FALSE);
    m_Rect = RECT{x, y, x + w, y + h};
    SetMargins(2, 2);
    SetText(text);
    // Everything is selected, so the first key typed replaces the old text.
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetFocus(m_hWnd);
    return TRUE;
}

BOOL CTextEditBox::BeginEditUiFont(int kind, int x, int y, int w, int h, LPCSTR text, char* target, int targetSize)
{
    // One byte of the buffer is kept for the terminator. An unknown kind gives a null font, which
    // leaves the current one in place.
    if (!BeginEdit(x, y, w, h, text, targetSize > 0 ? targetSize - 1 : 0, CreateTextEditFonts(kind), 0x000000,
                   GetUiEditBackground(kind)))
        return FALSE;
    // Set only after BeginEdit, whose Close clears the target. The buffer has to stay alive until
    // the edit ends.
    m_pTarget = target;
    m_iTargetSize = targetSize;
    return TRUE;
}

BOOL CTextEditBox::BeginEditFont(const LOGFONTA& font, COLORREF textColour, COLORREF backgroundColour, int x, int y,
                                 int w, int h, LPCSTR text, char* target, int targetSize)
{
    if (!BeginEdit(x, y, w, h, text, targetSize > 0 ? targetSize - 1 : 0, &font, textColour, backgroundColour))
        return FALSE;
    m_pTarget = target;
    m_iTargetSize = targetSize;
    return TRUE;
}

BOOL CTextEditBox::IsEditing() const
{
    // BeginEdit alone sets no target, so Commit and Cancel do nothing for a box opened that way.
    return m_hWnd && ::IsWindowVisible(m_hWnd) && m_pTarget ? TRUE : FALSE;
}

void CTextEditBox::Commit()
{
    if (!IsEditing())
        return;
    CString text;
    GetText(text);
    const std::string value(static_cast<LPCSTR>(text));
    // A double-byte character that does not fit whole is left out rather
    // than cut in two.
    const size_t n = m_iTargetSize > 0 ? WholeCharacters(value, static_cast<size_t>(m_iTargetSize - 1)) : 0;
    // n is at most the size less one, which leaves room for the terminator. With no size nothing
    // is written, yet the box still closes.
    if (m_iTargetSize > 0) {
        std::memcpy(m_pTarget, value.data(), n);
        m_pTarget[n] = '\0';
    }
    Close();
}

void CTextEditBox::Cancel()
{
    // The target buffer keeps its old content.
    if (IsEditing())
        Close();
}

void CTextEditBox::Close()
{
    if (!m_hWnd)
        return;
    ::ShowWindow(m_hWnd, SW_HIDE);
    SetText("");
    m_pTarget = nullptr;
    m_iTargetSize = 0;
}

BOOL CTextEditBox::PreTranslateMessage(const MSG* msg)
{
    if (!msg || !m_hWnd || msg->hwnd != m_hWnd || msg->message != WM_KEYDOWN)
        return FALSE;
    // TRUE means the key is used up and must not be dispatched. Enter and Escape are used up even
    // when no edit is running.
    switch (static_cast<int>(msg->wParam)) {
    case VK_RETURN:
        Commit();
        return TRUE;
    case VK_ESCAPE:
        Cancel();
        return TRUE;
    case VK_KANJI:
    case VK_PROCESSKEY:
        // These keys belong to the input method and are swallowed while it is not allowed.
        return m_bImeAllowed ? FALSE : TRUE;
    default:
        return FALSE;
    }
}

BOOL CTextEditBox::SetImeAllowed(BOOL allowed)
{
    if (!m_hWnd)
        return FALSE;
    // The input method is closed before the box stops allowing it, so a
    // box that disallows it never keeps it open.
    if (!allowed)
        SetImeOpen(FALSE);
    m_bImeAllowed = allowed ? 1 : 0;
    return TRUE;
}

BOOL CTextEditBox::IsImeAllowed() const { return m_hWnd ? m_bImeAllowed : FALSE; }

BOOL CTextEditBox::IsImeOpen() const
{
    if (!m_hWnd || !m_bImeAllowed)
        return FALSE;
    HIMC context = ImmGetContext(m_hWnd);
    if (!context)
        return FALSE;
    const BOOL open = ImmGetOpenStatus(context);
    ImmReleaseContext(m_hWnd, context);
    return open;
}

BOOL CTextEditBox::SetImeOpen(BOOL open)
{
    // Only opening depends on the permission; closing works at all times, as SetImeAllowed needs.
    if (!m_hWnd || (open && !m_bImeAllowed))
        return FALSE;
    HIMC context = ImmGetContext(m_hWnd);
    if (!context)
        return FALSE;
    // Both sides are reduced to TRUE or FALSE, since any non-zero value counts as open, and the
    // status is set only on a real change.
    if ((ImmGetOpenStatus(context) ? TRUE : FALSE) != (open ? TRUE : FALSE))
        ImmSetOpenStatus(context, open);
    ImmReleaseContext(m_hWnd, context);
    return TRUE;
}

BOOL CTextEditBox::SetRect(const RECT& rect, BOOL repaint)
{
    if (!m_hWnd)
        return FALSE;
    // The stored rectangle is what the getters report and what SetPos and SetSize take their
    // unchanged half from, so moves have to go through here.
    m_Rect = rect;
    return ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CTextEditBox::SetPosSize(int x, int y, int w, int h) { return SetRect(RECT{x, y, x + w, y + h}, TRUE); }

BOOL CTextEditBox::SetPos(int x, int y)
{
    return SetPosSize(x, y, m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top);
}

BOOL CTextEditBox::SetSize(int w, int h) { return SetPosSize(m_Rect.left, m_Rect.top, w, h); }

BOOL CTextEditBox::GetRect(RECT* rect) const
{
    if (!m_hWnd || !rect)
        return FALSE;
    *rect = m_Rect;
    return TRUE;
}

BOOL CTextEditBox::GetPosSize(int* x, int* y, int* w, int* h) const
{
    if (!m_hWnd || !x || !y || !w || !h)
        return FALSE;
    *x = m_Rect.left;
    *y = m_Rect.top;
    *w = m_Rect.right - m_Rect.left;
    *h = m_Rect.bottom - m_Rect.top;
    return TRUE;
}

LRESULT CTextEditBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A visible box that has lost the focus takes it back at its next paint.
    if (msg == WM_PAINT && ::IsWindowVisible(m_hWnd) && ::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    // The keys the box's protocol takes, for the message loops that do not
    // ask PreTranslateMessage.
    if (msg == WM_KEYDOWN) {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = msg;
        m.wParam = wParam;
        m.lParam = lParam;
        // A key used up here never reaches the edit control. Commit and Cancel only hide the
        // window, so the handle remains valid afterwards.
        if (PreTranslateMessage(&m))
            return 0;
    }
    return CColourEdit::WindowProc(msg, wParam, lParam);
}
