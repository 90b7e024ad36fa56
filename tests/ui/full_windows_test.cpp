// The full game's windows as the dispatcher draws them: the train-type
// lookups, the train window, the cursor windows, the train roster, the
// formation pickers and the new-game browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/message_text.h"
#include "graphics/test_scenes.h"
#include "saveload/file_lists.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "support/put_back.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/train_type_lookups.h"
#include "ui/ui_services.h"
#include "ui/window_contents.h"
#include "ui_test_support.h"
#include "world/view_link.h"

namespace {

TrainTypeRecord MakeType(int category, int minCars, int maxCars, int capacity, int speed, const char* name)
{
    TrainTypeRecord t;
    std::memset(&t, 0, sizeof t);
    t.m_iDefined = 1;
    t.m_iCategory = category;
    t.m_iCompany = 1;
    t.m_iMinCars = minCars;
    t.m_iMaxCars = maxCars;
    t.m_iTopSpeed = speed;
    for (int i = 0; i < TRAIN_MAX_CARS; ++i) {
        t.m_aiCarCapacity[i] = capacity;
        t.m_aiCarPrice[i] = 30000;  // 3 in units of 10,000
    }
    std::memcpy(t.m_szName[1], name, std::min<size_t>(std::strlen(name), sizeof t.m_szName[1]));
    std::memcpy(t.m_szName[0], name, std::min<size_t>(std::strlen(name), sizeof t.m_szName[0]));
    return t;
}

// A catalogue of three system types and two user types, a train manager,
// both made the current ones; the window routines registered.
class FullWindowsTest : public UiTablesTest {
protected:
    void SetUp() override
    {
        UiTablesTest::SetUp();
        RegisterWindowRoutines();
        savedCatalogue = g_TrainCatalogue;
        savedManager = g_TrainManager;
        catalogue = std::make_unique<CTrainCatalogue>();
        catalogue->Clear();
        system = {MakeType(0, 2, 6, 40, 120, "Local"), MakeType(6, 1, 7, 25, 95, "Freight"),
                  MakeType(2, 3, 5, 50, 270, "Express")};
        user = {MakeType(1, 1, 4, 30, 100, "User A"), MakeType(3, 2, 2, 60, 160, "User B, a name longer than its 32-byte field")};
        catalogue->m_pSystemTypes = system.data();
        catalogue->m_nSystemTypes = int32_t(system.size());
        catalogue->m_pUserTypes = user.data();
        catalogue->m_nUserTypes = int32_t(user.size());
        catalogue->m_Categories[1] = {"Commuter", "Rapid", "Express", "Limited", "Sleeper", "Steam", "Freight"};
        catalogue->m_SystemCompanies[1] = {"Tessaron Rail", "City Line"};
        g_TrainCatalogue = catalogue.get();
        manager = std::make_unique<CTrainManager>();
        g_TrainManager = manager.get();
    }
    void TearDown() override
    {
        catalogue->m_pSystemTypes = nullptr;
        catalogue->m_nSystemTypes = 0;
        catalogue->m_pUserTypes = nullptr;
        catalogue->m_nUserTypes = 0;
        g_TrainCatalogue = savedCatalogue;
        g_TrainManager = savedManager;
        GetWorldViewLink() = WorldViewLink{};
        UiTablesTest::TearDown();
    }
    void PutTrain(int slot, int typeByte, int cars, bool running)
    {
        manager->m_byType[slot] = uint8_t(typeByte);
        manager->m_byInService[slot] = running ? 1 : 0;
        manager->m_byCarsMode[slot] = uint8_t(cars);
    }
    std::vector<std::string> TextsAt(int x0, int x1, int y0, int y1) const
    {
        std::vector<std::string> out;
        for (const UiTextCall& t : RecordedTexts())
            if (t.x >= x0 && t.x <= x1 && t.y >= y0 && t.y <= y1) out.push_back(t.text);
        return out;
    }
    bool Drew(const std::string& text) const
    {
        for (const UiTextCall& t : RecordedTexts())
            if (t.text == text) return true;
        return false;
    }
    void Draw(int id, int x, int y)
    {
        g_WindowTable[id].m_iX = x;
        g_WindowTable[id].m_iY = y;
        RecordedTexts().clear();
        DrawWindowContents(id, x, y, 255, 1.0f);
    }

