/*
 * Runs the benchmark from start to exit. InitInstance builds the parts in order (instance guard,
 * installation and version data, COM, main frame, render dialog, engine controller) and stops with
 * FALSE when one of its checks fails. Run then alternates between window messages and engine
 * frames, and ExitInstance takes the parts down, tolerating those that were not made. The guard
 * works in two halves: Claim takes a named mutex early, and MarkWindow later puts a property of
 * the same name on the frame, by which a second start can find and raise it.
 */
#include "app/bench_app.h"

#include <ctime>
#include <new>

#include "core/engine.h"
#include "app/game_main.h"
#include "core/folders.h"
#include "app/install_info.h"
#include "app/main_frame.h"
#include "app/window_wiring.h"
#include "platform/system/cpu.h"
#include "platform/window/dialog_controls.h"
#include "platform/window/instance.h"
#include "platform/system/localheap.h"
#include "platform/rand.h"

namespace {

const StringResource kStrings[] = {
    {IDR_MAINFRAME, "Tessaron Bench Mark Test"},
};

// The render form's size is 0 by 0 here because CreateRenderDialog stretches it to the screen.
const DialogResource kDialogs[] = {
    // "バージョン情報 Tessaron"
    {IDD_ABOUTBOX, "\x83o\x81[\x83W\x83\x87\x83\x93\x8f\xee\x95\xf1 Tessaron", WS_POPUP | WS_CAPTION | WS_SYSMENU, 240,
     96},
    {IDD_DXFORM, "", WS_CHILD | WS_VISIBLE, 0, 0},
};

// The about box's items, in dialog units of its 240 x 96 pixels.
const DialogItemTemplate kAboutItems[] = {
    {IDC_ABOUT_VERSION, "STATIC", SS_LEFT, 40, 12, 110, 10, "Tessaron Version 1.0"},
    {IDOK, "BUTTON", 0, 110, 38, 40, 14, "OK"},
};
// Sizes are in dialog units: with base units of 6 by 13 pixels, 160 x 6 / 4 = 240 and 59 x 13 / 8
// = 95.9, which matches the 240 x 96 above.
const DialogTemplate kDialogTemplates[] = {
    {IDD_ABOUTBOX, WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 59, "MS Shell Dlg", 8, kAboutItems,
     static_cast<int>(std::size(kAboutItems))},
};

// The application's message map.
struct AppCommand {
    UINT id;
    void (CBenchApp::*handler)();
};
// OnCmdMsg searches this table, so a new command needs a row here.
const AppCommand kAppCommands[] = {
    {ID_APP_ABOUT, &CBenchApp::OnAppAbout},
};

}  // namespace

// Has to run before the frame and the dialogs are created, since they are looked up by these
// resource ids.
void RegisterBenchResources()
{
    AfxRegisterStringResources(kStrings, static_cast<int>(std::size(kStrings)));
    AfxRegisterDialogResources(kDialogs, static_cast<int>(std::size(kDialogs)));
    RegisterDialogTemplates(kDialogTemplates, static_cast<int>(std::size(kDialogTemplates)));
}

// The cast gives null when there is no application object or it is of another class.
CBenchApp* GetBenchApp() { return dynamic_cast<CBenchApp*>(AfxGetApp()); }

// ---- Single-instance guard ----------------------------------------------------------

BOOL CSingleInstanceGuard::Claim(LPCSTR name)
{
    // A second claim succeeds at once and keeps the first name, even when another is passed.
    if (m_bClaimed)
        return TRUE;
    if (!name)
        return FALSE;
    HANDLE mutex = PlatformCreateInstanceMutex(name);
    if (!mutex || mutex == INVALID_HANDLE_VALUE)
        return FALSE;
    // The error code must be read straight after the mutex call, before another call replaces it.
    // An existing mutex alone does not refuse the claim: a marked window must also be found and
    // raised.
    if (GetLastError() == ERROR_ALREADY_EXISTS && PlatformRaiseInstanceWindow(name)) {
        // Another instance's window carries the property and was raised.
        CloseHandle(mutex);
        return FALSE;
    }
    if (m_hMutex && m_hMutex != INVALID_HANDLE_VALUE)
        CloseHandle(m_hMutex);
    m_hMutex = mutex;
    m_strName = name;
    m_bClaimed = 1;
    return TRUE;
}

