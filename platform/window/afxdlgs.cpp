/*
 * Wraps the static control's image messages and the common open and save dialogs in window
 * classes. The file dialog's constructor fills m_ofn with pointers to the object's own buffers,
 * and DoModal passes it to the system dialog. While that is open, HookProc finds the object
 * through g_fileDialogs and forwards messages to its virtual handlers. The path getters ask the
 * live dialog as long as m_hWnd is a window and read the file name buffer otherwise.
 */
#include "platform/window/afxdlgs.h"

#include <cstdio>
#include <map>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    // The result is the handle of the image set before, as STM_SETIMAGE returns it.
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

namespace {

// The dialog objects by their child dialog window.
std::map<HWND, CFileDialog*> g_fileDialogs;

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CDialog(0, parent), m_bOpenFileDialog(openFileDialog)
{
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.lpfnHook = &CFileDialog::HookProc;
    // This carries the object to HookProc, which has no other link to it when WM_INITDIALOG
    // arrives.
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
    if (defaultExtension) {
        m_strDefExt = defaultExtension;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
    if (fileName)
        std::snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    if (filter) {
        m_strFilter = filter;
        // The system expects zero-separated strings closed by an empty one. "Text|*.txt||" becomes
        // "Text", "*.txt" and that empty string.
        for (char& c : m_strFilter)
            if (c == '|')
                c = '\0';
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }
}

INT_PTR CFileDialog::DoModal()
{
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        char path[MAX_PATH] = "";
        // m_hWnd is the child dialog made for the hook; the file dialog that answers this message
        // is its parent.
        if (::SendMessageA(::GetParent(m_hWnd), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path)) > 0)
            return CString(path);
        return CString();
    }
    return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and returns the whole path.
    return path.Mid(path.ReverseFind('\\') + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    // The last dot counts: "a.tar.gz" gives "gz", without the dot.
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFolderPath() const
{
    const CString path = GetPathName();
    const int slash = path.ReverseFind('\\');
    return slash < 0 ? CString() : path.Left(slash);
}

UINT_PTR CFileDialog::HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* dialog = ofn ? reinterpret_cast<CFileDialog*>(ofn->lCustData) : nullptr;
        if (!dialog)
            return 0;
        dialog->m_hWnd = hwnd;
        // Registered before OnInitDialog, so that messages sent to the window during that call
        // already find the object.
        g_fileDialogs[hwnd] = dialog;
        dialog->OnInitDialog();
        return 1;
    }
    // Messages that arrive before WM_INITDIALOG have no entry yet and are left to the default
    // handling.
    auto it = g_fileDialogs.find(hwnd);
    if (it == g_fileDialogs.end())
        return 0;
    CFileDialog* dialog = it->second;
    UINT_PTR handled = 0;
    if (msg == WM_NOTIFY) {
        const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        switch (note ? note->hdr.code : 0) {
        case CDN_INITDONE: dialog->OnInitDone(); break;
        case CDN_SELCHANGE: dialog->OnFileNameChange(); break;
        case CDN_FOLDERCHANGE: dialog->OnFolderChange(); break;
        case CDN_FILEOK: handled = dialog->OnFileNameOK() ? 1 : 0; break;
        default: break;
        }
    } else {
        LRESULT result = 0;
        // A handled message answers non-zero so that the dialog's default
        // handling stays out of it.
        if (dialog->OnWndMsg(msg, wParam, lParam, &result))
            handled = 1;
    }
    // This is the last message a window receives, so the entry is removed only after the object
    // has seen it. Clearing m_hWnd switches GetPathName to the stored buffer.
    if (msg == WM_NCDESTROY) {
        dialog->m_hWnd = nullptr;
        g_fileDialogs.erase(it);
    }
    return handled;
}
