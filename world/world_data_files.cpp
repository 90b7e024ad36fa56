/*
 * Keeps four world data tables in memory and moves them to and from disk as a version number
 * followed by the raw block. Every load and save goes through one pair of block routines, which
 * the path forms wrap with opening and closing the file. The stop-timer table also has edit
 * functions: entries are found by their date key, removed by zeroing them in place and added at
 * the first free index, so the daily check can consume an entry when its day comes.
 */
#include "world/world_data_files.h"

#include <cstring>
#include <vector>

#include "platform/system/file.h"
#include "world/world_hooks.h"

GuideRecord g_GuideData[GUIDE_WINDOWS][GUIDE_ENTRIES];
ItemRecord g_ItemTable[ITEM_COUNT];
KeyedEntry g_KeyedTable[KEYED_ENTRIES];
GuideText g_GuideTexts[GUIDE_TEXTS];

namespace {

// An object that is open but carries the null handle counts as having no file.
bool HasHandle(const CFile* file) { return file && file->IsOpen() && file->m_hFile != CFile::hFileNull; }

// Reads version and block from the file's position; the rest of the file
// must be exactly that long. The block changes only on success.
int ReadVersionedBlock(CFile* file, int32_t version, void* block, size_t size)
{
    // Having no file is not a failure: the result is 1 and the block stays as it was, so 1 alone
    // does not prove that data was read.
    if (!HasHandle(file))
        return 1;
    const ULONGLONG length = file->GetLength(), position = file->GetPosition();
    // The position is compared first because the unsigned subtraction would wrap. For the
    // stop-timer table 4 + 240 = 244 bytes must remain.
    if (position > length || length - position != sizeof(int32_t) + size)
        return 0;
    int32_t stored = 0;
    if (file->Read(&stored, sizeof stored) != sizeof stored || stored != version)
        return 0;
    std::vector<BYTE> buffer(size);
    if (file->Read(buffer.data(), UINT(size)) != size)
        return 0;
    std::memcpy(block, buffer.data(), size);
    return 1;
}

int WriteVersionedBlock(CFile* file, int32_t version, const void* block, size_t size)
{
    if (!HasHandle(file))
        return 1;
    return file->Write(&version, sizeof version) && file->Write(block, UINT(size)) ? 1 : 0;
}

int LoadVersionedFile(const char* path, int32_t version, void* block, size_t size)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary))
        return 0;
    const int result = ReadVersionedBlock(&file, version, block, size);
    file.Close();
    return result;
}

int SaveVersionedFile(const char* path, int32_t version, const void* block, size_t size)
{
    if (!path)
        return 0;
    CFileStatus status;
    // Windows refuses to create over a read-only or hidden file, so both attributes are dropped
    // from an existing one first.
    if (CFile::GetStatus(path, status)) {
        status.m_attribute &= BYTE(~(CFile::readOnly | CFile::hidden));
        CFile::SetStatus(path, status);
    }
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return 0;
    const int written = WriteVersionedBlock(&file, version, block, size);
    // Close comes first so that it also runs after a failed write, and its own failure makes the
    // save fail.
    return file.Close() && written ? 1 : 0;
}

bool KeyMatches(const KeyedEntry& e, int year, int month, int day, int third)
{
    return e.used != 0 && e.year == year && e.month == month && e.day == day && e.third == third;
}

}  // namespace

int LoadGuideData(const char* path) { return LoadVersionedFile(path, GUIDE_DATA_VERSION, g_GuideData, GUIDE_DATA_BYTES); }
int ReadGuideData(CFile* file) { return ReadVersionedBlock(file, GUIDE_DATA_VERSION, g_GuideData, GUIDE_DATA_BYTES); }
int WriteGuideData(CFile* file)
{
    return WriteVersionedBlock(file, GUIDE_DATA_VERSION, g_GuideData, GUIDE_DATA_BYTES);
}
int SaveGuideData(const char* path) { return SaveVersionedFile(path, GUIDE_DATA_VERSION, g_GuideData, GUIDE_DATA_BYTES); }

int LoadGuideTexts(const char* path)
{
    const int result = LoadVersionedFile(path, GUIDE_TEXT_VERSION, g_GuideTexts, sizeof g_GuideTexts);
    // Runs after a refused load too, where it only rewrites the last byte of each text.
    for (GuideText& pair : g_GuideTexts)
        for (char(&text)[GUIDE_TEXT_BYTES] : pair.text)
            text[GUIDE_TEXT_BYTES - 1] = '\0';
    return result;
}

