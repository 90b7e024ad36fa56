#include "platform/system/heap_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
    execv("/proc/self/exe", argv);
    // Not started again: the setting stays in the environment, so that a
    // failed start is not tried again.
}
