// Drawing a ship from the cells of its footprint: the map drawer visits
// every cell the ship stands on, and the ship draws its one quad at the
// first cell it is asked at in a frame and again at its back corner for
// the view rotation, never more often.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/d3d_device.h"
#include "mapview/iso_view.h"
#include "sim/map_objects.h"
#include "sim/ship_manager.h"
#include "tests/platform/d3d9_test_util.h"

namespace {

constexpr int kCellX = 100, kCellY = 120;

class ShipDrawTest : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        savedDevice = g_pD3DDevice;
        savedView = g_IsoView;
        wrapper.m_pDevice = dev;
        g_pD3DDevice = &wrapper;
        g_IsoView = &iso;
        g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
        ships = std::make_unique<CShipManager>();
        for (int kind = 0; kind < SHIP_KINDS; ++kind) {
            CMapObject* ship = ships->PoolShip(kind);
            ASSERT_NE(ship, nullptr);
            // A picture of its own, released with the ship.
            ship->m_pTexture = ArgbTexture(dev, 16, 16, 1, [](UINT, UINT, UINT) { return 0xFFFFFFFFu; });
            ASSERT_NE(ship->m_pTexture, nullptr);
            ship->m_fTexWidth = ship->m_fTexHeight = 16.0f;
            ship->m_iState = 1;
            ship->m_sCellX = kCellX;
            ship->m_sCellY = kCellY;
            ship->LinkFootprint(ship->Cell());
        }
    }
    void TearDown() override
    {
        ships.reset();  // releases the pictures before the device goes
        g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
        g_IsoView = savedView;
        g_pD3DDevice = savedDevice;
        wrapper.m_pDevice = nullptr;
        D3D9Fixture::TearDown();
    }
    // The quads drawn when the map drawer reaches cell (kCellX + dx,
    // kCellY + dy).
    uint64_t DrawsAt(int dx, int dy)
    {
        D3D9TestResetStats(dev);
        ships->DrawCellObjects(kCellX + dx, kCellY + dy, 1.0f);
        return D3D9TestGetStats(dev).drawCalls;
    }

    CD3DDevice wrapper;
    CIsoView iso;
    std::unique_ptr<CShipManager> ships;
    CD3DDevice* savedDevice = nullptr;
    CIsoView* savedView = nullptr;
};

}  // namespace

// Once a ship has been drawn in a frame, only the cell at its back corner
// draws it again: (-r, -r), (+r, -r), (+r, +r), (-r, +r) in rotations 0 to
// 3, r = 1 for the container ship's 3 x 3 cells and 2 for the excursion
// ship's 5 x 5.
TEST_F(ShipDrawTest, AfterItsFirstDrawAShipIsDrawnAgainOnlyAtItsBackCorner)
{
    static constexpr int kBack[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const struct {
        int kind, reach;
    } cases[] = {{SHIP_KIND_CONTAINER, 1}, {SHIP_KIND_EXCURSION, 2}};
    for (int rotation = 0; rotation < 4; ++rotation) {
        iso.SetRotation(rotation);
        for (const auto& s : cases) {
            // The ship under test alone on its cells.
            for (int kind = 0; kind < SHIP_KINDS; ++kind)
                ships->PoolShip(kind)->UnlinkFootprint();
            CMapObject* ship = ships->PoolShip(s.kind);
            ship->LinkFootprint(ship->Cell());
            for (int dy = -s.reach; dy <= s.reach; ++dy)
                for (int dx = -s.reach; dx <= s.reach; ++dx) {
                    g_abShipDrawn[s.kind] = 1;
                    const bool back = dx == kBack[rotation][0] * s.reach && dy == kBack[rotation][1] * s.reach;
                    EXPECT_EQ(DrawsAt(dx, dy), back ? 1u : 0u)
                        << "kind " << s.kind << " rotation " << rotation << " cell " << dx << "," << dy;
                }
        }
    }
}

// In a fresh frame (both flags clear) the first cell the drawer reaches
// draws each ship standing there and sets its kind's flag; further cells
// stay quiet until a ship's back corner draws it once more. Both ships
// stand on the same cells here, each with a flag of its own.
TEST_F(ShipDrawTest, TheFirstCellOfAFrameDrawsEachShipThereAndSetsItsKindsFlag)
{
    iso.SetRotation(0);
    EXPECT_EQ(DrawsAt(1, 1), 2u);
    EXPECT_EQ(g_abShipDrawn[SHIP_KIND_CONTAINER], 1);
    EXPECT_EQ(g_abShipDrawn[SHIP_KIND_EXCURSION], 1);
    EXPECT_EQ(DrawsAt(0, 0), 0u);
    EXPECT_EQ(DrawsAt(-1, -1), 1u);  // the container ship's back corner
    EXPECT_EQ(DrawsAt(-2, -2), 1u);  // the excursion ship's
    EXPECT_EQ(DrawsAt(2, 1), 0u);

    // The manager's step opens the next frame.
    ships->Step(1);
    EXPECT_EQ(g_abShipDrawn[SHIP_KIND_CONTAINER] + g_abShipDrawn[SHIP_KIND_EXCURSION], 0);
    EXPECT_EQ(DrawsAt(2, 0), 1u);  // the excursion ship alone stands there
    EXPECT_EQ(g_abShipDrawn[SHIP_KIND_CONTAINER], 0);
    EXPECT_EQ(DrawsAt(0, 1), 1u);

    // Cells beside the ships draw nothing.
    g_abShipDrawn[0] = g_abShipDrawn[1] = 0;
    EXPECT_EQ(DrawsAt(3, 3), 0u);
    EXPECT_EQ(g_abShipDrawn[0] + g_abShipDrawn[1], 0);
}
