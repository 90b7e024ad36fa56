// Message box stand-in. With a desktop it shows a modal SDL message box
// over the owner's window; with none (offscreen driver) or while the tests
// run (TB_TEST set in the environment) it writes "caption: text" as UTF-8
// to stderr and answers at once with the default button. Texts are cp932.
#pragma once

#include "platform/winmsg.h"
#include "platform/wintypes.h"

// type: MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO or
// MB_RETRYCANCEL, plus an MB_ICON* and an MB_DEFBUTTON* flag. Returns the
// IDOK/IDCANCEL/IDYES/IDNO/... of the chosen button; closing the box counts
// as Cancel when there is one (as the default button otherwise). A null
// caption reads "Error".
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
