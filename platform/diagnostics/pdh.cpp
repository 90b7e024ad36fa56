/*
 * Measures processor load as the difference between two samples of kernel tick counts. A query
 * owns its counters, and the handles given out are plain pointers to them, valid until
 * PdhCloseQuery. The order of calls is open, add counters, collect at least twice with time in
 * between, then format. Collecting stores raw ticks in each counter; the percentage is worked out
 * only when a value is formatted.
 */
#include "platform/diagnostics/pdh.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/system/lasterror.h"

namespace {

// The processor ticks of all processors (busy and total) and the number
// of processors, from the first lines of /proc/stat.
struct SystemTicks {
    uint64_t busy = 0;
    uint64_t total = 0;
    int processors = 0;
    bool valid = false;
};

// Returns valid == false when the file cannot be opened or has no usable total line; callers must
// check that before using the ticks.
SystemTicks ReadSystemTicks()
{
    SystemTicks ticks;
    FILE* f = std::fopen("/proc/stat", "rb");
    if (!f)
        return ticks;
    char line[512];
    while (std::fgets(line, sizeof(line), f)) {
        if (std::strncmp(line, "cpu", 3) != 0)
            break;
        // "cpu " is the line of totals, while "cpu0", "cpu1" and so on are counted to get the
        // number of processors.
        if (line[3] != ' ') {
            ++ticks.processors;
            continue;
        }
        // Only eight columns are read because the guest times that follow are already contained in
        // the user and nice columns and would be counted twice.
        unsigned long long v[8] = {};
        const int n = std::sscanf(line + 3, "%llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5], &v[6], &v[7]);
        if (n < 4)
            continue;
        for (int i = 0; i < n; ++i)
            ticks.total += v[i];
        // With "cpu 10 0 20 60 10 0 0 0" the total is 100 and busy is 100 - 60 - 10 = 30.
        ticks.busy = ticks.total - v[3] - (n > 4 ? v[4] : 0);  // all but idle and waiting for input/output
        ticks.valid = true;
    }
    std::fclose(f);
    // At least 1, because PdhCollectQueryData divides by this count.
    if (ticks.processors == 0)
        ticks.processors = 1;
    return ticks;
}

// User plus system ticks of one process; false when it has gone.
bool ReadProcessTicks(int pid, uint64_t* ticks)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof(line), f) != nullptr;
    std::fclose(f);
    // The command name may itself contain ')', so the last one on the line marks its end.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long user = 0, system = 0;
    // After ") ": state ppid pgrp session tty_nr tpgid flags minflt cminflt
    // majflt cmajflt utime stime
    if (!close || std::sscanf(close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                              &system) != 2)
        return false;
    *ticks = user + system;
    return true;
}

std::string CommandName(int pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/comm", pid);
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return std::string();
    char name[64] = {};
    const bool read = std::fgets(name, sizeof(name), f) != nullptr;
    std::fclose(f);
    std::string text = read ? name : "";
    // The kernel ends the name with a newline, which would make every comparison fail.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The kernel keeps the first 15 characters of a process name.
bool SameProcessName(const std::string& comm, const std::string& name)
{
    // Only the requested name is cut: "background-worker-2" matches a process listed as
    // "background-work". Names that share their first 15 characters cannot be told apart.
    return comm == name.substr(0, 15);
}

// The process of that name: this process when it has the name, else the
// lowest process id that has it; -1 when none does.
int FindProcess(const std::string& name)
{
    if (SameProcessName(CommandName(getpid()), name))
        return getpid();
    DIR* dir = opendir("/proc");
    if (!dir)
        return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not process ids, such as "self" or "meminfo", where strtol stops
        // before the end of the name.
        if (!end || *end != '\0' || pid <= 0)
            continue;
        // The id is compared first, so the name is read only for a process that could replace the
        // current choice; the result does not depend on readdir's order.
        if ((found < 0 || pid < found) && SameProcessName(CommandName(static_cast<int>(pid)), name))
            found = static_cast<int>(pid);
    }
    closedir(dir);
    return found;
}

}  // namespace

struct PdhCounter {
    int pid = -1;  // the process measured; -1 for all processors
    int samples = 0;
    // Index 0 holds the older sample and index 1 the newer, for busy and elapsed alike.
    uint64_t busy[2] = {};
    uint64_t elapsed[2] = {};
    // Whether the latest collection succeeded for this counter; a failed one leaves the stored
    // samples as they were.
    bool lastValid = false;
};

struct PdhQuery {
    std::vector<std::unique_ptr<PdhCounter>> counters;
};

double PdhRatePercent(uint64_t busyBefore, uint64_t busyAfter, uint64_t elapsedBefore, uint64_t elapsedAfter)
{
    // The values are unsigned, so a step backwards would wrap to a huge difference; it gives 0
    // instead, as does a zero divisor.
    if (elapsedAfter <= elapsedBefore || busyAfter < busyBefore)
        return 0.0;
    // Busy 100 to 150 over elapsed 1000 to 1200 gives 25.0. A process busy on several processors
    // can exceed 100.
    return 100.0 * static_cast<double>(busyAfter - busyBefore) / static_cast<double>(elapsedAfter - elapsedBefore);
}

