// Single-instance support across processes, and window properties.
//
// A named instance mutex is an exclusive lock on the file "<name>.lock" in
// the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder with the
// user id in the name). The process that holds it listens on the local
// socket "<name>.sock" beside it; another process asks through it whether a
// window carries the property of that name, and if so the holder raises the
// window: it posts WM_PLATFORM_RAISE to it, and the class library's default
// processing restores it when minimised and brings its last active popup
// to the front.
#pragma once

#include <string>

#include "platform/system/kernel.h"
#include "platform/wintypes.h"

// Private message of the raise request (the registered-message range).
constexpr UINT WM_PLATFORM_RAISE = 0xC3F1;

// As CreateMutexA(nullptr, TRUE, name) across processes: a handle (close it
// with CloseHandle) and GetLastError() ERROR_ALREADY_EXISTS when another
// process holds the lock, in which case the handle holds nothing. Null when
// the name is null or empty or the lock file cannot be opened.
HANDLE PlatformCreateInstanceMutex(LPCSTR name);
// Asks the holder of the named lock to raise the window that carries the
// property of that name. TRUE when it answered that it has one (and raises
// it); FALSE when nobody listens or no window carries the property.
BOOL PlatformRaiseInstanceWindow(LPCSTR name);
// The runtime folder's path of "<name><suffix>" (for tests).
std::string PlatformInstancePath(LPCSTR name, const char* suffix);

// Window properties: one HANDLE-sized value per window and name (names
// compare without regard to ASCII case). SetPropA fails for a window that
// does not exist or a null name.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);
