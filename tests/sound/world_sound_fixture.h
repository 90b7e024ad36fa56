// A running-phase setting for the world sound players: the sound manager on
// a manual device, an isometric view with its screen tables and a map view,
// the benchmark started at normal game speed (SoundViewSetting); with a
// small world and its station table made the current one
// (WorldSoundFixture). Listen() puts the listener beside a map position so
// that the position is heard at a chosen audibility. Everything set is
// restored.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "sound/source_audibility.h"
#include "tests/sound/sound_test_util.h"
#include "tests/world/small_world.h"

struct SoundViewSetting {
    void Start()
    {
        saved = {g_IsoView, g_MapView, g_bBenchStarted, g_bSceneSwitching, g_iGameSpeed,
                 g_bGameTimeHeld, g_bClockPaused, g_iFrameMs, g_iSpeedGauge};
        ASSERT_TRUE(sound.Start());
        manager = sound.manager;
        iso = std::make_unique<CIsoView>();
        ASSERT_TRUE(iso->Init());
        g_IsoView = iso.get();
        view = std::make_unique<CMapView>();
        g_MapView = view.get();
        g_bBenchStarted = 1;
        g_bSceneSwitching = 0;
        g_iGameSpeed = 1800;
        g_bGameTimeHeld = 0;
        g_bClockPaused = 0;
        g_iFrameMs = 16;
        g_iSpeedGauge = 10;
    }
    void Stop()
    {
        sound.Stop();
        g_IsoView = saved.iso;
        g_MapView = saved.view;
        view.reset();
        if (iso)
            iso->Release();
        iso.reset();
        g_bBenchStarted = saved.started;
        g_bSceneSwitching = saved.switching;
        g_iGameSpeed = saved.speed;
        g_bGameTimeHeld = saved.held;
        g_bClockPaused = saved.paused;
        g_iFrameMs = saved.frameMs;
        g_iSpeedGauge = saved.gauge;
    }

    // The listener's inner rectangle ends `gap` map pixels left of the
    // position's screen point and spans it vertically: a gap of 0 is heard
    // at 1.0, 400 at 0.5 and 800 or more not at all.
    void Listen(const SoundSourcePos& pos, int gap)
    {
        POINT p{};
        ASSERT_TRUE(GetSourceScreenPoint(pos, &p));
        ListenTo({p.x - gap - 300, p.y - 200, p.x - gap, p.y + 200});
    }
    void ListenTo(const RECT& inner)
    {
        manager->m_rcListenInner = inner;
        manager->m_rcListenOuter = {inner.left - 800, inner.top - 800, inner.right + 800, inner.bottom + 800};
    }

    // Mixes the device long enough for the engine to see short sounds end.
    void PlayFor(int ms)
    {
        std::vector<int16_t> out(176);
        for (int t = 0; t < ms; t += 8) {
            manager->m_Engine.Tick();
            DirectSoundTestMix(manager->m_Engine.GetDevice(), out.data(), 176);
        }
        manager->m_Engine.Tick();
    }

    TestSoundManager sound;
    CSoundManager* manager = nullptr;
    std::unique_ptr<CIsoView> iso;
    std::unique_ptr<CMapView> view;

private:
    struct Saved {
        CIsoView* iso;
        CMapView* view;
        int32_t started, switching, speed, held, paused, frameMs, gauge;
    } saved{};
};

class WorldSoundFixture : public ::testing::Test, protected SmallWorld, protected SoundViewSetting {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SoundViewSetting::Start());
        ASSERT_NO_FATAL_FAILURE(SmallWorld::Install());
    }
    void TearDown() override
    {
        SoundViewSetting::Stop();
        SmallWorld::Restore();
    }
};
