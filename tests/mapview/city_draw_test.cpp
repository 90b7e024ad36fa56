// The piece drawing in whole frames: a small town in the four rotations by
// day and by night against reference pictures, the depth order of a tall
// building and train cars, the level rules of the cut view, the level
// crossing's train mark, the ground kept under a station's platforms, and
// one cell drawn at one level with its ambient objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine.h"
#include "datagen/city_scene.h"
#include "golden_picture.h"
#include "map_view_fixture.h"
#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "mapview/piece_draw.h"
#include "platform/d3d9/d3d9_test.h"
#include "recording_device.h"
#include "sim/train_sprites.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/land.h"
#include "world/track_pieces.h"

namespace {

class CityDrawTest : public SceneDeviceTest {
protected:
    static constexpr int kW = 320, kH = 240;

    void SetUp() override
    {
        OpenDevice(kW, kH);
        savedDrawCar = GetPieceDrawServices().drawCarNode;
        GetPieceDrawServices().drawCarNode = &DrawNodePolygon;
        ASSERT_TRUE(city.Create(kW, kH)) << "the piece textures of the data tree are needed";
        city.BuildTown();
    }

    void TearDown() override
    {
        for (CIsoDrawNode& n : cars)
            RemoveSpriteNode(&n);
        if (red)
            red->Release();
        city.Release();
        GetPieceDrawServices().drawCarNode = savedDrawCar;
        CloseDevice();
    }

    ArgbImage Frame()
    {
        city.Map().DrawFrame(0xFF000000u, false);
        return city.Map().ReadBackBuffer();
    }

    // An opaque red car picture, filed in map cell (x, y) at `level` and
    // centred on that cell's diamond.
    void AddCar(int index, int x, int y, int level)
    {
        if (!red) {
            ASSERT_EQ(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &red, nullptr), D3D_OK);
            D3DLOCKED_RECT lr{};
            ASSERT_EQ(red->LockRect(0, &lr, nullptr, 0), D3D_OK);
            for (int row = 0; row < 64; ++row) {
                auto* p = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + row * lr.Pitch);
                for (int col = 0; col < 64; ++col)
                    p[col] = 0xFFFF0000u;
            }
            red->UnlockRect(0);
        }
        CIsoDrawNode& n = cars[index];
        n.m_pImage = red;
        n.m_iCellX = x;
        n.m_iCellY = y;
        n.m_iLevel = level;
        SetSpriteNodePosition(&n, float(PageX(x, y) + 32), float(PageY(x, y, level) + 22));
        BuildTrainSpriteQuad(&n, 0, 0);
        g_IsoView->InsertNode(level, &n, x, y);
    }

    // Unzoomed page position of a cell's box (rotation 0) and the screen
    // pixel of a page point at zoom 1.
    static int PageX(int x, int y) { return 38 * x - 25 * y + 6374; }
    static int PageY(int x, int y, int level) { return 19 * x + 25 * y - 33 * level; }
    static uint32_t At(const ArgbImage& image, int pageX, int pageY)
    {
        const int sx = pageX - g_IsoView->m_iScrollX, sy = pageY - g_IsoView->m_iScrollY;
        if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height)
            return 0;
        return image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)] & 0xFFFFFFu;
    }

    CTestCityScene city;
    void (*savedDrawCar)(const CIsoDrawNode*) = nullptr;
    IDirect3DTexture9* red = nullptr;
    CIsoDrawNode cars[2];
};

TEST_F(CityDrawTest, TheTownInFourRotationsByDayAndByNight)
{
    for (int night = 0; night < 2; ++night) {
        city.SetHour(night ? 22 : 12);
        for (int rotation = 0; rotation < 4; ++rotation) {
            city.Map().SetCamera(rotation, 0.4f, city.CentreX() - 4, city.CentreY(), city.Level());
            const ArgbImage frame = Frame();
            ASSERT_EQ(frame.width, kW);
            ExpectGoldenPicture(std::filesystem::path(__FILE__).parent_path() / "golden",
                                std::string(night ? "town_night_r" : "town_day_r") + std::to_string(rotation), frame,
                                2.0, 0.01);
        }
    }
}

TEST_F(CityDrawTest, NightIsDarkerThanDayAndLit)
{
    city.Map().SetCamera(0, 0.4f, city.CentreX() - 4, city.CentreY(), city.Level());
    city.SetHour(12);
    const ArgbImage day = Frame();
    city.SetHour(22);
    const ArgbImage night = Frame();
    auto brightness = [](const ArgbImage& image, int* lit) {
        double sum = 0;
        *lit = 0;
        for (uint32_t p : image.pixels) {
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            sum += r + g + b;
            // Warm window light: bright red and green over blue.
            *lit += r > 180 && g > 160 && b < g - 30;
        }
        return sum / double(image.pixels.size());
    };
    int litDay = 0, litNight = 0;
    const double dayLevel = brightness(day, &litDay), nightLevel = brightness(night, &litNight);
    EXPECT_LT(nightLevel, dayLevel * 0.7);
    EXPECT_GT(litNight, 150);
}

