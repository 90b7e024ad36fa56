// Piece previews: a multi-cell piece's preview against the map's drawing of
// the same piece, the sprites the drawers draw and in which order (through
// a recording device), the complex anchors a preview leaves, the highlight
// colours, and the elevated-station supports: their cells, the map mode's
// site checks and the placement mode's writing of the cell map.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/engine.h"
#include "graphics/draw2d.h"
#include "datagen/city_scene.h"
#include "map_view_fixture.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "mapview/piece_preview_internal.h"
#include "mapview/piece_previews.h"
#include "recording_device.h"
#include "support/put_back.h"
#include "world/cell_map.h"
#include "world/piece_type_table.h"

namespace {

class PiecePreviewTest : public SceneDeviceTest {
protected:
    static constexpr int kW = 320, kH = 240;

    void SetUp() override
    {
        savedAnchors[0] = g_PortAnchor;
        savedAnchors[1] = g_FactoryAnchor;
        savedAnchors[2] = g_AirportAnchor;
        OpenDevice(kW, kH);
        ASSERT_TRUE(city.Create(kW, kH)) << "the piece textures of the data tree are needed";
    }

    void TearDown() override
    {
        wrapper.m_pDevice = dev;
        city.Release();
        CloseDevice();
        g_PortAnchor = savedAnchors[0];
        g_FactoryAnchor = savedAnchors[1];
        g_AirportAnchor = savedAnchors[2];
    }

    // What `draw` draws, recorded instead of drawn.
    std::vector<RecordedDraw> Record(const std::function<void()>& draw)
    {
        recorder.Clear();
        wrapper.m_pDevice = &recorder;
        draw();
        wrapper.m_pDevice = dev;
        return recorder.draws;
    }

    // What tells one sprite from another: its texture and the texture
    // corner and size of its quad, as the preview's sprite drawing draws
    // (code, subtype) in that direction and at that scale.
    struct Signature {
        IDirect3DBaseTexture9* texture;
        float u, v, width, height;
        bool operator==(const Signature&) const = default;
    };
    static Signature SignatureOf(const RecordedDraw& d)
    {
        if (d.vertices.size() < 4)
            return {d.texture, -1, -1, 0, 0};
        return {d.texture, d.vertices[0].u, d.vertices[0].v, d.vertices[3].x - d.vertices[0].x,
                d.vertices[3].y - d.vertices[0].y};
    }
    Signature SpriteSignature(int code, int subtype, int variant, float scale = 1.0f)
    {
        PreviewPaint paint;
        paint.scale = scale;
        const std::vector<RecordedDraw> d = Record([&] { DrawPreviewSprite(code, subtype, variant, 0, 0, paint); });
        EXPECT_EQ(d.size(), 1u) << code << "/" << subtype;
        return d.empty() ? Signature{} : SignatureOf(d[0]);
    }
    Signature QuadSignature(int code, int subtype, int variant)
    {
        const std::vector<RecordedDraw> d = Record([&] {
            BuildPieceQuad(code, subtype, variant, 0, 0, 0, float(GetPieceSpriteWidth(city.Types(), code, subtype, variant)),
                           float(GetPieceSpriteHeight(city.Types(), code, subtype, variant)), 1.0f, 0xFFFFFFFFu);
        });
        return d.empty() ? Signature{} : SignatureOf(d[0]);
    }

    // A preview drawn over the empty map by `draw` at the screen point
    // where the map puts the picture of an a x b piece anchored at
    // (ax, ay) (the map view hands its scroll to the projection when it
    // draws).
    ArgbImage PreviewOverTheMap(int ax, int ay, int a, int b, int spriteHeight,
                                const std::function<void(int x, int y)>& draw)
    {
        city.Map().DrawFrame(0xFF000000u, false);
        int sx = 0, sy = 0, scrollX = 0, scrollY = 0;
        GetPieceSpriteOrigin(0, ax, ay, city.Level(), a, b, spriteHeight, -1.0f, &sx, &sy);
        g_IsoView->GetScroll(&scrollX, &scrollY);
        draw(sx - scrollX, sy - scrollY);
        return city.Map().ReadBackBuffer();
    }
    // The map with what `place` puts on it; the piece must change the
    // empty map's picture.
    ArgbImage MapWithPlaced(const std::function<bool()>& place)
    {
        city.Map().DrawFrame(0xFF000000u, false);
        const ArgbImage empty = city.Map().ReadBackBuffer();
        EXPECT_TRUE(place()) << "the placement was refused";
        city.Map().DrawFrame(0xFF000000u, false);
        ArgbImage map = city.Map().ReadBackBuffer();
        EXPECT_GT(CompareImages(map, empty).farShare, 0.02);
        return map;
    }

