#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/block_file.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/time_of_day.h"
#include "graphics/weather_state.h"
#include "mapview/sky_weather.h"
#include "saveload/save_file.h"
#include "saveload/save_header.h"
#include "tests/saveload/save_world_fixture.h"
#include "world/cell_flag_map.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/env_layer.h"
#include "world/land.h"
#include "world/piece_type_table.h"
#include "world/point_table.h"
#include "world/scenario_identity.h"
#include "world/station_table.h"
#include "world/station_timetables.h"
#include "world/stock_market.h"

namespace {

TEST_F(SaveFileFixture, AWorldRoundTripsAndASecondSaveIsByteIdentical)
{
    BuildWorld();
    const std::vector<BYTE> before = WorldBytes();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.Save(path.c_str()), 1);
    const std::vector<BYTE> first = ReadFile();
    ASSERT_GT(first.size(), 1000u);
    EXPECT_LT(first.size(), 4u << 20) << "the sections compress";

    // Change the world, then load it back.
    RemoveAllCellObjects(map.get());
    ClearCellFlagMap();
    ResetStationTable(stations.get());
    land->m_Grid.Height(10, 10) = 0;
    g_nGameTimeMs = 0;
    std::strcpy(g_szCityName, "X");
    ASSERT_EQ(state.Load(path.c_str(), 1), 1);
    EXPECT_EQ(WorldBytes(), before);
    EXPECT_EQ(g_nGameTimeMs, 123456789);
    EXPECT_STREQ(g_szCityName, "Harbour");
    EXPECT_EQ(g_Calendar.day, 24);

    ASSERT_EQ(state.Save(path.c_str()), 1);
    const std::vector<BYTE> second = ReadFile();
    EXPECT_TRUE(second == first) << "saving the loaded world writes the same bytes";
    if (second != first) {
        CBlockFile a, b;
        const std::string other = path + ".first";
        { std::ofstream out(other, std::ios::binary); out.write(reinterpret_cast<const char*>(first.data()), std::streamsize(first.size())); }
        ASSERT_TRUE(a.OpenRead(other.c_str()));
        ASSERT_TRUE(b.OpenRead(path.c_str()));
        for (uint32_t i = 0; i < 25; ++i) {
            uint64_t ra = 0, rb = 0;
            const BYTE* da = a.GetEntryData(i, &ra);
            const BYTE* db = b.GetEntryData(i, &rb);
            const uint64_t la = a.GetEntryStoredLength(i), lb = b.GetEntryStoredLength(i);
            EXPECT_TRUE(ra == rb && la == lb && (la == 0 || std::memcmp(da, db, size_t(la)) == 0)) << "section " << i;
        }
        std::remove(other.c_str());
    }

    // Each section at an offset that is a multiple of 8, the header block checks.
    CBlockFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str()));
    EXPECT_EQ(file.GetEntryCount(), uint32_t(SAVE_SECTION_COUNT));
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) EXPECT_EQ(file.GetEntry(i)->offset % 8, 0u);
    EXPECT_EQ(file.GetEntry(24)->storedSize, 0u) << "four bytes never shrink";
    // Every block's padding to the next multiple of 8 is zero, the blocks
    // stored raw (section 24 among them) as well as the compressed ones.
    for (uint32_t i = 0; i < file.GetEntryCount(); ++i) {
        const uint64_t length = file.GetEntryStoredLength(i);
        const BYTE* data = file.GetEntryData(i);
        for (uint64_t b = length; length > 0 && b % 8 != 0; ++b)
            EXPECT_EQ(data[b], 0) << "section " << i << ", padding byte " << b - length;
    }
    EXPECT_EQ(file.GetEntry(10)->rawSize, uint64_t(CELLMAP_BYTES));
    EXPECT_NE(file.GetEntry(10)->storedSize, 0u);
    EXPECT_EQ(CheckSaveHeader(file.GetCallerArea()), 1);
}