TEST_F(CityDrawTest, ACarDrawsOverATallBuildingBehindItAndUnderOneInFront)
{
    // A four-level building between two cells of track (rotation 0): the
    // cell at x + 1 lies in front of it, the cell at x - 1 behind it.
    const int L = city.Level(), x = city.CentreX() + 6, y = city.CentreY() + 14;
    ASSERT_TRUE(city.Place(17, 2, 0, x, y, L));
    ASSERT_TRUE(city.Place(CELL_RAIL, 32, 0, x + 1, y, L));
    ASSERT_TRUE(city.Place(CELL_RAIL, 32, 0, x - 1, y, L));
    city.Map().SetCamera(0, 1.0f, x, y, L);
    const int bx = PageX(x, y), by = PageY(x, y, L);

    // Without cars: the probes show the building's walls, no red.
    const ArgbImage bare = Frame();
    const struct {
        int dx, dy;
    } wallRight{50, 30}, wallLeft{12, 5}, openBehind{-20, 3};
    ASSERT_NE(At(bare, bx + wallRight.dx, by + wallRight.dy), 0xFF0000u);
    ASSERT_NE(At(bare, bx + wallLeft.dx, by + wallLeft.dy), 0xFF0000u);

    // The car in front covers the building's right wall.
    AddCar(0, x + 1, y, L);
    const ArgbImage front = Frame();
    EXPECT_EQ(At(front, bx + wallRight.dx, by + wallRight.dy), 0xFF0000u);
    RemoveSpriteNode(&cars[0]);

    // The car behind is covered by the left wall where they overlap, and
    // shows beside the building.
    AddCar(1, x - 1, y, L);
    const ArgbImage behind = Frame();
    EXPECT_EQ(At(behind, bx + wallLeft.dx, by + wallLeft.dy), At(bare, bx + wallLeft.dx, by + wallLeft.dy));
    EXPECT_EQ(At(behind, bx + openBehind.dx, by + openBehind.dy), 0xFF0000u);
}

TEST_F(CityDrawTest, ObjectsReachingAboveTheCutAreHidden)
{
    // A building of height class 4 on ground level 2, a station track and a
    // plain straight: the pass threshold f decides. Below the ground track
    // is hidden, but not the parts of a viaduct leg.
    const int L = city.Level(), x = city.CentreX() + 6, y = city.CentreY() + 16;
    ASSERT_TRUE(city.Place(17, 2, 0, x, y, L));
    ASSERT_TRUE(city.Place(CELL_RAIL, 32, 0, x + 2, y, L));
    ASSERT_TRUE(city.Place(CELL_RAIL, 32, 0, x + 3, y, L - 1));
    ASSERT_TRUE(city.Place(CELL_RAIL, 3, 0, x + 5, y, L - 1));
    ASSERT_TRUE(city.Place(CELL_RAIL, 120, 0, x + 6, y, L - 1));
    ASSERT_TRUE(city.Place(CELL_RAIL, 63, 0, x + 7, y, L - 1));
    city.Map().SetCamera(0, 1.0f, x, y, L);
    const struct {
        int x, level, threshold;
        int result;
    } cases[] = {
        {x, L, 16, PIECE_DRAW_DRAWN},
        {x, L, 5, PIECE_DRAW_DRAWN},   // f = e + h - 1
        {x, L, 4, PIECE_DRAW_HIDDEN},
        {x + 2, L, 2, PIECE_DRAW_DRAWN},
        {x + 2, L, 1, PIECE_DRAW_HIDDEN},
        {x + 3, L - 1, 16, PIECE_DRAW_HIDDEN},  // track below the ground
        {x + 3, L - 1, L - 1, PIECE_DRAW_DRAWN},
        {x + 4, L, 16, PIECE_DRAW_EMPTY},
        {x + 5, L - 1, 16, PIECE_DRAW_DRAWN},  // leg foot, part between, upper part
        {x + 6, L - 1, 16, PIECE_DRAW_DRAWN},
        {x + 7, L - 1, 16, PIECE_DRAW_DRAWN},
    };
    dev->BeginScene();
    for (const auto& c : cases) {
        EXPECT_EQ(DrawCellPiece(city.Map().View(), c.x, y, c.level, L, c.threshold, 0), c.result)
            << "cell " << c.x - x << " threshold " << c.threshold;
        EXPECT_EQ(g_IsoView->m_iPieceResult, c.result);
    }
    dev->EndScene();
}

