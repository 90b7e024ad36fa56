// A city on the generated test land, for the piece drawing's tests and the
// city benchmark program: the map scene of the land with the piece-type
// table (textures of the data tree in the working folder) and a cell map
// written cell by cell with the map's low-level setters, following its
// anchor rules (anchor cell with code, subtype and orientation; the other
// footprint cells continuation cells whose bytes 4 and 5 lead to it; pile
// cells complex parts that lead to their yard or factory).
//
// The city stands on land flattened to one level. Coordinates are map
// cells; the town's and the city's centre cells are given by the getters.
#pragma once

#include "datagen/map_scene.h"
#include "platform/wintypes.h"

class CCellMap;
class CPieceTypeTable;
class CStationTable;
class CTimeOfDayColour;
class CEnvLayer;

class CTestCityScene {
public:
    CTestCityScene() = default;
    ~CTestCityScene();
    CTestCityScene(const CTestCityScene&) = delete;
    CTestCityScene& operator=(const CTestCityScene&) = delete;

    // The land scene with the piece types and an empty cell map; FALSE when
    // one of them cannot be made or the piece textures are missing.
    BOOL Create(int width, int height);
    void Release();

    // A small town: a station on a line of track with a level crossing,
    // roads, houses, shops, a high-rise with its storeys, one going up, a
    // factory yard with piles, trees and a park.
    void BuildTown();
    // A dense city around the same centre: a high-rise core, blocks of
    // offices and flats, houses, two stations on a double line, a road grid,
    // a port on the coast with its piles, factories and fields.
    void BuildCity();
    int CentreX() const { return kCentreX; }
    int CentreY() const { return kCentreY; }
    // The city's level (the flattened ground).
    int Level() const { return kLevel; }

    // Writes one object with its anchor at (x, y, level): continuation cells
    // over its footprint; evening lights set up for a lit type. FALSE (map
    // unchanged) when the type is unknown or a footprint cell is taken or
    // off the map.
    BOOL Place(int code, int subtype, int orientation, int x, int y, int level);
    // A high-rise at anchor (x, y) becomes a construction site with that
    // many storeys built (the environment layer's level).
    void SetBuiltStoreys(int x, int y, int storeys);
    // A station of `tracks` tracks with its record (style 0..3, platforms
    // of 5 cells).
    BOOL PlaceStation(int style, int tracks, int orientation, int x, int y, int level);
    // A pile cell of the complex whose head is at (hx, hy).
    BOOL PlacePile(int code, int subtype, int x, int y, int level, int hx, int hy);
    // The time of day: hour 0..23 (at half past) sets the calendar and the
    // time-of-day colour of the terrain and the pieces; evening lights
    // follow at the next drawing.
    void SetHour(int hour);
    // Weather `kind` (rain or snow) shown at once with its falling field
    // filled: the weather options on, the history all of that kind, then
    // `steps` steps of the sky at a fast game speed.
    void StartWeather(int kind, int steps);

    CTestMapScene& Map() { return m_Map; }
    CCellMap* Cells() const { return m_pCells; }
    CPieceTypeTable* Types() const { return m_pTypes; }

    static constexpr int kCentreX = 150;
    static constexpr int kCentreY = 128;
    static constexpr int kLevel = 2;

private:
    void FlattenCity();

    CTestMapScene m_Map;
    CCellMap* m_pCells = nullptr;
    CPieceTypeTable* m_pTypes = nullptr;
    CStationTable* m_pStations = nullptr;
    CCellMap* m_pSavedCells = nullptr;
    CStationTable* m_pSavedStations = nullptr;
    CTimeOfDayColour* m_pColour = nullptr;
    CTimeOfDayColour* m_pSavedColour = nullptr;
    CEnvLayer* m_pEnv = nullptr;
    CEnvLayer* m_pSavedEnv = nullptr;
    CPieceTypeTable* m_pSavedTypes = nullptr;
    bool m_bInstalled = false;
};
