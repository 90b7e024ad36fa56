// The values the program holds before any of its code has run: read once
// every global of the program is made and before the first test, which
// might change them, runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bench_state.h"
#include "core/game_clock.h"
#include "graphics/ui_pictures.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

namespace {

struct StartValue {
    const char* name;
    int64_t value;
};

struct StartSnapshot : ::testing::Environment {
    std::vector<StartValue> values;
    // Before the first test; not while globals are still being made, when
    // one made in another file (the load path) may not exist yet.
    void SetUp() override
    {
        values = {
            {"game time ms", g_nGameTimeMs},
            {"calendar view year", g_CalendarViewDate.year},
            {"calendar view month", g_CalendarViewDate.month},
            {"calendar view day", g_CalendarViewDate.day},
            {"load path length", static_cast<int64_t>(g_strLoadPath.size())},
            {"new-game list rows", g_iNewGameListRows},
            {"new-game list height", g_nNewGameListHeight},
            {"part 215 y", BuiltInUiPart(215).m_iY},
            {"part 247 y", BuiltInUiPart(247).m_iY},
            {"camera zoom tenths (part 114)", BuiltInUiPart(114).m_iScroll},
            {"HUD button width", g_HudButtonW},
            {"HUD wide button width", g_HudButtonWideW},
        };
    }
};

// gtest owns and deletes the environment.
const StartSnapshot& g_Start =
    *static_cast<StartSnapshot*>(::testing::AddGlobalTestEnvironment(new StartSnapshot));

TEST(StartValues, AreThoseOfAFreshProgram)
{
    const StartValue want[] = {
        {"game time ms", 25200000},  // day 1, 7 o'clock
        {"calendar view year", 2004},
        {"calendar view month", 1},
        {"calendar view day", 1},
        {"load path length", 0},
        {"new-game list rows", 4},
        {"new-game list height", 512},
        {"part 215 y", 210},  // 12 rows of the point list
        {"part 247 y", 229},  // 12 rows of the station list
        {"camera zoom tenths (part 114)", 15},
        {"HUD button width", 256},
        {"HUD wide button width", 256},
    };
    ASSERT_EQ(g_Start.values.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_STREQ(g_Start.values[i].name, want[i].name);
        EXPECT_EQ(g_Start.values[i].value, want[i].value) << want[i].name;
    }
}

}  // namespace
