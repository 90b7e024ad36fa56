// The full game's windows as the dispatcher draws them: the train-type
// lookups, the train window, the cursor windows, the train roster, the
// construction palettes, the market, the train-type shop, the formation
// pickers and the new-game browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/input_state.h"
#include "core/message_text.h"
#include "graphics/test_scenes.h"
#include "graphics/ui_pictures.h"
#include "saveload/file_lists.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_roster.h"
#include "support/put_back.h"
#include "ui/full_window_frame.h"
#include "ui/full_windows.h"
#include "ui/list_scroll.h"
#include "ui/train_type_lookups.h"
#include "ui/ui_services.h"
#include "ui/window_contents.h"
#include "tests/world/small_world.h"
#include "stocked_world.h"
#include "ui/piece_variant_buttons.h"
#include "ui_test_support.h"
#include "world/bookings.h"
#include "world/cell_map.h"
#include "world/city_statistics.h"
#include "world/cost_estimate.h"
#include "world/cursor_cell.h"
#include "world/land.h"
#include "world/point_table.h"
#include "world/stock_market.h"
#include "world/structure_records.h"
#include "world/view_link.h"
#include "world/world_data_files.h"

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
    // The texts drawn on the row at y0..y1 between x0 and x1, left to right
    // and joined (a money figure is drawn one digit group at a time).
    std::string RowText(int x0, int x1, int y0, int y1) const
    {
        std::vector<UiTextCall> row;
        for (const UiTextCall& t : RecordedTexts())
            if (t.x >= x0 && t.x <= x1 && t.y >= y0 && t.y <= y1) row.push_back(t);
        std::stable_sort(row.begin(), row.end(), [](const UiTextCall& a, const UiTextCall& b) { return a.x < b.x; });
        std::string out;
        for (const UiTextCall& t : row) out += t.text;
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
    // Opening the window refreshes the list, which sets its scroll height.
    const PutBack rows = KeepValue(g_iNewGameListRows);
    const PutBack height = KeepValue(g_nNewGameListHeight);
    const PutBack services = KeepValue(g_UiPictureServices);
    g_UiPictureServices.refreshNewGameList = [] { return g_NewGameList.GetCount(); };
    RefreshNewGameList();
    EXPECT_EQ(g_nNewGameListHeight, 5 * 128);
    const auto shownGames = [&] {
        std::vector<std::string> games;
        for (const UiTextCall& t : RecordedTexts())
            if (t.text.rfind("Game ", 0) == 0) games.push_back(t.text);
        return games;
    };
    const PutBack statistics = KeepValue(g_CityStatistics);
    g_CityStatistics.population = 123456;
    g_UiParts[SCROLL_NEW_GAMES].m_iScroll = 0;
    Draw(90, 20, 20);
    EXPECT_EQ(shownGames(), (std::vector<std::string>{"Game 0", "Game 1", "Game 2"}));
    // Below the list: the city's population.
    EXPECT_TRUE(std::any_of(RecordedTexts().begin(), RecordedTexts().end(),
                            [](const UiTextCall& t) { return t.text == " 123456"; }));
    g_UiParts[SCROLL_NEW_GAMES].m_iScroll = 10000;  // clamps to 5 x 128 - 384
    Draw(90, 20, 20);
    EXPECT_EQ(g_UiParts[SCROLL_NEW_GAMES].m_iScroll, 5 * 128 - 384);
    EXPECT_EQ(shownGames(), (std::vector<std::string>{"Game 2", "Game 3", "Game 4"}));
    // An empty list still keeps four rows: the scroll clamps to 4 x 128 - 384.
    g_NewGameList.Clear();
    RefreshNewGameList();
    EXPECT_EQ(g_iNewGameListRows, 4);
    EXPECT_EQ(g_nNewGameListHeight, 4 * 128);
    Draw(90, 20, 20);
    EXPECT_TRUE(shownGames().empty());
    EXPECT_EQ(g_UiParts[SCROLL_NEW_GAMES].m_iScroll, 4 * 128 - 384);
}

// A figure drawn as a row of texts ("-" or money in digit groups); INT64_MIN
// for a row with no digits.
int64_t Figure(const std::string& text)
{
    std::string digits;
    bool negative = false;
    for (char c : text) {
        if (c == '-') negative = true;
        if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.empty()) return INT64_MIN;
    return negative ? -std::stoll(digits) : std::stoll(digits);
}