    std::unique_ptr<CTrainCatalogue> catalogue;
    std::unique_ptr<CTrainManager> manager;
    std::vector<TrainTypeRecord> system, user;
    CTrainCatalogue* savedCatalogue = nullptr;
    CTrainManager* savedManager = nullptr;
};

TEST_F(FullWindowsTest, LookupsAnswerForTheCataloguesIdsOnly)
{
    struct Case {
        int id;
        int cars, kind, speed, minCars, capacity4, price4;
        const char* title;
        const char* kindName;
        const char* company;
    };
    const Case cases[] = {
        {0, 6, 0, 120, 2, 160, 12, "Local", "Commuter", "City Line"},
        {2, 5, 2, 270, 3, 200, 12, "Express", "Express", "City Line"},
        {3, -1, -1, -1, -1, -1, -1, "", "", ""},        // one past the system types
        {-1, -1, -1, -1, -1, -1, -1, "", "", ""},
        {999, -1, -1, -1, -1, -1, -1, "", "", ""},
        {1000, 4, 1, 100, 1, 120, 12, "User A", "Rapid", "City Line"},
        {1001, 2, 3, 160, 2, -1, -1, "User B, a name longer than its 3", "Limited", "City Line"},  // 4 > 2 cars
        {1002, -1, -1, -1, -1, -1, -1, "", "", ""},    // one past the user types
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LookupTypeTableValue(c.id, catalogue.get()), c.cars) << c.id;
        EXPECT_EQ(LookupTrainTypeKind(c.id, catalogue.get()), c.kind) << c.id;
        EXPECT_EQ(LookupTrainTypeSpeed(c.id, catalogue.get()), c.speed) << c.id;
        EXPECT_EQ(LookupTrainTypeMinCars(c.id, catalogue.get()), c.minCars) << c.id;
        EXPECT_EQ(LookupFormationValue56(c.id, catalogue.get(), 4), c.capacity4) << c.id;
        EXPECT_EQ(LookupFormationValue112(c.id, catalogue.get(), 4), c.price4) << c.id;
        EXPECT_EQ(LookupTrainTypeTitle(c.id, catalogue.get(), 1), c.title) << c.id;
        EXPECT_STREQ(LookupTrainTypeKindName(c.id, catalogue.get(), 1), c.kindName) << c.id;
        EXPECT_STREQ(LookupTrainTypeCompanyName(c.id, catalogue.get(), 1), c.company) << c.id;
    }
    // A 32-byte name without its end mark is cut at its field.
    EXPECT_EQ(LookupTrainTypeTitle(1001, catalogue.get(), 0).size(), 32u);
    EXPECT_EQ(LookupTrainTypeTitle(0, catalogue.get(), 2), "") << "no third language";
    EXPECT_EQ(LookupTypeTableValue(0, nullptr), -1) << "no catalogue";
}

TEST_F(FullWindowsTest, GraphicsTestScenesNameTypesThroughTheWindowsLookup)
{
    const PutBack services = SetForScope(GetTestSceneServices(), TestSceneServices{});
    EXPECT_EQ(GetTestTrainTypeName(0), "") << "before the windows join";
    RegisterUiServices();
    const PutBack language = SetForScope(g_iLanguage, 1);
    const std::pair<int, const char*> cases[] = {
        {0, "Local"}, {2, "Express"}, {3, ""}, {-1, ""}, {999, ""}, {1000, "User A"}, {1002, ""}};
    for (const auto& [id, name] : cases)
        EXPECT_EQ(GetTestTrainTypeName(id), name) << id;
    g_TrainCatalogue = nullptr;
    EXPECT_EQ(GetTestTrainTypeName(0), "") << "no catalogue";
}

TEST_F(FullWindowsTest, TrainWindowShowsItsSlotsFigures)
{
    // Slot 0 runs 4 cars of type 0 (capacity 160) with 120 aboard; slot 1 is
    // parked; slot 2 is free.
    PutTrain(0, 0, 4, true);
    manager->m_Runs[0].passengers = 120;
    manager->m_Runs[0].revenue = 56789;
    manager->m_Runs[0].runningCost = -1200;
    PutTrain(1, 0, 4, false);
    g_WindowTable[2].m_iHeight = 34;
    Draw(2, 100, 200);
    EXPECT_EQ(TextsAt(190, 202, 200, 210), std::vector<std::string>{" 120"});
    EXPECT_EQ(TextsAt(190, 202, 215, 225), std::vector<std::string>{" 75"});
    EXPECT_TRUE(Drew(",6789"));
    EXPECT_EQ(g_WindowTable[2].m_iWidth, 208);

    Draw(3, 100, 200);
    EXPECT_EQ(std::count_if(RecordedTexts().begin(), RecordedTexts().end(),
                            [](const UiTextCall& t) { return t.text == "-"; }),
              4);
    Draw(4, 100, 200);
    EXPECT_TRUE(RecordedTexts().empty()) << "a free slot: badge and icons only";

    // A type the catalogue does not hold: no capacity, no load factor.
    PutTrain(5, 200, 3, true);
    Draw(7, 100, 200);
    EXPECT_EQ(TextsAt(190, 202, 215, 225), std::vector<std::string>{"-"});
}

