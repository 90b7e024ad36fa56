// Class-library windows, dialogs and the application object.
#include "platform/window/afxwin.h"

#include "platform/window/dialog_controls.h"
#include "platform/window/instance.h"

#include <cstring>
#include <map>
#include <string>

namespace {

std::map<UINT, std::string> g_strings;
std::map<UINT, DialogResource> g_dialogs;
std::map<std::string, std::string> g_classNames;  // settings key -> class name
// The object whose window CreateEx is making on this thread. AfxWndProc takes it at the first
// message, when the window has no object yet.
thread_local CWnd* t_creating = nullptr;
thread_local int t_comDepth = 0;
CWinApp* g_app = nullptr;

struct MenuRecord {
    std::map<UINT, UINT> states;
};
// A record's address serves as the HMENU that GetSystemMenu hands out. AfxWndProc deletes the
// record at the WM_NCDESTROY of an attached window, and the handle is invalid from then on.
std::map<HWND, MenuRecord*> g_systemMenus;

MenuRecord* Menu(HMENU m) { return reinterpret_cast<MenuRecord*>(m); }

// Takes `remove` out of and puts `add` into the window's style word at
// `index`; FALSE when that changes nothing. With `flags`, the window's frame
// is brought up to date with SetWindowPos.
BOOL ModifyStyleWord(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongA(hwnd, index));
    // Removal comes before addition, so a bit named in both ends up set: style 0x5 with remove 0x1
    // and add 0x8 gives 0xC.
    DWORD next = (style & ~remove) | add;
    if (next == style)
        return FALSE;
    SetWindowLongA(hwnd, index, static_cast<LONG>(next));
    if (flags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

}  // namespace

// ---- Resources ----------------------------------------------------------------------

void AfxRegisterStringResources(const StringResource* table, int count)
{
    for (int i = 0; table && i < count; ++i)
        g_strings[table[i].id] = table[i].text ? table[i].text : "";
}

// Copies the records but not the caption text, so the caption pointers must stay valid as long as
// dialogs may be created. An id registered twice keeps the later record.
void AfxRegisterDialogResources(const DialogResource* table, int count)
{
    for (int i = 0; table && i < count; ++i)
        g_dialogs[table[i].id] = table[i];
}

const DialogResource* AfxFindDialogResource(UINT id)
{
    auto it = g_dialogs.find(id);
    return it == g_dialogs.end() ? nullptr : &it->second;
}

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    auto it = g_strings.find(id);
    if (it == g_strings.end() || !buffer || size <= 0)
        return 0;
    // One byte is kept for the terminator: with size 4, "Hello" is stored as "Hel" and 3 is
    // returned.
    int n = static_cast<int>(it->second.size());
    if (n > size - 1)
        n = size - 1;
    std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // The settings themselves form the class name, so equal settings find the class already
    // registered.
    char key[96];
    std::snprintf(key, sizeof(key), "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    auto it = g_classNames.find(key);
    if (it != g_classNames.end())
        return it->second.c_str();
    WNDCLASSA wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = &CWnd::AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = key;
    RegisterClassA(&wc);
    // The returned pointer stays valid because map nodes do not move when others are added and no
    // entry is erased.
    return g_classNames.emplace(key, key).first->second.c_str();
}

// ---- Win32 calls -------------------------------------------------------------------

void InitCommonControls() {}

HRESULT CoInitialize(LPVOID)
{
    // Counts nested calls per thread: the first answers S_OK and the second S_FALSE, after which
    // the count is 2. CoUninitialize stops at zero, so a surplus call does not upset the next
    // start.
    return t_comDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_comDepth > 0)
        --t_comDepth;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    if (!IsWindow(hwnd))
        return nullptr;
    // The reference is to the map's own slot, so the record made on the first request is found
    // again on later ones. Reverting empties that record and answers null, yet a handle given out
    // earlier still points to it.
    MenuRecord*& rec = g_systemMenus[hwnd];
    if (!rec)
        rec = new MenuRecord();
    if (revert) {
        rec->states.clear();
        return nullptr;
    }
    return reinterpret_cast<HMENU>(rec);
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    if (!menu)
        return 0xFFFFFFFFu;
    // An item not seen before starts at 0, which is MF_ENABLED, so the first call reports it as
    // enabled. Graying with MF_GRAYED stores 1, and the next call returns that 1.
    UINT& st = Menu(menu)->states[item];
    UINT previous = st;
    st = flags & (MF_GRAYED | MF_DISABLED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT)
{
    if (!menu)
        return 0xFFFFFFFFu;
    auto it = Menu(menu)->states.find(item);
    return it == Menu(menu)->states.end() ? MF_ENABLED : it->second;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }
HMENU GetMenu(HWND) { return nullptr; }
BOOL DestroyMenu(HMENU menu) { return menu ? TRUE : FALSE; }
int SetWindowRgn(HWND hwnd, void*, BOOL) { return IsWindow(hwnd) ? 1 : 0; }
HWND GetLastActivePopup(HWND hwnd) { return IsWindow(hwnd) ? hwnd : nullptr; }

// ---- Runtime classes and message maps -----------------------------------------------

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Compares addresses, not names, which works because GetThisClass returns the same static
    // object every time. A class counts as derived from itself, and the null base function of CWnd
    // ends the walk.
    for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
        if (c == base)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CWnd::GetThisClass()
{
    static CRuntimeClass rc{"CWnd", int(sizeof(CWnd)), nullptr};
    return &rc;
}
CRuntimeClass* CWnd::GetRuntimeClass() const { return GetThisClass(); }
IMPLEMENT_DYNAMIC(CDialog, CWnd)

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWnd::OnWndMsg(UINT msg, WPARAM, LPARAM lParam, LRESULT* result)
{
    // Searches the most derived map first, then its bases, so a derived entry hides a base entry
    // for the same message. An entry with an unknown signature is passed over and the search goes
    // on; when nothing matches, result is left untouched.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != msg)
                continue;
            LRESULT r = 0;
            switch (e->nSig) {
            case AfxSig_vv: (this->*e->pfn)(); break;
            case AfxSig_bHELPINFO:
                r = (this->*e->pfnHelpInfo)(reinterpret_cast<HELPINFO*>(lParam));
                break;
            default: continue;
            }
            if (result)
                *result = r;
            return TRUE;
        }
    }
    return FALSE;
}

