// The world objects a test builds on, made the current ones: an empty cell
// map, a land (left at its constructor's state for the test to shape), the
// piece types from their built-in table, and empty station, timetable and
// track-point tables. Install() saves the engine's pointers and Restore()
// puts them back; a fixture holds one and calls both from its SetUp and
// TearDown (Install under ASSERT_NO_FATAL_FAILURE).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/point_table.h"
#include "world/station_table.h"
#include "world/station_timetables.h"

class SmallWorld {
public:
    void Install()
    {
        previous = {g_pCellMap, g_Land, g_PieceTypeTable, g_StationTable, g_StationTimetables, g_PointTable};
        map = std::make_unique<CCellMap>();
        ASSERT_TRUE(AllocCellMap(map.get()));
        land = std::make_unique<CLand>();
        types = std::make_unique<CPieceTypeTable>();
        types->Load(nullptr, nullptr);
        stations = std::make_unique<CStationTable>();
        ASSERT_TRUE(stations->Construct());
        ResetStationTable(stations.get());
        timetables = std::make_unique<CStationTimetables>();
        ASSERT_TRUE(timetables->Construct());
        ResetAllTimetables(timetables.get());
        points = std::make_unique<CPointTable>();
        ASSERT_TRUE(points->Construct());
        ResetPointTable(points.get());
        g_pCellMap = map.get();
        g_Land = land.get();
        g_PieceTypeTable = types.get();
        g_StationTable = stations.get();
        g_StationTimetables = timetables.get();
        g_PointTable = points.get();
    }

    void Restore()
    {
        g_pCellMap = previous.map;
        g_Land = previous.land;
        g_PieceTypeTable = previous.types;
        g_StationTable = previous.stations;
        g_StationTimetables = previous.timetables;
        g_PointTable = previous.points;
        if (map)
            FreeCellMap(map.get());
    }

    std::unique_ptr<CCellMap> map;
    std::unique_ptr<CLand> land;
    std::unique_ptr<CPieceTypeTable> types;
    std::unique_ptr<CStationTable> stations;
    std::unique_ptr<CStationTimetables> timetables;
    std::unique_ptr<CPointTable> points;

private:
    struct Previous {
        CCellMap* map;
        CLand* land;
        CPieceTypeTable* types;
        CStationTable* stations;
        CStationTimetables* timetables;
        CPointTable* points;
    } previous{};
};
