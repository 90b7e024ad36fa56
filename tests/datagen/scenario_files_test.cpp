// The benchmark scenarios the generator wrote into the build's data tree, as
// the program finds them: the new-game list holds them in scenario order,
// and each loads into a world built by the program's own steps with its
// calendar, stations and trains.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/folders.h"
#include "core/game_clock.h"
#include "datagen/scenario_checks.h"
#include "datagen/scenario_world.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "sim/edge_lines.h"
#include "sim/train_manager.h"
#include "support/scratch_dir.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/land.h"
#include "world/material_handling.h"
#include "world/piece_type_table.h"
#include "world/scenario_identity.h"
#include "world/station_table.h"

namespace {

// Every road of the loaded world joins its neighbours the way its pieces
// say: a road cell or level crossing opens towards each neighbour that
// opens back to it, and a curve or junction opens towards nothing else.
void ExpectRoadsJoin()
{
    struct Side {
        int dx, dy, side, back;
    };
    const Side sides[4] = {{0, -1, ROAD_SIDE_NORTH, ROAD_SIDE_SOUTH},
                           {1, 0, ROAD_SIDE_EAST, ROAD_SIDE_WEST},
                           {0, 1, ROAD_SIDE_SOUTH, ROAD_SIDE_NORTH},
                           {-1, 0, ROAD_SIDE_WEST, ROAD_SIDE_EAST}};
    auto ground = [](int x, int y) -> const BYTE* {
        if (x < 0 || y < 0 || x >= CELLMAP_SIZE || y >= CELLMAP_SIZE) return nullptr;
        return g_pCellMap->Cell(GetLandGroundLevel(x, y), x, y);
    };
    int roads = 0, bad = 0;
    for (int y = 0; y < CELLMAP_SIZE; ++y)
        for (int x = 0; x < CELLMAP_SIZE; ++x) {
            const BYTE* cell = ground(x, y);
            const int open = GetCellRoadSides(cell);
            if (!open) continue;
            ++roads;
            int joined = 0;
            for (const Side& d : sides) {
                const BYTE* n = ground(x + d.dx, y + d.dy);
                if (n && (GetCellRoadSides(n) & d.back)) joined |= d.side;
            }
            const bool junction = cell[0] == CELL_ROAD && cell[1] != 0;
            if ((open & joined) != joined || (junction && open != joined)) {
                if (++bad <= 10)
                    ADD_FAILURE() << "road " << x << "," << y << " (piece " << int(cell[0]) << "/" << int(cell[1])
                                  << " turned " << int(cell[2]) << ") opens " << open << ", joined " << joined;
            }
        }
    EXPECT_GT(roads, 300);
    EXPECT_EQ(bad, 0);
}

TEST(ScenarioFiles, TheNewGameListFindsTheThreeScenariosAndEachLoads)
{
    CScenarioWorld world;
    ASSERT_TRUE(world.Open(std::filesystem::current_path(), 1024, 768));
    ASSERT_TRUE(world.CreateWorld());

    // No installation: the folders are looked up beside the program and in
    // the working folder, the build's data tree.
    RegisterFolderApplication([](CString&) { return false; });
    SaveFileList list;
    ASSERT_EQ(BuildNewGameList(&list, NEW_GAME_LIST_WINDOW), 1);
    ASSERT_EQ(list.GetCount(), 3);
    // The month and day each scenario starts on (the program's scenario
    // table: autumn 10-10, spring 05-01, winter 12-24).
    // Scenarios 1 and 2 hold a diagonal S-bend, scenario 0 an S-bend of
    // two quarter turns (no diagonal track). The bridges stand on one leg
    // a cell over dry land (scenario 0: four cells of its one bridge;
    // scenario 1: three; scenario 2: six of each of its two).
    struct Expected {
        const char* file;
        int month, day;
        bool diagonal;
        int legs;
    } const expected[3] = {{"QZ-NewGame00.qzd", 10, 10, false, 4},
                           {"QZ-NewGame01.qzd", 5, 1, true, 3},
                           {"QZ-NewGame02.qzd", 12, 24, true, 12}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CSaveFileEntry& entry = GetListEntry(&list, i, 1);
        EXPECT_STREQ(entry.m_FileName->c_str(), expected[i].file);
        EXPECT_EQ(entry.m_iScenarioNumber, i);
        EXPECT_EQ(entry.m_iNewGameFlag, 1);
        EXPECT_NE(entry.m_pThumbnail, nullptr);

        CSaveLoad loader;
        ASSERT_EQ(loader.Load(entry.GetPath().c_str(), 1), 1) << entry.GetPath();
        EXPECT_EQ(g_nScenarioNumber, i);
        EXPECT_EQ(g_bNewGame, 1);
        EXPECT_EQ(g_Calendar.month, expected[i].month);
        EXPECT_EQ(g_Calendar.day, expected[i].day);
        EXPECT_TRUE(ValidateCellMapImage(g_pCellMap->m_pCells, CELLMAP_BYTES, g_PieceTypeTable));
        ExpectRoadsJoin();

        // At least eight stations, with platforms of both lengths.
        int stations = 0;
        std::set<int> lengths;
        for (int s = 0; s < STATION_COUNT; ++s)
            if (g_StationTable->m_pRecords[s].flags & 1) {
                ++stations;
                lengths.insert(g_StationTable->m_pRecords[s].state.platformLength);
            }
        EXPECT_GE(stations, 8);
        EXPECT_EQ(lengths, (std::set<int>{5, 7}));

        // What the railway is made of: curves, slopes, bridges, level
        // crossings; ports on the coast, the breakwater and landing stages
        // out on the water line, none on the sea bed under the water
        // surface; both map-edge lines open.
        int curves = 0, slopes = 0, bridges = 0, crossings = 0, ports = 0, diagonals = 0, legs = 0, unsupported = 0;
        int shoreWorks[5] = {};
        for (int y = 0; y < CELLMAP_SIZE; ++y)
            for (int x = 0; x < CELLMAP_SIZE; ++x)
                for (int l = 0; l < 5; ++l) {
                    const BYTE* c = g_pCellMap->Cell(l, x, y);
                    if (c[0] == CELL_PORT && c[1] == 0)
                        ++ports;
                    shoreWorks[l] += c[0] == CELL_SHORE_WORKS;
                    if (c[0] != CELL_RAIL)
                        continue;
                    curves += c[1] >= 8 && c[1] <= 31;
                    slopes += c[1] == 1;
                    bridges += c[1] >= 4 && c[1] <= 7;
                    legs += c[1] == 3;
                    // A bridge cell over dry land has the foot of its leg
                    // on the ground.
                    const int ground = GetLandGroundLevel(x, y);
                    if ((c[1] == 4 || c[1] == 6) && ground < l &&
                        (GetLandCellBytes(x, y)[LC_KIND] & (LAND_KIND_WATER | LAND_KIND_SHORE)) == 0 &&
                        g_pCellMap->Cell(ground, x, y)[1] != 3)
                        ++unsupported;
                    crossings += c[1] >= 52 && c[1] <= 54;
                    // Diagonal halves: 33..51 but for the axis straights.
                    for (int k : {1, 6, 7})
                        diagonals += c[k] >= 33 && c[k] <= 51 && c[k] != 37 && c[k] != 42 && c[k] != 47;
                }
        EXPECT_GE(curves, 48);  // twelve quarter turns of six pieces, some sharing a cell
        if (expected[i].diagonal)
            EXPECT_GE(diagonals, 6) << "three diagonal cells of two halves each";
        else
            EXPECT_EQ(diagonals, 0);
        EXPECT_GE(slopes, 2);
        EXPECT_GE(bridges, 8);
        EXPECT_EQ(legs, expected[i].legs);
        EXPECT_EQ(unsupported, 0);
        EXPECT_GE(crossings, 4);
        EXPECT_GE(ports, 2);
        EXPECT_EQ(shoreWorks[0] + shoreWorks[1], 0);
        EXPECT_GE(shoreWorks[2], 30);
        for (const EdgeLineRecord& line : g_EdgeLines->m_Lines)
            EXPECT_EQ(line.m_iProgress, EDGE_LINE_OPEN);

        // Slots 0 to 9 run (the camera follows them), each on track.
        for (int s = 0; s <= 9; ++s) {
            EXPECT_TRUE(g_TrainManager->IsSlotValid(s)) << "slot " << s;
            EXPECT_EQ(g_TrainManager->m_byInService[s], 1) << "slot " << s;
            int32_t x = 0, y = 0, layer = 0;
            GetCarPosition(g_TrainManager->m_Cars[s][0], &x, &y, &layer);
            const int code = ResolveCellType(layer, x, y, g_pCellMap);
            EXPECT_TRUE(code == CELL_RAIL || code == CELL_STATION) << "slot " << s;
        }
    }
    for (CSaveFileEntry& e : list.m_Entries)
        ReleaseEntryTexture(&e);
    list.Clear();
    RegisterFolderApplication(nullptr);
    world.Close();
}

TEST(ScenarioFiles, EveryTrainKeepsMovingForThirtySixGameHours)
{
    // Loaded as the title card loads them, each scenario runs 36 game
    // hours; every hour every train has moved and stands on track. Trains
    // of the loop with the diagonal S-bend (scenario 1: five, scenario 2:
    // four) cross it: how many within the 36 hours depends on the random
    // sequence the run starts from (boarding, car variants), which the
    // tests run before this one move on, but a train stuck on the bend
    // would leave only the one that reached it.
    CScenarioWorld world;
    ASSERT_TRUE(world.Open(std::filesystem::current_path(), 1024, 768));
    ASSERT_TRUE(world.CreateWorld());
    const size_t overDiagonal[3] = {0, 2, 2};  // at least
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string path = "Data/NEWGAME/QZ-NewGame0" + std::to_string(i) + ".qzd";
        CSaveLoad loader;
        ASSERT_EQ(loader.Load(path.c_str(), 1), 1) << path;
        std::set<int> diagonal;
        EXPECT_EQ(RunCountingFailedHours("scenario", g_pGameMain, 36, 20, &diagonal), 0);
        if (overDiagonal[i] == 0)
            EXPECT_TRUE(diagonal.empty());
        else
            EXPECT_GE(diagonal.size(), overDiagonal[i]);
    }
    world.Close();
}

