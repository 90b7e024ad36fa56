// The milestone cards (windows 106 and 109) driven frame by frame: the
// first frame that only prepares, the music and the rain pause, and the end
// that hands the screen back to the HUD with the game speed the card found.
#include <gtest/gtest.h>

#include <vector>

#include "core/bench_state.h"
#include "core/game_clock.h"
#include "mapview/sky_weather.h"
#include "sound/sound_manager.h"
#include "tests/ui/ui_test_support.h"
#include "ui/window_contents.h"
#include "ui/window_state.h"

namespace {

std::vector<int> g_Tunes;

class EventCardsTest : public UiTablesTest {
protected:
    SoundRequestObservers savedObservers;
    int32_t savedGauge = 0, savedSpeed = 0, savedPrecipPaused = 0;

    void SetUp() override
    {
        UiTablesTest::SetUp();
        RegisterWindowRoutines();
        savedObservers = GetSoundRequestObservers();
        GetSoundRequestObservers().music = [](int id, float) { g_Tunes.push_back(id); };
        GetSoundRequestObservers().uiSound = [](int, float) {};
        g_Tunes.clear();
        savedGauge = g_iSpeedGauge;
        savedSpeed = g_iGameSpeed;
        savedPrecipPaused = g_bPrecipPaused;
        g_bTitlePending = 0;
        g_iCardState = 0;
        g_nCardTimerMs = 0;
    }
    void TearDown() override
    {
        GetSoundRequestObservers() = savedObservers;
        g_iSpeedGauge = savedGauge;
        g_iGameSpeed = savedSpeed;
        g_bPrecipPaused = savedPrecipPaused;
        g_iCardState = 0;
        g_iEventKind = 0;
        g_nCardTimerMs = 0;
        g_bCardBgmStarted = 0;
        ResetOptionBlock();
        UiTablesTest::TearDown();
    }
};

TEST_F(EventCardsTest, ACardPlaysItsTuneOnceAndEndsOnTimeWithTheSpeedItFound)
{
    const struct {
        int window, kind, tune, endMs;
    } cases[] = {
        {106, 2, 172, 12350},
        {109, 4, 161, 136050},  // a second after the staff roll has left the screen
    };
    constexpr int kFrameMs = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        g_Tunes.clear();
        g_iEventKind = c.kind;
        g_iSpeedGauge = 40;
        g_iGameSpeed = 7200;
        g_bPrecipPaused = 0;
        SetWindowOpen(1, 1, nullptr);
        SetWindowOpen(c.window, 1, nullptr);

        // The first frame only prepares: the HUD goes, the game runs at the
        // reset speed, rain pauses, and the card's own time has not begun.
        g_iFrameMs = kFrameMs;
        DrawWindowContents(c.window, 0, 0, 255, 1.0f);
        EXPECT_EQ(g_iCardState, 1);
        EXPECT_EQ(g_nCardTimerMs, 0);
        EXPECT_FALSE(IsWindowOpen(1));
        EXPECT_EQ(g_iSpeedGauge, 10);
        EXPECT_EQ(g_bPrecipPaused, 1);
        EXPECT_TRUE(g_Tunes.empty());

        int precipResumedAt = -1, closedAt = -1;
        for (int frame = 0; frame < c.endMs / kFrameMs + 10 && closedAt < 0; ++frame) {
            const int t = static_cast<int>(g_nCardTimerMs);
            DrawWindowContents(c.window, 0, 0, 255, 1.0f);
            if (precipResumedAt < 0 && g_bPrecipPaused == 0)
                precipResumedAt = t;
            if (!IsWindowOpen(c.window))
                closedAt = t;
            else
                EXPECT_EQ(g_iSpeedGauge, 10) << "at " << t;
        }
        EXPECT_EQ(precipResumedAt, 3500);
        EXPECT_EQ(closedAt, c.endMs);
        ASSERT_EQ(g_Tunes.size(), 1u);
        EXPECT_EQ(g_Tunes[0], c.tune);
        EXPECT_TRUE(IsWindowOpen(1)) << "the HUD is back";
        EXPECT_EQ(g_iEventKind, 0);
        EXPECT_EQ(g_iCardState, 0);
        EXPECT_EQ(g_iSpeedGauge, 40);
        EXPECT_EQ(g_iGameSpeed, 7200);
        EXPECT_EQ(g_bPrecipPaused, 0);
        SetWindowOpen(1, 0, nullptr);
    }
}

TEST_F(EventCardsTest, WithoutAnimationsTheRainIsNotPaused)
{
    g_OptionBlock[UI_OPT_ANIMATIONS].value = 0;
    g_iEventKind = 1;
    g_bPrecipPaused = 0;
    SetWindowOpen(106, 1, nullptr);
    g_iFrameMs = 50;
    for (int frame = 0; frame < 5; ++frame) {
        DrawWindowContents(106, 0, 0, 255, 1.0f);
        EXPECT_EQ(g_bPrecipPaused, 0) << frame;
    }
    SetWindowOpen(106, 0, nullptr);
}

}  // namespace
