#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "graphics/time_of_day.h"
#include "mapview/iso_view.h"
#include "sim/edge_lines.h"
#include "sim/train_model_table.h"
#include "sim/train_manager.h"
#include "tests/sim/train_test_fixture.h"

namespace {

TEST(TrainCarProjection, ThePointOffsetInsideItsCellByViewRotation)
{
    struct Case {
        int rotation, x, y;
        double dx, dy;
    } cases[] = {
        {0, 0, 0, 25.68, 0.828},
        {0, 16, 15, 32.000, 22.627},  // the cell's middle lies 32 pixels right of its reference
        {0, 31, 31, 36.319, 44.669},
        {0, -5, -3, 22.309, 4.586},   // remainders keep the sign of the coordinate
        {0, 64 + 16, 32 + 15, 32.000, 22.627},  // only the position inside the cell counts
        {1, 0, 0, 1.172, 27.095},
        {2, 0, 0, 38.319, 44.426},
        {3, 0, 0, 62.828, 18.159},
    };
    for (const Case& c : cases) {
        double dx = 0, dy = 0;
        ProjectCarOffsetInRotation(c.rotation, c.x, c.y, &dx, &dy);
        EXPECT_NEAR(dx, c.dx, 0.005) << c.rotation << " " << c.x << " " << c.y;
        EXPECT_NEAR(dy, c.dy, 0.0005) << c.rotation << " " << c.x << " " << c.y;
    }
}

TEST(TrainCarProjection, TheScreenHeadingInDegrees)
{
    struct Case {
        double x1, y1;  // from (0, 0)
        int degrees;
    } cases[] = {{1, 0, 270}, {0, -1, 0},   {-1, 0, 90}, {0, 1, 180}, {1, -1, 315}, {-1, 1, 135},
                 // 89.94 degrees truncate to 89 before the turn.
                 {10, -0.01, 271}};
    for (const Case& c : cases)
        EXPECT_EQ(GetTrainHeadingDegrees(0, 0, c.x1, c.y1), c.degrees) << c.x1 << " " << c.y1;
    // Only the difference counts.
    EXPECT_EQ(GetTrainHeadingDegrees(500, 300, 501, 300), 270);
}

// A manager with an isometric view whose lists the cars link into.
class TrainCarImageTest : public TrainFixture {
protected:
    void SetUp() override
    {
        TrainFixture::SetUp();
        savedView = g_IsoView;
        savedColour = g_pTimeOfDayColour;
        savedLines = g_EdgeLines;
        g_pTimeOfDayColour = nullptr;
        // The map-edge trains of render slots 60 (10 cars) and 62 (8 cars)
        // run on line 0; the car counts come from the line records.
        std::memset(&lines, 0, sizeof lines);
        for (EdgeLineRecord& l : lines.m_Lines)
            for (auto& slots : l.m_aiSlot)
                slots[0] = slots[1] = -1;
        lines.m_Lines[0].m_aiSlot[0][0] = 60;
        lines.m_Lines[0].m_aiCars[0][0] = 10;
        lines.m_Lines[0].m_aiSlot[1][0] = 62;
        lines.m_Lines[0].m_aiCars[1][0] = 8;
        g_EdgeLines = &lines;
        view = std::make_unique<CIsoView>();
        ASSERT_TRUE(view->Init());
        g_IsoView = view.get();
        ASSERT_TRUE(manager->AllocCarTables());
    }
    void TearDown() override
    {
        view->ClearDrawLists();
        manager->ReleaseDrawNodes();
        view->Release();
        g_IsoView = savedView;
        g_pTimeOfDayColour = savedColour;
        g_EdgeLines = savedLines;
        TrainFixture::TearDown();
    }
    // A car of slot 3 with its middle in cell (100, 50) on level 2, its ends
    // 18 units before and behind along x (heading 16) or y (heading 0).
    TrainCar& PutCar(int car, bool alongX)
    {
        TrainCar& c = manager->m_Cars[3][car];
        c.midX = 100 * 32 + 16, c.midY = 50 * 32 + 16, c.midZ = 64;
        c.cellX = 100, c.cellY = 50, c.level = 2;
        c.frontX = c.rearX = c.midX;
        c.frontY = c.rearY = c.midY;
        c.frontZ = c.rearZ = c.midZ;
        if (alongX) {
            c.frontX += 18, c.rearX -= 18;
            c.heading = 16;
        } else {
            c.frontY -= 18, c.rearY += 18;
            c.heading = 0;
        }
        return c;
    }
    static std::vector<const CIsoDrawNode*> List(int level, int x, int y)
    {
        std::vector<const CIsoDrawNode*> out;
        for (const CIsoDrawNode* n = g_IsoView->GetHead(level, y, x); n; n = n->m_pNext)
            out.push_back(n);
        return out;
    }
    static float Left(const CIsoDrawNode& n) { return n.m_aVertex[0].x; }
    static float Right(const CIsoDrawNode& n) { return n.m_aVertex[2].x; }
    static float Top(const CIsoDrawNode& n) { return n.m_aVertex[1].y; }
    static float Bottom(const CIsoDrawNode& n) { return n.m_aVertex[0].y; }