PDH_STATUS PdhOpenQueryA(LPCSTR dataSource, DWORD_PTR, PDH_HQUERY* query)
{
    if (!query || dataSource)
        return PDH_INVALID_ARGUMENT;
    *query = new (std::nothrow) PdhQuery();
    return *query ? ERROR_SUCCESS : PDH_INVALID_HANDLE;
}

// Matches the path exactly, case included, and looks up the process id once, here; later samples
// stay with that id even if another process takes the name. On a failure after the argument checks
// *counter is null and the query is unchanged.
PDH_STATUS PdhAddCounterA(PDH_HQUERY query, LPCSTR counterPath, DWORD_PTR, PDH_HCOUNTER* counter)
{
    if (!query)
        return PDH_INVALID_HANDLE;
    if (!counterPath || !counter)
        return PDH_INVALID_ARGUMENT;
    *counter = nullptr;
    static const char kProcessPrefix[] = "\\Process(";
    static const char kProcessorTotal[] = "\\Processor(_Total)\\% Processor Time";
    static const char kTimeSuffix[] = ")\\% Processor Time";
    const std::string path = counterPath;
    auto made = std::make_unique<PdhCounter>();
    if (path == kProcessorTotal) {
        made->pid = -1;
    } else if (path.rfind(kProcessPrefix, 0) == 0) {
        const size_t close = path.rfind(kTimeSuffix);
        // The suffix must end the path. In "\Process(app)\% Processor Time" it starts at 12 and
        // the prefix is 9 long, so the name is the 3 characters "app".
        if (close == std::string::npos || close + std::strlen(kTimeSuffix) != path.size())
            return PDH_CSTATUS_NO_COUNTER;
        const std::string name = path.substr(std::strlen(kProcessPrefix), close - std::strlen(kProcessPrefix));
        // An empty name would equal the empty string CommandName returns for a process it cannot
        // read.
        if (name.empty())
            return PDH_CSTATUS_BAD_COUNTERNAME;
        made->pid = FindProcess(name);
        if (made->pid < 0)
            return PDH_CSTATUS_NO_INSTANCE;
    } else if (path.rfind("\\Process", 0) == 0 || path.rfind("\\Processor", 0) == 0) {
        return PDH_CSTATUS_NO_COUNTER;
    } else {
        return PDH_CSTATUS_NO_OBJECT;
    }
    *counter = made.get();
    query->counters.push_back(std::move(made));
    return ERROR_SUCCESS;
}

PDH_STATUS PdhCollectQueryData(PDH_HQUERY query)
{
    if (!query)
        return PDH_INVALID_HANDLE;
    if (query->counters.empty())
        return PDH_NO_DATA;
    // Read once so that all counters of this sample share the same system time.
    const SystemTicks system = ReadSystemTicks();
    for (auto& c : query->counters) {
        uint64_t busy = 0, elapsed = 0;
        bool valid = system.valid;
        if (c->pid < 0) {
            busy = system.busy;
            elapsed = system.total;
        } else {
            valid = valid && ReadProcessTicks(c->pid, &busy);
            // A process's time is measured against one processor's time.
            elapsed = system.total / static_cast<uint64_t>(system.processors);
        }
        // A vanished process does not fail the call; it shows up when that counter is formatted.
        c->lastValid = valid;
        if (!valid)
            continue;
        c->busy[0] = c->busy[1];
        c->elapsed[0] = c->elapsed[1];
        c->busy[1] = busy;
        c->elapsed[1] = elapsed;
        ++c->samples;
    }
    return ERROR_SUCCESS;
}

PDH_STATUS PdhGetFormattedCounterValue(PDH_HCOUNTER counter, DWORD format, DWORD* type, PDH_FMT_COUNTERVALUE* value)
{
    if (!counter)
        return PDH_INVALID_HANDLE;
    if (!value || !(format & (PDH_FMT_LONG | PDH_FMT_DOUBLE | PDH_FMT_LARGE)))
        return PDH_INVALID_ARGUMENT;
    if (type)
        *type = 0;
    value->largeValue = 0;
    // Also refuses when the latest collection failed, although two older samples may still be
    // stored.
    if (counter->samples < 2 || !counter->lastValid) {
        value->CStatus = static_cast<DWORD>(PDH_CSTATUS_INVALID_DATA);
        return PDH_INVALID_DATA;
    }
    const double percent =
        PdhRatePercent(counter->busy[0], counter->busy[1], counter->elapsed[0], counter->elapsed[1]);
    value->CStatus = PDH_CSTATUS_VALID_DATA;
    // If several format bits are set, double wins over large and large over long. The whole-number
    // forms round halves away from zero, so 2.5 becomes 3.
    if (format & PDH_FMT_DOUBLE)
        value->doubleValue = percent;
    else if (format & PDH_FMT_LARGE)
        value->largeValue = static_cast<LONGLONG>(std::lround(percent));
    else
        value->longValue = static_cast<LONG>(std::lround(percent));
    return ERROR_SUCCESS;
}

PDH_STATUS PdhCloseQuery(PDH_HQUERY query)
{
    if (!query)
        return PDH_INVALID_HANDLE;
    // Destroys the counters too, so their handles must not be used afterwards.
    delete query;
    return ERROR_SUCCESS;
}
