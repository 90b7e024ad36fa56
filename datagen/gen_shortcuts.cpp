/*
 * Writes the built-in shortcut keys by borrowing the live table g_ShortcutKeys, which is copied,
 * cleared, reset, saved to the file and then restored, even when saving fails.
 */
#include "datagen/gen_shortcuts.h"

#include <cstring>

#include "core/shortcut_file.h"
#include "datagen/datagen.h"

bool WriteShortcutFile(const DataTree& tree)
{
    ShortcutKeyRecord saved[SHORTCUT_RECORD_COUNT];
    std::memcpy(saved, g_ShortcutKeys, sizeof(saved));
    std::memset(g_ShortcutKeys, 0, sizeof(g_ShortcutKeys));
    ResetShortcutKeys();
    const bool ok = SaveShortcutKeys(tree.Path("Data\\shortcut.dat").string().c_str()) != FALSE;
    std::memcpy(g_ShortcutKeys, saved, sizeof(saved));
    return ok;
}
