// The cost of the system monitor's memory figures, which the frame-rate
// panel asks for every frame: a reading from the system (memory status,
// the own process's working set, the device's texture memory) and the
// answer from the last reading, in microseconds per call.
#include <chrono>
#include <cstdio>

#include "bench/system_monitor.h"
#include "perf/command_line.h"

namespace {

template <class Call>
double MicrosecondsPerCall(int calls, Call call)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

}  // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the system monitor's memory figures: a reading from the system and an answer from the last\n"
        "reading.")
        .ReadOrExit(argc, argv);
    CSystemMonitor monitor;
    SystemMemoryStatus status{};
    const double read = MicrosecondsPerCall(2000, [&] { monitor.ReadMemoryStatus(&status); });
    const double answered = MicrosecondsPerCall(200000, [&] { monitor.GetMemoryStatus(&status); });
    char pageFile[PAGE_FILE_TEXT_SIZE];
    const double pageText = MicrosecondsPerCall(2000, [&] { FormatPageFileUsage(pageFile); });
    std::printf("memory_status_read_us: %.2f\n", read);
    std::printf("memory_status_per_frame_us: %.3f\n", answered);
    std::printf("page_file_text_us: %.2f\n", pageText);
    std::printf("total_physical_word: %u\n", status.words[MEMORY_TOTAL_PHYSICAL]);
    return 0;
}