    CTestCityScene city;
    RecordingDevice recorder;
    IsoComplexAnchor savedAnchors[3] = {};
};

// ---- Pictures against the map ----

TEST_F(PiecePreviewTest, MultiCellPiecesJoinIntoTheMapsPicture)
{
    // The map draws each footprint cell's slice (or yard tile) with its own
    // cell; the preview draws the piece from its anchor. Over the same
    // empty map both pictures must agree.
    const struct {
        int code, subtype, orientation;
    } cases[] = {
        {15, 2, 0},  // 3 x 2 office block: six slices
        {15, 2, 1},  // the same turned: 2 x 3
        {40, 14, 0}, // 3 x 3 material yard: nine yard tiles
    };
    const int level = city.Level();
    const int ax = city.CentreX(), ay = city.CentreY();
    city.Map().SetCamera(0, 1.0f, ax - 1, ay - 1, level);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << "/" << c.subtype << " o" << c.orientation);
        // The preview over the empty map, its anchor sprite's corner where
        // the map puts the piece's picture.
        int a = GetPieceSizeX(city.Types(), c.code, c.subtype, c.orientation);
        int b = GetPieceSizeY(city.Types(), c.code, c.subtype, c.orientation);
        int height = GetPieceSpriteHeight(city.Types(), c.code, c.subtype, c.orientation);
        if (c.code == 40) {  // the yard's tiles are one-cell sprites
            a = b = 1;
            height = GetPieceSpriteHeight(city.Types(), 40, 0, 0);
        }
        const ArgbImage preview = PreviewOverTheMap(ax, ay, a, b, height, [&](int x, int y) {
            DrawPiecePreview(c.orientation, c.code, c.subtype, x, y, 1.0f);
        });
        // The preview changes the empty map's picture the way the piece does.
        const ArgbImage map = MapWithPlaced([&] { return city.Place(c.code, c.subtype, c.orientation, ax, ay, level); });
        const ImageDifference d = CompareImages(preview, map);
        EXPECT_LT(d.meanAbs, 1.0);
        EXPECT_LT(d.farShare, 0.002);
        // Clear the footprint for the next case.
        for (int y = ay - b + 1; y <= ay; ++y)
            for (int x = ax - a + 1; x <= ax; ++x)
                city.Cells()->Cell(level, x, y)[0] = CELL_EMPTY;
        if (c.code == 40)
            for (int y = ay - 2; y <= ay; ++y)
                for (int x = ax - 2; x <= ax; ++x)
                    city.Cells()->Cell(level, x, y)[0] = CELL_EMPTY;
    }
}

TEST_F(PiecePreviewTest, StationJoinsIntoTheMapsPicture)
{
    // A country station of two tracks against the map's station in the
    // same orientation: building, platforms, separators and rails.
    const int level = city.Level();
    const int ax = city.CentreX(), ay = city.CentreY();
    city.Map().SetCamera(0, 1.0f, ax - 2, ay - 1, level);
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(testing::Message() << "orientation " << o);
        const int a = GetPieceSizeX(city.Types(), 5, 5, o), b = GetPieceSizeY(city.Types(), 5, 5, o);
        const ArgbImage preview =
            PreviewOverTheMap(ax, ay, a, b, GetPieceSpriteHeight(city.Types(), 5, 5, o),
                              [&](int x, int y) { DrawStationPreview(0, 0, 2, 5, o, x, y, 1.0f); });
        const ArgbImage map = MapWithPlaced([&] { return city.PlaceStation(0, 2, o, ax, ay, level); });
        // The map cuts the platforms into per-cell slices that join without
        // letting the ground through; what is left differs on the outline,
        // where the ground of the cells around is drawn after the station,
        // and in single pixels where slices meet (about 0.1 % of the frame;
        // a seam that lets the ground show differs in 0.5 to 1.5 %).
        const ImageDifference d = CompareImages(preview, map);
        EXPECT_LT(d.meanAbs, 0.15);
        EXPECT_LT(d.farShare, 0.002);
        for (int y = ay - 6; y <= ay; ++y)
            for (int x = ax - 6; x <= ax; ++x)
                city.Cells()->Cell(level, x, y)[0] = CELL_EMPTY;
    }
}