    std::unique_ptr<CIsoView> view;
    CIsoView* savedView = nullptr;
    CEdgeLines* savedLines = nullptr;
    CEdgeLines lines;
    CTimeOfDayColour* savedColour = nullptr;
};

TEST_F(TrainCarImageTest, PlacingACarFilesItsThreeSpritesInTheCellsItTouches)
{
    PutTrain(3, 0, 2);
    manager->m_iLightState = 2;
    const TrainCar& c = PutCar(1, true);
    manager->PlaceCar(manager->m_pCarScreen, 3, 1, c.cellX, c.cellY, c.level, c.heading);

    const CIsoDrawNode* nodes = GetTrainCarNodes(3, 1);
    ASSERT_EQ(nodes, &g_TrainDrawNodes[(3 * 7 + 1) * 9]);
    const CIsoDrawNode& mid = nodes[TRAIN_NODE_MIDDLE];
    const CIsoDrawNode& front = nodes[TRAIN_NODE_FRONT];
    const CIsoDrawNode& rear = nodes[TRAIN_NODE_REAR];
    EXPECT_EQ(List(2, 100, 50), std::vector<const CIsoDrawNode*>{&mid});
    EXPECT_EQ(List(2, 101, 50), std::vector<const CIsoDrawNode*>{&front});
    EXPECT_EQ(List(2, 99, 50), std::vector<const CIsoDrawNode*>{&rear});
    for (int k = 3; k < 9; ++k) {
        EXPECT_EQ(nodes[k].m_pPrev, nullptr);
        EXPECT_EQ(nodes[k].m_pNext, nullptr);
    }
    for (const CIsoDrawNode* n : {&mid, &front, &rear}) {
        EXPECT_EQ(n->m_iRenderSlot, 3);
        EXPECT_EQ(n->m_iCar, 1);
        EXPECT_EQ(n->m_iVertexCount, 4);
        EXPECT_FLOAT_EQ(n->m_fPosition, mid.m_fPosition);
        EXPECT_FLOAT_EQ(n->m_fDepth, mid.m_fDepth);
    }
    EXPECT_EQ(front.m_iCellX, 101);
    EXPECT_EQ(rear.m_iCellX, 99);
    EXPECT_EQ(rear.m_iLevel, 2);

    // Cell (100, 50) lies at (8,874, 3,150); the middle point 31.17 and
    // 23.46 pixels further; the sprite is raised by level 2 (66) and 11.
    EXPECT_NEAR(mid.m_fPosition, 8955.17f, 0.01f);
    EXPECT_NEAR(mid.m_fDepth, 3096.46f, 0.01f);
    EXPECT_EQ(manager->m_pCarScreen->x[3 * 7 + 1], 8955);
    EXPECT_EQ(manager->m_pCarScreen->y[3 * 7 + 1], 3096);

    // Heading 16 runs across the screen: the ends are trimmed on x. The
    // front lies 21 pixels right of the middle, so its sprite keeps the
    // part right of 42 - 21; the rear lies 21 to the left and its sprite's
    // right edge moves in by 21.
    EXPECT_FLOAT_EQ(Left(mid), mid.m_fPosition - 32);
    EXPECT_FLOAT_EQ(Right(mid), mid.m_fPosition + 32);
    EXPECT_FLOAT_EQ(Left(front), mid.m_fPosition - 32 + 21);
    EXPECT_FLOAT_EQ(Right(front), mid.m_fPosition + 32);
    EXPECT_FLOAT_EQ(Left(rear), mid.m_fPosition - 32);
    EXPECT_FLOAT_EQ(Right(rear), mid.m_fPosition + 32 - 21);
    EXPECT_FLOAT_EQ(Top(front), mid.m_fDepth - 32);
    EXPECT_FLOAT_EQ(Bottom(rear), mid.m_fDepth + 32);

    const CarImageRecord& r = manager->m_RenderCars[3][1];
    EXPECT_EQ(r.renderSlot, 3);
    EXPECT_EQ(r.typeByte, 0);
    EXPECT_EQ(r.cars, 2);
    EXPECT_EQ(r.car, 1);
    EXPECT_EQ(r.viewHeading, 16);
    float heading, pitch;
    std::memcpy(&heading, &r.screenHeading, 4);
    std::memcpy(&pitch, &r.pitch, 4);
    EXPECT_FLOAT_EQ(heading, 63.0f);
    EXPECT_FLOAT_EQ(pitch, -360.0f);  // level: atan2(32, 0) is a quarter turn
    EXPECT_EQ(r.lightsOn, 1);
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(manager->m_byImageState[3][1], 1);
}

TEST_F(TrainCarImageTest, ACarAlongTheOtherAxisIsTrimmedOnScreenY)
{
    PutTrain(3, 0, 1);
    const TrainCar& c = PutCar(0, false);
    manager->PlaceCar(manager->m_pCarScreen, 3, 0, c.cellX, c.cellY, c.level, c.heading);
    const CIsoDrawNode* nodes = GetTrainCarNodes(3, 0);
    const CIsoDrawNode& front = nodes[TRAIN_NODE_FRONT];
    const CIsoDrawNode& rear = nodes[TRAIN_NODE_REAR];
    EXPECT_EQ(List(2, 100, 49), std::vector<const CIsoDrawNode*>{&front});
    EXPECT_EQ(List(2, 100, 51), std::vector<const CIsoDrawNode*>{&rear});
    // The front lies 13 pixels up (bottom edge in by 13), the rear 13 down
    // (top edge in by 42 - 13).
    const float y = nodes[TRAIN_NODE_MIDDLE].m_fDepth;
    EXPECT_FLOAT_EQ(Bottom(front), y + 32 - 13);
    EXPECT_FLOAT_EQ(Top(front), y - 32);
    EXPECT_FLOAT_EQ(Top(rear), y - 32 + 29);
    EXPECT_FLOAT_EQ(Left(rear), nodes[TRAIN_NODE_MIDDLE].m_fPosition - 32);
    EXPECT_EQ(manager->m_RenderCars[3][0].viewHeading, 0);
    EXPECT_EQ(manager->m_RenderCars[3][0].lightsOn, 0);

    // A quarter turn of the view turns the view heading by 16.
    view->SetRotation(1);
    manager->ReplaceCar(3, 0);
    EXPECT_EQ(manager->m_RenderCars[3][0].viewHeading, 16);
}

TEST_F(TrainCarImageTest, ReplacingACarMovesItsSpritesAndRemovingUnplacedNodesIsHarmless)
{
    // Someone else's node in a cell that unplaced train nodes name.
    CIsoDrawNode other;
    view->InsertNode(0, &other, 0, 0);
    for (int car = 0; car < 7; ++car)
        manager->RemoveCarNodes(20, car);
    manager->RemoveCarNodes(65, 15);
    manager->RemoveCarNodes(74, 0);
    manager->RemoveCarNodes(3, 7);
    EXPECT_EQ(List(0, 0, 0), std::vector<const CIsoDrawNode*>{&other});

    PutTrain(3, 0, 1);
    TrainCar& c = PutCar(0, true);
    manager->ReplaceCar(3, 0);
    ASSERT_EQ(List(2, 100, 50).size(), 1u);
    // One cell further on.
    c.midX += 32, c.frontX += 32, c.rearX += 32, c.cellX += 1;
    manager->ReplaceCar(3, 0);
    EXPECT_TRUE(List(2, 99, 50).empty());
    EXPECT_EQ(List(2, 100, 50).size(), 1u);  // now the rear sprite
    EXPECT_EQ(List(2, 100, 50)[0], &GetTrainCarNodes(3, 0)[TRAIN_NODE_REAR]);
    EXPECT_EQ(List(2, 101, 50)[0], &GetTrainCarNodes(3, 0)[TRAIN_NODE_MIDDLE]);
    EXPECT_EQ(List(2, 102, 50)[0], &GetTrainCarNodes(3, 0)[TRAIN_NODE_FRONT]);

    // Freeing the slot takes its sprites out of the lists.
    manager->ResetSlot(3);
    EXPECT_TRUE(List(2, 100, 50).empty());
    EXPECT_TRUE(List(2, 101, 50).empty());
    EXPECT_TRUE(List(2, 102, 50).empty());
    EXPECT_EQ(List(0, 0, 0), std::vector<const CIsoDrawNode*>{&other});
    view->RemoveNode(0, 0, 0, &other);
}

TEST_F(TrainCarImageTest, RelinkingAfterARotationPlacesEveryCarOfTrainsInService)
{
    for (int slot : {3, 4, 5}) {
        PutTrain(slot, 0, 2);
        for (int car = 0; car < 2; ++car) {
            TrainCar& c = manager->m_Cars[slot][car];
            c.midX = c.frontX = c.rearX = (10 * slot + car) * 32 + 16;
            c.midY = c.frontY = c.rearY = 20 * 32 + 16;
            c.midZ = c.frontZ = c.rearZ = 32;
            c.cellX = 10 * slot + car, c.cellY = 20, c.level = 1;
        }
    }
    manager->m_byInService[4] = 0;
    manager->m_byType[5] = TRAIN_TYPE_FREE;
    manager->RelinkCarDrawNodes();
    EXPECT_EQ(List(1, 30, 20).size(), 3u);
    EXPECT_EQ(List(1, 31, 20).size(), 3u);
    EXPECT_TRUE(List(1, 40, 20).empty());
    EXPECT_TRUE(List(1, 50, 20).empty());
    // Again, after a turn of the view: the same nodes, once each.
    view->SetRotation(2);
    manager->RelinkCarDrawNodes();
    EXPECT_EQ(List(1, 30, 20).size(), 3u);
    EXPECT_EQ(List(1, 31, 20).size(), 3u);
}

// A car that left the map at an open track end keeps its last position on
// the map's border while it is away; a turn of the view must not bring it
// back there. The relink places what the step places: the cars still on
// the map, or, once all are out, those that have come back so far.
TEST_F(TrainCarImageTest, RelinkingLeavesCarsThatHaveLeftTheMapOff)
{
    struct Case {
        const char* what;
        uint8_t out[4];
        int away;
        std::vector<int> placed;
    } cases[] = {
        {"all on the map", {0, 0, 0, 0}, 0, {0, 1, 2, 3}},
        {"leaving", {1, 1, 0, 0}, 0, {2, 3}},
        {"all away", {1, 1, 1, 1}, 1, {}},
        {"waiting to come back", {1, 1, 1, 1}, 2, {}},
        {"two cars back", {1, 1, 1, 1}, 4, {0, 1}},
    };
    for (const Case& c : cases) {
        view->ClearDrawLists();
        manager->ResetDrawNodes();
        PutTrain(3, 0, 4);
        manager->m_byAwayState[3] = uint8_t(c.away);
        manager->m_byAway[3] = c.away == 1 || c.away == 2;
        for (int car = 0; car < 4; ++car) {
            manager->m_byCarOut[3][car] = c.out[car];
            TrainCar& t = manager->m_Cars[3][car];
            t.midX = t.frontX = t.rearX = car * 32 + 16;
            t.midY = t.frontY = t.rearY = 90 * 32 + 16;
            t.midZ = t.frontZ = t.rearZ = 0;
            t.cellX = car, t.cellY = 90, t.level = 0;
        }
        manager->RelinkCarDrawNodes();
        for (int car = 0; car < 4; ++car) {
            const bool expected = std::find(c.placed.begin(), c.placed.end(), car) != c.placed.end();
            EXPECT_EQ(List(0, car, 90).size(), expected ? 3u : 0u) << c.what << ", car " << car;
        }
    }
}

TEST_F(TrainCarImageTest, ATrainComingBackPlacesTheCarsThatHaveEntered)
{
    struct Case {
        int lead, away;
        std::vector<int> placed;
    } cases[] = {
        {0, 3, {0}},       {0, 4, {0, 1}},    {0, 7, {0, 1, 2, 3}}, {0, 2, {}}, {0, 8, {}},
        {3, 3, {3}},       {3, 4, {2, 3}},    {3, 6, {0, 1, 2, 3}}, {3, 7, {}},
    };
    for (const Case& c : cases) {
        view->ClearDrawLists();
        manager->ResetDrawNodes();
        PutTrain(3, 0, 4);
        manager->m_byLeadCar[3] = uint8_t(c.lead);
        manager->m_byAwayState[3] = uint8_t(c.away);
        for (int car = 0; car < 4; ++car) {
            TrainCar& t = manager->m_Cars[3][car];
            t.midX = t.frontX = t.rearX = (60 + car) * 32 + 16;
            t.midY = t.frontY = t.rearY = 70 * 32 + 16;
            t.midZ = t.frontZ = t.rearZ = 0;
            t.cellX = 60 + car, t.cellY = 70, t.level = 0;
        }
        manager->ReplaceEnteringCars(3);
        for (int car = 0; car < 4; ++car) {
            const bool expected = std::find(c.placed.begin(), c.placed.end(), car) != c.placed.end();
            EXPECT_EQ(List(0, 60 + car, 70).size(), expected ? 3u : 0u)
                << "lead " << c.lead << " away " << c.away << " car " << car;
        }
    }
}

TEST_F(TrainCarImageTest, AMapEdgeCarIsPlacedAlongItsLineAndNotFollowed)
{
    // Render slot 61: type id 33, 16 cars; a line along x at layer 5.
    manager->PlaceEdgeCar(manager->m_pCarScreen, 61, 2, 40 * 32 + 20, 80 * 32 + 16, 160, 1);
    const CIsoDrawNode* nodes = GetTrainCarNodes(61, 2);
    ASSERT_EQ(nodes, &g_TrainDrawNodes[((61 - 60) * 16 + 2) * 9 + 3780]);
    // 16 units ahead is the next cell; 16 units back stays in the cell.
    EXPECT_EQ(List(5, 40, 80), (std::vector<const CIsoDrawNode*>{&nodes[TRAIN_NODE_MIDDLE], &nodes[TRAIN_NODE_REAR]}));
    EXPECT_EQ(List(5, 41, 80), (std::vector<const CIsoDrawNode*>{&nodes[TRAIN_NODE_FRONT]}));
    const CarImageRecord& r = manager->m_RenderCars[61][2];
    EXPECT_EQ(r.typeByte, 33);
    EXPECT_EQ(r.cars, 16);
    EXPECT_EQ(r.viewHeading, 16);
    EXPECT_EQ(manager->m_byImageState[61][2], 1);
    for (int i = 0; i < TRAIN_CAR_COUNT; ++i)
        ASSERT_EQ(manager->m_pCarScreen->x[i], 0);

    // Off the map: nothing happens.
    manager->PlaceEdgeCar(manager->m_pCarScreen, 61, 3, -20 * 32, 80 * 32, 160, 1);
    manager->PlaceEdgeCar(manager->m_pCarScreen, 61, 4, 300 * 32, 80 * 32, 160, 1);
    EXPECT_EQ(manager->m_byImageState[61][3], 0);
    EXPECT_EQ(manager->m_byImageState[61][4], 0);
    EXPECT_EQ(GetTrainCarNodes(61, 3)[0].m_pPrev, nullptr);
}

TEST_F(TrainCarImageTest, TheImageRecordRequestsRenderingOnlyWhenSomethingChanged)
{
    manager->SetCarImageRecord(7, 2, 3, 1, 20, 45.0f, -360.0f, 0);
    EXPECT_EQ(manager->m_byImageState[7][1], 1);
    manager->m_byImageState[7][1] = 2;
    manager->SetCarImageRecord(7, 2, 3, 1, 20, 45.0f, -360.0f, 0);
    EXPECT_EQ(manager->m_byImageState[7][1], 2);

    struct Change {
        const char* what;
        int heading;
        float screen;
        int lights;
    } changes[] = {{"view heading", 21, 45.0f, 0}, {"screen heading", 20, 46.0f, 0}, {"lights", 20, 45.0f, 1}};
    for (const Change& c : changes) {
        manager->SetCarImageRecord(7, 2, 3, 1, 20, 45.0f, -360.0f, 0);
        manager->m_byImageState[7][1] = 2;
        manager->SetCarImageRecord(7, 2, 3, 1, c.heading, c.screen, -360.0f, c.lights);
        EXPECT_EQ(manager->m_byImageState[7][1], 1) << c.what;
    }

    // The light colour of the hour is part of the record.
    CTimeOfDayColour colour;
    colour.m_colColour = 0xFF808080u;
    g_pTimeOfDayColour = &colour;
    manager->m_byImageState[7][1] = 2;
    manager->SetCarImageRecord(7, 2, 3, 1, 20, 45.0f, -360.0f, 1);
    EXPECT_EQ(manager->m_byImageState[7][1], 1);
    EXPECT_EQ(uint32_t(manager->m_RenderCars[7][1].lightColour), 0xFF808080u);
    g_pTimeOfDayColour = nullptr;

    // Out of the table: ignored.
    manager->SetCarImageRecord(74, 2, 3, 1, 20, 45.0f, -360.0f, 0);
    manager->SetCarImageRecord(7, 2, 3, 16, 20, 45.0f, -360.0f, 0);
}

TEST_F(TrainCarImageTest, UpdatingAnImageRendersOnlyARequestedOne)
{
    IDirect3DTexture9* const stored = reinterpret_cast<IDirect3DTexture9*>(0x1000);
    CIsoDrawNode* nodes = GetTrainCarNodes(3, 2);

    // No picture wanted.
    EXPECT_FALSE(manager->UpdateCarImage(3, 2));
    EXPECT_EQ(nodes[0].m_pImage, nullptr);

    // Current: the stored picture goes to all nine nodes, nothing rendered.
    manager->m_byImageState[3][2] = 2;
    manager->m_pCarImage[3][2] = stored;
    EXPECT_FALSE(manager->UpdateCarImage(3, 2));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(nodes[k].m_pImage, stored);

    // Requested: rendered (no model table here, so no picture) and current.
    manager->m_byImageState[3][2] = 1;
    EXPECT_TRUE(manager->UpdateCarImage(3, 2));
    EXPECT_EQ(manager->m_byImageState[3][2], 2);
    EXPECT_EQ(manager->m_pCarImage[3][2], nullptr);
    EXPECT_EQ(nodes[0].m_pImage, nullptr);

    // A middle car of a map-edge train (slot 62: 8 cars) renders the
    // picture that all its middle cars share.
    for (int c = 0; c < 8; ++c)
        manager->m_byImageState[62][c] = 1;
    manager->m_pCarImage[62][1] = stored;
    EXPECT_TRUE(manager->UpdateCarImage(62, 4));
    EXPECT_EQ(manager->m_pCarImage[62][1], nullptr);
    EXPECT_EQ(manager->m_pCarImage[62][4], nullptr);
    const uint8_t states[8] = {1, 2, 2, 2, 2, 2, 2, 1};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(manager->m_byImageState[62][c], states[c]) << c;

    EXPECT_FALSE(manager->UpdateCarImage(74, 0));
    EXPECT_FALSE(manager->UpdateCarImage(3, 7));
}

// The cars of a map-edge train are those its line records for the slot:
// a line holding slot 62 with 4 cars has middle cars 1 and 2 only, and a
// slot that no line holds counts 16 cars.
TEST_F(TrainCarImageTest, MapEdgeCarCountsComeFromTheLineHoldingTheSlot)
{
    lines.m_Lines[0].m_aiCars[1][0] = 4;
    for (int c = 0; c < 8; ++c)
        manager->m_byImageState[62][c] = 1;
    EXPECT_TRUE(manager->UpdateCarImage(62, 1));
    const uint8_t fourCars[8] = {1, 2, 2, 1, 1, 1, 1, 1};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(manager->m_byImageState[62][c], fourCars[c]) << c;

    // Slot 64 is held by no line: cars 1..14 are its middle cars.
    for (int c = 0; c < 16; ++c)
        manager->m_byImageState[64][c] = 1;
    EXPECT_TRUE(manager->UpdateCarImage(64, 5));
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(manager->m_byImageState[64][c], c >= 1 && c <= 14 ? 2 : 1) << c;
}

// A map-edge train whose type has only two car positions shows that type's
// last car, image 1, at its end: the image number of the middle cars. The
// last car is still not a middle car: its own state becomes current, and the
// middle cars are left to be rendered from their own record.
TEST_F(TrainCarImageTest, TheLastCarOfAMapEdgeTrainIsNotAMiddleCarWhateverItsImageNumber)
{
    // Render slot 60 runs type id 32 with 10 cars.
    std::vector<TrainTypeRecord> list(33, MakeTrainType(1, {100}, 7));
    list[32].m_iMaxCars = 2;
    SetTypes(list);
    for (int c = 0; c < 10; ++c)
        manager->m_byImageState[60][c] = 1;
    EXPECT_TRUE(manager->UpdateCarImage(60, 9));
    const uint8_t afterLast[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(manager->m_byImageState[60][c], afterLast[c]) << c;
    // Current now: the next call draws the stored picture without rendering.
    EXPECT_FALSE(manager->UpdateCarImage(60, 9));

    // A middle car still makes every middle car current at once.
    EXPECT_TRUE(manager->UpdateCarImage(60, 3));
    const uint8_t afterMiddle[10] = {1, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(manager->m_byImageState[60][c], afterMiddle[c]) << c;
}

// With the model table's shared render targets a picture lasts only until
// the next car is drawn into the same target, so every call renders.
TEST_F(TrainCarImageTest, SharedRenderTargetsRenderOnEveryCall)
{
    CTrainModelTable table;
    table.m_bSharing = 1;
    CTrainModelTable* savedTable = g_TrainModelTable;
    g_TrainModelTable = &table;
    for (uint8_t state : {0, 1, 2}) {
        manager->m_byImageState[5][0] = state;
        EXPECT_TRUE(manager->UpdateCarImage(5, 0)) << int(state);
        EXPECT_EQ(manager->m_byImageState[5][0], 2) << int(state);
    }
    table.m_bSharing = 0;
    EXPECT_FALSE(manager->UpdateCarImage(5, 0));
    g_TrainModelTable = savedTable;
}

TEST_F(TrainCarImageTest, MirroredCarImagesFollowTheFormationOfTheSlotsCarCount)
{
    TrainTypeRecord t = MakeTrainType(1, {100}, 7);
    t.m_aFormation[2].m_abMirror[2] = 1;  // 3 cars: the last one turned round
    t.m_aFormation[0].m_abMirror[0] = 1;  // asked only from 2 cars on
    SetTypes({t});
    PutTrain(3, 0, 3);
    EXPECT_FALSE(manager->IsCarMirrored(3, 0));
    EXPECT_FALSE(manager->IsCarMirrored(3, 1));
    EXPECT_TRUE(manager->IsCarMirrored(3, 2));
    PutTrain(3, 0, 1);
    EXPECT_FALSE(manager->IsCarMirrored(3, 0));
    PutTrain(3, 0, 4);
    EXPECT_FALSE(manager->IsCarMirrored(3, 2));
    EXPECT_FALSE(manager->IsCarMirrored(4, 2));  // free slot
    EXPECT_FALSE(manager->IsCarMirrored(3, 7));
    EXPECT_FALSE(manager->IsCarMirrored(80, 0));
}

// The car picture turns a model round only for a mirror byte of exactly 1,
// so the pitch must not be turned round for any other value either.
TEST_F(TrainCarImageTest, OnlyAMirrorByteOfOneTurnsTheCarRound)
{
    TrainTypeRecord t = MakeTrainType(1, {100}, 7);
    t.m_aFormation[2].m_abMirror[1] = 2;
    t.m_aFormation[2].m_abMirror[2] = 1;
    SetTypes({t});
    PutTrain(3, 0, 3);
    EXPECT_FALSE(manager->IsCarMirrored(3, 1));
    EXPECT_TRUE(manager->IsCarMirrored(3, 2));
}

}  // namespace
