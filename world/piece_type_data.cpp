/*
 * Supplies the built-in table of piece types, together with the texture groups and atlas positions
 * of their pictures. The first call to a getter makes GetTables run BuildTables, which joins each
 * name in kTypeNames with the shape from Describe, assigns a main or an alternative texture group,
 * and lays the pictures out to get texture sizes and u, v positions. The results live in one
 * Tables object that is kept for the rest of the program, so the pointers handed out stay valid.
 * Group numbers are positions in kMainGroups and in the list expanded from kAltGroupDefs, so the
 * order of those tables matters.
 */
#include "world/piece_type_data.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The built-in piece types. The names come from the type list; the
// footprints, heights, flags, light times, texture groups and sprite
// placements are this program's own choices, made to agree with the rules
// of placement (anchors at the largest x and y, complexes of heads and
// parts), drawing (pictures cut into one column per footprint diagonal) and
// the evening lights.

namespace {

// Type names in table order of (code, subtype), cp932 bytes.
struct TypeName {
    // The code picks the case in Describe. Together with the subtype it is the key by which the
    // group tables find a type, so a pair must appear just once.
    int code;
    // Subtypes are not dense: code 6 begins at 1 and has no 2, and code 43 has no entry at all. A
    // record's position therefore cannot be computed from code and subtype.
    int subtype;
    // BuildTables copies these bytes into the fixed name field of the record, cutting what does
    // not fit.
    const char* name;
};
// Many literals are split, as in "\x94\x83" "E", because a hex escape in C++ takes in as many hex
// digits as follow it. Without the split, a following letter from A to F or a digit would be read
// as part of the escape. The comment beside each entry shows the decoded name. The order here is
// also the order of the records, apart from the first hotel, which BuildTables moves to the front.
constexpr TypeName kTypeNames[] = {
    {1, 0, "\x96\xD8\x82P"},  // 木１
    {1, 1, "\x96\xD8\x82Q"},  // 木２
    {1, 2, "\x96\xD8\x82R"},  // 木３
    {1, 3, "\x96\xD8\x82S"},  // 木４
    {1, 4, "\x96\xD8\x82T"},  // 木５
    {1, 5, "\x96\xD8\x82U"},  // 木６
    {2, 0, "\x97\xD1\x82P"},  // 林１
    {2, 1, "\x97\xD1\x82Q"},  // 林２
    {2, 2, "\x97\xD1\x82R"},  // 林３
    {2, 3, "\x97\xD1\x82S"},  // 林４
    {3, 0, "\x90X\x82P"},  // 森１
    {3, 1, "\x90X\x82Q"},  // 森２
    {3, 2, "\x90X\x82R"},  // 森３
    {3, 3, "\x90X\x82S"},  // 森４
    {3, 4, "\x90X\x82T"},  // 森５
    {3, 5, "\x90X\x82U"},  // 森６
    {3, 6, "\x90X\x82V"},  // 森７
    {3, 7, "\x90X\x82W"},  // 森８
    {3, 8, "\x90X\x82X"},  // 森９
    {3, 9, "\x90X\x82P\x82O"},  // 森１０
    {3, 10, "\x90X\x82P\x82P"},  // 森１１
    {3, 11, "\x90X\x82P\x82Q"},  // 森１２
    {3, 12, "\x90X\x82P\x82R"},  // 森１３
    {3, 13, "\x90X\x82P\x82S"},  // 森１４
    {4, 0, "\x94\xA8"},  // 畑
    {4, 1, "\x94\xA8\x82Q"},  // 畑２
    {4, 2, "\x89\xD4\x94\xA8"},  // 花畑
    {4, 3, "\x83r\x83j\x81[\x83\x8B\x83n\x83" "E\x83X"},  // ビニールハウス
    {4, 4, "\x94\xA8\x82R"},  // 畑３
    {4, 5, "\x94\xA8\x82S\x91\xE5"},  // 畑４大
    {4, 6, "\x93" "c\x82\xF1\x82\xDA\x91\xE5"},  // 田んぼ大
    {5, 0, "\x90\xFC\x98H\x82P\x96{\x89w"},  // 線路１本駅
    {5, 1, "\x90\xFC\x98H\x82Q\x96{\x89w"},  // 線路２本駅
    {5, 2, "\x90\xFC\x98H\x82R\x96{\x89w"},  // 線路３本駅
    {5, 3, "\x90\xFC\x98H\x82S\x96{\x89w"},  // 線路４本駅
    {5, 4, "\x90\xFC\x98H\x82T\x96{\x89w"},  // 線路５本駅
    {5, 5, "\x93" "c\x8E\xC9\x89w\x89w\x8E\xC9"},  // 田舎駅駅舎
    {5, 6, "\x93" "c\x8E\xC9\x89w\x83z\x81[\x83\x80"},  // 田舎駅ホーム
    {5, 7, "\x93" "c\x8E\xC9\x89w\x95\xAA\x97\xA3\x91\xD1"},  // 田舎駅分離帯
    {5, 8, "\x93s\x89\xEF\x89w\x89w\x8E\xC9"},  // 都会駅駅舎
    {5, 9, "\x93s\x8Es\x89w\x83z\x81[\x83\x80"},  // 都市駅ホーム
    {5, 10, "\x93s\x8Es\x89w\x95\xAA\x97\xA3\x91\xD1"},  // 都市駅分離帯
    {5, 11, "\x91\x80\x8E\xD4\x8F\xEA\x89w\x8E\xC9"},  // 操車場駅舎
    {5, 12, "\x91\x80\x8E\xD4\x8F\xEA\x83z\x81[\x83\x80"},  // 操車場ホーム
    {5, 13, "\x91\x80\x8E\xD4\x8F\xEA\x95\xAA\x97\xA3\x91\xD1"},  // 操車場分離帯
    {5, 14, "\x92n\x89\xBA\x89w\x89w\x8E\xC9"},  // 地下駅駅舎
    {5, 15, "\x92n\x89\xBA\x89w\x83z\x81[\x83\x80"},  // 地下駅ホーム
    {5, 16, "\x92n\x89\xBA\x89w\x95\xAA\x97\xA3\x91\xD1"},  // 地下駅分離帯
    {5, 17, "\x93s\x8Es\x89w\x8D\x82\x89\xCB\x92n\x8F\xE3\x95\x94\x95\xAA"},  // 都市駅高架地上部分
    {5, 18, "\x93s\x8Es\x89w\x8D\x82\x89\xCB\x92\x86\x8A\xD4\x95\x94\x95\xAA"},  // 都市駅高架中間部分
    {5, 19, "\x93s\x8Es\x89w\x8D\x82\x89\xCB\x92\x8C"},  // 都市駅高架柱
    {5, 20, "\x92n\x89\xBA\x89w\x92n\x8F\xE3\x8C\xFB"},  // 地下駅地上口
    {5, 21, "\x93" "c\x8E\xC9\x89w\x89w\x8E\xC9\x81i\x82V\x81j"},  // 田舎駅駅舎（７）
    {5, 22, "\x93" "c\x8E\xC9\x89w\x83z\x81[\x83\x80\x81i\x82V\x81j"},  // 田舎駅ホーム（７）
    {5, 23, "\x93" "c\x8E\xC9\x89w\x95\xAA\x97\xA3\x91\xD1\x81i\x82V\x81j"},  // 田舎駅分離帯（７）
    {5, 24, "\x93s\x89\xEF\x89w\x89w\x8E\xC9\x81i\x82V\x81j"},  // 都会駅駅舎（７）
    {5, 25, "\x93s\x8Es\x89w\x83z\x81[\x83\x80\x81i\x82V\x81j"},  // 都市駅ホーム（７）
    {5, 26, "\x93s\x8Es\x89w\x95\xAA\x97\xA3\x91\xD1\x81i\x82V\x81j"},  // 都市駅分離帯（７）
    {5, 27, "\x91\x80\x8E\xD4\x8F\xEA\x89w\x8E\xC9\x81i\x82V\x81j"},  // 操車場駅舎（７）
    {5, 28, "\x91\x80\x8E\xD4\x8F\xEA\x83z\x81[\x83\x80\x81i\x82V\x81j"},  // 操車場ホーム（７）
    {5, 29, "\x91\x80\x8E\xD4\x8F\xEA\x95\xAA\x97\xA3\x91\xD1\x81i\x82V\x81j"},  // 操車場分離帯（７）
    {5, 30, "\x92n\x89\xBA\x89w\x89w\x8E\xC9\x81i\x82V\x81j"},  // 地下駅駅舎（７）
    {5, 31, "\x92n\x89\xBA\x89w\x83z\x81[\x83\x80\x81i\x82V\x81j"},  // 地下駅ホーム（７）
    {5, 32, "\x92n\x89\xBA\x89w\x95\xAA\x97\xA3\x91\xD1\x81i\x82V\x81j"},  // 地下駅分離帯（７）
    {6, 1, "\x90\xFC\x98H\x81" "E\x8C\xF9\x94z"},  // 線路・勾配
    {6, 3, "\x8D\x82\x89\xCB\x90\xFC\x98H\x81" "E\x8Br"},  // 高架線路・脚
    {6, 4, "\x90\xFC\x98H\x81" "E\x93S\x8B\xB4\x96\x96\x92["},  // 線路・鉄橋末端
    {6, 5, "\x93S\x8D\x9C"},  // 鉄骨
    {6, 6, "\x90\xFC\x98H\x81" "E\x93S\x8B\xB4\x92\x86\x8A\xD4"},  // 線路・鉄橋中間
    {6, 7, "\x93S\x8D\x9C"},  // 鉄骨
    {6, 8, "A,B,C"},  // A,B,C
    {6, 9, "B"},  // B
    {6, 10, "C"},  // C
    {6, 11, "D"},  // D
    {6, 12, "E"},  // E
    {6, 13, "D,E,F"},  // D,E,F
    {6, 14, "G,H,I"},  // G,H,I
    {6, 15, "H"},  // H
    {6, 16, "I"},  // I
    {6, 17, "J"},  // J
    {6, 18, "K"},  // K
    {6, 19, "J,K,L"},  // J,K,L
    {6, 20, "M,N,O"},  // M,N,O
    {6, 21, "N"},  // N
    {6, 22, "O"},  // O
    {6, 23, "P"},  // P
    {6, 24, "Q"},  // Q
    {6, 25, "P,Q,R"},  // P,Q,R
    {6, 26, "S,T,U"},  // S,T,U
    {6, 27, "T"},  // T
    {6, 28, "U"},  // U
    {6, 29, "V"},  // V
    {6, 30, "W"},  // W
    {6, 31, "V,W,X"},  // V,W,X
    {6, 32, "\x92\xBC\x90\xFC" "A"},  // 直線A
    {6, 33, "\x92\xBC\x90\xFC" "B,C"},  // 直線B,C
    {6, 34, "\x92\xBC\x90\xFC" "C"},  // 直線C
    {6, 35, "\x92\xBC\x90\xFC" "D,E"},  // 直線D,E
    {6, 36, "\x92\xBC\x90\xFC" "E"},  // 直線E
    {6, 37, "\x92\xBC\x90\xFC" "F"},  // 直線F
    {6, 38, "\x92\xBC\x90\xFCG,H"},  // 直線G,H
    {6, 39, "\x92\xBC\x90\xFCH"},  // 直線H
    {6, 40, "\x92\xBC\x90\xFCI,J"},  // 直線I,J
    {6, 41, "\x92\xBC\x90\xFCJ"},  // 直線J
    {6, 42, "\x92\xBC\x90\xFCK"},  // 直線K
    {6, 43, "\x92\xBC\x90\xFCL,M"},  // 直線L,M
    {6, 44, "\x92\xBC\x90\xFCM"},  // 直線M
    {6, 45, "\x92\xBC\x90\xFCN,O"},  // 直線N,O
    {6, 46, "\x92\xBC\x90\xFCO"},  // 直線O
    {6, 47, "\x92\xBC\x90\xFCP"},  // 直線P
    {6, 48, "\x92\xBC\x90\xFCQ,R"},  // 直線Q,R
    {6, 49, "\x92\xBC\x90\xFCR"},  // 直線R
    {6, 50, "\x92\xBC\x90\xFCS,T"},  // 直線S,T
    {6, 51, "\x92\xBC\x90\xFCT"},  // 直線T
    {6, 52, "\x93\xA5\x82\xDD\x90\xD8\x82\xE8(\x82\xA0\x82\xB0)"},  // 踏み切り(あげ)
    {6, 53, "\x93\xA5\x82\xDD\x90\xD8\x82\xE8(\x92\x86\x8A\xD4)"},  // 踏み切り(中間)
    {6, 54, "\x93\xA5\x82\xDD\x90\xD8\x82\xE8(\x82\xB3\x82\xB0)"},  // 踏み切り(さげ)
    {6, 55, "\x93\xA5\x82\xDD\x90\xD8\x82\xE8(\x82\xA0\x82\xB0)"},  // 踏み切り(あげ)
    {6, 56, "\x93\xA5\x82\xDD\x90\xD8\x82\xE8(\x92\x86\x8A\xD4)"},  // 踏み切り(中間)
    {6, 57, "\x93\xA5\x82\xDD\x90\xD8\x82\xE8(\x82\xB3\x82\xB0)"},  // 踏み切り(さげ)
    {6, 58, "\x83N\x83\x8D\x83XA"},  // クロスA
    {6, 59, "\x83N\x83\x8D\x83" "b\x83V\x83\x93\x83OB,C"},  // クロッシングB,C
    {6, 60, "\x83N\x83\x8D\x83" "b\x83V\x83\x93\x83OC"},  // クロッシングC
    {6, 61, "\x83N\x83\x8D\x83" "b\x83V\x83\x93\x83OD,E"},  // クロッシングD,E
    {6, 62, "\x83N\x83\x8D\x83" "b\x83V\x83\x93\x83OE"},  // クロッシングE
    {6, 63, "\x8D\x82\x89\xCB\x90\xFC\x98H\x81" "E\x8Br\x8F\xE3\x95\x94"},  // 高架線路・脚上部
    {6, 64, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8" "ABC"},  // ポイントカーブ左回りABC
    {6, 65, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8" "B"},  // ポイントカーブ左回りB
    {6, 66, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8" "C"},  // ポイントカーブ左回りC
    {6, 67, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8" "DEFG"},  // ポイントカーブ左回りDEFG
    {6, 68, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8" "E"},  // ポイントカーブ左回りE
    {6, 69, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8" "F"},  // ポイントカーブ左回りF
    {6, 70, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8G"},  // ポイントカーブ左回りG
    {6, 71, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8HIJ"},  // ポイントカーブ左回りHIJ
    {6, 72, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8I"},  // ポイントカーブ左回りI
    {6, 73, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8J"},  // ポイントカーブ左回りJ
    {6, 74, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8KLMN"},  // ポイントカーブ左回りKLMN
    {6, 75, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8L"},  // ポイントカーブ左回りL
    {6, 76, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8M"},  // ポイントカーブ左回りM
    {6, 77, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8N"},  // ポイントカーブ左回りN
    {6, 78, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8OPQ"},  // ポイントカーブ左回りOPQ
    {6, 79, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8P"},  // ポイントカーブ左回りP
    {6, 80, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8Q"},  // ポイントカーブ左回りQ
    {6, 81, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8RSTU"},  // ポイントカーブ左回りRSTU
    {6, 82, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8S"},  // ポイントカーブ左回りS
    {6, 83, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8T"},  // ポイントカーブ左回りT
    {6, 84, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8U"},  // ポイントカーブ左回りU
    {6, 85, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8VWX"},  // ポイントカーブ左回りVWX
    {6, 86, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8W"},  // ポイントカーブ左回りW
    {6, 87, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8X"},  // ポイントカーブ左回りX
    {6, 88, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8YZ"},  // ポイントカーブ左回りYZ
    {6, 89, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8Z"},  // ポイントカーブ左回りZ
    {6, 90, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8ZZ"},  // ポイントカーブ左回りZZ
    {6, 91, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x8D\xB6\x89\xF1\x82\xE8ZZZ"},  // ポイントカーブ左回りZZZ
    {6, 92, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8" "ABCD"},  // ポイントカーブ右回りABCD
    {6, 93, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8" "B"},  // ポイントカーブ右回りB
    {6, 94, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8" "C"},  // ポイントカーブ右回りC
    {6, 95, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8" "D"},  // ポイントカーブ右回りD
    {6, 96, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8" "EFG"},  // ポイントカーブ右回りEFG
    {6, 97, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8" "F"},  // ポイントカーブ右回りF
    {6, 98, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8G"},  // ポイントカーブ右回りG
    {6, 99, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8HIJK"},  // ポイントカーブ右回りHIJK
    {6, 100, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8I"},  // ポイントカーブ右回りI
    {6, 101, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8J"},  // ポイントカーブ右回りJ
    {6, 102, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8K"},  // ポイントカーブ右回りK
    {6, 103, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8LMN"},  // ポイントカーブ右回りLMN
    {6, 104, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8M"},  // ポイントカーブ右回りM
    {6, 105, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8N"},  // ポイントカーブ右回りN
    {6, 106, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8OPQR"},  // ポイントカーブ右回りOPQR
    {6, 107, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8P"},  // ポイントカーブ右回りP
    {6, 108, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8Q"},  // ポイントカーブ右回りQ
    {6, 109, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8R"},  // ポイントカーブ右回りR
    {6, 110, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8STU"},  // ポイントカーブ右回りSTU
    {6, 111, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8T"},  // ポイントカーブ右回りT
    {6, 112, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8U"},  // ポイントカーブ右回りU
    {6, 113, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8VWXY"},  // ポイントカーブ右回りVWXY
    {6, 114, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8W"},  // ポイントカーブ右回りW
    {6, 115, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8X"},  // ポイントカーブ右回りX
    {6, 116, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8Y"},  // ポイントカーブ右回りY
    {6, 117, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8Z"},  // ポイントカーブ右回りZ
    {6, 118, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8ZZ"},  // ポイントカーブ右回りZZ
    {6, 119, "\x83|\x83" "C\x83\x93\x83g\x83J\x81[\x83u\x89" "E\x89\xF1\x82\xE8ZZZ"},  // ポイントカーブ右回りZZZ
    {6, 120, "\x8D\x82\x89\xCB\x90\xFC\x98H\x81" "E\x8Br\x82Q"},  // 高架線路・脚２
    {6, 121, "\x83g\x83\x93\x83l\x83\x8B"},  // トンネル
    {6, 122, "\x83g\x83\x93\x83l\x83\x8B(\x8E\xE8\x91O)"},  // トンネル(手前)
    {6, 123, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vA,B,C,D"},  // シングルスリップA,B,C,D
    {6, 124, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vB"},  // シングルスリップB
    {6, 125, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vC"},  // シングルスリップC
    {6, 126, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vD"},  // シングルスリップD
    {6, 127, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vE,F,G,H"},  // シングルスリップE,F,G,H
    {6, 128, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vF"},  // シングルスリップF
    {6, 129, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vG"},  // シングルスリップG
    {6, 130, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vH"},  // シングルスリップH
    {6, 131, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vI,J,K,L"},  // シングルスリップI,J,K,L
    {6, 132, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vJ"},  // シングルスリップJ
    {6, 133, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vK"},  // シングルスリップK
    {6, 134, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vL"},  // シングルスリップL
    {6, 135, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vM,N,O,P"},  // シングルスリップM,N,O,P
    {6, 136, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vN"},  // シングルスリップN
    {6, 137, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vO"},  // シングルスリップO
    {6, 138, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vP"},  // シングルスリップP
    {6, 139, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vQ,R,S,T"},  // シングルスリップQ,R,S,T
    {6, 140, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vR"},  // シングルスリップR
    {6, 141, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vS"},  // シングルスリップS
    {6, 142, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vT"},  // シングルスリップT
    {6, 143, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vU,V,W,X"},  // シングルスリップU,V,W,X
    {6, 144, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vV"},  // シングルスリップV
    {6, 145, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vW"},  // シングルスリップW
    {6, 146, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vX"},  // シングルスリップX
    {6, 147, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vY,Z,ZA,ZB"},  // シングルスリップY,Z,ZA,ZB
    {6, 148, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZ"},  // シングルスリップZ
    {6, 149, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZA"},  // シングルスリップZA
    {6, 150, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZB"},  // シングルスリップZB
    {6, 151, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZC,ZD,ZE,ZF"},  // シングルスリップZC,ZD,ZE,ZF
    {6, 152, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZD"},  // シングルスリップZD
    {6, 153, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZE"},  // シングルスリップZE
    {6, 154, "\x83V\x83\x93\x83O\x83\x8B\x83X\x83\x8A\x83" "b\x83vZF"},  // シングルスリップZF
    {6, 155, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8" "ABCD"},  // シングルクロス左曲がりABCD
    {6, 156, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8" "B"},  // シングルクロス左曲がりB
    {6, 157, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8" "C"},  // シングルクロス左曲がりC
    {6, 158, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8" "D"},  // シングルクロス左曲がりD
    {6, 159, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8" "EFGH"},  // シングルクロス左曲がりEFGH
    {6, 160, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8" "F"},  // シングルクロス左曲がりF
    {6, 161, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8G"},  // シングルクロス左曲がりG
    {6, 162, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x8D\xB6\x8B\xC8\x82\xAA\x82\xE8H"},  // シングルクロス左曲がりH
    {6, 163, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8" "ABCD"},  // シングルクロス右曲がりABCD
    {6, 164, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8" "B"},  // シングルクロス右曲がりB
    {6, 165, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8" "C"},  // シングルクロス右曲がりC
    {6, 166, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8" "D"},  // シングルクロス右曲がりD
    {6, 167, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8" "EFGH"},  // シングルクロス右曲がりEFGH
    {6, 168, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8" "F"},  // シングルクロス右曲がりF
    {6, 169, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8G"},  // シングルクロス右曲がりG
    {6, 170, "\x83V\x83\x93\x83O\x83\x8B\x83N\x83\x8D\x83X\x89" "E\x8B\xC8\x82\xAA\x82\xE8H"},  // シングルクロス右曲がりH
    {6, 171, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XABCDEF"},  // ダブルクロスABCDEF
    {6, 172, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XB"},  // ダブルクロスB
    {6, 173, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XC"},  // ダブルクロスC
    {6, 174, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XD"},  // ダブルクロスD
    {6, 175, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XE"},  // ダブルクロスE
    {6, 176, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XF"},  // ダブルクロスF
    {6, 177, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XGHIJKL"},  // ダブルクロスGHIJKL
    {6, 178, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XH"},  // ダブルクロスH
    {6, 179, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XI"},  // ダブルクロスI
    {6, 180, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XJ"},  // ダブルクロスJ
    {6, 181, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XK"},  // ダブルクロスK
    {6, 182, "\x83_\x83u\x83\x8B\x83N\x83\x8D\x83XL"},  // ダブルクロスL
    {6, 183, "ABCD"},  // ABCD
    {6, 184, "B"},  // B
    {6, 185, "C"},  // C
    {6, 186, "D"},  // D
    {6, 187, "E"},  // E
    {6, 188, "F"},  // F
    {6, 189, "G"},  // G
    {6, 190, "H"},  // H
    {6, 191, "I"},  // I
    {6, 192, "J"},  // J
    {6, 193, "K"},  // K
    {6, 194, "L"},  // L
    {6, 195, "M"},  // M
    {6, 196, "N"},  // N
    {6, 197, "O"},  // O
    {6, 198, "P"},  // P
    {6, 199, "ABCD"},  // ABCD
    {6, 200, "B"},  // B
    {6, 201, "C"},  // C
    {6, 202, "D"},  // D
    {6, 203, "E"},  // E
    {6, 204, "F"},  // F
    {6, 205, "G"},  // G
    {6, 206, "H"},  // H
    {6, 207, "I"},  // I
    {6, 208, "J"},  // J
    {6, 209, "K"},  // K
    {6, 210, "L"},  // L
    {6, 211, "M"},  // M
    {6, 212, "N"},  // N
    {6, 213, "O"},  // O
    {6, 214, "P"},  // P
    {6, 215, "\x90\xFC\x98H\x81" "E\x83g\x83" "b\x83v"},  // 線路・トップ
    {6, 216, "\x90\xFC\x98H\x81" "E\x8C\xF9\x94z\x8C\x8A"},  // 線路・勾配穴
    {6, 217, "\x90\xFC\x98H\x81" "E\x8C\xF9\x94z\x8C\x8A\x83\x89\x83X\x83g"},  // 線路・勾配穴ラスト
    {6, 218, "\x90\xFC\x98H\x81" "E\x8C\xF9\x94z\x8C\x8A\x83\x89\x83X\x83g\x8E\xE8\x91O"},  // 線路・勾配穴ラスト手前
    {7, 0, "\x90V\x8A\xB2\x90\xFC\x81" "E\x90\xFC\x98H\x82`"},  // 新幹線・線路Ａ
    {7, 1, "\x90V\x8A\xB2\x90\xFC\x81" "E\x90\xFC\x98H\x82" "a"},  // 新幹線・線路Ｂ
    {7, 2, "\x90V\x8A\xB2\x90\xFC\x81" "E\x8B\xB4\x8Br\x82`"},  // 新幹線・橋脚Ａ
    {7, 3, "\x90V\x8A\xB2\x90\xFC\x81" "E\x8B\xB4\x8Br\x82" "a"},  // 新幹線・橋脚Ｂ
    {7, 4, "\x90V\x8A\xB2\x90\xFC\x81" "E\x8B\xB4\x8Br\x82" "b"},  // 新幹線・橋脚Ｃ
    {7, 5, "\x90V\x8A\xB2\x90\xFC\x81" "E\x8B\xB4\x8Br\x82" "c"},  // 新幹線・橋脚Ｄ
    {7, 6, "\x90\xFC\x98H\x81" "E\x8C\xF9\x94z\x8C\x8A\x8E\xE8\x91O"},  // 線路・勾配穴手前
    {8, 0, "\x83\x8A\x83j\x83" "A\x81" "E\x90\xFC\x98H\x82`"},  // リニア・線路Ａ
    {8, 1, "\x83\x8A\x83j\x83" "A\x81" "E\x90\xFC\x98H\x82" "a"},  // リニア・線路Ｂ
    {8, 2, "\x83\x8A\x83j\x83" "A\x81" "E\x8B\xB4\x8Br\x82`"},  // リニア・橋脚Ａ
    {8, 3, "\x83\x8A\x83j\x83" "A\x81" "E\x8B\xB4\x8Br\x82" "a"},  // リニア・橋脚Ｂ
    {8, 4, "\x83\x8A\x83j\x83" "A\x81" "E\x8B\xB4\x8Br\x82" "b"},  // リニア・橋脚Ｃ
    {8, 5, "\x83\x8A\x83j\x83" "A\x81" "E\x8B\xB4\x8Br\x82" "c"},  // リニア・橋脚Ｄ
    {9, 0, "\x93\xB9\x98H\x81" "E\x92\xBC\x90\xFC"},  // 道路・直線
    {9, 1, "\x93\xB9\x98H\x81" "E\x8B\xC8\x82\xAA\x82\xE8\x8Ap"},  // 道路・曲がり角
    {9, 2, "\x93\xB9\x98H\x81" "E\x82s\x8E\x9A\x98H"},  // 道路・Ｔ字路
    {9, 3, "\x93\xB9\x98H\x81" "E\x8F\\\x8E\x9A\x98H"},  // 道路・十字路
    {10, 0, "\x92n\x89\xBA\x8AXA"},  // 地下街A
    {10, 1, "\x92n\x89\xBA\x8AXB"},  // 地下街B
    {11, 0, "\x8FZ\x91\xEE\x82P"},  // 住宅１
    {11, 1, "\x83" "A\x83p\x81[\x83g\x82P"},  // アパート１
    {11, 2, "\x83" "A\x83p\x81[\x83g\x82Q"},  // アパート２
    {11, 3, "\x8FZ\x91\xEE\x82Q"},  // 住宅２
    {12, 0, "\x95\xCA\x91\x91(A)"},  // 別荘(A)
    {12, 1, "\x95\xCA\x91\x91(B)"},  // 別荘(B)
    {13, 0, "\x83}\x83\x93\x83V\x83\x87\x83\x93\x82P"},  // マンション１
    {13, 1, "\x83}\x83\x93\x83V\x83\x87\x83\x93\x82Q"},  // マンション２
    {13, 2, "\x83}\x83\x93\x83V\x83\x87\x83\x93\x82R"},  // マンション３
    {14, 0, "\x83y\x83\x93\x83V\x83\x87\x83\x93(A)"},  // ペンション(A)
    {14, 1, "\x83y\x83\x93\x83V\x83\x87\x83\x93(B)"},  // ペンション(B)
    {15, 0, "\x83z\x83" "e\x83\x8B\x82P"},  // ホテル１
    {15, 1, "\x83z\x83" "e\x83\x8B\x82Q"},  // ホテル２
    {15, 2, "\x83z\x83" "e\x83\x8B\x82R"},  // ホテル３
    {15, 3, "\x83z\x83" "e\x83\x8B\x82S"},  // ホテル４
    {16, 0, "\x89\xB7\x90\xF2\x97\xB7\x8A\xD9(\x8F\xAC)"},  // 温泉旅館(小)
    {16, 1, "\x89\xB7\x90\xF2\x97\xB7\x8A\xD9(\x91\xE5)"},  // 温泉旅館(大)
    {17, 0, "\x92\xE1\x91w\x83r\x83\x8B\x82P"},  // 低層ビル１
    {17, 1, "\x92\xE1\x91w\x83r\x83\x8B\x82Q"},  // 低層ビル２
    {17, 2, "\x92\xE1\x91w\x83r\x83\x8B\x82R"},  // 低層ビル３
    {17, 3, "\x92\xE1\x91w\x83r\x83\x8B\x82S"},  // 低層ビル４
    {17, 4, "\x92\xE1\x91w\x83r\x83\x8B\x82T"},  // 低層ビル５
    {17, 5, "\x92\xE1\x91w\x83r\x83\x8B\x82U"},  // 低層ビル６
    {17, 6, "\x92\xE1\x91w\x83r\x83\x8B\x82V"},  // 低層ビル７
    {17, 7, "\x81|\x81|\x81|\x81|"},  // －－－－
    {18, 0, "\x92\x86\x91w\x83r\x83\x8B\x82P"},  // 中層ビル１
    {18, 1, "\x92\x86\x91w\x83r\x83\x8B\x82Q"},  // 中層ビル２
    {18, 2, "\x92\x86\x91w\x83r\x83\x8B\x82R"},  // 中層ビル３
    {18, 3, "\x92\x86\x91w\x83r\x83\x8B\x82S"},  // 中層ビル４
    {19, 0, "\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 高層ビルＡ
    {19, 1, "\x8D\x82\x91w\x83r\x83\x8B\x82`\x82Q"},  // 高層ビルＡ２
    {19, 2, "\x8D\x82\x91w\x83r\x83\x8B\x82`\x82R"},  // 高層ビルＡ３
    {19, 3, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a\x82P"},  // 高層ビルＢ１
    {19, 4, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a\x82Q"},  // 高層ビルＢ２
    {19, 5, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a\x82R"},  // 高層ビルＢ３
    {19, 6, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b\x82P"},  // 高層ビルＣ１
    {19, 7, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b\x82Q"},  // 高層ビルＣ２
    {19, 8, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b\x82R"},  // 高層ビルＣ３
    {19, 9, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 高層ビルＤ
    {19, 10, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c\x82Q"},  // 高層ビルＤ２
    {19, 11, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c\x82R"},  // 高層ビルＤ３
    {19, 12, "\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 高層ビルＡ
    {19, 13, "\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 高層ビルＡ
    {19, 14, "\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 高層ビルＡ
    {19, 15, "\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 高層ビルＡ
    {19, 16, "\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 高層ビルＡ
    {19, 17, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 高層ビルＢ
    {19, 18, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 高層ビルＢ
    {19, 19, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 高層ビルＢ
    {19, 20, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 高層ビルＢ
    {19, 21, "\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 高層ビルＢ
    {19, 22, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 高層ビルＣ
    {19, 23, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 高層ビルＣ
    {19, 24, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 高層ビルＣ
    {19, 25, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 高層ビルＣ
    {19, 26, "\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 高層ビルＣ
    {19, 27, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 高層ビルＤ
    {19, 28, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 高層ビルＤ
    {19, 29, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 高層ビルＤ
    {19, 30, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 高層ビルＤ
    {19, 31, "\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 高層ビルＤ
    {20, 0, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`\x82P"},  // 超高層ビルＡ１
    {20, 1, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`\x82Q"},  // 超高層ビルＡ２
    {20, 2, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`\x82R"},  // 超高層ビルＡ３
    {20, 3, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a\x82P"},  // 超高層ビルＢ１
    {20, 4, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a\x82Q"},  // 超高層ビルＢ２
    {20, 5, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a\x82R"},  // 超高層ビルＢ３
    {20, 6, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b\x82P"},  // 超高層ビルＣ１
    {20, 7, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b\x82Q"},  // 超高層ビルＣ２
    {20, 8, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b\x82R"},  // 超高層ビルＣ３
    {20, 9, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c\x82P"},  // 超高層ビルＤ１
    {20, 10, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c\x82Q"},  // 超高層ビルＤ２
    {20, 11, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c\x82R"},  // 超高層ビルＤ３
    {20, 12, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 超高層ビルＡ
    {20, 13, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 超高層ビルＡ
    {20, 14, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 超高層ビルＡ
    {20, 15, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 超高層ビルＡ
    {20, 16, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82`"},  // 超高層ビルＡ
    {20, 17, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 超高層ビルＢ
    {20, 18, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 超高層ビルＢ
    {20, 19, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 超高層ビルＢ
    {20, 20, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 超高層ビルＢ
    {20, 21, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "a"},  // 超高層ビルＢ
    {20, 22, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 超高層ビルＣ
    {20, 23, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 超高層ビルＣ
    {20, 24, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 超高層ビルＣ
    {20, 25, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 超高層ビルＣ
    {20, 26, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "b"},  // 超高層ビルＣ
    {20, 27, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 超高層ビルＤ
    {20, 28, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 超高層ビルＤ
    {20, 29, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 超高層ビルＤ
    {20, 30, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 超高層ビルＤ
    {20, 31, "\x92\xB4\x8D\x82\x91w\x83r\x83\x8B\x82" "c"},  // 超高層ビルＤ
    {21, 0, "\x83R\x83\x93\x83r\x83j\x82P"},  // コンビニ１
    {21, 1, "\x83K\x83\\\x83\x8A\x83\x93\x83X\x83^\x83\x93\x83h"},  // ガソリンスタンド
    {22, 0, "\x83t\x83@\x83~\x83\x8C\x83X\x82P"},  // ファミレス１
    {23, 0, "\x83" "f\x83p\x81[\x83g\x82P"},  // デパート１
    {23, 1, "\x83" "f\x83p\x81[\x83g\x82Q"},  // デパート２
    {23, 2, "\x83" "f\x83p\x81[\x83g\x82R"},  // デパート３
    {23, 3, "\x83" "f\x83p\x81[\x83g\x82S"},  // デパート４
    {23, 4, "\x83X\x81[\x83p\x81["},  // スーパー
    {24, 0, "\x83{\x81[\x83\x8A\x83\x93\x83O\x8F\xEA"},  // ボーリング場
    {24, 1, "\x83" "e\x83j\x83X\x83R\x81[\x83g"},  // テニスコート
    {24, 2, "\x83W\x83\x80"},  // ジム
    {25, 0, "\x83T\x83" "b\x83J\x81[\x83X\x83^\x83W\x83" "A\x83\x80"},  // サッカースタジアム
    {25, 1, "\x83h\x81[\x83\x80\x8B\x85\x8F\xEA"},  // ドーム球場
    {26, 0, "\x90\x85\x91\xB0\x8A\xD9"},  // 水族館
    {27, 0, "\x83}\x83\x8A\x81[\x83i"},  // マリーナ
    {28, 0, "\x8D`"},  // 港
    {28, 1, "\x8D`\x95t\x8E\x91\x8D\xDE\x92u\x82\xAB\x8F\xEA"},  // 港付資材置き場
    {28, 2, "\x8D`\x95t\x8E\x91\x8D\xDE\x82P\x8C\xC2"},  // 港付資材１個
    {28, 3, "\x8D`\x95t\x8E\x91\x8D\xDE\x82Q\x8C\xC2"},  // 港付資材２個
    {28, 4, "\x8D`\x95t\x8E\x91\x8D\xDE\x82R\x8C\xC2"},  // 港付資材３個
    {28, 5, "\x8D`\x95t\x8E\x91\x8D\xDE\x82S\x8C\xC2"},  // 港付資材４個
    {28, 6, "\x8D`\x95t\x8E\x91\x8D\xDE\x82T\x8C\xC2"},  // 港付資材５個
    {28, 7, "\x8D`\x95t\x8E\x91\x8D\xDE\x82U\x8C\xC2"},  // 港付資材６個
    {28, 8, "\x8D`\x95t\x8E\x91\x8D\xDE\x82V\x8C\xC2"},  // 港付資材７個
    {28, 9, "\x8D`\x95t\x8E\x91\x8D\xDE\x82W\x8C\xC2"},  // 港付資材８個
    {28, 10, "\x8D`\x95t\x8E\x91\x8D\xDE\x82X\x8C\xC2"},  // 港付資材９個
    {28, 11, "\x8D`\x95t\x8E\x91\x8D\xDE\x82P\x82O\x8C\xC2"},  // 港付資材１０個
    {28, 12, "\x8D`\x95t\x8E\x91\x8D\xDE\x82P\x82P\x8C\xC2"},  // 港付資材１１個
    {28, 13, "\x8D`\x95t\x8E\x91\x8D\xDE\x82P\x82Q\x8C\xC2"},  // 港付資材１２個
    {29, 0, "\x93W\x8E\xA6\x8F\xEA"},  // 展示場
    {30, 0, "\x93\x8C\x8B\x9E\x83^\x83\x8F\x81["},  // 東京タワー
    {30, 1, "\x92\xCA\x93V\x8At"},  // 通天閣
    {31, 0, "\x83S\x83\x8B\x83t\x8F\xEA(\x8F\xAC)"},  // ゴルフ場(小)
    {31, 1, "\x83S\x83\x8B\x83t\x8F\xEA(\x91\xE5)"},  // ゴルフ場(大)
    {32, 0, "\x83X\x83L\x81[\x8F\xEA()"},  // スキー場()
    {33, 0, "\x90_\x8E\xD0"},  // 神社
    {33, 1, "\x8B\xB3\x89\xEF"},  // 教会
    {33, 2, "\x8E\x9B\x8E\xD0"},  // 寺社
    {34, 0, "\x8B\xF3\x8D`A"},  // 空港A
    {34, 1, "\x8B\xF3\x8D`A1"},  // 空港A1
    {34, 2, "\x8B\xF3\x8D`A2"},  // 空港A2
    {34, 3, "\x8B\xF3\x8D`B"},  // 空港B
    {34, 4, "\x8B\xF3\x8D`\x97p\x90X\x82P"},  // 空港用森１
    {34, 5, "\x8B\xF3\x8D`\x97p\x90X\x82Q"},  // 空港用森２
    {34, 6, "\x8B\xF3\x8D`\x97p\x91\x90\x92n\x82P"},  // 空港用草地１
    {34, 7, "\x8B\xF3\x8D`\x97p\x91\x90\x92n\x82Q"},  // 空港用草地２
    {35, 0, "\x8A\xCF\x97\x97\x8E\xD4"},  // 観覧車
    {35, 1, "\x8Bq\x8A\xF1\x82\xB9\x96q\x8F\xEA"},  // 客寄せ牧場
    {35, 2, "\x97V\x89\x80\x92n(\x91\xE5)"},  // 遊園地(大)
    {35, 3, "\x89" "f\x89\xE6\x8A\xD9"},  // 映画館
    {35, 4, "\x95\xB6\x89\xBB\x89\xEF\x8A\xD9"},  // 文化会館
    {36, 0, "\x8DH\x8F\xEA\x8F\xAC"},  // 工場小
    {36, 1, "\x8DH\x8F\xEA\x92\x86"},  // 工場中
    {36, 2, "\x8DH\x8F\xEA\x91\xE5"},  // 工場大
    {36, 3, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x92u\x82\xAB\x8F\xEA"},  // 工場付資材置き場
    {36, 4, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82P\x8C\xC2"},  // 工場付資材１個
    {36, 5, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82Q\x8C\xC2"},  // 工場付資材２個
    {36, 6, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82R\x8C\xC2"},  // 工場付資材３個
    {36, 7, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82S\x8C\xC2"},  // 工場付資材４個
    {36, 8, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82T\x8C\xC2"},  // 工場付資材５個
    {36, 9, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82U\x8C\xC2"},  // 工場付資材６個
    {36, 10, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82V\x8C\xC2"},  // 工場付資材７個
    {36, 11, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82W\x8C\xC2"},  // 工場付資材８個
    {36, 12, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82X\x8C\xC2"},  // 工場付資材９個
    {36, 13, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82P\x82O\x8C\xC2"},  // 工場付資材１０個
    {36, 14, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82P\x82P\x8C\xC2"},  // 工場付資材１１個
    {36, 15, "\x8DH\x8F\xEA\x95t\x8E\x91\x8D\xDE\x82P\x82Q\x8C\xC2"},  // 工場付資材１２個
    {37, 0, "\x8C\xF6\x89\x80(\x8F\xAC)"},  // 公園(小)
    {37, 1, "\x8C\xF6\x89\x80(\x91\xE5)"},  // 公園(大)
    {38, 0, "\x89w\x91O\x83R\x83\x93\x83R\x81[\x83X"},  // 駅前コンコース
    {38, 1, "\x89w\x91O\x83R\x83\x93\x83R\x81[\x83X(\x8F\xAC)"},  // 駅前コンコース(小)
    {39, 0, "\x8Aw\x8DZ"},  // 学校
    {40, 0, "\x8E\x91\x8D\xDE\x92u\x82\xAB\x8F\xEA"},  // 資材置き場
    {40, 1, "\x8E\x91\x8D\xDE\x82P\x8C\xC2"},  // 資材１個
    {40, 2, "\x8E\x91\x8D\xDE\x82Q\x8C\xC2"},  // 資材２個
    {40, 3, "\x8E\x91\x8D\xDE\x82R\x8C\xC2"},  // 資材３個
    {40, 4, "\x8E\x91\x8D\xDE\x82S\x8C\xC2"},  // 資材４個
    {40, 5, "\x8E\x91\x8D\xDE\x82T\x8C\xC2"},  // 資材５個
    {40, 6, "\x8E\x91\x8D\xDE\x82U\x8C\xC2"},  // 資材６個
    {40, 7, "\x8E\x91\x8D\xDE\x82V\x8C\xC2"},  // 資材７個
    {40, 8, "\x8E\x91\x8D\xDE\x82W\x8C\xC2"},  // 資材８個
    {40, 9, "\x8E\x91\x8D\xDE\x82X\x8C\xC2"},  // 資材９個
    {40, 10, "\x8E\x91\x8D\xDE\x82P\x82O\x8C\xC2"},  // 資材１０個
    {40, 11, "\x8E\x91\x8D\xDE\x82P\x82P\x8C\xC2"},  // 資材１１個
    {40, 12, "\x8E\x91\x8D\xDE\x82P\x82Q\x8C\xC2"},  // 資材１２個
    {40, 13, "\x8E\x91\x8D\xDE" "2x2"},  // 資材2x2
    {40, 14, "\x8E\x91\x8D\xDE" "3x3"},  // 資材3x3
    {40, 15, "\x8E\x91\x8D\xDE" "4x4"},  // 資材4x4
    {41, 0, "\x92n\x96\xCA"},  // 地面
    {41, 1, "\x82p\x82y\x83r\x83\x8B(\x8F\xAC)"},  // ＱＺビル(小)
    {41, 2, "\x82p\x82y\x83r\x83\x8B(\x92\x86)"},  // ＱＺビル(中)
    {41, 3, "\x82p\x82y\x83r\x83\x8B(\x91\xE5)"},  // ＱＺビル(大)
    {41, 4, "\x83R\x83\x93\x83r\x83i\x81[\x83g"},  // コンビナート
    {41, 5, "\x90\xD4\x90" "F\x93\x94"},  // 赤色灯
    {42, 0, "\x8DH\x8E\x96\x92\x86\x82P"},  // 工事中１
    {42, 1, "\x8DH\x8E\x96\x92\x86"},  // 工事中
    {44, 0, "\x96h\x94g\x92\xE7\x82P"},  // 防波堤１
    {44, 1, "\x96h\x94g\x92\xE7\x8E\xCE\x82\xDF\x82Q"},  // 防波堤斜め２
    {44, 2, "\x91" "D\x92\x85\x8F\xEA"},  // 船着場
    {44, 3, "\x96h\x94g\x92\xE7\x82P"},  // 防波堤１
    {44, 4, "\x8A" "C\x8A\xDD"},  // 海岸
    {44, 5, "\x8A\xE2\x8F\xEA"},  // 岩場
    {44, 6, "\x96h\x94g\x92\xE7\x82Q\x8E\xCE\x82\xDF"},  // 防波堤２斜め
    {44, 7, "\x92r"},  // 池
    {44, 8, "\x96h\x94g\x92\xE7\x82R\x8E\xCE\x82\xDF\x94\xBC\x92["},  // 防波堤３斜め半端
    {44, 9, "\x94g\x91\xC5\x82\xBF\x8D\xDB\x82P"},  // 波打ち際１
    {44, 10, "\x94g\x91\xC5\x82\xBF\x8D\xDB\x82Q\x8E\xCE\x82\xDF"},  // 波打ち際２斜め
    {44, 11, "\x94g\x91\xC5\x82\xBF\x8D\xDB\x82Q\x8E\xCE\x82\xDF\x94\xBC\x92["},  // 波打ち際２斜め半端
};

// Shape and behaviour of a type: footprint (orientation 0), height class,
// variant kind, flags and, for lit types, the light times.
struct TypeDesc {
    // Cells along x and y at orientation 0. PictureSize swaps the two for odd variants, so a 2 x 1
    // piece is drawn as 1 x 2 in variants 1 and 3. Stored as a BYTE in the record.
    int sizeX = 1;
    int sizeY = 1;
    // Counts storeys for the picture: PictureSize adds 33 pixels for each. It does not change the
    // footprint.
    int height = 1;
    // How many different pictures the four variants have: 4 gives one each, 2 lets variants 0 and
    // 2 share one and 1 and 3 the other, and 0 or 1 gives a single picture. PictureCount and
    // SpreadVariants must read this value alike.
    int kind = 4;
    // A set of PIECE_FLAG_ bits, cut down to a WORD in the record, so a new flag must fit in 16
    // bits.
    int flags = 0;
    // When the lights come on. This and the next two fields reach the record when
    // PIECE_FLAG_LIGHTS is set; otherwise the record keeps zeros.
    int evening = 0;
    // When the lights go out again. It may be smaller than evening, as with 1080 and 150, since
    // the lights can burn past midnight.
    int morning = 0;
    // Used for both fadeIn and fadeOut, each a BYTE, so it must stay at or below 255. No case in
    // Describe changes it from 60.
    int fade = 60;
};

// Light times by kind of building: homes go dark before midnight, offices
// and shops at night, hotels, stations and towers in the small hours.
void Lit(TypeDesc& d, int evening, int morning)
{
    // The flag is added with an or, so flags set earlier survive. A case that assigns d.flags
    // outright must do so before calling this, or the light flag would be wiped while the times
    // remained.
    d.flags |= PIECE_FLAG_LIGHTS;
    d.evening = evening;
    d.morning = morning;
}

// Gives the variant kind of a code 6 piece by its subtype. Some results: 1 gives 4, 58 gives 1, 10
// gives 0, and 3, 52 and 120 give 2. Kinds 0 and 1 both lead to one picture in the atlas, but the
// number is stored in variantKind, so the two are not interchangeable.
int RailKind(int p)
{
    // Pieces whose number turns with the view keep one picture (kind 0);
    // the others draw one picture per direction or per axis.
    if (p == 1 || (p >= 215 && p <= 218) || p == 121 || p == 122) return 4;
    // Must stand before the range test, because 58 lies within 8..214 and would otherwise come out
    // as kind 0.
    if (p == 58) return 1;
    // The exceptions carve out pieces inside the range that do need more than one picture: 52..57,
    // 63 and 120 fall through to kind 2, while 121 and 122 have already returned as kind 4.
    if (p >= 8 && p <= 214 && !(p >= 52 && p <= 57) && p != 63 && p != 120 && p != 121 && p != 122) return 0;
    return 2;
}

// Starts from the TypeDesc defaults, one cell, one storey, four pictures, no flags, no lights, and
// lets each case change what differs. A code without a case keeps the defaults. Where a case calls
// Lit, the type must lie in a main group or in an alternative group marked lit, as otherwise there
// would be no night picture to go with its light times.
TypeDesc Describe(int code, int sub)
{
    TypeDesc d;
    switch (code) {
    case 1:  // trees
        d.kind = 1;
        d.flags = PIECE_FLAG_SLOPE_OK;
        break;
    case 2:  // groves
        d.kind = 1;
        break;
    case 3:  // forests
        d.kind = 1;
        // The size and flag ranges overlap on purpose and are tested separately. Subtype 9 is a
        // single waterside cell, 10 to 12 are 2 x 2 and waterside, and 13 is 2 x 2 with the
        // water-work flag instead.
        if (sub >= 10) d.sizeX = d.sizeY = 2;
        if (sub >= 5 && sub <= 8) d.flags |= PIECE_FLAG_SLOPE_OK;
        if (sub >= 9 && sub <= 12) d.flags |= PIECE_FLAG_WATERSIDE;
        if (sub == 13) d.flags |= PIECE_FLAG_WATER_WORK;
        break;
    case 4:  // fields
        d.kind = 2;
        // Subtypes 5 and 6 are the two large fields.
        if (sub >= 5) d.sizeX = d.sizeY = 2;
        break;
    case 5:  // station parts
        if (sub <= 4) {
            d.sizeX = 5;
            // Subtype 0 is the station with one track and subtype 4 the one with five, so the
            // depth is the number of tracks plus one: 5 x 2 up to 5 x 6 cells.
            d.sizeY = sub + 2;
            Lit(d, 1050, 60);
        } else if (sub == 20) {
            // The entrance sits between the two runs of three-part stations. It must be handled
            // before the role is worked out, because the formula below has no sensible answer for
            // 20.
            Lit(d, 1050, 60);
        } else {
            // Station parts come in threes, from 5 in the first run and from 21 in the second.
            // Subtype 9 gives (9 - 5) % 3 = 1, a platform; subtype 23 gives (23 - 21) % 3 = 2, a
            // separator.
            int role = (sub <= 19 ? sub - 5 : sub - 21) % 3;  // 0 building, 1 platform, 2 separator
            // The first run is 5 cells long and the second 7. The depth stays at the default of
            // one row, so a station is put together from several such strips.
            d.sizeX = sub <= 19 ? 5 : 7;
            // Subtypes 17 to 19 would pass as building, platform and separator by their role, but
            // they are supports, so the length just set is taken back to one cell.
            if (sub >= 17 && sub <= 19) {
                // The supports of an elevated station stand one piece a
                // level on single cells: the stair tower's ground part and
                // its part on each level above, and the pillar.
                d.sizeX = 1;
                // The pillar, 19, stays dark, although its texture group st_elevated is a lit one.
                // An unlit type may share a lit group; it simply has no light times.
                if (sub != 19) Lit(d, 1050, 60);
            } else if (role != 2) {
                // Buildings and platforms are lit, separators are not. The entries of kMainGroups
                // for the long stations follow the same split.
                Lit(d, 1050, 60);
            }
        }
        break;
    case 6:  // rail track pieces
        d.kind = RailKind(sub);
        // The slope piece covers 1 x 4 cells and rises over two storeys of picture. Other track
        // pieces keep a single cell.
        if (sub == 1) {
            d.sizeY = 4;
            d.height = 2;
        }
        if (sub == 121 || sub == 122) d.height = 2;
        // Marks 8..31, 33..51 and 64..214, with gaps. The straight pieces left out, 32, 37, 42 and
        // 47, are the ones whose names carry a single letter that belongs to no group such as
        // "B,C". Subtypes 52..63 fall between the ranges, and 120 to 122 are a pier and two tunnel
        // pieces inside the last one.
        if ((sub >= 8 && sub <= 31) || (sub >= 33 && sub <= 51 && sub != 37 && sub != 42 && sub != 47) ||
            (sub >= 64 && sub <= 214 && sub != 120 && sub != 121 && sub != 122))
            d.flags |= PIECE_FLAG_SHARED_TRACK;
        // Two neighbouring subtypes out of every six: 10 and 11, then 16 and 17, 22 and 23, 28 and
        // 29. All of them lie in 8..31, so they carry the shared-track flag as well.
        if (sub == 10 || sub == 11 || sub == 16 || sub == 17 || sub == 22 || sub == 23 || sub == 28 || sub == 29)
            d.flags |= PIECE_FLAG_CURVE_PART;
        break;
    case 7:  // bullet-train track and piers
    case 8:  // maglev track and piers
        // Bullet-train and maglev pieces keep the defaults: one cell, one storey and four
        // pictures, with no flags.
        break;
    case 9:  // roads
        break;
    case 10:  // underground mall
        d.kind = 2;
        break;
    case 11:  // houses and apartments
        // The two apartments are 2 x 1 with two storeys; the houses, 0 and 3, stay at one cell.
        if (sub == 1 || sub == 2) {
            d.sizeX = 2;
            d.height = 2;
        }
        // The evening time is staggered by subtype, from 1050 for subtype 0 to 1065 for subtype 3,
        // so the homes do not all light up together.
        Lit(d, 1050 + sub * 5, 1395);
        break;
    case 12:  // villas
        Lit(d, 1080, 1410);
        break;
    case 13:  // condominiums
        d.sizeX = d.sizeY = 2;
        // Heights run from 3 to 5 storeys over the three subtypes.
        d.height = 3 + sub;
        Lit(d, 1060, 1420);
        break;
    case 14:  // guesthouses
        d.height = 2;
        Lit(d, 1070, 1380);
        break;
    case 15:  // hotels
        // The two tests together give 2 x 2 for subtypes 0 and 1, 3 x 2 for 2 and 3 x 3 for 3,
        // with heights from 4 to 7.
        d.sizeX = sub >= 2 ? 3 : 2;
        d.sizeY = sub == 3 ? 3 : 2;
        d.height = 4 + sub;
        Lit(d, 1080, 150);
        break;
    case 16:  // hot-spring inns
        d.sizeX = sub == 0 ? 2 : 3;
        d.sizeY = sub == 0 ? 1 : 2;
        d.height = 2;
        Lit(d, 1070, 120);
        break;
    case 17:  // low-rise buildings
        // Subtype 7 is a placeholder named with dashes. It keeps the defaults and gets no lights,
        // but group lowrise_b covers it, so it still takes four places in that atlas.
        if (sub == 7) break;
        d.sizeX = sub % 2 == 0 ? 1 : 2;
        // The height cycles through 2, 3 and 4 while the width alternates between 1 and 2, so
        // subtype 0 is one cell with 2 storeys and subtype 1 is two cells with 3. The two cycles
        // have different lengths, which gives the first six subtypes six different shapes.
        d.height = 2 + sub % 3;
        Lit(d, 1050, 1320);
        break;
    case 18:  // mid-rise buildings
        d.sizeX = d.sizeY = 2;
        d.height = 4 + sub;
        Lit(d, 1060, 1350);
        break;
    case 19:  // high-rise buildings: four designs and their storey pieces
    case 20:  // skyscrapers
        // The footprint depends on the code alone, so the storey pieces match the buildings they
        // belong to: 2 x 2 for high-rises and 3 x 3 for skyscrapers.
        d.sizeX = d.sizeY = code == 19 ? 2 : 3;
        if (sub <= 11) {
            // Subtypes 0 to 11 are four designs in three steps each. For code 19 heights go from 5
            // (subtype 0) to 5 + 3 + 2 = 10 (subtype 11); for code 20 they go from 9 to 14.
            // Subtypes from 12 up are storey pieces, which keep a height of 1 and do not get the
            // entry flag, but are lit in the same way.
            int design = sub / 3, step = sub % 3;
            d.height = (code == 19 ? 5 : 9) + design + step;
            d.flags |= PIECE_FLAG_ENV_ENTRY;
        }
        Lit(d, 1080, 150);
        break;
    case 21:  // convenience store, petrol station
        if (sub == 1) d.sizeX = 2;
        Lit(d, 1020, 330);
        break;
    case 22:  // family restaurant
        d.sizeX = 2;
        Lit(d, 1035, 150);
        break;
    case 23:  // department stores, supermarket
        d.sizeX = d.sizeY = 3;
        // Subtypes 1 and 4 are one row shallower than the others.
        if (sub == 1 || sub == 4) d.sizeY = 2;
        // The nested choice gives heights 4, 5, 5, 5 and 2 for subtypes 0 to 4. Subtype 2 has its
        // own branch because the parity rule would give it 4.
        d.height = sub == 4 ? 2 : sub == 2 ? 5 : 4 + sub % 2;
        // The large flag goes with a place in kMainGroups; the department group in kAltGroupDefs
        // leaves subtype 2 out. The reverse does not hold, since the long station parts and the
        // red beacon are in main groups without this flag.
        if (sub == 2) d.flags |= PIECE_FLAG_LARGE;
        Lit(d, 1040, 1290);
        break;
    case 24:  // bowling, tennis, gym
        d.sizeX = d.sizeY = 2;
        // The tennis court is flat and unlit, and so has the unlit group tennis to itself, while
        // the other two share the lit group sports_hall.
        d.height = sub == 1 ? 1 : 2;
        if (sub != 1) Lit(d, 1050, 1380);
        break;
    case 25:  // stadiums
        d.sizeX = sub == 0 ? 5 : 4;
        d.sizeY = 4;
        d.height = sub == 0 ? 2 : 3;
        // The dome, at 4 x 4 cells and 3 storeys, has a picture exactly 38 * 3 + 64 + 26 * 3 = 256
        // pixels wide, the most that fits side by side with another in a 512-wide main texture.
        if (sub == 1) d.flags |= PIECE_FLAG_LARGE;
        Lit(d, 1080, 1350);
        break;
    case 26:  // aquarium
        d.sizeX = 3;
        d.sizeY = 2;
        d.height = 2;
        Lit(d, 1050, 1320);
        break;
    case 27:  // marina
        d.sizeX = 3;
        d.sizeY = 2;
        // Plain assignment is harmless here because nothing has set a flag before and the marina
        // is not lit.
        d.flags = PIECE_FLAG_WATERSIDE;
        break;
    case 28:  // port and its material piles
        // Only the port itself has a footprint of its own and the waterside flag. The other
        // subtypes are piles on one cell that look the same from every side.
        if (sub == 0) {
            d.sizeX = 5;
            d.sizeY = 2;
            d.height = 2;
            d.flags = PIECE_FLAG_WATERSIDE;
        } else {
            d.kind = 1;
        }
        break;
    case 29:  // exhibition hall
        d.sizeX = 4;
        d.sizeY = 3;
        d.height = 2;
        Lit(d, 1050, 1320);
        break;
    case 30:  // towers
        // The two towers are drawn far taller than their base: 10 storeys on 2 x 2 cells and 7
        // storeys on one cell.
        d.sizeX = d.sizeY = sub == 0 ? 2 : 1;
        d.height = sub == 0 ? 10 : 7;
        Lit(d, 1080, 60);
        break;
    case 31:  // golf courses
        d.sizeX = d.sizeY = sub == 0 ? 4 : 6;
        d.kind = 2;
        break;
    case 32:  // ski slope
        d.sizeX = d.sizeY = 4;
        d.height = 3;
        d.flags = PIECE_FLAG_SLOPE_OK;
        break;
    case 33:  // shrine, church, temple
        d.sizeX = 2;
        d.sizeY = sub == 1 ? 1 : 2;
        d.height = sub == 0 ? 1 : 2;
        break;
    case 34:  // airport heads, terminals, forest and grass parts
        // The four part rectangles of the complex layouts frame a head of
        // 12 x 5 cells, and the drawing takes the far half of the terminal
        // (subtype 2) from slice offset 6 on. A terminal half of 6 x 5 cells
        // is a picture 358 pixels wide, though, and both halves share each of
        // their groups' four 512 x 512 textures, which hold two pictures only
        // up to 256 pixels wide or high. So heads and halves are 4 x 3 here:
        // an airport shows its first half over the whole head and the second
        // half is never drawn.
        if (sub <= 3) {
            d.sizeX = 4;
            d.sizeY = 3;
            // At 4 x 3 cells and two storeys a terminal half measures 230 x 226 pixels in even
            // variants and 218 x 232 in odd ones. Both stay under 256, so the halves fit side by
            // side in their shared texture.
            d.height = sub == 1 || sub == 2 ? 2 : 1;
            if (sub == 1 || sub == 2) d.flags |= PIECE_FLAG_LARGE;
            Lit(d, 1050, 90);
        } else {
            d.kind = 1;
        }
        break;
    case 35:  // leisure
        switch (sub) {
        // Each leisure type has a shape of its own, so they are listed one by one. The ranch, 1,
        // is the one without lights and therefore has an unlit texture group.
        case 0: d.sizeX = d.sizeY = 2; d.height = 5; Lit(d, 1080, 1380); break;
        case 1: d.sizeX = d.sizeY = 3; break;
        case 2: d.sizeX = d.sizeY = 4; d.height = 3; Lit(d, 1080, 1380); break;
        case 3: d.sizeX = d.sizeY = 2; d.height = 2; Lit(d, 1050, 60); break;
        default: d.sizeX = 3; d.sizeY = 2; d.height = 2; Lit(d, 1050, 1320); break;
        }
        break;
    case 36:  // factories and their material piles
        if (sub <= 2) {
            // Each row holds width, depth and height for the small, middle and large factory.
            static const int kSize[3][3] = {{2, 1, 2}, {3, 2, 2}, {4, 2, 3}};
            d.sizeX = kSize[sub][0];
            d.sizeY = kSize[sub][1];
            d.height = kSize[sub][2];
            Lit(d, 1080, 300);
        } else {
            d.kind = 1;
        }
        break;
    case 37:  // parks
        d.sizeX = d.sizeY = sub == 0 ? 2 : 3;
        d.kind = 1;
        break;
    case 38:  // station concourses
        d.sizeX = sub == 0 ? 3 : 2;
        d.sizeY = sub == 0 ? 2 : 1;
        Lit(d, 1050, 90);
        break;
    case 39:  // school
        d.sizeX = 3;
        d.sizeY = 2;
        d.height = 2;
        Lit(d, 1050, 1230);
        break;
    case 40:  // material yard, piles and pile blocks
        d.kind = 1;
        // Subtypes 13, 14 and 15 are the pile blocks of 2 x 2, 3 x 3 and 4 x 4, which is the
        // subtype less 11.
        if (sub >= 13) d.sizeX = d.sizeY = sub - 11;
        break;
    case 41:  // ground, offices, industrial complex, red beacon
        switch (sub) {
        case 0: d.kind = 1; break;
        case 1: d.height = 3; Lit(d, 1050, 1350); break;
        case 2: d.sizeX = d.sizeY = 2; d.height = 5; Lit(d, 1060, 1380); break;
        // The largest office is the one type of this code with the large flag; its picture comes
        // from a main group, where the other two offices share the alternative group office.
        case 3: d.sizeX = d.sizeY = 3; d.height = 8; d.flags |= PIECE_FLAG_LARGE; Lit(d, 1080, 60); break;
        case 4: d.sizeX = d.sizeY = 4; d.height = 3; Lit(d, 1080, 330); break;
        // Catches subtype 5, the red beacon: one cell, one picture, no lights. Its drawn size does
        // not come from this description but from kBeaconWidth and kBeaconHeight.
        default: d.kind = 1; break;
        }
        break;
    case 42:  // construction sites
        if (sub == 1) {
            d.sizeX = d.sizeY = 2;
            d.height = 2;
        }
        break;
    case 44:  // shore works
        // Subtype 7 is the pond, the one shore piece without the water-work flag.
        if (sub != 7) d.flags = PIECE_FLAG_WATER_WORK;
        break;
    default:
        break;
    }
    return d;
}

// Alternative texture groups. A lit group is followed by the group of its
// lit ("_m") pictures. The first eleven groups hold no lit types, since the
// texture choice moves their number by the animation step.
struct AltGroupDef {
    // Path of the day picture. For a lit group BuildTables makes the night name by adding "_m", so
    // that name must not be entered here as well.
    const char* name;
    // A value of 1 makes the entry take up two group numbers, day and night, which shifts the
    // numbers of all groups after it.
    int lit;
    // The types of this code with a subtype from first to last, both included, take their pictures
    // from the group.
    int code;
    int first;
    int last;  // subtype range; a second range follows in code2
    // Type codes start at 1, so the default of -1 matches none and switches the second range off.
    // The empty range 0 to -1 in the next two fields would do so too.
    int code2 = -1;
    int first2 = 0;
    int last2 = -1;
};

// Position decides the group number, with lit entries counting twice. The first 24 entries are
// unlit and take 0 to 23, so st_track is 24, its night group 25 and st_country 26. The whole list
// comes to 134 groups. AltGroupOf returns the first entry that matches, so ranges should not
// overlap. The types of kMainGroups need no entry here, because BuildTables gives them no
// alternative group.
const AltGroupDef kAltGroupDefs[] = {
    {"Structure\\nature\\tree", 0, 1, 0, 5},
    {"Structure\\nature\\grove", 0, 2, 0, 3},
    {"Structure\\nature\\forest_a", 0, 3, 0, 6},
    {"Structure\\nature\\forest_b", 0, 3, 7, 13},
    {"Structure\\nature\\field", 0, 4, 0, 6},
    {"Structure\\road\\road", 0, 9, 0, 3},
    {"Structure\\shore\\shore_a", 0, 44, 0, 5},
    {"Structure\\shore\\shore_b", 0, 44, 6, 11},
    {"Structure\\route\\bullet", 0, 7, 0, 6},
    {"Structure\\route\\maglev", 0, 8, 0, 5},
    {"Structure\\building\\mall", 0, 10, 0, 1},
    {"Structure\\route\\rail_curve", 0, 6, 8, 31},
    {"Structure\\route\\rail_straight", 0, 6, 32, 51},
    {"Structure\\route\\rail_crossing", 0, 6, 58, 62},
    {"Structure\\route\\rail_point_l", 0, 6, 64, 91},
    {"Structure\\route\\rail_point_r", 0, 6, 92, 119},
    {"Structure\\route\\rail_slip", 0, 6, 123, 154},
    {"Structure\\route\\rail_crossover", 0, 6, 155, 182},
    {"Structure\\route\\rail_family", 0, 6, 183, 214},
    {"Structure\\route\\rail_bridge", 0, 6, 3, 7, 6, 63, 63},
    {"Structure\\route\\rail_leg", 0, 6, 120, 120},
    {"Structure\\route\\rail_slope", 0, 6, 1, 1, 6, 215, 218},
    {"Structure\\route\\rail_level_crossing", 0, 6, 52, 57},
    {"Structure\\route\\rail_tunnel", 0, 6, 121, 122},
    {"Structure\\station\\st_track", 1, 5, 0, 4},
    {"Structure\\station\\st_country", 1, 5, 5, 7},
    {"Structure\\station\\st_city", 1, 5, 8, 10},
    {"Structure\\station\\st_yard", 1, 5, 11, 13},
    {"Structure\\station\\st_under", 1, 5, 14, 16},
    {"Structure\\station\\st_elevated", 1, 5, 17, 19},
    {"Structure\\station\\st_entrance", 1, 5, 20, 20},
    {"Structure\\house\\house", 1, 11, 0, 0, 11, 3, 3},
    {"Structure\\house\\apartment", 1, 11, 1, 2},
    {"Structure\\house\\villa", 1, 12, 0, 1},
    {"Structure\\house\\condo_a", 1, 13, 0, 0},
    {"Structure\\house\\condo_b", 1, 13, 1, 2},
    {"Structure\\house\\pension", 1, 14, 0, 1},
    {"Structure\\hotel\\hotel_a", 1, 15, 0, 1},
    {"Structure\\hotel\\hotel_b", 1, 15, 2, 3},
    {"Structure\\hotel\\ryokan", 1, 16, 0, 1},
    {"Structure\\building\\lowrise_a", 1, 17, 0, 3},
    {"Structure\\building\\lowrise_b", 1, 17, 4, 7},
    {"Structure\\building\\midrise", 1, 18, 0, 3},
    {"Structure\\building\\highrise_a", 1, 19, 0, 2, 19, 12, 16},
    {"Structure\\building\\highrise_b", 1, 19, 3, 5, 19, 17, 21},
    {"Structure\\building\\highrise_c", 1, 19, 6, 8, 19, 22, 26},
    {"Structure\\building\\highrise_d", 1, 19, 9, 11, 19, 27, 31},
    {"Structure\\building\\tower_a", 1, 20, 0, 2, 20, 12, 16},
    {"Structure\\building\\tower_b", 1, 20, 3, 5, 20, 17, 21},
    {"Structure\\building\\tower_c", 1, 20, 6, 8, 20, 22, 26},
    {"Structure\\building\\tower_d", 1, 20, 9, 11, 20, 27, 31},
    {"Structure\\shop\\conbini", 1, 21, 0, 1},
    {"Structure\\shop\\restaurant", 1, 22, 0, 0},
    {"Structure\\shop\\department", 1, 23, 0, 1, 23, 3, 3},
    {"Structure\\shop\\supermarket", 1, 23, 4, 4},
    {"Structure\\leisure\\sports_hall", 1, 24, 0, 0, 24, 2, 2},
    {"Structure\\leisure\\stadium", 1, 25, 0, 0},
    {"Structure\\leisure\\aquarium", 1, 26, 0, 0},
    {"Structure\\leisure\\exhibition", 1, 29, 0, 0},
    {"Structure\\leisure\\towers", 1, 30, 0, 1},
    {"Structure\\leisure\\ferris_wheel", 1, 35, 0, 0},
    {"Structure\\leisure\\amusement", 1, 35, 2, 2},
    {"Structure\\leisure\\culture", 1, 35, 3, 4},
    {"Structure\\station\\concourse", 1, 38, 0, 1},
    {"Structure\\building\\school", 1, 39, 0, 0},
    {"Structure\\airport\\airport", 1, 34, 0, 0, 34, 3, 3},
    {"Structure\\industry\\factory", 1, 36, 0, 2},
    {"Structure\\building\\office", 1, 41, 1, 2},
    {"Structure\\industry\\complex", 1, 41, 4, 4},
    {"Structure\\leisure\\tennis", 0, 24, 1, 1},
    {"Structure\\shore\\marina", 0, 27, 0, 0},
    {"Structure\\industry\\port", 0, 28, 0, 0},
    {"Structure\\industry\\port_pile_a", 0, 28, 1, 7},
    {"Structure\\industry\\port_pile_b", 0, 28, 8, 13},
    {"Structure\\leisure\\golf_small", 0, 31, 0, 0},
    {"Structure\\leisure\\golf_large", 0, 31, 1, 1},
    {"Structure\\leisure\\ski", 0, 32, 0, 0},
    {"Structure\\temple\\shrine", 0, 33, 0, 0},
    {"Structure\\temple\\church", 0, 33, 1, 1},
    {"Structure\\temple\\temple", 0, 33, 2, 2},
    {"Structure\\airport\\airport_green", 0, 34, 4, 7},
    {"Structure\\leisure\\ranch", 0, 35, 1, 1},
    {"Structure\\industry\\factory_pile_a", 0, 36, 3, 9},
    {"Structure\\industry\\factory_pile_b", 0, 36, 10, 15},
    {"Structure\\leisure\\park", 0, 37, 0, 1},
    {"Structure\\industry\\yard_a", 0, 40, 0, 6},
    {"Structure\\industry\\yard_b", 0, 40, 7, 15},
    {"Structure\\building\\ground", 0, 41, 0, 0},
    {"Structure\\building\\construction", 0, 42, 0, 1},
};

// Each entry ties one type to four textures, one per variant. Types that share textures must
// repeat the same four names: BuildTables compares the first name to find out who comes first and
// gives the later entry the second half of the texture. The number right after the names is 1 for
// exactly those types that Describe lights. The last four numbers choose how each variant is laid
// out; the long stations alternate between 0 and 2 because their pictures are wide in one
// direction and narrow in the other. The last entry, with null names, ends the list.
const PieceMainGroup kMainGroups[PIECE_MAIN_GROUP_COUNT + 1] = {
    {23, 2, {"Structure\\building\\bl_h13_p03", "Structure\\building\\bl_h14_p03", "Structure\\building\\bl_h15_p03", "Structure\\building\\bl_h16_p03"}, 1, 4, 0, {0, 0, 0, 0}},
    {25, 1, {"Structure\\building\\bl_h13_p03", "Structure\\building\\bl_h14_p03", "Structure\\building\\bl_h15_p03", "Structure\\building\\bl_h16_p03"}, 1, 4, 0, {0, 0, 0, 0}},
    {5, 22, {"Structure\\route\\rl_h20_p00", "Structure\\route\\rl_h21_p00", "Structure\\route\\rl_h22_p00", "Structure\\route\\rl_h23_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 25, {"Structure\\route\\rl_h20_p00", "Structure\\route\\rl_h21_p00", "Structure\\route\\rl_h22_p00", "Structure\\route\\rl_h23_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 23, {"Structure\\route\\rl_h24_p00", "Structure\\route\\rl_h25_p00", "Structure\\route\\rl_h26_p00", "Structure\\route\\rl_h27_p00"}, 0, 4, 0, {0, 2, 0, 2}},
    {5, 26, {"Structure\\route\\rl_h24_p00", "Structure\\route\\rl_h25_p00", "Structure\\route\\rl_h26_p00", "Structure\\route\\rl_h27_p00"}, 0, 4, 0, {0, 2, 0, 2}},
    {5, 21, {"Structure\\route\\rl_h28_p00", "Structure\\route\\rl_h29_p00", "Structure\\route\\rl_h30_p00", "Structure\\route\\rl_h31_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 24, {"Structure\\route\\rl_h28_p00", "Structure\\route\\rl_h29_p00", "Structure\\route\\rl_h30_p00", "Structure\\route\\rl_h31_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 28, {"Structure\\route\\rl_h32_p00", "Structure\\route\\rl_h33_p00", "Structure\\route\\rl_h34_p00", "Structure\\route\\rl_h35_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 31, {"Structure\\route\\rl_h32_p00", "Structure\\route\\rl_h33_p00", "Structure\\route\\rl_h34_p00", "Structure\\route\\rl_h35_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 29, {"Structure\\route\\rl_h36_p00", "Structure\\route\\rl_h37_p00", "Structure\\route\\rl_h38_p00", "Structure\\route\\rl_h39_p00"}, 0, 4, 0, {0, 2, 0, 2}},
    {5, 32, {"Structure\\route\\rl_h36_p00", "Structure\\route\\rl_h37_p00", "Structure\\route\\rl_h38_p00", "Structure\\route\\rl_h39_p00"}, 0, 4, 0, {0, 2, 0, 2}},
    {5, 27, {"Structure\\route\\rl_h40_p00", "Structure\\route\\rl_h41_p00", "Structure\\route\\rl_h42_p00", "Structure\\route\\rl_h43_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {5, 30, {"Structure\\route\\rl_h40_p00", "Structure\\route\\rl_h41_p00", "Structure\\route\\rl_h42_p00", "Structure\\route\\rl_h43_p00"}, 1, 4, 0, {0, 2, 0, 2}},
    {41, 3, {"Structure\\building\\bl_h48_p03", "Structure\\building\\bl_h49_p03", "Structure\\building\\bl_h50_p03", "Structure\\building\\bl_h51_p03"}, 1, 4, 0, {2, 2, 2, 2}},
    {34, 1, {"Structure\\building\\bl_h19_p03", "Structure\\building\\bl_h20_p03", "Structure\\building\\bl_h21_p03", "Structure\\building\\bl_h22_p03"}, 1, 4, 0, {0, 0, 0, 0}},
    {34, 2, {"Structure\\building\\bl_h19_p03", "Structure\\building\\bl_h20_p03", "Structure\\building\\bl_h21_p03", "Structure\\building\\bl_h22_p03"}, 1, 4, 0, {0, 0, 0, 0}},
    {41, 5, {"Structure\\building\\redlight", "Structure\\building\\redlight", "Structure\\building\\redlight", "Structure\\building\\redlight"}, 0, 4, 1, {3, 3, 3, 3}},
    {0, 0, {nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, {0, 0, 0, 0}},
};

// The red beacon's picture is its whole texture.
constexpr int kBeaconWidth = 64;
// PictureSize would give a one-cell piece 64 x 86 pixels, so sizing mode 3 puts these two values
// in its place.
constexpr int kBeaconHeight = 96;

// Everything the getters hand out. It is filled once by BuildTables and then only read, which is
// what lets callers keep pointers into the vectors.
struct Tables {
    // One record per entry of kTypeNames, the first hotel at index 0.
    std::vector<PieceTypeRecord> records;
    std::vector<std::string> altNames;  // 134 names
    // Points into the strings of altNames and ends with a null. It is filled after the last name
    // has been added, since a growing altNames could move its strings and leave these pointers
    // dangling.
    std::vector<const char*> altNamePtrs;
    // Runs parallel to altNames, as do the two size vectors below.
    std::vector<int> altLit;            // 1 for a night-picture group
    // Pixels of the atlas. A night group has the same size as the day group before it.
    std::vector<int> altWidth, altHeight;
    // Indexed by main group and then variant, because the four textures of a group may differ in
    // size.
    int mainWidth[PIECE_MAIN_GROUP_COUNT][4] = {};
    int mainHeight[PIECE_MAIN_GROUP_COUNT][4] = {};
};

// Returns the index in kMainGroups, or -1. The loop stops before the closing entry, so its zero
// code and subtype are never compared.
int MainGroupOf(int code, int sub)
{
    for (int g = 0; g < PIECE_MAIN_GROUP_COUNT; ++g)
        if (kMainGroups[g].code == code && kMainGroups[g].subtype == sub) return g;
    return -1;
}

// Alternative group of a type (the day-picture group), -1 for none.
int AltGroupOf(int code, int sub)
{
    // Counts group numbers, not table entries. It has to step exactly as BuildTables pushes names,
    // two for a lit entry and one for an unlit one, or records would point at the wrong texture.
    int index = 0;
    for (const AltGroupDef& def : kAltGroupDefs) {
        // Either range may match. Group highrise_a, for example, takes code 19 with subtypes 0..2
        // and, through its second range, the storey pieces 12..16 of the same design.
        bool in = (def.code == code && sub >= def.first && sub <= def.last) ||
                  (def.code2 == code && sub >= def.first2 && sub <= def.last2);
        // The day group is returned; its night pictures are at the next number.
        if (in) return index;
        index += def.lit ? 2 : 1;
    }
    return -1;
}

// Picture size of variant v of a type: the footprint's ground diamond and
// the height class's storeys with some headroom for roofs and crowns.
void PictureSize(const TypeDesc& d, int v, int* w, int* h)
{
    // Odd variants show the piece turned by a quarter, so width and depth change places. A 2 x 1
    // piece of height 2 gives 38 + 64 = 102 wide and 38 + 25 + 1 + 66 + 8 = 138 high in variant 0,
    // and 64 + 26 = 90 by 19 + 50 + 1 + 66 + 8 = 144 in variant 1. The last step rounds the height
    // up to an even number: a 3 x 3 piece of height 4 comes to 273 and is stored as 274.
    int a = (v & 1) ? d.sizeY : d.sizeX;
    int b = (v & 1) ? d.sizeX : d.sizeY;
    *w = 38 * (a - 1) + 64 + 26 * (b - 1);
    *h = 19 * a + 25 * b + 1 + 33 * d.height + 8;
    *h += *h & 1;
}

// Number of distinct pictures of a variant kind.
int PictureCount(int kind) { return kind == 4 ? 4 : kind == 2 ? 2 : 1; }

// One picture on its way into an alternative atlas: BuildTables fills in whose it is and how
// large, ShelfPack decides where it goes, and SetVariant then stores the outcome in the record.
struct Placement {
    // Index into both records and descs, which run in parallel.
    int record;
    // Number of the picture within its type, below PictureCount of its kind.
    int variant;
    int w, h;
    // Top left corner in pixels, set by ShelfPack.
    int x = 0, y = 0;
};

// The smallest power of two that is at least v, but no less than 64: 142 gives 256, 256 stays 256,
// and 4, the result of packing an empty group, gives 64.
int NextPow2(int v)
{
    int p = 64;
    while (p < v) p *= 2;
    return p;
}

// Shelf packing in a texture of the given width, 2 pixels apart (the tile
// columns read 2 pixels beyond their picture column).
int ShelfPack(std::vector<Placement>& items, int width)
{
    // Sorts indices instead of the items, so the caller's list keeps its order and only x and y
    // change.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // With the tallest first, the first picture on a shelf sets its height and little room is lost
    // above the later ones. The sort is stable, so pictures of equal height stay in table order
    // and the layout comes out the same on every run. Artwork painted to this layout depends on
    // that, and changing a footprint or height can move the other pictures of the group.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].h > items[b].h; });
    // The first picture starts 2 pixels in, so the margin also holds at the left and top edges.
    int x = 2, y = 2, shelf = 0;
    for (size_t i : order) {
        Placement& p = items[i];
        // Starts a new shelf when the picture and its gap would pass the right edge. The caller
        // makes the texture at least 4 pixels wider than the widest picture, so one at x = 2 fits
        // and no empty shelf arises.
        if (x + p.w + 2 > width) {
            x = 2;
            y += shelf + 2;
            shelf = 0;
        }
        p.x = x;
        p.y = y;
        x += p.w + 2;
        shelf = std::max(shelf, p.h);
    }
    // Height used, lower margin included. Pictures of 102 x 138, 64 x 86 and 64 x 86 in a width of
    // 512 land at x = 2, 106 and 172 on one shelf, and the result is 2 + 138 + 2 = 142.
    return y + shelf + 2;
}

// Stores a picture's size in pixels and its top left corner as fractions of the texture. The far
// corner is not stored; it follows from the size and the texture's dimensions.
void SetVariant(PieceTypeRecord& r, int v, int w, int h, float u, float vv)
{
    r.spriteWidth[v] = SHORT(w);
    r.spriteHeight[v] = SHORT(h);
    r.u[v] = u;
    r.v[v] = vv;
}

// Copies the distinct pictures of a kind into all four variant entries.
void SpreadVariants(PieceTypeRecord& r, int kind)
{
    for (int v = 0; v < 4; ++v) {
        // Kind 2 makes variant 2 a copy of 0 and variant 3 a copy of 1; kinds 0 and 1 make all of
        // them copies of 0. The source is never above v, so it has its final value by the time it
        // is read.
        int src = kind == 4 ? v : kind == 2 ? v % 2 : 0;
        if (src == v) continue;
        SetVariant(r, v, r.spriteWidth[src], r.spriteHeight[src], r.u[src], r.v[src]);
    }
}

// Works in stages that rely on each other: the records with their group numbers, the group names,
// the packing of each alternative group, the fixed layout of the main groups, the copying to the
// remaining variants, and last the name pointers.
Tables* BuildTables()
{
    // The object is never deleted. GetTables keeps the one pointer to it, and callers hold
    // pointers into it for as long as the program runs.
    auto* t = new Tables;
    // Table order: the first hotel, then every other type by code.
    std::vector<const TypeName*> order;
    // Two passes put the record of code 15, subtype 0 at index 0 and leave the rest in the order
    // of kTypeNames. The second condition is the exact opposite of the first, so no type is lost
    // or entered twice.
    for (const TypeName& n : kTypeNames)
        if (n.code == 15 && n.subtype == 0) order.push_back(&n);
    for (const TypeName& n : kTypeNames)
        if (!(n.code == 15 && n.subtype == 0)) order.push_back(&n);

    // Kept beside the records because the layout stages need the full description; it is dropped
    // when the function returns.
    std::vector<TypeDesc> descs;
    for (const TypeName* n : order) {
        PieceTypeRecord r{};
        // The record starts out zeroed and the copy stops one byte short, so the name ends in a
        // zero even when it is cut. The limit counts bytes, and most characters here take two.
        std::strncpy(r.name, n->name, sizeof r.name - 1);
        r.code = BYTE(n->code);
        r.subtype = BYTE(n->subtype);
        TypeDesc d = Describe(n->code, n->subtype);
        r.sizeX = BYTE(d.sizeX);
        r.sizeY = BYTE(d.sizeY);
        r.heightClass = BYTE(d.height);
        r.variantKind = BYTE(d.kind);
        r.flags = WORD(d.flags);
        r.textureGroup = -1;
        // A type in a main group gets -1 here, even if a range of kAltGroupDefs should cover it,
        // so that it is never packed into an alternative atlas as well.
        r.altGroup = SHORT(MainGroupOf(n->code, n->subtype) >= 0 ? -1 : AltGroupOf(n->code, n->subtype));
        // Unlit types keep zero times and fades from the initialisation above.
        if (d.flags & PIECE_FLAG_LIGHTS) {
            r.eveningTime = SHORT(d.evening);
            r.morningTime = SHORT(d.morning);
            r.fadeIn = BYTE(d.fade);
            r.fadeOut = BYTE(d.fade);
        }
        t->records.push_back(r);
        descs.push_back(d);
    }

    // Alternative groups: names and atlas layouts.
    for (const AltGroupDef& def : kAltGroupDefs) {
        // The order of these pushes defines the group numbers that AltGroupOf has already written
        // into the records: the day name first, then its "_m" name directly after it.
        t->altNames.push_back(def.name);
        t->altLit.push_back(0);
        if (def.lit) {
            t->altNames.push_back(std::string(def.name) + "_m");
            t->altLit.push_back(1);
        }
    }
    int altCount = static_cast<int>(t->altNames.size());
    t->altWidth.assign(size_t(altCount), 0);
    t->altHeight.assign(size_t(altCount), 0);
    for (int g = 0; g < altCount; ++g) {
        // Night groups have no records of their own. Their size is filled in together with the day
        // group before them.
        if (t->altLit[size_t(g)]) continue;
        std::vector<Placement> items;
        for (size_t i = 0; i < t->records.size(); ++i) {
            if (t->records[i].altGroup != g) continue;
            int kind = descs[i].kind;
            // Only the distinct pictures take up room in the atlas; SpreadVariants fills the other
            // variants later.
            for (int v = 0; v < PictureCount(kind); ++v) {
                Placement p;
                p.record = static_cast<int>(i);
                p.variant = v;
                PictureSize(descs[i], v, &p.w, &p.h);
                items.push_back(p);
            }
        }
        long area = 0;
        int widest = 0;
        for (const Placement& p : items) {
            // Each picture counts with its 2 pixel gap. The sum is an estimate for choosing the
            // width and leaves out the space wasted on shelves.
            area += long(p.w + 2) * (p.h + 2);
            // Adds the margin on both sides, so that even the widest picture fits on a shelf by
            // itself.
            widest = std::max(widest, p.w + 4);
        }
        // Four pictures of 128 x 130, as for the shrine, make 4 * 130 * 132 = 68640, which is
        // below 160000, so the width is 512. Three fit on the first shelf and the fourth goes
        // below it, the packed height is 266, and the texture becomes 512 x 512. The large golf
        // course, with two pictures of 384 x 306, reaches 237776 and gets a width of 1024.
        int width = area > 400L * 400L ? 1024 : 512;
        width = std::max(width, NextPow2(widest));
        int height = NextPow2(ShelfPack(items, width));
        t->altWidth[size_t(g)] = width;
        t->altHeight[size_t(g)] = height;
        // The night texture takes the same size, because a record holds one set of u and v for
        // both; the "_m" picture must show everything in the same place as the day picture. The
        // next group is a night group only when this one is lit, since the names were pushed in
        // pairs.
        if (g + 1 < altCount && t->altLit[size_t(g + 1)]) {
            t->altWidth[size_t(g + 1)] = width;
            t->altHeight[size_t(g + 1)] = height;
        }
        for (const Placement& p : items)
            SetVariant(t->records[size_t(p.record)], p.variant, p.w, p.h, float(p.x) / float(width),
                       float(p.y) / float(height));
    }

    // Main groups: per variant texture, the pictures of the types that
    // share it, side by side in 512 x 512 textures, stacked in textures as
    // wide as the picture.
    for (int g = 0; g < PIECE_MAIN_GROUP_COUNT; ++g) {
        const PieceMainGroup& mg = kMainGroups[g];
        // Each main group needs its type in kTypeNames. Without a match rec would stay at 0, and
        // the layout below would be written over the first hotel.
        size_t rec = 0;
        for (size_t i = 0; i < t->records.size(); ++i)
            if (t->records[i].code == mg.code && t->records[i].subtype == mg.subtype) rec = i;
        // The first group naming the same texture places its picture first.
        int slot = 0;
        // Counts the earlier groups that use the same texture. For the airport halves, code 34
        // subtype 1 gets slot 0 and subtype 2 gets slot 1. The layout has room for two, so a
        // texture must not be named by a third group.
        for (int o = 0; o < g; ++o)
            if (std::strcmp(kMainGroups[o].names[0], mg.names[0]) == 0) ++slot;
        for (int v = 0; v < 4; ++v) {
            int w, h;
            // Main groups compute all four variants without asking for the kind. That works
            // because their types have kind 4, apart from the beacon, whose four variants come out
            // the same.
            PictureSize(descs[rec], v, &w, &h);
            int mode = mg.sizingMode[v];
            int x = 0, y = 0, tw = 512, th = 512;
            // Mode 3 ignores the computed size: picture and texture are both the beacon's fixed
            // size, with the corner at 0, 0.
            if (mode == 3) {
                w = tw = kBeaconWidth;
                h = th = kBeaconHeight;
            } else if (mode == 2) {
                // The texture is exactly as wide as the picture, so pictures can only be stacked,
                // the second starting at y = 256. Types sharing such a texture need equal picture
                // widths, since each writes its own width as that of the texture. The 1 x 7 view
                // of the long stations is 64 + 26 * 6 = 220 wide for all of them.
                tw = w;
                y = slot * (512 / 2);
            } else if (w <= 256) {
                // Up to 256 pixels wide, two pictures stand side by side, each with the full
                // height of 512 to itself.
                x = slot * 256;
            } else {
                // Wider pictures are stacked instead, each with at most 256 rows. The 7 x 1 view
                // of a long station, 292 x 200 pixels, takes this way.
                y = slot * 256;
            }
            t->mainWidth[g][v] = tw;
            t->mainHeight[g][v] = th;
            // Unlike in the alternative atlases there is no 2 pixel margin: a picture in slot 0
            // starts right at the corner of its texture.
            SetVariant(t->records[rec], v, w, h, float(x) / float(tw), float(y) / float(th));
        }
    }
    // Has to come after both layout stages, as it copies variants that they have set. Running it
    // earlier would spread zeros.
    for (size_t i = 0; i < t->records.size(); ++i) SpreadVariants(t->records[i], descs[i].kind);

    for (const std::string& n : t->altNames) t->altNamePtrs.push_back(n.c_str());
    // The closing null lets a reader of the list find its end without a count.
    t->altNamePtrs.push_back(nullptr);
    return t;
}

const Tables& GetTables()
{
    // The static is initialised on the first call, and C++ makes other threads that arrive
    // meanwhile wait for it. BuildTables thus runs once, and later calls just return the result.
    static const Tables* tables = BuildTables();
    return *tables;
}

}  // namespace

// The array has no closing entry, unlike the two group lists, so callers must know the number of
// types from elsewhere.
const PieceTypeRecord* GetPieceTypeRecords() { return GetTables().records.data(); }
// Needs no built tables, as the list is constant data. It ends with the entry whose names are
// null.
const PieceMainGroup* GetPieceMainGroups() { return kMainGroups; }
// Night names are part of the list, so a position in it is the same number as altGroup in a
// record, and the night picture of a lit group is at the next position.
const char* const* GetPieceAltGroupNames() { return GetTables().altNamePtrs.data(); }

void GetPieceAltGroupTextureSize(int group, int* width, int* height)
{
    // Both pointers must be valid, as they are written without a test. They are set to 0 first, so
    // a group out of range reports 0 x 0 instead of leaving the caller's values as they were.
    const Tables& t = GetTables();
    *width = *height = 0;
    if (group < 0 || group >= static_cast<int>(t.altWidth.size())) return;
    *width = t.altWidth[size_t(group)];
    *height = t.altHeight[size_t(group)];
}

void GetPieceMainGroupTextureSize(int group, int variant, int* width, int* height)
{
    const Tables& t = GetTables();
    *width = *height = 0;
    // Variants are 0 to 3. Anything outside either range gives 0 x 0, as for the alternative
    // groups.
    if (group < 0 || group >= PIECE_MAIN_GROUP_COUNT || variant < 0 || variant > 3) return;
    *width = t.mainWidth[group][variant];
    *height = t.mainHeight[group][variant];
}

// Gives 1 for an "_m" group, such as 25, and 0 for a day group, such as 24. A number out of range,
// including the -1 of a type without an alternative group, also gives 0, so callers need not test
// for it first.
int IsPieceAltGroupNightTexture(int group)
{
    const Tables& t = GetTables();
    if (group < 0 || group >= static_cast<int>(t.altLit.size())) return 0;
    return t.altLit[size_t(group)];
}
