// Save section 19: the ports, counters and month flags, a ship under way
// with its path, an older version read as an empty state, and payloads no
// state could have written refused with the ships as they were.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

#include "tests/sim/ship_fixture.h"

namespace {

// Saves a ship state into a byte vector, in some tests alters bytes at fixed offsets, and loads it
// back into the same manager. The payload is a 52-byte header, then 12 bytes for each port, then
// for each ship under way a record of 212 bytes plus 52 for each path point. The tests write these
// offsets out as plain numbers, so a change of the layout has to be carried into them.
class ShipSaveTest : public ShipFixture {
protected:
    std::vector<BYTE> Save()
    {
        std::vector<BYTE> out(size_t(ships->GetSaveSize()));
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a vector.
        EXPECT_EQ(ships->SaveSection(out.data(), int64_t(out.size())), 1);
        return out;
    }
    void TwoPorts()
    {
        Dry(0, 0, 255, 20);
        PutPort(60, 20, 0);
        PutPort(120, 20, 0);
    }
    // The excursion ship under way on a path of five points.
    CShip& ShipUnderWay()
    {
        CShip& ship = Excursion();
        int launched = 0;
        // A launch can be refused, so it is tried up to 50 times; the serial 7 is looked for again
        // after loading.
        for (int i = 0; i < 50 && !launched; ++i)
            launched = ship.Launch(7);
        EXPECT_EQ(launched, 1);
        // Launch does not put the ship on the active list, and without this entry no record would
        // be saved for it.
        ships->m_vActive.push_back(&ship);
        // A fixed path replaces the one from the launch, so the record size is known: three cells
        // with one corner give five points, 212 + 5 * 52 = 472 bytes.
        ship.m_vPath.clear();
        EXPECT_EQ(BuildPathPoints({PackShipCell(100, 100), PackShipCell(110, 100), PackShipCell(110, 90)}, ship.m_vPath,
                                  nullptr),
                  1);
        ship.m_iState = SHIP_FOLLOWING;
        ship.m_iPathIndex = 1;
        // 0.25 and, below, 1.5 are exact in binary, so the tests can compare the loaded floats
        // with ==.
        ship.m_fT = 0.25f;
        ship.m_iArea = 5;
        ship.m_abVisited[9] = 1;
        ship.m_afHeading[2] = 1.5f;
        return ship;
    }
    // Overwrites sizeof(T) bytes in place, so callers name T to match the width of the field.
    // memcpy allows any alignment; nothing checks that the value fits within the vector.
    template <typename T>
    static void Poke(std::vector<BYTE>& b, size_t at, T v)
    {
        std::memcpy(b.data() + at, &v, sizeof v);
    }
};

}  // namespace

TEST_F(ShipSaveTest, TwoPortsAndNoShipTake76BytesAndComeBack)
{
    TwoPorts();
    ships->m_iLaunchCount = 9;
    ships->m_iCurrentPortId = 1;
    ships->m_awMonthFlags[3] = 1;
    // A new port starts with cargo 1; clearing it gives a value that only the payload can bring
    // back.
    ships->SetPortCargo(0, 0);
    ships->SetPortNoRoute(1, 1);
    EXPECT_EQ(ships->GetSaveSize(), 76);
    const std::vector<BYTE> payload = Save();
    // Seven 32-bit fields open the header: version, section size, ships, ports, launch count, next
    // port id, current port id. The month flags fill the rest up to byte 52.
    int32_t head[7];
    std::memcpy(head, payload.data(), sizeof head);
    EXPECT_EQ(head[0], 7);
    EXPECT_EQ(head[1], 76);
    EXPECT_EQ(head[2], 0);
    EXPECT_EQ(head[3], 2);
    EXPECT_EQ(head[4], 9);
    EXPECT_EQ(head[5], 2);
    EXPECT_EQ(head[6], 1);
    // x = 60 and y = 20 as 16-bit little-endian values; the rest is zero because this port has id
    // 0, direction 0, no cargo and a route.
    const BYTE firstPort[12] = {60, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(payload.data() + 52, firstPort, 12), 0);

    ships->Reset();
    ASSERT_EQ(ships->LoadSection(payload.data(), int64_t(payload.size())), 1);
    ASSERT_EQ(ships->m_vPorts.size(), 2u);
    EXPECT_EQ(ships->m_vPorts[1].x, 120);
    EXPECT_EQ(ships->m_vPorts[0].cargo, 0);
    EXPECT_EQ(ships->m_vPorts[1].noRoute, 1);
    EXPECT_EQ(ships->m_iLaunchCount, 9);
    EXPECT_EQ(ships->m_iNextPortId, 2);
    EXPECT_EQ(ships->m_iCurrentPortId, 1);
    EXPECT_EQ(ships->m_awMonthFlags[3], 1);
    EXPECT_TRUE(ships->m_vActive.empty());
    EXPECT_EQ(Excursion().m_iState, SHIP_IDLE);
    // The grid came back from the land and the cell map: the ports stand
    // on land, which is all a land cell records.
    EXPECT_EQ(ships->GridCell(60, 20).m_byFlags, SHIP_CELL_LAND);
    EXPECT_EQ(ships->GridCell(60, 21).m_byFlags, 0);
}

