#include "core/options.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/system/file.h"
#include "platform/system/path.h"

namespace {

constexpr int32_t kNoOption = -1;

// Built-in values: value, and second value for the options that carry one.
// Records without an option are marked kNoOption.
struct OptionDefault {
    int32_t value;
    int32_t second;
};

constexpr OptionDefault kNone = {kNoOption, 0};

constexpr OptionDefault kDefaults[OPTION_COUNT] = {
    /*  0 */ {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, kNone, {0, 0}, {1, 0}, {0, 0},
    /* 10 */ {1, 0}, kNone, {1, 0}, {1, 0}, kNone, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 0},
    /* 20 */ kNone, {0, 0}, {1, 0}, {0, 0}, kNone, {0, 0}, {1, 0}, kNone, {0, 0}, {0, 0},
    /* 30 */ kNone, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, kNone, {0, 0}, {0, 0},
    /* 40 */ {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 3}, {1, 0}, {0, 0}, {0, 3}, {0, 0}, {1, 0},
    /* 50 */ {1, 0}, {0, 0}, {0, 0}, {1, 0}, kNone, {1, 0}, {1, 0}, {1, 0}, kNone, {1, 0},
    /* 60 */ {0, 0}, {0, 0}, kNone, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, kNone,
    /* 70 */ {1, 4}, {0, 0}, {1, 0}, {0, 0}, kNone, {1, 0}, kNone,
};

std::function<void(BenchResultPanelHolder*)>& ApplyWindowOptionsHandler()
{
    static std::function<void(BenchResultPanelHolder*)> handler;
    return handler;
}

} // namespace

namespace {

struct OptionBlockImage {
    OptionRecord records[OPTION_COUNT];
};

constexpr void BuildDefaultBlock(OptionRecord (&block)[OPTION_COUNT])
{
    // The dialog lays the options out in groups of up to four between the
    // unused records: the first of a group has position 0, the others 1..3.
    // The window-mode pair 22 and 23 carries the special positions -1 and -2.
    int positionInGroup = 0;
    for (int n = 0; n < OPTION_COUNT; ++n) {
        const OptionDefault& d = kDefaults[n];
        OptionRecord& r = block[n];
        if (d.value == kNoOption) {
            r = OptionRecord{kNoOption, kNoOption, kNoOption, 0, 0, 0, 0};
            positionInGroup = 0;
            continue;
        }
        r.value = r.committed = r.defaultValue = d.value;
        r.second = r.committedSecond = r.defaultSecond = d.second;
        r.position = positionInGroup % 4;
        ++positionInGroup;
    }
    block[22].position = -1;
    block[23].position = -2;
}

constexpr OptionBlockImage MakeDefaultImage()
{
    OptionBlockImage image{};
    BuildDefaultBlock(image.records);
    return image;
}

// Filled at compile time, so the defaults hold before any other code runs.
constinit OptionBlockImage g_optionStorage = MakeDefaultImage();

} // namespace

OptionRecord (&g_OptionBlock)[OPTION_COUNT] = g_optionStorage.records;

void GetDefaultOptionBlock(OptionRecord (&block)[OPTION_COUNT]) { BuildDefaultBlock(block); }

void ResetOptionBlock() { GetDefaultOptionBlock(g_OptionBlock); }

namespace {

// Options whose readers take more than a switch's 0 or 1, or that nothing
// reads: the speed-gauge scale (15), option 26 and the window drawing
// setting (70). Their values, like every second value (the view level of
// option 44 is clamped by its reader, option 47 takes two bits) and the
// records without an option, are taken as the file holds them.
constexpr int kUnboundedOptions[] = {15, 26, 70};

bool IsSwitchOption(int n)
{
    return kDefaults[n].value != kNoOption &&
           std::find(std::begin(kUnboundedOptions), std::end(kUnboundedOptions), n) == std::end(kUnboundedOptions);
}

// A switch value from the file other than 0 or 1 takes the option's
// built-in value: every reader of a switch sees one of the two.
void BoundSwitchValues(OptionRecord (&block)[OPTION_COUNT])
{
    for (int n = 0; n < OPTION_COUNT; ++n) {
        if (!IsSwitchOption(n))
            continue;
        for (int32_t* v : {&block[n].value, &block[n].committed, &block[n].defaultValue})
            if (*v != 0 && *v != 1)
                *v = kDefaults[n].value;
    }
}

} // namespace

BOOL ReadOptionsFromFile(CFile& file)
{
    int32_t version = 0;
    if (file.Read(&version, sizeof version) != sizeof version || version != OPTIONS_FILE_VERSION)
        return FALSE;
    // A shorter file replaces only the bytes that it holds.
    file.Read(g_OptionBlock, sizeof g_OptionBlock);
    BoundSwitchValues(g_OptionBlock);
    return TRUE;
}

BOOL WriteOptionsToFile(CFile& file)
{
    const int32_t version = OPTIONS_FILE_VERSION;
    if (!file.Write(&version, sizeof version))
        return FALSE;
    return file.Write(g_OptionBlock, sizeof g_OptionBlock);
}

BOOL LoadOptions(LPCSTR path)
{
    if (!path)
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite))
        return FALSE;
    return ReadOptionsFromFile(file);
}

BOOL SaveOptionsFile(LPCSTR path)
{
    if (!path)
        return FALSE;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        SetFileAttributesA(path, attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareExclusive))
        return FALSE;
    const BOOL written = WriteOptionsToFile(file);
    const BOOL closed = file.Close();
    return (written && closed) ? TRUE : FALSE;
}

void SetApplyWindowOptionsHandler(std::function<void(BenchResultPanelHolder*)> handler)
{
    ApplyWindowOptionsHandler() = std::move(handler);
}

BOOL ApplyAndSaveOptions(BenchResultPanelHolder* holder)
{
    if (ApplyWindowOptionsHandler())
        ApplyWindowOptionsHandler()(holder);
    if (g_OptionBlock[75].value == 1)
        return SaveOptionsFile(OPTIONS_FILE_PATH);
    return TRUE;
}

void RestoreOptionDefaults()
{
    for (OptionRecord& r : g_OptionBlock) {
        r.value = r.defaultValue;
        r.second = r.defaultSecond;
    }
}

void StoreOptionDefaults()
{
    for (OptionRecord& r : g_OptionBlock) {
        r.defaultValue = r.value;
        r.defaultSecond = r.second;
    }
}

void RevertOptions()
{
    for (OptionRecord& r : g_OptionBlock) {
        r.value = r.committed;
        r.second = r.committedSecond;
    }
}

void RevertOptionsExceptWindowMode()
{
    for (int n = 0; n < OPTION_COUNT; ++n) {
        if (n == 21 || n == 22 || n == 23)
            continue;
        g_OptionBlock[n].value = g_OptionBlock[n].committed;
        g_OptionBlock[n].second = g_OptionBlock[n].committedSecond;
    }
}
