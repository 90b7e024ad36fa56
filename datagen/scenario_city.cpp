#include "datagen/scenario_city.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <span>

#include "core/engine.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/city_statistics.h"
#include "world/env_layer.h"
#include "world/factory_growth.h"
#include "world/land.h"
#include "world/material_handling.h"
#include "world/piece_type_table.h"

namespace {

constexpr int kMapCells = CELLMAP_SIZE * CELLMAP_SIZE;
// Beside a keep-clear rectangle buildings stand at most this many levels
// high, three more for every four further cells (no tower hides a train).
constexpr int kClearLowest = 1;
constexpr int kClearRise = 20;
int HeightAllowedAt(int clearDistance) { return kClearLowest + clearDistance * 3 / 4; }

// What a placed piece counts as in the result.
enum class Kind { Tower, Office, Shop, House, Field, Park, Tree };

// One entry of a district's mix: a piece type and its weight.
struct MixEntry {
    int code, subtype, weight;
    Kind kind;
};

// Districts from the centre outwards.
enum Zone { kCore, kCommerce, kInner, kOuter, kRural, kZones };

// ---- The districts' mixes ----

// Towers: high-rise buildings (2 x 2) and skyscrapers (3 x 3) of the four
// designs and three heights each.
constexpr MixEntry kSeasideCore[] = {
    {19, 0, 3, Kind::Tower},  {19, 1, 3, Kind::Tower},  {19, 3, 3, Kind::Tower},  {19, 6, 3, Kind::Tower},
    {19, 9, 2, Kind::Tower},  {20, 0, 2, Kind::Tower},  {20, 3, 1, Kind::Tower},  {15, 1, 3, Kind::Office},
    {15, 3, 2, Kind::Office}, {18, 1, 3, Kind::Office}, {23, 0, 2, Kind::Shop},   {17, 1, 2, Kind::Office},
};
constexpr MixEntry kDenseCore[] = {
    {20, 0, 3, Kind::Tower},  {20, 2, 3, Kind::Tower},  {20, 4, 3, Kind::Tower},  {20, 7, 3, Kind::Tower},
    {20, 10, 3, Kind::Tower}, {20, 11, 2, Kind::Tower}, {19, 2, 3, Kind::Tower},  {19, 5, 3, Kind::Tower},
    {19, 8, 3, Kind::Tower},  {19, 11, 3, Kind::Tower}, {41, 3, 2, Kind::Office}, {23, 2, 1, Kind::Shop},
};
constexpr MixEntry kWinterCore[] = {
    {20, 1, 3, Kind::Tower},  {20, 6, 3, Kind::Tower},  {20, 9, 2, Kind::Tower},  {19, 1, 3, Kind::Tower},
    {19, 4, 3, Kind::Tower},  {19, 7, 3, Kind::Tower},  {19, 10, 3, Kind::Tower}, {41, 2, 2, Kind::Office},
    {41, 3, 1, Kind::Office}, {15, 2, 2, Kind::Office}, {23, 3, 2, Kind::Shop},
};
// Offices, hotels, department stores and shops.
constexpr MixEntry kSeasideCommerce[] = {
    {17, 0, 3, Kind::Office}, {17, 1, 3, Kind::Office}, {17, 3, 2, Kind::Office}, {18, 0, 2, Kind::Office},
    {15, 0, 3, Kind::Office}, {14, 0, 2, Kind::House},  {14, 1, 2, Kind::House},  {21, 0, 3, Kind::Shop},
    {22, 0, 3, Kind::Shop},   {23, 4, 2, Kind::Shop},   {26, 0, 1, Kind::Shop},   {35, 3, 1, Kind::Shop},
};
constexpr MixEntry kDenseCommerce[] = {
    {18, 0, 3, Kind::Office}, {18, 1, 3, Kind::Office}, {18, 2, 3, Kind::Office}, {18, 3, 2, Kind::Office},
    {17, 2, 2, Kind::Office}, {17, 4, 2, Kind::Office}, {17, 5, 2, Kind::Office}, {41, 1, 2, Kind::Office},
    {41, 2, 2, Kind::Office}, {23, 0, 2, Kind::Shop},   {23, 1, 2, Kind::Shop},   {21, 0, 2, Kind::Shop},
    {22, 0, 1, Kind::Shop},   {35, 3, 1, Kind::Shop},   {35, 4, 1, Kind::Shop},   {15, 2, 1, Kind::Office},
};
constexpr MixEntry kWinterCommerce[] = {
    {18, 1, 3, Kind::Office}, {18, 3, 2, Kind::Office}, {17, 0, 3, Kind::Office}, {17, 3, 3, Kind::Office},
    {17, 6, 2, Kind::Office}, {41, 1, 2, Kind::Office}, {15, 0, 2, Kind::Office}, {23, 0, 2, Kind::Shop},
    {23, 4, 2, Kind::Shop},   {21, 0, 3, Kind::Shop},   {22, 0, 2, Kind::Shop},   {24, 0, 1, Kind::Shop},
    {35, 4, 1, Kind::Shop},
};
// Condominiums, apartments and houses with a corner shop.
constexpr MixEntry kSeasideInner[] = {
    {11, 0, 4, Kind::House}, {11, 3, 4, Kind::House}, {11, 1, 2, Kind::House}, {12, 0, 2, Kind::House},
    {14, 0, 2, Kind::House}, {13, 0, 1, Kind::House}, {21, 0, 1, Kind::Shop},  {24, 1, 1, Kind::Shop},
    {33, 0, 1, Kind::House},
};
constexpr MixEntry kDenseInner[] = {
    {13, 0, 3, Kind::House}, {13, 1, 3, Kind::House}, {13, 2, 2, Kind::House}, {11, 1, 3, Kind::House},
    {11, 2, 3, Kind::House}, {17, 0, 2, Kind::Office}, {21, 0, 1, Kind::Shop},  {39, 0, 1, Kind::House},
    {11, 0, 2, Kind::House},
};
constexpr MixEntry kWinterInner[] = {
    {11, 1, 3, Kind::House}, {11, 2, 3, Kind::House}, {13, 1, 2, Kind::House}, {11, 0, 3, Kind::House},
    {11, 3, 3, Kind::House}, {33, 1, 1, Kind::House}, {39, 0, 1, Kind::House}, {21, 0, 1, Kind::Shop},
    {24, 2, 1, Kind::Shop},
};
// Houses and villas at the edge.
constexpr MixEntry kSeasideOuter[] = {
    {11, 0, 4, Kind::House}, {11, 3, 4, Kind::House}, {12, 0, 3, Kind::House}, {12, 1, 3, Kind::House},
    {14, 1, 1, Kind::House}, {16, 0, 1, Kind::Office},
};
constexpr MixEntry kDenseOuter[] = {
    {11, 0, 4, Kind::House}, {11, 3, 4, Kind::House}, {11, 1, 2, Kind::House}, {12, 1, 1, Kind::House},
    {21, 1, 1, Kind::Shop},
};
constexpr MixEntry kWinterOuter[] = {
    {11, 0, 4, Kind::House}, {11, 3, 4, Kind::House}, {12, 0, 2, Kind::House}, {33, 2, 1, Kind::House},
    {21, 1, 1, Kind::Shop},
};
// Farmhouses among the fields.
constexpr MixEntry kRuralHouses[] = {
    {11, 0, 3, Kind::House}, {11, 3, 2, Kind::House}, {12, 0, 1, Kind::House},
};

// Field subtypes a rural block may be sown with (1 x 1 ones, then the
// large 2 x 2 ones 5 and 6).
constexpr int kSeasideFields[] = {0, 1, 2, 2, 4, 5, 6};
constexpr int kDenseFields[] = {0, 1, 3, 4, 5, 6, 6};
constexpr int kWinterFields[] = {0, 1, 3, 4, 5};

// Trees for gardens and streets, and the woods of the edge, by season:
// single trees 0 and 3 are broadleaf, 1 and 5 conifers, 2 a cherry in
// bloom, 4 an autumn maple; groves 1 and 3 and forests 7..9 are conifers.
constexpr MixEntry kSpringTrees[] = {
    {1, 2, 4, Kind::Tree}, {1, 0, 2, Kind::Tree}, {1, 3, 2, Kind::Tree}, {1, 1, 1, Kind::Tree},
};
constexpr MixEntry kAutumnTrees[] = {
    {1, 4, 4, Kind::Tree}, {1, 0, 2, Kind::Tree}, {1, 3, 2, Kind::Tree}, {1, 5, 1, Kind::Tree},
};
constexpr MixEntry kWinterTrees[] = {
    {1, 1, 3, Kind::Tree}, {1, 5, 3, Kind::Tree}, {1, 0, 1, Kind::Tree},
};
constexpr MixEntry kMixedWoods[] = {
    {2, 0, 2, Kind::Tree}, {2, 2, 2, Kind::Tree}, {2, 1, 1, Kind::Tree}, {3, 0, 1, Kind::Tree},
    {3, 1, 1, Kind::Tree}, {3, 2, 1, Kind::Tree}, {3, 3, 1, Kind::Tree}, {1, 0, 1, Kind::Tree},
};
constexpr MixEntry kConiferWoods[] = {
    {2, 1, 3, Kind::Tree}, {2, 3, 3, Kind::Tree}, {3, 7, 2, Kind::Tree}, {3, 8, 2, Kind::Tree},
    {3, 9, 1, Kind::Tree}, {1, 1, 1, Kind::Tree}, {1, 5, 1, Kind::Tree},
};
// The station square's concourse, large then small (counted with the parks).
constexpr MixEntry kConcourses[] = {{38, 0, 1, Kind::Park}, {38, 1, 1, Kind::Park}};
constexpr MixEntry kParks[] = {{37, 1, 2, Kind::Park}, {37, 0, 3, Kind::Park}};

// Landmarks: each stands once where a lot of its district takes it.
struct Landmark {
    MixEntry piece;
    Zone zone;
};
constexpr Landmark kSeasideLandmarks[] = {
    {{35, 2, 1, Kind::Shop}, kInner},    // amusement park
    {{35, 0, 1, Kind::Shop}, kCommerce}, // Ferris wheel
    {{26, 0, 1, Kind::Shop}, kCommerce}, // aquarium
    {{25, 0, 1, Kind::Shop}, kOuter},    // stadium
    {{39, 0, 1, Kind::House}, kInner},   // school
    {{31, 0, 1, Kind::Park}, kRural},    // golf course
};
constexpr Landmark kDenseLandmarks[] = {
    {{30, 0, 1, Kind::Shop}, kCommerce},   // television tower
    {{23, 2, 1, Kind::Shop}, kCore},       // department store
    {{29, 0, 1, Kind::Shop}, kCommerce},   // exhibition hall
    {{25, 1, 1, Kind::Shop}, kInner},      // domed stadium
    {{35, 4, 1, Kind::Shop}, kCommerce},   // culture hall
    {{39, 0, 1, Kind::House}, kInner},     // school
    {{39, 0, 1, Kind::House}, kOuter},     // school
};
constexpr Landmark kWinterLandmarks[] = {
    {{35, 0, 1, Kind::Shop}, kCommerce},   // Ferris wheel
    {{30, 1, 1, Kind::Shop}, kCommerce},   // tower
    {{35, 2, 1, Kind::Shop}, kInner},      // amusement park
    {{33, 1, 1, Kind::House}, kInner},     // church
    {{33, 1, 1, Kind::House}, kOuter},     // church
    {{25, 0, 1, Kind::Shop}, kOuter},      // stadium
    {{35, 1, 1, Kind::Park}, kRural},      // show farm
};

// A style: block pitch, where each district ends (percent of the radius),
// how full each district's blocks are built (percent of free cells that
// start a building), how much of the rest gets trees, how often a block is
// a park, a wood or fields, and the share of towers still being built.
struct Style {
    int pitch;
    int zoneEnd[kZones];
    int fill[kZones];
    int treePercent;
    int parkPercent;
    int woodPercent;
    int farmPercent;
    int buildingPercent;
    std::span<const MixEntry> mix[kZones];
    std::span<const int> fields;
    std::span<const MixEntry> trees;
    std::span<const MixEntry> woods;
    std::span<const Landmark> landmarks;
};

const Style kStyles[3] = {
    // Spring seaside town: a small core, wide gardens, flower fields.
    {8, {18, 34, 55, 78, 100}, {85, 70, 55, 45, 20}, 55, 14, 18, 62, 10,
     {kSeasideCore, kSeasideCommerce, kSeasideInner, kSeasideOuter, kRuralHouses}, kSeasideFields,
     kSpringTrees, kMixedWoods, kSeasideLandmarks},
    // Dense autumn centre: a large core of skyscrapers, blocks built full.
    {6, {28, 55, 78, 93, 100}, {95, 92, 85, 70, 25}, 25, 8, 8, 70, 12,
     {kDenseCore, kDenseCommerce, kDenseInner, kDenseOuter, kRuralHouses}, kDenseFields,
     kAutumnTrees, kMixedWoods, kDenseLandmarks},
    // Winter city: a mid-sized core, churches, evergreen woods at the edge.
    {7, {20, 42, 66, 86, 100}, {90, 82, 70, 55, 20}, 45, 10, 35, 45, 15,
     {kWinterCore, kWinterCommerce, kWinterInner, kWinterOuter, kRuralHouses}, kWinterFields,
     kWinterTrees, kConiferWoods, kWinterLandmarks},
};

// The city's own generator (the same constants as the C library's
// classic one, kept local so that the painting never moves the program's
// shared sequence).
class CityRandom {
public:
    explicit CityRandom(uint32_t seed) : m_State(seed) {}
    int Next()
    {
        m_State = m_State * 214013u + 2531011u;
        return int((m_State >> 16) & 0x7FFF);
    }
    int Below(int n) { return n > 0 ? Next() % n : 0; }
    bool Percent(int p) { return Below(100) < p; }

private:
    uint32_t m_State;
};

// A mixing hash of the seed and two integers, for values tied to a place.
uint32_t PlaceHash(uint32_t seed, int a, int b)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(a) * 0x85EBCA77u ^ uint32_t(b) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

bool OnMap(int x, int y) { return x >= 0 && y >= 0 && x < CELLMAP_SIZE && y < CELLMAP_SIZE; }
int Index(int x, int y) { return y * CELLMAP_SIZE + x; }

constexpr int kDirs[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
// The three other cells of the 2 x 2 blocks a cell belongs to.
constexpr int kBlocks[4][3][2] = {
    {{1, 0}, {0, 1}, {1, 1}},
    {{-1, 0}, {-1, 1}, {0, 1}},
    {{-1, -1}, {0, -1}, {-1, 0}},
    {{0, -1}, {1, -1}, {1, 0}},
};

class CityPainter {
public:
    CityPainter(CCellMap* map, const CityDistrictPlan& plan)
        : m_pMap(map), m_Plan(plan), m_Style(kStyles[std::clamp(plan.style, 0, 2)]), m_Rng(plan.seed),
          m_Mine(kMapCells, 0), m_RoadDistance(kMapCells, 255), m_ClearDistance(kMapCells, 255)
    {
        for (double& phase : m_Phase)
            phase = double(m_Rng.Below(6283)) / 1000.0;
    }

    CityDistrictResult Run()
    {
        if (!m_pMap || !m_pMap->m_pCells || !g_PieceTypeTable || m_Plan.radius <= 0 || m_Plan.level < 0 ||
            m_Plan.level >= CELLMAP_LEVELS)
            return m_Result;
        MeasureClearDistance();
        PlaceAnchorRoads();
        PlaceLandmarks();
        PlaceRoadGrid();
        ConnectRoads();
        MeasureRoadDistance();
        PlaceStationSquare();
        for (const RECT& r : m_Plan.freightYards)
            FillFreightYard(r, true);
        for (const RECT& r : m_Plan.materialYards)
            FillFreightYard(r, false);
        FillBlocks();
        // The placement tests listed what they found in the way; nothing of
        // that is left for the next tool.
        ClearCellChanges();
        return m_Result;
    }

private:
    // ---- Land and cells ----

    bool KeptClear(int x, int y) const
    {
        for (const RECT& r : m_Plan.keepClear)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return true;
        return false;
    }
    // In a freight yard or a material yard of the town (both get the road
    // grid and are kept from the blocks).
    bool InFreightYard(int x, int y) const
    {
        for (const auto* list : {&m_Plan.freightYards, &m_Plan.materialYards})
            for (const RECT& r : *list)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    return true;
        return false;
    }
    // Flat dry land of the city's level, outside the keep-clear rectangles,
    // with nothing on it.
    bool FreeLand(int x, int y) const
    {
        if (!OnMap(x, y) || KeptClear(x, y))
            return false;
        const BYTE* land = GetLandCellBytes(x, y);
        if (land[LC_SLOPED] != 0 || (land[LC_KIND] & (LAND_KIND_WATER | LAND_KIND_SHORE)) != 0 ||
            GetLandGroundLevel(x, y) != m_Plan.level)
            return false;
        return m_pMap->Cell(m_Plan.level, x, y)[0] == CELL_EMPTY;
    }
    // Distance from the centre in radii. The edge is no circle: the radius
    // swells and shrinks round the city by up to a tenth, with phases drawn
    // from the seed.
    double Reach(int x, int y) const
    {
        const double dx = x - m_Plan.centreX, dy = y - m_Plan.centreY;
        const double angle = std::atan2(dy, dx);
        const double edge = 1.0 + 0.06 * std::sin(3.0 * angle + m_Phase[0]) + 0.04 * std::sin(5.0 * angle + m_Phase[1]);
        return std::hypot(dx, dy) / (double(m_Plan.radius) * edge);
    }
    bool InCity(int x, int y) const { return Reach(x, y) <= 1.0; }

    // ---- Roads ----

    static bool IsCrossing(const BYTE* cell) { return cell[0] == CELL_RAIL && cell[1] >= 52 && cell[1] <= 54; }
    const BYTE* GroundCell(int x, int y) const { return m_pMap->Cell(GetLandGroundLevel(x, y), x, y); }
    bool RoadAt(int x, int y) const
    {
        return OnMap(x, y) && GetCellRoadClassAt(GetLandGroundLevel(x, y), x, y, m_pMap) != -1;
    }
    // A road cell may be left or entered in direction (dx, dy): a level
    // crossing only along its road.
    bool RoadOpens(int x, int y, int dx, int dy) const
    {
        const BYTE* cell = GroundCell(x, y);
        if (!IsCrossing(cell))
            return true;
        return (cell[2] & 1) ? dx == 0 : dy == 0;
    }
    bool RoadsLinked(int x, int y, int dx, int dy) const
    {
        return RoadAt(x, y) && RoadAt(x + dx, y + dy) && RoadOpens(x, y, dx, dy) && RoadOpens(x + dx, y + dy, dx, dy);
    }
    // Places a road on free land; TRUE when it stands.
    bool PlaceRoad(int x, int y)
    {
        if (!FreeLand(x, y) || !MatchCellNeighbourPatterns(m_pMap, x, y))
            return false;
        PlaceCellObject(m_pMap, CELL_ROAD, 0, 0, x, y, m_Plan.level, 0, 0);
        if (m_pMap->Cell(m_Plan.level, x, y)[0] != CELL_ROAD)
            return false;
        m_Mine[Index(x, y)] = 1;
        ++m_Result.roads;
        return true;
    }
    void TakeRoadAway(int x, int y)
    {
        RemoveCellObject(m_pMap, x, y, m_Plan.level, 0);
        m_Mine[Index(x, y)] = 0;
        --m_Result.roads;
    }

    // An anchor given on empty land gets its road first.
    void PlaceAnchorRoads()
    {
        for (const POINT& p : m_Plan.roadAnchors)
            if (!RoadAt(p.x, p.y))
                PlaceRoad(p.x, p.y);
    }

    // The grid on the centre's lines; in the fields only every second line
    // runs on as a farm lane. Freight yards get the grid too.
    void PlaceRoadGrid()
    {
        const int p = m_Style.pitch, cx = m_Plan.centreX, cy = m_Plan.centreY;
        const double farmStart = m_Style.zoneEnd[kOuter] / 100.0;
        for (int y = 0; y < CELLMAP_SIZE; ++y)
            for (int x = 0; x < CELLMAP_SIZE; ++x) {
                const int gx = x - cx, gy = y - cy;
                const bool onX = gx % p == 0, onY = gy % p == 0;
                if (!onX && !onY)
                    continue;
                const bool freight = InFreightYard(x, y);
                if (!freight && !InCity(x, y))
                    continue;
                if (!freight && Reach(x, y) > farmStart) {
                    const bool laneX = onX && (gx / p) % 2 == 0, laneY = onY && (gy / p) % 2 == 0;
                    if (!laneX && !laneY)
                        continue;
                }
                PlaceRoad(x, y);
            }
    }

    // Road components, numbered from 0 in scan order; the count.
    int LabelRoads(std::vector<int>& label) const
    {
        label.assign(kMapCells, -1);
        int count = 0;
        std::vector<int> queue;
        for (int start = 0; start < kMapCells; ++start) {
            if (label[start] >= 0 || !RoadAt(start % CELLMAP_SIZE, start / CELLMAP_SIZE))
                continue;
            label[start] = count;
            queue.assign(1, start);
            for (size_t q = 0; q < queue.size(); ++q) {
                const int x = queue[q] % CELLMAP_SIZE, y = queue[q] / CELLMAP_SIZE;
                for (const auto& d : kDirs) {
                    const int nx = x + d[0], ny = y + d[1];
                    if (!OnMap(nx, ny) || label[Index(nx, ny)] >= 0 || !RoadsLinked(x, y, d[0], d[1]))
                        continue;
                    label[Index(nx, ny)] = count;
                    queue.push_back(Index(nx, ny));
                }
            }
            ++count;
        }
        return count;
    }

    // A shortest path of at most `maxLength` new road cells from component
    // `from` to any other component that keeps clear of 2 x 2 road squares;
    // the cells from the source side on, empty when there is none.
    std::vector<int> FindJoin(const std::vector<int>& label, int from, const std::vector<char>& blocked,
                              int maxLength) const
    {
        std::vector<int> parent(kMapCells, -2), length(kMapCells, 0);
        std::deque<int> queue;
        for (int i = 0; i < kMapCells; ++i)
            if (label[i] == from) {
                parent[i] = -1;
                queue.push_back(i);
            }
        auto onChain = [&](int cell, int tip) {
            for (int k = 0, c = tip; k < 4 && c >= 0; ++k, c = parent[c])
                if (c == cell)
                    return true;
            return false;
        };
        while (!queue.empty()) {
            const int u = queue.front();
            queue.pop_front();
            const int ux = u % CELLMAP_SIZE, uy = u / CELLMAP_SIZE;
            const bool uRoad = label[u] >= 0;
            for (const auto& d : kDirs) {
                const int vx = ux + d[0], vy = uy + d[1];
                if (!OnMap(vx, vy))
                    continue;
                const int v = Index(vx, vy);
                if (uRoad && !RoadOpens(ux, uy, d[0], d[1]))
                    continue;
                if (!uRoad && label[v] >= 0 && label[v] != from && RoadOpens(vx, vy, -d[0], -d[1])) {
                    std::vector<int> path;
                    for (int c = u; c >= 0 && label[c] < 0; c = parent[c])
                        path.push_back(c);
                    std::reverse(path.begin(), path.end());
                    return path;
                }
                if (parent[v] != -2 || blocked[v] || label[v] >= 0 || length[u] >= maxLength || !FreeLand(vx, vy))
                    continue;
                bool square = false;
                for (const auto& block : kBlocks) {
                    bool full = true;
                    for (const auto& o : block) {
                        const int bx = vx + o[0], by = vy + o[1];
                        if (!OnMap(bx, by) || !(RoadAt(bx, by) || onChain(Index(bx, by), u))) {
                            full = false;
                            break;
                        }
                    }
                    square = square || full;
                }
                if (square)
                    continue;
                parent[v] = u;
                length[v] = length[u] + 1;
                queue.push_back(v);
            }
        }
        return {};
    }

    // Joins every piece of road to the network of the stations: the
    // component holding most anchors (the largest when none is given). A
    // piece with an anchor or in a freight yard is joined however far away
    // it lies; a piece of the grid only over a short way (no long lanes
    // round a railway).
    // Pieces of this painter's own roads that cannot be joined are taken
    // away again.
    void ConnectRoads()
    {
        std::vector<int> label;
        std::vector<char> blocked(kMapCells, 0), hopeless(kMapCells, 0), anchor(kMapCells, 0);
        for (const POINT& p : m_Plan.roadAnchors)
            if (OnMap(p.x, p.y))
                anchor[size_t(Index(p.x, p.y))] = 1;
        for (int round = 0; round < 4096; ++round) {
            const int count = LabelRoads(label);
            if (count <= 1)
                break;
            const int main = MainComponent(label, count);
            bool progress = false;
            for (int c = 0; c < count && !progress; ++c) {
                if (c == main)
                    continue;
                const auto first = std::find(label.begin(), label.end(), c);
                if (hopeless[size_t(first - label.begin())])
                    continue;
                bool anchored = false;
                for (int i = 0; i < kMapCells && !anchored; ++i)
                    anchored = label[i] == c && (anchor[size_t(i)] || InFreightYard(i % CELLMAP_SIZE, i / CELLMAP_SIZE));
                const int maxLength = anchored ? kMapCells : std::max(2 * m_Style.pitch, m_Plan.radius / 3);
                const std::vector<int> path = FindJoin(label, c, blocked, maxLength);
                if (path.empty()) {
                    for (int i = 0; i < kMapCells; ++i)
                        if (label[i] == c)
                            hopeless[size_t(i)] = 1;
                    continue;
                }
                // A cell the road patterns refuse is avoided next time.
                for (int cell : path)
                    if (!PlaceRoad(cell % CELLMAP_SIZE, cell / CELLMAP_SIZE)) {
                        blocked[size_t(cell)] = 1;
                        break;
                    }
                progress = true;
            }
            if (!progress)
                break;
        }
        // What stays apart from the network and is this painter's own goes.
        const int count = LabelRoads(label);
        if (count <= 1)
            return;
        const int main = MainComponent(label, count);
        std::vector<char> anchored(size_t(count), 0);
        for (const POINT& p : m_Plan.roadAnchors)
            if (OnMap(p.x, p.y) && label[Index(p.x, p.y)] >= 0)
                anchored[size_t(label[Index(p.x, p.y)])] = 1;
        for (int i = 0; i < kMapCells; ++i)
            if (label[i] >= 0 && label[i] != main && !anchored[size_t(label[i])] && m_Mine[size_t(i)])
                TakeRoadAway(i % CELLMAP_SIZE, i / CELLMAP_SIZE);
    }

    int MainComponent(const std::vector<int>& label, int count) const
    {
        std::vector<int> anchors(size_t(count), 0), sizes(size_t(count), 0);
        for (int i = 0; i < kMapCells; ++i)
            if (label[i] >= 0)
                ++sizes[size_t(label[i])];
        for (const POINT& p : m_Plan.roadAnchors)
            if (OnMap(p.x, p.y) && label[Index(p.x, p.y)] >= 0)
                ++anchors[size_t(label[Index(p.x, p.y)])];
        int best = 0;
        for (int c = 1; c < count; ++c)
            if (anchors[size_t(c)] > anchors[size_t(best)] ||
                (anchors[size_t(c)] == anchors[size_t(best)] && sizes[size_t(c)] > sizes[size_t(best)]))
                best = c;
        return best;
    }

    // Steps (four-neighbour, capped) from every cell to the nearest road.
    void MeasureRoadDistance()
    {
        for (int i = 0; i < kMapCells; ++i)
            m_RoadDistance[size_t(i)] = RoadAt(i % CELLMAP_SIZE, i / CELLMAP_SIZE) ? 0 : 255;
        SpreadDistance(m_RoadDistance, 6);
    }

    // Steps from every cell to the nearest keep-clear cell: the railway,
    // the harbour and the water lanes stay in sight of the view, so the
    // buildings beside them rise with the distance.
    void MeasureClearDistance()
    {
        std::fill(m_ClearDistance.begin(), m_ClearDistance.end(), BYTE(255));
        for (const RECT& r : m_Plan.keepClear)
            for (int y = std::max<int>(0, r.top); y < std::min<int>(CELLMAP_SIZE, r.bottom); ++y)
                for (int x = std::max<int>(0, r.left); x < std::min<int>(CELLMAP_SIZE, r.right); ++x)
                    m_ClearDistance[size_t(Index(x, y))] = 0;
        SpreadDistance(m_ClearDistance, kClearRise);
    }

    // Fills the cells of `field` above 0 with their steps to the nearest 0
    // cell, up to `cap`; farther cells keep their value.
    static void SpreadDistance(std::vector<BYTE>& field, int cap)
    {
        std::deque<int> queue;
        for (int i = 0; i < kMapCells; ++i)
            if (field[size_t(i)] == 0)
                queue.push_back(i);
        while (!queue.empty()) {
            const int u = queue.front();
            queue.pop_front();
            const int du = field[size_t(u)];
            if (du >= cap)
                continue;
            for (const auto& d : kDirs) {
                const int x = u % CELLMAP_SIZE + d[0], y = u / CELLMAP_SIZE + d[1];
                if (OnMap(x, y) && field[size_t(Index(x, y))] > du + 1) {
                    field[size_t(Index(x, y))] = BYTE(du + 1);
                    queue.push_back(Index(x, y));
                }
            }
        }
    }

    // ---- Objects ----

    // The side of a footprint (cells x0..x1, y0..y1) a road runs along, as
    // the orientation that turns the object's front towards it.
    int FacingRoad(int x0, int y0, int x1, int y1)
    {
        int best = -1, bestCount = 0;
        const int sides[4][4] = {{x0, y1 + 1, x1, y1 + 1}, {x1 + 1, y0, x1 + 1, y1},
                                 {x0, y0 - 1, x1, y0 - 1}, {x0 - 1, y0, x0 - 1, y1}};
        for (int o = 0; o < 4; ++o) {
            int n = 0;
            for (int y = sides[o][1]; y <= sides[o][3]; ++y)
                for (int x = sides[o][0]; x <= sides[o][2]; ++x)
                    n += RoadAt(x, y) ? 1 : 0;
            if (n > bestCount) {
                best = o;
                bestCount = n;
            }
        }
        return best >= 0 ? best : m_Rng.Below(4);
    }

    // Tries one piece with its footprint's smallest corner at (x, y) inside
    // the cells `inside` accepts, within `roadReach` steps of a road (no
    // limit below 0), turned towards the road where the footprint allows.
    // TRUE when it was placed.
    template <class Inside>
    bool TryPlace(const MixEntry& e, int x, int y, int roadReach, Inside inside)
    {
        const CPieceTypeTable* types = g_PieceTypeTable;
        if (!types->GetRecord(e.code, e.subtype))
            return false;
        const int facing = FacingRoad(x, y, x + GetPieceSizeX(types, e.code, e.subtype, 0) - 1,
                                      y + GetPieceSizeY(types, e.code, e.subtype, 0) - 1);
        for (const int turn : {0, 1, 3, 2}) {
            const int orientation = (facing + turn) & 3;
            const int x1 = x + GetPieceSizeX(types, e.code, e.subtype, orientation) - 1;
            const int y1 = y + GetPieceSizeY(types, e.code, e.subtype, orientation) - 1;
            const int height = GetPieceHeightClass(types, e.code, e.subtype);
            bool fits = true, reached = roadReach < 0;
            for (int cy = y; cy <= y1 && fits; ++cy)
                for (int cx = x; cx <= x1 && fits; ++cx) {
                    fits = FreeLand(cx, cy) && inside(cx, cy) &&
                           height <= HeightAllowedAt(m_ClearDistance[size_t(Index(cx, cy))]);
                    reached = reached || (fits && m_RoadDistance[size_t(Index(cx, cy))] <= roadReach);
                }
            if (!fits || !reached ||
                CanPlaceCellObject(m_pMap, e.code, e.subtype, orientation, x1, y1, m_Plan.level, 0) != 0)
                continue;
            PlaceCellObject(m_pMap, e.code, e.subtype, orientation, x1, y1, m_Plan.level, 0, 0);
            if (m_pMap->Cell(m_Plan.level, x1, y1)[0] != e.code)
                return false;
            if (GetPieceFlags(types, e.code, e.subtype) & PIECE_FLAG_ENV_ENTRY)
                SetBuildState(x1, y1, GetPieceHeightClass(types, e.code, e.subtype));
            Count(e.kind);
            return true;
        }
        return false;
    }

    // A tower stands finished, or a few stay building sites with some
    // storeys up and their material still to come. Of the towers whose
    // building material lies in a yard within the material handling's
    // reach every other one (by place) stays a site: the yard's trucks
    // bring its storeys while the scenario runs.
    void SetBuildState(int x, int y, int storeys)
    {
        if (!g_EnvLayer)
            return;
        const uint32_t hash = PlaceHash(m_Plan.seed, x, y);
        if (storeys > 3 && (hash & 1) == 0 && SuppliedByYard(x, y)) {
            g_EnvLayer->Level(x, y) = BYTE(2 + (hash >> 1) % uint32_t(storeys - 2));
            // The sites are part way through their current unit, in three
            // steps, so that their deliveries fall in different hours.
            if (MaterialHandlingRecord* site = g_EnvLayer->Entry(x, y))
                site->accumulator = int64_t(ENV_SITE_DURATION) * (m_Result.yardSites % 3) / 3;
            ++m_Result.yardSites;
            return;
        }
        // Towers already standing (this one not yet counted) keep the sites
        // to the style's share.
        if (storeys > 3 && m_Rng.Percent(m_Style.buildingPercent) &&
            m_iSites * 100 < m_Result.towers * m_Style.buildingPercent) {
            ++m_iSites;
            g_EnvLayer->Level(x, y) = BYTE(2 + m_Rng.Below(storeys - 2));
            return;
        }
        ClearEnvCell(g_EnvLayer, x, y);
        g_EnvLayer->Level(x, y) = BYTE(std::min(storeys + 1, 15));
    }

    // Building material (yard piles) within the material handling's reach
    // of a site at (x, y) on the town's level. Yards are filled before the
    // blocks, on the world's own map only.
    bool SuppliedByYard(int x, int y) const
    {
        return m_pMap == g_pCellMap && (!m_Plan.freightYards.empty() || !m_Plan.materialYards.empty()) &&
               CountMaterialAlongLine(CARGO_BUILDING, 1, x, y, m_Plan.level, MATERIAL_RINGS) > 0;
    }

    void Count(Kind kind)
    {
        switch (kind) {
        case Kind::Tower: ++m_Result.towers; break;
        case Kind::Office: ++m_Result.offices; break;
        case Kind::Shop: ++m_Result.shops; break;
        case Kind::House: ++m_Result.houses; break;
        case Kind::Field: ++m_Result.fields; break;
        case Kind::Park: ++m_Result.parks; break;
        case Kind::Tree: ++m_Result.trees; break;
        }
    }

    const MixEntry& Pick(std::span<const MixEntry> mix)
    {
        int total = 0;
        for (const MixEntry& e : mix)
            total += e.weight;
        int r = m_Rng.Below(total);
        for (const MixEntry& e : mix) {
            if (r < e.weight)
                return e;
            r -= e.weight;
        }
        return mix.front();
    }

    // A concourse on the square in front of the main station: the first
    // place near the centre where the large one fits, else the small one.
    void PlaceStationSquare()
    {
        const int cx = m_Plan.centreX, cy = m_Plan.centreY;
        auto near = [&](int x, int y) { return std::abs(x - cx) <= 4 && std::abs(y - cy) <= 4; };
        for (const MixEntry& e : kConcourses)
            for (int ring = 0; ring <= 3; ++ring)
                for (int y = cy - ring; y <= cy + ring; ++y)
                    for (int x = cx - ring; x <= cx + ring; ++x)
                        if (std::max(std::abs(x - cx), std::abs(y - cy)) == ring && TryPlace(e, x, y, 1, near))
                            return;
    }

    // ---- Freight yards ----

    // Factories with their pile cells first (when `factories`), then
    // material yards of pile blocks in what is left; the piles start part
    // filled. A yard no road reaches is still filled: the trains serve it.
    void FillFreightYard(const RECT& r, bool factories)
    {
        const int x0 = std::max<int>(0, r.left), y0 = std::max<int>(0, r.top);
        const int x1 = std::min<int>(CELLMAP_SIZE, r.right), y1 = std::min<int>(CELLMAP_SIZE, r.bottom);
        auto inside = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
        // Where roads reach the yard, factories and yards keep close to them.
        bool served = false;
        for (int y = y0; y < y1 && !served; ++y)
            for (int x = x0; x < x1 && !served; ++x)
                served = m_RoadDistance[size_t(Index(x, y))] == 0;
        for (int y = y0; y < y1 && factories; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!FreeLand(x, y) || m_Rng.Percent(35))
                    continue;
                const int size = 2 - m_Rng.Below(3), orientation = m_Rng.Below(4);
                int w = 0, h = 0, dx = 0, dy = 0;
                if (!GetFactoryComplexLayout(size, orientation, &w, &h, &dx, &dy))
                    continue;
                const int ax = x + w - 1, ay = y + h - 1;
                bool fits = !served || m_RoadDistance[size_t(Index(x, y))] <= 3 ||
                            m_RoadDistance[size_t(Index(std::min(ax, 255), std::min(ay, 255)))] <= 3;
                for (int cy = y; cy <= ay && fits; ++cy)
                    for (int cx = x; cx <= ax && fits; ++cx)
                        fits = inside(cx, cy) && FreeLand(cx, cy);
                if (!fits || CanPlaceCellObject(m_pMap, CELL_FACTORY, size, orientation, ax + dx, ay + dy,
                                                m_Plan.level, 0) != 0)
                    continue;
                if (!PlaceFactoryComplex(m_pMap, size, orientation, ax, ay, m_Plan.level))
                    continue;
                ++m_Result.factories;
                int px[8], py[8];
                const int n = GetFactoryPileCells(size, orientation, ax + dx, ay + dy, px, py);
                for (int i = 0; i < n; ++i)
                    if (OnMap(px[i], py[i]))
                        SetPileAmount(m_pMap->Cell(m_Plan.level, px[i], py[i]), m_Rng.Below(PILE_CAPACITY + 1));
            }
        // Yards need the world's own map: their blocks are written there.
        if (m_pMap != g_pCellMap)
            return;
        for (int block = 15; block >= 13; --block) {
            const int side = block - 11;
            for (int y = y0; y + side <= y1; ++y)
                for (int x = x0; x + side <= x1; ++x) {
                    bool fits = true, reached = !served;
                    for (int cy = y; cy < y + side && fits; ++cy)
                        for (int cx = x; cx < x + side && fits; ++cx) {
                            fits = FreeLand(cx, cy);
                            reached = reached || m_RoadDistance[size_t(Index(cx, cy))] <= 2;
                        }
                    const int hx = x + side - 1, hy = y + side - 1;
                    if (!fits || !reached || PlaceYardPileBlock(m_Plan.level, 1, block, 0, hx, hy) != 0)
                        continue;
                    PlaceYardPileBlock(m_Plan.level, 0, block, 0, hx, hy);
                    ++m_Result.yards;
                    for (int cy = y; cy <= hy; ++cy)
                        for (int cx = x; cx <= hx; ++cx)
                            SetPileAmount(m_pMap->Cell(m_Plan.level, cx, cy), m_Rng.Below(PILE_CAPACITY + 1));
                }
        }
    }

    // ---- Blocks ----

    // The landmarks go first, before the grid: a large one takes the
    // crossing of its lot's grid lines and the roads run round it. Lots are
    // tried in an order drawn from the seed.
    void PlaceLandmarks()
    {
        const int p = m_Style.pitch, cx = m_Plan.centreX, cy = m_Plan.centreY;
        const int n = m_Plan.radius / p + 1;
        auto inside = [&](int x, int y) { return InCity(x, y) && !InFreightYard(x, y); };
        for (size_t k = 0; k < m_Style.landmarks.size(); ++k) {
            const Landmark& mark = m_Style.landmarks[k];
            struct Lot {
                uint32_t order;
                int x, y;
            };
            std::vector<Lot> lots;
            for (int by = -n; by < n; ++by)
                for (int bx = -n; bx < n; ++bx) {
                    const int x0 = cx + bx * p, y0 = cy + by * p;
                    if (ZoneOf(x0 + p / 2, y0 + p / 2, bx, by) == mark.zone)
                        lots.push_back({PlaceHash(m_Plan.seed, bx * 64 + int(k), by), x0 + 1, y0 + 1});
                }
            std::stable_sort(lots.begin(), lots.end(), [](const Lot& a, const Lot& b) { return a.order < b.order; });
            for (const Lot& lot : lots)
                if (TryPlace(mark.piece, lot.x, lot.y, -1, inside))
                    break;
        }
    }

    Zone ZoneOf(int x, int y, int bx, int by) const
    {
        // The district borders wander a little from block to block.
        const double jitter = double(PlaceHash(m_Plan.seed, bx, by) % 1000) / 1000.0 * 0.12 - 0.06;
        const double t = (Reach(x, y) + jitter) * 100.0;
        for (int z = kCore; z < kRural; ++z)
            if (t < m_Style.zoneEnd[z])
                return Zone(z);
        return kRural;
    }

    // The blocks between the grid lines, nearest the centre first; each is
    // built as its district says.
    void FillBlocks()
    {
        const int p = m_Style.pitch, cx = m_Plan.centreX, cy = m_Plan.centreY;
        const int n = m_Plan.radius / p + 2;
        struct Block {
            int bx, by;
            double reach;
        };
        std::vector<Block> blocks;
        for (int by = -n; by < n; ++by)
            for (int bx = -n; bx < n; ++bx) {
                const double mx = cx + bx * p + p / 2.0, my = cy + by * p + p / 2.0;
                blocks.push_back({bx, by, std::hypot(mx - cx, my - cy)});
            }
        std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.reach < b.reach; });
        for (const Block& b : blocks)
            FillBlock(cx + b.bx * p, cy + b.by * p, b.bx, b.by);
    }

    void FillBlock(int x0, int y0, int bx, int by)
    {
        const int p = m_Style.pitch;
        const int x1 = x0 + p, y1 = y0 + p;  // exclusive
        const int mx = x0 + p / 2, my = y0 + p / 2;
        const Zone zone = ZoneOf(mx, my, bx, by);
        auto inside = [&](int x, int y) {
            return x >= x0 && x < x1 && y >= y0 && y < y1 && InCity(x, y) && !InFreightYard(x, y);
        };
        const bool park = zone >= kCommerce && zone <= kOuter && m_Rng.Percent(m_Style.parkPercent);
        if (park) {
            FillPark(x0, y0, x1, y1, inside);
            return;
        }
        if (zone == kRural) {
            const int use = m_Rng.Below(100);
            if (use < m_Style.farmPercent)
                FillFields(x0, y0, x1, y1, inside);
            else if (use < m_Style.farmPercent + m_Style.woodPercent)
                FillTrees(x0, y0, x1, y1, inside, m_Style.woods, 75);
            else
                FillBuildings(x0, y0, x1, y1, inside, zone, kOuter);
            return;
        }
        FillBuildings(x0, y0, x1, y1, inside, zone, zone);
    }

    template <class Inside>
    void FillBuildings(int x0, int y0, int x1, int y1, Inside inside, Zone zone, Zone mixZone)
    {
        const std::span<const MixEntry> mix = m_Style.mix[mixZone];
        const int reach = zone <= kCommerce ? 2 : 3;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!FreeLand(x, y) || !inside(x, y))
                    continue;
                bool placed = false;
                if (m_Rng.Percent(m_Style.fill[zone])) {
                    for (int tries = 0; tries < 6 && !placed; ++tries)
                        placed = TryPlace(Pick(mix), x, y, reach, inside);
                    // Where the district's own buildings are too tall or
                    // too large, those of the next district out.
                    for (int tries = 0; tries < 4 && !placed && mixZone < kRural; ++tries)
                        placed = TryPlace(Pick(m_Style.mix[mixZone + 1]), x, y, reach, inside);
                }
                if (!placed && m_Rng.Percent(m_Style.treePercent))
                    TryPlace(Pick(m_Style.trees), x, y, -1, inside);
            }
    }

    template <class Inside>
    void FillPark(int x0, int y0, int x1, int y1, Inside inside)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!FreeLand(x, y) || !inside(x, y))
                    continue;
                bool placed = false;
                for (const MixEntry& e : kParks)
                    if (!placed && m_Rng.Percent(70))
                        placed = TryPlace(e, x, y, -1, inside);
                if (!placed && m_Rng.Percent(60))
                    TryPlace(Pick(m_Style.trees), x, y, -1, inside);
            }
    }

    template <class Inside>
    void FillTrees(int x0, int y0, int x1, int y1, Inside inside, std::span<const MixEntry> trees, int percent)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (FreeLand(x, y) && inside(x, y) && m_Rng.Percent(percent))
                    TryPlace(Pick(trees), x, y, -1, inside);
    }

    // A block sown with one crop (large fields where they fit), a farmhouse
    // by the road now and then and a tree or two at the edge.
    template <class Inside>
    void FillFields(int x0, int y0, int x1, int y1, Inside inside)
    {
        const int crop = m_Style.fields[size_t(m_Rng.Below(int(m_Style.fields.size())))];
        const MixEntry field = {CELL_FIELD, crop, 1, Kind::Field};
        const MixEntry small = {CELL_FIELD, crop >= 5 ? crop - 5 : crop, 1, Kind::Field};
        bool farmhouse = !m_Rng.Percent(50);  // one placed (or none wanted)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (!FreeLand(x, y) || !inside(x, y))
                    continue;
                if (!farmhouse && m_RoadDistance[size_t(Index(x, y))] == 1)
                    farmhouse = TryPlace(Pick(kRuralHouses), x, y, 1, inside);
                if (!FreeLand(x, y))
                    continue;
                if (!TryPlace(field, x, y, -1, inside) && !TryPlace(small, x, y, -1, inside) &&
                    m_Rng.Percent(m_Style.treePercent / 2))
                    TryPlace(Pick(m_Style.trees), x, y, -1, inside);
            }
    }

    CCellMap* m_pMap;
    const CityDistrictPlan& m_Plan;
    const Style& m_Style;
    CityRandom m_Rng;
    CityDistrictResult m_Result;
    double m_Phase[2] = {};             // of the edge's swells
    int m_iSites = 0;                   // towers left as building sites
    std::vector<char> m_Mine;           // 1 where this painter laid the road
    std::vector<BYTE> m_RoadDistance;   // steps to the nearest road, 255 far
    std::vector<BYTE> m_ClearDistance;  // steps to the nearest keep-clear cell, 255 far
};

}  // namespace

CityDistrictResult BuildCityDistricts(CCellMap* map, const CityDistrictPlan& plan)
{
    CityPainter painter(map, plan);
    return painter.Run();
}
