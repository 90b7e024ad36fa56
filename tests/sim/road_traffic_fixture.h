// A road traffic manager made the current one (g_RoadTraffic) on an empty
// map, with helpers that lay roads straight into its mirror; the pointer
// and the station-car hook are restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "platform/rand.h"
#include "sim/road_traffic.h"
#include "sim/road_vehicles.h"
#include "world/cell_map.h"
#include "world/economy_climate.h"

class RoadTrafficFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTraffic = g_RoadTraffic;
        savedHooks = GetRoadTrafficHooks();
        savedMap = g_pCellMap;
        savedEconomy = g_EconomyIndex;
        g_EconomyIndex = 0;
        map = std::make_unique<CCellMap>();
        ASSERT_TRUE(AllocCellMap(map.get()));
        g_pCellMap = map.get();
        traffic = std::make_unique<CRoadTraffic>();
        g_RoadTraffic = traffic.get();
        SRand(1);
    }
    void TearDown() override
    {
        GetRoadTrafficHooks() = savedHooks;
        g_RoadTraffic = savedTraffic;
        traffic.reset();
        g_pCellMap = savedMap;
        FreeCellMap(map.get());
        map.reset();
        g_EconomyIndex = savedEconomy;
    }

    // A road piece (shape 0..3) or level crossing (52..54) in the cell map
    // and the traffic mirror.
    void Road(int x, int y, int shape, int orientation, int layer = 0)
    {
        BYTE* cell = map->Cell(layer, x, y);
        cell[0] = BYTE(shape >= 52 ? CELL_RAIL : CELL_ROAD);
        cell[1] = BYTE(shape);
        cell[2] = BYTE(orientation);
        traffic->SetRoadCell(x, y, layer, shape, orientation);
    }
    // A straight road along x (east-west) from x0 to x1 at row y.
    void RoadAlongX(int x0, int x1, int y, int layer = 0)
    {
        for (int x = x0; x <= x1; ++x)
            Road(x, y, ROAD_STRAIGHT, 1, layer);
    }
    // A straight road along y (north-south) from y0 to y1 at column x.
    void RoadAlongY(int x, int y0, int y1, int layer = 0)
    {
        for (int y = y0; y <= y1; ++y)
            Road(x, y, ROAD_STRAIGHT, 0, layer);
    }
    RoadCell* Cell(int x, int y, int layer = 0) { return traffic->GetCell(layer, x, y); }

    // A station car started on the straight cell (x, y) with the given
    // heading drawn (the heading comes from the random series, so it is
    // retried until it matches).
    CStationCar* StartCar(int x, int y, int heading, uint32_t value = 0)
    {
        for (unsigned seed = 1; seed < 200; ++seed) {
            SRand(seed);
            auto* car = static_cast<CStationCar*>(traffic->TakeIdleVehicle(ROAD_KIND_STATION_CAR));
            if (!car->Start(Cell(x, y), value))
                continue;
            if (car->m_iHeading == heading) {
                traffic->AddActive(car);
                return car;
            }
            traffic->AddActive(car);
            car->Leave();
        }
        return nullptr;
    }
    // One road-traffic quantum.
    void StepOnce() { traffic->Step(int64_t(ROAD_STEP_MS)); }

    CRoadTraffic* savedTraffic = nullptr;
    CCellMap* savedMap = nullptr;
    int32_t savedEconomy = 0;
    std::unique_ptr<CCellMap> map;
    RoadTrafficHooks savedHooks;
    std::unique_ptr<CRoadTraffic> traffic;
};
