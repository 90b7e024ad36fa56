// What every test program sets up before its first test, compiled into each
// of them:
// - the offscreen video driver and Mesa's software OpenGL, whatever desktop
//   or graphics card the machine has, so that pictures and exact pixels are
//   the same everywhere, also when a test program is run by hand;
// - a settings file of its own for every test, in a scratch folder that is
//   removed when the test ends, so that tests running in parallel or one
//   after another never read each other's values and none writes the
//   program's own settings file; the user's own data folder (where the
//   hidden working file goes) lies in the same scratch folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/profile.h"
#include "platform/system/path.h"

namespace {

constexpr char kMesaEglVendor[] = "/usr/share/glvnd/egl_vendor.d/50_mesa.json";

class SettingsFilePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tb-settings-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        m_folder = pattern;
        SetSettingsIniPath(ToWindowsPath(m_folder + "/TessaronBench.ini"));
        setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SetSettingsIniPath("");
        std::error_code ignored;
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder, ignored);
        m_folder.clear();
    }

private:
    std::string m_folder;
};

// Runs before main: the environment must be set before any test starts the
// video layer, and the listener must be in place before the first test.
const bool g_testEnvironmentReady = [] {
    setenv("TB_TEST", "1", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    if (access(kMesaEglVendor, R_OK) == 0)
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", kMesaEglVendor, 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsFilePerTest);
    return true;
}();

}  // namespace