// The windows that read the world: a small world installed with flat land at
// ground level 2, the pointer over cell (pickX, pickY) (none while pickX is
// negative), and the windows' selections restored afterwards.
class WorldWindowsTest : public FullWindowsTest {
protected:
    void SetUp() override
    {
        FullWindowsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(world.Install());
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) world.land->m_Grid.Cell(x, y)[LC_LEVEL] = 2;
        pickX = 100;
        pickY = 100;
        WorldViewLink& link = GetWorldViewLink();
        link.rotation = [] { return 0; };
        link.pickedCell = [](int* x, int* y) -> BOOL {
            *x = pickX;
            *y = pickY;
            return pickX >= 0 ? TRUE : FALSE;
        };
        savedCursor = g_WindowCursor;
        savedCalendar = g_Calendar;
        savedRate = g_EconomyRate;
        savedSearch = g_StructureSearch;
        std::memcpy(savedItems, g_ItemTable, sizeof savedItems);
        ClearAllStructureRecords();
        // Button records start unlaid, whatever other tests left.
        std::memset(g_PieceVariantButtons, 0, sizeof g_PieceVariantButtons);
        std::memset(g_PieceVariantLists, 0, sizeof g_PieceVariantLists);
    }
    void TearDown() override
    {
        ClearRailPaletteSelection();
        ClearBuildPaletteSelection();
        g_iRailTab = g_iBuildTab = g_iMarketTab = 0;
        g_iAmountSelected = 0;
        g_iTrainShopSortMode = TRAIN_ROSTER_BY_CATEGORY;
        g_TrainRosterCount = 0;
        g_TrainRosterPos.clear();
        g_iTopmostWindow = 0;
        GetEngineHooks().inputState = nullptr;
        g_WindowCursor = savedCursor;
        g_Calendar = savedCalendar;
        g_EconomyRate = savedRate;
        g_StructureSearch = savedSearch;
        std::memcpy(g_ItemTable, savedItems, sizeof savedItems);
        ClearAllStructureRecords();
        std::memset(g_PieceVariantButtons, 0, sizeof g_PieceVariantButtons);
        std::memset(g_PieceVariantLists, 0, sizeof g_PieceVariantLists);
        world.Restore();
        FullWindowsTest::TearDown();
    }
    void ClearDrawnButtons()
    {
        for (int part = 516; part <= 592; ++part) {
            g_UiParts[part].m_cDrawn = 0;
            g_UiParts[part].m_cState = 0;
        }
    }

    static inline int pickX = 100, pickY = 100;
    SmallWorld world;
    CursorRecord savedCursor{};
    CalendarRecord savedCalendar{};
    int32_t savedRate = 0;
    StructureSearchState savedSearch{};
    ItemRecord savedItems[ITEM_COUNT]{};
};

TEST_F(WorldWindowsTest, RailPaletteDrawsTheChosenPiecesVariantButtons)
{
    g_iLanguage = 1;
    g_iRailTab = 0;  // track: 11 items, straights (12 variants), curves (8), ...
    struct Case {
        int item, variant;
        int buttons, chosen;
        const char* count;
    } const cases[] = {
        {2, 3, 8, 3, "8 variants"},     // a curve, its fourth variant
        {0, 11, 12, 11, "12 variants"},  // a straight, its last variant
        {0, 40, 12, 11, "12 variants"},  // a variant past the count: the last one
        {0, -3, 12, 0, "12 variants"},
        {-1, 0, 0, -1, nullptr},        // nothing chosen
        {11, 0, 0, -1, nullptr},        // one past the tab's items: nothing
        {99, 0, 0, -1, nullptr},
    };
    for (const Case& c : cases) {
        g_iRailPaletteItem = c.item;
        g_iRailPaletteVariant = c.variant;
        ClearDrawnButtons();
        Draw(81, 40, 40);
        int drawn = 0;
        for (int part = 516; part <= 592; ++part) {
            const UiPart& p = g_UiParts[part];
            if (!p.m_cDrawn) continue;
            ++drawn;
            EXPECT_EQ(p.m_cState, part - 516 == c.chosen ? 1 : 0) << c.item << " part " << part;
            // Inside the window, and clear of the next button.
            EXPECT_GE(p.m_iLeft, 40);
            EXPECT_LT(p.m_iRight, 40 + 464);
            EXPECT_LT(p.m_iBottom, 40 + 300) << "above the cost lines";
            const UiPart& next = g_UiParts[part + 1];
            if (next.m_cDrawn) {
                EXPECT_TRUE(next.m_iLeft > p.m_iRight || next.m_iTop > p.m_iBottom) << part;
            }
        }
        EXPECT_EQ(drawn, c.buttons) << c.item;
        EXPECT_EQ(c.count != nullptr, Drew(c.count ? c.count : "variants")) << c.item;
        if (!c.count) {
            // No figures for nothing chosen.
            EXPECT_EQ(Figure(RowText(240, 470, 40 + 302, 40 + 302)), INT64_MIN) << c.item;
            EXPECT_EQ(Figure(RowText(240, 470, 40 + 370, 40 + 370)), INT64_MIN) << c.item;
        }
    }
}