// One cell drawn at one level, as the raised variant does at five levels
// more: with alpha blending, without the level rules (so a building that
// reaches above the level is drawn), and with the cross-section along x
// leaving cells beyond it undrawn, except track.
TEST_F(CityDrawTest, OneCellAtOneLevelKeepsTheCrossSectionButNotTheLevelRules)
{
    const int L = city.Level(), x = city.CentreX() + 6, y = city.CentreY() + 16;
    ASSERT_TRUE(city.Place(17, 2, 0, x, y, L));          // 1 x 1, four levels high
    ASSERT_TRUE(city.Place(18, 0, 0, x + 6, y, L));      // 2 x 2 over x + 5 .. x + 6
    ASSERT_TRUE(city.Place(CELL_RAIL, 32, 0, x + 8, y, L));
    ASSERT_EQ(city.Cells()->Cell(L, x + 5, y)[0], CELL_CONTINUATION);
    city.Map().SetCamera(0, 1.0f, x, y, L);
    CMapView* view = city.Map().View();
    dev->BeginScene();
    // The pass rules would hide the building at a threshold of its level.
    ASSERT_EQ(DrawCellPiece(view, x, y, L, L, L, 0), PIECE_DRAW_HIDDEN);

    RecordingDevice recorder;
    constexpr int kKept = 7;  // a result the call leaves as it was
    const struct {
        int x, level;
        bool section;
        int result;
    } cases[] = {
        {x, L, false, PIECE_DRAW_DRAWN},
        {x, L, true, PIECE_DRAW_DRAWN},
        {x + 6, L, false, PIECE_DRAW_DRAWN},
        {x + 6, L, true, kKept},              // beyond the section: left undrawn
        {x + 5, L, true, PIECE_DRAW_HIDDEN},  // its structure reaches beyond it
        {x + 8, L, true, PIECE_DRAW_DRAWN},   // track beyond it is drawn
        {x + 4, L, false, PIECE_DRAW_EMPTY},
        {x, L + 1, false, PIECE_DRAW_EMPTY},
        // Refused: nothing drawn, nothing changed.
        {x, -1, false, kKept},
        {x, 16, false, kKept},
        {-1, L, false, kKept},
        {256, L, false, kKept},
    };
    for (BOOL (*draw)(CMapView*, int, int, int) : {&DrawCellAtLevel, &DrawCellAtLevelRaised})
        for (const auto& c : cases) {
            const char* name = draw == &DrawCellAtLevel ? "at level" : "raised";
            view->m_bCrossSectionX = c.section ? 1 : 0;
            view->m_pRange->clipX = x + 5;
            g_IsoView->m_iPieceResult = kKept;
            recorder.Clear();
            wrapper.m_pDevice = &recorder;
            const BOOL drawn = draw(view, c.x, y, c.level);
            wrapper.m_pDevice = dev;
            EXPECT_EQ(drawn, c.result == PIECE_DRAW_DRAWN) << name << " cell " << c.x - x << " level " << c.level;
            EXPECT_EQ(g_IsoView->m_iPieceResult, c.result) << name << " cell " << c.x - x << " level " << c.level;
            EXPECT_EQ(!recorder.draws.empty(), bool(drawn)) << name << " cell " << c.x - x;
            for (const RecordedDraw& d : recorder.draws)
                EXPECT_TRUE(d.blending) << name << " cell " << c.x - x;
            DWORD blending = 1;
            recorder.GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
            EXPECT_EQ(blending, 0u) << name << " cell " << c.x - x;
        }
    EXPECT_FALSE(DrawCellAtLevel(nullptr, x, y, L));
    EXPECT_FALSE(DrawCellAtLevelRaised(nullptr, x, y, L));
    view->m_bCrossSectionX = 0;
    dev->EndScene();
}

