#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world/cell_map.h"
#include "world/piece_type_table.h"
#include "world/tile_sprite.h"
#include "world/track_pieces.h"

namespace {

// A loader that makes no texture but reports the sizes the generator
// writes, so that the table's size rules can be checked without a device.
BOOL FakeLoad(const char* path, PieceTextureEntry* e)
{
    // The path is compared whole, folder and extension included. A main-group name matches with or
    // without the "_m" ending, and both give the same size, since the size depends on group and
    // variant alone.
    std::string p = path;
    const PieceMainGroup* groups = GetPieceMainGroups();
    // The list ends at the group whose first name is null, while the alternative names below end
    // with a null pointer.
    for (int g = 0; groups[g].names[0]; ++g)
        for (int v = 0; v < 4; ++v)
            if (p == "Graphics\\" + std::string(groups[g].names[v]) + ".tga" ||
                p == "Graphics\\" + std::string(groups[g].names[v]) + "_m.tga") {
                int w, h;
                GetPieceMainGroupTextureSize(g, v, &w, &h);
                e->width = w;
                e->height = h;
                return TRUE;
            }
    const char* const* alt = GetPieceAltGroupNames();
    for (int k = 0; alt[k]; ++k)
        if (p == "Graphics\\" + std::string(alt[k]) + ".tga") {
            GetPieceAltGroupTextureSize(k, &e->width, &e->height);
            return TRUE;
        }
    // A path that belongs to neither list is refused, and the entry keeps whatever sizes it came
    // with.
    return FALSE;
}

class PieceTypeTableTest : public ::testing::Test {
protected:
    void SetUp() override { t.Load(FakeLoad, nullptr); }
    CPieceTypeTable t;
};

TEST_F(PieceTypeTableTest, IndexAndCounts)
{
    EXPECT_EQ(t.GetRecordCount(), 501);
    EXPECT_EQ(t.GetMainGroupCount(), 18);
    EXPECT_EQ(t.FindRecord(15, 0), 0);
    EXPECT_EQ(t.FindRecord(6, 0), PIECE_INDEX_NONE);
    EXPECT_EQ(t.FindRecord(6, 2), PIECE_INDEX_NONE);
    for (int s = 0; s < 256; ++s) EXPECT_EQ(t.FindRecord(43, s), PIECE_INDEX_NONE);
    // Subtypes run from 0 to 218, which makes 219, less the absent 0 and 2: 217.
    EXPECT_EQ(t.GetTypeCount(6), 217);
    EXPECT_EQ(t.GetTypeCount(5), 33);
    EXPECT_EQ(t.GetTypeCount(43), 0);
    EXPECT_EQ(t.FindRecord(45, 0), PIECE_INDEX_NONE);

    // The index answers every record's own (code, subtype), each once, and
    // every subtype range the cell codes name.
    std::set<std::pair<int, int>> seen;
    // Going from record to type and back must give the same record number, so a type stored twice
    // would fail for one of its two records.
    for (int r = 0; r < t.GetRecordCount(); ++r) {
        int code, sub;
        t.GetRecordType(r, &code, &sub);
        EXPECT_EQ(t.FindRecord(code, sub), r);
        EXPECT_TRUE(seen.insert({code, sub}).second) << code << "/" << sub;
    }
    // Highest subtype by code, with -1 for a code that has no types. The entries add up to the
    // record count: 503 subtypes over codes 1 to 44, less the two gaps in code 6, give 501.
    const int lastSubtype[45] = {-1, 5, 3, 13, 6, 32, 218, 6, 5, 3, 1, 3, 1, 2, 1, 3, 1, 7, 3, 31, 31, 1, 0,
                                 4, 2, 1, 0, 0, 13, 0, 1, 1, 0, 2, 7, 4, 15, 1, 1, 0, 15, 5, 1, -1, 11};
    for (int code = 1; code < 45; ++code)
        for (int s = 0; s <= lastSubtype[code]; ++s)
            if (!(code == 6 && (s == 0 || s == 2))) {
                EXPECT_NE(t.FindRecord(code, s), PIECE_INDEX_NONE) << code << "/" << s;
            }
    // Stepping through the codes skips 43, which has no types, and wraps between 44 and 1 in both
    // directions.
    EXPECT_EQ(t.GetNextCode(42), 44);
    EXPECT_EQ(t.GetNextCode(44), 1);
    EXPECT_EQ(t.GetPrevCode(1), 44);
    EXPECT_EQ(t.GetPrevCode(6), 5);
}

TEST_F(PieceTypeTableTest, SizesVariantsAndHeights)
{
    // An odd variant is a quarter turn, so the 5 by 2 footprint becomes 2 by 5.
    EXPECT_EQ(GetPieceSizeX(&t, 28, 0, 0), 5);
    EXPECT_EQ(GetPieceSizeX(&t, 28, 0, 1), 2);
    EXPECT_EQ(GetPieceSizeY(&t, 28, 0, 1), 5);
    // Type 6/2 has no record, yet the query still answers, with height class 1.
    EXPECT_EQ(GetPieceHeightClass(&t, 6, 2), 1);
    EXPECT_EQ(GetPieceHeightClass(&t, 6, 1), 2);
    // Kind 2 asked for variant 3 uses variant 1; kind 1 always variant 0.
    EXPECT_EQ(SelectPieceVariant(2, 3), 1);
    EXPECT_EQ(SelectPieceVariant(1, 3), 0);
    EXPECT_EQ(SelectPieceVariant(4, 3), 3);
    // A main-group type (station length 7, kind 4) and its odd variants.
    EXPECT_EQ(GetPieceSpriteWidth(&t, 5, 22, 0), 38 * 6 + 64);
    // Seen lengthwise, the 7 by 1 footprint is 38 * 6 + 64 = 292 wide; turned, it is 1 by 7 and 64
    // + 26 * 6 = 220.
    EXPECT_EQ(GetPieceSpriteWidth(&t, 5, 22, 1), 64 + 26 * 6);
    EXPECT_EQ(GetPieceSpriteWidth(&t, 5, 22, 3), 64 + 26 * 6);
    // The red beacon takes its sprite sizes from its texture.
    int bw, bh;
    GetPieceMainGroupTextureSize(17, 0, &bw, &bh);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(GetPieceSpriteWidth(&t, 41, 5, v), bw);
        EXPECT_EQ(GetPieceSpriteHeight(&t, 41, 5, v), bh);
    }
    // Texture sizes follow the chosen entry.
    int aw, ah;
    GetPieceAltGroupTextureSize(t.GetRecord(1, 0)->altGroup, &aw, &ah);
    EXPECT_EQ(GetPieceTextureWidth(&t, 1, 0, 2), aw);
    EXPECT_EQ(GetPieceTextureHeight(&t, 1, 0, 2), ah);
    EXPECT_EQ(GetPieceTextureWidth(&t, 41, 3, 1), GetPieceSpriteWidth(&t, 41, 3, 1));
    // Rail pieces of kind 0 take the picture of the turned piece.
    EXPECT_EQ(GetPieceU(&t, 6, 8, 1), t.GetRecord(6, 14)->u[0]);
    EXPECT_EQ(GetPieceV(&t, 6, 8, 1), t.GetRecord(6, 14)->v[0]);
    // Unturned, the piece reads its own record; only the turned view goes to record 14, and there
    // to the first slot.
    EXPECT_EQ(GetPieceU(&t, 6, 8, 0), t.GetRecord(6, 8)->u[0]);
}

