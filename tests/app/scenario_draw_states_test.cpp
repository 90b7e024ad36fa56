// Each scenario as the benchmark runs it, with the whole data tree: the
// title card loads it and the warm-up draws it ahead; then no frame of its
// run makes a GL program or draws a state the rasteriser builds code for
// anew (tens of milliseconds inside a measured frame).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/draw_warmup.h"
#include "app/frame_ui.h"
#include "app/window_wiring.h"
#include "core/bench_state.h"
#include "core/folders.h"
#include "graphics/d3d_device.h"
#include "platform/d3d9/d3d9_test.h"
#include "platform/system/kernel.h"
#include "shell_fixture.h"

namespace {

// Each frame counts this long on the game's clock (the most a frame may
// count), whatever it takes: a run's stretch passes faster than real time.
constexpr DWORD kFrameMs = FRAME_MS_CAP;

struct ScenarioCase {
    int scenario;
    int64_t untilMs;  // of the run clock: how far the stretch checked goes
};
void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << "scenario " << c.scenario << " to " << c.untilMs << " ms"; }

class ScenarioDrawStatesTest : public ShellFixture, public ::testing::WithParamInterface<ScenarioCase> {
protected:
    void SetUp() override
    {
        // As in a process that drew nothing yet: the warm-up derives what it
        // draws ahead from this scenario's drawing alone.
        D3D9TestForgetDrawStatesMet();
        ShellFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The generated data tree (the fixture's folder holds the shortcut
        // file alone); the option file is a copy the run may write.
        for (const char* folder : {"Graphics", "Model", "Train", "SoundData", "Font", "ScenarioPictures"})
            std::filesystem::create_directory_symlink(home / folder, scratch / folder);
        for (const auto& entry : std::filesystem::directory_iterator(home / "Data")) {
            const std::filesystem::path name = entry.path().filename();
            if (name == "option.dat")
                std::filesystem::copy_file(entry.path(), scratch / "Data" / name);
            else if (!std::filesystem::exists(scratch / "Data" / name))
                std::filesystem::create_symlink(entry.path(), scratch / "Data" / name);
        }
        // No installation: the folders are found in the current directory.
        RegisterFolderApplication([](CString&) { return false; });
        registered = true;
        ConnectShellServices();
        savedScenario = g_iScenarioIndex;
        g_iScenarioIndex = GetParam().scenario;
    }
    void TearDown() override
    {
        if (registered) {
            UnregisterFolderApplication();
            g_iScenarioIndex = savedScenario;
        }
        ShellFixture::TearDown();
    }

    bool registered = false;
    int savedScenario = 0;
};

TEST_P(ScenarioDrawStatesTest, TheWarmupDrawsEveryStateTheRunsFramesDraw)
{
    const ScenarioCase c = GetParam();
    IDirect3DDevice9* dev = nullptr;
    bool warming = false;  // the scenario's load has drawn ahead
    bool running = false;  // the warm-up has ended: the frames from here are checked
    int frames = 0;
    // Only a hang reaches this; CTest's limit for these runs lies above it
    // (tests/CMakeLists.txt), so that the failure is this test's own.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(540);
    while (std::chrono::steady_clock::now() < until) {
        game->Frame();
        KernelTestAdvanceTime(kFrameMs);
        IDirect3DDevice9* now = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
        if (now != dev) {
            dev = now;
            D3D9TestTakeNewDrawStates(dev);  // words from here on
        }
        if (!running) {
            warming |= IsDrawWarmupPending() != FALSE;
            running = warming && !IsDrawWarmupPending() && game->m_iPhase == PHASE_RUNNING &&
                      g_iScenarioIndex == c.scenario;
            if (running) {
                D3D9TestTakeNewDrawStates(dev);
                // The states the warm-up drew ahead, their joins sought in
                // buckets of what joining states share, are those every
                // pair of them gives, in the same order.
                const std::vector<std::string> inBuckets = D3D9TestDeriveDrawStates(dev, false);
                EXPECT_FALSE(inBuckets.empty());
                EXPECT_TRUE(inBuckets == D3D9TestDeriveDrawStates(dev, true))
                    << inBuckets.size() << " states derived in buckets";
            }
            continue;
        }
        if (g_iScenarioIndex != c.scenario || game->m_iPhase != PHASE_RUNNING)
            break;
        ++frames;
        for (const std::string& words : D3D9TestTakeNewDrawStates(dev))
            ADD_FAILURE() << "scenario " << c.scenario << ", run clock " << g_nRunClockMs << " ms: met anew: " << words;
        if (g_nRunClockMs >= c.untilMs)
            break;
    }
    ASSERT_TRUE(running) << "the scenario was loaded and drawn ahead";
    EXPECT_GE(g_nRunClockMs, c.untilMs) << "the stretch ran to its end (" << frames << " frames)";
}

// The scenarios in the order the cycle runs them; each stretch takes in
// what its run shows (the opening, the event cards, the script's turns).
INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioDrawStatesTest,
                         ::testing::Values(ScenarioCase{2, 169000}, ScenarioCase{0, 72000}, ScenarioCase{1, 72000}),
                         [](const ::testing::TestParamInfo<ScenarioCase>& info) {
                             return "Scenario" + std::to_string(info.param.scenario);
                         });

}  // namespace
