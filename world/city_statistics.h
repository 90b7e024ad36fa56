// City-wide numbers published by the statistics roll-up at the start of
// each pass over the map, read by the finances, the economy climate and the
// windows.
#pragma once

#include <cstdint>

struct CityStatistics {
    int32_t sizeClass;        // 0..5 from the population
    int32_t dominantFigure;   // 1..6, 0 when the largest figure total is below 1,000
    int32_t roads;            // road cells
    int32_t ownedPorts;       // owned port cells
    int32_t ownedAirports;    // owned airport cells
    int32_t firstProjectDone;   // 1 when the first project is completed
    int32_t secondProjectDone;  // 1 when the second project is completed
    int32_t stationsInUse;
    int32_t stationSize;      // sum over station cells of (subtype + 1)
    int32_t pointRecordsInUse;
    int32_t railroadCrossings;
    int32_t trainsInUse;
    int32_t tunnels;
    int32_t bridges;
    int32_t trackPieces;
    int32_t ownedQzBuildings;  // owned ground-and-office buildings of subtype 1
    int32_t ownedQzTowers;     // subtype 2
    int32_t ownedQzHills;      // subtype 3
    int32_t parksAndSchools;
    int64_t railwayAssetValue;
    int64_t ownedPortValue;
    int64_t ownedAirportValue;
    int32_t figureShares[6];  // figure totals f0..f5 scaled to 0..10,000 of the largest
    int64_t population;
};

extern CityStatistics g_CityStatistics;
