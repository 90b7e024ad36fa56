// A save holds the world as it is after it has run: a scenario runs for two
// game hours (trains, road traffic, ships, station development, clock,
// weather, economy), is saved, and loads into a freshly made world with
// every owner's state as it was at the save; saving that again writes the
// same bytes. A world loaded after another holds nothing of the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/world_refresh.h"
#include "core/bench_state.h"
#include "core/chunk_fields.h"
#include "core/engine.h"
#include "core/folders.h"
#include "datagen/scenario_trains.h"
#include "datagen/scenario_world.h"
#include "platform/rand.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "sim/edge_lines.h"
#include "tests/support/window_selections.h"
#include "ui/advisor.h"
#include "ui/window_save.h"
#include "ui/window_state.h"
#include "world/city_statistics.h"
#include "world/finances.h"
#include "world/scenario_identity.h"

namespace {

// One piece of an owner's state: a field of a chunk table (its live bytes),
// or a section an owner writes itself (its written bytes).
struct OwnerState {
    std::string owner, field;
    std::vector<BYTE> bytes;
};

const char* const kSectionOwners[SAVE_SECTION_COUNT] = {
    "identification", "scenario identity", "", "", "", "stock market", "dated contracts", "structure records",
    "company accounts", "land", "cell map", "cell flags", "train operation", "train state", "track points",
    "stations", "station timetables", "environment layer", "road traffic", "ships", "ambient objects", "clouds",
    "station-area value map", "fireworks", "palette"};

std::vector<OwnerState> OwnersNow()
{
    std::vector<OwnerState> out;
    for (const ChunkFieldTable* table : GetSharedChunkTables())
        for (size_t i = 0; i < table->count; ++i) {
            const ChunkField& f = table->fields[i];
            if (f.use != CHUNK_FIELD_SAVED) continue;
            std::vector<BYTE> bytes(f.size);
            if (f.put) f.put(bytes.data());
            else std::memcpy(bytes.data(), f.live, f.size);
            out.push_back({table->owner, f.name, std::move(bytes)});
        }
    for (int s = 1; s < SAVE_SECTION_COUNT; ++s) {
        if (s >= CHUNK_FIRST_SHARED && s <= CHUNK_LAST_SHARED) continue;
        uint64_t size = 0;
        EXPECT_TRUE(GetSaveSectionSize(s, &size));
        std::vector<BYTE> bytes(static_cast<size_t>(size));
        EXPECT_TRUE(WriteSaveSection(s, bytes.data(), size)) << kSectionOwners[s];
        out.push_back({kSectionOwners[s], "section " + std::to_string(s), std::move(bytes)});
    }
    // Run state that no section holds.
    auto raw = [](const void* p, size_t n) {
        return std::vector<BYTE>(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
    };
    out.push_back({"world model", "pending milestone event", raw(&g_FundsMilestones.pendingEvent, 4)});
    out.push_back({"world model", "g_ProjectRecords", raw(g_ProjectRecords, sizeof g_ProjectRecords)});
    out.push_back({"windows", "g_iEventKind", raw(&g_iEventKind, 4)});
    out.push_back({"windows", "g_NoticeQueue", raw(&g_NoticeQueue, sizeof g_NoticeQueue)});
    out.push_back({"map-edge lines", "g_EdgeLineConstruction", raw(g_EdgeLineConstruction, sizeof g_EdgeLineConstruction)});
    return out;
}

void ExpectSameOwners(const std::vector<OwnerState>& expected, const std::vector<OwnerState>& now, const char* when)
{
    ASSERT_EQ(expected.size(), now.size()) << when;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(expected[i].bytes == now[i].bytes)
            << when << ": " << expected[i].owner << ", " << expected[i].field;
}

// Every saved field of the chunk tables filled with bytes no world has, so
// that a field a load does not restore shows.
void ScrambleSavedFields()
{
    for (const ChunkFieldTable* table : GetSharedChunkTables())
        for (size_t i = 0; i < table->count; ++i) {
            const ChunkField& f = table->fields[i];
            if (f.use == CHUNK_FIELD_SAVED && f.live) std::memset(f.live, 0x3C, f.size);
        }
}

std::vector<BYTE> FileBytes(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WorldRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Open(std::filesystem::current_path(), 640, 480));
        ASSERT_TRUE(world.CreateWorld());
        RegisterFolderApplication([](CString&) { return false; });
        ASSERT_EQ(BuildNewGameList(&list, NEW_GAME_LIST_WINDOW), 1);
        ASSERT_EQ(list.GetCount(), 3);
        ConnectWindowSaveFields();
        // One file a test: ctest runs the fixture's tests side by side.
        saved = std::string("scratch_world_round_trip_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".qzd";
    }
    void TearDown() override
    {
        SetWindowChunkFields(nullptr);
        UnregisterFolderApplication();
        std::remove(saved.c_str());
        world.Close();
    }
    // Loads new-game entry `entry` as the title card does. The refresh of a
    // new game draws its station-area values at random: the generator
    // starts from the same seed for every load.
    void LoadScenario(int entry)
    {
        SRand(1);
        CSaveLoad loader;
        ASSERT_EQ(loader.Load(GetListEntry(&list, entry, 1).GetPath().c_str(), 1), 1);
        RefreshWorldAfterLoad();
    }
    void Run(int minutes) { RunScenarioWorld(g_pGameMain, minutes, 33); }

    CScenarioWorld world;
    SaveFileList list;
    std::string saved;
};

TEST_F(WorldRoundTrip, EveryOwnerComesBackAsSavedAndTheNextSaveIsByteIdentical)
{
    LoadScenario(1);
    Run(120);
    CSaveLoad saver;
    saver.m_bThumbnail = 0;
    ASSERT_EQ(saver.Save(saved.c_str()), 1);
    const std::vector<BYTE> first = FileBytes(saved);
    const std::vector<OwnerState> atSave = OwnersNow();

    world.ReleaseWorld();
    ASSERT_TRUE(world.CreateWorld());
    ScrambleSavedFields();
    ASSERT_EQ(saver.Load(saved.c_str(), 1), 1);
    ExpectSameOwners(atSave, OwnersNow(), "after the load");

    ASSERT_EQ(saver.Save(saved.c_str()), 1);
    EXPECT_TRUE(FileBytes(saved) == first) << "the loaded world saves to the same bytes";
}

TEST_F(WorldRoundTrip, AWorldLoadedAfterAnotherHoldsNothingOfIt)
{
    LoadScenario(0);
    const std::vector<OwnerState> alone = OwnersNow();

    // A run of another scenario, half through its city roll-up, with a
    // milestone event pending, a project offered, milestone levels moved
    // and another train followed.
    world.ReleaseWorld();
    ASSERT_TRUE(world.CreateWorld());
    LoadScenario(2);
    Run(60);
    // Half a roll-up pass of this world added up and not yet published.
    for (int block = 0; block < 136; ++block) RollUpCityStatistics();
    g_FundsMilestones.pendingEvent = 12;
    g_FundsMilestones.secondLevel = 5000;
    g_FundsMilestones.doneFlags[1] = 1;
    g_ProjectRecords[0].flag = 1;
    g_iEventKind = 12;
    g_iFollowTrainSlot = 7;
    g_bFollowTrain = 1;
    PostNotice(1, 2, 3);
    g_EdgeLineConstruction[0].days = 4;

    world.ReleaseWorld();
    ASSERT_TRUE(world.CreateWorld());
    LoadScenario(0);
    ExpectSameOwners(alone, OwnersNow(), "loaded after another world");
}

// The windows' selections, tabs, scroll positions and amounts, the item
// selections, the calendar window's date and the followed point go into
// the file and come back from it into a world made afresh; the refresh
// then puts the train-type shop back to its first order and type.
TEST_F(WorldRoundTrip, TheWindowsSelectionsComeBackFromTheFile)
{
    WindowSelectionGuard guard;
    LoadScenario(1);
    Run(10);
    SetWindowSelections();
    CSaveLoad saver;
    saver.m_bThumbnail = 0;
    ASSERT_EQ(saver.Save(saved.c_str()), 1);

    world.ReleaseWorld();
    ASSERT_TRUE(world.CreateWorld());
    SetWindowSelections(1);
    ASSERT_EQ(saver.Load(saved.c_str(), 1), 1);
    for (const WindowSelectionField& f : WindowSelectionFields())
        EXPECT_EQ(WindowSelectionValue(f), f.value) << f.name << " as loaded";
    RefreshWorldAfterLoad();
    for (const WindowSelectionField& f : WindowSelectionFields())
        EXPECT_EQ(WindowSelectionValue(f), ValueAfterRefresh(f)) << f.name << " after the refresh";
}

}  // namespace

