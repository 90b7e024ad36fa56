// The sound manager and its players: the shared ramps and tests, audibility,
// the speed factors, player fades by mask, and the keyed and music players'
// rules. The manager runs on the generated bank with a manually mixed device
// and the engine ticked by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "core/engine.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "mapview/map_view.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"
#include "tests/sound/sound_test_util.h"
#include "tests/support/put_back.h"

namespace {

TEST(SoundRamps, RampsClampAndTheStoppedClock)
{
    EXPECT_NEAR(SineRamp(0, 10, 2.5f), 0.1464466f, 1e-6f);
    EXPECT_NEAR(SineRamp(10, 0, 2.5f), 0.8535534f, 1e-6f);
    EXPECT_FLOAT_EQ(SineRamp(5, 5, -3), 1.0f);
    EXPECT_FLOAT_EQ(SineRamp(5, 5, 30), 1.0f);
    EXPECT_FLOAT_EQ(LinearRamp(1800, 48600, 25200), 0.5f);
    for (float a : {0.0f, 10.0f}) {
        const float b = 10.0f - a;
        EXPECT_FLOAT_EQ(SineRamp(a, b, a), 0.0f);
        EXPECT_FLOAT_EQ(SineRamp(a, b, b), 1.0f);
        EXPECT_FLOAT_EQ(LinearRamp(a, b, a), 0.0f);
        EXPECT_FLOAT_EQ(LinearRamp(a, b, b), 1.0f);
    }
    EXPECT_FLOAT_EQ(ClampUnit(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(ClampUnit(-0.2f), 0.0f);
    const int32_t speed = g_iGameSpeed;
    g_iGameSpeed = 179;
    EXPECT_TRUE(IsGameTimeStopped());
    g_iGameSpeed = 180;
    EXPECT_FALSE(IsGameTimeStopped());
    g_bGameTimeHeld = 1;
    EXPECT_TRUE(IsGameTimeStopped());
    g_bGameTimeHeld = 0;
    g_iGameSpeed = speed;
    EXPECT_EQ(GetFastVariantId(25), 83);
    EXPECT_EQ(GetFastVariantId(100), 100);
    EXPECT_EQ(GetNormalVariantId(138), 80);
    EXPECT_EQ(GetNormalVariantId(81), -1);
}

TEST(SoundListening, AudibilityFallsAlongACosineOutsideTheView)
{
    const RECT inner{0, 0, 1000, 600};
    const RECT outer{-800, -800, 1800, 1400};
    const struct {
        RECT source;
        float audibility;
    } cases[] = {
        {{500, 300, 510, 310}, 1.0f},     // inside
        {{990, 300, 1010, 310}, 1.0f},    // touching
        {{1400, 300, 1410, 310}, 0.5f},   // 400 to the right
        {{1800, 300, 1810, 310}, 0.0f},   // 800 to the right
        {{500, 300, 500, 310}, 0.0f},     // no width
        {{1200, 800, 1210, 810}, 0.8535534f},  // 200 right and 200 below
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GetAudibility(&c.source, &inner, &outer), c.audibility, 1e-5f)
            << c.source.left << "," << c.source.top;
}

TEST(SoundListening, SpeedFactorsFollowTheSpeedGauge)
{
    const int32_t gauge = g_iSpeedGauge;
    g_iSpeedGauge = 10;
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(GetSpeedVolume(0, i), 1.0f);
    EXPECT_FLOAT_EQ(GetSpeedFrequency(0, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(GetSpeedFrequency(0, 1, 1), 1.0f);
    g_iSpeedGauge = 90;
    EXPECT_FLOAT_EQ(GetSpeedVolume(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(GetSpeedVolume(0, 1), 0.4f);
    EXPECT_FLOAT_EQ(GetSpeedVolume(0, 2), 0.6f);
    EXPECT_FLOAT_EQ(GetSpeedFrequency(0, 1, 0), 2.0f);
    EXPECT_FLOAT_EQ(GetSpeedFrequency(0, 1, 1), 4.0f);
    g_iSpeedGauge = 0;
    EXPECT_FLOAT_EQ(GetSpeedFrequency(0, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(GetSpeedFrequency(0, 3, 0), 1.0f);  // no such column
    EXPECT_FLOAT_EQ(GetSpeedVolume(0, 5), 1.0f);
    g_iSpeedGauge = gauge;
}

// The manager made as the engine controller makes it, on a manual device.
class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sound.Start());
        manager = sound.manager;
    }
    void TearDown() override { sound.Stop(); }
    CBgmPlayer& Music() { return manager->m_BgmPlayer; }
    TestSoundManager sound;
    CSoundManager* manager = nullptr;
};

TEST_F(ManagerFixture, EveryPlayerSitsInItsSlotAndIsReady)
{
    const CSoundPlayer* expected[7] = {&manager->m_KeyedPlayer, &manager->m_AmbientPlayer, &manager->m_VehiclePlayer,
                                       &manager->m_NearestPlayer, &manager->m_StationPlayer,
                                       &manager->m_PositionalPlayer, &manager->m_BgmPlayer};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(manager->m_pPlayers[i], expected[i]) << i;
        EXPECT_TRUE(manager->m_pPlayers[i]->IsReady()) << i;
    }
}

// The listener is the part of the map page the main view shows: its scroll
// and size, unzoomed; it follows the scroll, not the viewport's place on
// the screen.
TEST_F(ManagerFixture, TheListenerFollowsTheViewsScroll)
{
    CMapView view;
    CMapView* savedView = g_MapView;
    g_MapView = &view;
    view.SetViewport(24, 40, 1000, 600);
    view.SetZoom(0.5f);
    view.SetScroll(2000, 1500);
    GetEngineHooks().controllerPhase = [] { return int32_t{5}; };
    GetEngineHooks().controllerZoom = [] { return 0.5f; };
    manager->Update();
    GetEngineHooks().controllerZoom = nullptr;
    g_MapView = savedView;
    const RECT& in = manager->m_rcListenInner;
    const RECT& out = manager->m_rcListenOuter;
    EXPECT_EQ(in.left, 4000);
    EXPECT_EQ(in.top, 3000);
    EXPECT_EQ(in.right, 6000);
    EXPECT_EQ(in.bottom, 4200);
    EXPECT_EQ(out.left, 3200);
    EXPECT_EQ(out.bottom, 5000);
}

TEST_F(ManagerFixture, FadesReachThePlayersOfTheirMaskAlongACosine)
{
    const uint32_t all = 0xFFFFFFFFu, world = 0x7e;
    manager->FadePlayers(1000, 0.0f, &world);
    EXPECT_EQ(manager->m_pFades[0], nullptr);  // the keyed player is not in it
    ASSERT_NE(manager->m_pFades[6], nullptr);
    g_iFrameMs = 100;
    for (int i = 0; i < 5; ++i)
        manager->ApplyFades();
    EXPECT_NEAR(Music().GetVolume(), 0.5f, 1e-5f);
    for (int i = 0; i < 5; ++i)
        manager->ApplyFades();
    EXPECT_FLOAT_EQ(Music().GetVolume(), 0.0f);
    EXPECT_EQ(manager->m_pFades[6], nullptr);
    // A fade of 0 ms sets at once and cancels a running fade; targets clamp.
    manager->FadePlayers(1000, 0.3f, &all);
    manager->FadePlayers(0, 1.5f, &all);
    EXPECT_EQ(manager->m_pFades[6], nullptr);
    EXPECT_FLOAT_EQ(Music().GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager->m_KeyedPlayer.GetVolume(), 1.0f);
    manager->FadePlayers(0, -1.0f, &all);
    EXPECT_FLOAT_EQ(manager->m_KeyedPlayer.GetVolume(), 0.0f);
    // With the music switched off the fade keeps its clock only.
    manager->FadePlayers(0, 1.0f, &all);
    manager->FadePlayers(200, 0.0f, &all);
    g_OptionBlock[OPTION_MUSIC].value = 0;
    manager->ApplyFades();
    EXPECT_FLOAT_EQ(Music().GetVolume(), 1.0f);
    EXPECT_EQ(manager->m_pFades[6]->elapsedMs, 100u);
}

// The loader thread sets the game speed and resets the game clock while it
// builds the world; the main thread's sound update meanwhile leaves the
// fades and the players' pause alone (they go by that clock) and takes them
// up afterwards.
TEST_F(ManagerFixture, FadesWaitWhileTheLoaderThreadResetsTheGameClock)
{
    const uint32_t world = 0x7e;
    manager->FadePlayers(1000, 0.0f, &world);
    ASSERT_NE(manager->m_pFades[6], nullptr);
    const int32_t speed = g_iGameSpeed;
    g_iFrameMs = 100;
    g_bLoaderRunning.store(1);
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 200 && !done.load(); ++i) {
            g_iGameSpeed = 0;  // a standing clock would pause the players
            g_iFrameMs = 0;
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 50; ++i)
        manager->Update();
    done = true;
    loader.join();
    ASSERT_NE(manager->m_pFades[6], nullptr);
    EXPECT_EQ(manager->m_pFades[6]->elapsedMs, 0u);
    EXPECT_FLOAT_EQ(Music().GetVolume(), 1.0f);
    EXPECT_FALSE(manager->m_KeyedPlayer.IsPaused());
    g_bLoaderRunning.store(0);
    g_iGameSpeed = speed;
    g_iFrameMs = 100;
    for (int i = 0; i < 5; ++i)
        manager->Update();
    EXPECT_NEAR(Music().GetVolume(), 0.5f, 1e-5f);
}

TEST_F(ManagerFixture, OutsideTheRunningPhaseEveryFactorIsOne)
{
    g_iSpeedGauge = 90;
    manager->m_fSpeedVolume[1] = 0.3f;
    manager->m_bFocusChanged = 1;
    manager->Update();
    EXPECT_FLOAT_EQ(manager->m_fSpeedVolume[1], 1.0f);
    EXPECT_FLOAT_EQ(manager->m_fSpeedFrequency[1][1], 1.0f);
    EXPECT_EQ(manager->m_bFocusChanged, 0);
    g_iSpeedGauge = 10;
    // Without the focus nothing at all happens.
    manager->SetEnabled(0);
    manager->m_fSpeedVolume[1] = 0.3f;
    manager->Update();
    EXPECT_FLOAT_EQ(manager->m_fSpeedVolume[1], 0.3f);
    EXPECT_EQ(manager->m_bFocusChanged, 1);
}

TEST_F(ManagerFixture, TheMusicPlayerKeepsItsPrioritiesAndRestarts)
{
    EXPECT_TRUE(Music().Play(160, 1.0f, -1, 1, 1, 1));
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 160);
    // A tune of priority 0 does not interrupt tune 160.
    EXPECT_FALSE(Music().Play(161, 1.0f, -1, 1, 1, 1));
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 160);
    // Without keeping priority it does: cued 100 ms into the old tune.
    EXPECT_TRUE(Music().Play(161, 1.0f, -1, 1, 0, 1));
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 161);
    EXPECT_TRUE(IsSoundCued(Music().GetCurrent()));
    // The same tune without restart only changes its volume.
    EXPECT_TRUE(Music().Play(161, 0.5f, -1, 1, 1, 0));
    EXPECT_FLOAT_EQ(Music().GetTuneVolume(), 0.5f);
    EXPECT_FALSE(Music().Play(158, 1.0f, -1, 1, 1, 1));  // not a tune
    EXPECT_TRUE(Music().Stop(0));
    EXPECT_TRUE(Music().GetCurrent().IsEmpty());
    EXPECT_TRUE(Music().Stop(0));  // nothing current: done
}

TEST_F(ManagerFixture, APausedMusicPlayerTakesTheNewTunePaused)
{
    ASSERT_TRUE(Music().Play(159, 1.0f, -1, 1, 1, 1));
    const CSoundRef old = Music().GetCurrent();
    Music().Pause();
    ASSERT_TRUE(Music().Play(160, 1.0f, -1, 1, 1, 1));
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 160);
    EXPECT_EQ(GetSoundState(Music().GetCurrent()), VOICE_PAUSED);
    EXPECT_EQ(GetSoundState(old), VOICE_STOPPING);  // stopped at once
    Music().Resume();
    EXPECT_EQ(GetSoundState(Music().GetCurrent()), VOICE_STARTING);
}