TEST_F(PieceTypeTableTest, LightsAfterLoadAndSetUp)
{
    for (int i = 0; i < PIECE_LIGHT_RECORDS; i += 97) {
        // The running number splits into a low byte and the rest: 291 becomes (35, 1).
        const PieceLightRecord* l = t.GetLightRecord(i & 255, i >> 8);
        EXPECT_EQ(l->state, 0);
        EXPECT_EQ(l->intensity, 0xFF);
        EXPECT_EQ(l->eveningMinute, 0);
    }
    t.InitLightRecord(12, 34, 15, 1);
    const PieceTypeRecord* r = t.GetRecord(15, 1);
    const PieceLightRecord* l = t.GetLightRecord(12, 34);
    // Adding a day before the remainder keeps the difference right across midnight: a base of 1430
    // and a stored minute of 10 give 20, not -1420.
    EXPECT_LT((l->eveningMinute - r->eveningTime + 1440) % 1440, 60);
    EXPECT_LT((l->morningMinute - r->morningTime + 1440) % 1440, 120);
    EXPECT_LT(l->eveningMinute, 1440);
    EXPECT_LT(l->morningMinute, 1440);
    EXPECT_GE(l->fadeIn, r->fadeIn);
    EXPECT_LT(l->fadeIn, r->fadeIn + 30);
    t.ResetLightRecord(12, 34);
    // The pointer was taken before the reset, so this also shows that the record is changed in
    // place.
    EXPECT_EQ(l->eveningMinute, 0);
    EXPECT_EQ(l->intensity, 0xFF);
}