// ---- Dispatch and category drawers ----

TEST_F(PiecePreviewTest, HighRiseStoreysStackFromTheBottom)
{
    // (19, 0): five storeys of design group 0, scale 0.5: each 16.5 pixels
    // above the one below (truncated).
    const std::vector<RecordedDraw> d = Record([] { DrawPiecePreview(0, 19, 0, 200, 300, 0.5f); });
    const int subtypes[5] = {13, 15, 15, 15, 16};
    const float tops[5] = {300, 284, 267, 251, 234};
    ASSERT_EQ(d.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SignatureOf(d[i]), SpriteSignature(19, subtypes[i], 0, 0.5f)) << "storey " << i;
        EXPECT_FLOAT_EQ(d[i].Left(), 200.0f);
        EXPECT_FLOAT_EQ(d[i].Top(), tops[i]);
        EXPECT_TRUE(d[i].blending);
    }
    // Design group 3 (subtype 10, nine storeys): bottom 28, middles 30, top 31.
    const std::vector<RecordedDraw> g = Record([] { DrawPiecePreview(1, 19, 10, 0, 0, 1.0f); });
    ASSERT_EQ(g.size(), 9u);
    EXPECT_EQ(SignatureOf(g[0]), SpriteSignature(19, 28, 1));
    EXPECT_EQ(SignatureOf(g[4]), SpriteSignature(19, 30, 1));
    EXPECT_EQ(SignatureOf(g[8]), SpriteSignature(19, 31, 1));
}

TEST_F(PiecePreviewTest, HighlightColoursByKind)
{
    const D3DCOLOR expected[8] = {0xB0FFFFFFu, 0xB0FF8080u, 0xB0000000u, 0xB0FFFF00u,
                                  0xB00000FFu, 0xB0FFFF00u, 0xFFFFFFFFu, 0xB0FFFFFFu};
    for (int kind = 0; kind < 8; ++kind)
        EXPECT_EQ(GetHighlightKindColour(kind), expected[kind]) << "kind " << kind;

    // A plain piece is its quad in the colour, the sprite's size scaled.
    const std::vector<RecordedDraw> d = Record([] { DrawCellHighlightByKind(1, 0, 4, 15, 10, 20, 0.5f); });
    ASSERT_EQ(d.size(), 1u);
    for (const RecordedVertex& v : d[0].vertices)
        EXPECT_EQ(v.colour, 0xB00000FFu);
    EXPECT_FLOAT_EQ(d[0].vertices[3].x - d[0].vertices[0].x, 64.0f);   // 128 x 0.5
    EXPECT_FLOAT_EQ(d[0].vertices[3].y - d[0].vertices[0].y, 131.0f);  // 262 x 0.5
    EXPECT_TRUE(d[0].blending);

    // A high-rise outline: two storeys, the unfinished bottom (12) and the
    // top (16), in the kind's colour.
    const std::vector<RecordedDraw> h = Record([] { DrawCellHighlightByKind(0, 0, 3, 19, 50, 60, 1.0f); });
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(SignatureOf(h[0]), QuadSignature(19, 12, 0));
    EXPECT_EQ(SignatureOf(h[1]), QuadSignature(19, 16, 0));
    EXPECT_FLOAT_EQ(h[1].Top(), 60.0f - 33.0f);
    for (const RecordedDraw& q : h)
        EXPECT_EQ(q.vertices[0].colour, 0xB0FFFF00u);
}

