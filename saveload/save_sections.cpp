// The 25 sections in their order: the identification line, the game-state
// chunks 1 to 4 of fixed sizes put together from their owners' field tables
// (`<owner>_save.cpp`, the save code's kept fields in `save_kept_fields.cpp`),
// and every other section through its owner's size, writer and reader.
// Each owner lays out its own bytes; this file only strings them together.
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

// Turns a section number into calls on the part of the program that owns that section: its size,
// its bytes for a save, its reading on a load and its emptying. The exported functions at the end
// look the number up in one table of callbacks, which is handed out by reference so that an entry
// can be replaced at run time. The size has to be asked for first and passed unchanged to the
// writer, because several writers refuse a length other than the one they produce. World data
// stays in the owners' globals. The slot declared here must be filled before chunks 2 to 4 are
// handled if the windows' fields are to take part.
const ChunkFieldTable*& WindowChunkFieldsSlot()
{
    static const ChunkFieldTable* table = nullptr;
    return table;
}

// Stores the pointer and not a copy, so the table must outlive every later save and load. Null
// takes the windows' fields out again.
void SetWindowChunkFields(const ChunkFieldTable* table) { WindowChunkFieldsSlot() = table; }

namespace {

// Fixed sizes of the game-state chunks 1 to 4.
constexpr uint64_t kChunkSizes[5] = {0, 904, CHUNK2_BYTES, CHUNK3_BYTES, CHUNK4_BYTES};

// Every owner's table of chunks 2 to 4; the windows' one when it is
// connected.
std::vector<const ChunkFieldTable*> SharedChunkTables()
{
    // The list is built anew on each call, so a window table connected or removed between two
    // saves counts from the next chunk on.
    std::vector<const ChunkFieldTable*> tables = {&GetKeptChunkFields(),       &GetClockChunkFields(),
                                                  &GetBenchStateChunkFields(), &GetWorldStateChunkFields(),
                                                  &GetMapViewChunkFields(),  &GetSkyChunkFields()};
    // While no window table is connected, the bytes that only it covers are written as zeros and
    // are neither checked nor taken on a load.
    if (WindowChunkFieldsSlot()) tables.push_back(WindowChunkFieldsSlot());
    return tables;
}

// The owners of a game-state chunk: chunk 1 is the scenario identity's
// alone, chunks 2 to 4 are shared.
std::vector<const ChunkFieldTable*> ChunkTables(int chunk)
{
    // Chunk 1 returns early, so the shared tables are not asked about it, and the identity table
    // is not asked about chunks 2 to 4.
    if (chunk == 1) return {&GetScenarioIdentityChunkFields()};
    return SharedChunkTables();
}

// A game-state chunk: zeros, then every owner's fields.
BOOL ChunkWrite(int chunk, BYTE* d, uint64_t size)
{
    // The sizes are indexed by chunk number, with an unused 0 in front: chunk 1 must be exactly
    // 904 bytes. A wrong size fails before the buffer is touched.
    if (size != kChunkSizes[chunk]) return FALSE;
    // Clearing first gives the bytes that no table covers a fixed value instead of whatever the
    // buffer held before.
    std::memset(d, 0, size_t(size));
    for (const ChunkFieldTable* table : ChunkTables(chunk)) PutChunkFields(*table, chunk, d);
    return TRUE;
}
// Every owner checks the chunk before any owner takes its fields.
BOOL ChunkRead(int chunk, const BYTE* s, uint64_t size)
{
    // A file without the chunk arrives as a null pointer and fails here, so the four chunks are
    // mandatory for a load.
    if (!s || size != kChunkSizes[chunk]) return FALSE;
    const std::vector<const ChunkFieldTable*> tables = ChunkTables(chunk);
    // Two passes are needed: if the last table refuses the chunk, the first ones have not yet
    // changed their owners' state. This holds within one chunk only; chunks that were read earlier
    // have already been taken.
    for (const ChunkFieldTable* table : tables)
        if (!CheckChunkFields(*table, chunk, s)) return FALSE;
    for (const ChunkFieldTable* table : tables) TakeChunkFields(*table, chunk, s);
    return TRUE;
}

// ---- Section 0 ----
BOOL IdSize(uint64_t* size)
{
    *size = std::strlen(GetFileIdText()) + 1;
    return TRUE;
}
// The copy relies on size being what IdSize gave, terminating zero included. The two possible
// texts differ in length by one character, so g_bNewGame must not change between the size call and
// this one.
BOOL IdWrite(BYTE* dest, uint64_t size)
{
    std::memcpy(dest, GetFileIdText(), size_t(size));
    return TRUE;
}

// ---- Chunks 1 to 4 ----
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

// Sections 5 to 8 end with reserved bytes that their owners write as zeros:
// the save code puts back what the last load read there.
#define TB_TAIL_SECTION(Name, Index, SizeExpr, WriteCall, ReadCall)                       \
    BOOL Name##Size(uint64_t* size)                                                       \
    {                                                                                     \
        *size = (SizeExpr);                                                               \
        return TRUE;                                                                      \
    }                                                                                     \
    BOOL Name##Write(BYTE* d, uint64_t size)                                              \
    {                                                                                     \
        if (!(WriteCall)) return FALSE;                                                   \
        PutKeptSectionTail(Index, d, size);                                               \
        return TRUE;                                                                      \
    }                                                                                     \
    BOOL Name##Read(const BYTE* s, uint64_t size)                                         \
    {                                                                                     \
        if (!s || !(ReadCall)) return FALSE;                                              \
        TakeKeptSectionTail(Index, s, size);                                              \
        return TRUE;                                                                      \
    }

// The index given to the macro must be the section's place in the owner table, since it picks both
// the kept buffer and the length of the tail. With a 1,000-byte section, index 5 covers the last
// 16 bytes, 984 to 999, while 6 to 8 cover the last 32, 968 to 999. The tail is taken only after
// the owner's reader has succeeded. The other arguments use the names d, s and size, which are
// parameters of the functions that the macro generates.
TB_TAIL_SECTION(Stock, 5, GetStockSectionSize(), WriteStockSection(d, size_t(size)), ReadStockSection(s, size_t(size)))
TB_TAIL_SECTION(Contract, 6, GetContractSectionSize(), WriteContractSection(d, size_t(size)),
                ReadContractSection(s, size_t(size)))
TB_TAIL_SECTION(Structure, 7, GetStructureSectionSize(), WriteStructureSection(d, size_t(size)),
                ReadStructureSection(s, size_t(size)))
TB_TAIL_SECTION(Finance, 8, GetFinanceSectionSize(), WriteFinanceSection(d, size_t(size)),
                ReadFinanceSection(s, size_t(size)))
#undef TB_TAIL_SECTION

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
TB_BUFFER_SECTION(CellMap, g_pCellMap ? GetCellMapSectionSize(g_pCellMap) : 0,
                  g_pCellMap && WriteCellMapSection(g_pCellMap, d, size_t(size)),
                  g_pCellMap && LoadCellMapSection(s, size_t(size), g_pCellMap, g_PieceTypeTable))
TB_BUFFER_SECTION(Flags, GetCellFlagSectionSize(), WriteCellFlagSection(d, size_t(size)),
                  ReadCellFlagSection(s, size_t(size)))
TB_BUFFER_SECTION(Palette, GetPaletteSectionSize(), WritePaletteSection(d, size_t(size)),
                  ReadPaletteSection(s, size_t(size)))
#undef TB_BUFFER_SECTION

// The sections that are their owners' tables byte for byte.
const BYTE* CellMapBlock(uint64_t size) { return g_pCellMap ? CellMapSectionBlock(g_pCellMap, size_t(size)) : nullptr; }
// Gives the owner's own memory for filling in place, where the block function gives it for
// reading. Only the cell map and the timetables offer such a target; points and stations have a
// block alone and are loaded through their readers.
BYTE* CellMapTarget(uint64_t size) { return g_pCellMap ? CellMapSectionTarget(g_pCellMap, size_t(size)) : nullptr; }
const BYTE* PointsBlock(uint64_t size) { return PointSectionBlock(g_PointTable, size_t(size)); }
const BYTE* StationsBlock(uint64_t size) { return StationSectionBlock(g_StationTable, size_t(size)); }
const BYTE* TimetablesBlock(uint64_t size) { return TimetableSectionBlock(g_StationTimetables, size_t(size)); }
BYTE* TimetablesTarget(uint64_t size) { return TimetableSectionTarget(g_StationTimetables, size_t(size)); }

// ---- Land and land effects (vector forms) ----
BOOL LandSize(uint64_t* size)
{
    *size = g_Land ? LAND_SECTION_SIZE : 0;
    return TRUE;
}
BOOL LandWrite(BYTE* d, uint64_t size)
{
    // Without a land the size function reports 0, and a write is refused instead of producing an
    // empty section.
    if (!g_Land) return FALSE;
    std::vector<uint8_t> out;
    g_Land->WriteLandSection(out);
    // The land appends to its own vector, so its real length is known only now. A mismatch with
    // the announced size fails before a byte of the destination changes, which also keeps the copy
    // within the buffer.
    if (out.size() != size) return FALSE;
    std::memcpy(d, out.data(), out.size());
    return TRUE;
}
// Both the data and a land to receive it are required: a file without this section does not load.
BOOL LandRead(const BYTE* s, uint64_t size) { return s && g_Land && g_Land->LoadLandSection(s, size_t(size)); }

// The clouds belong to the land object, so this section depends on g_Land just as the land section
// does, although it has a number of its own.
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
    // The size was computed separately by SectionSize. If the clouds change between the two calls
    // so that the lengths differ, the write fails here.
    if (out.size() != size) return FALSE;
    std::memcpy(d, out.data(), out.size());
    return TRUE;
}
BOOL EffectsRead(const BYTE* s, uint64_t size) { return s && g_Land && g_Land->m_Clouds.LoadSection(s, size_t(size)); }