// The authored records keep the rules that placement, drawing and the
// lights rely on.
TEST_F(PieceTypeTableTest, AuthoredRecordsKeepTheRules)
{
    const PieceTypeRecord* recs = GetPieceTypeRecords();
    const char* const* alt = GetPieceAltGroupNames();
    int altCount = 0;
    std::set<std::string> altNames;
    while (alt[altCount]) altNames.insert(alt[altCount++]);
    EXPECT_EQ(altCount, 134);
    EXPECT_EQ(altNames.size(), 134u);
    // Groups 1 to 10 must not be night textures. At g = 10 the second condition is false, so group
    // 11 is left open.
    for (int g = 0; g <= 10; ++g) EXPECT_FALSE(IsPieceAltGroupNightTexture(g + 1) && g + 1 <= 10);

    std::vector<std::vector<std::pair<int, int>>> used(134);
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i) {
        const PieceTypeRecord& r = recs[i];
        std::string id = std::to_string(r.code) + "/" + std::to_string(r.subtype);
        EXPECT_GE(r.sizeX, 1) << id;
        EXPECT_GE(r.sizeY, 1) << id;
        EXPECT_GE(r.heightClass, 1) << id;
        EXPECT_LE(r.heightClass, 16) << id;
        EXPECT_EQ(r.textureGroup, -1) << id;
        EXPECT_EQ(r.reserved[0] | r.reserved[1], 0) << id;
        EXPECT_TRUE(r.variantKind == 0 || r.variantKind == 1 || r.variantKind == 2 || r.variantKind == 4) << id;
        EXPECT_NE(r.name[0], 0) << id;
        // One picture for every direction only for square footprints.
        if (r.variantKind == 1) {
            EXPECT_EQ(r.sizeX, r.sizeY) << id;
        }
        // Kind 0 only for rail pieces whose number turns with the view.
        if (r.variantKind == 0) {
            EXPECT_EQ(r.code, 6) << id;
            EXPECT_NE(RotatePieceCode(r.subtype, 1), r.subtype) << id;
            // The turned pieces share the texture.
            const PieceTypeRecord* turned = t.GetRecord(6, RotatePieceCode(r.subtype, 1));
            // Turned views take their coordinates from the turned record, and those only fit if
            // both records use the same texture.
            EXPECT_EQ(turned->altGroup, r.altGroup) << id;
        }
        // Every type has a main or an alternative group.
        bool main = false;
        for (int g = 0; GetPieceMainGroups()[g].names[0]; ++g)
            main |= GetPieceMainGroups()[g].code == r.code && GetPieceMainGroups()[g].subtype == r.subtype;
        // Comparing the two truth values for inequality demands exactly one of them: a type with
        // both groups fails just like a type with neither.
        EXPECT_TRUE(main != (r.altGroup >= 0)) << id;
        // Pictures: one column per footprint diagonal.
        for (int v = 0; v < 4; ++v) {
            int a = (v & 1) ? r.sizeY : r.sizeX, b = (v & 1) ? r.sizeX : r.sizeY;
            if (r.variantKind <= 1) a = r.sizeX, b = r.sizeY;
            // The red beacon is left out because its sprite sizes come from its texture at load.
            if (!(r.code == 41 && r.subtype == 5)) {
                // For a 5 by 2 footprint this is 38 * 4 + 64 + 26 = 242, and for its quarter turn
                // 38 + 64 + 26 * 4 = 206.
                EXPECT_EQ(r.spriteWidth[v], 38 * (a - 1) + 64 + 26 * (b - 1)) << id << " v" << v;
                EXPECT_GE(r.spriteHeight[v], 19 * a + 25 * b + 1) << id << " v" << v;
            }
        }
        // Lights: evening and morning minutes of the day, second pictures.
        if (r.flags & PIECE_FLAG_LIGHTS) {
            EXPECT_GE(r.eveningTime, 0) << id;
            EXPECT_LT(r.eveningTime, 1440) << id;
            EXPECT_GE(r.morningTime, 0) << id;
            EXPECT_LT(r.morningTime, 1440) << id;
            EXPECT_GT(r.fadeIn, 0) << id;
            if (r.altGroup >= 0) {
                EXPECT_GT(r.altGroup, 10) << id;
                // The evening picture is looked up one group on, so a night texture must directly
                // follow the group of a lit type.
                EXPECT_TRUE(IsPieceAltGroupNightTexture(r.altGroup + 1)) << id;
            }
        }
        if (r.altGroup >= 0) {
            EXPECT_FALSE(IsPieceAltGroupNightTexture(r.altGroup)) << id;
            int tw, th;
            GetPieceAltGroupTextureSize(r.altGroup, &tw, &th);
            for (int v = 0; v < 4; ++v) {
                // Coordinates are stored as fractions of the texture; adding a half rounds to the
                // nearest pixel, where plain truncation could land one short.
                int x = int(r.u[v] * tw + 0.5f), y = int(r.v[v] * th + 0.5f);
                EXPECT_GE(x, 2) << id;
                EXPECT_GE(y, 2) << id;
                // Two pixels stay free at the left, top and right of each picture, while the
                // bottom may touch the texture's edge.
                EXPECT_LE(x + r.spriteWidth[v] + 2, tw) << id;
                EXPECT_LE(y + r.spriteHeight[v], th) << id;
            }
        }
    }
    // Flag bits as the type list gives them.
    EXPECT_TRUE(GetPieceFlags(&t, 23, 2) & PIECE_FLAG_LARGE);
    EXPECT_TRUE(GetPieceFlags(&t, 34, 2) & PIECE_FLAG_LARGE);
    EXPECT_TRUE(GetPieceFlags(&t, 19, 4) & PIECE_FLAG_ENV_ENTRY);
    EXPECT_TRUE(GetPieceFlags(&t, 6, 35) & PIECE_FLAG_SHARED_TRACK);
    EXPECT_TRUE(GetPieceFlags(&t, 1, 3) & PIECE_FLAG_SLOPE_OK);
    EXPECT_TRUE(GetPieceFlags(&t, 28, 0) & PIECE_FLAG_WATERSIDE);
    EXPECT_TRUE(GetPieceFlags(&t, 44, 0) & PIECE_FLAG_WATER_WORK);
    int large = 0;
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i) large += (recs[i].flags & PIECE_FLAG_LARGE) ? 1 : 0;
    // The exact count catches a flag set on one type too many as well as one lost.
    EXPECT_EQ(large, 5);
}