TEST_F(PiecePreviewTest, LargeYardIsTiledFromItsAnchor)
{
    // (40, 14), 3 x 3: nine yard-ground tiles, rows from the anchor's
    // (y = 100, 99, 98), each from the anchor's column; in the preview
    // projection a step to x - 1 moves a tile by (-38, -19), a step to
    // y - 1 by (+25, -25).
    const std::vector<RecordedDraw> d = Record([] { DrawPiecePreview(0, 40, 14, 400, 300, 1.0f); });
    ASSERT_EQ(d.size(), 9u);
    const Signature ground = SpriteSignature(40, 0, 0);
    const float expected[9][2] = {{400, 300}, {362, 281}, {324, 262}, {425, 275}, {387, 256},
                                  {349, 237}, {450, 250}, {412, 231}, {374, 212}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(SignatureOf(d[i]), ground) << "tile " << i;
        EXPECT_FLOAT_EQ(d[i].Left(), expected[i][0]) << "tile " << i;
        EXPECT_FLOAT_EQ(d[i].Top(), expected[i][1]) << "tile " << i;
    }
    // Half the scale halves the steps.
    const std::vector<RecordedDraw> half = Record([] { DrawPiecePreview(0, 40, 13, 400, 300, 0.5f); });
    ASSERT_EQ(half.size(), 4u);
    EXPECT_FLOAT_EQ(half[1].Left(), 381.0f);
    EXPECT_FLOAT_EQ(half[1].Top(), 291.0f);  // 300 - trunc(9.5)
}

TEST_F(PiecePreviewTest, ComplexPreviewsKeepTheirOwnAnchors)
{
    DrawPiecePreview(0, 28, 0, 100, 100, 0.5f);
    DrawPiecePreview(1, 36, 1, 300, 100, 0.75f);
    int x = 0, y = 0, level = -1;
    GetComplexAnchorTriple(g_PortAnchor, &x, &y, &level);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(level, 0);
    EXPECT_FLOAT_EQ(GetComplexAnchorScale(g_PortAnchor), 0.5f);
    GetComplexAnchorTriple(g_FactoryAnchor, &x, &y, &level);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(level, 0);
    EXPECT_FLOAT_EQ(GetComplexAnchorScale(g_FactoryAnchor), 0.75f);
    // The airport's anchor is not touched.
    EXPECT_EQ(g_AirportAnchor.x, savedAnchors[2].x);
    EXPECT_EQ(g_AirportAnchor.a, savedAnchors[2].a);
}

TEST_F(PiecePreviewTest, PortAndFactoryDrawTheirPilesBeforeTheHead)
{
    // Port (orientation 0): the strip of five empty piles, then the head at
    // the anchor moved by (0, 1); the strip lies (-4, -2) from the head, so
    // its last cell is two rows behind the head's anchor: (+50, -50).
    const std::vector<RecordedDraw> port = Record([] { DrawPiecePreview(0, 28, 0, 500, 400, 1.0f); });
    ASSERT_EQ(port.size(), 6u);
    const Signature pile = SpriteSignature(28, 1, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SignatureOf(port[i]), pile) << "pile " << i;
    EXPECT_EQ(SignatureOf(port[5]), SpriteSignature(28, 0, 0));
    // Head at (100, 101): one row in front of the anchor, (-25, +25).
    EXPECT_FLOAT_EQ(port[5].Left(), 475.0f);
    EXPECT_FLOAT_EQ(port[5].Top(), 425.0f);
    // Medium factory (orientation 0): four empty piles, then the head.
    const std::vector<RecordedDraw> factory = Record([] { DrawPiecePreview(0, 36, 1, 500, 400, 1.0f); });
    ASSERT_EQ(factory.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SignatureOf(factory[i]), SpriteSignature(36, 3, 0)) << "pile " << i;
    EXPECT_EQ(SignatureOf(factory[4]), SpriteSignature(36, 1, 0));
}