// The station-area value map: a world with station development needs no
// data to read (it rebuilds its map), so the reader sees an absent section.
BOOL ValueMapSize(uint64_t* size)
{
    *size = GetValueMapSectionSize();
    return TRUE;
}
BOOL ValueMapWrite(BYTE* d, uint64_t size) { return WriteValueMapSection(d, size_t(size)); }
// Passes a null pointer on instead of refusing it, which leaves the decision about a missing
// section to the owner.
BOOL ValueMapRead(const BYTE* s, uint64_t size) { return ReadValueMapSection(s, size_t(size)); }

// ---- Train operation and train state ----
BOOL TrainOpsSize(uint64_t* size)
{
    int64_t s = 0;
    // No manager and a failed size query are treated alike: the section is announced as empty and
    // the call still succeeds. The local variable is there because the manager reports a signed
    // 64-bit size.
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
    // Data without a train manager fails as well, so presence must match on both sides: data with
    // a manager is loaded, neither of them counts as success, and one without the other is an
    // error.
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
    // The same matching rule as for the train operation section: a missing section is accepted
    // only in a world without a manager.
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
    // FireworksSize gives 0 when there is no manager, so writing zero bytes is the matching
    // success; any other size means that the caller's size did not come from there.
    if (!g_FireworksManager) return size == 0 ? TRUE : FALSE;
    return g_FireworksManager->WriteSaveData(d, size);
}
BOOL FireworksRead(const BYTE* s, uint64_t size)
{
    // Without a manager the data is skipped and the load goes on. With one, a null pointer is
    // passed through, and the manager then empties itself.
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
    // A null pointer always goes with size 0, whatever size the caller gave, so that the manager
    // sees one single form of an absent section. Without a manager the section is ignored.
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
    // As with the fireworks, an absent owner can write only the empty section that its size
    // function announced.
    if (!g_RoadTraffic)
        return size == 0 ? TRUE : FALSE;
    return g_RoadTraffic->SaveSection(d, size_t(size)) ? TRUE : FALSE;
}
// A world without road traffic, or a file saved without it, loads as quiet
// roads.
BOOL RoadTrafficRead(const BYTE* s, uint64_t size)
{
    // The owner's result is turned into TRUE or FALSE; with no traffic object the load succeeds
    // and the data is left unread.
    return g_RoadTraffic ? (g_RoadTraffic->LoadSection(s, size_t(size)) ? TRUE : FALSE) : TRUE;
}

