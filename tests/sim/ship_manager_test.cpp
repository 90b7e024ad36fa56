// The ship manager: stepping in 30,000-ms quanta, the hourly schedule of
// both ships, the ports it registers and serves in turn, the object grid's
// marks, and the containers it hands to the world's material handling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/positional_sound.h"
#include "tests/sim/ship_fixture.h"
#include "world/cell_flag_map.h"
#include "world/finances.h"
#include "world/material_handling.h"

namespace {

// A ship whose operations only record what the manager asks of it.
class RecordingShip : public CMapObject {
public:
    RecordingShip(CShipManager* manager, int kind) : CMapObject(manager) { m_iKind = kind; }
    int Update(int steps) override
    {
        updates.push_back(steps);
        if (leaveOnUpdate) {
            Deactivate();
            return 0;
        }
        return 1;
    }
    int Launch(int serial) override
    {
        ++launches;
        if (!accept)
            return 0;
        m_iState = 4;
        m_iSerial = serial;
        return 1;
    }
    int ToPort(int serial, const ShipPortRecord& port) override
    {
        calls.push_back(port.id);
        if (!accept)
            return 0;
        m_iState = 4;
        m_iSerial = serial;
        return 1;
    }
    int WaitWhileBlocked(int, int) override { return 1; }
    int OnPointReached(int) override { return 1; }
    void RenderModel(float) override {}
    int HandleState(int) override { return 1; }
    void ResetState() override
    {
        const int kind = m_iKind;
        CMapObject::ResetState();
        m_iKind = kind;
    }

    std::vector<int> updates;
    std::vector<int> calls;
    int launches = 0;
    bool accept = true;
    bool leaveOnUpdate = false;
};

class ShipManagerTest : public ShipFixture {
protected:
    RecordingShip* Replace(int kind)
    {
        for (CMapObject* s : ships->m_avPool[kind])
            delete s;
        auto* ship = new RecordingShip(ships.get(), kind);
        ships->m_avPool[kind] = {ship};
        return ship;
    }
};

}  // namespace

TEST_F(ShipManagerTest, StepsInQuantaOfThirtySecondsAtMostSixtyFourAFrame)
{
    const struct {
        uint32_t before, delta;
        std::vector<int> updates;  // the Update calls of the ship
        uint32_t after;
    } cases[] = {
        {0, 29999, {}, 29999},           // short of a step: nothing
        {0, 0, {0}, 0},                  // paused: a refresh without steps
        {29999, 1, {1}, 0},              // one step, the accumulator cleared
        {10000, 95000, {3}, 0},          // 105,000: three steps, the rest dropped
        {0, 2000000, {64}, 0},           // 66 steps' worth: 64, the rest dropped
        {20000, 0, {0}, 20000},          // paused with time gathered
    };
    for (const auto& c : cases) {
        RecordingShip* ship = Replace(SHIP_KIND_EXCURSION);
        ship->m_iState = 1;
        ships->m_vActive = {ship};
        ships->m_uTimeAccum = c.before;
        g_abShipDrawn[0] = g_abShipDrawn[1] = 1;
        ships->Step(c.delta);
        EXPECT_EQ(ship->updates, c.updates) << c.before << " + " << c.delta;
        EXPECT_EQ(ships->m_uTimeAccum, c.after) << c.before << " + " << c.delta;
        EXPECT_EQ(g_abShipDrawn[0] + g_abShipDrawn[1], 0);
    }
}

TEST_F(ShipManagerTest, AShipThatLeavesDuringTheWalkDoesNotHideTheNextOne)
{
    RecordingShip* first = Replace(SHIP_KIND_CONTAINER);
    RecordingShip* second = Replace(SHIP_KIND_EXCURSION);
    first->m_iState = second->m_iState = 1;
    first->leaveOnUpdate = true;
    ships->m_vActive = {first, second};
    ships->Step(30000);
    EXPECT_EQ(first->updates, std::vector<int>{1});
    EXPECT_EQ(second->updates, std::vector<int>{1});
    ASSERT_EQ(ships->m_vActive.size(), 1u);
    EXPECT_EQ(ships->m_vActive[0], second);
    EXPECT_EQ(first->m_iState, 0);
}

