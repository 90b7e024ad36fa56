// The program's shell on a real device, as start-up leaves it: the
// application object, its frame window and render dialog, and the engine
// controller after Init (no world yet). The working directory is a scratch
// data folder that holds only the shortcut file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/bench_app.h"
#include "app/game_main.h"
#include "app/main_frame.h"
#include "app/window_wiring.h"
#include "core/engine.h"
#include "core/folders.h"
#include "core/game_clock.h"
#include "core/message_text.h"
#include "core/options.h"
#include "platform/window/window.h"
#include "support/scratch_dir.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A data folder of its own that holds only the shortcut file: the
        // engine runs on whatever data exists, and the world's pictures
        // are not what these tests are about.
        home = std::filesystem::current_path();
        std::filesystem::create_directories(scratch / "Data");
        std::error_code ec;
        std::filesystem::copy_file(home / "Data" / "shortcut.dat", scratch / "Data/shortcut.dat", ec);
        std::filesystem::current_path(scratch.Path());
        AddData(home / "Data", scratch / "Data");
        // With no option file the engine keeps the option block it finds,
        // and the windows stay as they are: both as in a fresh process, not
        // as a test before left them.
        ResetOptionBlock();
        InitUiTables();
        ResetWindowOrder();
        ConnectShellServices();
        ASSERT_TRUE(PlatformVideoInit());
        RegisterBenchResources();
        app = new CBenchApp();
        frame = new CMainFrame();
        app->m_pMainWnd = frame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        PlatformSetMainWindow(frame->m_hWnd);
        frame->ShowWindow(SW_SHOW);
        SetForegroundWindow(frame->m_hWnd);
        app->ReadScreenSize();
        ASSERT_TRUE(app->CreateRenderDialog());
        app->m_pGameMain = new CGameMain();
        game = app->m_pGameMain;
        ASSERT_TRUE(game->Init(app->m_pRenderDialog->m_hWnd, app->m_iScreenWidth, app->m_iScreenHeight));
        savedBox = CMessageText::s_pfnMessageBox;
    }
    void TearDown() override
    {
        CMessageText::s_pfnMessageBox = savedBox;
        GetEngineHooks() = EngineHooks{};
        app->ExitInstance();
        if (CWnd* main = AfxGetMainWnd())
            main->DestroyWindow();
        PlatformPumpEvents();
        delete app;
        g_bBenchStarted = 0;
        g_bSceneSwitching = 0;
        if (installed)
            UnregisterFolderApplication();
        std::filesystem::current_path(home);
    }
    // Runs frames until the phase is reached or the loader has had ample time.
    bool FramesUntilPhase(int phase)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (std::chrono::steady_clock::now() < until) {
            game->Frame();
            if (game->m_iPhase == phase)
                return true;
        }
        return false;
    }
    // A fixture that needs more of the data tree than the shortcut file
    // adds it here, before the engine starts.
    virtual void AddData(const std::filesystem::path& /*from*/, const std::filesystem::path& /*to*/) {}
    // For AddData: the generated data tree linked into the scratch folder
    // (its data folder and the folders beside it), found there as in a
    // program with no installation record.
    void LinkWholeDataTree(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(from, ec))
            std::filesystem::create_symlink(entry.path(), to / entry.path().filename(), ec);
        for (const char* folder : {"Graphics", "Model", "Train", "SoundData", "Font", "ScenarioPictures"})
            std::filesystem::create_directory_symlink(from.parent_path() / folder, to.parent_path() / folder, ec);
        RegisterFolderApplication([](CString&) { return false; });
        installed = true;
    }
    static bool PointerSet(const char* name)
    {
        for (const EnginePointer& p : g_EnginePointers)
            if (std::string(p.name) == name)
                return *p.pointer != nullptr;
        ADD_FAILURE() << "no pointer " << name;
        return false;
    }

    ScratchDir scratch;
    std::filesystem::path home;
    bool installed = false;
    CBenchApp* app = nullptr;
    CMainFrame* frame = nullptr;
    CGameMain* game = nullptr;
    int (*savedBox)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;
};

