// The owners of the 25 sections: the save code's own game-state chunks and
// raw images, and the owners' size, writer and reader operations.
#include <algorithm>
#include <cstring>
#include <vector>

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

SaveChunkFields& GetSaveChunkFields()
{
    static SaveChunkFields fields;
    return fields;
}

namespace {

// The windows' part of chunk `chunk`.
void WriteWindowFields(int chunk, BYTE* d)
{
    if (GetSaveChunkFields().write) GetSaveChunkFields().write(chunk, d);
}
BOOL CheckWindowFields(int chunk, const BYTE* s)
{
    return GetSaveChunkFields().check ? GetSaveChunkFields().check(chunk, s) : TRUE;
}
void ReadWindowFields(int chunk, const BYTE* s)
{
    if (GetSaveChunkFields().read) GetSaveChunkFields().read(chunk, s);
}

// Fixed sizes of the game-state chunks 1..8 and of the station-area value map.
constexpr uint64_t kChunkSizes[9] = {0, 904, 1432, 20824, 21880, 34808, 2528, 1836712, 9832};
constexpr uint64_t kValueMapSection = 131080;

// The bytes of chunks 2..4 as last read or written: the fields whose owners
// are not part of the program yet and the reserved fields travel through
// here unchanged, so a load and the next save keep them.
std::vector<BYTE>& ChunkStore(int chunk)
{
    static std::vector<BYTE> stores[5] = {{}, {}, std::vector<BYTE>(kChunkSizes[2]),
                                          std::vector<BYTE>(kChunkSizes[3]), std::vector<BYTE>(kChunkSizes[4])};
    return stores[chunk];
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

// A text array taken from the file, always terminated.
void TakeText(const BYTE* src, size_t offset, char* text, size_t size)
{
    std::memcpy(text, src + offset, size);
    text[size - 1] = '\0';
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
BOOL Chunk1Write(BYTE* d, uint64_t size)
{
    if (size != kChunkSizes[1]) return FALSE;
    std::memset(d, 0, size_t(size));
    Put(d, 0, g_nScenarioNumber);
    Put(d, 4, g_bNewGame);
    std::memcpy(d + 8, g_szScenarioName, sizeof g_szScenarioName);
    std::memcpy(d + 136, g_szCityName, sizeof g_szCityName);
    std::memcpy(d + 264, g_szCompanyName, sizeof g_szCompanyName);
    std::memcpy(d + 392, g_szScenarioText, sizeof g_szScenarioText);
    return TRUE;
}
BOOL Chunk1Read(const BYTE* s, uint64_t size)
{
    if (!s || size != kChunkSizes[1]) return FALSE;
    int32_t number = 0;
    Take(s, 0, &number);
    if (number < 0 || number > 3) return FALSE;  // a scenario number indexes the built-in tables
    g_nScenarioNumber = number;
    Take(s, 4, &g_bNewGame);
    TakeText(s, 8, g_szScenarioName, sizeof g_szScenarioName);
    TakeText(s, 136, g_szCityName, sizeof g_szCityName);
    TakeText(s, 264, g_szCompanyName, sizeof g_szCompanyName);
    TakeText(s, 392, g_szScenarioText, sizeof g_szScenarioText);
    return TRUE;
}

// ---- Chunk 2: clock, calendar and run state ----
BOOL Chunk2Write(BYTE* d, uint64_t size)
{
    std::vector<BYTE>& store = ChunkStore(2);
    if (size != store.size()) return FALSE;
    std::memcpy(d, store.data(), store.size());
    Put(d, 0, g_nRealTimeMs);
    Put(d, 8, g_nGameTimeMs);
    Put(d, 16, g_nLastGameTimeMs);
    Put(d, 24, g_nGameStepMs);
    Put(d, 32, g_Calendar.year);
    Put(d, 36, g_Calendar.month);
    Put(d, 40, g_Calendar.day);
    Put(d, 44, g_Calendar.hour);
    Put(d, 48, g_iGameMinute);
    Put(d, 52, g_iGameSecond);
    Put(d, 56, g_Calendar.weekday);
    Put(d, 60, g_Calendar.holiday);
    static_assert(sizeof g_KeyedTable == 240);
    std::memcpy(d + 84, g_KeyedTable, sizeof g_KeyedTable);
    std::memcpy(d + 324, g_RememberedMapCentre, sizeof g_RememberedMapCentre);
    Put(d, 332, g_MapView ? int32_t(g_MapView->m_iRotation & 3) : int32_t(0));
    Put(d, 368, g_iFrameMs);
    Put(d, 372, g_fAvgFrameMs);
    Put(d, 376, g_bEventPause);
    Put(d, 424, g_ClimatePhase);
    std::memcpy(d + 428, g_ClimatePeriods, sizeof g_ClimatePeriods);
    Put(d, 440, g_EconomyIndex);
    WriteWindowFields(2, d);
    std::memcpy(store.data(), d, store.size());
    return TRUE;
}
BOOL Chunk2Read(const BYTE* s, uint64_t size)
{
    std::vector<BYTE>& store = ChunkStore(2);
    if (!s || size != store.size()) return FALSE;
    CalendarRecord calendar = g_Calendar;
    int32_t minute = 0, second = 0;
    Take(s, 32, &calendar.year);
    Take(s, 36, &calendar.month);
    Take(s, 40, &calendar.day);
    Take(s, 44, &calendar.hour);
    Take(s, 48, &minute);
    Take(s, 52, &second);
    Take(s, 56, &calendar.weekday);
    Take(s, 60, &calendar.holiday);
    // A calendar the clock cannot step from is refused.
    if (calendar.month < 1 || calendar.month > 12 || calendar.day < 1 || calendar.day > 31 || calendar.hour < 0 ||
        calendar.hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || calendar.weekday < 0 ||
        calendar.weekday > 6 || !CheckWindowFields(2, s))
        return FALSE;
    std::memcpy(store.data(), s, store.size());
    Take(s, 8, &g_nGameTimeMs);
    Take(s, 16, &g_nLastGameTimeMs);
    Take(s, 24, &g_nGameStepMs);
    g_Calendar.year = calendar.year;
    g_Calendar.month = calendar.month;
    g_Calendar.day = calendar.day;
    g_Calendar.hour = calendar.hour;
    g_Calendar.weekday = calendar.weekday;
    g_Calendar.holiday = calendar.holiday;
    g_iGameMinute = minute;
    g_iGameSecond = second;
    std::memcpy(g_KeyedTable, s + 84, sizeof g_KeyedTable);
    std::memcpy(g_RememberedMapCentre, s + 324, sizeof g_RememberedMapCentre);
    Take(s, 368, &g_iFrameMs);
    Take(s, 372, &g_fAvgFrameMs);
    Take(s, 376, &g_bEventPause);
    Take(s, 424, &g_ClimatePhase);
    std::memcpy(g_ClimatePeriods, s + 428, sizeof g_ClimatePeriods);
    Take(s, 440, &g_EconomyIndex);
    ReadWindowFields(2, s);
    return TRUE;
}

// ---- Chunk 4: weather and sky ----
BOOL Chunk4Write(BYTE* d, uint64_t size)
{
    std::vector<BYTE>& store = ChunkStore(4);
    if (size != store.size()) return FALSE;
    std::memcpy(d, store.data(), store.size());
    Put(d, 0, g_WeatherForecast);
    Put(d, 4, g_WeatherKind);
    Put(d, 24, g_nWeatherHoldMs);
    Put(d, 68, g_Temperature);
    static_assert(sizeof g_Precip == 21600 && sizeof g_WeatherWave == 20 && sizeof g_WeatherHistory == 104);
    std::memcpy(d + 72, &g_Precip, sizeof g_Precip);
    Put(d, 21716, g_PrecipStartState);
    Put(d, 21720, g_PrecipSoundState);
    std::memcpy(d + 21724, &g_WeatherWave, sizeof g_WeatherWave);
    std::memcpy(d + 21744, &g_WeatherHistory, sizeof g_WeatherHistory);
    std::memcpy(store.data(), d, store.size());
    return TRUE;
}
BOOL Chunk4Read(const BYTE* s, uint64_t size)
{
    std::vector<BYTE>& store = ChunkStore(4);
    if (!s || size != store.size()) return FALSE;
    int32_t kind = 0, forecast = 0;
    Take(s, 0, &forecast);
    Take(s, 4, &kind);
    WeatherHistoryRecord history{};
    std::memcpy(&history, s + 21744, sizeof history);
    // Weather kinds index the sky's tables: refuse kinds it cannot show.
    auto validKind = [](int32_t k) { return k >= WEATHER_FINE && k <= WEATHER_SNOW; };
    if (!validKind(kind) || !validKind(forecast)) return FALSE;
    for (int32_t k : history.kind)
        if (!validKind(k)) return FALSE;
    // So do the falling drops: their kind and size pick their pictures.
    PrecipitationField field;
    std::memcpy(&field, s + 72, sizeof field);
    for (int i = 0; i < PRECIP_SLOTS; ++i)
        if (field.active[i] && ((field.kind[i] != WEATHER_RAIN && field.kind[i] != WEATHER_SNOW) ||
                                field.size[i] < 0 || field.size[i] > 2))
            return FALSE;
    std::memcpy(store.data(), s, store.size());
    g_WeatherForecast = forecast;
    g_WeatherKind = kind;
    Take(s, 24, &g_nWeatherHoldMs);
    Take(s, 68, &g_Temperature);
    g_Precip = field;
    Take(s, 21716, &g_PrecipStartState);
    Take(s, 21720, &g_PrecipSoundState);
    std::memcpy(&g_WeatherWave, s + 21724, sizeof g_WeatherWave);
    g_WeatherHistory = history;
    return TRUE;
}

// ---- Chunk 3: windows and list state ----
BOOL Chunk3Write(BYTE* d, uint64_t size)
{
    std::vector<BYTE>& store = ChunkStore(3);
    if (size != store.size()) return FALSE;
    std::memcpy(d, store.data(), store.size());
    static_assert(sizeof g_WindowTable == 9768);
    std::memcpy(d + 444, g_WindowTable, sizeof g_WindowTable);
    std::memcpy(d + 10212, g_WindowTable, 3520);  // a copy of the first 40 records
    WriteWindowFields(3, d);
    std::memset(d + 19800, 0, 1024);
    std::memcpy(store.data(), d, store.size());
    return TRUE;
}
BOOL Chunk3Read(const BYTE* s, uint64_t size)
{
    std::vector<BYTE>& store = ChunkStore(3);
    if (!s || size != store.size() || !CheckWindowFields(3, s)) return FALSE;
    std::memcpy(store.data(), s, store.size());
    std::memcpy(g_WindowTable, s + 444, sizeof g_WindowTable);
    ReadWindowFields(3, s);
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

// Sections of owners not in the program yet (ambient objects; the trains
// until they fill their entries): empty, and
// an empty one reads back as nothing to restore.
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
        {[](uint64_t* s) { return FixedSize(1, s); }, Chunk1Write, Chunk1Read},
        {[](uint64_t* s) { return FixedSize(2, s); }, Chunk2Write, Chunk2Read},
        {[](uint64_t* s) { return FixedSize(3, s); }, Chunk3Write, Chunk3Read},
        {[](uint64_t* s) { return FixedSize(4, s); }, Chunk4Write, Chunk4Read},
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

int GetLoadedViewRotation()
{
    int32_t rotation = 0;
    Take(ChunkStore(2).data(), 332, &rotation);
    return rotation & 3;
}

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