TEST_F(FullWindowsTest, PropertyWindowShowsTheCursorCell)
{
    char line[32];
    FormatCellPosition(37, 200, line, sizeof line);
    EXPECT_STREQ(line, "B7 (037,200)");
    FormatCellPosition(255, 0, line, sizeof line);
    EXPECT_STREQ(line, "H1 (255,000)");

    static int pickX = 37, pickY = 200;
    WorldViewLink& link = GetWorldViewLink();
    link.rotation = [] { return 0; };
    link.pickedCell = [](int* x, int* y) -> BOOL {
        *x = pickX;
        *y = pickY;
        return pickX >= 0 ? TRUE : FALSE;
    };
    Draw(75, 300, 300);
    EXPECT_TRUE(Drew("B7 (037,200)"));
    // No cursor cell: dashes, no stale position.
    pickX = -1;
    Draw(75, 300, 300);
    EXPECT_FALSE(Drew("B7 (037,200)"));
    EXPECT_GE(std::count_if(RecordedTexts().begin(), RecordedTexts().end(),
                            [](const UiTextCall& t) { return t.text == "-"; }),
              4);
    pickX = 37;
}

TEST_F(FullWindowsTest, RosterShowsTheVisibleRowsOfSlots)
{
    PutTrain(0, 2, 5, true);
    PutTrain(33, 1, 3, false);
    g_iLanguage = 1;
    const auto drawnBadges = [] {
        std::vector<int> slots;
        for (int slot = 0; slot < TRAIN_SLOTS; ++slot)
            if (g_UiParts[420 + slot].m_cDrawn) slots.push_back(slot);
        return slots;
    };
    const auto clearDrawn = [] {
        for (int slot = 0; slot < TRAIN_SLOTS; ++slot) g_UiParts[420 + slot].m_cDrawn = 0;
    };
    clearDrawn();
    g_UiParts[SCROLL_TRAIN_ROSTER].m_iScroll = 0;
    g_WindowTable[80].m_iSelected = 0;
    Draw(80, 10, 10);
    std::vector<int> first30(30);
    for (int i = 0; i < 30; ++i) first30[i] = i;
    EXPECT_EQ(drawnBadges(), first30);
    EXPECT_TRUE(Drew("Express"));   // the selected slot's type
    EXPECT_TRUE(Drew("250")) << "capacity of 5 cars of 50";

    clearDrawn();
    g_UiParts[SCROLL_TRAIN_ROSTER].m_iScroll = 99;  // clamps to the last row pair
    g_WindowTable[80].m_iSelected = 33;
    Draw(80, 10, 10);
    std::vector<int> last30(30);
    for (int i = 0; i < 30; ++i) last30[i] = 30 + i;
    EXPECT_EQ(drawnBadges(), last30);
    EXPECT_EQ(g_UiParts[SCROLL_TRAIN_ROSTER].m_iScroll, 6);
    EXPECT_TRUE(Drew("Freight"));
    EXPECT_FALSE(Drew("250")) << "nothing of the other slot";

    g_WindowTable[80].m_iSelected = 40;  // a free slot
    Draw(80, 10, 10);
    EXPECT_TRUE(Drew("#41"));
    EXPECT_TRUE(Drew("-"));
    EXPECT_FALSE(Drew("Freight"));
}

TEST_F(FullWindowsTest, FormationPickersTakeTheHeightOfTheirTypesRange)
{
    struct Case {
        int type, window, height, rows;
    } const cases[] = {{0, 98, 20 * 4 + 23, 5}, {1, 99, 20 * 6 + 23, 7}, {1001, 98, 23, 1}, {7, 98, 23, 0}};
    for (const Case& c : cases) {
        g_iShopTrainType = c.type;
        Draw(c.window, 50, 50);
        EXPECT_EQ(g_WindowTable[c.window].m_iHeight, c.height) << c.type;
        EXPECT_EQ(int(RecordedTexts().size()), c.rows) << c.type;
    }
}

