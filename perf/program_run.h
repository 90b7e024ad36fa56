// The program itself, started and ended by a benchmark program: its own
// start-up on an offscreen screen of the benchmark's size, then the frames
// its caller runs, then its own exit path.
#pragma once

#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "app/bench_app.h"
#include "platform/afxwin.h"
#include "platform/window.h"

constexpr int kProgramScreenWidth = 1024;
constexpr int kProgramScreenHeight = 768;

// Starts `app` with a private runtime folder (the single-instance guard
// then sees no other copy) named after `tag`; false when it did not start.
inline bool StartProgramOffscreen(CBenchApp& app, const char* tag)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string runtime = std::string("/tmp/") + tag + ".XXXXXX";
    if (!mkdtemp(runtime.data()))
        return false;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (!PlatformVideoInit())
        return false;
    PlatformSetOffscreenScreenSize(kProgramScreenWidth, kProgramScreenHeight);
    return app.InitInstance() != FALSE;
}

// The application's exit path, then the frame window and the video system.
inline void StopProgram(CBenchApp& app)
{
    app.ExitInstance();
    if (CWnd* frame = AfxGetMainWnd())
        frame->DestroyWindow();
    PlatformVideoQuit();
}
