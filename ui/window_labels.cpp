// Label texts of the in-game windows, the frame colour records and the
// month names. Every text is cp932.
#include <array>

#include "core/message_text.h"
#include "ui/window_tables.h"

namespace {

// Label texts are written here as a sparse list and spread at compile time into a dense table
// indexed by window and slot, so a lookup is one array read with no search. A row carries its own
// position, which means the order of the rows has no effect and a new label needs only a new row.
// The lookups choose between the two texts by language and answer an empty text for a slot without
// a row.
struct LabelRow {
    // Slots may have gaps: window 76 fills 0, 3 and 4, and window 94 starts at 1. Both numbers
    // must lie inside the table, since the build uses them unchecked.
    int window, slot;
    const char* japanese;
    const char* english;
};

// Filled label slots; every other slot is an empty text.
constexpr LabelRow kLabels[] = {
    {1, 0, "\x83t\x83@\x83" "C\x83\x8b", "FILE"},
    {1, 1, "\x8f\xee\x95\xf1", "INFORMATION"},
    {1, 2, "\x97\xf1\x8e\xd4", "TRAIN"},
    {1, 3, "\x93S\x93\xb9", "RAILROAD"},
    {1, 4, "\x8c\x9a\x90\xdd", "CONSTRACTION"},
    {1, 5, "\x8e\xe6\x88\xf8\x8es\x8f\xea", "MARKET"},
    {1, 6, "\x83I\x83v\x83V\x83\x87\x83\x93", "OPTION"},
    {1, 7, "\x83w\x83\x8b\x83v", "HELP"},
    {62, 0, "\x8e\x91\x8b\xe0\x83\x8a\x83|\x81[\x83g \x90\x84\x88\xda\x82R\x82O\x93\xfa", "Fund Report 30 Days"},
    {63, 0, "\x93S\x93\xb9\x83\x8a\x83|\x81[\x83g \x97\x98\x89v\x90\x84\x88\xda\x82R\x82O\x93\xfa", "RailRoad Report 30 Days"},
    {64, 0, "Satellite", "Satellite"},
    {65, 0, "View", "View"},
    {65, 1, "Train #", "Train #"},
    {66, 0, "Camera", "Camera"},
    {67, 0, "Calendar", "Calendar"},
    {74, 0, "System Data", "System Data"},
    {103, 0, "\x83R\x83\x81\x83\x93\x83g", "Comment"},
    {104, 0, "\x83\x81\x83" "b\x83Z\x81[\x83W", "Message"},
    // Titles of the windows the benchmark never opens.
    {75, 0, "Property", "Property"},
    {76, 0, "\x83|\x83" "C\x83\x93\x83g\x90\xdd\x92\xe8", "Point Setup"},
    {76, 3, "\x92\xbc\x90i", "Straight"},
    {76, 4, "\x95\xaa\x8a\xf2", "Branch"},
    {77, 0, "\x89w \x90\xdd\x92\xe8", "Station Setup"},
    {78, 0, "\x83t\x83@\x83" "C\x83\x8b", "FILE"},
    {78, 1, "\x90V\x8bK\x8d\xec\x90\xac", "New"},
    {78, 2, "\x8aJ\x82\xad", "Open"},
    {78, 3, "\x95\xc2\x82\xb6\x82\xe9", "Close"},
    {78, 4, "\x8f\xe3\x8f\x91\x82\xab\x95\xdb\x91\xb6", "Save"},
    {78, 5, "\x96\xbc\x91O\x82\xf0\x95t\x82\xaf\x82\xc4\x95\xdb\x91\xb6", "Save As"},
    {78, 6, "\x90\xc3\x8e~\x89\xe6\x83L\x83\x83\x83v\x83`\x83\x83", "Capture Photo"},
    {78, 7, "\x93\xae\x89\xe6\x83L\x83\x83\x83v\x83`\x83\x83", "Capture Movie"},
    {78, 8, "\x88\xf3\x8d\xfc", "Print"},
    {78, 9, "\x8fI\x97\xb9", "Exit"},
    {79, 0, "\x83\x8a\x83|\x81[\x83g", "REPORT"},
    {79, 1, "\x93s\x8es\x8f\xee\x95\xf1", "City Information"},
    {79, 2, "\x91\xdd\x8e\xd8\x91\xce\x8f\xc6\x95\\", "Balance Sheet"},
    {80, 0, "\x97\xf1\x8e\xd4", "TRAINS "},
    {81, 0, "\x83\x8c\x81[\x83\x8b\x95~\x90\xdd", "RAILS"},
    {82, 0, "\x8c\x9a\x90\xdd", "CONSTRUCTION"},
    {83, 0, "\x8a\x94\x8e\xe6\x88\xf8", "STOCK"},
    {83, 1, "\x8a\x94\x8e\xae", "Stock"},
    {83, 2, "\x8b\xe2\x8ds", "Bank"},
    {83, 3, "\x95s\x93\xae\x8eY", "Real Estate"},
    {84, 0, "\x83I\x83v\x83V\x83\x87\x83\x93", "OPTION"},
    {85, 0, "\x83w\x83\x8b\x83v", "HELP"},
    {85, 1, "\x91\x80\x8d\xec\x90\xe0\x96\xbe", "Guide"},
    {85, 2, "\x83V\x83\x87\x81[\x83g\x83J\x83" "b\x83g\x88\xea\x97\x97", "Short Cut Keys"},
    {85, 3, "\x83o\x81[\x83W\x83\x87\x83\x93\x8f\xee\x95\xf1", "About"},
    {86, 0, "\x8e\xd4\x97\xbc\x8dw\x93\xfc", "ROLLING STOCK SHOPPING"},
    {87, 0, "\x90\xc3\x8e~\x89\xe6\x83L\x83\x83\x83v\x83`\x83\x83", "CAPTURE PHOTO"},
    {88, 0, "\x93\xae\x89\xe6\x83L\x83\x83\x83v\x83`\x83\x83", "CAPTURE MOVIE"},
    {89, 0, "\x88\xf3\x8d\xfc", "PRINT"},
    {90, 0, "\x83j\x83\x85\x81[\x83Q\x81[\x83\x80", "New Game"},
    {91, 0, "\x83V\x83\x87\x81[\x83g\x83J\x83" "b\x83g", "Short Cut Key"},
    {94, 1, "+9", "+9"},
    {94, 2, "+8", "+8"},
    {94, 3, "+7", "+7"},
    {94, 4, "+6", "+6"},
    {94, 5, "+5", "+5"},
    {94, 6, "+4", "+4"},
    {94, 7, "+3", "+3"},
    {94, 8, "+2", "+2"},
    {94, 9, "+1", "+1"},
    {94, 10, "0", "0"},
    {94, 11, "-1", "-1"},
    {94, 12, "-2", "-2"},
    {95, 1, "\x8d\xb6\x91\xa4", "Left Side"},
    {95, 2, "\x89" "E\x91\xa4", "Right Side"},
    {95, 3, "\x97\xbc\x91\xa4", "Both Sides"},
    {97, 1, "\x92\xbc\x90i", "Straight"},
    {97, 2, "\x95\xaa\x8a\xf2", "Branch"},
};

using LabelTable = std::array<std::array<const char*, 2>, WINDOW_COUNT * WINDOW_LABEL_SLOTS>;

// Runs in two passes, first filling every slot with the empty text, then overwriting those named
// in kLabels. If two rows named the same slot, the later one would win silently.
constexpr LabelTable BuildLabels()
{
    // Value initialisation leaves null pointers in every pair.
    LabelTable t{};
    // Replaces the nulls, so a caller can use an unfilled label as a string without testing it.
    for (auto& pair : t)
        pair = {"", ""};
    // The index is window times slots per window, plus slot. An index past the end of the whole
    // table stops the compilation, but a slot that is merely too large lands in the next window's
    // labels.
    for (const LabelRow& row : kLabels)
        t[row.window * WINDOW_LABEL_SLOTS + row.slot] = {row.japanese, row.english};
    return t;
}

// constinit makes the compiler reject the table unless it is built at compile time, so other
// files' static initialisers can already read it.
constinit const LabelTable kLabelTable = BuildLabels();

}  // namespace

