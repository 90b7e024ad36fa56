// A small world with something in it for every window that lists the
// world's things: three trains (a running one, a parked one and a running
// one of a type no catalogue holds) beside free slots, a two-track station
// with a timetable, a track point with a branch setting, and a building
// that is priced, named and listed for sale. Everything is made with the
// world's and the train manager's own operations on a SmallWorld; Install()
// makes it the current world and Restore() puts the engine's pointers, the
// structure records, the item names and the sale list back. A fixture holds
// one and calls both from its SetUp and TearDown (Install under
// ASSERT_NO_FATAL_FAILURE).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/engine.h"
#include "sim/train_manager.h"
#include "tests/world/small_world.h"
#include "world/cell_placement.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"

class StockedWorld {
public:
    // Where the things stand, all on layer 2 of flat land at ground level 2.
    static constexpr int kLayer = 2;
    static constexpr int kStationX = 50, kStationY = 60, kStationTracks = 2;
    static constexpr int kPointX = 80, kPointY = 90;
    static constexpr int kPointBranchSlot = 1, kPointBranchHour = 9;  // slot 1 takes the branch at 9:00
    static constexpr int kBuildingX = 20, kBuildingY = 30, kBuildingCode = 11, kBuildingSubtype = 0;
    static constexpr const char* kStationName = "Harbour";
    static constexpr const char* kBuildingName = "Corner House";
    // The train slots: 0 runs 4 cars of type 0 with 120 aboard, 1 is parked,
    // 5 runs 3 cars of type 200 (no catalogue's); the others are free.
    static constexpr int kRunningSlot = 0, kParkedSlot = 1, kFreeSlot = 2, kUnknownTypeSlot = 5;
    static constexpr int kLoad = 120, kRevenue = 5678900, kRunningCost = 120000;

    void Install()
    {
        ASSERT_NO_FATAL_FAILURE(world.Install());
        previousTrains = g_TrainManager;
        std::memcpy(savedItems.get(), g_ItemTable, sizeof g_ItemTable);
        savedSearch = g_StructureSearch;
        ClearAllStructureRecords();
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) world.land->m_Grid.Cell(x, y)[LC_LEVEL] = BYTE(kLayer);

        trains = std::make_unique<CTrainManager>();
        g_TrainManager = trains.get();
        PutTrain(kRunningSlot, 0, 4, true);
        trains->m_Runs[kRunningSlot].passengers = kLoad;
        trains->m_Runs[kRunningSlot].revenue = kRevenue;
        trains->m_Runs[kRunningSlot].runningCost = kRunningCost;
        PutTrain(kParkedSlot, 0, 4, false);
        PutTrain(kUnknownTypeSlot, 200, 3, true);
        trains->m_Runs[kUnknownTypeSlot].passengers = 30;

        // The station: of all trains only slot 0 stops, on the first track
        // at 8:15, and waits there for its departure time (a new station
        // has every train stop on every track at midnight and wait).
        const int station = CreateStation(world.stations.get(), world.timetables.get(), 0, kStationTracks, kStationX,
                                          kStationY, kLayer, 0, 0, 5);
        ASSERT_GE(station, 0);
        SetStationName(GetStationRecord(world.stations.get(), station), kStationName);
        TimetableRecord* timetable = GetTimetableRecord(world.timetables.get(), station);
        ASSERT_NE(timetable, nullptr);
        for (int track = 1; track <= TIMETABLE_TRACKS; ++track)
            for (int train = 0; train < TIMETABLE_TRAINS; ++train) {
                ClearTimetableMinutes(0, 0, track, timetable, train, 1);
                ClearTimetableCondition(track, timetable, train, TT_DEPARTURE);
            }
        SetTimetableMinutes(8, 15, 1, timetable, kRunningSlot, 1);
        SetTimetableCondition(1, timetable, kRunningSlot, TT_DEPARTURE);

        ASSERT_TRUE(AddPointRecord(world.points.get(), kPointX, kPointY, kLayer, 1));
        PointRecord* point = FindPointRecord(world.points.get(), kPointX, kPointY, kLayer);
        ASSERT_NE(point, nullptr);
        SetPointMinutes(kPointBranchHour, kPointBranchSlot, point, 0, 1);

        // The building: on the map, priced, named in the item table and on
        // the list of structures for sale.
        PlaceCellObject(world.map.get(), kBuildingCode, kBuildingSubtype, 0, kBuildingX, kBuildingY, kLayer, 0, 0);
        SetStructureRecord(kBuildingX, kBuildingY, kBuildingCode, kBuildingSubtype, 0, kLayer, 85000000);
        ItemRecord& item = g_ItemTable[0];
        std::memset(&item, 0, sizeof item);
        item.code = int16_t(kBuildingCode);
        item.subtype = int16_t(kBuildingSubtype);
        std::strncpy(item.nameE, kBuildingName, sizeof item.nameE - 1);
        std::strncpy(item.nameJ, kBuildingName, sizeof item.nameJ - 1);
        std::memset(&g_StructureSearch, 0, sizeof g_StructureSearch);
        g_StructureSearch.entries[0] = {1, BYTE(kBuildingX), BYTE(kBuildingY), 0};
        g_StructureSearch.count = 1;
    }

    void Restore()
    {
        g_TrainManager = previousTrains;
        ClearAllStructureRecords();
        std::memcpy(g_ItemTable, savedItems.get(), sizeof g_ItemTable);
        g_StructureSearch = savedSearch;
        world.Restore();
    }

    SmallWorld world;
    std::unique_ptr<CTrainManager> trains;

private:
    void PutTrain(int slot, int typeByte, int cars, bool running)
    {
        trains->ResetSlot(slot);
        trains->m_byType[slot] = uint8_t(typeByte);
        trains->m_byInService[slot] = running ? 1 : 0;
        trains->m_byCarsMode[slot] = uint8_t(cars);
    }

    CTrainManager* previousTrains = nullptr;
    std::unique_ptr<ItemRecord[]> savedItems = std::make_unique<ItemRecord[]>(ITEM_COUNT);
    StructureSearchState savedSearch{};
};