// The ambient objects of one cell are drawn at the cell's projected place,
// unless the cell's structure reaches beyond the cross-section.
TEST_F(CityDrawTest, TheAmbientObjectsOfACellDrawWhereItLies)
{
    const int L = city.Level(), x = city.CentreX() + 6, y = city.CentreY() + 16;
    ASSERT_TRUE(city.Place(18, 0, 0, x + 6, y, L));  // 2 x 2 over x + 5 .. x + 6
    city.Map().SetCamera(0, 1.0f, x, y, L);
    CMapView* view = city.Map().View();
    view->m_bCrossSectionX = 1;
    view->m_pRange->clipX = x + 5;

    struct Call {
        int level, x, y;
        float sx, sy, zoom;
    };
    static std::vector<Call> calls;
    calls.clear();
    auto& services = GetPieceDrawServices();
    const auto saved = services.drawCellAmbient;
    services.drawCellAmbient = [](int level, int cx, int cy, float sx, float sy, float zoom) {
        calls.push_back({level, cx, cy, sx, sy, zoom});
    };
    const int scrollX = g_IsoView->m_iScrollX, scrollY = g_IsoView->m_iScrollY;
    const struct {
        int x, level;
        bool drawn;
    } cases[] = {
        {x, L + 3, true},  // open ground, high above it
        {x + 2, 0, true},
        {x + 5, L, false},  // the structure reaches beyond the section
        {x + 5, L + 1, true},
        {-1, L, false},
        {256, L, false},
    };
    for (const auto& c : cases) {
        calls.clear();
        DrawCellAmbient(view, c.level, c.x, y);
        EXPECT_EQ(calls.size(), c.drawn ? 1u : 0u) << "cell " << c.x - x << " level " << c.level;
        if (!c.drawn || calls.size() != 1)
            continue;
        EXPECT_EQ(calls[0].level, c.level);
        EXPECT_EQ(calls[0].x, c.x);
        EXPECT_EQ(calls[0].y, y);
        EXPECT_EQ(calls[0].sx, float(PageX(c.x, y) - scrollX)) << "cell " << c.x - x;
        EXPECT_EQ(calls[0].sy, float(PageY(c.x, y, 0) - scrollY)) << "cell " << c.x - x;
        EXPECT_EQ(calls[0].zoom, 1.0f);
    }
    calls.clear();
    DrawCellAmbient(nullptr, L, x, y);
    EXPECT_TRUE(calls.empty());
    services.drawCellAmbient = saved;
    view->m_bCrossSectionX = 0;
}

// A train on a slope: the car in each of the slope's four cells is drawn
// once a frame, in every view rotation. Cars are drawn with alpha
// blending, so a car drawn twice would show its translucent edges doubled.
TEST_F(CityDrawTest, CarsOnASlopeAreDrawnOncePerFrame)
{
    static std::vector<const CIsoDrawNode*> s_drawn;
    GetPieceDrawServices().drawCarNode = [](const CIsoDrawNode* node) { s_drawn.push_back(node); };
    const int L = city.Level(), x = city.CentreX() + 6, y = city.CentreY() + 14;
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        ASSERT_TRUE(city.Place(CELL_RAIL, TRACK_PIECE_SLOPE, orientation, x, y, L));
        // One car node in each of the four cells, stepping back from the
        // anchor along the slope.
        CIsoDrawNode nodes[4] = {};
        for (int i = 0; i < 4; ++i) {
            const int cx = (orientation & 1) ? x - i : x, cy = (orientation & 1) ? y : y - i;
            ASSERT_EQ(city.Cells()->Cell(L, cx, cy)[0] != CELL_EMPTY, true) << i;
            nodes[i].m_iCellX = cx;
            nodes[i].m_iCellY = cy;
            nodes[i].m_iLevel = L;
            SetSpriteNodePosition(&nodes[i], float(PageX(cx, cy) + 32), float(PageY(cx, cy, L) + 22));
            g_IsoView->InsertNode(L, &nodes[i], cx, cy);
        }
        for (int rotation = 0; rotation < 4; ++rotation) {
            city.Map().SetCamera(rotation, 1.0f, x, y - 1, L);
            s_drawn.clear();
            Frame();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(std::count(s_drawn.begin(), s_drawn.end(), &nodes[i]), 1)
                    << "cell " << i << " rotation " << rotation;
        }
        for (CIsoDrawNode& n : nodes)
            RemoveSpriteNode(&n);
        RemoveCellObject(city.Cells(), x, y, L, 1);
    }
}

TEST_F(CityDrawTest, ALevelCrossingTakesTheTrainMarkWhenDrawn)
{
    // The town's crossing lies 10 cells west of the centre on the line.
    const int L = city.Level(), x = city.CentreX() - 10, y = city.CentreY();
    BYTE* cell = city.Cells()->Cell(L, x, y);
    ASSERT_EQ(cell[0], CELL_RAIL);
    ASSERT_EQ(cell[1], 52);
    city.Map().SetCamera(0, 1.0f, x, y, L);
    const ArgbImage raised = Frame();
    cell[4] = 1;  // a train marked the crossing
    const ArgbImage lowered = Frame();
    EXPECT_EQ(cell[4], 0);
    // The lowered barriers change the picture of the crossing.
    EXPECT_GT(CompareImages(raised, lowered).meanAbs, 0.005);
    const ArgbImage again = Frame();
    EXPECT_EQ(CompareImages(raised, again).meanAbs, 0.0);
}

