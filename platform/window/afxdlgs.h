// The class library's static control and its common file dialog.
//
// CFileDialog runs GetOpenFileNameA or GetSaveFileNameA (commdlg.h) with
// the library's hook: the object becomes the child dialog of the common
// dialog (m_hWnd) when it is initialised, its message map sees the child's
// messages, and the notifications arrive as OnInitDone, OnFileNameChange,
// OnFolderChange and OnFileNameOK. A derived dialog puts a child template
// into m_ofn (OFN_ENABLETEMPLATE, lpTemplateName, hInstance) before DoModal.
#pragma once

#include <string>

#include "platform/window/afxgdi.h"
#include "platform/window/afxwin.h"
#include "platform/window/commdlg.h"
#include "platform/window/dialog_controls.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // The bitmap shown (STM_SETIMAGE); answers the one it replaces.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // The filter's pairs are separated by '|' and end with "||".
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr);
    // IDOK with the chosen path in m_ofn, IDCANCEL when cancelled or when
    // the dialog could not be made (CommDlgExtendedError tells which).
    INT_PTR DoModal() override;
    // While the dialog runs: the selection of the dialog; afterwards: the
    // chosen path and its parts.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFolderPath() const;

    OPENFILENAMEA m_ofn{};
    BOOL m_bOpenFileDialog = TRUE;

protected:
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    // TRUE keeps the dialog open.
    virtual BOOL OnFileNameOK() { return FALSE; }

    std::string m_strFilter;
    std::string m_strDefExt;
    char m_szFileName[MAX_PATH] = {};
    char m_szFileTitle[64] = {};

private:
    static UINT_PTR HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};