TEST_F(ManagerFixture, TheTuneStateFollowsTheCurrentTunesVoice)
{
    // (what happens, player state, playing tune id)
    const struct {
        const char* what;
        std::function<void()> step;
        int state, id;
    } steps[] = {
        {"nothing current", [] {}, 0, -1},
        {"starting", [&] { ASSERT_TRUE(Music().Play(161, 1.0f, -1, 1, 1, 1)); }, 1, 161},
        {"playing", [&] { manager->m_Engine.Tick(); }, 1, 161},
        {"another cued after it", [&] { ASSERT_TRUE(Music().Play(163, 1.0f, -1, 1, 1, 1)); }, 1, 163},
        {"paused", [&] { Music().Pause(); }, 2, 163},
        {"resumed", [&] { Music().Resume(); }, 1, 163},
        {"stopping", [&] { StopSound(&manager->m_Engine, Music().GetCurrent(), 0); }, 0, -1},
        {"stopped and let go", [&] { ASSERT_TRUE(Music().Stop(0)); }, 0, -1},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(Music().GetTuneState(), s.state) << s.what;
        EXPECT_EQ(Music().GetPlayingTuneId(), s.id) << s.what;
    }
    CBgmPlayer unready;
    EXPECT_EQ(unready.GetTuneState(), -1);
    EXPECT_EQ(unready.GetPlayingTuneId(), -1);
}

