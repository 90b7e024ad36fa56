// The content of the two shipped world data files. The item table lists
// every (code, subtype) of the structure price table in table order, so
// item i is code i / 32, subtype i % 32, with its names, category, price
// and demand weight. The guide data places the balloons of the windows that
// the benchmark shows (the HUD, the frame-rate monitor, the two chart
// windows, the calendar and the advisor messages) and of the train shop,
// with the texts the balloons show.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system/text.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"

namespace {

// Balloons of one window: anchor, page, colour, anchor part, offset, width
// and the number of the text pair.
struct GuideBalloon {
    int window;
    BYTE anchor;
    BYTE page;
    BYTE colour;
    int16_t part;
    int16_t x, y, width;
    uint16_t text;
};

constexpr GuideBalloon kGuideBalloons[] = {
    // HUD (window 1): date, funds, speed gauge, view buttons.
    {1, 0, 0, 0, 0, 24, 40, 160, 1},
    {1, 0, 0, 0, 0, 220, 40, 180, 2},
    {1, 1, 0, 0, 0, -260, 40, 200, 3},
    {1, 4, 0, 0, 15, 0, 36, 150, 4},
    {1, 1, 0, 1, 0, -120, 72, 220, 5},
    // Chart windows 62 and 63: the series and the period buttons.
    {62, 0, 0, 0, 0, 16, 24, 180, 10},
    {62, 2, 0, 0, 0, 16, -48, 200, 11},
    {63, 0, 0, 0, 0, 16, 24, 180, 12},
    {63, 2, 0, 0, 0, 16, -48, 200, 13},
    // Calendar (window 67): stop days and holidays, one per page.
    {67, 0, 1, 0, 0, 12, 20, 220, 20},
    {67, 0, 2, 1, 0, 12, 20, 240, 21},
    {67, 3, 0, 0, 0, -200, -40, 180, 22},
    // Frame-rate monitor (window 74).
    {74, 0, 0, 0, 0, -180, 8, 170, 30},
    {74, 2, 0, 0, 0, -180, -40, 190, 31},
    // Advisor messages (window 104).
    {104, 1, 0, 0, 0, -240, 16, 220, 40},
    {104, 3, 0, 1, 0, -240, -56, 240, 41},
    // Train shop (window 86): the list, the chosen type, the price.
    {86, 0, 0, 0, 0, 40, 52, 200, 50},
    {86, 2, 0, 0, 0, 230, -110, 180, 51},
    {86, 1, 0, 1, 0, -250, 44, 200, 52},
};

// The text pairs the balloons name, in UTF-8 here ("\n" splits lines).
struct GuideTextPair {
    uint16_t number;
    const char* japanese;
    const char* english;
};

constexpr GuideTextPair kGuideTextPairs[] = {
    {1, "今日の日付です。\n赤は休日、青は土曜日です。", "Today's date.\nRed: a holiday, blue: Saturday."},
    {2, "会社の資金です。", "The company's funds."},
    {3, "オプションのウィンドウを\n開いたり閉じたりします。", "Opens and closes\nthe option windows."},
    {4, "時間の進む速さです。", "How fast time runs."},
    {5, "資金がマイナスになると\n倒産します。", "When the funds fall below\nzero the company fails."},
    {10, "３０日間の資金の推移です。", "Funds over the last 30 days."},
    {11, "棒ひとつが一日です。", "One bar for each day."},
    {12, "３０日間の鉄道利益の推移です。", "Railway profit over the last 30 days."},
    {13, "右端の棒が今日です。", "The bar on the right is today."},
    {20, "赤い日は休日です。", "Red days are holidays."},
    {21, "色の付いた日に\nゲームが止まります。", "The game stops on\nthe marked days."},
    {22, "今日は枠で囲まれています。", "Today is outlined."},
    {30, "１秒あたりの描画回数です。", "Frames drawn per second."},
    {31, "メモリとテクスチャの\n使用量です。", "Memory and texture use."},
    {40, "社員からのメッセージです。", "A message from your staff."},
    {41, "メッセージは７秒で\n閉じます。", "The message closes\nafter 7 seconds."},
    {50, "販売中の車両です。\n列の名前で並べ替えます。", "The train types on sale.\nClick a column to sort."},
    {51, "選んだ車両の種類と\nメーカーです。", "Kind and maker of\nthe chosen type."},
    {52, "価格は１編成の値段です。", "The price of one formation."},
};

void CopyText(char (&dest)[GUIDE_TEXT_BYTES], const std::string& src)
{
    std::memset(dest, 0, sizeof dest);
    std::memcpy(dest, src.data(), std::min(src.size(), sizeof dest - 1));
}

void CopyName(char (&dest)[24], const char* src)
{
    std::memset(dest, 0, sizeof dest);
    size_t n = std::strlen(src);
    if (n > sizeof dest - 1)
        n = sizeof dest - 1;
    // Never cut a two-byte cp932 character in half.
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && i + 1 >= n)
            break;
        i += lead ? 2 : 1;
    }
    std::memcpy(dest, src, i);
}

}  // namespace

void BuildGuideData(GuideRecord (&guide)[GUIDE_WINDOWS][GUIDE_ENTRIES])
{
    std::memset(guide, 0, sizeof guide);
    int used[GUIDE_WINDOWS] = {};
    for (const GuideBalloon& b : kGuideBalloons) {
        if (b.window < 0 || b.window >= GUIDE_WINDOWS || used[b.window] >= GUIDE_ENTRIES)
            continue;
        GuideRecord& r = guide[b.window][used[b.window]++];
        r.used = 1;
        r.anchor = b.anchor;
        r.page = b.page;
        r.colour = b.colour;
        r.part = b.part;
        r.x = b.x;
        r.y = b.y;
        r.width = b.width;
        r.text = b.text;
    }
}

void BuildGuideTexts(GuideText (&texts)[GUIDE_TEXTS])
{
    std::memset(texts, 0, sizeof texts);
    for (const GuideTextPair& pair : kGuideTextPairs) {
        if (pair.number >= GUIDE_TEXTS)
            continue;
        CopyText(texts[pair.number].text[0], Utf8ToCp932(pair.japanese));
        CopyText(texts[pair.number].text[1], pair.english);
    }
}

void BuildItemTable(ItemRecord (&items)[ITEM_COUNT])
{
    std::memset(items, 0, sizeof items);
    for (int i = 0; i < ITEM_COUNT; ++i) {
        const int code = i / STRUCTURE_PRICE_SUBTYPES, subtype = i % STRUCTURE_PRICE_SUBTYPES;
        const StructurePriceRecord* p = GetStructurePriceRecord(code, subtype);
        ItemRecord& item = items[i];
        item.code = int16_t(code);
        item.subtype = int16_t(subtype);
        item.category = int16_t(code < 44 ? GetStructureCategory(code) : -1);
        item.flags = item.category >= 0 ? 1 : 0;
        if (!p)
            continue;
        CopyName(item.nameJ, p->nameJ);
        CopyName(item.nameE, p->nameE);
        item.price = int32_t(p->price / 10000);
        item.weight = p->weight;
    }
}
