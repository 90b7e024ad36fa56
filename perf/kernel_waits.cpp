// Costs of the kernel-object stand-ins and the text conversion that the
// sound threads and the font boundary lean on: event round trips between two
// threads, the period a re-armed 8 ms timer really keeps, critical-section
// locking, and cp932 to UTF-8 conversion.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "perf/command_line.h"
#include "platform/window/afx.h"
#include "platform/system/kernel.h"
#include "platform/system/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    PerfCommandLine(
        "Times the kernel-object stand-ins (event round trips, an 8 ms timer, critical sections) and\n"
        "cp932 to UTF-8 conversion.")
        .ReadOrExit(argc, argv);
    // Ping-pong over two auto-reset events.
    {
        constexpr int kRounds = 20000;
        HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        std::thread partner([&] {
            for (int i = 0; i < kRounds; ++i) {
                WaitForSingleObject(ping, INFINITE);
                SetEvent(pong);
            }
        });
        const auto start = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            SetEvent(ping);
            WaitForSingleObject(pong, INFINITE);
        }
        const double spent = Seconds(start);
        partner.join();
        std::printf("event_round_trip_us: %.2f\n", spent * 1e6 / kRounds);
        CloseHandle(ping);
        CloseHandle(pong);
    }

    // An 8 ms one-shot timer re-armed after every expiry, waited together
    // with a stop event, as the sound engine thread does.
    {
        constexpr int kTicks = 60;
        HANDLE timer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
        HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const HANDLE list[] = {timer, stop};
        LARGE_INTEGER due;
        due.QuadPart = -80000;
        SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
        const auto start = Clock::now();
        for (int i = 0; i < kTicks; ++i) {
            WaitForMultipleObjects(2, list, FALSE, INFINITE);
            SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
        }
        std::printf("timer_8ms_period_ms: %.3f\n", Seconds(start) * 1000.0 / kTicks);
        CloseHandle(timer);
        CloseHandle(stop);
    }

    // Uncontended critical section through a scoped lock.
    {
        constexpr int kLocks = 2000000;
        CCriticalSection cs;
        volatile long counter = 0;
        const auto start = Clock::now();
        for (int i = 0; i < kLocks; ++i) {
            CSingleLock lock(&cs, TRUE);
            counter = counter + 1;
        }
        std::printf("critical_section_lock_ns: %.1f\n", Seconds(start) * 1e9 / kLocks);
    }

    // cp932 text of mixed Japanese and ASCII to UTF-8.
    {
        const std::string sample = Utf8ToCp932("超高層ビルＤ データの書き込み処理 Version 1.0 ＭＳ ゴシック ");
        std::string text;
        while (text.size() < 1 << 20)
            text += sample;
        const auto start = Clock::now();
        size_t produced = 0;
        for (int i = 0; i < 5; ++i)
            produced += Cp932ToUtf8(text).size();
        const double spent = Seconds(start);
        std::printf("cp932_to_utf8_mb_per_s: %.1f\n", 5.0 * static_cast<double>(text.size()) / spent / 1e6);
        std::printf("cp932_to_utf8_output_bytes: %zu\n", produced / 5);
    }
    return 0;
}