TEST_F(PiecePreviewTest, ComplexOutlinesTakeTheirSecondLayout)
{
    // The port's outline puts its head at the anchor itself (the second
    // layout's offset (0, 0) for orientation 0), every piece a quad in the
    // kind's colour.
    const std::vector<RecordedDraw> port = Record([] { DrawCellHighlightByKind(0, 0, 1, 28, 500, 400, 1.0f); });
    ASSERT_EQ(port.size(), 6u);
    EXPECT_EQ(SignatureOf(port[5]), QuadSignature(28, 0, 0));
    EXPECT_FLOAT_EQ(port[5].Left(), 500.0f);
    EXPECT_FLOAT_EQ(port[5].Top(), 400.0f);
    for (const RecordedDraw& d : port)
        for (const RecordedVertex& v : d.vertices)
            EXPECT_EQ(v.colour, 0xB0FF8080u);
    // The small factory's outline: its head one column behind the anchor
    // (the complex layout's (-1, 0) for orientation 1 moves it (-38, -19)
    // in the preview projection) after its two piles.
    const std::vector<RecordedDraw> factory = Record([] { DrawCellHighlightByKind(0, 1, 2, 36, 500, 400, 1.0f); });
    ASSERT_EQ(factory.size(), 3u);
    EXPECT_EQ(SignatureOf(factory[2]), QuadSignature(36, 0, 1));
    EXPECT_FLOAT_EQ(factory[2].Left(), 462.0f);
    EXPECT_FLOAT_EQ(factory[2].Top(), 381.0f);
    EXPECT_EQ(factory[2].vertices[0].colour, 0xB0000000u);
}

TEST_F(PiecePreviewTest, StationRecordsInTableOrderOrFromTheLast)
{
    // Country style, length 5, two tracks: (5, 6, mirrored, -2), rail 32,
    // (5, 7, mirrored, -2), (5, 7, -1), rail 32, (5, 6, -1), building
    // (5, 5). Each rail record is a row of five rails.
    struct Expect {
        int code, subtype, variant, count;
    };
    const std::vector<Expect> forward = {{5, 6, 2, 1}, {6, 32, 0, 5}, {5, 7, 2, 1}, {5, 7, 0, 1},
                                         {6, 32, 0, 5}, {5, 6, 0, 1}, {5, 5, 0, 1}};
    const std::vector<Expect> backward = {{5, 5, 2, 1}, {5, 6, 2, 1}, {6, 32, 2, 5}, {5, 7, 2, 1},
                                          {5, 7, 0, 1}, {6, 32, 2, 5}, {5, 6, 0, 1}};
    const struct {
        int orientation;
        const std::vector<Expect>* expected;
    } cases[] = {{0, &forward}, {2, &backward}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        const std::vector<RecordedDraw> d =
            Record([&] { DrawStationPreview(0, 0, 2, 5, c.orientation, 300, 200, 1.0f); });
        size_t i = 0;
        for (const Expect& e : *c.expected) {
            const Signature s = SpriteSignature(e.code, e.subtype, e.variant);
            for (int k = 0; k < e.count; ++k, ++i) {
                ASSERT_LT(i, d.size());
                EXPECT_EQ(SignatureOf(d[i]), s) << "draw " << i << ": " << e.code << "/" << e.subtype;
            }
        }
        EXPECT_EQ(i, d.size());
    }
    // The building of orientation 0 is the reference: drawn at the
    // preview's position.
    const std::vector<RecordedDraw> d = Record([] { DrawStationPreview(0, 0, 2, 5, 0, 300, 200, 1.0f); });
    ASSERT_FALSE(d.empty());
    EXPECT_FLOAT_EQ(d.back().Left(), 300.0f);
    EXPECT_FLOAT_EQ(d.back().Top(), 200.0f);
}

TEST_F(PiecePreviewTest, ElevatedCityStationStandsOnItsSupports)
{
    // Two levels up, two tracks, orientation 0: the four pillar stacks of
    // two pillars and the stair tower (ground part and one level above)
    // come before the station's seven records (two rows of five rails).
    const std::vector<RecordedDraw> d = Record([] { DrawStationPreview(2, 1, 2, 5, 0, 300, 300, 1.0f); });
    const Signature pillar = SpriteSignature(5, SUPPORT_PILLAR, 0);
    ASSERT_EQ(d.size(), 8u + 2u + 5u + 10u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SignatureOf(d[i]), pillar) << "pillar " << i;
    EXPECT_EQ(SignatureOf(d[8]), SpriteSignature(5, SUPPORT_TOWER_GROUND, 1));
    EXPECT_EQ(SignatureOf(d[9]), SpriteSignature(5, SUPPORT_TOWER_MIDDLE, 1));
    // The building, last, stands two levels above the preview's position.
    EXPECT_FLOAT_EQ(d.back().Top(), 300.0f - 66.0f);
    // A ground station (or another style) has no supports.
    EXPECT_EQ(Record([] { DrawStationPreview(2, 0, 2, 5, 0, 300, 300, 1.0f); }).size(), 15u);
}

