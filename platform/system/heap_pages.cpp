#include "platform/system/heap_pages.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The C library's setting, in the variable it reads its settings from.
constexpr const char* kSettings = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb";

}  // namespace

void PlatformUseHugePagesForLargeBlocks(char** argv)
{
    if (!argv || !argv[0])
        return;
    const char* settings = std::getenv(kSettings);
    if (settings && std::strstr(settings, kHugePages))
        return;
    std::string value = settings && *settings ? std::string(settings) + ":" : std::string();
    value += kHugePages;
    value += "=1";
    if (setenv(kSettings, value.c_str(), 1) != 0)
        return;
    // Started through the file's own path, the process keeps the program's
    // name in the process list (a start through the link in /proc would
    // name it "exe"). A file that has been removed or replaced since the
    // start is only reached through that link.
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = '\0';
        constexpr std::string_view kGone = " (deleted)";
        if (!std::string_view(path, static_cast<size_t>(length)).ends_with(kGone))
            execv(path, argv);
    }
    execv("/proc/self/exe", argv);
    // Not started again: the setting stays in the environment, so that a
    // failed start is not tried again.
}

void PlatformGatherHugePages(bool gather) { prctl(PR_SET_THP_DISABLE, gather ? 0 : 1, 0, 0, 0); }

bool PlatformGathersHugePages() { return prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 0; }
