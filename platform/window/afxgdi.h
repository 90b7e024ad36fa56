// The class library's drawing objects over the GDI stand-in: GDI objects
// (bitmaps, pens) owned by C++ objects that delete them, and device
// contexts, among them the paint context of a window (BeginPaint/EndPaint)
// and the context of its client area (GetDC/ReleaseDC).
#pragma once

#include "platform/window/afxwin.h"
#include "platform/gdi/gdi.h"

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    // Deletes the object it holds; FALSE when it holds none or GDI keeps it
    // (still selected somewhere).
    BOOL DeleteObject();
};

class CBitmap : public CGdiObject {
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
};

class CPen : public CGdiObject {
public:
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF colour);
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC() { m_previousPen.Detach(); }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // Selects the pen and answers the pen it replaces (an object of this
    // context that holds its handle), or null.
    CPen* SelectObject(CPen* pen);
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);

private:
    CPen m_previousPen;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd = nullptr;
};