TEST_F(PiecePreviewTest, TrackGroupDrawnCellByCell)
{
    // Curve 13 with its parts 12 and 11: the part of cell k at the place of
    // that cell relative to the head's. A single straight is one sprite.
    city.Map().SetCamera(0, 1.0f, 100, 100, 0);
    const std::vector<RecordedDraw> single = Record([] { DrawPieceTypePreview(32, 0, 40, 50, 1.0f); });
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FLOAT_EQ(single[0].Left(), 40.0f);
    const std::vector<RecordedDraw> curve = Record([] { DrawPieceTypePreviewAt(40, 50, 13, 0, 1.0f); });
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(SignatureOf(curve[0]), SpriteSignature(6, 13, 0));
    EXPECT_EQ(SignatureOf(curve[1]), SpriteSignature(6, 12, 0));
    EXPECT_FLOAT_EQ(curve[0].Left(), 40.0f);
    EXPECT_FLOAT_EQ(curve[0].Top(), 50.0f);
    // Track piece 12 lies one row below its head: (-25, +25) in rotation 0.
    EXPECT_FLOAT_EQ(curve[1].Left(), 15.0f);
    EXPECT_FLOAT_EQ(curve[1].Top(), 75.0f);
}

// ---- Elevated-station supports ----

TEST(StationSupportCellsTest, PillarCornersAndStairTower)
{
    // Anchor (50, 60), t = 2 tracks, L = 5.
    const int expected[4][4][2] = {
        {{46, 58}, {50, 58}, {46, 59}, {50, 59}},
        {{48, 56}, {49, 56}, {48, 60}, {49, 60}},
        {{46, 59}, {50, 59}, {46, 60}, {50, 60}},
        {{49, 56}, {50, 56}, {49, 60}, {50, 60}},
    };
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 4; ++k) {
            int x = 0, y = 0;
            ASSERT_TRUE(GetPillarCell(50, 60, k, 2, o, 5, &x, &y));
            EXPECT_EQ(x, expected[o][k][0]) << "o" << o << " corner " << k;
            EXPECT_EQ(y, expected[o][k][1]) << "o" << o << " corner " << k;
        }
    int x = 0, y = 0;
    EXPECT_FALSE(GetPillarCell(50, 60, 4, 2, 0, 5, &x, &y));
    EXPECT_FALSE(GetPillarCell(50, 60, 0, 2, 4, 5, &x, &y));

    // Tower cells (first, second) for L = 5 (d = 1) and L = 7 (d = 2).
    const struct {
        int o, length;
        int x0, y0, x1, y1;
    } towers[] = {
        {0, 5, 48, 60, 47, 60}, {0, 7, 47, 60, 45, 60}, {1, 5, 50, 59, 50, 58}, {1, 7, 50, 58, 50, 56},
        {2, 5, 49, 58, 48, 58}, {3, 5, 48, 58, 48, 57}, {3, 7, 48, 57, 48, 55},
    };
    for (const auto& t : towers) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(GetStairTowerCells(50, 60, 2, t.o, t.length, &x0, &y0, &x1, &y1));
        EXPECT_EQ(x0, t.x0) << "o" << t.o << " L" << t.length;
        EXPECT_EQ(y0, t.y0) << "o" << t.o << " L" << t.length;
        EXPECT_EQ(x1, t.x1) << "o" << t.o << " L" << t.length;
        EXPECT_EQ(y1, t.y1) << "o" << t.o << " L" << t.length;
    }
}

class StationSupportMapTest : public PiecePreviewTest {
protected:
    void SetUp() override
    {
        PiecePreviewTest::SetUp();
        if (HasFatalFailure())
            return;
        ax = city.CentreX();
        ay = city.CentreY();
        ground = city.Level();
        city.Map().SetCamera(0, 1.0f, ax, ay, ground);
    }
    // A piece written at one level of a cell, as the map's setters do.
    void Put(int code, int subtype, int x, int y, int level)
    {
        BYTE* cell = city.Cells()->Cell(level, x, y);
        cell[0] = BYTE(code);
        cell[1] = BYTE(subtype);
        cell[2] = 0;
    }
    const BYTE* At(int x, int y, int level) { return city.Cells()->Cell(level, x, y); }