TEST_F(SaveFileFixture, BrokenFilesAreRefusedAndTheWorldStaysAsItWas)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.Save(path.c_str()), 1);
    const std::vector<BYTE> good = ReadFile();
    CBlockFile probe;
    ASSERT_TRUE(probe.OpenRead(path.c_str()));
    const size_t dataOffset = probe.GetHeader()->dataOffset;
    const size_t cellMapAt = dataOffset + size_t(probe.GetEntry(10)->offset) + 100;
    probe.CloseRead();

    // The world now differs from the file; a refused load must not touch it.
    RemoveAllCellObjects(map.get());
    PlaceCellObject(map.get(), 11, 0, 0, 30, 30, 2, 0, 0);
    const std::vector<BYTE> world = WorldBytes();

    struct Case {
        const char* what;
        size_t cut;       // bytes left (0: whole)
        size_t at;        // byte changed (0: none)
        BYTE value;
    } const cases[] = {
        {"one byte short of its total size", good.size() - 1, 0, 0},
        {"a changed byte in a compressed section", 0, cellMapAt, 0x5A},
        {"a header block of version 2", 0, 32 + 12, 2},
        {"a bad container magic", 0, 0, 'X'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bad(good.begin(), good.begin() + long(c.cut ? c.cut : good.size()));
        if (c.at) bad[c.at] ^= c.value;
        if (c.at == 0 && c.value) bad[0] = c.value;
        WriteFile(bad);
        EXPECT_EQ(state.Load(path.c_str(), 1), 0);
        EXPECT_NE(state.m_Message.GetText(), nullptr);
        EXPECT_EQ(WorldBytes(), world);
    }
    WriteFile(good);
    EXPECT_EQ(state.Load(path.c_str(), 0), 1) << "validation only";
    EXPECT_EQ(WorldBytes(), world);
}

TEST_F(SaveFileFixture, ASectionThatFailsHalfwayPutsTheWholeWorldBack)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.Save(path.c_str()), 1);
    RemoveAllCellObjects(map.get());
    PlaceCellObject(map.get(), 11, 0, 0, 30, 30, 2, 0, 0);
    const std::vector<BYTE> world = WorldBytes();
    // Section 22 (after the cell map and stations) refuses the file's data,
    // and takes the snapshot's when the world is put back.
    static SaveSectionOwner saved;
    saved = GetSaveSectionOwner(22);
    static int reads;
    reads = 0;
    GetSaveSectionOwner(22).read = [](const BYTE* data, uint64_t size) -> BOOL {
        return ++reads == 1 ? FALSE : saved.read(data, size);
    };
    EXPECT_EQ(state.Load(path.c_str(), 1), 0);
    GetSaveSectionOwner(22) = saved;
    EXPECT_EQ(state.m_bWorldCleared, 0);
    EXPECT_EQ(WorldBytes(), world) << "the sections read before the failure were put back";
}


TEST_F(SaveFileFixture, SectionsSavedFromTheirOwnersMemoryMatchTheirWrittenCopies)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.Save(path.c_str()), 1);
    const std::vector<BYTE> fromOwners = ReadFile();

    // The cell map, the track points, the stations and the timetables lie
    // in memory as stored, each at its own size only; the cells and the
    // timetables are read in there too (the points' zero pages are not).
    std::vector<int> blocks, targets;
    for (int i = 0; i < SAVE_SECTION_COUNT; ++i) {
        uint64_t size = 0;
        ASSERT_TRUE(GetSaveSectionSize(i, &size));
        if (GetSaveSectionBlock(i, size)) {
            blocks.push_back(i);
            EXPECT_EQ(GetSaveSectionBlock(i, size - 1), nullptr) << "section " << i;
        }
        if (BYTE* target = GetSaveSectionTarget(i, size)) {
            targets.push_back(i);
            EXPECT_EQ(target, GetSaveSectionBlock(i, size)) << "section " << i;
            EXPECT_EQ(GetSaveSectionTarget(i, size + 1), nullptr) << "section " << i;
        }
    }
    EXPECT_EQ(blocks, (std::vector<int>{10, 14, 15, 16}));
    EXPECT_EQ(targets, (std::vector<int>{10, 16}));

    // The same world with every section written to a copy first.
    struct Restore {
        std::vector<SaveSectionOwner> owners;
        ~Restore()
        {
            for (int i = 0; i < SAVE_SECTION_COUNT; ++i) GetSaveSectionOwner(i) = owners[size_t(i)];
        }
    } restore;
    for (int i = 0; i < SAVE_SECTION_COUNT; ++i) {
        restore.owners.push_back(GetSaveSectionOwner(i));
        GetSaveSectionOwner(i).block = nullptr;
    }
    ASSERT_EQ(state.Save(path.c_str()), 1);
    EXPECT_EQ(ReadFile(), fromOwners);
}