TEST_F(WorldWindowsTest, RailPaletteLandPriceIsThatOfTheCursorCell)
{
    // A straight at its fourth variant, priced by that variant's row.
    g_iRailTab = 0;
    g_iRailPaletteItem = 0;
    g_iRailPaletteVariant = 3;
    const int64_t p = GetStructurePrice(45, 3);
    ASSERT_GT(p, 0);
    world.land->m_Grid.Cell(30, 40)[LC_LEVEL] = 3;
    world.land->m_Grid.Cell(31, 40)[LC_LEVEL] = 2;
    world.land->m_Grid.Cell(32, 40)[LC_LEVEL] = 4;
    struct Case {
        int x, levelSetting;
        int64_t factor;
    } const cases[] = {
        {30, 3, 1},                      // at the ground
        {31, 3, 6},                      // one level above it
        {32, 3, 16},                     // one level below it
        {31, CURSOR_FOLLOW_GROUND, 1},   // the cursor follows the ground
        {32, CURSOR_FOLLOW_GROUND, 1},
    };
    const int landRow = 40 + 334, totalRow = 40 + 370;
    for (const Case& c : cases) {
        pickX = c.x;
        pickY = 40;
        g_WindowCursor.levelSetting = c.levelSetting;
        Draw(81, 40, 40);
        EXPECT_EQ(Figure(RowText(240, 470, landRow, landRow)), p * c.factor) << c.x << " " << c.levelSetting;
        int64_t sum = 0;
        for (int row : {302, 318, 334, 350}) sum += Figure(RowText(240, 470, 40 + row, 40 + row));
        EXPECT_EQ(Figure(RowText(240, 470, totalRow, totalRow)), sum) << c.x;
    }
    // The pointer over no cell: no land price, no total.
    pickX = -1;
    Draw(81, 40, 40);
    EXPECT_EQ(Figure(RowText(240, 470, landRow, landRow)), INT64_MIN);
    EXPECT_EQ(Figure(RowText(240, 470, totalRow, totalRow)), INT64_MIN);
    EXPECT_NE(Figure(RowText(240, 470, 40 + 302, 40 + 302)), INT64_MIN) << "the construction price stands";
}

TEST_F(WorldWindowsTest, BuildPaletteEstimatesClearingTheCursorCell)
{
    g_iBuildTab = 0;
    g_iBuildPaletteItem = 1;  // an apartment house
    const int clearingRow = 40 + 280;
    // An empty cell costs nothing to clear; a house of someone else's costs
    // its removal and land, less the refund.
    pickX = 60;
    pickY = 60;
    Draw(82, 40, 40);
    EXPECT_EQ(Figure(RowText(300, 520, clearingRow, clearingRow)), 0);
    BYTE* cell = world.map->Cell(2, 60, 60);
    cell[0] = 11;
    cell[1] = 0;
    Draw(82, 40, 40);
    const int64_t shown = Figure(RowText(300, 520, clearingRow, clearingRow));
    EXPECT_GT(shown, 0);
    // The estimate of placing the chosen house (code 11, subtype 1) facing
    // the default way at the cursor cell and its ground level, made here.
    EstimateObjectAreaCost(0, 11, 1, 1, 60, 60, world.land->m_Grid.Cell(60, 60)[LC_LEVEL]);
    EXPECT_EQ(shown, g_EstimateResult.total);
    pickX = -1;
    Draw(82, 40, 40);
    EXPECT_EQ(Figure(RowText(300, 520, clearingRow, clearingRow)), INT64_MIN);
    g_iBuildPaletteItem = -1;
    pickX = 60;
    Draw(82, 40, 40);
    EXPECT_EQ(Figure(RowText(300, 520, 40 + 240, 40 + 240)), INT64_MIN) << "nothing chosen: no price";
}