// ---- Emptying the world's parts ----
void CellMapClear()
{
    if (g_pCellMap) ClearCellMapSection(g_pCellMap, g_PieceTypeTable);
}
void TrainsClear()
{
    if (!g_TrainManager) return;
    // Only slots in use are reset. The train state section has no clear of its own in the table,
    // so this one, listed under section 12, is the only clearing step for trains.
    for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
        if (g_TrainManager->IsSlotValid(slot)) g_TrainManager->ResetSlot(slot);
}
void PointsClear()
{
    if (g_PointTable) ResetPointTable(g_PointTable);
}
void StationsClear()
{
    if (g_StationTable) ResetStationTable(g_StationTable);
}
void TimetablesClear()
{
    if (g_StationTimetables) ResetAllTimetables(g_StationTimetables);
}
void EnvClear()
{
    if (g_EnvLayer) ClearEnvLayer(g_EnvLayer);
}
// The traffic, the ships and the fireworks empty themselves when they read
// a file without their section (the roads are rebuilt from the cells).
void RoadTrafficClear()
{
    // Uses the reader's handling of an absent section as the way to empty the object, so that path
    // must keep accepting null with size 0. The ships and the fireworks below depend on the same
    // agreement.
    if (g_RoadTraffic) g_RoadTraffic->LoadSection(nullptr, 0);
}
void ShipClear()
{
    if (g_ShipManager) g_ShipManager->LoadSection(nullptr, 0);
}
void FireworksClear()
{
    if (g_FireworksManager) g_FireworksManager->LoadState(nullptr, 0);
}

