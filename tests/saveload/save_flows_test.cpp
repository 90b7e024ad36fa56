// The save/load controller's flows around a load and a save: the sound work
// of a load, the interactive prompts and dialogs driven through the
// stand-in's dialog hooks, and the preview of the file dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/bench_state.h"
#include "core/engine.h"
#include "saveload/save_file.h"
#include "sound/sound_manager.h"
#include "tests/saveload/save_world_fixture.h"
#include "tests/sound/sound_test_util.h"

namespace {

// The save world with a sound manager on the generated bank.
struct SoundWorldFixture : SaveFileFixture {
    TestSoundManager sound;
    CSoundManager* manager = nullptr;

    void SetUp() override
    {
        SaveFileFixture::SetUp();
        ASSERT_TRUE(sound.Start());
        manager = sound.manager;
    }
    void TearDown() override
    {
        sound.Stop();
        g_bTitleResultMode = 0;
        g_bLoaderRunning.store(0);
        g_nPendingLoadSound.store(0);
        SaveFileFixture::TearDown();
    }
};

// Every load stops all sound first; a successful one outside the title
// card's result mode silences players 1 to 6 and fades them back in over a
// second. On the loader thread both wait for the main thread's sound update.
TEST_F(SoundWorldFixture, ALoadStopsTheSoundAndFadesTheWorldPlayersBackIn)
{
    BuildWorld();
    CSaveLoad state;
    state.m_bThumbnail = 0;
    ASSERT_EQ(state.Save(path.c_str()), 1);
    struct Case {
        int titleMode;
        bool loaderRunning;
        bool goodPath;
        bool fadeIn;
    } const cases[] = {
        {0, false, true, true},
        {1, false, true, false},   // the title card plays its own opening
        {0, false, false, false},  // a failed load only stops
        {0, true, true, true},     // from the loader: at the next sound update
    };
    for (const Case& c : cases) {
        const uint32_t all = 0xFFFFFFFFu;
        manager->FadePlayers(0, 1.0f, &all);
        CSoundRef shot = manager->m_KeyedPlayer.PlayManaged(158, 0.8f);
        ASSERT_EQ(manager->m_KeyedPlayer.GetCount(), 1u);
        g_bTitleResultMode = c.titleMode;
        g_bLoaderRunning.store(c.loaderRunning ? 1 : 0);
        const int result = state.LoadQuiet(nullptr, c.goodPath ? path.c_str() : "no such file.qzd");
        EXPECT_EQ(result, c.goodPath ? 1 : 0);
        if (c.loaderRunning) {
            EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), 1u) << "nothing touched from the loader thread";
            EXPECT_EQ(manager->m_pFades[6], nullptr);
            g_bLoaderRunning.store(0);
            RunPendingLoadSound();
        }
        EXPECT_EQ(manager->m_KeyedPlayer.GetCount(), 0u) << c.titleMode << c.goodPath;
        EXPECT_EQ(manager->m_pFades[0], nullptr) << "the keyed player is never faded";
        EXPECT_FLOAT_EQ(manager->m_KeyedPlayer.GetVolume(), 1.0f);
        if (c.fadeIn) {
            EXPECT_FLOAT_EQ(manager->m_BgmPlayer.GetVolume(), 0.0f);
            ASSERT_NE(manager->m_pFades[6], nullptr);
            EXPECT_FLOAT_EQ(manager->m_pFades[6]->target, 1.0f);
            EXPECT_EQ(manager->m_pFades[6]->durationMs, 1000u);
        } else {
            EXPECT_FLOAT_EQ(manager->m_BgmPlayer.GetVolume(), 1.0f) << c.titleMode << c.goodPath;
            EXPECT_EQ(manager->m_pFades[6], nullptr);
        }
        EXPECT_EQ(g_nPendingLoadSound.load(), 0);
    }
}

}  // namespace
