/*
 * Moves the live shortcut table to and from a file and refills it from the built-in defaults. The
 * path functions open the file and leave the content to the CFile functions. Records are stored as
 * they lie in memory, so a change to ShortcutKeyRecord also changes the file format.
 */
#include "core/shortcut_file.h"

#include <cstring>

#include "platform/system/file.h"

// All zero, meaning no keys, until a load or a reset fills it.
ShortcutKeyRecord g_ShortcutKeys[SHORTCUT_RECORD_COUNT] = {};

BOOL ReadShortcutKeys(CFile* file)
{
    // No file counts as success and leaves the table alone; WriteShortcutKeys treats null the same
    // way.
    if (!file)
        return TRUE;
    int32_t version = 0;
    if (file->Read(&version, sizeof(version)) != sizeof(version) || version != SHORTCUT_FILE_VERSION)
        return FALSE;
    // The whole stored table or nothing: a short file leaves the keys alone.
    ShortcutKeyRecord records[SHORTCUT_FILE_RECORDS];
    if (file->Read(records, sizeof(records)) != sizeof(records))
        return FALSE;
    // Record 90 lies beyond the stored bytes and keeps the keys it had.
    std::memcpy(g_ShortcutKeys, records, sizeof(records));
    return TRUE;
}

BOOL LoadShortcutKeys(LPCSTR path)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    return ReadShortcutKeys(&file);
}

BOOL WriteShortcutKeys(CFile* file)
{
    if (!file)
        return TRUE;
    int32_t version = SHORTCUT_FILE_VERSION;
    return file->Write(&version, sizeof(version)) && file->Write(g_ShortcutKeys, SHORTCUT_FILE_BYTES);
}

BOOL SaveShortcutKeys(LPCSTR path)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    BOOL ok = WriteShortcutKeys(&file);
    // Close stands first so that it runs even after a failed write.
    return file.Close() && ok;
}

// The live records' alternative fields are left untouched.
void ResetShortcutKeys()
{
    for (int i = 1; i < SHORTCUT_RECORD_COUNT; ++i) {
        g_ShortcutKeys[i].key = g_DefaultShortcutKeys[i].key;
        g_ShortcutKeys[i].modifier1 = g_DefaultShortcutKeys[i].modifier1;
        g_ShortcutKeys[i].modifier2 = g_DefaultShortcutKeys[i].modifier2;
    }
}

// The defaults' alternative keys go into the live main fields, not into the live alternative ones.
void ResetShortcutAltKeys()
{
    for (int i = 1; i < SHORTCUT_RECORD_COUNT; ++i) {
        g_ShortcutKeys[i].key = g_DefaultShortcutKeys[i].altKey;
        g_ShortcutKeys[i].modifier1 = g_DefaultShortcutKeys[i].altModifier1;
        g_ShortcutKeys[i].modifier2 = g_DefaultShortcutKeys[i].altModifier2;
    }
}