// Roads laid through the world's placement (which tiles them by their
// neighbours) show as continuous streets in every view rotation: where two
// road cells meet, asphalt runs up to the shared edge on both sides of it,
// also across a level crossing; the sides of a street show the ground.
TEST_F(CityDrawTest, PlacedRoadsJoinIntoStreetsInEveryRotation)
{
    // On free flat land north-west of the town: a street along x whose east
    // end turns north into a street along y, which crosses track along x on
    // a level crossing; a side street leaves the first one southwards.
    const int L = city.Level(), x0 = city.CentreX() - 30, y0 = city.CentreY() - 16;
    for (int x = x0 + 1; x <= x0 + 5; ++x)
        PlaceCellObject(city.Cells(), CELL_RAIL, 32, 0, x, y0 - 2, L, 0, 0);
    for (int x = x0; x <= x0 + 3; ++x)
        PlaceCellObject(city.Cells(), CELL_ROAD, 0, 0, x, y0, L, 0, 0);
    for (int y = y0 - 1; y >= y0 - 3; --y)
        PlaceCellObject(city.Cells(), CELL_ROAD, 0, 0, x0 + 3, y, L, 0, 0);
    for (int y = y0 + 1; y <= y0 + 2; ++y)
        PlaceCellObject(city.Cells(), CELL_ROAD, 0, 0, x0 + 1, y, L, 0, 0);
    ASSERT_EQ(city.Cells()->Cell(L, x0 + 3, y0 - 2)[1], 52) << "the street crosses the track";

    struct Side {
        int dx, dy;
    };
    const Side north{0, -1}, east{1, 0}, south{0, 1}, west{-1, 0};
    // Road cells that meet (the first cell and the side towards the second).
    struct Join {
        int x, y;
        Side towards;
    };
    const Join joins[] = {
        {x0, y0, east},          {x0 + 1, y0, east},      {x0 + 2, y0, east},       // a straight, the T junction
        {x0 + 3, y0, north},     {x0 + 3, y0 - 1, north}, {x0 + 3, y0 - 2, north},  // the curve, the crossing
        {x0 + 1, y0, south},     {x0 + 1, y0 + 1, south},
    };
    // Sides that face open ground.
    const Join closed[] = {
        {x0, y0, north},         {x0 + 2, y0, north},     {x0 + 2, y0, south},     {x0 + 1, y0, north},
        {x0 + 3, y0, east},      {x0 + 3, y0, south},     {x0 + 3, y0 - 1, west}, {x0 + 3, y0 - 1, east},
        {x0 + 3, y0 - 3, east},  {x0 + 1, y0 + 2, west},  {x0 + 1, y0 + 2, east},
    };
    // Map point (cells) to the screen pixel of the ground at level L: the
    // page position of its cell's box by rotation, and the point's place in
    // the cell's diamond, whose corner (0, 0) of the view cell lies 25
    // pixels right of the box's top left; the map point's fraction in the
    // view cell by rotation is (fx, fy), (fy, 1 - fx), (1 - fx, 1 - fy),
    // (1 - fy, fx).
    auto pixel = [&](const ArgbImage& frame, int rotation, double mx, double my) {
        const int x = int(mx), y = int(my);
        const double fx = mx - x, fy = my - y;
        const int boxX[4] = {38 * x - 25 * y + 6374, 25 * x + 38 * y, -38 * x + 25 * y + 9690,
                             -25 * x - 38 * y + 16065};
        const int boxY[4] = {19 * x + 25 * y, 19 * y - 25 * x + 6374, -25 * y - 19 * x + 11219,
                             25 * x - 19 * y + 4844};
        const double vx[4] = {fx, fy, 1 - fx, 1 - fy}, vy[4] = {fy, 1 - fx, 1 - fy, fx};
        const double px = boxX[rotation] + 25 + 38 * vx[rotation] - 25 * vy[rotation];
        const double py = boxY[rotation] - 33 * L + 19 * vx[rotation] + 25 * vy[rotation];
        const uint32_t colour = At(frame, int(px + 0.5), int(py + 0.5));
        EXPECT_NE(colour, 0u) << "off the picture: " << mx << "," << my << " in rotation " << rotation;
        return colour;
    };
    // Road surface is grey (whatever haze lies over it), ground green.
    auto asphalt = [](uint32_t p) {
        const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        return std::max({r, g, b}) - std::min({r, g, b}) <= 14;
    };
    // A point of cell (x, y) 0.04 inside its edge towards `side`, moved
    // `across` (cells) off the edge's middle.
    auto edgePoint = [](int x, int y, Side side, double across, double* mx, double* my) {
        *mx = x + 0.5 + side.dx * 0.46 + (side.dx == 0 ? across : 0);
        *my = y + 0.5 + side.dy * 0.46 + (side.dy == 0 ? across : 0);
    };
    // The curve bends round its north-west corner from the straight west of
    // it into the one north of it: map points of its outer corner and the
    // inside of its bend (ground) and of its middle (road).
    struct Spot {
        double mx, my;
        bool road;
    };
    const Spot curveSpots[] = {
        {x0 + 3 + 0.75, y0 + 0.75, false},  // outside the outer kerb: the corner is rounded off
        {x0 + 3 + 0.05, y0 + 0.05, false},  // inside the inner kerb
        {x0 + 3 + 0.35, y0 + 0.35, true},   // halfway round the bend, mid-road
        {x0 + 3 + 0.12, y0 + 0.75, true},   // near the west edge, south half
        {x0 + 3 + 0.75, y0 + 0.12, true},   // near the north edge, east half
    };
    // The centre line: a white dash 0.2 inside the shared edge on both sides
    // of the curve's two joins, found by a scan across the road there.
    const Join lineJoins[] = {{x0 + 2, y0, east}, {x0 + 3, y0, west}, {x0 + 3, y0, north}, {x0 + 3, y0 - 1, south}};
    // Joins of plain road on both sides, without markings near the edge.
    const Join plainJoins[] = {{x0 + 2, y0, east}, {x0 + 3, y0, north}, {x0 + 1, y0 + 1, south}};
    auto line = [](uint32_t p) {
        const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        return std::min({r, g, b}) >= 0xB0 && std::max({r, g, b}) - std::min({r, g, b}) <= 20;
    };
    // Without the clouds' shadow over the ground.
    city.Map().View()->m_bOverlay = 0;
    for (int rotation = 0; rotation < 4; ++rotation) {
        city.Map().SetCamera(rotation, 1.0f, x0 + 2, y0, L);
        const ArgbImage frame = Frame();
        for (const Spot& s : curveSpots)
            EXPECT_EQ(asphalt(pixel(frame, rotation, s.mx, s.my)), s.road)
                << "rotation " << rotation << ": curve at " << s.mx - x0 - 3 << "," << s.my - y0 << " colour "
                << std::hex << pixel(frame, rotation, s.mx, s.my);
        for (const Join& j : lineJoins) {
            // Where across the edge's middle (cells) the line shows.
            double sum = 0;
            int found = 0;
            for (int k = -25; k <= 25; ++k) {
                const double across = k * 0.01;
                const double mx = j.x + 0.5 + j.towards.dx * 0.3 + (j.towards.dx == 0 ? across : 0);
                const double my = j.y + 0.5 + j.towards.dy * 0.3 + (j.towards.dy == 0 ? across : 0);
                if (line(pixel(frame, rotation, mx, my))) {
                    sum += across;
                    ++found;
                }
            }
            const std::string where = "rotation " + std::to_string(rotation) + ": cell " + std::to_string(j.x - x0) +
                                      "," + std::to_string(j.y - y0) + " towards " + std::to_string(j.towards.dx) +
                                      "," + std::to_string(j.towards.dy);
            ASSERT_GT(found, 0) << where << ": no centre line";
            EXPECT_LE(found, 6) << where << ": a line 0.04 of a cell wide";
            EXPECT_NEAR(sum / found, 0.0, 0.06) << where;
        }
        for (const Join& j : joins)
            for (double across : {-0.15, 0.15}) {
                double ax, ay, bx, by;
                edgePoint(j.x, j.y, j.towards, across, &ax, &ay);
                edgePoint(j.x + j.towards.dx, j.y + j.towards.dy, Side{-j.towards.dx, -j.towards.dy}, across, &bx,
                          &by);
                EXPECT_TRUE(asphalt(pixel(frame, rotation, ax, ay)))
                    << "rotation " << rotation << ": cell " << j.x - x0 << "," << j.y - y0 << " towards "
                    << j.towards.dx << "," << j.towards.dy << " colour " << std::hex << pixel(frame, rotation, ax, ay);
                EXPECT_TRUE(asphalt(pixel(frame, rotation, bx, by)))
                    << "rotation " << rotation << ": cell " << j.x + j.towards.dx - x0 << ","
                    << j.y + j.towards.dy - y0 << " from " << j.towards.dx << "," << j.towards.dy;
                // On the shared edge itself: no seam of the ground between
                // the two pictures.
                const double ex = (ax + bx) / 2, ey = (ay + by) / 2;
                EXPECT_TRUE(asphalt(pixel(frame, rotation, ex, ey)))
                    << "rotation " << rotation << ": edge of cell " << j.x - x0 << "," << j.y - y0 << " towards "
                    << j.towards.dx << "," << j.towards.dy << " colour " << std::hex << pixel(frame, rotation, ex, ey);
            }
        // Where plain road meets plain road the asphalt goes on even across
        // the edge: no darker joint where the
        // two pictures' rims meet.
        for (const Join& j : plainJoins)
            for (double across : {-0.15, 0.15}) {
                // From 0.08 inside the first cell to 0.08 inside the second.
                double ax, ay;
                edgePoint(j.x, j.y, j.towards, across, &ax, &ay);
                int darkest = 255, lightest = 0;
                for (int k = -4; k <= 12; ++k) {
                    const uint32_t p =
                        pixel(frame, rotation, ax + j.towards.dx * k * 0.01, ay + j.towards.dy * k * 0.01);
                    darkest = std::min(darkest, int((p >> 8) & 255));
                    lightest = std::max(lightest, int((p >> 8) & 255));
                }
                EXPECT_LE(lightest - darkest, 4) << "rotation " << rotation << ": joint at the edge of cell "
                                                 << j.x - x0 << "," << j.y - y0 << " towards " << j.towards.dx << ","
                                                 << j.towards.dy;
            }
        for (const Join& c : closed) {
            double mx, my;
            edgePoint(c.x, c.y, c.towards, 0.0, &mx, &my);
            EXPECT_FALSE(asphalt(pixel(frame, rotation, mx, my)))
                << "rotation " << rotation << ": cell " << c.x - x0 << "," << c.y - y0 << " side " << c.towards.dx
                << "," << c.towards.dy << " colour " << std::hex << pixel(frame, rotation, mx, my);
        }
    }
}

}  // namespace