// The cells are read in where they live; cells the reader refuses are put
// back as they were with the rest of the world.
TEST_F(SaveFileFixture, RefusedCellsReadInWhereTheyLiveAreThemselvesPutBack)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    BYTE* last = map->m_pCells + CELLMAP_BYTES - CELL_BYTES;
    const BYTE code = last[0];
    last[0] = CELL_CODE_COUNT;  // no such cell
    ASSERT_EQ(state.Save(path.c_str()), 1);
    last[0] = code;
    const std::vector<BYTE> world = WorldBytes();
    EXPECT_EQ(state.Load(path.c_str(), 1), 0);
    EXPECT_EQ(WorldBytes(), world);
    EXPECT_EQ(last[0], code);
}

// The temporary space runs out between the refused load and putting the
// world back: once the cell reader has refused the cells read in where they
// live, no file may grow any more, and the snapshot cannot be inflated. The
// world must not keep the refused cells: it is emptied, the load says so,
// and it takes the next good file as any world does.
TEST_F(SaveFileFixture, AWorldThatCannotBePutBackIsEmptiedAndSaysSo)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    const std::string good = path + ".good";
    ASSERT_EQ(state.Save(good.c_str()), 1);
    const std::vector<BYTE> world = WorldBytes();
    BYTE* last = map->m_pCells + CELLMAP_BYTES - CELL_BYTES;
    const BYTE code = last[0];
    last[0] = CELL_CODE_COUNT;  // no such cell
    ASSERT_EQ(state.Save(path.c_str()), 1);
    last[0] = code;

    static SaveSectionOwner cells;
    static rlimit limit;
    struct Restore {
        void (*signal)(int);
        std::string good;
        ~Restore()
        {
            GetSaveSectionOwner(10) = cells;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, signal);
            std::remove(good.c_str());
        }
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    cells = GetSaveSectionOwner(10);
    const Restore restore{std::signal(SIGXFSZ, SIG_IGN), good};
    GetSaveSectionOwner(10).read = [](const BYTE* data, uint64_t size) -> BOOL {
        if (cells.read(data, size)) return TRUE;
        const rlimit none{0, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
        return FALSE;
    };

    EXPECT_EQ(state.Load(path.c_str(), 1), 0);
    setrlimit(RLIMIT_FSIZE, &limit);
    GetSaveSectionOwner(10) = cells;
    EXPECT_EQ(state.m_bWorldCleared, 1);
    ASSERT_NE(state.m_Message.GetText(), nullptr);
    EXPECT_TRUE(ValidateCellMapImage(map->m_pCells, CELLMAP_BYTES, types.get()));
    EXPECT_TRUE(std::all_of(map->m_pCells, map->m_pCells + CELLMAP_BYTES, [](BYTE b) { return b == 0; }))
        << "no cell of the refused file nor of the world before";
    for (int i = 0; i < STATION_COUNT; ++i) EXPECT_EQ(stations->m_pRecords[i].flags & 1u, 0u) << "station " << i;

    EXPECT_EQ(state.Load(good.c_str(), 1), 1);
    EXPECT_EQ(state.m_bWorldCleared, 0);
    EXPECT_EQ(WorldBytes(), world);
}

TEST(SaveLoadFlows, TemporaryNamesSitBesideTheTarget)
{
    std::string name;
    ASSERT_TRUE(MakeTempSaveName(&name, "User\\Data\\game.qzd"));
    ASSERT_EQ(name.size(), std::string("User\\Data\\").size() + 33);
    EXPECT_EQ(name.rfind("User\\Data\\", 0), 0u);
    EXPECT_EQ(name[name.size() - 3], '.');
    for (size_t i = 10; i < name.size(); ++i)
        if (i != name.size() - 3) { EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(name[i]))) << name; }
    EXPECT_FALSE(MakeTempSaveName(&name, "game.qzd")) << "a bare file name has no folder";
}

