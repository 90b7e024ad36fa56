// The city districts painter of the scenario generator: fills the flat land
// around a scenario's main station with a city that grows out from it.
//
// Layout, from the centre outwards (distances relative to the radius, each
// style with its own rings, block pitch and mixes; the city's edge swells
// and shrinks a little round it):
//   - a road grid aligned on the centre cell, joined to every road anchor
//     and checked for connectivity afterwards (cut-off pieces are joined by
//     new roads or, when that is impossible, taken away again);
//   - a concourse on the square in front of the main station;
//   - high-rise towers and skyscrapers in the core blocks, standing complete
//     (a few still under construction, their sites left open, and every
//     other one whose building material lies in a yard within the material
//     handling's reach: the yard's trucks bring it);
//   - offices, hotels, department stores and shops around the core;
//   - condominiums, apartments and houses with parks further out;
//   - houses, villas and fields in a patchwork at the edge, with trees and
//     woods of the season;
//   - the style's landmarks (stadiums, an amusement park, towers, halls,
//     churches) once each where a lot of their district takes them;
//   - factories with their pile cells and material yards with pile blocks
//     inside the freight yards the caller gives, material yards alone inside
//     its material yards.
// Beside the keep-clear rectangles buildings stay low and rise with the
// distance, so trains and ships stay in sight of the view.
// Every object is placed through the world's placement operations on free,
// flat, dry land of the plan's level (GetLandGroundLevel); nothing already
// on the map is removed and the keep-clear rectangles are never written.
// The same plan on the same land and map writes the same cells.
//
// The painter uses the world in the engine pointer table: the piece-type
// table (g_PieceTypeTable) for footprints and heights, the land (g_Land) for
// ground levels and the environment layer (g_EnvLayer), whose build state
// says how far each tower stands; `map` is the world's cell map
// (g_pCellMap), which the material yards are written to. Coordinates are
// map cells; a RECT covers the cells left <= x < right, top <= y < bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

class CCellMap;

struct CityDistrictPlan {
    int centreX = 128, centreY = 128;   // city centre cell (in front of the main station)
    int radius = 40;                    // cells from the centre to the outer edge of houses and fields
    int level = 0;                      // ground level of the city's flat land
    std::vector<POINT> roadAnchors;     // road cells already placed (station fronts, level-crossing stubs) the grid must reach
    std::vector<RECT> freightYards;     // areas beside freight lines for factories and material yards
    std::vector<RECT> materialYards;    // areas in town for material yards only (building material for its sites)
    std::vector<RECT> keepClear;        // rectangles the painter never touches (rail corridors, harbour, water lanes)
    int style = 0;                      // 0 spring seaside town, 1 dense autumn centre, 2 winter city
    uint32_t seed = 1;
};

// What was placed, by kind. Hotels count with the offices; leisure halls
// with the shops; schools, shrines and churches with the houses; a factory
// counts once with its pile cells, a material yard once per pile block.
struct CityDistrictResult { int roads = 0, towers = 0, offices = 0, shops = 0, houses = 0, fields = 0,
                            factories = 0, yards = 0, parks = 0, trees = 0,
                            yardSites = 0; };  // towers left building sites that a yard supplies

// Places roads, buildings, fields, factories, yards, parks and trees through the placement operations
// only, on free flat land (never removing an existing object), deterministic for a seed.
CityDistrictResult BuildCityDistricts(CCellMap* map, const CityDistrictPlan& plan);