    int ax = 0, ay = 0, ground = 0;
};

TEST_F(StationSupportMapTest, MapModeChecksTheColumnFirst)
{
    // Corner 3 of an orientation-0 station with two tracks: (x, y - 1); the
    // deck at level ground + 3.
    const int top = ground + 3;
    const SupportOrigin none;
    auto pillar = [&] { return DrawStationPieceOverlay(ax, ay, 3, 2, 0, 5, top, SUPPORT_MAP, none, -1.0f); };
    int result = -1;
    // Free: one pillar a level from the ground up to the deck.
    EXPECT_EQ(Record([&] { result = pillar(); }).size(), 3u);
    EXPECT_EQ(result, 0);
    // A road, a track or a station part in the column is answered with its
    // code, bullet-train track with 1; nothing is drawn.
    const struct {
        int code, subtype, expected;
    } blockers[] = {{CELL_ROAD, 0, 9}, {CELL_RAIL, 32, 6}, {CELL_STATION, 0, 5}, {CELL_BULLET_TRAIN, 0, 1}};
    for (const auto& b : blockers) {
        Put(b.code, b.subtype, ax, ay - 1, ground + 1);
        EXPECT_TRUE(Record([&] { result = pillar(); }).empty()) << b.code;
        EXPECT_EQ(result, b.expected) << b.code;
        Put(CELL_EMPTY, 0, ax, ay - 1, ground + 1);
    }
    // A deck at or below the ground has no pillars.
    EXPECT_TRUE(Record([&] {
                    result = DrawStationPieceOverlay(ax, ay, 3, 2, 0, 5, ground, SUPPORT_MAP, none, -1.0f);
                }).empty());
    EXPECT_EQ(result, 0);
    // The tower checks the column of its second cell as well: (x - 3, y).
    Put(CELL_ROAD, 0, ax - 3, ay, ground);
    EXPECT_EQ(DrawTrackPieceOverlay(ax, ay, 2, 0, 5, top, SUPPORT_MAP, none, -1.0f), 9);
}

TEST_F(StationSupportMapTest, PlacementWritesTheSupportsOrNothing)
{
    const int top = ground + 3;
    ASSERT_TRUE(city.PlaceStation(1, 2, 0, ax, ay, top));
    // A road under one corner: the whole placement is refused.
    Put(CELL_ROAD, 0, ax - 4, ay - 1, ground);
    EXPECT_EQ(DrawCellPieceOverlays(ax, ay, top, SUPPORT_PLACE), 9);
    EXPECT_EQ(At(ax, ay - 2, ground)[0], CELL_EMPTY);
    EXPECT_EQ(At(ax - 2, ay, ground)[0], CELL_EMPTY);
    Put(CELL_EMPTY, 0, ax - 4, ay - 1, ground);

    EXPECT_EQ(DrawCellPieceOverlaysAt(SUPPORT_PLACE, top, ax, ay), 0);
    const int corners[4][2] = {{ax - 4, ay - 2}, {ax, ay - 2}, {ax - 4, ay - 1}, {ax, ay - 1}};
    for (const auto& c : corners)
        for (int level = ground; level < top; ++level) {
            EXPECT_EQ(At(c[0], c[1], level)[0], CELL_STATION) << c[0] << "," << c[1] << " level " << level;
            EXPECT_EQ(At(c[0], c[1], level)[1], SUPPORT_PILLAR) << c[0] << "," << c[1] << " level " << level;
        }
    EXPECT_EQ(At(ax - 2, ay, ground)[1], SUPPORT_TOWER_GROUND);
    EXPECT_EQ(At(ax - 2, ay, ground + 1)[1], SUPPORT_TOWER_MIDDLE);
    EXPECT_EQ(At(ax - 2, ay, ground + 2)[1], SUPPORT_TOWER_MIDDLE);
    EXPECT_EQ(At(ax - 2, ay, ground + 2)[2], 1);  // the tower's variant (o + 1)
    EXPECT_EQ(At(ax, ay, top)[0], CELL_STATION);  // the deck itself stays
    EXPECT_EQ(At(ax, ay, top)[1], 1);
    EXPECT_EQ(At(ax - 2, ay, top)[0], CELL_CONTINUATION);
    // Map mode now finds the station's own supports in the way.
    EXPECT_EQ(DrawCellPieceOverlays(ax, ay, top, SUPPORT_MAP), 5);
    // A cell without a station, and the preview mode, do nothing here.
    EXPECT_EQ(DrawCellPieceOverlays(ax + 20, ay, top, SUPPORT_PLACE), 0);
    EXPECT_EQ(DrawCellPieceOverlays(ax, ay, top, SUPPORT_PREVIEW), 0);
}

}  // namespace

