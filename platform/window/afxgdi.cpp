/*
 * Ties GDI handles and device contexts to C++ objects that release them. The creation functions
 * pass their new handle to Attach, which takes ownership and refuses null, so a failed creation
 * comes back as FALSE. The window contexts are acquired in constructors and given back in
 * destructors, while SelectObject only borrows the pen it reports.
 */
#include "platform/window/afxgdi.h"

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    if (!::DeleteObject(m_hObject))
        return FALSE;
    m_hObject = nullptr;
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }

CPen* CDC::SelectObject(CPen* pen)
{
    if (!m_hDC || !pen)
        return nullptr;
    // The handle is read before m_previousPen changes, so a caller can pass back the pointer from
    // an earlier call to restore that pen.
    HGDIOBJ old = ::SelectObject(m_hDC, pen->m_hObject);
    if (!old)
        return nullptr;
    // The replaced pen is only borrowed: its owner deletes it.
    m_previousPen.Detach();
    m_previousPen.Attach(old);
    return &m_previousPen;
}

POINT CDC::MoveTo(int x, int y)
{
    POINT previous{};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC()
{
    EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = GetDC(m_hWnd); }

CClientDC::~CClientDC()
{
    if (m_hDC)
        ReleaseDC(m_hWnd, m_hDC);
}
