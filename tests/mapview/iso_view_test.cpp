/*
 * Tests the isometric view's draw lists and the arithmetic that places cells, levels and piece
 * sprites on the screen page. The list tests run on a fresh, initialised view: they file nodes by
 * level and cell, then read each list from its head while checking the links in both directions.
 * The nodes belong to the tests and the view links them by address, so a node has to stay where it
 * is while it is filed. Filing and removal take x before y, while the head queries take y before
 * x. The rest compares screen tables, zoomed projection, sprite origins and part rotation with
 * values worked out by hand.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "mapview/iso_view.h"

namespace {

class IsoViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<CIsoView>();
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on with
        // a view that failed to initialise.
        ASSERT_TRUE(view->Init());
    }

    // The list of a cell read forwards, checking every back link on the way.
    std::vector<const CIsoDrawNode*> List(int level, int x, int y)
    {
        std::vector<const CIsoDrawNode*> out;
        const CIsoDrawNode* prev = nullptr;
        for (const CIsoDrawNode* n = view->GetHead(level, y, x); n; n = n->m_pNext) {
            EXPECT_EQ(n->m_pPrev, prev) << "back link broken";
            out.push_back(n);
            prev = n;
            // A damaged list may loop back on itself; stopping after 101 nodes turns that into a
            // failed comparison instead of an endless test.
            if (out.size() > 100)
                break;
        }
        return out;
    }

    // The node is returned by value, which is fine only because it is not linked yet.
    static CIsoDrawNode Node(float depth)
    {
        CIsoDrawNode n;
        n.m_fDepth = depth;
        return n;
    }

    // Pages of the list heads that hold memory (counted before any read,
    // since a read maps the page it reads).
    size_t ResidentHeadPages() const
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = size_t(ISO_HEAD_COUNT) * sizeof(CIsoDrawNode*);
        // mincore fills one byte for each page, so a last page used only in part needs its own
        // byte and the count is rounded up.
        std::vector<unsigned char> in((bytes + page - 1) / page);
        // The call fails unless the address lies on a page boundary, so the head array must start
        // on one.
        EXPECT_EQ(mincore(view->m_ppHeads, bytes, in.data()), 0);
        size_t resident = 0;
        // Only the lowest bit of each byte tells whether the page is resident.
        for (unsigned char c : in)
            resident += c & 1;
        return resident;
    }

    // The view outlives the nodes, which are locals of the test bodies, so its teardown must not
    // follow lists that still hold them.
    std::unique_ptr<CIsoView> view;
};

}  // namespace

TEST_F(IsoViewTest, InsertKeepsDepthOrderAndPutsTiesLast)
{
    // By depth b (3) comes before a (5), and c (5) goes behind a because a was filed first. Later
    // d (1) becomes the head and e (4) lands between b and a.
    CIsoDrawNode a = Node(5), b = Node(3), c = Node(5), d = Node(1), e = Node(4);
    view->InsertNode(2, &a, 10, 20);
    view->InsertNode(2, &b, 10, 20);
    view->InsertNode(2, &c, 10, 20);
    EXPECT_EQ(List(2, 10, 20), (std::vector<const CIsoDrawNode*>{&b, &a, &c}));
    view->InsertNode(2, &d, 10, 20);  // new head
    view->InsertNode(2, &e, 10, 20);  // inside
    EXPECT_EQ(List(2, 10, 20), (std::vector<const CIsoDrawNode*>{&d, &b, &e, &a, &c}));
    // The cell was filed as x 10, y 20 and is asked for as y 20, x 10. The swapped pair below must
    // find nothing, which catches mixed-up axes.
    EXPECT_EQ(view->HasDrawNodes(2, 20, 10), 1);
    EXPECT_EQ(view->HasDrawNodes(2, 10, 20), 0);
    EXPECT_EQ(view->HasDrawNodes(3, 20, 10), 0);
}

TEST_F(IsoViewTest, RemoveFromHeadMiddleAndTail)
{
    CIsoDrawNode n[4] = {Node(1), Node(2), Node(3), Node(4)};
    for (auto& node : n)
        view->InsertNode(0, &node, 0, 0);
    // The removals take a middle node, the head, the tail and at last the only node left, so each
    // way of mending the neighbours and the head is used.
    view->RemoveNode(0, 0, 0, &n[1]);
    EXPECT_EQ(List(0, 0, 0), (std::vector<const CIsoDrawNode*>{&n[0], &n[2], &n[3]}));
    view->RemoveNode(0, 0, 0, &n[0]);
    EXPECT_EQ(List(0, 0, 0), (std::vector<const CIsoDrawNode*>{&n[2], &n[3]}));
    view->RemoveNode(0, 0, 0, &n[3]);
    EXPECT_EQ(List(0, 0, 0), (std::vector<const CIsoDrawNode*>{&n[2]}));
    view->RemoveNode(0, 0, 0, &n[2]);
    EXPECT_TRUE(List(0, 0, 0).empty());
    for (auto& node : n) {
        EXPECT_EQ(node.m_pPrev, nullptr);
        EXPECT_EQ(node.m_pNext, nullptr);
    }
}

TEST_F(IsoViewTest, RemovingAnUnlistedNodeLeavesListsIntact)
{
    CIsoDrawNode a = Node(1), b = Node(2);
    view->InsertNode(1, &a, 5, 5);
    view->InsertNode(1, &b, 5, 5);
    // It has the same depth as a, so a removal that matched by depth instead of by node would take
    // a out.
    CIsoDrawNode loose = Node(1);
    view->RemoveNode(1, 5, 5, &loose);
    EXPECT_EQ(List(1, 5, 5), (std::vector<const CIsoDrawNode*>{&a, &b}));
    EXPECT_EQ(loose.m_pPrev, nullptr);
    EXPECT_EQ(loose.m_pNext, nullptr);
}

// A node filed in one cell and removed through another: it leaves the list it
// is really in, which stays whole, and the named list is not touched.
TEST_F(IsoViewTest, RemovingThroughTheWrongCellKeepsBothListsWhole)
{
    CIsoDrawNode a = Node(1), b = Node(2), c = Node(3);
    CIsoDrawNode other1 = Node(1), other2 = Node(2);
    for (CIsoDrawNode* n : {&a, &b, &c})
        view->InsertNode(4, n, 100, 50);
    view->InsertNode(4, &other1, 101, 50);
    view->InsertNode(4, &other2, 101, 50);

    view->RemoveNode(4, 101, 50, &b);  // middle of the other list
    EXPECT_EQ(List(4, 100, 50), (std::vector<const CIsoDrawNode*>{&a, &c}));
    EXPECT_EQ(List(4, 101, 50), (std::vector<const CIsoDrawNode*>{&other1, &other2}));
    EXPECT_EQ(b.m_pPrev, nullptr);
    EXPECT_EQ(b.m_pNext, nullptr);

    // With no node before it, a can only be unlinked by moving the head of its real cell on to c,
    // although the call names another cell.
    view->RemoveNode(4, 101, 50, &a);  // head of the other list
    EXPECT_EQ(List(4, 100, 50), (std::vector<const CIsoDrawNode*>{&c}));
    EXPECT_EQ(List(4, 101, 50), (std::vector<const CIsoDrawNode*>{&other1, &other2}));

    // Re-filing the removed node elsewhere cannot reach the old list.
    view->InsertNode(4, &a, 101, 50);
    EXPECT_EQ(List(4, 100, 50), (std::vector<const CIsoDrawNode*>{&c}));
    // The depths of a and other1 are both 1, so a follows other1 and stays ahead of other2 (2).
    EXPECT_EQ(List(4, 101, 50), (std::vector<const CIsoDrawNode*>{&other1, &a, &other2}));
}

TEST_F(IsoViewTest, NodesLeftOverFromClearedListsDoNotCorruptNewLists)
{
    // The clear leaves the nodes' own links as they were: b still points to a and c, and c, the
    // old tail, still points back to b. List therefore also proves that c's back link was replaced
    // by one to d.
    CIsoDrawNode a = Node(1), b = Node(2), c = Node(3);
    for (CIsoDrawNode* n : {&a, &b, &c})
        view->InsertNode(0, n, 7, 7);
    view->ClearDrawLists();
    EXPECT_TRUE(List(0, 7, 7).empty());
    CIsoDrawNode d = Node(0);
    view->InsertNode(0, &d, 8, 8);
    view->RemoveNode(0, 8, 8, &b);  // stale links: only the node is reset
    EXPECT_EQ(List(0, 8, 8), (std::vector<const CIsoDrawNode*>{&d}));
    view->InsertNode(0, &c, 8, 8);  // stale next link of c must not be kept
    EXPECT_EQ(List(0, 8, 8), (std::vector<const CIsoDrawNode*>{&d, &c}));
}

// The heads take memory only for the pages of the cells that held nodes,
// and a clear empties the lists by giving those pages back.
TEST_F(IsoViewTest, HeadsHoldMemoryOnlyForCellsThatHeldNodesUntilCleared)
{
    EXPECT_EQ(ResidentHeadPages(), 0u) << "the heads of a new view hold memory";
    const struct {
        int level, x, y;
    } cells[] = {{0, 0, 0}, {0, 255, 255}, {5, 128, 64}, {15, 255, 0}, {15, 0, 255}};
    CIsoDrawNode nodes[std::size(cells)];
    for (size_t i = 0; i < std::size(cells); ++i) {
        nodes[i] = Node(float(i));
        view->InsertNode(cells[i].level, &nodes[i], cells[i].x, cells[i].y);
    }
    // Five heads touch at most five pages, or fewer where cells share one. The count has to come
    // before anything reads the heads.
    const size_t written = ResidentHeadPages();
    EXPECT_GE(written, 1u);
    EXPECT_LE(written, std::size(cells));
    view->ClearDrawLists();
    EXPECT_EQ(ResidentHeadPages(), 0u) << "a clear kept the pages written";
    // These reads come after the count above because they may map pages again.
    for (const auto& c : cells)
        EXPECT_EQ(view->GetHead(c.level, c.y, c.x), nullptr) << c.level << "," << c.x << "," << c.y;
    // Pages given back must be usable again: a new insert finds an empty list and becomes its
    // head.
    CIsoDrawNode again = Node(1);
    view->InsertNode(5, &again, 128, 64);
    EXPECT_EQ(List(5, 128, 64), (std::vector<const CIsoDrawNode*>{&again}));
}

TEST_F(IsoViewTest, OutOfRangeCellsAndNullNodesAreIgnored)
{
    CIsoDrawNode a = Node(1);
    struct Cell {
        int level, x, y;
    };
    // Each cell is one step outside the valid ranges, 0 to 255 for x and y and 0 to 15 for the
    // level.
    for (Cell c : {Cell{0, 256, 0}, Cell{0, 0, -1}, Cell{16, 0, 0}, Cell{-1, 0, 0}}) {
        view->InsertNode(c.level, &a, c.x, c.y);
        EXPECT_EQ(a.m_pPrev, nullptr);
        EXPECT_EQ(a.m_pNext, nullptr);
        EXPECT_EQ(view->GetHeadSlot(c.level, c.y, c.x), nullptr);
    }
    view->InsertNode(0, nullptr, 0, 0);
    view->RemoveNode(0, 0, 0, nullptr);
    EXPECT_EQ(view->GetHead(0, 0, 0), nullptr);
    view->InsertNode(15, &a, 255, 255);
    // Unlike a wrong cell inside the map, a cell outside the ranges makes the removal do nothing,
    // so the node stays listed at level 15.
    view->RemoveNode(16, 255, 255, &a);
    EXPECT_EQ(view->GetHead(15, 255, 255), &a);
}

TEST_F(IsoViewTest, ScreenTablesAndLevelHeights)
{
    // The tables are indexed by rotation, y, x. In rotation 0 the page point is (38x - 25y + 6374,
    // 19x + 25y), so y 255, x 0 gives (-1, 6375).
    struct Entry {
        int rotation, y, x;
        int sx, sy;
    };
    // Corner values of the page and a few inner cells by the formulas.
    const Entry entries[] = {
        {0, 255, 0, -1, 6375},         {1, 0, 255, 6375, -1},        {3, 0, 0, 16065, 4844},
        {0, 0, 0, 6374, 0},            {0, 0, 255, 16064, 4845},     {2, 255, 255, 9690 - 38 * 255 + 25 * 255, 11219 - 25 * 255 - 19 * 255},
        {1, 10, 20, 25 * 20 + 38 * 10, 19 * 10 - 25 * 20 + 6374},     {3, 7, 9, -25 * 9 - 38 * 7 + 16065, 25 * 9 - 19 * 7 + 4844},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(g_IsoScreenX[e.rotation][e.y][e.x], e.sx) << e.rotation << " " << e.y << " " << e.x;
        EXPECT_EQ(g_IsoScreenY[e.rotation][e.y][e.x], e.sy) << e.rotation << " " << e.y << " " << e.x;
        EXPECT_EQ(GetIsoScreenX(e.rotation, e.y, e.x), e.sx);
        EXPECT_EQ(GetIsoScreenY(e.rotation, e.y, e.x), e.sy);
    }
    // Spans over the whole map.
    for (int r = 0; r < 4; ++r) {
        int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                minX = std::min(minX, g_IsoScreenX[r][y][x]);
                maxX = std::max(maxX, g_IsoScreenX[r][y][x]);
                minY = std::min(minY, g_IsoScreenY[r][y][x]);
                maxY = std::max(maxY, g_IsoScreenY[r][y][x]);
            }
        // Each rotation spans 16065 by 11220 pixels, but rotation 0 lies one pixel further left
        // and one lower than the others.
        EXPECT_EQ(minX, r == 0 ? -1 : 0) << r;
        EXPECT_EQ(maxX, r == 0 ? 16064 : 16065) << r;
        EXPECT_EQ(minY, r == 0 ? 0 : -1) << r;
        EXPECT_EQ(maxY, r == 0 ? 11220 : 11219) << r;
    }
    EXPECT_EQ(GetIsoLevelHeight(-2), -66);
    EXPECT_EQ(GetIsoLevelHeight(0), 0);
    EXPECT_EQ(GetIsoLevelHeight(15), 495);
    EXPECT_EQ(GetIsoLevelHeight(16), 528);  // beyond the table, not past its end
    // Rotations run from 0 to 3; any other yields 0 here instead of a table read.
    EXPECT_EQ(CalcIsoScreenX(4, 1, 1), 0);
}

TEST_F(IsoViewTest, ProjectionScalesEveryTermWithTheZoom)
{
    view->SetZoom(0.5f);
    EXPECT_EQ(view->ProjectX(0, 10, 20), (38 * 10 - 25 * 20 + 6374) / 2);
    EXPECT_EQ(view->ProjectY(3, 10, 20), static_cast<int>((25 * 10 - 19 * 20 + 4844) * 0.5f));
    // Fractions of a cell count before the cut to whole pixels: 0.5 * 6386.75 is 3193.375, giving
    // 3193.
    EXPECT_EQ(view->ProjectX(0, 0.5f, 0.25f), static_cast<int>(0.5f * (19.0f - 6.25f + 6374.0f)));
    EXPECT_EQ(view->ProjectX(-1, 10, 20), 0);
    EXPECT_EQ(view->GetZoomedLevelHeight(3), 49);  // 3 * 0.5 * 33 = 49.5
    view->SetRotation(3);
    EXPECT_EQ(view->GetRelativeRotation(2), 1);
    // The view's rotation is added and the sum wrapped into 0 to 3: 2 + 3 gives 1, and -5 + 3 = -2
    // gives 2, where a plain remainder would stay negative.
    EXPECT_EQ(view->GetRelativeRotation(-5), 2);
}

TEST(IsoSprite, OriginOfAOneCellPieceIsItsTablePosition)
{
    CIsoView view;
    ASSERT_TRUE(view.Init());
    int sx, sy;
    // A sprite height of 45 needs no shift, so the origin is the table point itself, (2270, 6384).
    GetPieceSpriteOrigin(1, 30, 40, 0, 1, 1, 45, 1.0f, &sx, &sy);
    EXPECT_EQ(sx, g_IsoScreenX[1][40][30]);
    EXPECT_EQ(sy, g_IsoScreenY[1][40][30]);
    // Size b along the left edge in odd rotations; the level lifts by 33.
    GetPieceSpriteOrigin(1, 30, 40, 2, 1, 3, 128, 1.0f, &sx, &sy);
    // Size 3 moves the origin left by (3 - 1) * 38 = 76. Vertically, 128 - 45 = 83 comes from the
    // sprite height and 2 * 33 = 66 from the level.
    EXPECT_EQ(sx, g_IsoScreenX[1][40][30] - 76);
    EXPECT_EQ(sy, g_IsoScreenY[1][40][30] - 83 - 66);
    GetPieceSpriteOrigin(0, 30, 40, 2, 1, 3, 128, 1.0f, &sx, &sy);
    EXPECT_EQ(sx, g_IsoScreenX[0][40][30]);
}

TEST(IsoSprite, PartRotationInAFootprint)
{
    struct Case {
        int rotation, x, y, sx, sy, rx, ry;
    };
    // The sizes are those of the unturned footprint. Rotation 1 maps (x, y) to (sy - 1 - y, x), so
    // (1, 2) in 3 by 4 becomes (1, 1); rotation 3 maps it to (y, sx - 1 - x), giving (2, 1). In
    // the one-cell-wide footprints, using the wrong size would give 2 instead of 0.
    const Case cases[] = {
        {0, 1, 2, 3, 4, 1, 2}, {1, 1, 2, 3, 4, 1, 1}, {2, 1, 2, 3, 4, 1, 1},
        {3, 1, 2, 3, 4, 2, 1}, {1, 0, 0, 3, 1, 0, 0}, {3, 0, 0, 1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RotatePartX(c.rotation, c.x, c.y, c.sx, c.sy), c.rx) << c.rotation;
        EXPECT_EQ(RotatePartY(c.rotation, c.x, c.y, c.sx, c.sy), c.ry) << c.rotation;
    }
}