// The play list walked forward and back across both of its ends; tune 160
// (at index 0) is not interrupted by the list's other tunes.
TEST_F(ManagerFixture, ThePlayListWrapsAtBothEnds)
{
    const struct {
        int index, mode;
        BOOL result;
        int current, next;
    } steps[] = {
        {9, 3, TRUE, 166, 10},    // nothing playing: the index itself
        {10, 3, TRUE, 171, 0},    // 166 is not entry 10: kept; the next wraps
        {10, 3, TRUE, 160, 1},    // entry 10 playing: on to entry 0
        {0, 2, FALSE, 160, 9},    // entry 0 playing: back to 10, which may not interrupt 160
        {0, 0, TRUE, 160, 10},    // mode 0 keeps the index and restarts it
        {-4, 1, TRUE, 160, 1},    // an index outside the list is entry 0
        {11, -1, FALSE, 160, 2},  // a negative mode steps forward
    };
    for (const auto& s : steps) {
        int next = -7;
        EXPECT_EQ(Music().PlayFromPlaylist(s.index, s.mode, &next), s.result) << s.index << " mode " << s.mode;
        EXPECT_EQ(GetSoundId(Music().GetCurrent()), s.current) << s.index << " mode " << s.mode;
        EXPECT_EQ(next, s.next) << s.index << " mode " << s.mode;
    }
    // Backwards from below the other tunes, without asking for the next.
    ASSERT_TRUE(Music().Stop(0));
    EXPECT_TRUE(Music().PlayFromPlaylist(5, 1, nullptr));
    int next = -7;
    EXPECT_TRUE(Music().PlayFromPlaylist(5, 2, &next));
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 164);
    EXPECT_EQ(next, 3);
}