TEST_F(WorldWindowsTest, MarketListsStructuresByNameAndPricesLoansAtTheRate)
{
    // The real-estate tab: two listed buildings with their names and blocks.
    auto item = [](int index, int code, int subtype, const char* name) {
        ItemRecord& r = g_ItemTable[index];
        std::memset(&r, 0, sizeof r);
        r.code = int16_t(code);
        r.subtype = int16_t(subtype);
        std::strncpy(r.nameE, name, sizeof r.nameE - 1);
        std::strncpy(r.nameJ, name, sizeof r.nameJ - 1);
    };
    item(0, 11, 0, "House 1");
    item(1, 12, 1, "Villa B");
    SetStructureRecord(10, 10, 11, 0, 0, 2, 85000000);
    SetStructureRecord(40, 70, 12, 1, 0, 2, 190000000);
    std::memset(&g_StructureSearch, 0, sizeof g_StructureSearch);
    g_StructureSearch.entries[0] = {1, 10, 10, 0};
    g_StructureSearch.entries[1] = {1, 40, 70, 0};
    g_StructureSearch.count = 2;
    g_iMarketTab = 2;
    g_iLanguage = 1;
    Draw(83, 20, 20);
    const int left = 20 + 30;
    EXPECT_EQ(TextsAt(left, left, 80, 80), std::vector<std::string>{"House 1"});
    EXPECT_EQ(TextsAt(left + 220, left + 220, 80, 80), std::vector<std::string>{"A1"});
    EXPECT_EQ(TextsAt(left, left, 98, 98), std::vector<std::string>{"Villa B"});
    EXPECT_EQ(TextsAt(left + 220, left + 220, 98, 98), std::vector<std::string>{"B3"});

    // The bank tab: a loan of the chosen amount over each term at a rate of
    // 6.00 %; a choice outside the picker's ten amounts takes the first.
    g_iLanguage = 0;
    g_iMarketTab = 1;
    g_EconomyRate = 600;
    struct Case {
        int chosen;
        int64_t amount;
    } const cases[] = {{3, 100000000}, {9, 2000000000}, {10, 10000000}, {-1, 10000000}, {1 << 30, 10000000}};
    const int years[] = {1, 2, 3, 5, 10};
    for (const Case& c : cases) {
        g_iAmountSelected = c.chosen;
        Draw(83, 20, 20);
        EXPECT_EQ(Figure(RowText(20 + 560, 20 + 725, 20 + 62, 20 + 62)), c.amount) << c.chosen;
        for (int k = 0; k < 5; ++k) {
            const int row = 20 + 106 + k * 20;
            const int64_t interest = c.amount * 6 * years[k] / 100;
            EXPECT_EQ(Figure(RowText(20 + 520, 20 + 625, row, row)), interest) << c.chosen << " " << years[k];
            EXPECT_EQ(Figure(RowText(20 + 630, 20 + 725, row, row)), c.amount + interest) << c.chosen;
        }
    }
}