// The ground rectangle of a station preview: four outline lines in the
// highlight kind's colour round a diamond whose sides run 38 x 19 pixels a
// column and -25 x 25 a row (scaled), as many columns and rows as the
// station covers in its orientation; the whole moves with the preview's
// position.
TEST(StationPreviewCellsTest, OutlineCoversTheStationsCells)
{
    CIsoView iso;
    ASSERT_TRUE(iso.Init()) << "the screen tables of the preview projection";
    RecordingDevice recorder;
    IDirect3DDevice9* const previous = SetDraw2DDevice(&recorder);
    const PutBack keepDevice([previous] { SetDraw2DDevice(previous); });
    const struct {
        int orientation, tracks, length, columns, rows;
    } cases[] = {
        {0, 2, 5, 5, 3}, {1, 2, 5, 3, 5}, {2, 1, 7, 7, 2}, {3, 5, 7, 6, 7}, {0, 5, 6, 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", " << c.tracks << " tracks, length "
                                        << c.length);
        for (float scale : {1.0f, 0.5f}) {
            recorder.Clear();
            DrawStationPreviewCells(0, c.tracks, c.length, c.orientation, 300, 200, scale, 4);
            ASSERT_EQ(recorder.draws.size(), 4u);
            float corner[4][2];
            for (int k = 0; k < 4; ++k) {
                const RecordedDraw& d = recorder.draws[size_t(k)];
                ASSERT_EQ(d.vertices.size(), 2u);
                EXPECT_EQ(d.vertices[0].colour, GetHighlightKindColour(4));
                // Each line starts where the one before ended.
                EXPECT_EQ(d.vertices[0].x, recorder.draws[size_t((k + 3) & 3)].vertices[1].x);
                EXPECT_EQ(d.vertices[0].y, recorder.draws[size_t((k + 3) & 3)].vertices[1].y);
                corner[k][0] = d.vertices[0].x;
                corner[k][1] = d.vertices[0].y;
            }
            // Top to right: the columns; right to bottom and top to left: the rows.
            EXPECT_NEAR(corner[1][0] - corner[0][0], 38.0f * float(c.columns) * scale, 1.0f);
            EXPECT_NEAR(corner[1][1] - corner[0][1], 19.0f * float(c.columns) * scale, 1.0f);
            EXPECT_NEAR(corner[2][0] - corner[1][0], -25.0f * float(c.rows) * scale, 1.0f);
            EXPECT_NEAR(corner[2][1] - corner[1][1], 25.0f * float(c.rows) * scale, 1.0f);
            EXPECT_NEAR(corner[3][0] - corner[0][0], -25.0f * float(c.rows) * scale, 1.0f);
            EXPECT_NEAR(corner[3][1] - corner[0][1], 25.0f * float(c.rows) * scale, 1.0f);
            // The preview's position moves the outline with it.
            recorder.Clear();
            DrawStationPreviewCells(0, c.tracks, c.length, c.orientation, 310, 180, scale, 4);
            ASSERT_EQ(recorder.draws.size(), 4u);
            EXPECT_EQ(recorder.draws[0].vertices[0].x - corner[0][0], 10.0f);
            EXPECT_EQ(recorder.draws[0].vertices[0].y - corner[0][1], -20.0f);
        }
    }
    recorder.Clear();
    DrawStationPreviewCells(0, 0, 5, 0, 300, 200, 1.0f, 4);
    DrawStationPreviewCells(0, 2, 5, 4, 300, 200, 1.0f, 4);
    EXPECT_TRUE(recorder.draws.empty()) << "no tracks, or no orientation, draws nothing";
}
