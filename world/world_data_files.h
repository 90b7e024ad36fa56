// The world's small data files and their storage: the guide data (balloon
// positions of the in-game guide, 111 windows x 96 entries x 20 bytes), the
// item table (1,856 records of 64 bytes, one per priced piece type) and the
// stop-timer table g_KeyedTable (20 dated entries at which the game pauses
// itself). Each file is little-endian: an int32 version, then the block.
// Readers refuse a wrong version, a short file and an oversized one, and
// leave the block as it was when they refuse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

class CFile;

constexpr char GUIDE_DATA_FILE[] = "data\\guidedata.dat";
constexpr char ITEM_DATA_FILE[] = "data\\itemdata.dat";
constexpr char GUIDE_TEXT_FILE[] = "data\\guidetext.dat";
constexpr int32_t GUIDE_DATA_VERSION = 1;
constexpr int32_t ITEM_DATA_VERSION = 5;
constexpr int32_t KEYED_TABLE_VERSION = 1;
constexpr int32_t GUIDE_TEXT_VERSION = 1;

constexpr int GUIDE_WINDOWS = 111;
constexpr int GUIDE_ENTRIES = 96;
constexpr size_t GUIDE_DATA_BYTES = 213120;
constexpr int ITEM_COUNT = 1856;
constexpr size_t ITEM_TABLE_BYTES = 118784;
constexpr int KEYED_ENTRIES = 20;
// Guide text pairs, numbered as the guide records name them.
constexpr int GUIDE_TEXTS = 64;
constexpr int GUIDE_TEXT_BYTES = 192;

// One guide balloon of a window.
struct GuideRecord {
    BYTE used;        // 1 when the entry is drawn
    BYTE anchor;      // 0..3 window corner (top-left, top-right, bottom-left, bottom-right), 4 a UI part
    BYTE page;        // 0 on every page, else only on that guide page
    BYTE colour;      // 1 warning colour
    int16_t part;     // UI part id when anchor is 4
    int16_t x;        // balloon offset from the anchor in pixels
    int16_t y;
    int16_t width;    // text width in pixels the balloon is laid out for
    uint16_t text;    // text pair number of the balloon
    BYTE reserved[6];
};
static_assert(sizeof(GuideRecord) == 20);
static_assert(sizeof(GuideRecord) * GUIDE_WINDOWS * GUIDE_ENTRIES == GUIDE_DATA_BYTES);

// One text pair of the guide balloons: Japanese (cp932) and English, each
// zero-terminated within its field; lines are split at line feeds.
struct GuideText {
    char text[2][GUIDE_TEXT_BYTES];
};
static_assert(sizeof(GuideText) == 2 * GUIDE_TEXT_BYTES);

// One item: a piece type as the windows list it.
struct ItemRecord {
    char nameJ[24];     // cp932
    int16_t code;       // cell or price code
    int16_t subtype;
    BYTE state;         // runtime state, cleared after every load
    BYTE flags;         // bit 0: a building the company can own
    int16_t category;   // subsidiary category 0..9, -1 none
    int32_t price;      // in units of 10,000
    char nameE[24];
    int32_t weight;     // demand weight
};
static_assert(sizeof(ItemRecord) == 64);
static_assert(offsetof(ItemRecord, state) == 28);
static_assert(sizeof(ItemRecord) * ITEM_COUNT == ITEM_TABLE_BYTES);

struct KeyedEntry {
    BYTE used;         // 1 in use
    BYTE reserved0[3];
    int32_t year;
    BYTE month;
    BYTE day;
    BYTE third;        // every caller passes 0
    BYTE reserved1;
};
static_assert(sizeof(KeyedEntry) == 12);

extern GuideRecord g_GuideData[GUIDE_WINDOWS][GUIDE_ENTRIES];
extern ItemRecord g_ItemTable[ITEM_COUNT];
extern KeyedEntry g_KeyedTable[KEYED_ENTRIES];
extern GuideText g_GuideTexts[GUIDE_TEXTS];

// Guide data.
int LoadGuideData(const char* path);
int ReadGuideData(CFile* file);
int WriteGuideData(CFile* file);
int SaveGuideData(const char* path);
// Guide texts ("data\guidetext.dat": int32 version 1, then the 64 pairs).
// A text that fills its field is cut to end within it.
int LoadGuideTexts(const char* path);
int SaveGuideTexts(const char* path);

// Item table.
int LoadItemData(CFile* file);
int LoadItemDataFile(const char* path);
int WriteItemData(CFile* file);
int SaveItemData(const char* path);

// Stop-timer table.
int FindKeyedEntry(int year, int month, int day, int third);
int RemoveKeyedEntry(int year, int month, int day, int third);
// Refuses (0, with the stop-timer message) a key already present and a
// full table; a freed entry is reused first.
int AddKeyedEntry(int year, int month, int day, int third);
void ToggleKeyedEntry(int year, int month, int day, int third);
void SetKeyedEntry(int index, int used, int year, int month, int day, int third);
void ClearKeyedTable();
// The daily stop check: removes today's entry; true when there was one.
bool TakeStopTimer(int year, int month, int day);
int ReadKeyedTable(CFile* file);
int LoadKeyedTable(const char* path);
int WriteKeyedTable(CFile* file);
int SaveKeyedTable(const char* path);

// The content of the shipped files, authored once: the generator writes
// these blocks and the tests compare what the readers load against them.
void BuildGuideData(GuideRecord (&guide)[GUIDE_WINDOWS][GUIDE_ENTRIES]);
void BuildGuideTexts(GuideText (&texts)[GUIDE_TEXTS]);
void BuildItemTable(ItemRecord (&items)[ITEM_COUNT]);