BOOL CSingleInstanceGuard::MarkWindow(HWND hwnd)
{
    // With no claim there is no name to mark with, and that counts as success.
    if (!m_bClaimed)
        return TRUE;
    if (!IsWindow(hwnd))
        return FALSE;
    // A mark that is still in place is kept, even if hwnd is a different window.
    if (m_hMarkedWindow && GetPropA(m_hMarkedWindow, m_strName))
        return TRUE;
    // The value only has to be non-null, because GetPropA returns null for a property that is not
    // set.
    if (!SetPropA(hwnd, m_strName, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1))))
        return FALSE;
    m_hMarkedWindow = hwnd;
    return TRUE;
}

BOOL CSingleInstanceGuard::IsWindowMarked() const
{
    return m_bClaimed && m_hMarkedWindow && GetPropA(m_hMarkedWindow, m_strName) ? TRUE : FALSE;
}

void CSingleInstanceGuard::Release()
{
    if (!m_bClaimed)
        return;
    // The property is removed while m_strName still holds its name; the string is emptied further
    // down.
    if (m_hMarkedWindow)
        RemovePropA(m_hMarkedWindow, m_strName);
    if (m_hMutex && m_hMutex != INVALID_HANDLE_VALUE)
        CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    m_strName.Empty();
    m_hMarkedWindow = nullptr;
    m_bClaimed = 0;
}

// ---- Application ------------------------------------------------------------------------

CBenchApp::CBenchApp() : CWinApp("TessaronBench") {}

void CBenchApp::ReadScreenSize()
{
    m_iScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_iScreenHeight = GetSystemMetrics(SM_CYSCREEN);
}

