#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// True once the process has its own handler for the signal (its SigCgt
// mask in /proc shows it), so a signal sent now reaches the program's close
// path instead of ending the process outright.
bool CatchesSignal(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return (mask >> (sig - 1)) & 1;
        }
    return false;
}

// Removes a folder with everything in it when it goes out of scope.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The built program, started headless, ends with exit code 0 when asked to
// close by SIGINT or SIGTERM. The request is repeated while the program may
// still refuse to close (a close during loading is ignored by design).
// The program runs as a copy in a scratch folder of its own (a hard link
// where the file system allows it), so that the settings file it writes on
// closing is the one beside the copy, and the program's own settings file
// in the build folder stays as it was.
TEST(ProgramClose, SignalsEndTheProgramThroughItsClosePath)
{
    // A private runtime folder keeps the child's single-instance lock apart
    // from any other copy of the program running on this machine, which
    // would otherwise make the child end at once as a second instance.
    char runtime[] = "/tmp/tb-close-test-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    const RemovedAtEnd runtimeGone{runtime};
    char folder[] = "tb-close-test-XXXXXX";  // in the build folder, beside the program
    ASSERT_NE(mkdtemp(folder), nullptr);
    const RemovedAtEnd folderGone{folder};
    const std::filesystem::path program = std::filesystem::absolute(folder) / "TessaronBench";
    std::error_code linkError;
    std::filesystem::create_hard_link("TessaronBench", program, linkError);
    if (linkError) {
        ASSERT_TRUE(std::filesystem::copy_file("TessaronBench", program));
    }
    const bool ownSettingsExisted = std::filesystem::exists("TessaronBench.ini");
    const std::string ownSettings = ReadAll("TessaronBench.ini");

    for (int sig : {SIGTERM, SIGINT}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("XDG_RUNTIME_DIR", runtime, 1);
            execl(program.c_str(), "TessaronBench", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        pid_t done = 0;
        // Only keeps a hung program from hanging the test; the sanitizer
        // build runs the program several times slower.
#ifdef TB_SANITIZED
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(900);
#else
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
#endif
        while (std::chrono::steady_clock::now() < give_up) {
            done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                break;
            if (CatchesSignal(pid, sig))
                kill(pid, sig);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (done != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the program did not close after signal " << sig;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
    }
    // The close path saved the window placement beside the copy: a window
    // of 1,024 x 640 (centred, 16:10) on the offscreen desktop of 1,024 x 768.
    const std::string placement = ReadAll(std::string(folder) + "/TessaronBench.ini");
    EXPECT_NE(placement.find("SizeX=1024"), std::string::npos) << placement;
    EXPECT_NE(placement.find("SizeY=640"), std::string::npos) << placement;
    EXPECT_EQ(std::filesystem::exists("TessaronBench.ini"), ownSettingsExisted);
    EXPECT_EQ(ReadAll("TessaronBench.ini"), ownSettings);
}

}  // namespace