TEST_F(WorldWindowsTest, ShopListsTheRosterAndItsHeadsSortIt)
{
    g_iLanguage = 1;
    const auto listed = [&] { return TextsAt(70, 70, 60, 300); };
    const std::vector<std::string> byCategory{"Local", "User A", "Express", "User B, a name longer than its 3",
                                              "Freight"};
    const std::vector<std::string> bySpeed{"Freight", "User A", "Local", "User B, a name longer than its 3",
                                           "Express"};
    const std::vector<std::string> byCompany{"Local", "Freight", "Express", "User A",
                                             "User B, a name longer than its 3"};
    SortTrainTypeRoster(TRAIN_ROSTER_BY_CATEGORY);
    Draw(86, 10, 10);
    EXPECT_EQ(listed(), byCategory) << "roster order, not catalogue order";

    // Clicks on the heads (y 46) sort the roster; a click elsewhere, on a
    // head that does not sort or while another window is on top does not.
    static DXInputState input;
    GetEngineHooks().inputState = []() -> const DXInputState* { return &input; };
    struct Case {
        int topmost, clickX, clickY;
        std::vector<std::string> order;
        int mode;
    } const cases[] = {
        {86, 10 + 240, 50, bySpeed, TRAIN_ROSTER_BY_SPEED},
        {86, 10 + 310, 50, byCompany, TRAIN_ROSTER_BY_COMPANY},
        {86, 10 + 420, 50, byCompany, TRAIN_ROSTER_BY_COMPANY},  // "Cars" does not sort
        {86, 10 + 80, 90, byCompany, TRAIN_ROSTER_BY_COMPANY},   // a row, not a head
        {80, 10 + 80, 50, byCompany, TRAIN_ROSTER_BY_COMPANY},   // the roster is on top
        {86, 10 + 80, 50, byCategory, TRAIN_ROSTER_BY_CATEGORY},
    };
    for (const Case& c : cases) {
        g_iTopmostWindow = c.topmost;
        input.m_Mouse.rgbButtons[0] = 0x80;
        input.m_PrevMouse.rgbButtons[0] = 0;
        input.m_ptCursorClient = POINT{c.clickX, c.clickY};
        Draw(86, 10, 10);
        // What was drawn after the click is the sorted list.
        EXPECT_EQ(listed(), c.order) << c.clickX << "," << c.clickY;
        EXPECT_EQ(g_iTrainShopSortMode, c.mode) << c.clickX;
    }
    // A held button is no new click.
    input.m_PrevMouse.rgbButtons[0] = 0x80;
    input.m_ptCursorClient = POINT{10 + 240, 50};
    Draw(86, 10, 10);
    EXPECT_EQ(listed(), byCategory);
    SortTrainShopByColumn(7);
    EXPECT_EQ(g_iTrainShopSortMode, TRAIN_ROSTER_BY_CATEGORY) << "no such column";
}

TEST_F(WorldWindowsTest, PointSetupShowsBranchForTheMinutesOfTheCurrentHour)
{
    ASSERT_TRUE(AddPointRecord(world.points.get(), 50, 60, 2, 1));
    PointRecord* point = FindPointRecord(world.points.get(), 50, 60, 2);
    ASSERT_NE(point, nullptr);
    SetPointMinutes(7, 0, point, 30, 1);   // slot 0 at 7:30
    SetPointMinutes(9, 1, point, 0, 1);    // slot 1 at 9:00
    SetPointMinutes(23, 2, point, 59, 1);  // slot 2 at 23:59
    pickX = 50;
    pickY = 60;
    g_iLanguage = 1;
    g_UiParts[SCROLL_POINT_TRAINS].m_iScroll = 0;
    struct Case {
        int hour;
        std::vector<std::string> settings;  // slots 0, 1, 2
    } const cases[] = {
        {7, {"Branch", "Straight", "Straight"}},
        {9, {"Straight", "Branch", "Straight"}},
        {23, {"Straight", "Straight", "Branch"}},
        {8, {"Straight", "Straight", "Straight"}},
    };
    for (const Case& c : cases) {
        g_Calendar.hour = c.hour;
        Draw(76, 100, 100);
        std::vector<std::string> settings;
        for (int row = 0; row < 3; ++row) {
            const std::vector<std::string> t = TextsAt(160, 160, 100 + 24 + row * 17 + 3, 100 + 24 + row * 17 + 3);
            settings.push_back(t.empty() ? "" : t[0]);
        }
        EXPECT_EQ(settings, c.settings) << c.hour;
    }
}

// The windows over a world that holds a train of each state, a station, a
// track point and a listed building (made the current world over the small
// one), drawn at (40, 40) with the English labels.
class StockedWindowsTest : public WorldWindowsTest {
protected:
    void SetUp() override
    {
        WorldWindowsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(stocked.Install());
        g_WindowCursor.levelSetting = StockedWorld::kLayer;
        g_iLanguage = 1;
    }
    void TearDown() override
    {
        g_iShopTrainType = 0;
        g_iStationChoiceColumn = 0;
        stocked.Restore();
        WorldWindowsTest::TearDown();
    }

