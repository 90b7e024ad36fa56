// The option block: 77 option records with their committed and default
// copies, read directly by every subsystem, and its file "data\option.dat"
// (int32 version 34, then the block as in memory).
#pragma once

#include <functional>

#include "platform/wintypes.h"

class CFile;
struct BenchResultPanelHolder;

struct OptionRecord {
    int32_t value;
    int32_t committed;
    int32_t defaultValue;
    int32_t position;  // layout number in the options dialog
    int32_t second;
    int32_t committedSecond;
    int32_t defaultSecond;
};
static_assert(sizeof(OptionRecord) == 28);

constexpr int OPTION_COUNT = 77;
constexpr int32_t OPTIONS_FILE_VERSION = 34;
constexpr char OPTIONS_FILE_PATH[] = "data\\option.dat";

// Option n is g_OptionBlock[n].value; its second value g_OptionBlock[n].second.
extern OptionRecord (&g_OptionBlock)[OPTION_COUNT];
static_assert(sizeof(g_OptionBlock) == 2156);

// The built-in block (what the program runs with when no file is read).
void GetDefaultOptionBlock(OptionRecord (&block)[OPTION_COUNT]);
// Puts the built-in block back into g_OptionBlock.
void ResetOptionBlock();

// FALSE when the file is missing, unreadable or of another version; the
// block is then left as it was. A short file replaces only what it holds.
// A switch option's value, committed or default value other than 0 or 1
// takes the option's built-in value; the rest is taken as stored.
BOOL LoadOptions(LPCSTR path);
BOOL ReadOptionsFromFile(CFile& file);
// FALSE when the file cannot be created or any byte cannot be written.
BOOL WriteOptionsToFile(CFile& file);
BOOL SaveOptionsFile(LPCSTR path);

// Applies the window options and, when option 75 is set, writes the block to
// "data\option.dat"; FALSE when that write failed.
BOOL ApplyAndSaveOptions(BenchResultPanelHolder* holder);
// The window control registers its ApplyWindowOptions here.
void SetApplyWindowOptionsHandler(std::function<void(BenchResultPanelHolder*)> handler);

void RestoreOptionDefaults();
void StoreOptionDefaults();
void RevertOptions();
void RevertOptionsExceptWindowMode();