SaveSectionOwner* DefaultOwners()
{
    // An entry's position is its section number, so the order here is the file's order and must
    // not change. The members stand in the order size, write, read, block, target, clear, and
    // nullptr fills the place of one that is missing before a later one: the flags in section 11
    // have a clear but no block or target. The table is static and not const, because callers may
    // replace entries through GetSaveSectionOwner, as is done for section 20.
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
        {CellMapSize, CellMapWrite, CellMapRead, CellMapBlock, CellMapTarget, CellMapClear},
        {FlagsSize, FlagsWrite, FlagsRead, nullptr, nullptr, ClearCellFlagMap},
        {TrainOpsSize, TrainOpsWrite, TrainOpsRead, nullptr, nullptr, TrainsClear},
        {TrainStateSize, TrainStateWrite, TrainStateRead},
        {PointsSize, PointsWrite, PointsRead, PointsBlock, nullptr, PointsClear},
        {StationsSize, StationsWrite, StationsRead, StationsBlock, nullptr, StationsClear},
        {TimetablesSize, TimetablesWrite, TimetablesRead, TimetablesBlock, TimetablesTarget, TimetablesClear},
        {EnvSize, EnvWrite, EnvRead, nullptr, nullptr, EnvClear},
        {RoadTrafficSize, RoadTrafficWrite, RoadTrafficRead, nullptr, nullptr, RoadTrafficClear},
        {ShipSize, ShipWrite, ShipRead, nullptr, nullptr, ShipClear},
        {nullptr, nullptr, EmptyRead},  // ambient objects
        {EffectsSize, EffectsWrite, EffectsRead},
        {ValueMapSize, ValueMapWrite, ValueMapRead},
        {FireworksSize, FireworksWrite, FireworksRead, nullptr, nullptr, FireworksClear},
        {PaletteSize, PaletteWrite, PaletteRead},
    };
    return owners;
}

}  // namespace