TEST_F(ManagerFixture, AOneShotStoppedByItsHandleFadesOutAndLeaves)
{
    CKeyedSoundPlayer& keyed = manager->m_KeyedPlayer;
    CSoundRef kept = keyed.PlayOneShot(156, 1.0f);
    CSoundRef s = keyed.PlayOneShot(158, 0.8f);
    ASSERT_FALSE(s.IsEmpty());
    ASSERT_EQ(keyed.GetCount(), 2u);
    EXPECT_TRUE(keyed.StopOneShot(s));
    EXPECT_EQ(keyed.GetCount(), 1u);
    VoiceRamp r;
    ASSERT_EQ(s.Get()->m_pVoice->GetVolumeRamp(&r), S_OK);
    EXPECT_EQ(r.duration, 100u);  // the row's fade-out
    EXPECT_TRUE(IsSoundEnding(&manager->m_Engine, s));
    EXPECT_EQ(GetSoundState(kept), VOICE_STARTING);
    // Not (or no longer) the player's: refused, and the sound goes on.
    EXPECT_FALSE(keyed.StopOneShot(s));
    EXPECT_FALSE(keyed.StopOneShot(CSoundRef()));
    CSoundRef foreign;
    LoadSound(&manager->m_Engine, 1, foreign);
    ASSERT_TRUE(StartSound(&manager->m_Engine, foreign, 1.0f, 0, 0));
    EXPECT_FALSE(keyed.StopOneShot(foreign));
    EXPECT_EQ(GetSoundState(foreign), VOICE_STARTING);
    EXPECT_EQ(keyed.GetCount(), 1u);
}