void CWnd::OnPaint()
{
    PAINTSTRUCT ps{};
    // The pair validates the update region even though nothing is drawn; without it the window
    // would keep receiving WM_PAINT.
    BeginPaint(m_hWnd, &ps);
    EndPaint(m_hWnd, &ps);
}

void CWnd::OnDestroy() {}

BOOL CWnd::OnHelpInfo(HELPINFO* info)
{
    HWND parent = ::GetParent(m_hWnd);
    return parent ? static_cast<BOOL>(SendMessageA(parent, WM_HELP, 0, reinterpret_cast<LPARAM>(info))) : FALSE;
}

void CWnd::SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // Refuses an object that already has a window and a window that already has an object, since
    // each link has room for just one partner.
    if (!IsWindow(hwnd) || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    m_hWnd = hwnd;
    // The object pointer is stored before the procedure is swapped, so AfxWndProc can find the
    // object from the first message it receives.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnSuper =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

// ---- CWnd --------------------------------------------------------------------------

CWnd::~CWnd()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        HWND h = m_hWnd;
        // The link is cut before the window is destroyed. Otherwise the messages of destruction
        // would reach WindowProc on an object whose derived part is already gone.
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    // The user data is read as an object only when the window runs AfxWndProc, because other
    // windows may keep unrelated values in that slot.
    if (!IsWindow(hwnd) || reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != &CWnd::AfxWndProc)
        return nullptr;
    return reinterpret_cast<CWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LRESULT CWnd::AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = reinterpret_cast<CWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The first message of a new window binds it to the waiting object, so handlers that run
    // during creation already have m_hWnd. The waiting pointer is cleared before the message is
    // handled, so a window created inside that handler cannot claim the same object.
    if (!wnd && t_creating) {
        wnd = t_creating;
        t_creating = nullptr;
        wnd->m_hWnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wnd));
    }
    if (!wnd)
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    LRESULT r = wnd->WindowProc(msg, wParam, lParam);
    // The object sees this last message before being detached. A subclassed window gets its former
    // procedure back, and the null m_hWnd is what ends a DoModal loop whose window was destroyed
    // from elsewhere.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        if (wnd->m_pfnSuper) {
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
            wnd->m_pfnSuper = nullptr;
        }
        auto menu = g_systemMenus.find(hwnd);
        if (menu != g_systemMenus.end()) {
            delete menu->second;
            g_systemMenus.erase(menu);
        }
        wnd->m_hWnd = nullptr;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        // This must be the final use of wnd, because CFrameWnd deletes itself here; only the local
        // result is read afterwards.
        wnd->PostNcDestroy();
    }
    return r;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, LPVOID param)
{
    CREATESTRUCTA cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menu;
    cs.lpCreateParams = param;
    // The virtual call may change any creation parameter or veto the window. It also supplies a
    // class name when the caller passed null, as LoadFrame does.
    if (!PreCreateWindow(cs))
        return FALSE;
    t_creating = this;
    HWND h = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                             cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Cleared again in case creation failed before any message arrived; a stale pointer would be
    // bound to the next unattached window.
    t_creating = nullptr;
    if (!h) {
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (OnWndMsg(msg, wParam, lParam, &result))
        return result;
    return DefWindowProc(msg, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PLATFORM_RAISE) {
        // The window is restored from its icon before it is brought to the foreground.
        if (::IsIconic(m_hWnd))
            ::ShowWindow(m_hWnd, SW_RESTORE);
        ::SetForegroundWindow(GetLastActivePopup(m_hWnd));
        return 0;
    }
    if (m_pfnSuper)
        return CallWindowProcA(m_pfnSuper, m_hWnd, msg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
{
    HWND insertAfter = nullptr;
    // The topmost markers are special handle values cast to pointers, not real objects, so they
    // are compared before anything is dereferenced.
    if (after == reinterpret_cast<const CWnd*>(HWND_TOPMOST))
        insertAfter = HWND_TOPMOST;
    else if (after == reinterpret_cast<const CWnd*>(HWND_NOTOPMOST))
        insertAfter = HWND_NOTOPMOST;
    else if (after)
        insertAfter = after->m_hWnd;
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLengthA(m_hWnd);
    // The extra byte holds the terminator that GetWindowTextA writes; the later resize cuts it
    // off, and a failed read gives an empty text.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowTextA(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<size_t>(got > 0 ? got : 0));
    text = CString(buf);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyStyleWord(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyStyleWord(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

CWnd* CWnd::SetFocus()
{
    // Answers the object of the window that had the focus before, or null when that window has no
    // object of this library.
    return FromHandlePermanent(::SetFocus(m_hWnd));
}

// ---- CFrameWnd -----------------------------------------------------------------------

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    return TRUE;
}

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The message map is asked here directly, not through CWnd::WindowProc, because the frame must
    // know that no handler took a command before offering it to the application.
    if (OnWndMsg(msg, wParam, lParam, &result))
        return result;
    if (msg == WM_COMMAND) {
        CWinApp* app = AfxGetApp();
        if (app && app->OnCmdMsg(LOWORD(wParam)))
            return 0;
    }
    return DefWindowProc(msg, wParam, lParam);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, void*)
{
    // LoadStringA leaves the buffer alone when the id is unknown, so the title is then empty.
    char title[256] = "";
    LoadStringA(AfxGetInstanceHandle(), resourceId, title, sizeof(title));
    return CreateEx(0, nullptr, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

// ---- CDialog --------------------------------------------------------------------------

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    const DialogResource* res = AfxFindDialogResource(templateId);
    if (!res)
        return FALSE;
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    DWORD style = res->style;
    // A child window cannot exist without a parent, so this case fails before a window is
    // attempted.
    if ((style & WS_CHILD) && !owner)
        return FALSE;
    if (!CreateEx(0, AfxRegisterWndClass(0), res->caption, style, 0, 0, res->width, res->height, owner, nullptr))
        return FALSE;
    // The window comes from an ordinary class, so the system sends no WM_INITDIALOG and it is sent
    // by hand. OnInitDialog therefore runs before Create returns.
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
        // These two commands are taken before the message map is consulted; other commands fall
        // through to it.
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing counts as cancelling, and returning here keeps the default procedure from
        // destroying the window itself.
        OnCancel();
        return 0;
    default: break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CDialog::EndDialog(int result)
{
    // Only records the outcome. DoModal notices the flag once the current message is finished and
    // then destroys the window, so a handler can still use its controls after this call.
    result_ = result;
    ended_ = true;
}

INT_PTR CDialog::DoModal()
{
    const DialogResource* res = AfxFindDialogResource(m_nIDTemplate);
    if (!res)
        return -1;
    CWnd* ownerWnd = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND owner = ownerWnd ? ownerWnd->m_hWnd : nullptr;
    // A resource written as a child is turned into a captioned popup, since the modal dialog
    // stands on its own.
    DWORD style = (res->style & ~WS_CHILD) | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT r{0, 0, res->width, res->height};
    // The resource gives the client size, so the frame is added around it. With 3 pixel borders a
    // width of 300 becomes left -3 and right 303, hence a window width of 306.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    modal_ = true;
    // Reset before WM_INITDIALOG, so that an EndDialog call from OnInitDialog counts and the loop
    // takes no message at all.
    ended_ = false;
    if (!CreateEx(0, AfxRegisterWndClass(0), res->caption, style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                  r.bottom - r.top, nullptr, nullptr)) {
        modal_ = false;
        return -1;
    }
    if (owner)
        EnableWindow(owner, FALSE);
    SendMessage(WM_INITDIALOG, 0, 0);
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    MSG msg{};
    bool quit = false;
    while (!ended_ && m_hWnd) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The owner is enabled before the dialog is destroyed; a disabled owner could not be
    // activated, and another window might come forward instead.
    if (owner)
        EnableWindow(owner, TRUE);
    if (m_hWnd)
        DestroyWindow();
    // This loop swallowed a WM_QUIT meant for the whole program, so it is posted again with the
    // same exit code to end the outer loop too.
    if (quit)
        PostQuitMessage(static_cast<int>(msg.wParam));
    if (owner)
        ::SetForegroundWindow(owner);
    modal_ = false;
    return ended_ ? result_ : IDCANCEL;
}

// ---- CWinApp ---------------------------------------------------------------------------

CWinApp::CWinApp(LPCSTR appName) : appName_(appName ? appName : "")
{
    m_pszAppName = appName_;
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A later application object may have taken over the global pointer, which is then left alone.
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetRegistryKey(LPCSTR key)
{
    registryKey_ = key ? key : "";
    // Points into registryKey_, so it is fetched again after the assignment, which may have moved
    // the text.
    m_pszRegistryKey = registryKey_;
}

BOOL CWinApp::PumpMessage()
{
    // WM_QUIT stays in m_msgCur, where ExitInstance reads the exit code from its wParam.
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
    return TRUE;
}

int CWinApp::Run()
{
    while (PumpMessage()) {
    }
    return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
