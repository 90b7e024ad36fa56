// The class-library window subset: windows with a virtual window procedure
// (CWnd), frame windows (CFrameWnd), modeless and modal dialogs (CDialog)
// and the application object (CWinApp) with its message loop; string and
// dialog resources; and the few Win32 calls around them (common controls,
// COM start-up, system menu, window region, last active popup).
//
// Each class routes the messages of its window to its virtual WindowProc;
// what a class does not handle goes to CWnd::DefWindowProc, which also
// answers the raise request of a second instance (WM_PLATFORM_RAISE).
#pragma once

#include "platform/window/afx.h"
#include "platform/window/window.h"
#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

// ---- Resources ------------------------------------------------------------------
struct StringResource {
    UINT id;
    const char* text;  // cp932
};
struct DialogResource {
    UINT id;
    const char* caption;  // cp932
    DWORD style;
    int width, height;    // client size in pixels
};
// A window class of the library's window procedure with these settings;
// the same settings give the same class name.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);
// The program registers its tables once before it uses them.
void AfxRegisterStringResources(const StringResource* table, int count);
void AfxRegisterDialogResources(const DialogResource* table, int count);
const DialogResource* AfxFindDialogResource(UINT id);
// Copies the string (truncated to size - 1) and returns its length; 0 when
// there is no such string.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// ---- Win32 calls around the windows ----------------------------------------------
void InitCommonControls();
// S_OK the first time on a thread, S_FALSE when already initialised.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT SC_SIZE_ITEM = 0xF000;
// The system menu is a record of item states (the desktop draws its own
// window menu); enabling and graying is remembered and reported.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// Returns the previous state of the item (MF_ENABLED or MF_GRAYED), or
// 0xFFFFFFFF for a null menu.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
BOOL DrawMenuBar(HWND hwnd);
HMENU GetMenu(HWND hwnd);
BOOL DestroyMenu(HMENU menu);
// A window region equal to the window's own rectangle, or none, is all
// the program uses; both leave the window as it is. Non-zero on success.
int SetWindowRgn(HWND hwnd, void* region, BOOL redraw);
// The window itself (no owned popups exist).
HWND GetLastActivePopup(HWND hwnd);

// ---- Runtime classes and message maps ------------------------------------------------
// A class's name, size and base class, for IsKindOf.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CRuntimeClass* (*m_pfnGetBaseClass)();
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
#define DECLARE_DYNAMIC(class_name) \
public:                             \
    static CRuntimeClass* GetThisClass(); \
    CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                   \
    CRuntimeClass* class_name::GetThisClass()                                            \
    {                                                                                    \
        static CRuntimeClass rc{#class_name, int(sizeof(class_name)), &base_class_name::GetThisClass}; \
        return &rc;                                                                      \
    }                                                                                    \
    CRuntimeClass* class_name::GetRuntimeClass() const { return GetThisClass(); }

class CWnd;
struct HELPINFO;
// Handler kinds of the message-map entries the library offers.
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_vv,           // void OnX()
    AfxSig_bHELPINFO,    // BOOL OnHelpInfo(HELPINFO*)
};
using AFX_PMSG = void (CWnd::*)();
using AFX_PMSG_HELPINFO = BOOL (CWnd::*)(HELPINFO*);
// Each kind of handler has a field of its own type, so that no handler is
// called through a pointer of another type.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nSig;
    AFX_PMSG pfn;                   // AfxSig_vv
    AFX_PMSG_HELPINFO pfnHelpInfo;  // AfxSig_bHELPINFO
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};
#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
    static const AFX_MSGMAP* GetThisMessageMap();   \
    const AFX_MSGMAP* GetMessageMap() const override;
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                  \
    {                                                                               \
        typedef theClass ThisClass;                                                 \
        typedef baseClass TheBaseClass;                                             \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                              \
    {0, AfxSig_end, nullptr, nullptr}};                                                \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                \
    }
