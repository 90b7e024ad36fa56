#include "datagen/scenario_checks.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/engine.h"
#include "core/game_clock.h"
#include "datagen/scenario_trains.h"
#include "saveload/save_file.h"
#include "sim/train_manager.h"
#include "world/cell_map.h"
#include "world/piece_type_table.h"

TrainPositions RecordTrainPositions()
{
    TrainPositions p;
    if (!g_TrainManager)
        return p;
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (!g_TrainManager->IsSlotValid(s) || !g_TrainManager->m_byInService[s])
            continue;
        const TrainCar& lead = g_TrainManager->m_Cars[s][g_TrainManager->m_byLeadCar[s] % TRAIN_SLOT_CARS];
        p.slots.push_back(s);
        p.x.push_back(lead.x);
        p.y.push_back(lead.y);
    }
    return p;
}

namespace {

bool InCellMap(int x, int y, int layer)
{
    return x >= 0 && x < CELLMAP_SIZE && y >= 0 && y < CELLMAP_SIZE && layer >= 0 && layer < CELLMAP_LEVELS;
}

bool IsTrackCell(int x, int y, int layer)
{
    if (!InCellMap(x, y, layer))
        return false;
    const int code = ResolveCellType(layer, x, y, g_pCellMap);
    return code == CELL_RAIL || code == CELL_STATION;
}

bool IsDiagonalPiece(int piece) { return piece >= 33 && piece <= 51 && piece != 37 && piece != 42 && piece != 47; }

void NoteTrainsOnDiagonals(std::set<int>* slots)
{
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (!g_TrainManager->IsSlotValid(s) || !g_TrainManager->m_byInService[s])
            continue;
        const TrainCar& lead = g_TrainManager->m_Cars[s][g_TrainManager->m_byLeadCar[s] % TRAIN_SLOT_CARS];
        const int x = lead.x / TRAIN_UNITS_PER_CELL, y = lead.y / TRAIN_UNITS_PER_CELL;
        const int layer = lead.z / TRAIN_UNITS_PER_CELL;
        if (!InCellMap(x, y, layer))
            continue;
        const BYTE* cell = g_pCellMap->Cell(layer, x, y);
        if (cell[0] == CELL_RAIL && (IsDiagonalPiece(cell[1]) || IsDiagonalPiece(cell[6]) || IsDiagonalPiece(cell[7])))
            slots->insert(s);
    }
}

}  // namespace

bool CheckTrainsOnTrack(const char* scenario)
{
    bool ok = g_TrainManager && g_pCellMap;
    for (int s = 0; ok && s < TRAIN_SLOTS; ++s) {
        if (!g_TrainManager->IsSlotValid(s) || !g_TrainManager->m_byInService[s])
            continue;
        for (int c = 0; c < g_TrainManager->GetTableCarCount(s); ++c) {
            const TrainCar& car = g_TrainManager->m_Cars[s][c];
            int32_t x = 0, y = 0, layer = 0;
            GetCarPosition(car, &x, &y, &layer);
            // A slope's top lies a unit below the level it climbs to, so a
            // car between it and a bridge end stands a unit below the
            // bridge's level: the level a unit up counts too.
            if (!IsTrackCell(x, y, layer) && !IsTrackCell(x, y, (car.midZ + 1) / TRAIN_UNITS_PER_CELL)) {
                std::fprintf(stderr, "datagen: %s: car %d of train %d stands off the track at (%d, %d, %d)\n",
                             scenario, c, s, x, y, layer);
                ok = false;
            }
        }
    }
    return ok;
}

bool CheckTrainsMoved(const char* scenario, const TrainPositions& before)
{
    bool ok = g_TrainManager != nullptr;
    for (size_t i = 0; ok && i < before.slots.size(); ++i) {
        const int s = before.slots[i];
        const TrainCar& lead = g_TrainManager->m_Cars[s][g_TrainManager->m_byLeadCar[s] % TRAIN_SLOT_CARS];
        if (g_TrainManager->m_byInService[s] && lead.x == before.x[i] && lead.y == before.y[i]) {
            std::fprintf(stderr, "datagen: %s: train %d has not moved (status %d)\n", scenario, s,
                         g_TrainManager->m_byStatus[s]);
            ok = false;
        }
    }
    return ok;
}

int RunCountingFailedHours(const char* scenario, CGameMain* game, int hours, int frameMs, std::set<int>* diagonal)
{
    if (!g_TrainManager || !g_pCellMap || !game)
        return hours;
    int failed = 0;
    const int64_t start = g_nGameTimeMs;
    for (int h = 0; h < hours; ++h) {
        const TrainPositions before = RecordTrainPositions();
        // A run ends on the first frame past its minute; minute by minute a
        // train's lead car is seen on every diagonal cell it passes.
        while (g_nGameTimeMs < start + int64_t(h + 1) * 3600000) {
            RunScenarioWorld(game, 1, frameMs);
            if (diagonal)
                NoteTrainsOnDiagonals(diagonal);
        }
        if (!CheckTrainsMoved(scenario, before) || !CheckTrainsOnTrack(scenario))
            ++failed;
    }
    return failed;
}

bool CheckScenarioFile(const char* scenario, const std::string& path, uint64_t maxBytes,
                       const std::vector<int>& slots)
{
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > maxBytes) {
        std::fprintf(stderr, "datagen: %s: %s is %llu bytes (at most %llu)\n", scenario, path.c_str(),
                     static_cast<unsigned long long>(ec ? 0 : size), static_cast<unsigned long long>(maxBytes));
        return false;
    }
    CSaveLoad loader;
    loader.m_bThumbnail = 0;
    if (!loader.Load(path.c_str(), 1)) {
        std::fprintf(stderr, "datagen: %s: the program's loader refuses %s\n", scenario, path.c_str());
        return false;
    }
    if (!g_pCellMap || !ValidateCellMapImage(g_pCellMap->m_pCells, CELLMAP_BYTES, g_PieceTypeTable)) {
        std::fprintf(stderr, "datagen: %s: the loaded cell map does not validate\n", scenario);
        return false;
    }
    std::vector<int> loaded;
    for (int s = 0; g_TrainManager && s < TRAIN_SLOTS; ++s)
        if (g_TrainManager->IsSlotValid(s) && g_TrainManager->m_byInService[s])
            loaded.push_back(s);
    if (loaded != slots) {
        std::fprintf(stderr, "datagen: %s: %zu trains in service after loading, %zu saved\n", scenario,
                     loaded.size(), slots.size());
        return false;
    }
    return true;
}