// Gives code outside this file the same list that the chunk writer and reader use, including the
// windows' table if it is connected at the time of the call.
std::vector<const ChunkFieldTable*> GetSharedChunkTables() { return SharedChunkTables(); }

const char* GetFileIdText()
{
    // Only the value 1 selects the new-game text; any other value gives the save-data text. IdSize
    // and IdWrite each call this function again, so both must see the same flag.
    return g_bNewGame == 1 ? "Tessaron New Game File. This file holds a world of the Tessaron railway-and-city benchmark."
                           : "Tessaron Save Data File. This file holds a world of the Tessaron railway-and-city benchmark.";
}

// The reference leads to the live entry: assigning to it changes how that section is sized,
// written, read and cleared from then on.
SaveSectionOwner& GetSaveSectionOwner(int index)
{
    static SaveSectionOwner none;
    if (index < 0 || index >= SAVE_SECTION_COUNT) {
        // The spare entry is reset on each bad index, so callbacks that an earlier caller stored
        // in it never reach the next one. All bad indexes share this one object.
        none = SaveSectionOwner{};
        return none;
    }
    return DefaultOwners()[index];
}

void ClearSaveSections()
{
    // Sections are emptied in ascending order, which matters for the traffic: the cell map is
    // section 10 and is cleared before the roads of section 18 are rebuilt from the cells. Entries
    // without a clear callback are passed over, so their owners keep their state.
    for (int i = 0; i < SAVE_SECTION_COUNT; ++i)
        if (const SaveSectionOwner& owner = GetSaveSectionOwner(i); owner.clear) owner.clear();
}

// The result is set to 0 before the index is checked, so the caller has a defined value even on
// failure. A section without a size callback, such as section 20 by default, counts as empty and
// succeeds.
BOOL GetSaveSectionSize(int index, uint64_t* size)
{
    *size = 0;
    if (index < 0 || index >= SAVE_SECTION_COUNT) return FALSE;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    return owner.size ? owner.size(size) : TRUE;
}

// Null means that the section has no table to use in place, or that its owner gave none for this
// size; the bytes then have to come from WriteSaveSection.
const BYTE* GetSaveSectionBlock(int index, uint64_t size)
{
    if (index < 0 || index >= SAVE_SECTION_COUNT) return nullptr;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    return owner.block ? owner.block(size) : nullptr;
}

// The size is passed on so that the owner can judge whether its table fits the stored section. A
// null result leaves ReadSaveSection as the way to load it.
BYTE* GetSaveSectionTarget(int index, uint64_t size)
{
    if (index < 0 || index >= SAVE_SECTION_COUNT) return nullptr;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    return owner.target ? owner.target(size) : nullptr;
}

BOOL WriteSaveSection(int index, BYTE* dest, uint64_t size)
{
    if (index < 0 || index >= SAVE_SECTION_COUNT) return FALSE;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    // A section without a writer accepts only size 0, which agrees with the 0 that
    // GetSaveSectionSize reports for an entry without a size callback.
    return owner.write ? owner.write(dest, size) : (size == 0 ? TRUE : FALSE);
}

BOOL ReadSaveSection(int index, const BYTE* data, uint64_t size)
{
    // Unlike the writer, the reader accepts numbers outside the table and skips them with success.
    // Index 0 is included, so the identification text is never compared on this path.
    if (index <= 0 || index >= SAVE_SECTION_COUNT) return TRUE;
    const SaveSectionOwner& owner = GetSaveSectionOwner(index);
    // Null data stands for a section that the file lacks, and each reader decides what that means:
    // the chunks, the land and the stations fail, while the traffic, the ships and the fireworks
    // pass it to their managers as a request to be empty.
    return owner.read ? owner.read(data, size) : TRUE;
}