BOOL CBenchApp::CreateRenderDialog()
{
    if (m_pRenderDialog) {
        m_pRenderDialog->DestroyWindow();
        delete m_pRenderDialog;
        m_pRenderDialog = nullptr;
    }
    m_pRenderDialog = new (std::nothrow) CDXForm();
    if (!m_pRenderDialog)
        return FALSE;
    m_pRenderDialog->Create(IDD_DXFORM, m_pMainWnd);
    // The window handle, not the result of Create, decides whether there is something to style,
    // size and show.
    if (m_pRenderDialog->m_hWnd) {
        m_pRenderDialog->ModifyStyle(0, WS_CLIPCHILDREN);
        m_pRenderDialog->SetWindowPos(nullptr, 0, 0, m_iScreenWidth, m_iScreenHeight, 0);
        m_pRenderDialog->ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CBenchApp::InitInstance()
{
    PlatformMapLargeBlocks();
    RegisterBenchResources();
    m_pGuard = new (std::nothrow) CSingleInstanceGuard();
    if (!m_pGuard)
        return FALSE;
    // Claimed before the frame and engine exist, so a refused second start ends early.
    if (!m_pGuard->Claim(kSingleInstanceName))
        return FALSE;
    m_pInstallInfo = new (std::nothrow) CInstallInfo(TRUE);
    if (!m_pInstallInfo)
        return FALSE;
    // The folder search takes the installation directory as its first base.
    RegisterFolderApplication([this](CString& directory) {
        // Reads m_pInstallInfo through this at each call, which is why ExitInstance unregisters
        // the callback before deleting that object.
        if (!m_pInstallInfo || !m_pInstallInfo->IsValid())
            return false;
        directory = m_pInstallInfo->GetDirectory();
        return true;
    });
    m_pVersionInfo = new (std::nothrow) CVersionInfo(nullptr);
    if (!m_pVersionInfo)
        return FALSE;
    InitCommonControls();
    CWinApp::InitInstance();
    if (CoInitialize(nullptr) < 0)
        return FALSE;
    // Records that CoInitialize succeeded, so that ExitInstance balances it with exactly one
    // CoUninitialize.
    m_bComInitialised = 1;
    // Once, before any window or texture: the pixel loops choose by it.
    DetectCpuFeatures(GetCpuFeatures());
    SetRegistryKey("KESTRIL");

    CMainFrame* frame = new (std::nothrow) CMainFrame();
    if (!frame)
        return FALSE;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        // The frame object was never attached to a window.
        m_pMainWnd = nullptr;
        delete frame;
        return FALSE;
    }
    PlatformSetMainWindow(frame->m_hWnd);
    ConnectShellServices();
    if (const VS_FIXEDFILEINFO* fi = m_pVersionInfo->GetFixedInfo()) {
        CString title;
        frame->GetWindowText(title);
        CString full;
        full.Format("%s  Version %d.%d.%d.%d", static_cast<LPCSTR>(title), HIWORD(fi->dwProductVersionMS),
                    LOWORD(fi->dwProductVersionMS), HIWORD(fi->dwProductVersionLS), LOWORD(fi->dwProductVersionLS));
        frame->SetWindowText(full);
    }
    frame->ModifyStyle(0, WS_CLIPCHILDREN);
    m_pGuard->MarkWindow(frame->m_hWnd);
    // The size must be known first: the render dialog and the engine controller are both set up
    // with it.
    ReadScreenSize();
    if (!CreateRenderDialog())
        return FALSE;
    m_pGameMain = new (std::nothrow) CGameMain();
    if (!m_pGameMain)
        return FALSE;
    if (!m_pGameMain->Init(m_pRenderDialog->m_hWnd, m_iScreenWidth, m_iScreenHeight))
        return FALSE;
    SRand(static_cast<unsigned>(std::time(nullptr)));
    frame->ShowWindow(SW_SHOW);
    SetForegroundWindow(frame->m_hWnd);
    frame->SetFocus();
    return TRUE;
}

int CBenchApp::Run()
{
    for (;;) {
        MSG msg;
        // The message is only peeked at, leaving it for PumpMessage to remove and dispatch. Frames
        // run only while the queue is empty, and a FALSE from PumpMessage ends the loop.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!PumpMessage())
                break;
        } else {
            if (!m_pGameMain)
                break;
            m_pGameMain->Frame();
        }
    }
    return ExitInstance();
}

int CBenchApp::ExitInstance()
{
    // Dropping the guard first frees the name before the slower engine teardown begins.
    if (m_pGuard) {
        delete m_pGuard;
        m_pGuard = nullptr;
    }
    // Goes before the render dialog's removal, because the engine was initialised with that
    // dialog's window handle.
    ReleaseEngine();
    if (m_pRenderDialog) {
        m_pRenderDialog->DestroyWindow();
        delete m_pRenderDialog;
        m_pRenderDialog = nullptr;
    }
    delete m_pVersionInfo;
    m_pVersionInfo = nullptr;
    UnregisterFolderApplication();
    delete m_pInstallInfo;
    m_pInstallInfo = nullptr;
    if (m_bComInitialised == 1) {
        CoUninitialize();
        m_bComInitialised = 0;
    }
    return CWinApp::ExitInstance();
}

void CBenchApp::ReleaseEngine()
{
    if (!m_pGameMain)
        return;
    // The world belongs to the loader until it has finished.
    while (g_bLoaderRunning.load(std::memory_order_acquire) != 0)
        Sleep(1);
    m_pGameMain->Release();
    delete m_pGameMain;
    m_pGameMain = nullptr;
}

BOOL CAboutBox::OnInitDialog()
{
    return CreateDialogItems(m_hWnd, FindDialogTemplate(nullptr, MAKEINTRESOURCEA(IDD_ABOUTBOX)));
}

BOOL CBenchApp::OnCmdMsg(UINT id)
{
    // Handlers are member pointers called on this object; an id without a row returns FALSE.
    for (const AppCommand& c : kAppCommands)
        if (c.id == id) {
            (this->*c.handler)();
            return TRUE;
        }
    return FALSE;
}

void CBenchApp::OnAppAbout()
{
    CAboutBox about;
    about.DoModal();
}
