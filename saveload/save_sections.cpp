// The owners of the 25 sections: the game-state chunks 1 to 4 from their
// owners' field tables (`<owner>_save.cpp`) with the save code's own kept
// fields, the raw images, and the owners' size, writer and reader
// operations.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/chunk_fields.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/time_of_day.h"
#include "graphics/ui_tables.h"
#include "graphics/weather_state.h"
#include "mapview/sky_weather.h"
#include "mapview/fireworks.h"
#include "mapview/map_view.h"
#include "sim/road_traffic.h"
#include "sim/ship_manager.h"
#include "sim/station_development.h"
#include "sim/train_manager.h"
#include "saveload/save_file.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/economy_climate.h"
#include "world/env_layer.h"
#include "world/finances.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/point_table.h"
#include "world/scenario_identity.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/stock_market.h"
#include "world/structure_records.h"
#include "world/world_data_files.h"
#include "world/world_state_save.h"

const ChunkFieldTable*& WindowChunkFieldsSlot()
{
    static const ChunkFieldTable* table = nullptr;
    return table;
}

void SetWindowChunkFields(const ChunkFieldTable* table) { WindowChunkFieldsSlot() = table; }

namespace {

// Fixed sizes of the game-state chunks 1..8 and of the station-area value map.
constexpr uint64_t kChunkSizes[9] = {0, 904, CHUNK2_BYTES, CHUNK3_BYTES, CHUNK4_BYTES, 34808, 2528, 1836712, 9832};
constexpr uint64_t kValueMapSection = 131080;

// The save code's own fields of chunks 2 to 4: the reserved fields, and the
// fields whose owners (the list windows of the full game and the window
// system's bookkeeping, the scenario start's window state, the contract
// counter, the search focus) this program does not have. They are kept as
// the last file read them, byte for byte, so that a load and the next save
// carry them; zero after a scenario start and in a program that has loaded
// nothing. The final 1,024 bytes of chunk 3 are written as zeros and not
// read.
BYTE s_Kept2[CHUNK2_BYTES];
BYTE s_Kept3[CHUNK3_BYTES];
BYTE s_Kept4[CHUNK4_BYTES];

#define TB_KEPT(chunk, offset, size, name) \
    {chunk, offset, size, s_Kept##chunk + (offset), CHUNK_FIELD_SAVED, name}
const ChunkField kKeptFields[] = {
    TB_KEPT(2, 64, 8, "reserved"),
    TB_KEPT(2, 72, 12, "three ints of the window system"),
    TB_KEPT(2, 352, 12, "reserved"),
    TB_KEPT(2, 392, 32, "reserved"),
    TB_KEPT(2, 860, 128, "reserved"),
    TB_KEPT(2, 1012, 12, "reserved"),
    TB_KEPT(2, 1200, 32, "reserved"),
    TB_KEPT(2, 1240, 192, "reserved"),
    TB_KEPT(3, 13732, 4, "window-stack bookkeeping"),
    TB_KEPT(3, 13744, 60, "list selections of the in-game windows"),
    TB_KEPT(3, 13808, 8, "two ints of the per-frame UI step"),
    TB_KEPT(3, 13816, 20, "reserved"),
    TB_KEPT(3, 13836, 60, "window and game state of the scenario start"),
    TB_KEPT(3, 13896, 16, "four ints set by the scenario start"),
    TB_KEPT(3, 13912, 4, "contract counter"),
    TB_KEPT(3, 13920, 8, "two ints set by the scenario start"),
    TB_KEPT(3, 13932, 4, "structure search focus position"),
    TB_KEPT(3, 13936, 96, "reserved"),
    TB_KEPT(3, 14032, 4488, "list-state record and selection lists of the windows, with their reserved blocks"),
    {3, 19800, 1024, nullptr, CHUNK_FIELD_WRITE_ONLY, "zero bytes"},
    TB_KEPT(4, 20, 4, "reserved"),
    TB_KEPT(4, 21676, 8, "two ints of the sky state"),
    TB_KEPT(4, 21848, 32, "reserved"),
};
#undef TB_KEPT

const ChunkFieldTable& KeptChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("save code (kept as read)", kKeptFields);
    return table;
}

// Every owner's table of chunks 2 to 4; the windows' one when it is
// connected.
std::vector<const ChunkFieldTable*> SharedChunkTables()
{
    std::vector<const ChunkFieldTable*> tables = {&KeptChunkFields(),        &GetClockChunkFields(),
                                                  &GetBenchStateChunkFields(), &GetWorldStateChunkFields(),
                                                  &GetMapViewChunkFields(),  &GetSkyChunkFields()};
    if (WindowChunkFieldsSlot()) tables.push_back(WindowChunkFieldsSlot());
    return tables;
}

// The owners of a game-state chunk: chunk 1 is the scenario identity's
// alone, chunks 2 to 4 are shared.
std::vector<const ChunkFieldTable*> ChunkTables(int chunk)
{
    if (chunk == 1) return {&GetScenarioIdentityChunkFields()};
    return SharedChunkTables();
}

// A game-state chunk: zeros, then every owner's fields.
BOOL ChunkWrite(int chunk, BYTE* d, uint64_t size)
{
    if (size != kChunkSizes[chunk]) return FALSE;
    std::memset(d, 0, size_t(size));
    for (const ChunkFieldTable* table : ChunkTables(chunk)) PutChunkFields(*table, chunk, d);
    return TRUE;
}
// Every owner checks the chunk before any owner takes its fields.
BOOL ChunkRead(int chunk, const BYTE* s, uint64_t size)
{
    if (!s || size != kChunkSizes[chunk]) return FALSE;
    const std::vector<const ChunkFieldTable*> tables = ChunkTables(chunk);
    for (const ChunkFieldTable* table : tables)
        if (!CheckChunkFields(*table, chunk, s)) return FALSE;
    for (const ChunkFieldTable* table : tables) TakeChunkFields(*table, chunk, s);
    return TRUE;
}

// The station-area value map of a world without station development: kept
// as read.
std::vector<BYTE>& ValueMapStore()
{
    static std::vector<BYTE> store(kValueMapSection - 8);
    return store;
}

template <typename T>
void Put(BYTE* dest, size_t offset, const T& value)
{
    std::memcpy(dest + offset, &value, sizeof value);
}
template <typename T>
void Take(const BYTE* src, size_t offset, T* value)
{
    std::memcpy(value, src + offset, sizeof *value);
}

// ---- Section 0 ----
BOOL IdSize(uint64_t* size)
{
    *size = std::strlen(GetFileIdText()) + 1;
    return TRUE;
}
BOOL IdWrite(BYTE* dest, uint64_t size)
{
    std::memcpy(dest, GetFileIdText(), size_t(size));
    return TRUE;
}

// ---- Chunk 1: scenario identity ----
BOOL FixedSize(int chunk, uint64_t* size)
{
    *size = kChunkSizes[chunk];
    return TRUE;
}

// ---- Sections of world objects with a byte-buffer form ----
#define TB_BUFFER_SECTION(Name, SizeExpr, WriteCall, ReadCall)                  \
    BOOL Name##Size(uint64_t* size)                                             \
    {                                                                           \
        *size = (SizeExpr);                                                     \
        return TRUE;                                                            \
    }                                                                           \
    BOOL Name##Write(BYTE* d, uint64_t size) { return (WriteCall); }            \
    BOOL Name##Read(const BYTE* s, uint64_t size) { return s ? (ReadCall) : FALSE; }

TB_BUFFER_SECTION(Stock, GetStockSectionSize(), WriteStockSection(d, size_t(size)), ReadStockSection(s, size_t(size)))
TB_BUFFER_SECTION(Contract, GetContractSectionSize(), WriteContractSection(d, size_t(size)),
                  ReadContractSection(s, size_t(size)))
TB_BUFFER_SECTION(Structure, GetStructureSectionSize(), WriteStructureSection(d, size_t(size)),
                  ReadStructureSection(s, size_t(size)))
TB_BUFFER_SECTION(Finance, GetFinanceSectionSize(), WriteFinanceSection(d, size_t(size)),
                  ReadFinanceSection(s, size_t(size)))
TB_BUFFER_SECTION(Points, g_PointTable ? GetPointSectionSize() : 0,
                  g_PointTable && WritePointSection(g_PointTable, d, size_t(size)),
                  g_PointTable && ReadPointSection(g_PointTable, s, size_t(size)))
TB_BUFFER_SECTION(Stations, g_StationTable ? GetStationSectionSize() : 0,
                  g_StationTable && WriteStationSection(g_StationTable, d, size_t(size)),
                  g_StationTable && ReadStationSection(g_StationTable, s, size_t(size)))
TB_BUFFER_SECTION(Timetables, g_StationTimetables ? GetTimetableSectionSize() : 0,
                  g_StationTimetables && WriteTimetableSection(g_StationTimetables, d, size_t(size)),
                  g_StationTimetables && ReadTimetableSection(g_StationTimetables, s, size_t(size)))
TB_BUFFER_SECTION(Env, g_EnvLayer ? GetEnvLayerSectionSize(g_EnvLayer) : 0,
                  g_EnvLayer && WriteEnvLayerSection(g_EnvLayer, d, size_t(size)),
                  g_EnvLayer && ReadEnvLayerSection(g_EnvLayer, s, size_t(size)))
#undef TB_BUFFER_SECTION

// ---- Land and land effects (vector forms) ----
BOOL LandSize(uint64_t* size)
{
    *size = g_Land ? LAND_SECTION_SIZE : 0;
    return TRUE;
}
BOOL LandWrite(BYTE* d, uint64_t size)
{
    if (!g_Land) return FALSE;
    std::vector<uint8_t> out;
    g_Land->WriteLandSection(out);
    if (out.size() != size) return FALSE;
    std::memcpy(d, out.data(), out.size());
    return TRUE;
}
BOOL LandRead(const BYTE* s, uint64_t size) { return s && g_Land && g_Land->LoadLandSection(s, size_t(size)); }

BOOL EffectsSize(uint64_t* size)
{
    *size = g_Land ? g_Land->m_Clouds.SectionSize() : 0;
    return TRUE;
}
BOOL EffectsWrite(BYTE* d, uint64_t size)
{
    if (!g_Land) return FALSE;
    std::vector<uint8_t> out;
    g_Land->m_Clouds.WriteSection(out);
    if (out.size() != size) return FALSE;
    std::memcpy(d, out.data(), out.size());
    return TRUE;
}
BOOL EffectsRead(const BYTE* s, uint64_t size) { return s && g_Land && g_Land->m_Clouds.LoadSection(s, size_t(size)); }

// ---- Raw images: cell map, cell flags, palette number ----
BOOL CellMapSize(uint64_t* size)
{
    *size = g_pCellMap && g_pCellMap->m_pCells ? CELLMAP_BYTES : 0;
    return TRUE;
}
BOOL CellMapWrite(BYTE* d, uint64_t size)
{
    if (!g_pCellMap || !g_pCellMap->m_pCells || size != CELLMAP_BYTES) return FALSE;
    std::memcpy(d, g_pCellMap->m_pCells, CELLMAP_BYTES);
    return TRUE;
}
BOOL CellMapRead(const BYTE* s, uint64_t size)
{
    return s && g_pCellMap && LoadCellMapSection(s, size_t(size), g_pCellMap, g_PieceTypeTable);
}

BOOL FlagsSize(uint64_t* size)
{
    *size = CELL_FLAG_MAP_BYTES;
    return TRUE;
}
BOOL FlagsWrite(BYTE* d, uint64_t size)
{
    if (size != CELL_FLAG_MAP_BYTES) return FALSE;
    std::memcpy(d, g_CellFlagMap, CELL_FLAG_MAP_BYTES);
    return TRUE;
}
BOOL FlagsRead(const BYTE* s, uint64_t size)
{
    if (!s || size != CELL_FLAG_MAP_BYTES) return FALSE;
    std::memcpy(g_CellFlagMap, s, CELL_FLAG_MAP_BYTES);
    return TRUE;
}

BOOL PaletteSize(uint64_t* size)
{
    *size = 4;
    return TRUE;
}
BOOL PaletteWrite(BYTE* d, uint64_t size)
{
    if (size != 4) return FALSE;
    // The palette set chosen for the clock; the set the textures show is
    // not stored (a load recolours from the month).
    const int32_t number = g_pTimeOfDayPalette ? g_pTimeOfDayPalette->GetTarget() : -1;
    Put(d, 0, number);
    return TRUE;
}
BOOL PaletteRead(const BYTE* s, uint64_t size)
{
    if (!s || size != 4) return FALSE;
    int32_t number = 0;
    Take(s, 0, &number);
    if (g_pTimeOfDayPalette) g_pTimeOfDayPalette->SetTarget(number);
    return TRUE;
}

// ---- The station-area value map (version 1, size, the map) ----
// The development object owns it; without one (a world without station
// development) the section is kept as read.
BOOL ValueMapSize(uint64_t* size)
{
    *size = kValueMapSection;
    return TRUE;
}
BOOL ValueMapWrite(BYTE* d, uint64_t size)
{
    if (size != kValueMapSection) return FALSE;
    if (g_StationDevelopment) return g_StationDevelopment->SaveValueMap(d, size_t(size));
    Put(d, 0, int32_t(1));
    Put(d, 4, int32_t(kValueMapSection));
    std::memcpy(d + 8, ValueMapStore().data(), ValueMapStore().size());
    return TRUE;
}
BOOL ValueMapRead(const BYTE* s, uint64_t size)
{
    if (g_StationDevelopment) return g_StationDevelopment->LoadValueMap(s, size_t(size));
    if (!s || size != kValueMapSection) return FALSE;
    int32_t version = 0, stored = 0;
    Take(s, 0, &version);
    Take(s, 4, &stored);
    if (version != 1 || stored != int32_t(kValueMapSection)) return FALSE;
    std::memcpy(ValueMapStore().data(), s + 8, ValueMapStore().size());
    return TRUE;
}

// ---- Train operation and train state ----
BOOL TrainOpsSize(uint64_t* size)
{
    int64_t s = 0;
    if (!g_TrainManager || !CTrainManager::GetOpsSectionSize(&s)) {
        *size = 0;
        return TRUE;
    }
    *size = uint64_t(s);
    return TRUE;
}
BOOL TrainOpsWrite(BYTE* d, uint64_t size) { return g_TrainManager && g_TrainManager->SaveOpsSection(d, size_t(size)); }
BOOL TrainOpsRead(const BYTE* s, uint64_t size)
{
    if (!s) return g_TrainManager ? FALSE : TRUE;  // a world with trains needs its section
    return g_TrainManager && g_TrainManager->LoadOpsSection(s, size_t(size));
}
BOOL TrainStateSize(uint64_t* size)
{
    *size = g_TrainManager ? uint64_t(CTrainManager::GetStateSectionSize()) : 0;
    return TRUE;
}
BOOL TrainStateWrite(BYTE* d, uint64_t size)
{
    return g_TrainManager && g_TrainManager->SaveStateSection(d, size_t(size));
}
BOOL TrainStateRead(const BYTE* s, uint64_t size)
{
    if (!s) return g_TrainManager ? FALSE : TRUE;
    return g_TrainManager && g_TrainManager->LoadStateSection(s, size_t(size));
}

// ---- Fireworks: the launch sites ----
BOOL FireworksSize(uint64_t* size)
{
    *size = g_FireworksManager ? g_FireworksManager->GetSaveSize() : 0;
    return TRUE;
}
BOOL FireworksWrite(BYTE* d, uint64_t size)
{
    if (!g_FireworksManager) return size == 0 ? TRUE : FALSE;
    return g_FireworksManager->WriteSaveData(d, size);
}
BOOL FireworksRead(const BYTE* s, uint64_t size)
{
    return g_FireworksManager ? g_FireworksManager->LoadState(s, size) : TRUE;
}

// Ships: the manager's ports and the ships under way. A file without the
// section leaves no ships under way and no ports.
BOOL ShipSize(uint64_t* size)
{
    *size = g_ShipManager ? uint64_t(g_ShipManager->GetSaveSize()) : 0;
    return TRUE;
}
BOOL ShipWrite(BYTE* d, uint64_t size) { return g_ShipManager && g_ShipManager->SaveSection(d, int64_t(size)); }
BOOL ShipRead(const BYTE* s, uint64_t size)
{
    return !g_ShipManager || g_ShipManager->LoadSection(s, s ? int64_t(size) : 0);
}

// Section 0 (the identification line) is not read. Section 20 (ambient
// objects) gets its entry from the ambient objects' wiring above this
// folder; without it the section is empty and reads back as nothing to
// restore.
BOOL EmptyRead(const BYTE*, uint64_t) { return TRUE; }

BOOL RoadTrafficSize(uint64_t* size)
{
    *size = g_RoadTraffic ? uint64_t(g_RoadTraffic->GetSaveSize()) : 0;
    return TRUE;
}
BOOL RoadTrafficWrite(BYTE* d, uint64_t size)
{
    if (!g_RoadTraffic)
        return size == 0 ? TRUE : FALSE;
    return g_RoadTraffic->SaveSection(d, size_t(size)) ? TRUE : FALSE;
}
// A world without road traffic, or a file saved without it, loads as quiet
// roads.
BOOL RoadTrafficRead(const BYTE* s, uint64_t size)
{
    return g_RoadTraffic ? (g_RoadTraffic->LoadSection(s, size_t(size)) ? TRUE : FALSE) : TRUE;
}

SaveSectionOwner* DefaultOwners()
{
    static SaveSectionOwner owners[SAVE_SECTION_COUNT] = {
        {IdSize, IdWrite, EmptyRead},
        {[](uint64_t* s) { return FixedSize(1, s); }, [](BYTE* d, uint64_t n) { return ChunkWrite(1, d, n); },
         [](const BYTE* d, uint64_t n) { return ChunkRead(1, d, n); }},
        {[](uint64_t* s) { return FixedSize(2, s); }, [](BYTE* d, uint64_t n) { return ChunkWrite(2, d, n); },
         [](const BYTE* d, uint64_t n) { return ChunkRead(2, d, n); }},
        {[](uint64_t* s) { return FixedSize(3, s); }, [](BYTE* d, uint64_t n) { return ChunkWrite(3, d, n); },
         [](const BYTE* d, uint64_t n) { return ChunkRead(3, d, n); }},
        {[](uint64_t* s) { return FixedSize(4, s); }, [](BYTE* d, uint64_t n) { return ChunkWrite(4, d, n); },
         [](const BYTE* d, uint64_t n) { return ChunkRead(4, d, n); }},
        {StockSize, StockWrite, StockRead},
        {ContractSize, ContractWrite, ContractRead},
        {StructureSize, StructureWrite, StructureRead},
        {FinanceSize, FinanceWrite, FinanceRead},
        {LandSize, LandWrite, LandRead},
        {CellMapSize, CellMapWrite, CellMapRead},
        {FlagsSize, FlagsWrite, FlagsRead},
        {TrainOpsSize, TrainOpsWrite, TrainOpsRead},
        {TrainStateSize, TrainStateWrite, TrainStateRead},
        {PointsSize, PointsWrite, PointsRead},
        {StationsSize, StationsWrite, StationsRead},
        {TimetablesSize, TimetablesWrite, TimetablesRead},
        {EnvSize, EnvWrite, EnvRead},
        {RoadTrafficSize, RoadTrafficWrite, RoadTrafficRead},
        {ShipSize, ShipWrite, ShipRead},
        {nullptr, nullptr, EmptyRead},  // ambient objects
        {EffectsSize, EffectsWrite, EffectsRead},
        {ValueMapSize, ValueMapWrite, ValueMapRead},
        {FireworksSize, FireworksWrite, FireworksRead},
        {PaletteSize, PaletteWrite, PaletteRead},
    };
    return owners;
}

}  // namespace

