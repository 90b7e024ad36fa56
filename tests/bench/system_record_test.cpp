// The system record's field access: texts are cut at their field's end, and
// reading a terminated record never writes to it, so the loader thread may
// read the display memory while the loading screen draws the texts (a
// race the thread sanitizer build reports otherwise).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "bench/system_record.h"

namespace {

void Put(BenchSystemRecord& r, BenchSystemField f, const char* text)
{
    std::strcpy(r.text + g_BenchSystemFields[f].offset, text);
}

}  // namespace

TEST(SystemRecord, TextsAreCutAtTheirFieldEndAndTerminatedOnesStayUntouched)
{
    BenchSystemRecord record{};
    Put(record, SYSTEM_PROCESSOR, "Test CPU @ 3.0GHz");
    Put(record, SYSTEM_DISPLAY_MEMORY, "512 MB");
    // Filled to the brim by hand: 100 characters run into the next field.
    std::memset(record.text + 1300, 'M', 100);
    const BenchSystemRecord before = record;
    EXPECT_STREQ(BenchSystemText(record, SYSTEM_PROCESSOR), "Test CPU @ 3.0GHz");
    EXPECT_STREQ(BenchSystemText(record, SYSTEM_DISPLAY_MEMORY), "512 MB");
    EXPECT_EQ(BenchDisplayMemoryMb(record), 512);
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0);
    EXPECT_EQ(std::strlen(BenchSystemText(record, SYSTEM_MEMORY)), 99u);
    EXPECT_EQ(record.text[1399], '\0');
}

TEST(SystemRecord, DrawingTheTextsWhileAnotherThreadReadsTheDisplayMemory)
{
    BenchSystemRecord record{};
    for (int f = 0; f < SYSTEM_FIELD_COUNT; ++f)
        Put(record, static_cast<BenchSystemField>(f), "x");
    Put(record, SYSTEM_DISPLAY_MEMORY, "256");
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread loader([&] {
        while (!done.load())
            if (BenchDisplayMemoryMb(record) != 256)
                ++wrong;
    });
    for (int i = 0; i < 2000; ++i)
        for (int f = 0; f < SYSTEM_FIELD_COUNT; ++f)
            ASSERT_STREQ(BenchSystemText(record, static_cast<BenchSystemField>(f)),
                         f == SYSTEM_DISPLAY_MEMORY ? "256" : "x");
    done = true;
    loader.join();
    EXPECT_EQ(wrong.load(), 0);
}