TEST_F(ShipSaveTest, AShipUnderWayAddsItsRecordAndItsPath)
{
    CShip& ship = ShipUnderWay();
    ASSERT_EQ(ship.m_vPath.size(), 5u);
    EXPECT_EQ(ships->GetSaveSize(), 52 + 472);
    const std::vector<BYTE> payload = Save();
    int32_t record[3];
    std::memcpy(record, payload.data() + 52, sizeof record);
    EXPECT_EQ(record[0], 472);
    EXPECT_EQ(record[1], SHIP_KIND_EXCURSION);
    EXPECT_EQ(record[2], SHIP_FOLLOWING);
    // Copied because the load writes into this same ship object, which would otherwise be compared
    // with itself.
    const std::vector<ShipPathPoint> path = ship.m_vPath;
    const uint32_t home = uint32_t(ship.m_iHomeCell);

    ship.Deactivate();
    ASSERT_EQ(ships->LoadSection(payload.data(), int64_t(payload.size())), 1);
    ASSERT_EQ(ships->m_vActive.size(), 1u);
    // The load takes the ship from its pool and creates no new one.
    EXPECT_EQ(ships->m_vActive[0], &ship);
    EXPECT_EQ(ship.m_iState, SHIP_FOLLOWING);
    EXPECT_EQ(ship.m_iSerial, 7);
    EXPECT_EQ(uint32_t(ship.m_iHomeCell), home);
    EXPECT_EQ(ship.m_iPathIndex, 1);
    EXPECT_EQ(ship.m_fT, 0.25f);
    EXPECT_EQ(ship.m_iArea, 5);
    EXPECT_EQ(ship.m_abVisited[9], 1);
    EXPECT_EQ(ship.m_afHeading[2], 1.5f);
    ASSERT_EQ(ship.m_vPath.size(), 5u);
    EXPECT_EQ(std::memcmp(ship.m_vPath.data(), path.data(), 5 * sizeof(ShipPathPoint)), 0);
    // The footprint comes with the first update.
    EXPECT_EQ(ships->CellHasShips(ship.m_sCellX, ship.m_sCellY), 0);
    // A delta of 0 still calls Update, with 0 steps, so the footprint is set without any time
    // passing.
    ships->Step(0);
    EXPECT_EQ(ships->CellHasShips(ship.m_sCellX, ship.m_sCellY), 1);
}

TEST_F(ShipSaveTest, AnOlderVersionLoadsAsNoShipsAndNoPorts)
{
    TwoPorts();
    ShipUnderWay();
    std::vector<BYTE> payload = Save();
    // Only the version changes; the rest is still a well-formed version 7 payload. The load
    // reports success, unlike for a damaged payload.
    Poke<int32_t>(payload, 0, 6);
    ASSERT_EQ(ships->LoadSection(payload.data(), int64_t(payload.size())), 1);
    EXPECT_TRUE(ships->m_vPorts.empty());
    EXPECT_TRUE(ships->m_vActive.empty());
    EXPECT_EQ(ships->m_awMonthFlags[0], 0);
    // So does a file without the section.
    TwoPorts();
    ASSERT_EQ(ships->LoadSection(nullptr, 0), 1);
    EXPECT_TRUE(ships->m_vPorts.empty());
}

