// System cursors on SDL's cursors.
#include "platform/window/sdl_internal.h"
#include "platform/window/window.h"

struct PlatformIcon {
    SDL_SystemCursor id;
    // Made by SetCursor on first use, after video is up, and then kept.
    SDL_Cursor* cursor = nullptr;
};

namespace {

PlatformIcon g_arrow{SDL_SYSTEM_CURSOR_ARROW};
PlatformIcon g_wait{SDL_SYSTEM_CURSOR_WAIT};
HCURSOR g_shown = &g_arrow;

}  // namespace

HCURSOR LoadCursorA(HINSTANCE, LPCSTR id)
{
    // The id is compared as a number and not read as text; other values give null, which SetCursor
    // takes as a request to hide the cursor.
    const uintptr_t number = reinterpret_cast<uintptr_t>(id);
    if (number == 32512)
        return &g_arrow;
    if (number == 32514)
        return &g_wait;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = g_shown;
    // Recorded even when video fails, so the next call still returns the right previous cursor.
    g_shown = cursor;
    if (!PlatformVideoInit())
        return previous;
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return previous;
    }
    if (!cursor->cursor)
        cursor->cursor = SDL_CreateSystemCursor(cursor->id);
    if (cursor->cursor)
        SDL_SetCursor(cursor->cursor);
    SDL_ShowCursor(SDL_ENABLE);
    return previous;
}