namespace {

// What the pass handed to the hooks of the objects drawn into it.
struct HookCall {
    int level, x, y, piece;
};
std::vector<HookCall> g_RoadCalls;
std::vector<HookCall> g_ShipCalls;
int g_ShipCellX = -1, g_ShipCellY = -1;

TEST_F(CityDrawTest, RoadTrafficAndShipsAreDrawnThroughTheirHooks)
{
    PieceDrawServices& services = GetPieceDrawServices();
    const PieceDrawServices saved = services;
    g_RoadCalls.clear();
    g_ShipCalls.clear();
    services.drawRoadCell = [](int level, int x, int y, float, float, int piece, float) {
        g_RoadCalls.push_back({level, x, y, piece});
    };
    // One ship cell on the sea west of the town.
    g_ShipCellX = city.CentreX() - 40;
    g_ShipCellY = city.CentreY();
    services.cellHasShips = [](int x, int y) { return BOOL(x == g_ShipCellX && y == g_ShipCellY); };
    services.drawCellShips = [](int x, int y, float, float, float) { g_ShipCalls.push_back({2, x, y, 0}); };

    const int L = city.Level(), cx = city.CentreX(), cy = city.CentreY();
    // The crossing, with a train marked in it, and a road cell beside it.
    city.Cells()->Cell(L, cx - 10, cy)[4] = 1;
    city.Map().SetCamera(0, 1.0f, cx - 10, cy, L);
    city.Map().DrawFrame(0xFF000000u, false);
    auto find = [](const std::vector<HookCall>& calls, int x, int y) -> const HookCall* {
        for (const HookCall& c : calls)
            if (c.x == x && c.y == y)
                return &c;
        return nullptr;
    };
    const HookCall* crossing = find(g_RoadCalls, cx - 10, cy);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->piece, 54);  // lowered for the train
    EXPECT_EQ(crossing->level, L);
    const HookCall* road = find(g_RoadCalls, cx - 10, cy + 2);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->piece, 0);
    // No other kind of cell reaches the road hook.
    for (const HookCall& c : g_RoadCalls) {
        const BYTE* cell = city.Cells()->Cell(c.level, c.x, c.y);
        EXPECT_TRUE(cell[0] == CELL_ROAD || (cell[0] == CELL_RAIL && cell[1] >= 52 && cell[1] <= 54));
    }

    city.Map().SetCamera(0, 1.0f, g_ShipCellX, g_ShipCellY, L);
    city.Map().DrawFrame(0xFF000000u, false);
    ASSERT_EQ(g_ShipCalls.size(), 1u);
    EXPECT_EQ(g_ShipCalls[0].x, g_ShipCellX);
    EXPECT_EQ(g_ShipCalls[0].y, g_ShipCellY);
    services = saved;
}

}  // namespace

