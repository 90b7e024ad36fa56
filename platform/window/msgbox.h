// Message box stand-in. With a desktop it shows a modal SDL message box
// over the owner's window; with none (offscreen driver) or while the tests
// run (TB_TEST set in the environment) it writes "caption: text" as UTF-8
// to stderr and answers at once with the default button. Texts are cp932.
//
// A close request (PlatformRequestClose, SIGINT, SIGTERM) ends an open box
// as if it were closed without a button, and a box asked for while a close
// request is pending is not shown: the request stays pending, so the program
// closes through its own close path once the box's caller returns.
#pragma once

#include "platform/window/winmsg.h"
#include "platform/wintypes.h"

// type: MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO or
// MB_RETRYCANCEL, plus an MB_ICON* and an MB_DEFBUTTON* flag. Returns the
// IDOK/IDCANCEL/IDYES/IDNO/... of the chosen button; closing the box counts
// as Cancel when there is one (as the default button otherwise). A null
// caption reads "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// For tests: the desktop's box in place of SDL's (null: SDL's again).
// `show` blocks until the box is answered and returns the button id, or -1
// when the box went without one; `dismiss`, called from another thread,
// makes a running `show` return soon.
struct MessageBoxDesktop {
    int (*show)(const char* captionUtf8, const char* textUtf8, UINT type);
    void (*dismiss)();
};
void PlatformSetMessageBoxDesktop(const MessageBoxDesktop* desktop);
