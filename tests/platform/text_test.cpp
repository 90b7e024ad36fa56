#include <gtest/gtest.h>

#include <string>

#include "platform/system/text.h"

namespace {
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}
}

TEST(Cp932, LeadByteRanges)
{
    struct Case {
        int byte;
        bool lead;
    };
    const Case cases[] = {
        {0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
        {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},
        {0xFC, true},  {0xFD, false}, {0xFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCp932LeadByte(static_cast<BYTE>(c.byte)), c.lead) << std::hex << c.byte;
    int leads = 0;
    for (int b = 0; b < 256; ++b)
        leads += IsCp932LeadByte(static_cast<BYTE>(b)) ? 1 : 0;
    EXPECT_EQ(leads, 31 + 29);
}

TEST(Cp932, KnownJapaneseBytesRoundTrip)
{
    // The font face name and a few of the program's texts, with the cp932
    // bytes taken from the code table.
    struct Case {
        const char* utf8;
        std::string cp932;
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", Bytes({0x82, 0x6C, 0x82, 0x72, 0x20, 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E})},
        // Trail bytes 0x5C: must not be mistaken for a backslash.
        {"ソ表\\", Bytes({0x83, 0x5C, 0x95, 0x5C, 0x5C})},
        // Half-width katakana are single bytes.
        {"ｱｲｳ", Bytes({0xB1, 0xB2, 0xB3})},
        {"%1 エラー", Bytes({0x25, 0x31, 0x20, 0x83, 0x47, 0x83, 0x89, 0x81, 0x5B})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
    }
}

TEST(Cp932, LongerTextsRoundTrip)
{
    const char* texts[] = {
        "超高層ビルＤ",
        "メッセージを閉じると再開します。",
        "データの書き込み処理",
        "銀行支店長 秘書 ＱＺ",
        "mixed ASCII and 日本語 ① text",
    };
    for (const char* t : texts) {
        std::string cp = Utf8ToCp932(t);
        EXPECT_EQ(cp.find('?'), std::string::npos) << t;
        EXPECT_LT(cp.size(), std::string(t).size()) << t;
        EXPECT_EQ(Cp932ToUtf8(cp), t);
    }
}

TEST(Cp932, BadInputBecomesQuestionMarks)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // cp932 -> UTF-8
    const Case toUtf8[] = {
        {Bytes({0x41, 0x82}), "A?"},                 // lead byte at the end
        {Bytes({0x82, 0x20, 0x42}), "? B"},          // lead byte with a non-trail byte
        {Bytes({0x85, 0x40, 0x43}), "?C"},           // undefined double-byte code
        {Bytes({0x80, 0xA0, 0xFD}), "???"},          // undefined single bytes
    };
    for (const Case& c : toUtf8)
        EXPECT_EQ(Cp932ToUtf8(c.in), c.out);
    // UTF-8 -> cp932
    const Case fromUtf8[] = {
        {"a\xC3\x28z", "a?(z"},                      // broken continuation
        {"a\xE3\x81", "a?"},                         // truncated sequence
        {"\xED\xA0\x80!", "?!"},                     // encoded surrogate
        {"\xF0\x9F\x98\x80x", "?x"},                 // emoji: not in cp932
        {"\xC3\xA9t\xC3\xA9", "?t?"},                // e-acute: not in cp932
    };
    for (const Case& c : fromUtf8)
        EXPECT_EQ(Utf8ToCp932(c.in), c.out);
}

TEST(Cp932, CharacterStepping)
{
    // "Aソ" + lone lead byte at the end.
    const std::string s = Bytes({0x41, 0x83, 0x5C, 0x42, 0x82});
    EXPECT_EQ(Cp932CharLength(s, 0), 1u);
    EXPECT_EQ(Cp932CharLength(s, 1), 2u);
    EXPECT_EQ(Cp932CharLength(s, 4), 1u);
    EXPECT_EQ(Cp932CharLength(s, 5), 0u);
    EXPECT_EQ(Cp932Next(s, 1), 3u);
    EXPECT_EQ(Cp932CharCount(s), 4u);
    // Walking back from after 'B' lands on 'B', then on the start of "ソ",
    // never on its trail byte 0x5C.
    EXPECT_EQ(Cp932Prev(s, 4), 3u);
    EXPECT_EQ(Cp932Prev(s, 3), 1u);
    EXPECT_EQ(Cp932Prev(s, 1), 0u);
    EXPECT_EQ(Cp932Prev(s, 0), 0u);

    const std::u32string cps = Cp932ToUtf32(Bytes({0x41, 0x83, 0x5C, 0x82, 0xA0}));
    EXPECT_EQ(cps, (std::u32string{U'A', U'\u30BD', U'\u3042'}));
}
