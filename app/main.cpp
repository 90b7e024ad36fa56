// Program entry: the application object runs its start-up, then its message
// loop, which runs one engine frame whenever no message waits, until the
// main window is closed (by the desktop, SIGINT or SIGTERM, all through
// WM_CLOSE).
#include <cstdio>

#include "app/bench_app.h"
#include "platform/system/heap_pages.h"
#include "platform/window/afxwin.h"
#include "platform/window/window.h"

CBenchApp theApp;

int main(int, char** argv)
{
    PlatformUseHugePagesForLargeBlocks(argv);
    PlatformInstallCloseSignals();
    if (!PlatformVideoInit()) {
        std::fprintf(stderr, "TessaronBench: no video driver could be started\n");
        return 1;
    }
    int exitCode = AfxWinMain();
    // A frame window that outlived the loop (a start-up that failed after it
    // was made) is destroyed here, so that it is freed like any other.
    if (CWnd* frame = AfxGetMainWnd())
        frame->DestroyWindow();
    PlatformVideoQuit();
    return exitCode;
}