#define ON_WM_DESTROY() {WM_DESTROY, AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::OnDestroy), nullptr},
#define ON_WM_PAINT() {WM_PAINT, AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::OnPaint), nullptr},
#define ON_WM_HELPINFO() \
    {WM_HELP, AfxSig_bHELPINFO, nullptr, static_cast<AFX_PMSG_HELPINFO>(&ThisClass::OnHelpInfo)},

// ---- Windows ----------------------------------------------------------------------
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    // Attaches the object to an existing window: its messages come to
    // WindowProc, and what the object leaves goes to the window's own
    // procedure. SubclassDlgItem does so for a dialog's item.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // The procedure a subclassed window had (null otherwise).
    WNDPROC m_pfnSuper = nullptr;

    HWND m_hWnd = nullptr;
    // Call through a real object only; SafeHwnd() takes a pointer that may be null.
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object attached to a window of this library, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // Runs the message map's handler of the message, else DefWindowProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The handler of the message in the class's message map (and its bases'),
    // its result in `result`; FALSE when no map has one.
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // The default handlers: painting validates the window; destruction does
    // nothing more; a help request goes on to the parent window (FALSE
    // without one).
    void OnPaint();
    void OnDestroy();
    BOOL OnHelpInfo(HELPINFO* info);
    void SetDlgItemText(int id, LPCSTR text);
    // Called after the window is gone (WM_NCDESTROY).
    virtual void PostNcDestroy() {}

    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetWindowText(CString& text) const;
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
    // TRUE when the style changed.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    CWnd* SetFocus();
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const { return ::GetWindowPlacement(m_hWnd, wp); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp) { return ::SetWindowPlacement(m_hWnd, wp); }
    BOOL RedrawWindow(const RECT* rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, rect, region, flags);
    }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessageA(m_hWnd, msg, wParam, lParam); }
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessageA(m_hWnd, msg, wParam, lParam); }

    // The library's window procedure of every window it creates.
    static LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The window handle of `wnd`, or null when `wnd` itself is null.
inline HWND SafeHwnd(const CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

// A top-level frame. LoadFrame takes its title from string resource
// resourceId and creates the window (through PreCreateWindow, whose
// CREATESTRUCTA starts with CW_USEDEFAULT geometry and the given style).
// The frame deletes itself when its window is gone; when it is the
// application's main window, its destruction posts WM_QUIT.
class CFrameWnd : public CWnd {
public:
    virtual BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent = nullptr, void* context = nullptr);
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Commands go to the application (CWinApp::OnCmdMsg) when the frame's
    // own message map does not take them.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }
};

// A dialog on a registered dialog resource: Create makes it modeless (the
// resource's style, a child when it says WS_CHILD), DoModal runs it with its
// own message loop until EndDialog. Commands IDOK and IDCANCEL call OnOK and
// OnCancel, which end a modal dialog.
class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    bool modal_ = false;
    bool ended_ = false;
    int result_ = 0;
};

// The application object. Its constructor makes it the one application
// (AfxGetApp). AfxWinMain runs InitInstance, then Run, or ExitInstance when
// InitInstance fails, and returns the exit code.
class CWinApp {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // The standard loop: PumpMessage until WM_QUIT, then ExitInstance.
    virtual int Run();
    // The wParam of the WM_QUIT taken (0 before any).
    virtual int ExitInstance() { return static_cast<int>(m_msgCur.wParam); }
    // Takes and dispatches one message; FALSE for WM_QUIT.
    virtual BOOL PumpMessage();
    // A command (WM_COMMAND id) that a frame window did not handle itself;
    // TRUE when the application ran it.
    virtual BOOL OnCmdMsg(UINT) { return FALSE; }
    void SetRegistryKey(LPCSTR key);
    CWnd* GetMainWnd() const { return m_pMainWnd; }

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};

private:
    CString appName_;
    CString registryKey_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
int AfxWinMain();
