// The program itself inside a benchmark program: its start-up offscreen
// with a private runtime folder, its message loop's turns, the end of a
// run, and its close.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <string>

#include "app/bench_app.h"
#include "app/frame_ui.h"
#include "core/game_clock.h"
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

// A turn of the program's message loop, as its own loop takes them.
enum class ProgramTurn {
    Message,  // a waiting message was handled
    Frame,    // no message waits: the game's frame is due
    Ended,    // the program ended (a quit message, or the game gone)
};
// Takes the loop's next turn.
inline ProgramTurn NextProgramTurn(CBenchApp& app)
{
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
        return app.PumpMessage() ? ProgramTurn::Message : ProgramTurn::Ended;
    return app.m_pGameMain ? ProgramTurn::Frame : ProgramTurn::Ended;
}

// The program's own loop while `more()` holds: a waiting message is
// handled, else the game's frame runs through `frame()`; it stops early
// when the program ends.
template <class More, class Frame>
void RunProgramLoop(CBenchApp& app, More more, Frame frame)
{
    while (more()) {
        const ProgramTurn turn = NextProgramTurn(app);
        if (turn == ProgramTurn::Ended)
            return;
        if (turn == ProgramTurn::Frame)
            frame();
    }
}

// The run of `scenario` ended in the frame it began at `runClock` in: its
// clock passed the run's length and the next scenario was chosen.
inline bool RunEndedInFrame(int scenario, int64_t runClock)
{
    const int64_t length = GetScenarioRunLengthMs(scenario);
    return g_iScenarioIndex != scenario && length > 0 && runClock + FRAME_MS_CAP > length;
}

// The program's close after its last frame.
inline void CloseProgram(CBenchApp& app)
{
    app.ExitInstance();
    if (CWnd* frame = AfxGetMainWnd())
        frame->DestroyWindow();
    PlatformVideoQuit();
}