TEST_F(ShipManagerTest, TheExcursionShipIsLaunchedOnceInEachLaunchMonthBetweenSixAndEight)
{
    RecordingShip* ship = Replace(SHIP_KIND_EXCURSION);
    struct Hour {
        int month, hour;
        bool accept;
        int launches;        // launch attempts so far
        int active;          // ships under way afterwards
        uint16_t monthFlag;  // the month's flag word afterwards
    };
    const Hour hours[] = {
        {4, 5, true, 0, 0, 0},   // too early
        {4, 6, false, 1, 0, 0},  // start cell in sight: refused
        {4, 7, true, 2, 1, 1},   // tried again, under way
        {4, 8, true, 2, 1, 1},   // the month has its voyage
        {5, 6, true, 2, 1, 0},   // May is no launch month
    };
    for (const Hour& h : hours) {
        ship->accept = h.accept;
        ships->HourlySchedule(h.month, h.hour);
        EXPECT_EQ(ship->launches, h.launches) << h.month << "/" << h.hour;
        EXPECT_EQ(ships->m_vActive.size(), size_t(h.active)) << h.month << "/" << h.hour;
        EXPECT_EQ(ships->m_awMonthFlags[h.month - 1], h.monthFlag) << h.month << "/" << h.hour;
    }
    EXPECT_EQ(ships->m_iLaunchCount, 1);
    EXPECT_EQ(ship->m_iSerial, 0);

    // Still under way from April: July's launch hours pass without a try.
    for (int hour = 6; hour <= 8; ++hour)
        ships->HourlySchedule(7, hour);
    EXPECT_EQ(ship->launches, 2);
    EXPECT_EQ(ships->m_awMonthFlags[6], 0);

    // The new year clears the launch months.
    ships->ClearMonthFlags();
    EXPECT_EQ(ships->m_awMonthFlags[3], 0);
}