TEST_F(CityDrawTest, ABreakwaterOnTheWaterLineShowsOverTheSeaAndOneOnTheSeaBedDoesNot)
{
    // An open-sea cell of the test land (ground level 0) and the water line.
    const int x = 40, y = 128, waterLine = 2;
    const BYTE* landCell = city.Map().Land()->m_Grid.Cell(x, y);
    ASSERT_TRUE(landCell[LC_KIND] & LAND_KIND_WATER);
    ASSERT_EQ(landCell[LC_LEVEL], 0);
    city.Map().SetCamera(0, 1.0f, x, y, waterLine);
    const ArgbImage sea = Frame();
    // The top of the wall (orientation 0: along x, across the middle of the
    // cell, a third of a level high) at the middle of the cell.
    const int px = PageX(x, y) + 31, py = PageY(x, y, waterLine) + 10;
    auto blue = [](uint32_t p) { return int(p & 0xFF) > int((p >> 16) & 0xFF) + 40; };
    auto stone = [](uint32_t p) {
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        return r > 150 && g > 150 && b > 140 && std::abs(r - b) < 30;
    };
    ASSERT_TRUE(blue(At(sea, px, py))) << std::hex << At(sea, px, py);

    const struct {
        const char* what;
        int level;
        bool shows;
    } cases[] = {{"on the sea bed, under the water surface", 0, false}, {"on the water line", waterLine, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(city.Place(CELL_SHORE_WORKS, 0, 0, x, y, c.level)) << c.what;
        const ArgbImage frame = Frame();
        const uint32_t p = At(frame, px, py);
        EXPECT_EQ(stone(p), c.shows) << c.what << " " << std::hex << p;
        EXPECT_EQ(blue(p), !c.shows) << c.what << " " << std::hex << p;
        SetCellByte(city.Cells(), c.level, x, y, 0, CELL_EMPTY);
    }
}

// ---- A station's platforms over the ground ----

namespace {

class StationGroundTest : public SceneDeviceTest {
protected:
    static constexpr int kW = 320, kH = 240;

    void SetUp() override
    {
        OpenDevice(kW, kH);
        ASSERT_TRUE(city.Create(kW, kH)) << "the piece textures of the data tree are needed";
    }

    void TearDown() override
    {
        city.Release();
        CloseDevice();
    }

    ArgbImage Frame()
    {
        city.Map().DrawFrame(0xFF000000u, false);
        return city.Map().ReadBackBuffer();
    }

    // The same frame with the ground of every cell laid before any piece:
    // there no ground can cover a piece. (The terrain pass once without the
    // cell contents, then again as its second pass, which leaves the ground
    // out.)
    ArgbImage GroundFirstFrame()
    {
        IDirect3DDevice9* d = g_pD3DDevice->m_pDevice;
        CMapView* view = city.Map().View();
        MapDrawHooks& hooks = GetMapDrawHooks();
        const auto contents = hooks.drawCellContents;
        d->BeginScene();
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        hooks.drawCellContents = nullptr;
        view->Draw();
        hooks.drawCellContents = contents;
        view->m_bSecondPass = 1;
        view->Draw();
        view->m_bSecondPass = 0;
        d->EndScene();
        return city.Map().ReadBackBuffer();
    }

    // Pixels inside the station's picture (the pixel and its eight
    // neighbours far from the bare ground of `empty` in `reference`, so not
    // on its outline nor under a faint shade) where the map shows that bare
    // ground.
    static int GroundInside(const ArgbImage& map, const ArgbImage& reference, const ArgbImage& empty)
    {
        auto at = [](const ArgbImage& image, int x, int y) {
            return image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFFu;
        };
        auto far = [](uint32_t a, uint32_t b) {
            for (int shift : {0, 8, 16})
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 32)
                    return true;
            return false;
        };
        int count = 0;
        for (int y = 1; y + 1 < map.height; ++y)
            for (int x = 1; x + 1 < map.width; ++x) {
                bool inside = true;
                for (int dy = -1; dy <= 1 && inside; ++dy)
                    for (int dx = -1; dx <= 1 && inside; ++dx)
                        inside = far(at(reference, x + dx, y + dy), at(empty, x + dx, y + dy));
                count += inside && at(map, x, y) == at(empty, x, y);
            }
        return count;
    }

    CTestCityScene city;
};

TEST_F(StationGroundTest, NoGroundShowsBetweenThePlatformSlicesInAnyOrientationOrRotation)
{
    // A country station of two tracks: its side pieces are cut into
    // columns that reach over the next cell along the station, whose ground
    // is drawn in that cell's turn.
    const int level = city.Level();
    const int ax = city.CentreX(), ay = city.CentreY();
    for (int rotation = 0; rotation < 4; ++rotation)
        for (int o = 0; o < 4; ++o) {
            SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", orientation " << o);
            city.Map().SetCamera(rotation, 1.0f, ax - 2, ay - 1, level);
            const ArgbImage empty = Frame();
            ASSERT_TRUE(city.PlaceStation(0, 2, o, ax, ay, level));
            const ArgbImage map = Frame();
            const ArgbImage reference = GroundFirstFrame();
            // The station covers a good part of the frame.
            EXPECT_GT(CompareImages(reference, empty).farShare, 0.05);
            EXPECT_EQ(GroundInside(map, reference, empty), 0);
            for (int y = ay - 6; y <= ay; ++y)
                for (int x = ax - 6; x <= ax; ++x)
                    SetCellByte(city.Cells(), level, x, y, 0, CELL_EMPTY);
        }
}

}  // namespace
