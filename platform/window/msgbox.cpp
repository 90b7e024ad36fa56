#include "platform/window/msgbox.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/sdl_internal.h"
#include "platform/window/window.h"

namespace {

struct Button {
    int id;
    const char* label;
};

std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
    }
}

size_t DefaultIndex(UINT type, size_t count)
{
    size_t i = (type & MB_DEFMASK) >> 8;
    return i < count ? i : 0;
}

// The answer when the box is dismissed without a button.
int DismissResult(const std::vector<Button>& buttons, size_t def)
{
    for (const Button& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].id : buttons[def].id;
}

const MessageBoxDesktop* g_desktop = nullptr;

// The box runs on a thread of its own while the caller watches for a close
// request; what the two share.
struct BoxRun {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    bool shown = false;
    int hit = -1;
};

// SDL shows its box from a child process (a fork on X11, a helper program
// on Wayland) and waits for it: ending the program's child processes ends
// the box. The program starts no other child processes.
void DismissSdlBox()
{
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* f = std::fopen(path, "rb");
        if (!f)
            continue;
        char text[512] = {};
        const size_t got = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        // "pid (name) state ppid ...": the name may hold anything but ends at
        // the last ')'.
        const char* close = got ? std::strrchr(text, ')') : nullptr;
        long parent = 0;
        char state = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    closedir(proc);
}

// Runs `show` (true when a box was shown, with the button or -1 in *hit)
// on a thread of its own and waits for it, calling `dismiss` while a close
// request is pending. False when no box was shown; *hit is -1 for a box
// ended by the close request.
bool RunBox(const std::function<bool(int*)>& show, void (*dismiss)(), int* hit)
{
    auto run = std::make_shared<BoxRun>();
    std::thread box([run, &show] {
        int answer = -1;
        const bool shown = show(&answer);
        std::lock_guard<std::mutex> guard(run->lock);
        run->hit = answer;
        run->shown = shown;
        run->done = true;
        run->answered.notify_all();
    });
    bool dismissed = false;
    {
        std::unique_lock<std::mutex> wait(run->lock);
        while (!run->done) {
            run->answered.wait_for(wait, std::chrono::milliseconds(20));
            if (!run->done && PlatformCloseRequestPending()) {
                dismissed = true;
                wait.unlock();
                dismiss();
                wait.lock();
            }
        }
    }
    box.join();
    *hit = dismissed ? -1 : run->hit;
    return dismissed || run->shown;
}

bool Headless()
{
    if (g_desktop)
        return false;
    const char* test = std::getenv("TB_TEST");
    if (test && *test)
        return true;
    return !PlatformVideoInit() || !PlatformHasDisplay();
}

}  // namespace

void PlatformSetMessageBoxDesktop(const MessageBoxDesktop* desktop) { g_desktop = desktop; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::vector<Button> buttons = ButtonsOf(type);
    size_t def = DefaultIndex(type, buttons.size());
    std::string utf8Text = PlatformWindowTextToUtf8(text ? text : "");
    std::string utf8Caption = PlatformWindowTextToUtf8(caption ? caption : "Error");

    // The program is closing: no box is shown.
    if (!Headless() && PlatformCloseRequestPending())
        return DismissResult(buttons, def);
    if (g_desktop) {
        int hit = -1;
        const MessageBoxDesktop* desktop = g_desktop;
        RunBox([&](int* answer) { *answer = desktop->show(utf8Caption.c_str(), utf8Text.c_str(), type); return true; },
               desktop->dismiss, &hit);
        return hit < 0 ? DismissResult(buttons, def) : hit;
    }

    if (!Headless()) {
        std::vector<SDL_MessageBoxButtonData> data;
        for (size_t i = 0; i < buttons.size(); ++i) {
            SDL_MessageBoxButtonData d{};
            d.buttonid = buttons[i].id;
            d.text = buttons[i].label;
            if (i == def)
                d.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (buttons[i].id == IDCANCEL || (buttons.size() == 1))
                d.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data.push_back(d);
        }
        SDL_MessageBoxData box{};
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND: box.flags = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONEXCLAMATION: box.flags = SDL_MESSAGEBOX_WARNING; break;
        default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
        }
        box.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        box.window = IsWindow(owner) ? PlatformSdlWindow(owner) : nullptr;
        box.title = utf8Caption.c_str();
        box.message = utf8Text.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        // SDL's box on a thread of its own, so that a close request can end
        // it; the request stays pending for the program's close path.
        int hit = -1;
        if (RunBox([&](int* answer) { return SDL_ShowMessageBox(&box, answer) == 0; }, &DismissSdlBox, &hit))
            return hit < 0 ? DismissResult(buttons, def) : hit;
        // No box could be shown: report as without a desktop.
    }
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    return buttons[def].id;
}
