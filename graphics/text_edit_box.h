// The text-entry box: an edit control laid over the render window where the
// user types a name. CColourEdit paints with its own text colour,
// background colour and font; CTextEditBox adds the in-place editing
// protocol (open the box over a place with a text, a length limit and a
// target buffer; Enter commits, Escape cancels) and controls the input
// method. One box exists for the whole run: the engine controller creates
// it as a child of the render window at start-up (g_pTextEditBox) and
// destroys it with its other services. Texts are cp932.
#pragma once

#include "platform/window/edit_control.h"
#include "platform/gdi/gdi.h"
#include "platform/wintypes.h"

class CColourEdit : public CEdit {
public:
    CColourEdit() = default;
    ~CColourEdit() override;

    // Sets the text colour and the background brush, creates the window of
    // class "EDIT", then sets the font when one is given; FALSE on failure.
    BOOL Create(COLORREF textColour, DWORD style, const RECT& rect, HWND parent, UINT id, const LOGFONTA* font);
    // A new solid brush of the colour; kept (and the old one deleted) when
    // it could be made. Returns the previous colour.
    COLORREF SetBackgroundColour(COLORREF colour);
    // Returns the previous text colour.
    COLORREF SetTextColour(COLORREF colour);
    COLORREF GetTextColour() const { return m_colText; }
    COLORREF GetBackgroundColour() const { return m_colBackground; }
    // With a window: the new font made from `font`; the previous font's
    // description into `previous` when asked; TRUE when the font changed.
    BOOL SetFont(LOGFONTA* previous, const LOGFONTA& font);
    BOOL GetFont(LOGFONTA* out);
    void GetText(CString& text) const { GetWindowText(text); }
    void SetText(LPCSTR text) { SetWindowText(text); }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    COLORREF m_colText = 0x000000;
    COLORREF m_colBackground = 0xFFFFFF;
    HBRUSH m_pBrush = nullptr;  // owned
    HFONT m_pFont = nullptr;    // owned
};

class CTextEditBox : public CColourEdit {
public:
    static constexpr UINT CONTROL_ID = 128;

    CTextEditBox() = default;

    // The hidden 8 x 8 box at (0, 0) of `parent`, black on white; FALSE when
    // the brush or the window cannot be made.
    BOOL Create(HWND parent);
    // Opens the box at (x, y) with the size (w, h) over `text`, all of it
    // selected, with a byte limit, an optional font and the colours.
    BOOL BeginEdit(int x, int y, int w, int h, LPCSTR text, int limit, const LOGFONTA* font, COLORREF textColour,
                   COLORREF backgroundColour);
    // With the UI font and background of text kind 0..2; keeps the target.
    BOOL BeginEditUiFont(int kind, int x, int y, int w, int h, LPCSTR text, char* target, int targetSize);
    // With a given font and colours; keeps the target.
    BOOL BeginEditFont(const LOGFONTA& font, COLORREF textColour, COLORREF backgroundColour, int x, int y, int w,
                       int h, LPCSTR text, char* target, int targetSize);
    BOOL IsEditing() const;
    // The text into the target (whole characters, at most target size - 1
    // bytes and a terminating zero), then closed.
    void Commit();
    void Cancel();
    void Close();
    // Enter commits, Escape cancels, the input-method keys are swallowed
    // while the input method is not allowed; TRUE when handled.
    BOOL PreTranslateMessage(const MSG* msg);

    BOOL SetImeAllowed(BOOL allowed);
    BOOL IsImeAllowed() const;
    BOOL IsImeOpen() const;
    BOOL SetImeOpen(BOOL open);

    BOOL SetRect(const RECT& rect, BOOL repaint);
    BOOL SetPosSize(int x, int y, int w, int h);
    BOOL SetPos(int x, int y);
    BOOL SetSize(int w, int h);
    BOOL GetRect(RECT* rect) const;
    BOOL GetPosSize(int* x, int* y, int* w, int* h) const;
    BOOL IsCreated() const { return m_hWnd ? TRUE : FALSE; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    char* m_pTarget = nullptr;
    int m_iTargetSize = 0;
    RECT m_Rect{0, 0, 8, 8};
    int m_bImeAllowed = 1;
};

// Font records: height, face (null: "System", cut to 31 bytes) and weight
// over the defaults (Shift-JIS, proof quality, variable pitch).
LOGFONTA InitLogFont(int height, const char* face, int weight);
void CopyLogFont(LOGFONTA* to, const LOGFONTA& from);
BOOL LogFontFromFont(HFONT font, LOGFONTA* out);
BOOL LogFontFromDC(HDC dc, LOGFONTA* out);
HFONT CreateFontFromLogFont(const LOGFONTA& font);
// A new font, or null when it cannot be made.
HFONT NewFontIndirect(const LOGFONTA& font);
// The UI font record of text kind 0..2 in the current language (made on
// first use); null for other kinds.
const LOGFONTA* CreateTextEditFonts(int kind);
// 0xF4E3CA for text kinds 0..2, else white.
COLORREF GetUiEditBackground(int kind);