TEST_F(SaveFileFixture, SavingOverAReadOnlyTargetFailsAndLeavesNoTemporaryFile)
{
    BuildWorld();
    std::filesystem::create_directories("scratch_flows");
    const std::string target = "scratch_flows\\game.qzd";
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.SaveToFile(target.c_str()), 1);
    ASSERT_EQ(SetFileAttributeBits(target.c_str(), 1, 0), 1);
    EXPECT_EQ(state.SaveToFile(target.c_str()), 0);
    EXPECT_NE(state.m_Message.GetText(), nullptr);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator("scratch_flows")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1) << "only the target remains";
    SetFileAttributeBits(target.c_str(), 0, 0);
    std::filesystem::remove_all("scratch_flows");
}


TEST(SaveChunks, TheWeatherChunkRoundTripsAndRefusesKindsTheSkyCannotShow)
{
    g_WeatherKind = WEATHER_SNOW;
    g_WeatherForecast = WEATHER_CLOUDY;
    g_WeatherHistory.kind[8] = WEATHER_RAIN;
    g_Precip.active[5] = 1;
    g_Precip.kind[5] = WEATHER_SNOW;
    g_Precip.size[5] = 2;
    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(4, &size));
    ASSERT_EQ(size, 21880u);
    std::vector<BYTE> chunk(size);
    ASSERT_TRUE(WriteSaveSection(4, chunk.data(), size));
    g_WeatherKind = WEATHER_FINE;
    g_Precip.active[5] = 0;
    ASSERT_TRUE(ReadSaveSection(4, chunk.data(), size));
    EXPECT_EQ(g_WeatherKind, WEATHER_SNOW);
    EXPECT_EQ(g_WeatherForecast, WEATHER_CLOUDY);
    EXPECT_EQ(g_WeatherHistory.kind[8], WEATHER_RAIN);
    EXPECT_EQ(g_Precip.active[5], 1);

    struct Bad {
        size_t offset;
        int32_t value;
    } const bad[] = {{4, 9}, {0, -1}, {21744 + 4 * 8, 4}, {72 + 4 * 900 + 4 * 5, 1}, {72 + 8 * 900 + 4 * 5, 3}};
    for (const Bad& b : bad) {
        std::vector<BYTE> broken = chunk;
        std::memcpy(&broken[b.offset], &b.value, 4);
        g_WeatherKind = WEATHER_CLOUDY;
        EXPECT_FALSE(ReadSaveSection(4, broken.data(), size)) << b.offset;
        EXPECT_EQ(g_WeatherKind, WEATHER_CLOUDY) << "nothing taken";
    }
    g_Precip = PrecipitationField{};
    g_WeatherKind = WEATHER_FINE;
}

