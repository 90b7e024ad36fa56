// The program itself inside a benchmark program: its start-up offscreen
// with a private runtime folder, and its close.
#pragma once

#include <stdlib.h>

#include <string>

#include "app/bench_app.h"
#include "platform/window/afxwin.h"
#include "platform/window/window.h"

// The program's own start-up with a private runtime folder named after
// `name` (the single-instance guard then sees no other copy) on an offscreen
// screen of width x height.
inline bool StartProgram(CBenchApp& app, const char* name, int width, int height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string runtime = std::string("/tmp/") + name + ".XXXXXX";
    if (!mkdtemp(runtime.data()))
        return false;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (!PlatformVideoInit())
        return false;
    PlatformSetOffscreenScreenSize(width, height);
    return app.InitInstance() != FALSE;
}

// The program's close after its last frame.
inline void CloseProgram(CBenchApp& app)
{
    app.ExitInstance();
    if (CWnd* frame = AfxGetMainWnd())
        frame->DestroyWindow();
    PlatformVideoQuit();
}