void ClearKeptChunkFields()
{
    std::memset(s_Kept2, 0, sizeof s_Kept2);
    std::memset(s_Kept3, 0, sizeof s_Kept3);
    std::memset(s_Kept4, 0, sizeof s_Kept4);
}

std::vector<const ChunkFieldTable*> GetSharedChunkTables() { return SharedChunkTables(); }

const char* GetFileIdText()
{
    return g_bNewGame == 1 ? "Tessaron New Game File. This file holds a world of the Tessaron railway-and-city benchmark."
                           : "Tessaron Save Data File. This file holds a world of the Tessaron railway-and-city benchmark.";
}

SaveSectionOwner& GetSaveSectionOwner(int index)
{
    static SaveSectionOwner none;
    if (index < 0 || index >= SAVE_SECTION_COUNT) {
        none = SaveSectionOwner{};
        return none;
    }
    return DefaultOwners()[index];
}

BOOL GetSaveSectionSize(int index, uint64_t* size)
{
    *size = 0;
    if (index < 0 || index >= SAVE_SECTION_COUNT) return FALSE;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    return owner.size ? owner.size(size) : TRUE;
}

BOOL WriteSaveSection(int index, BYTE* dest, uint64_t size)
{
    if (index < 0 || index >= SAVE_SECTION_COUNT) return FALSE;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    return owner.write ? owner.write(dest, size) : (size == 0 ? TRUE : FALSE);
}

BOOL ReadSaveSection(int index, const BYTE* data, uint64_t size)
{
    if (index <= 0 || index >= SAVE_SECTION_COUNT) return TRUE;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    return owner.read ? owner.read(data, size) : TRUE;
}