// The flag map and the palette number are stored as they stand; their
// readers and writers refuse any other size and a refused read changes
// nothing.
TEST(SaveSections, TheFlagMapAndThePaletteNumberTakeOnlyTheirOwnSize)
{
    struct Restore {
        std::vector<BYTE> flags{g_CellFlagMap, g_CellFlagMap + CELL_FLAG_MAP_BYTES};
        CTimeOfDayPalette* palette = g_pTimeOfDayPalette;
        ~Restore()
        {
            std::memcpy(g_CellFlagMap, flags.data(), CELL_FLAG_MAP_BYTES);
            g_pTimeOfDayPalette = palette;
        }
    } restore;
    g_pTimeOfDayPalette = nullptr;

    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(11, &size));
    ASSERT_EQ(size, CELL_FLAG_MAP_BYTES);
    ClearCellFlagMap();
    SetCellFlag(17, 200);
    std::vector<BYTE> flags(CELL_FLAG_MAP_BYTES + 1, 0xCC);
    EXPECT_FALSE(WriteSaveSection(11, flags.data(), CELL_FLAG_MAP_BYTES + 1));
    ASSERT_TRUE(WriteSaveSection(11, flags.data(), CELL_FLAG_MAP_BYTES));
    EXPECT_EQ(flags[200 * 256 + 17], 1);
    EXPECT_EQ(std::count(flags.begin(), flags.end() - 1, BYTE(0)), std::ptrdiff_t(CELL_FLAG_MAP_BYTES - 1));
    ClearCellFlagMap();
    for (uint64_t wrong : {uint64_t(CELL_FLAG_MAP_BYTES - 1), uint64_t(CELL_FLAG_MAP_BYTES + 1)}) {
        EXPECT_FALSE(ReadSaveSection(11, flags.data(), wrong)) << wrong;
        EXPECT_EQ(TestCellFlag(17, 200), 0) << wrong;
    }
    EXPECT_FALSE(ReadSaveSection(11, nullptr, 0));
    ASSERT_TRUE(ReadSaveSection(11, flags.data(), CELL_FLAG_MAP_BYTES));
    EXPECT_EQ(TestCellFlag(17, 200), 1);

    // Without a palette the number stored is -1 and a read sets nothing.
    ASSERT_TRUE(GetSaveSectionSize(24, &size));
    ASSERT_EQ(size, 4u);
    BYTE number[5] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(WriteSaveSection(24, number, 5));
    ASSERT_TRUE(WriteSaveSection(24, number, 4));
    int32_t stored = 0;
    std::memcpy(&stored, number, 4);
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(number[4], 5);
    EXPECT_FALSE(ReadSaveSection(24, number, 3));
    EXPECT_FALSE(ReadSaveSection(24, nullptr, 0));
    EXPECT_TRUE(ReadSaveSection(24, number, 4));
}

// The reserved bytes that end the stock, contract, structure and account
// sections are zero in a program that has loaded nothing; a load keeps what
// the file held there and the next save writes it back, until a scenario
// start clears it. The stock section's tail begins with the held stock
// value and the share total, always the live ones.
TEST(SaveSections, TheReservedTailsOfTheWorldSectionsAreWrittenBackAsRead)
{
    struct Case {
        int section;
        size_t reserved;
    } const cases[] = {{5, 16}, {6, 32}, {7, 32}, {8, 32}};
    ClearKeptChunkFields();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        uint64_t size = 0;
        ASSERT_TRUE(GetSaveSectionSize(c.section, &size));
        std::vector<BYTE> file(size);
        ASSERT_TRUE(WriteSaveSection(c.section, file.data(), size));
        const size_t tail = size_t(size) - c.reserved;
        EXPECT_EQ(std::count(file.begin() + std::ptrdiff_t(tail), file.end(), BYTE(0)), std::ptrdiff_t(c.reserved));
        for (size_t i = 0; i < c.reserved; ++i) file[tail + i] = BYTE(0xA0 + i);
        ASSERT_TRUE(ReadSaveSection(c.section, file.data(), size));
        std::vector<BYTE> next(size, 0xEE);
        ASSERT_TRUE(WriteSaveSection(c.section, next.data(), size));
        EXPECT_TRUE(next == file) << "the next save writes the read bytes back";
        if (c.section == 5) {
            int64_t held = 0, shares = 0;
            std::memcpy(&held, &next[tail - 16], 8);
            std::memcpy(&shares, &next[tail - 8], 8);
            EXPECT_EQ(held, GetHeldStockValue());
            EXPECT_EQ(shares, SumSharesHeld());
        }
    }
    ClearKeptChunkFields();
    for (const Case& c : cases) {
        uint64_t size = 0;
        ASSERT_TRUE(GetSaveSectionSize(c.section, &size));
        std::vector<BYTE> file(size, 0xEE);
        ASSERT_TRUE(WriteSaveSection(c.section, file.data(), size));
        EXPECT_EQ(std::count(file.end() - std::ptrdiff_t(c.reserved), file.end(), BYTE(0)), std::ptrdiff_t(c.reserved))
            << "section " << c.section << " after a clear";
    }
}

}  // namespace