    StockedWorld stocked;
};

// What a place of a window shows: a text, a figure, or nothing.
constexpr int64_t kAnyFigure = INT64_MAX;
constexpr int64_t kNotAFigure = INT64_MIN;
struct Shown {
    int x0, x1, y;       // from the window's corner; texts anchored in x0..x1 on row y
    std::string text;    // the joined texts ("" for nothing), unless a figure is wanted
    int64_t figure = kNotAFigure;  // kAnyFigure for some figure whose value this test does not fix
};

TEST_F(StockedWindowsTest, DashesStandOnlyWhereAWindowHasNoValue)
{
    using W = StockedWorld;
    struct Scene {
        const char* what;
        int id;
        int cursorX, cursorY;  // -1: the pointer over no cell
        std::vector<Shown> places;
        int chosen = -1;  // the roster's slot, the palettes' item or the shop's type
        bool stationSetupOpen = false;
        bool listed = true;  // the building is on the sale list, the types on the shop's
    };
    // The train window: load, load factor, and the day's sales and cost.
    const auto trainFigures = [](Shown load, Shown factor, Shown sales, Shown cost) {
        load.x0 = factor.x0 = 60;
        load.x1 = factor.x1 = 101;
        sales.x0 = cost.x0 = 110;
        sales.x1 = cost.x1 = 203;
        load.y = sales.y = 4;
        factor.y = cost.y = 19;
        return std::vector<Shown>{load, factor, sales, cost};
    };
    const Shown dash{0, 0, 0, "-"}, nothing{0, 0, 0, ""};
    // The day's sales and cost of the running train as the English labels
    // show money, in hundreds.
    const int64_t kSales = 56789, kCost = 1200;
    const auto figure = [](int64_t v) { return Shown{0, 0, 0, "", v}; };
    // The roster's detail lines of the chosen slot, below its six rows of badges.
    constexpr int top = 34 + TRAIN_ROSTER_VISIBLE_ROWS * 34 + 6;
    const auto roster = [](const char* title, const char* cars, const char* capacity, const char* load,
                           Shown sales, Shown cost) {
        sales.x0 = cost.x0 = 130;
        sales.x1 = cost.x1 = 250;
        sales.y = top + 84;
        cost.y = top + 100;
        return std::vector<Shown>{{60, 60, top, title},
                                  {116, 116, top + 36, cars},
                                  {116, 116, top + 52, capacity},
                                  {116, 116, top + 68, load},
                                  sales,
                                  cost};
    };
    // The property window: owner, name, sales, profit, value, position.
    const auto property = [](const char* owner, const char* name, Shown sales, Shown profit, Shown value,
                             const char* position) {
        sales.x0 = value.x0 = 60;
        sales.x1 = value.x1 = 124;
        profit.x0 = 180;
        profit.x1 = 250;
        sales.y = profit.y = 38;
        value.y = 54;
        return std::vector<Shown>{{20, 20, 22, owner}, {110, 110, 22, name}, sales, profit, value,
                                  {8, 8, 74, position}};
    };
    // The point setup's twelve train rows: the slot that branches at this
    // hour and the others straight on, or "-" in every row.
    const auto pointRows = [](bool present) {
        std::vector<Shown> rows;
        for (int row = 0; row < 12; ++row)
            rows.push_back({60, 60, 24 + row * 17 + 3,
                            !present ? "-" : row == W::kPointBranchSlot ? "Branch" : "Straight"});
        return rows;
    };
    // The station setup: the name, then per train row and track the stop
    // ("P") and wait ("H") marks, "-" where the train does not stop or
    // wait; with no station one "-" per row. The world keeps one set of
    // wait conditions for all tracks, so the train waits on each.
    const auto stationRows = [](bool present) {
        std::vector<Shown> rows{{8, 8, 22, present ? W::kStationName : "-"}};
        for (int row = 0; row < 12; ++row) {
            const int y = 50 + row * 17 + 3;
            for (int t = 0; t < W::kStationTracks; ++t) {
                const int cx = 70 + t * 46;
                const bool mine = present && row == W::kRunningSlot;
                rows.push_back({cx + 8, cx + 8, y, !present && t > 0 ? "" : mine && t == 0 ? "P" : "-"});
                rows.push_back({cx + 26, cx + 26, y, !present ? "" : mine ? "H" : "-"});
            }
        }
        return rows;
    };
    // The palettes' cost lines: the rail palette's construction, surcharge,
    // land, clearing and total; the building palette's price, removal,
    // clearing and total.
    const auto costs = [](int x0, int x1, std::vector<int> rows, int known) {
        std::vector<Shown> lines;
        for (size_t k = 0; k < rows.size(); ++k)
            lines.push_back(int(k) < known ? Shown{x0, x1, rows[k], "", kAnyFigure} : Shown{x0, x1, rows[k], "-"});
        return lines;
    };
    const auto railCosts = [&](int known) { return costs(240, 420, {302, 318, 334, 350, 370}, known); };
    const auto buildCosts = [&](int known) { return costs(300, 460, {240, 260, 280, 304}, known); };
    // The shop: the first row of its list, then the chosen type's kind,
    // company, class and the capacity of its longest formation.
    constexpr int shopBottom = 52 + TRAIN_TYPE_VISIBLE_ROWS * 22 + 6;
    const auto shop = [](const char* first, const char* kind, const char* company, const char* kindClass,
                         const char* capacity) {
        return std::vector<Shown>{{60, 60, 56, first},
                                  {210, 210, shopBottom + 30, kind},
                                  {210, 210, shopBottom + 46, company},
                                  {400, 400, shopBottom + 30, kindClass},
                                  {520, 520, shopBottom + 46, capacity}};
    };
    const auto workKinds = [](bool available) {
        std::vector<Shown> rows;
        const char* kinds[] = {"No Work", "Load", "Unload", "Load & Unload"};
        for (int row = 0; row < 4; ++row) rows.push_back({55, 55, 2 + row * 18 + 4, available ? kinds[row] : "-"});
        return rows;
    };
    const Scene scenes[] = {
        {"a running train", 2 + W::kRunningSlot, -1, -1,
         trainFigures(figure(W::kLoad), figure(75), figure(kSales), figure(kCost))},
        {"a parked train", 2 + W::kParkedSlot, -1, -1, trainFigures(dash, dash, dash, dash)},
        {"a free slot", 2 + W::kFreeSlot, -1, -1, trainFigures(nothing, nothing, nothing, nothing)},
        {"a train of a type no catalogue holds", 2 + W::kUnknownTypeSlot, -1, -1,
         trainFigures(figure(30), dash, figure(0), figure(0))},
        {"the roster on a running train", 80, -1, -1,
         roster("Local", "4", "160", "120", figure(kSales), figure(kCost)), W::kRunningSlot},
        {"the roster on a parked train", 80, -1, -1, roster("Local", "4", "160", "-", dash, dash), W::kParkedSlot},
        {"the roster on a free slot", 80, -1, -1, roster("-", "", "", "", nothing, nothing), W::kFreeSlot},
        {"the property of a building", 75, W::kBuildingX, W::kBuildingY,
         property("Other Company", W::kBuildingName, figure(kAnyFigure), figure(kAnyFigure), figure(kAnyFigure),
                  "A1 (020,030)")},
        {"the property of an empty cell", 75, 100, 100, property("-", "-", dash, dash, dash, "D4 (100,100)")},
        {"the property of no cell", 75, -1, -1, property("-", "-", dash, dash, dash, "-")},
        {"a track point", 76, W::kPointX, W::kPointY, pointRows(true)},
        {"no track point", 76, 100, 100, pointRows(false)},
        {"a station", 77, W::kStationX, W::kStationY, stationRows(true)},
        {"no station", 77, 100, 100, stationRows(false)},
        {"the work kinds beside an open station setup", 96, -1, -1, workKinds(true), 0, true},
        {"the work kinds with the station setup closed", 96, -1, -1, workKinds(false)},
        {"a building for sale", 83, -1, -1, {{30, 30, 60, W::kBuildingName}, {250, 250, 60, "A1"}}},
        {"no building for sale", 83, -1, -1, {{30, 30, 60, "-"}, {250, 250, 60, ""}}, -1, false, false},
        {"a straight priced on a cell", 81, 100, 100, railCosts(5), 0},
        {"a straight with the pointer over no cell", 81, -1, -1, railCosts(2), 0},
        {"no rail piece chosen", 81, 100, 100, railCosts(0)},
        {"a house priced on a cell", 82, 100, 100, buildCosts(4), 1},
        {"a house with the pointer over no cell", 82, -1, -1, buildCosts(2), 1},
        {"no building chosen", 82, 100, 100, buildCosts(0)},
        {"a listed, chosen train type", 86, -1, -1, shop("Local", "Commuter", "City Line", "Passenger", "240"), 0},
        {"no train types and none chosen", 86, -1, -1, shop("-", "-", "-", "-", "-"), -1, false, false},
    };
    const int x = 40, y = 40;
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.what);
        pickX = s.cursorX;
        pickY = s.cursorY;
        g_Calendar.hour = W::kPointBranchHour;
        g_UiParts[SCROLL_POINT_TRAINS].m_iScroll = 0;
        g_UiParts[SCROLL_STATION_TRAINS].m_iScroll = 0;
        g_UiParts[SCROLL_TRAIN_ROSTER].m_iScroll = 0;
        g_UiParts[SCROLL_ESTATE_LIST].m_iScroll = 0;
        g_WindowTable[80].m_iSelected = s.chosen;
        g_iRailPaletteItem = g_iBuildPaletteItem = g_iShopTrainType = s.chosen;
        g_iRailPaletteVariant = 3;
        g_iRailTab = g_iBuildTab = 0;
        if (s.listed)
            SortTrainTypeRoster(TRAIN_ROSTER_BY_CATEGORY);
        else
            g_TrainRosterCount = 0;
        g_WindowTable[77].m_iOpen = s.stationSetupOpen ? 1 : 0;
        g_iStationChoiceColumn = 1;
        g_iMarketTab = 2;
        g_StructureSearch.count = s.listed ? 1 : 0;
        g_WindowTable[s.id].m_iHeight = std::max(g_WindowTable[s.id].m_iHeight, 34);
        Draw(s.id, x, y);
        for (const Shown& p : s.places) {
            const std::string row = RowText(x + p.x0, x + p.x1, y + p.y, y + p.y);
            if (p.figure == kAnyFigure)
                EXPECT_TRUE(row != "-" && Figure(row) != INT64_MIN) << p.x0 << "," << p.y << ": " << row;
            else if (p.figure != kNotAFigure)
                EXPECT_EQ(Figure(row), p.figure) << p.x0 << "," << p.y << ": " << row;
            else
                EXPECT_EQ(row, p.text) << p.x0 << "," << p.y;
        }
        // No "-" anywhere else: each stands in a place that has no value.
        for (const UiTextCall& t : RecordedTexts()) {
            if (t.text != "-") continue;
            const bool placed = std::any_of(s.places.begin(), s.places.end(), [&](const Shown& p) {
                return p.text == "-" && t.y == y + p.y && t.x >= x + p.x0 && t.x <= x + p.x1;
            });
            EXPECT_TRUE(placed) << "a \"-\" at " << t.x - x << "," << t.y - y;
        }
    }
}

TEST_F(FullWindowsTest, EveryFullGameWindowDrawsWithoutAWorld)
{
    // No world objects at all: the windows with a title bar draw their frame
    // (the title in the framed or the plain bar's place, and the window's
    // box part); the pickers and pop-ups draw without one. Where each "-"
    // stands is checked against a world that holds what the windows list.
    const PutBack noTrains = SetForScope(g_TrainManager, nullptr);
    const PutBack noShopType = SetForScope(g_iShopTrainType, -1);
    struct Case {
        int id;
        bool titled;
    };
    const Case cases[] = {
        {75, true},   {76, true},   {77, true},   {78, true},   {79, true},   {80, true},   {81, true},
        {82, true},   {83, true},   {84, true},   {85, true},   {86, true},   {87, true},   {88, true},
        {89, true},   {90, true},   {91, true},   {94, false},  {95, false},  {96, false},  {97, false},
        {98, false},  {99, false},  {100, false}, {101, false}, {103, false}, {108, false},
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
        bool titled = false;
        for (const UiTextCall& t : RecordedTexts())
            titled = titled || (!title.empty() && t.text == title && t.x == titleX && t.y == titleY);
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