// Factory heads fit the complex layouts: head building plus pile area.
TEST_F(PieceTypeTableTest, ComplexHeadsFitTheirLayouts)
{
    // The product accepts either 1 by 2 or 2 by 1.
    EXPECT_EQ(GetPieceSizeX(&t, 36, 0, 0) * GetPieceSizeY(&t, 36, 0, 0), 2);
    EXPECT_EQ(GetPieceSizeX(&t, 36, 1, 0), 3);
    EXPECT_EQ(GetPieceSizeY(&t, 36, 1, 0), 2);
    EXPECT_EQ(GetPieceSizeX(&t, 36, 2, 0), 4);
    EXPECT_EQ(GetPieceSizeY(&t, 36, 2, 0), 2);
    // Subtypes 13, 14 and 15 are 2, 3 and 4 cells long.
    for (int s = 13; s <= 15; ++s) EXPECT_EQ(GetPieceSizeX(&t, 40, s, 0), s - 11);
    for (int s = 3; s <= 15; ++s) EXPECT_EQ(GetPieceSizeX(&t, 36, s, 0), 1);
    for (int s = 0; s <= 4; ++s) {
        EXPECT_EQ(GetPieceSizeX(&t, 5, s, 0), 5);
        EXPECT_EQ(GetPieceSizeY(&t, 5, s, 0), s + 2);
    }
}

}  // namespace