// Language 1 selects the English text and any other value the Japanese one. The result is never
// null and points to static text, so the caller must not free it.
const char* GetWindowLabelIn(int window, int slot, int language)
{
    // Window and slot are tested separately because a flat index can be in range and still wrong:
    // window 1 with slot WINDOW_LABEL_SLOTS would give window 2, slot 0.
    if (window < 0 || window >= WINDOW_COUNT || slot < 0 || slot >= WINDOW_LABEL_SLOTS)
        return "";
    return kLabelTable[window * WINDOW_LABEL_SLOTS + slot][language == 1 ? 1 : 0];
}

// Reads g_iLanguage on each call, so a language change shows at the next lookup; a caller that
// keeps the pointer keeps the old language.
const char* GetWindowLabel(int window, int slot) { return GetWindowLabelIn(window, slot, g_iLanguage); }

// The last four colours of each record (title light, body light, shadow,
// highlight) are kept with it for the frame pictures' palette; nothing draws
// with them.
const FrameColourRecord g_FrameColours[FRAME_STYLE_COUNT] = {
    {{0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000}},
    {{0x3776AB, 0x236195, 0x3776AB, 0x5089B9, 0x004177, 0x316B9D, 0xA3B5C4, 0xD6E4F0, 0xEEF3F8, 0x00243F, 0x8DB6D9}},
    {{0x41958F, 0x237E79, 0x41958F, 0x49A09E, 0x005C58, 0x1C8280, 0xA4BDBC, 0xD4EAE8, 0xEDF6F5, 0x00322F, 0x8CCBC6}},
    {{0x689763, 0x4D7E47, 0x689763, 0x709A6A, 0x305C2B, 0x4C7F46, 0xB1BDB0, 0xDCE9DA, 0xF0F6EF, 0x193216, 0xA5C9A1}},
    {{0x869658, 0x707F42, 0x869658, 0x8F9F68, 0x515E29, 0x738445, 0xBABDB0, 0xE6EAD6, 0xF4F6EC, 0x2B3215, 0xC2CE9A}},
    {{0x89825C, 0x706944, 0x89825C, 0x94906D, 0x524D2D, 0x78744B, 0xBBB9B0, 0xE8E5D6, 0xF5F3EC, 0x2C2918, 0xC8C29C}},
    {{0x876D5B, 0x715947, 0x876D5B, 0x947D6B, 0x523A26, 0x785D47, 0xBBB3AF, 0xE8DED6, 0xF5EFEB, 0x2C1F14, 0xC8AE9C}},
    {{0x8B6483, 0x744C6B, 0x8B6483, 0x976D8E, 0x572A4D, 0x7C4A71, 0xBCB0B9, 0xEADAE6, 0xF5EDF3, 0x2E1629, 0xCBA2C2}},
    {{0x746494, 0x614F82, 0x746494, 0x7F6EA0, 0x432F67, 0x614B88, 0xB6B1C0, 0xE1DCEC, 0xF1EEF6, 0x231937, 0xB4A8D4}},
    {{0x71879A, 0x5C758B, 0x71879A, 0x748FA4, 0x3E5970, 0x56748F, 0xB5BDC3, 0xDDE5EC, 0xEFF3F6, 0x20303C, 0xA9C0D4}},
    {{0x909EAB, 0x7F909F, 0x909EAB, 0x8B9DAB, 0x677A89, 0x758C9B, 0xC1C7CA, 0xE7ECF0, 0xF4F6F8, 0x37414A, 0xC6D2DC}},
    {{0xDAAD55, 0xCE9C3A, 0xDAAD55, 0xE0AF4D, 0xB9861E, 0xD09931, 0xD7C9AD, 0xF6E8CC, 0xFBF4E6, 0x5E430F, 0xF0D49A}},
};

// Returns a reference into the static table, valid for the whole run.
const FrameColourRecord& FrameColoursOf(int index)
{
    // An index outside the table falls back to record 0, whose listed colours are all 0, instead
    // of reading past the end.
    return g_FrameColours[(index >= 0 && index < FRAME_STYLE_COUNT) ? index : 0];
}

// Rows run from January at index 0 to December at 11, so a month counted from 1 needs 1
// subtracted. Both columns hold the same text.
const char* const g_MonthNames[12][2] = {
    {"Jan", "Jan"}, {"Feb", "Feb"}, {"Mar", "Mar"}, {"Apl", "Apl"}, {"May", "May"}, {"Jun", "Jun"},
    {"Jul", "Jul"}, {"Aug", "Aug"}, {"Sep", "Sep"}, {"Oct", "Oct"}, {"Nov", "Nov"}, {"Dec", "Dec"},
};