TEST_F(ManagerFixture, APlayersVolumeIsItsFadesTargetWhileItFades)
{
    const uint32_t music = 1u << 6, none = 0;
    // (what happens, the music's volume asked for, the keyed player's)
    const struct {
        const char* what;
        std::function<void()> step;
        float music, keyed;
    } steps[] = {
        {"as started", [] {}, 1.0f, 1.0f},
        {"set at once", [&] { manager->FadePlayers(0, 0.4f, &music); }, 0.4f, 1.0f},
        {"fading out", [&] { FadePlayersOut(&music, 1000); }, 0.0f, 1.0f},
        {"fading in instead", [&] { FadePlayersIn(&music, 1000); }, 1.0f, 1.0f},
        {"no player in the mask", [&] { FadePlayersOut(&none, 1000); }, 1.0f, 1.0f},
        {"no mask", [&] { FadePlayersOut(nullptr, 1000); }, 1.0f, 1.0f},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_FLOAT_EQ(manager->GetPlayerVolume(6), s.music) << s.what;
        EXPECT_FLOAT_EQ(manager->GetPlayerVolume(0), s.keyed) << s.what;
    }
    // The fade in runs from where the music stands.
    EXPECT_FLOAT_EQ(Music().GetVolume(), 0.4f);
    const PutBack frame = SetForScope(g_iFrameMs, 100);
    for (int i = 0; i < 10; ++i)
        manager->ApplyFades();
    EXPECT_FLOAT_EQ(Music().GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetPlayerVolume(-1), 0.0f);
    EXPECT_FLOAT_EQ(manager->GetPlayerVolume(7), 0.0f);
    // Without a manager the fades do nothing.
    g_SoundManager = nullptr;
    FadePlayersOut(&music, 1000);
    g_SoundManager = manager;
    EXPECT_EQ(manager->m_pFades[6], nullptr);
}

TEST_F(ManagerFixture, TheMusicSwitchStopsEveryTuneUntilItIsOnAgain)
{
    ASSERT_TRUE(Music().Play(160, 1.0f, -1, 1, 1, 1));
    g_OptionBlock[OPTION_MUSIC].value = 0;
    manager->Update();
    EXPECT_TRUE(Music().GetCurrent().IsEmpty());
    EXPECT_FALSE(Music().Play(160, 1.0f, -1, 1, 1, 1));
    g_OptionBlock[OPTION_MUSIC].value = 1;
    manager->Update();
    EXPECT_TRUE(Music().Play(160, 1.0f, -1, 1, 1, 1));
}