int SaveGuideTexts(const char* path)
{
    return SaveVersionedFile(path, GUIDE_TEXT_VERSION, g_GuideTexts, sizeof g_GuideTexts);
}

int LoadItemData(CFile* file)
{
    const int result = ReadVersionedBlock(file, ITEM_DATA_VERSION, g_ItemTable, ITEM_TABLE_BYTES);
    // Asked again because ReadVersionedBlock also returns 1 without a file, and then the runtime
    // states must survive.
    if (result && HasHandle(file))
        for (ItemRecord& item : g_ItemTable)
            item.state = 0;
    return result;
}

int LoadItemDataFile(const char* path)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary))
        return 0;
    const int result = LoadItemData(&file);
    file.Close();
    return result;
}

int WriteItemData(CFile* file)
{
    return WriteVersionedBlock(file, ITEM_DATA_VERSION, g_ItemTable, ITEM_TABLE_BYTES);
}
int SaveItemData(const char* path) { return SaveVersionedFile(path, ITEM_DATA_VERSION, g_ItemTable, ITEM_TABLE_BYTES); }

int FindKeyedEntry(int year, int month, int day, int third)
{
    for (int i = 0; i < KEYED_ENTRIES; ++i)
        if (KeyMatches(g_KeyedTable[i], year, month, day, third))
            return i;
    return -1;
}

int RemoveKeyedEntry(int year, int month, int day, int third)
{
    const int i = FindKeyedEntry(year, month, day, third);
    if (i < 0)
        return 0;
    std::memset(&g_KeyedTable[i], 0, sizeof g_KeyedTable[i]);
    return 1;
}

int AddKeyedEntry(int year, int month, int day, int third)
{
    int free = -1;
    for (int i = 0; i < KEYED_ENTRIES && free < 0; ++i)
        if (g_KeyedTable[i].used != 1)
            free = i;
    // A duplicate is refused even when there is room, and both refusals post the same message for
    // 7 seconds.
    if (FindKeyedEntry(year, month, day, third) >= 0 || free < 0) {
        PostWorldAdvisor(2, 6, 7000);
        return 0;
    }
    SetKeyedEntry(free, 1, year, month, day, third);
    return 1;
}

void ToggleKeyedEntry(int year, int month, int day, int third)
{
    // A removal ends the toggle; only a key that was not found goes on to AddKeyedEntry, which can
    // still refuse when the table is full.
    if (!RemoveKeyedEntry(year, month, day, third))
        AddKeyedEntry(year, month, day, third);
}

void SetKeyedEntry(int index, int used, int year, int month, int day, int third)
{
    if (index < 0 || index >= KEYED_ENTRIES)
        return;
    KeyedEntry& e = g_KeyedTable[index];
    // Clearing first also zeroes the reserved bytes, which are written to the file with the rest.
    std::memset(&e, 0, sizeof e);
    e.used = BYTE(used);
    e.year = year;
    e.month = BYTE(month);
    e.day = BYTE(day);
    e.third = BYTE(third);
}

void ClearKeyedTable() { std::memset(g_KeyedTable, 0, sizeof g_KeyedTable); }

bool TakeStopTimer(int year, int month, int day)
{
    if (FindKeyedEntry(year, month, day, 0) < 0)
        return false;
    // The entry is spent once found, so it stops the game a single time.
    RemoveKeyedEntry(year, month, day, 0);
    return true;
}

int ReadKeyedTable(CFile* file) { return ReadVersionedBlock(file, KEYED_TABLE_VERSION, g_KeyedTable, sizeof g_KeyedTable); }
int LoadKeyedTable(const char* path) { return LoadVersionedFile(path, KEYED_TABLE_VERSION, g_KeyedTable, sizeof g_KeyedTable); }
int WriteKeyedTable(CFile* file)
{
    return WriteVersionedBlock(file, KEYED_TABLE_VERSION, g_KeyedTable, sizeof g_KeyedTable);
}
int SaveKeyedTable(const char* path) { return SaveVersionedFile(path, KEYED_TABLE_VERSION, g_KeyedTable, sizeof g_KeyedTable); }