TEST_F(ShipSaveTest, PayloadsNoStateCouldHaveWrittenAreRefusedWithTheShipsAsTheyWere)
{
    TwoPorts();
    ShipUnderWay();
    const std::vector<BYTE> good = Save();
    // The ship record starts after the header and two ports, 52 + 2 * 12 = 76. As a constant it
    // can be used in the lambdas below without a capture.
    const size_t record = 52 + 24;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas must stay without captures.
        void (*spoil)(std::vector<BYTE>&);
    };
    // Offsets within the record: 0 size, 4 kind, 8 state, 88 a cell coordinate, 200 progress, 204
    // point count, 208 path index. The huge counts also exceed 32 bits once multiplied: (1 << 28)
    // * 52 and (1 << 29) * 12.
    const Case cases[] = {
        {"unknown kind", [](std::vector<BYTE>& b) { Poke<int32_t>(b, record + 4, 2); }},
        {"a second record of the same kind",
         [](std::vector<BYTE>& b) {
             // Copied first, since a vector must not be given a range of its own elements to
             // insert.
             const std::vector<BYTE> again(b.begin() + record, b.end());
             b.insert(b.end(), again.begin(), again.end());
             Poke<int32_t>(b, 8, 2);
         }},
        {"one byte too many", [](std::vector<BYTE>& b) { b.push_back(0); }},
        {"cut short", [](std::vector<BYTE>& b) { b.resize(b.size() - 1); }},
        {"record size against its points", [](std::vector<BYTE>& b) { Poke<int32_t>(b, record, 212 + 52 * 4); }},
        {"more points than the payload", [](std::vector<BYTE>& b) { Poke<int32_t>(b, record + 204, 1 << 28); }},
        {"more ports than the payload", [](std::vector<BYTE>& b) { Poke<int32_t>(b, 12, 1 << 29); }},
        {"more ships than there are", [](std::vector<BYTE>& b) { Poke<int32_t>(b, 8, 3); }},
        {"a state no ship has", [](std::vector<BYTE>& b) { Poke<int32_t>(b, record + 8, 7); }},
        {"a cell off the map", [](std::vector<BYTE>& b) { Poke<int16_t>(b, record + 88, 256); }},
        {"a path index past the path", [](std::vector<BYTE>& b) { Poke<int32_t>(b, record + 208, 6); }},
        {"a progress that is not a number",
         [](std::vector<BYTE>& b) { Poke<float>(b, record + 200, std::numeric_limits<float>::quiet_NaN()); }},
        {"a header cut short", [](std::vector<BYTE>& b) { b.resize(40); }},
    };
    // The state before each load: one port of its own and no ship.
    for (const Case& c : cases) {
        ships->Reset();
        // At x = 200, unlike the saved ports at 60 and 120, so a load that fails halfway would
        // show.
        PutPort(200, 20, 1);
        std::vector<BYTE> payload = good;
        c.spoil(payload);
        EXPECT_EQ(ships->LoadSection(payload.data(), int64_t(payload.size())), 0) << c.what;
        ASSERT_EQ(ships->m_vPorts.size(), 1u) << c.what;
        EXPECT_EQ(ships->m_vPorts[0].x, 200) << c.what;
        EXPECT_TRUE(ships->m_vActive.empty()) << c.what;
        EXPECT_EQ(Excursion().m_iState, SHIP_IDLE) << c.what;
    }
    // The good payload still loads.
    ASSERT_EQ(ships->LoadSection(good.data(), int64_t(good.size())), 1);
    // Two, not three: a load replaces the port at 200 instead of adding to it.
    EXPECT_EQ(ships->m_vPorts.size(), 2u);
    EXPECT_EQ(ships->m_vActive.size(), 1u);
}

TEST_F(ShipSaveTest, ARecordOfAnIdleShipLeavesItInItsPool)
{
    ShipUnderWay();
    std::vector<BYTE> payload = Save();
    // Without ports the record starts at byte 52. The ship is still under way when the load runs,
    // so the load must also take it off the active list.
    Poke<int32_t>(payload, 52 + 8, 0);
    ASSERT_EQ(ships->LoadSection(payload.data(), int64_t(payload.size())), 1);
    EXPECT_TRUE(ships->m_vActive.empty());
    EXPECT_EQ(Excursion().m_iState, SHIP_IDLE);
}

// The section as the program writes it, with a ship without path points
// last, read from a copy that ends where the next page may not be read: the
// check reads the record's fields and nothing past them.
TEST_F(ShipSaveTest, AShipWithoutPathPointsIsReadWithinItsRecord)
{
    CShip& ship = ShipUnderWay();
    ship.m_vPath.clear();
    // Reset along with the path, because an index past the path is refused.
    ship.m_iPathIndex = 0;
    const std::vector<BYTE> payload = Save();
    ASSERT_EQ(payload.size(), 52u + 212u);

    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    BYTE* end = static_cast<BYTE*>(mem) + page;
    ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
    // The 264 bytes end exactly at the page boundary, so reading even one byte further faults.
    BYTE* copy = end - payload.size();
    std::memcpy(copy, payload.data(), payload.size());

    ship.Deactivate();
    // EXPECT lets the test go on to munmap after a failure. The checks after it read the ship with
    // the buffer already gone.
    EXPECT_EQ(ships->LoadSection(copy, int64_t(payload.size())), 1);
    munmap(mem, 2 * page);
    ASSERT_EQ(ships->m_vActive.size(), 1u);
    EXPECT_EQ(ship.m_iState, SHIP_FOLLOWING);
    EXPECT_TRUE(ship.m_vPath.empty());
    EXPECT_EQ(ship.m_afHeading[2], 1.5f);
}
