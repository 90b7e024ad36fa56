/*
 * Checks edits of the land's corner heights: raising and lowering corners by EditLand, setting a
 * cell's four corners by SetCellCorners, and undoing both. An edit spreads to neighbouring corners
 * to keep the step limit, derives the touched cells again, enters the history and reports the
 * changed cells through the refreshAmbientTerrain hook. A refused edit must do none of this. The
 * tests compare the land's whole saved section before and after, so a stray change in a corner or
 * a cell record is noticed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "world/land.h"
#include "world/world_hooks.h"

namespace {

// Turns the land into its saved bytes, cell records and corner heights together, so that two
// states can be compared with one equality.
std::vector<uint8_t> Section(const CLand& land)
{
    std::vector<uint8_t> out;
    land.WriteLandSection(out);
    return out;
}

// Builds the land by loading a section image: the cell records come first as zeros, and the corner
// heights after them are filled with the one height.
std::unique_ptr<CLand> FlatLand(uint8_t height = 8)
{
    auto land = std::make_unique<CLand>();
    std::vector<uint8_t> image(LAND_SECTION_SIZE, 0);
    std::fill(image.begin() + LAND_CELLS_SIZE, image.end(), height);
    // EXPECT is needed here because a fatal ASSERT can only be used in a function that returns
    // void.
    EXPECT_TRUE(land->LoadLandSection(image.data(), image.size()));
    return land;
}

// No two neighbouring corners differ by more than the step limit.
void ExpectSmooth(const CLandGrid& g)
{
    for (int y = 0; y < LAND_CORNERS; ++y)
        for (int x = 0; x + 1 < LAND_CORNERS; ++x) {
            // The loop runs along the rows, and the second check swaps the two indices, so the
            // same pass also covers the neighbours along the columns.
            ASSERT_LE(std::abs(g.Height(x, y) - g.Height(x + 1, y)), LAND_EDIT_MAX_STEP) << x << "," << y;
            ASSERT_LE(std::abs(g.Height(y, x) - g.Height(y, x + 1)), LAND_EDIT_MAX_STEP) << y << "," << x;
        }
}

// A check returns non-zero to allow an edit to touch the cell. This one allows all cells but (40,
// 40).
BOOL RefuseCell40(CLand*, int x, int y) { return !(x == 40 && y == 40); }

}  // namespace

// Points lie half a cell apart, so a corner is half the point, with odd numbers rounded up: 1
// gives 1 and 511 gives 256. The rotation then turns the corner within 0 to 256. Point (20, 30) is
// corner (10, 15), which becomes (256 - 15, 10) = (241, 10) in rotation 1 and (246, 241) in
// rotation 2.
TEST(LandEdit, PointsNameCornersInEveryRotation)
{
    const struct {
        int px, py, rotation, cx, cy;
    } cases[] = {
        {0, 0, 0, 0, 0},       {1, 0, 0, 1, 0},       {1, 1, 0, 1, 1},     {0, 1, 0, 0, 1},
        {20, 30, 0, 10, 15},   {512, 512, 0, 256, 256}, {511, 0, 0, 256, 0},
        {20, 30, 2, 246, 241}, {20, 30, 1, 241, 10},  {20, 30, 3, 15, 246},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        ASSERT_TRUE(LandEditPointCorner(c.px, c.py, c.rotation, &x, &y));
        EXPECT_EQ(x, c.cx) << c.px << "," << c.py << " r" << c.rotation;
        EXPECT_EQ(y, c.cy) << c.px << "," << c.py << " r" << c.rotation;
    }
    int x, y;
    // Valid points run from 0 to 512, so 513 is the first one past the edge.
    EXPECT_FALSE(LandEditPointCorner(513, 0, 0, &x, &y));
    EXPECT_FALSE(LandEditPointCorner(0, -2, 0, &x, &y));
}

TEST(LandEdit, RaiseSpreadsDerivesCellsAndUndoes)
{
    auto land = FlatLand();
    const std::vector<uint8_t> flat = Section(*land);
    const int point[2] = {100, 100};  // corner (50, 50)
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(land->EditLand(point, 1, +1, 0));
    // A reference to the live grid, so the checks after the undo read the new heights through it.
    const CLandGrid& g = land->m_Grid;
    // A cone: each corner at most 8 below its neighbour towards the peak.
    EXPECT_EQ(g.Height(50, 50), 28);
    EXPECT_EQ(g.Height(51, 50), 20);
    EXPECT_EQ(g.Height(52, 50), 12);
    EXPECT_EQ(g.Height(53, 50), 8);
    EXPECT_EQ(g.Height(51, 51), 12);
    EXPECT_EQ(g.Height(50, 48), 12);
    ExpectSmooth(g);
    // The cells round the peak are derived again.
    EXPECT_EQ(g.Cell(50, 50)[LC_SLOPED], 1);
    EXPECT_EQ(g.Cell(50, 50)[LC_HIGHEST], 0);
    // Corners count round the cell: 0 at (x, y), 1 at (x + 1, y), 2 at (x + 1, y + 1) and 3 at (x,
    // y + 1). The peak is therefore corner 2 of cell (49, 49) and corner 0 of cell (50, 50).
    EXPECT_EQ(g.Cell(49, 49)[LC_HIGHEST], 2);
    // The level is the lowest corner divided by 4. The corners here are 28, 20, 12 and 20, so it
    // is 12 / 4 = 3.
    EXPECT_EQ(g.Cell(50, 50)[LC_LEVEL], 3);
    EXPECT_EQ(g.Cell(52, 52)[LC_LEVEL], 2);
    EXPECT_EQ(land->m_History.Count(), LAND_EDIT_HISTORY);  // the oldest edits dropped out

    for (int i = 0; i < LAND_EDIT_HISTORY; ++i)
        ASSERT_TRUE(land->UndoLandEdit());
    EXPECT_FALSE(land->UndoLandEdit());
    // The history holds 16 edits, so of the twenty raises four remain: 8 + 4 = 12. The neighbours
    // would need just 4 and are back at 8.
    EXPECT_EQ(g.Height(50, 50), 12);  // the four oldest raises cannot be undone
    EXPECT_EQ(g.Height(51, 50), 8);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(land->EditLand(point, 1, -1, 0));
    EXPECT_EQ(Section(*land), flat);
}

TEST(LandEdit, LowerSpreadsDownwards)
{
    auto land = FlatLand(30);
    const int point[2] = {101, 100};  // corner (51, 50)
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(land->EditLand(point, 1, -1, 0));
    const CLandGrid& g = land->m_Grid;
    // Twelve steps down from 30 give 18. The neighbour may be at most 8 higher, 26, and the next
    // one would be allowed 34, so it keeps its 30.
    EXPECT_EQ(g.Height(51, 50), 18);
    EXPECT_EQ(g.Height(50, 50), 26);
    EXPECT_EQ(g.Height(49, 50), 30);
    EXPECT_EQ(g.Cell(50, 50)[LC_LEVEL], 4);
    EXPECT_EQ(g.Cell(50, 50)[LC_LOWEST], 1);
    ExpectSmooth(g);
}

TEST(LandEdit, RefusedEditsLeaveTheLandUnchanged)
{
    auto land = FlatLand();
    land->m_Grid.Cell(10, 10)[LC_EDIT_MARK] = 1;
    land->m_Grid.Height(200, 200) = 0;
    land->m_Grid.Height(100, 100) = LAND_MAX_CORNER_HEIGHT;
    land->m_Grid.Height(101, 100) = LAND_MAX_CORNER_HEIGHT - 8;
    land->m_Grid.DeriveAllCells();
    // The mark is set again after DeriveAllCells, so it stands whatever the derivation writes into
    // the cells.
    land->m_Grid.Cell(10, 10)[LC_EDIT_MARK] = 1;
    land->m_pfnEditCheck = RefuseCell40;
    const std::vector<uint8_t> before = Section(*land);
    const struct {
        const char* name;
        // Holds up to two points as x, y pairs, and count tells how many are used. In the first
        // case the second point, corner (30, 30), is free, yet the marked cell refuses the edit as
        // a whole.
        int points[4];
        int count, delta;
    } cases[] = {
        {"edit-marked cell", {20, 20, 60, 60}, 2, +1},
        {"below height 0", {400, 400, 0, 0}, 1, -1},
        {"above height 63", {200, 200, 0, 0}, 1, +1},
        {"refused by the check", {80, 80, 0, 0}, 1, +1},
        {"point off the grid", {600, 0, 0, 0}, 1, +1},
        {"no step", {60, 60, 0, 0}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(land->EditLand(c.points, c.count, c.delta, 0));
        EXPECT_EQ(Section(*land), before);
    }
    // An edit away from the refused cell passes the check.
    const int next[2] = {202, 200};
    EXPECT_TRUE(land->EditLand(next, 1, +1, 0));
    // Corner (101, 100) goes from 8 below the limit to 7 below it, still within a step of its
    // neighbour at the top.
    EXPECT_EQ(land->m_Grid.Height(101, 100), LAND_MAX_CORNER_HEIGHT - 7);
    // The refused attempts above left no entry in the history.
    EXPECT_EQ(land->m_History.Count(), 1);
}

TEST(LandEdit, EditsAndUndoesTellTheTerrainFollowersTheChangedCells)
{
    auto land = FlatLand();
    // Static because the hook's lambda captures nothing and can reach only such a variable. It
    // keeps its contents between runs, hence the clear below.
    static std::vector<std::array<int, 4>> told;
    told.clear();
    GetWorldHooks().refreshAmbientTerrain = [](int x, int y, int w, int h) { told.push_back({x, y, w, h}); };
    const int point[2] = {100, 100};  // corner (50, 50): the four cells round it
    ASSERT_TRUE(land->EditLand(point, 1, +1, 0));
    ASSERT_TRUE(land->UndoLandEdit());
    // The hook is taken out before the first ASSERT on the results, since a failure there would
    // leave the test with the hook still installed.
    GetWorldHooks().refreshAmbientTerrain = nullptr;
    ASSERT_EQ(told.size(), 2u);
    // The rectangle is x, y, width and height: corner (50, 50) belongs to the cells 49 and 50 on
    // both axes.
    EXPECT_EQ(told[0], (std::array<int, 4>{49, 49, 2, 2}));
    EXPECT_EQ(told[1], (std::array<int, 4>{49, 49, 2, 2}));
}

TEST(LandEdit, SettingACellsCornersIsOneEditTheFollowersHearOf)
{
    auto land = FlatLand();
    const std::vector<uint8_t> flat = Section(*land);
    static std::vector<std::array<int, 4>> told;
    told.clear();
    GetWorldHooks().refreshAmbientTerrain = [](int x, int y, int w, int h) { told.push_back({x, y, w, h}); };
    // The heights go round the cell from (x, y) as in the corner order above. 16 is just 8 over
    // the flat land, so the step limit holds and no further corner has to move.
    const BYTE ramp[4] = {12, 16, 16, 12};
    const BOOL set = land->SetCellCorners(50, 60, ramp, nullptr);
    const BOOL corner = land->SetCellCorners(0, 0, ramp, nullptr);
    // Setting the heights a corner already has succeeds, but neither reports a change nor enters
    // the history, which the two undos and the four reports below bear out.
    const BOOL same = land->SetCellCorners(0, 0, ramp, nullptr);  // nothing changes
    const BOOL undone = land->UndoLandEdit() && land->UndoLandEdit();
    GetWorldHooks().refreshAmbientTerrain = nullptr;
    ASSERT_TRUE(set);
    ASSERT_TRUE(corner);
    EXPECT_TRUE(same);
    ASSERT_TRUE(undone);
    EXPECT_FALSE(land->UndoLandEdit()) << "the unchanged cell left no edit behind";
    EXPECT_EQ(Section(*land), flat);
    // The cells sharing a corner, clipped at the map's edge, for each edit
    // and each undo.
    const std::vector<std::array<int, 4>> expected = {
        {49, 59, 3, 3}, {0, 0, 2, 2}, {0, 0, 2, 2}, {49, 59, 3, 3}};
    // The undos come back in reverse order, so the corner cell is reported before (50, 60). A
    // cell's four corners touch a 3 x 3 block, from 49 to 51 and 59 to 61, which shrinks to 2 x 2
    // at (0, 0).
    EXPECT_EQ(told, expected);

    ASSERT_TRUE(land->SetCellCorners(50, 60, ramp, nullptr));
    const CLandGrid& g = land->m_Grid;
    EXPECT_EQ(g.Height(50, 60), 12);
    EXPECT_EQ(g.Height(51, 60), 16);
    EXPECT_EQ(g.Height(51, 61), 16);
    EXPECT_EQ(g.Height(50, 61), 12);
    EXPECT_EQ(g.Cell(50, 60)[LC_LEVEL], 3);
    EXPECT_EQ(g.Cell(50, 60)[LC_SLOPED], 1);
    EXPECT_EQ(g.Cell(49, 60)[LC_SLOPED], 1) << "the neighbour shares two corners";
    EXPECT_EQ(g.Cell(52, 62)[LC_SLOPED], 0);
}

TEST(LandEdit, RefusedCellCornersLeaveTheLandUnchanged)
{
    auto land = FlatLand();
    // Cell (71, 61) shares a single corner with (70, 60), and its mark must still refuse that
    // edit.
    land->m_Grid.Cell(71, 61)[LC_EDIT_MARK] = 1;
    land->m_pfnEditCheck = RefuseCell40;
    const std::vector<uint8_t> before = Section(*land);
    static std::vector<std::array<int, 4>> told;
    told.clear();
    GetWorldHooks().refreshAmbientTerrain = [](int x, int y, int w, int h) { told.push_back({x, y, w, h}); };
    const auto refuseAll = [](CLand*, int, int) -> BOOL { return FALSE; };
    const BYTE ramp[4] = {12, 16, 16, 12};
    const BYTE tooHigh[4] = {12, LAND_MAX_CORNER_HEIGHT + 1, 16, 12};
    const struct {
        const char* name;
        int x, y;
        const BYTE* heights;
        // The caller's check comes on top of the land's own m_pfnEditCheck. Passing null leaves
        // the land's in force, as the case at (41, 39) shows, whose block of neighbours includes
        // (40, 40).
        LandEditCheckFn check;
    } cases[] = {
        {"cell off the map", 256, 0, ramp, nullptr},
        {"cell left of the map", -1, 5, ramp, nullptr},
        {"height above the top", 20, 20, tooHigh, nullptr},
        {"edit mark on a neighbour", 70, 60, ramp, nullptr},
        {"neighbour refused by the land's check", 41, 39, ramp, nullptr},
        {"refused by the caller's check", 100, 100, ramp, refuseAll},
        {"no heights", 100, 100, nullptr, nullptr},
    };
    std::vector<BOOL> results;
    for (const auto& c : cases) {
        // The results are collected first and judged once the hook is gone.
        results.push_back(land->SetCellCorners(c.x, c.y, c.heights, c.check));
        EXPECT_EQ(Section(*land), before) << c.name;
    }
    GetWorldHooks().refreshAmbientTerrain = nullptr;
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_FALSE(results[i]) << cases[i].name;
    EXPECT_TRUE(told.empty());
    // With no edit accepted there is nothing in the history to undo.
    EXPECT_FALSE(land->UndoLandEdit());
}