namespace {

// The owners' tables and the save code's kept fields together cover every
// byte of chunks 1 to 4 exactly once: no field is written twice, none is
// left to chance.
TEST(SharedChunkTables, TheTablesCoverEachChunkOnce)
{
    ConnectWindowSaveFields();
    for (int chunk = 1; chunk <= CHUNK_LAST_SHARED; ++chunk) {
        SCOPED_TRACE(chunk);
        uint64_t bytes = 0;
        ASSERT_TRUE(GetSaveSectionSize(chunk, &bytes));
        std::vector<const char*> owner(bytes, nullptr);
        const std::vector<const ChunkFieldTable*> tables =
            chunk == 1 ? std::vector<const ChunkFieldTable*>{&GetScenarioIdentityChunkFields()} : GetSharedChunkTables();
        for (const ChunkFieldTable* table : tables)
            for (size_t i = 0; i < table->count; ++i) {
                const ChunkField& f = table->fields[i];
                if (f.chunk != chunk) continue;
                ASSERT_LE(size_t(f.offset) + f.size, owner.size()) << f.name;
                EXPECT_TRUE((f.live != nullptr) != (f.put != nullptr) || (!f.live && !f.put && f.use == CHUNK_FIELD_WRITE_ONLY))
                    << f.name;
                for (size_t b = f.offset; b < f.offset + f.size; ++b) {
                    EXPECT_EQ(owner[b], nullptr) << f.name << " overlaps " << owner[b] << " at " << b;
                    owner[b] = f.name;
                }
            }
        for (size_t b = 0; b < owner.size(); ++b)
            if (!owner[b]) ADD_FAILURE() << "byte " << b << " belongs to no field";
    }
    SetWindowChunkFields(nullptr);
}

}  // namespace