TEST_F(ShipManagerTest, PortsAreServedInTurnAndRemovingOneMovesTheTurnOn)
{
    RecordingShip* ship = Replace(SHIP_KIND_CONTAINER);
    Dry(0, 0, 255, 20);
    PutPort(10, 20, 0);
    PutPort(40, 20, 0);
    PutPort(70, 20, 0);
    ASSERT_EQ(ships->m_vPorts.size(), 3u);
    EXPECT_EQ(ships->m_iCurrentPortId, 0);
    EXPECT_EQ(ships->m_iNextPortId, 3);
    EXPECT_EQ(ships->m_vPorts[1].cargo, 1);
    EXPECT_EQ(ships->m_vPorts[1].noRoute, 0);

    // Refused calls move the turn on every hour, wrapping.
    ship->accept = false;
    for (int h = 0; h < 4; ++h)
        ships->HourlySchedule(2, h);
    EXPECT_EQ(ship->calls, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(ships->m_iCurrentPortId, 1);

    // An accepted call puts the ship under way; while it is, no new call.
    ship->accept = true;
    ships->HourlySchedule(2, 5);
    ships->HourlySchedule(2, 6);
    EXPECT_EQ(ship->calls, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(ships->m_vActive.size(), 1u);
    ship->Deactivate();

    // A port without a route is skipped.
    ships->SetPortNoRoute(1, 1);
    ships->HourlySchedule(2, 7);
    EXPECT_EQ(ships->m_iCurrentPortId, 2);

    // Removing the current port makes the next one current; removing the
    // last one leaves the turn on a missing record and the schedule idle.
    RemovePort(70, 20);
    EXPECT_EQ(ships->m_iCurrentPortId, 0);
    RemovePort(10, 20);
    EXPECT_EQ(ships->m_iCurrentPortId, 1);
    RemovePort(40, 20);
    EXPECT_TRUE(ships->m_vPorts.empty());
    EXPECT_EQ(ships->m_iCurrentPortId, 1);
    const size_t calls = ship->calls.size();
    ships->HourlySchedule(2, 8);
    EXPECT_EQ(ship->calls.size(), calls);
    PutPort(100, 20, 0);
    EXPECT_EQ(ships->m_iCurrentPortId, 3);
}

TEST_F(ShipManagerTest, PortIdsSkipMinusOne)
{
    Dry(0, 0, 255, 20);
    ships->m_iNextPortId = -2;
    PutPort(10, 20, 0);
    PutPort(20, 20, 0);
    EXPECT_EQ(ships->m_vPorts[0].id, -2);
    EXPECT_EQ(ships->m_vPorts[1].id, 0);
    EXPECT_EQ(ships->m_iNextPortId, 1);
}

TEST_F(ShipManagerTest, NearMarksOfNeighbouringObjectsAreCounted)
{
    // Two layer-2 objects side by side share the cells between them.
    ships->OnCellObjectAdded(SHIP_LAYER, 50, 50);
    ships->OnCellObjectAdded(SHIP_LAYER, 51, 50);
    EXPECT_EQ(ships->GridCell(50, 50).m_byFlags, SHIP_CELL_LAYER2 | SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(50, 49).m_byNearCount, 2);
    EXPECT_EQ(ships->GridCell(52, 49).m_byNearCount, 1);
    ships->OnCellObjectRemoved(SHIP_LAYER, 50, 50);
    EXPECT_EQ(ships->GridCell(50, 50).m_byFlags, SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(50, 49).m_byFlags, SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(49, 49).m_byFlags, 0);
    ships->OnCellObjectRemoved(SHIP_LAYER, 51, 50);
    EXPECT_EQ(ships->GridCell(50, 49).m_byFlags, 0);
    EXPECT_EQ(ships->GridCell(52, 51).m_byNearCount, 0);
    // Layer 3 marks its cell only.
    ships->OnCellObjectAdded(SHIP_UPPER_LAYER, 60, 60);
    EXPECT_EQ(ships->GridCell(60, 60).m_byFlags, SHIP_CELL_LAYER3);
    EXPECT_EQ(ships->GridCell(61, 60).m_byFlags, 0);
    // The corner of the map clamps its neighbourhood.
    ships->OnCellObjectAdded(SHIP_LAYER, 0, 0);
    EXPECT_EQ(ships->GridCell(0, 0).m_byNearCount, 4);
    EXPECT_EQ(ships->GridCell(1, 1).m_byNearCount, 1);
}

TEST_F(ShipManagerTest, EachKindHasItsOwnWater)
{
    const struct {
        uint8_t flags;
        int container, excursion;
    } cases[] = {
        {0, 1, 1},
        {SHIP_CELL_LAND, 0, 0},
        {SHIP_CELL_COAST, 0, 0},
        {SHIP_CELL_LAYER2, 0, 0},
        {SHIP_CELL_LAYER3, 1, 0},
        {SHIP_CELL_NEAR, 1, 0},
        {SHIP_CELL_LAYER3 | SHIP_CELL_NEAR, 1, 0},
    };
    for (const auto& c : cases) {
        ships->GridCell(30, 30).m_byFlags = c.flags;
        EXPECT_EQ(ships->IsCellNavigable(30, 30, SHIP_KIND_CONTAINER), c.container) << int(c.flags);
        EXPECT_EQ(ships->IsCellNavigable(30, 30, SHIP_KIND_EXCURSION), c.excursion) << int(c.flags);
    }
    EXPECT_EQ(ships->IsCellNavigable(-1, 30, SHIP_KIND_CONTAINER), 0);
    EXPECT_EQ(ships->IsCellNavigable(30, 256, SHIP_KIND_EXCURSION), 0);
}

TEST_F(ShipManagerTest, TheGridFollowsTheLandAndTheCellMap)
{
    SetDry(10, 10);
    BYTE* coast = land->m_Grid.Cell(20, 20);
    coast[LC_TILE] = 5;
    coast[LC_TILE + 1] = 0;
    coast[LC_COAST_P1] = 2;  // a corner on the shore line
    BYTE* open = land->m_Grid.Cell(22, 22);
    open[LC_TILE] = 0;  // the deep-water tile: no coast
    open[LC_TILE + 1] = 0;
    map->Cell(SHIP_LAYER, 30, 30)[0] = CELL_SHORE_WORKS;
    map->Cell(SHIP_UPPER_LAYER, 40, 40)[0] = CELL_RAIL;
    ships->RebuildObjectGrid();
    EXPECT_EQ(ships->GridCell(10, 10).m_byFlags, SHIP_CELL_LAND);
    EXPECT_EQ(ships->GridCell(20, 20).m_byFlags, SHIP_CELL_COAST | SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(21, 21).m_byFlags, SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(22, 22).m_byFlags, 0);
    EXPECT_EQ(ships->GridCell(30, 30).m_byFlags, SHIP_CELL_LAYER2 | SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(40, 40).m_byFlags, SHIP_CELL_LAYER3);
    EXPECT_EQ(ships->GridCell(77, 88).m_sX, 77);
    EXPECT_EQ(ships->GridCell(77, 88).m_sY, 88);

    // A land edit: the water refresh keeps the object bit and the count,
    // marks land and coast anew.
    SetDry(30, 30);
    SetWater(10, 10);
    ships->RefreshWaterCells(5, 5, 30, 30);
    EXPECT_EQ(ships->GridCell(30, 30).m_byFlags, SHIP_CELL_LAYER2 | SHIP_CELL_LAND);
    EXPECT_EQ(ships->GridCell(10, 10).m_byFlags, 0);
    EXPECT_EQ(ships->GridCell(20, 20).m_byFlags, SHIP_CELL_COAST | SHIP_CELL_NEAR);
    EXPECT_EQ(ships->GridCell(20, 20).m_byNearCount, 2);
}

TEST_F(ShipManagerTest, ContainersGoOntoAndComeOffThePortPilesOneAtATime)
{
    Dry(0, 0, 255, 20);
    PutPort(50, 20, 0);
    BYTE* pile = map->Cell(SHIP_LAYER, 50, 19);
    pile[0] = CELL_PORT;
    pile[1] = 1 + 6;  // six units
    EXPECT_EQ(ships->UnloadContainer(0), 1);
    EXPECT_EQ(pile[1], 1 + 7);
    EXPECT_EQ(ships->UnloadContainer(0), 1);
    EXPECT_EQ(pile[1], 1 + 8);
    EXPECT_EQ(ships->UnloadContainer(0), 0);  // full
    EXPECT_EQ(ships->LoadContainer(0), 1);
    EXPECT_EQ(pile[1], 1 + 7);
    EXPECT_EQ(ships->m_Request.cargo, CARGO_PORT);
    EXPECT_EQ(ships->m_Request.x, 50);
    EXPECT_EQ(ships->m_Request.layer, SHIP_LAYER);
    EXPECT_EQ(ships->LoadContainer(7), 0);  // no such port
    pile[1] = 1;
    EXPECT_EQ(ships->LoadContainer(0), 0);  // empty
}

TEST_F(ShipManagerTest, APortOfTheCompanyCostsSixThousandAnHour)
{
    Dry(0, 0, 255, 20);
    PutPort(50, 20, 0);
    PutPort(90, 20, 0);
    int64_t ledger[LEDGER_ROWS][LEDGER_VALUES];
    std::memcpy(ledger, g_FinanceLedger, sizeof ledger);
    const int64_t before = g_Funds;
    ClearCellFlagMap();
    ships->HourlySchedule(2, 3);
    EXPECT_EQ(g_Funds, before);
    SetCellFlag(50, 20);
    ships->HourlySchedule(2, 4);
    EXPECT_EQ(g_Funds, before - 6000);
    ClearCellFlagMap();
    std::memcpy(g_FinanceLedger, ledger, sizeof ledger);
}

TEST_F(ShipManagerTest, TheAnchoredExcursionShipSoundsItsHornAtNoonAndAtNine)
{
    static std::vector<std::string> played;
    played.clear();
    const PositionalSoundHooks saved = GetPositionalSoundHooks();
    GetPositionalSoundHooks().playAt = [](int kind, int x, int y, int level) {
        played.push_back(std::to_string(kind) + "@" + std::to_string(x) + "," + std::to_string(y) + "," +
                         std::to_string(level));
        return int32_t(1);
    };
    CShip& ship = Excursion();
    ship.m_iState = SHIP_AT_ANCHOR;
    ship.m_sCellX = 40;
    ship.m_sCellY = 41;
    const struct {
        int month, hour;
        size_t sounds;
    } hours[] = {{1, 11, 0}, {1, 12, 1}, {1, 13, 1}, {1, 21, 2}, {2, 12, 2}, {4, 21, 3}};
    for (const auto& h : hours) {
        ships->HourlySchedule(h.month, h.hour);
        EXPECT_EQ(played.size(), h.sounds) << h.month << "/" << h.hour;
    }
    EXPECT_EQ(played.front(), "1@40,41,2");
    GetPositionalSoundHooks() = saved;
}