TEST_F(FullWindowsTest, NewGameBrowserClipsItsRowsToTheListArea)
{
    const PutBack list = KeepValue(g_NewGameList);
    g_NewGameList.Clear();
    for (int i = 0; i < 5; ++i) {
        CSaveFileEntry entry;
        entry.m_iIndex = i;
        entry.m_GameName = InternString("Game " + std::to_string(i));
        entry.m_CityName = InternString("City");
        entry.m_Description = InternString("");
        g_NewGameList.m_Entries.push_back(entry);
    }
    g_NewGameList.m_bBuilt = 1;
    const auto shownGames = [&] {
        std::vector<std::string> games;
        for (const UiTextCall& t : RecordedTexts())
            if (t.text.rfind("Game ", 0) == 0) games.push_back(t.text);
        return games;
    };
    g_UiParts[SCROLL_NEW_GAMES].m_iScroll = 0;
    Draw(90, 20, 20);
    EXPECT_EQ(shownGames(), (std::vector<std::string>{"Game 0", "Game 1", "Game 2"}));
    g_UiParts[SCROLL_NEW_GAMES].m_iScroll = 10000;  // clamps to 5 x 132 - 384
    Draw(90, 20, 20);
    EXPECT_EQ(g_UiParts[SCROLL_NEW_GAMES].m_iScroll, 5 * 132 - 384);
    EXPECT_EQ(shownGames(), (std::vector<std::string>{"Game 2", "Game 3", "Game 4"}));
    g_NewGameList.Clear();
    Draw(90, 20, 20);
    EXPECT_TRUE(shownGames().empty());
    EXPECT_EQ(g_UiParts[SCROLL_NEW_GAMES].m_iScroll, 0);
}

TEST_F(FullWindowsTest, EveryFullGameWindowDrawsWithoutAWorld)
{
    // No world objects at all: each window shows "-" in the rows it has
    // nothing for, and the windows with a title bar draw their frame (the
    // title in the framed or the plain bar's place, and the window's box
    // part); the pickers and pop-ups draw without one.
    const PutBack noTrains = SetForScope(g_TrainManager, nullptr);
    const PutBack noShopType = SetForScope(g_iShopTrainType, -1);
    struct Case {
        int id;
        int dashes;  // "-" texts
        bool titled;
    };
    const Case cases[] = {
        {75, 6, true},   {76, 12, true},  {77, 13, true},  {78, 0, true},   {79, 0, true},   {80, 1, true},
        {81, 0, true},   {82, 0, true},   {83, 1, true},   {84, 0, true},   {85, 1, true},   {86, 3, true},
        {87, 0, true},   {88, 0, true},   {89, 0, true},   {90, 1, true},   {91, 28, true},  {94, 0, false},
        {95, 0, false},  {96, 12, false}, {97, 0, false},  {98, 0, false},  {99, 0, false},  {100, 0, false},
        {101, 0, false}, {103, 0, false}, {108, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        for (UiPart& part : g_UiParts)
            part.m_cDrawn = 0;
        ASSERT_NE(GetWindowRoutine(WindowRoutineOf(c.id)), nullptr);
        Draw(c.id, 40, 40);
        const std::string title = GetWindowLabel(c.id, 0);
        const bool framed = g_WindowTable[c.id].m_iFrameStyle > 0;
        const int titleX = 40 + (framed ? 16 : 8), titleY = 40 + (framed ? 8 : 4);
        int dashes = 0;
        bool titled = false;
        for (const UiTextCall& t : RecordedTexts()) {
            dashes += t.text == "-";
            titled = titled || (!title.empty() && t.text == title && t.x == titleX && t.y == titleY);
        }
        EXPECT_EQ(dashes, c.dashes);
        EXPECT_EQ(titled, c.titled) << "the title at " << titleX << "," << titleY;
        if (c.titled) {
            const int box = FirstPartOfWindow(c.id);
            ASSERT_GE(box, 0);
            EXPECT_TRUE(g_UiParts[box].m_cDrawn) << "the box part " << box;
        }
    }
    // The windows below the full game's draw without a world too.
    for (int id = 2; id <= 61; ++id) Draw(id, 0, 0);
}

}  // namespace