// The calls of the windows: a one-shot of the keyed player and a tune of
// the music player, each told to its observer first, with or without a
// manager to play it.
TEST_F(ManagerFixture, TheWindowsRequestsReachTheirPlayersAndTheirObservers)
{
    struct Request {
        char kind;
        int id;
        float volume;
    };
    static std::vector<Request> heard;
    heard.clear();
    const SoundRequestObservers saved = GetSoundRequestObservers();
    GetSoundRequestObservers().uiSound = [](int id, float volume) { heard.push_back({'u', id, volume}); };
    GetSoundRequestObservers().music = [](int id, float volume) { heard.push_back({'m', id, volume}); };

    PlayUiSound(158, 0.8f);
    PlayBackgroundMusic(159);
    EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), 1u);
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 159);
    EXPECT_FLOAT_EQ(Music().GetTuneVolume(), 1.0f);
    // Without a manager the requests are still told, and nothing plays.
    g_SoundManager = nullptr;
    PlayUiSound(156, 0.6f);
    PlayBackgroundMusic(160);
    g_SoundManager = manager;
    EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), 1u);
    EXPECT_EQ(GetSoundId(Music().GetCurrent()), 159);
    GetSoundRequestObservers() = saved;

    ASSERT_EQ(heard.size(), 4u);
    const Request expected[] = {{'u', 158, 0.8f}, {'m', 159, 1.0f}, {'u', 156, 0.6f}, {'m', 160, 1.0f}};
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].kind, expected[i].kind) << i;
        EXPECT_EQ(heard[i].id, expected[i].id) << i;
        EXPECT_FLOAT_EQ(heard[i].volume, expected[i].volume) << i;
    }
}

TEST_F(ManagerFixture, OneShotsStopWithTheEffectsSwitchAndLeaveWhenTheyEnd)
{
    CKeyedSoundPlayer& keyed = manager->m_KeyedPlayer;
    CSoundRef s = keyed.PlayOneShot(158, 0.8f);
    ASSERT_FALSE(s.IsEmpty());
    EXPECT_EQ(keyed.GetCount(), 1u);
    EXPECT_FLOAT_EQ(keyed.GetSoundVolume(s), 0.8f);
    // Game time standing still does not pause a plain one-shot.
    const int32_t speed = g_iGameSpeed;
    g_iGameSpeed = 0;
    manager->Update();
    EXPECT_EQ(GetSoundState(s), VOICE_STARTING);
    g_iGameSpeed = speed;
    // Its sound ends (8 s of output outlast the chime): it leaves the map
    // at the next update.
    std::vector<int16_t> out(512);
    manager->m_Engine.Tick();
    for (int i = 0; i < 8 * 22050 / 512; ++i)
        DirectSoundTestMix(manager->m_Engine.GetDevice(), out.data(), 512);
    manager->m_Engine.Tick();
    manager->Update();
    EXPECT_EQ(keyed.GetCount(), 0u);
    // Effects off: the next update switches the player off.
    g_OptionBlock[OPTION_SOUND_EFFECTS].value = 0;
    manager->Update();
    EXPECT_TRUE(keyed.PlayOneShot(158, 0.8f).IsEmpty());
}

TEST(MusicTunes, PrioritiesSpeedClassesAndThePlayList)
{
    const struct {
        int id, priority;
        bool follows;
    } cases[] = {{159, 240, false}, {160, 240, true}, {161, 0, false}, {172, 240, false},
                 {165, 0, true},    {-1, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetTunePriority(c.id), c.priority) << c.id;
        EXPECT_EQ(TuneFollowsSpeed(c.id), c.follows) << c.id;
    }
    const int list[11] = {160, 169, 162, 165, 164, 170, 168, 163, 167, 166, 171};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(GetPlaylistTune(i), list[i]);
    EXPECT_EQ(GetPlaylistTune(11), -1);
    EXPECT_EQ(SoundPlayerMask(SOUND_PLAYERS_KEYED_MUSIC), 0x41u);
    EXPECT_EQ(SoundPlayerMask(SOUND_PLAYERS_WORLD), 0x3eu);
    EXPECT_EQ(SoundPlayerMask(-1), 0u);
}

}  // namespace
