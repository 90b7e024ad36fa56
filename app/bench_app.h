// The application object: single-instance guard, installation and version
// information, main frame, render dialog and engine controller, and the
// message loop that runs a frame whenever no message waits.
#pragma once

#include <cstdint>

#include "platform/window/afxwin.h"
#include "platform/wintypes.h"

class CDXForm;
class CGameMain;
class CInstallInfo;
class CVersionInfo;

// The text that names the instance lock and the window property.
constexpr char kSingleInstanceName[] = "151DCADD-C5B5-4538-B5EE-FDEDF64482E3";

class CSingleInstanceGuard {
public:
    CSingleInstanceGuard() = default;
    ~CSingleInstanceGuard() { Release(); }
    CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
    CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

    // FALSE when another instance holds the name and has a window carrying
    // its property (that window is then raised).
    BOOL Claim(LPCSTR name);
    BOOL MarkWindow(HWND hwnd);
    void Release();
    BOOL IsClaimed() const { return m_bClaimed; }
    BOOL IsWindowMarked() const;

    int32_t m_bClaimed = 0;
    HANDLE m_hMutex = nullptr;
    HWND m_hMarkedWindow = nullptr;
    CString m_strName;
};

// The about box: its caption, the version line "Tessaron Version 1.0" and
// an OK button that closes it.
class CAboutBox : public CDialog {
public:
    CAboutBox() : CDialog(100) {}
    BOOL OnInitDialog() override;
};

class CBenchApp : public CWinApp {
public:
    CBenchApp();

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;
    void OnAppAbout();
    // The application's commands: the about command (57664) runs
    // OnAppAbout.
    BOOL OnCmdMsg(UINT id) override;
    void ReadScreenSize();
    // Destroys the render dialog when one exists and creates it again at
    // (0, 0) with the screen size; FALSE only when it cannot be allocated.
    BOOL CreateRenderDialog();
    // Releases the engine controller and everything it holds (after the
    // loader thread has finished); nothing when there is none.
    void ReleaseEngine();

    CDXForm* m_pRenderDialog = nullptr;
    CGameMain* m_pGameMain = nullptr;
    CSingleInstanceGuard* m_pGuard = nullptr;
    CInstallInfo* m_pInstallInfo = nullptr;
    CVersionInfo* m_pVersionInfo = nullptr;
    int32_t m_iScreenWidth = 0;
    int32_t m_iScreenHeight = 0;
    int32_t m_bComInitialised = 0;
};

// The program's application object, or null.
CBenchApp* GetBenchApp();
// Registers the program's string and dialog resources (once).
void RegisterBenchResources();