TEST(ScenarioFiles, TheCanalScenariosYardsSendTrucksToTheirBuildingSites)
{
    // Scenario 2 opens at 15:00 on Saturday, Christmas Eve: the sites'
    // hourly passes run from 10:00 on Monday the 26th, 43 game hours in, and
    // the towers beside the west freight yard and the east town's material
    // yard get their material by truck from then on, within the game time
    // of the scenario's benchmark run.
    CScenarioWorld world;
    ASSERT_TRUE(world.Open(std::filesystem::current_path(), 1024, 768));
    ASSERT_TRUE(world.CreateWorld());
    CSaveLoad loader;
    ASSERT_EQ(loader.Load("Data/NEWGAME/QZ-NewGame02.qzd", 1), 1);
    EXPECT_GE(CountDeliverySites(), 14);
    const TruckRunFigures trucks = RunCountingTrucks(g_pGameMain, BenchmarkRunGameMs(2), 40);
    EXPECT_GE(trucks.firstMs, 43 * 3600000LL);
    EXPECT_LT(trucks.firstMs, 44 * 3600000LL);
    EXPECT_GE(trucks.started, 50);
    EXPECT_GE(trucks.mostActive, 50);
    // Nearly every truck asked for finds its route and starts on it.
    EXPECT_GE(trucks.started * 10, trucks.requested * 8) << trucks.requested << " asked for";
    // Without material in the yards no site sends a truck, and the check
    // says so.
    for (int y = 0; y < CELLMAP_SIZE; ++y)
        for (int x = 0; x < CELLMAP_SIZE; ++x) {
            BYTE* cell = g_pCellMap->Cell(GetLandGroundLevel(x, y), x, y);
            if (GetPileKind(cell) == PILE_YARD) SetPileAmount(cell, 0);
        }
    EXPECT_EQ(CountDeliverySites(), 0);
    EXPECT_FALSE(CheckDeliverySites("scenario 2", 1));
    world.Close();
}

std::vector<char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScenarioFiles, AnotherRunOfTheGeneratorWritesTheSameBytes)
{
    ScratchDir dir;
    const std::string out = dir.Real("tree");
    ASSERT_EQ(std::system(("./datagen '" + out + "' > /dev/null").c_str()), 0);
    for (const char* name : {"QZ-NewGame00.qzd", "QZ-NewGame01.qzd", "QZ-NewGame02.qzd"}) {
        const std::vector<char> built = ReadBytes(std::string("Data/NEWGAME/") + name);
        EXPECT_GT(built.size(), 100000u) << name;
        EXPECT_LT(built.size(), 4u << 20) << name;
        EXPECT_TRUE(ReadBytes(out + "/Data/NEWGAME/" + name) == built) << name;
    }
}

}  // namespace
