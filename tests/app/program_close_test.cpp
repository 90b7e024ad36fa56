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

// The built program as a copy in a scratch folder of its own (a hard link
// where the file system allows it), so that the settings file it writes on
// closing is the one beside the copy, and the program's own settings file in
// the build folder stays as it was. A private runtime folder keeps the
// copy's single-instance lock apart from any other copy of the program
// running on this machine, which would otherwise make it end at once as a
// second instance.
class ProgramCopy {
public:
    ProgramCopy()
    {
        if (!mkdtemp(m_Runtime))
            return;
        m_RuntimeGone.path = m_Runtime;
        if (!mkdtemp(m_Folder))
            return;
        m_FolderGone.path = m_Folder;
        m_Program = std::filesystem::absolute(m_Folder) / "TessaronBench";
        std::error_code linkError;
        std::filesystem::create_hard_link("TessaronBench", m_Program, linkError);
        if (linkError && !std::filesystem::copy_file("TessaronBench", m_Program, linkError))
            m_Program.clear();
    }

    bool Made() const { return !m_Program.empty(); }
    const char* Folder() const { return m_Folder; }

    // Starts the copy headless, without the C library's settings of the
    // caller's environment; the process, or -1.
    pid_t Start() const
    {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("XDG_RUNTIME_DIR", m_Runtime, 1);
            unsetenv("GLIBC_TUNABLES");
            execl(m_Program.c_str(), "TessaronBench", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }

private:
    char m_Runtime[32] = "/tmp/tb-close-test-XXXXXX";
    char m_Folder[32] = "tb-close-test-XXXXXX";  // in the build folder, beside the program
    std::filesystem::path m_Program;
    RemovedAtEnd m_FolderGone, m_RuntimeGone;
};

// Only keeps a hung program from hanging the test; the sanitizer build runs
// the program several times slower.
std::chrono::steady_clock::time_point GiveUpTime()
{
#ifdef TB_SANITIZED
    return std::chrono::steady_clock::now() + std::chrono::seconds(900);
#else
    return std::chrono::steady_clock::now() + std::chrono::seconds(120);
#endif
}

// Sends the signal until the program has ended, repeated while the program
// may still refuse to close (a close during loading is ignored by design);
// true with its status once it ended, false (the program killed) when it
// did not end in time.
bool CloseWith(pid_t pid, int sig, int& status)
{
    const auto giveUp = GiveUpTime();
    while (std::chrono::steady_clock::now() < giveUp) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        if (CatchesSignal(pid, sig))
            kill(pid, sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

// The built program, started headless, ends with exit code 0 when asked to
// close by SIGINT or SIGTERM.
TEST(ProgramClose, SignalsEndTheProgramThroughItsClosePath)
{
    const ProgramCopy copy;
    ASSERT_TRUE(copy.Made());
    const bool ownSettingsExisted = std::filesystem::exists("TessaronBench.ini");
    const std::string ownSettings = ReadAll("TessaronBench.ini");

    for (int sig : {SIGTERM, SIGINT}) {
        const pid_t pid = copy.Start();
        ASSERT_GE(pid, 0);
        int status = 0;
        ASSERT_TRUE(CloseWith(pid, sig, status)) << "the program did not close after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
    }
    // The close path saved the window placement beside the copy: a window
    // of 1,024 x 640 (centred, 16:10) on the offscreen desktop of 1,024 x 768.
    const std::string placement = ReadAll(std::string(copy.Folder()) + "/TessaronBench.ini");
    EXPECT_NE(placement.find("SizeX=1024"), std::string::npos) << placement;
    EXPECT_NE(placement.find("SizeY=640"), std::string::npos) << placement;
    EXPECT_EQ(std::filesystem::exists("TessaronBench.ini"), ownSettingsExisted);
    EXPECT_EQ(ReadAll("TessaronBench.ini"), ownSettings);
}

// Started without the C library's huge-page setting, the program starts
// itself again with it; the process list still names it by its program
// (what ps, top, pgrep and pkill go by), not by the link it was started
// again through.
TEST(ProgramClose, TheProcessListNamesTheProgramAfterItStartsAgain)
{
    const ProgramCopy copy;
    ASSERT_TRUE(copy.Made());
    const pid_t pid = copy.Start();
    ASSERT_GE(pid, 0);
    const std::string proc = "/proc/" + std::to_string(pid);
    // Its close handler is in place once the program runs as started again.
    const auto giveUp = GiveUpTime();
    int status = 0;
    bool ended = false;
    while (!CatchesSignal(pid, SIGTERM) && std::chrono::steady_clock::now() < giveUp && !ended) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(ended) << "the program ended on its own, status " << status;
    const std::string environment = ReadAll(proc + "/environ");
    const std::string name = ReadAll(proc + "/comm");
    EXPECT_TRUE(CloseWith(pid, SIGTERM, status));
    EXPECT_NE(environment.find("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"), std::string::npos)
        << "not started again";
    EXPECT_EQ(name, "TessaronBench\n");
}

}  // namespace
