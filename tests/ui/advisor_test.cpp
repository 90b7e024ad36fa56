// The advisor and notice queues: repeat kinds, the cool-down, the dropped
// head, the message pause, and values read back from a saved game.
#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_manager.h"
#include "ui_test_support.h"

namespace {

// These tests drive the advisor through its global state. PostAdvisorMessage puts a request in the
// queue, ShowNextAdvisorMessage moves its head into window 104 and g_AdvisorShown, and
// TickAdvisorCooldowns runs down the times that hold back a repeat. The fixture's sound observer
// records each UI sound in g_Heard, so a test can count what was played. Queues and cool-downs
// outlive a test, so the fixture clears them before and after each one.
struct UiSound {
    int id;
    float volume;
};
std::vector<UiSound> g_Heard;

class AdvisorTest : public UiTablesTest {
protected:
    void SetUp() override
    {
        UiTablesTest::SetUp();
        saved = GetWindowControlHooks();
        // The hooks are copied first, then emptied, so opening and closing windows here reaches no
        // handler left by other code; TearDown puts the copy back.
        GetWindowControlHooks() = WindowControlHooks{};
        savedObservers = GetSoundRequestObservers();
        g_Heard.clear();
        GetSoundRequestObservers().uiSound = [](int id, float volume) { g_Heard.push_back({id, volume}); };
        ClearAdvisorState();
    }
    void TearDown() override
    {
        // Cool-downs and queued messages would hold back the next test's
        // posts.
        ClearAdvisorState();
        GetWindowControlHooks() = saved;
        GetSoundRequestObservers() = savedObservers;
        UiTablesTest::TearDown();
    }
    // Emptying the queue does not end a cool-down, so the cool-downs need their own reset.
    static void ClearAdvisorState()
    {
        ClearAdvisorQueue();
        ClearNoticeQueue();
        ResetAdvisorCooldowns();
    }
    WindowControlHooks saved;
    SoundRequestObservers savedObservers;
};

TEST_F(AdvisorTest, TheTableHoldsItsTextsAndRepeatKinds)
{
    EXPECT_EQ(CountAdvisorTexts(), 114);
    // "株式相場が暴落しました。" with picture 0.
    const AdvisorMessage* crash = GetAdvisorMessage(5, 7);
    ASSERT_NE(crash, nullptr);
    EXPECT_STREQ(crash->text[0], "\x8a\x94\x8e\xae\x91\x8a\x8f\xea\x82\xaa\x96\\\x97\x8e\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42");
    EXPECT_EQ(crash->picture, 0);
    EXPECT_STREQ(crash->text[1], "");
    // Repeat 2 is the kind that may return after a cool-down, as (7,10) does below; repeat 1 shows
    // once until a reset, as (6,10) does. Repeat 0 keeps no cool-down.
    struct Kind {
        int row, column, repeat;
    } kinds[] = {{4, 10, 1}, {5, 10, 1}, {6, 10, 1}, {7, 10, 2}, {0, 1, 0}, {2, 9, 0}, {3, 15, 0}};
    for (const Kind& k : kinds)
        EXPECT_EQ(GetAdvisorMessage(k.row, k.column)->repeat, k.repeat) << k.row << "," << k.column;
    for (int row = 0; row < ADVISOR_ROWS; ++row)
        EXPECT_STREQ(GetAdvisorMessage(row, 0)->text[0], "") << row;
    EXPECT_EQ(GetAdvisorMessage(8, 0), nullptr);
    EXPECT_EQ(GetAdvisorMessage(0, 40), nullptr);
    EXPECT_EQ(GetAdvisorMessage(-1, 3), nullptr);
}

TEST_F(AdvisorTest, ASecondPostReplacesTheFirst)
{
    PostAdvisorMessage(0, 1, 7000);
    // The newer request overwrites the waiting one in slot 0 instead of queuing behind it in slot
    // 1.
    PostAdvisorMessage(5, 3, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 1);
    EXPECT_EQ(g_AdvisorQueue.slot[0].row, 5);
    EXPECT_EQ(g_AdvisorQueue.slot[0].column, 3);
    EXPECT_EQ(g_AdvisorQueue.slot[1].active, 0);
    ShowNextAdvisorMessage(nullptr);
    EXPECT_EQ(g_WindowTable[104].m_iOpen, 1);
    EXPECT_EQ(g_AdvisorShown.row, 5);
    EXPECT_EQ(g_AdvisorShown.column, 3);
    EXPECT_EQ(g_AdvisorShown.picture, 1);
    EXPECT_EQ(g_WindowTable[104].m_iSlideY, 768);
    EXPECT_EQ(g_WindowTable[104].m_iAutoCloseMs, 7000);
    // Showing a message uses up its request, so the same one cannot show twice.
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
}

TEST_F(AdvisorTest, PopMovesRequestsButLeavesTheTimes)
{
    g_AdvisorQueue.slot[0] = AdvisorRequest{1, 0, 1, 100};
    g_AdvisorQueue.slot[1] = AdvisorRequest{1, 2, 6, 200};
    g_AdvisorQueue.slot[9] = AdvisorRequest{1, 7, 10, 900};
    PopAdvisorMessage();
    EXPECT_EQ(g_AdvisorQueue.slot[0].row, 2);
    EXPECT_EQ(g_AdvisorQueue.slot[0].column, 6);
    // Row and column moved down from slot 1, but its time of 200 did not: slot 0 keeps its own
    // 100.
    EXPECT_EQ(g_AdvisorQueue.slot[0].displayMs, 100);
    EXPECT_EQ(g_AdvisorQueue.slot[8].row, 7);
    EXPECT_EQ(g_AdvisorQueue.slot[9].active, 0);
    // The emptied last slot loses only its active flag; its old time of 900 stays, so a time means
    // nothing unless the slot is active.
    EXPECT_EQ(g_AdvisorQueue.slot[9].displayMs, 900);
    ClearAdvisorQueue();
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    EXPECT_EQ(g_AdvisorQueue.slot[0].displayMs, 100);
}

TEST_F(AdvisorTest, CooldownKindShowsOncePerTenSeconds)
{
    PostAdvisorMessage(7, 10, 7000);
    EXPECT_EQ(g_AdvisorCooldown[7][10], 10000);
    ClearAdvisorQueue();
    PostAdvisorMessage(7, 10, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    // A tick takes 16 ms here: 624 ticks use 9984 of the 10000 and leave 16, so the next post is
    // still refused. The 625th tick reaches 0 and opens the way.
    for (int frame = 0; frame < 624; ++frame)
        TickAdvisorCooldowns();
    EXPECT_EQ(g_AdvisorCooldown[7][10], 16);
    PostAdvisorMessage(7, 10, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    TickAdvisorCooldowns();
    EXPECT_EQ(g_AdvisorCooldown[7][10], 0);
    PostAdvisorMessage(7, 10, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 1);
}

TEST_F(AdvisorTest, OnceKindWaitsForTheReset)
{
    PostAdvisorMessage(6, 10, 7000);
    ClearAdvisorQueue();
    // At 16 ms a tick this is 16 seconds, longer than the ten-second cool-down, so only the reset
    // can release this kind.
    for (int frame = 0; frame < 1000; ++frame)
        TickAdvisorCooldowns();
    PostAdvisorMessage(6, 10, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    ResetAdvisorCooldowns();
    PostAdvisorMessage(6, 10, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 1);
}

TEST_F(AdvisorTest, MessagesOffStartsNoCooldown)
{
    g_OptionBlock[59].value = 0;
    PostAdvisorMessage(7, 10, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    // A post refused by the option must leave no cool-down, or the message would stay blocked
    // after messages are turned on again.
    EXPECT_EQ(g_AdvisorCooldown[7][10], 0);
}

TEST_F(AdvisorTest, DisplayTimeZeroHoldsTheGameUntilClosed)
{
    PostAdvisorMessage(2, 9, 0);
    ShowNextAdvisorMessage(nullptr);
    EXPECT_EQ(g_bEventPause, 1);
    EXPECT_EQ(g_WindowTable[104].m_iAutoCloseMs, 0);
    // While the pause lasts, new posts are dropped, not kept for later; the same post succeeds
    // once window 104 is closed.
    PostAdvisorMessage(0, 2, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    SetWindowOpen(104, 0, nullptr);
    EXPECT_EQ(g_bEventPause, 0);
    PostAdvisorMessage(0, 2, 7000);
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 1);
}

TEST_F(AdvisorTest, AnOpenMessageWindowClosesBeforeTheNextShows)
{
    PostAdvisorMessage(0, 1, 7000);
    ShowNextAdvisorMessage(nullptr);
    PostAdvisorMessage(0, 6, 7000);
    // With the window still open, this call only closes it and leaves the request in slot 0; the
    // following call shows it.
    ShowNextAdvisorMessage(nullptr);
    EXPECT_EQ(g_WindowTable[104].m_iOpen, 0);
    EXPECT_EQ(g_AdvisorQueue.slot[0].column, 6);
    EXPECT_EQ(g_Heard.size(), 1u);  // closing is silent
    ShowNextAdvisorMessage(nullptr);
    EXPECT_EQ(g_WindowTable[104].m_iOpen, 1);
    EXPECT_EQ(g_AdvisorShown.column, 6);
    EXPECT_EQ(g_AdvisorShown.picture, 2);
    // Each message that shows sounds the advisor's chime, quietly.
    ASSERT_EQ(g_Heard.size(), 2u);
    for (const UiSound& s : g_Heard) {
        EXPECT_EQ(s.id, ADVISOR_SOUND);
        EXPECT_FLOAT_EQ(s.volume, 0.2f);
    }
}

TEST_F(AdvisorTest, PostsOutsideTheTableAreRefused)
{
    const int bad[][2] = {{8, 1}, {-1, 1}, {0, 40}, {3, -2}};
    for (const auto& b : bad) {
        PostAdvisorMessage(b[0], b[1], 7000);
        EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0) << b[0] << "," << b[1];
    }
}

TEST_F(AdvisorTest, SavedStateOutsideTheTablesIsCleared)
{
    g_AdvisorQueue.slot[0] = AdvisorRequest{1, 9, 3, 7000};
    g_AdvisorQueue.slot[1] = AdvisorRequest{1, 7, 10, 7000};
    // An active value of 5 is no valid flag, so this slot is cleared although its row and column
    // are in the table.
    g_AdvisorQueue.slot[2] = AdvisorRequest{5, 0, 1, 7000};
    g_AdvisorCooldown[7][10] = 99999;
    // For a show-once kind, 1 is a valid mark and must survive, or loading a game would let the
    // message show again.
    g_AdvisorCooldown[6][10] = 1;
    g_AdvisorCooldown[0][1] = 4;
    g_AdvisorShown = AdvisorShown{3, 7, 15, 0};
    SanitiseAdvisorState();
    EXPECT_EQ(g_AdvisorQueue.slot[0].active, 0);
    EXPECT_EQ(g_AdvisorQueue.slot[1].active, 1);
    EXPECT_EQ(g_AdvisorQueue.slot[2].active, 0);
    EXPECT_EQ(g_AdvisorCooldown[7][10], 0);
    EXPECT_EQ(g_AdvisorCooldown[6][10], 1);
    EXPECT_EQ(g_AdvisorCooldown[0][1], 0);
    EXPECT_EQ(g_AdvisorShown.row, 0);
    EXPECT_EQ(g_AdvisorShown.column, 0);
}

TEST_F(AdvisorTest, AFullNoticeQueueDropsTheOldest)
{
    for (int k = 0; k < ADVISOR_QUEUE_SLOTS; ++k)
        PostNotice(k, 10 + k, 20 + k);
    // The slots hold 0 to 9 when 99 arrives: 0 is dropped, the rest move down one, and 99 takes
    // slot 9.
    PostNotice(99, 98, 97);
    EXPECT_EQ(g_NoticeQueue.slot[0].a, 1);
    EXPECT_EQ(g_NoticeQueue.slot[8].a, 9);
    EXPECT_EQ(g_NoticeQueue.slot[9].active, 1);
    EXPECT_EQ(g_NoticeQueue.slot[9].a, 99);
    EXPECT_EQ(g_NoticeQueue.slot[9].c, 97);
    PopNotice();
    EXPECT_EQ(g_NoticeQueue.slot[0].a, 2);
    EXPECT_EQ(g_NoticeQueue.slot[9].active, 0);
    ClearNoticeQueue();
    EXPECT_EQ(g_NoticeQueue.slot[0].active, 0);
}

}  // namespace
