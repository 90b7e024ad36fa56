/*
 * Shows a Windows-style message box through SDL and returns the id of the chosen button. The type
 * flags are first turned into a button list and a default index, which both the real box and the
 * fallback use. Without a usable display, in test mode, or when SDL fails, the message goes to
 * stderr and the default button is the answer.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl_internal.h"
#include "platform/window.h"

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

// The default-button field counts in steps of 0x100, so MB_DEFBUTTON2 gives index 1. An index past
// the last button, such as MB_DEFBUTTON3 with OK and Cancel, falls back to the first.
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
    // Without a Cancel button the default one answers, so a dismissed Yes/No box returns whichever
    // of the two was the default.
    return buttons.size() == 1 ? buttons[0].id : buttons[def].id;
}

// A non-empty TB_TEST is tested first, so test runs never start the video system from here.
bool Headless()
{
    const char* test = std::getenv("TB_TEST");
    if (test && *test)
        return true;
    return !PlatformVideoInit() || !PlatformHasDisplay();
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::vector<Button> buttons = ButtonsOf(type);
    size_t def = DefaultIndex(type, buttons.size());
    std::string utf8Text = PlatformWindowTextToUtf8(text ? text : "");
    std::string utf8Caption = PlatformWindowTextToUtf8(caption ? caption : "Error");

    if (!Headless()) {
        std::vector<SDL_MessageBoxButtonData> data;
        for (size_t i = 0; i < buttons.size(); ++i) {
            SDL_MessageBoxButtonData d{};
            d.buttonid = buttons[i].id;
            d.text = buttons[i].label;
            if (i == def)
                d.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // Escape is bound to Cancel, or to the only button there is; other sets get no Escape
            // button.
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
        // The box only borrows these pointers, so both strings and the button vector must outlive
        // the SDL call.
        box.title = utf8Caption.c_str();
        box.message = utf8Text.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        int hit = -1;
        // Zero means the box was shown; hit stays negative when it was closed without choosing a
        // button.
        if (SDL_ShowMessageBox(&box, &hit) == 0)
            return hit < 0 ? DismissResult(buttons, def) : hit;
        // No box could be shown: report as without a desktop.
    }
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    return buttons[def].id;
}
