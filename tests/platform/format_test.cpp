#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/system/format.h"
#include "platform/system/lasterror.h"
#include "platform/system/localheap.h"
#include "tests/support/freed_heap.h"

TEST(FormatMessage, PatternTable)
{
    const FormatInsert inserts[] = {"first", 42, "third", 2.5, -7};
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"%1", "first"},
        {"%2!d! items", "42 items"},
        {"%3 before %1", "third before first"}, // taken by number, not by place
        {"%1%n%3", "first\nthird"},
        {"100%% done%!", "100% done!"},
        {"a%0b", "a"},                          // %0 ends the output
        {"%9 missing", " missing"},              // no such insert: nothing
        {"%99|%10", "|"},
        {"%4!5.2f!|%2!04d!|%5!x!", " 2.50|0042|fffffff9"},
        {"%1!-8s!|", "first   |"},
        {"%2!I64d! %2!u!", "42 42"},
        {"%5!d!", "-7"},
        {"%q %", "%q %"},                        // unknown escape, lone percent
        {"%1!zq!", "first!zq!"},                 // malformed conversion stays as written
        {"%1!d", "first!d"},                     // unclosed conversion: plain insert, then text
        {"tab%tcr%rsp% dot%.", "tab\tcr\rsp dot."},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMessageText(c.pattern, inserts), c.expected) << c.pattern;
    }
    // Two digits at most: "%100" is insert 10 followed by "0".
    EXPECT_EQ(FormatMessageText("%100", inserts), "0");
    // A text insert asked for as a number is read as one.
    EXPECT_EQ(FormatMessageArgs("%1!d!", "17"), "17");
}

TEST(FormatMessage, VariadicTemplateKeepsJapaneseBytes)
{
    // cp932 "エラー" after a numbered insert; the bytes pass through unchanged.
    const char pattern[] = "%1 \x83\x47\x83\x89\x81\x5B%n%2!d!";
    EXPECT_EQ(FormatMessageArgs(pattern, "SaveLoad", 120), "SaveLoad \x83\x47\x83\x89\x81\x5B\n120");
    EXPECT_EQ(FormatMessageArgs("%2 %1", std::string("b"), 3.0), "3 b");
}

namespace {
// Formats like a caller that hands its own variable arguments on.
DWORD FormatVa(LPSTR* out, const char* pattern, ...)
{
    va_list ap;
    va_start(ap, pattern);
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, pattern, 0, 0,
                             reinterpret_cast<LPSTR>(out), 0, &ap);
    va_end(ap);
    return n;
}
}

TEST(FormatMessage, SystemShapedCall)
{
    // Variable arguments, typed by their conversions; %2 is never named but
    // still takes its slot.
    LPSTR text = nullptr;
    DWORD n = FormatVa(&text, "%3!d! / %1 / %4!.1f!", "file", "unused", 25, 1.25);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "25 / file / 1.2");
    EXPECT_EQ(n, std::strlen(text));
    EXPECT_GE(LocalSize(text), n + 1);
    LocalFree(text);

    // An empty result hands back no block.
    text = reinterpret_cast<LPSTR>(1);
    EXPECT_EQ(FormatVa(&text, "%0ignored"), 0u);
    EXPECT_EQ(text, nullptr);

    // Argument array form.
    const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("disk"), 3};
    char buffer[32];
    n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 #%2!u!", 0, 0, buffer,
                       sizeof(buffer), reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
    EXPECT_EQ(n, 7u);
    EXPECT_STREQ(buffer, "disk #3");

    // Caller buffer too small: failure, no overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    SetLastError(0);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 #%2!u!", 0, 0, small,
                             sizeof(small), reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args))),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // Inserts ignored: the pattern comes back as written.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "%1 stays", 0, 0, buffer,
                       sizeof(buffer), nullptr);
    EXPECT_STREQ(buffer, "%1 stays");

    // No pattern, or a message-table request: failure.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, nullptr, 0, 0, buffer, sizeof(buffer), nullptr), 0u);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, sizeof(buffer), nullptr), 0u);
}

TEST(FormatMessage, HugeFieldWidthIsRefused)
{
    EXPECT_EQ(FormatMessageArgs("%1!99999999d!", 5), "5!99999999d!");
}

TEST(LocalHeap, BlocksKnowTheirSize)
{
    HLOCAL zeroed = LocalAlloc(LPTR, 40);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(LocalSize(zeroed), 40u);
    EXPECT_EQ(LocalFlags(zeroed), 0u);
    const auto* bytes = static_cast<const unsigned char*>(zeroed);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed) % alignof(std::max_align_t), 0u);
    EXPECT_EQ(LocalFree(zeroed), nullptr);
    HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(LocalSize(empty), 0u);
    LocalFree(empty);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_EQ(LocalSize(nullptr), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
#define TB_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TB_OWN_ALLOCATOR 1
#endif
#endif

// Blocks freed below one that lives on stay resident until the heap is
// trimmed, which gives their pages back.
TEST(LocalHeap, TrimmingGivesFreedPagesBack)
{
#ifdef TB_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator is not the C heap";
#else
    constexpr size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 512;  // 32 MiB
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::malloc(kBlock));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), i, kBlock);
    }
    void* above = std::malloc(kBlock);
    std::memset(above, 1, kBlock);
    for (void* b : blocks)
        std::free(b);
    const double before = ResidentMb();
    EXPECT_EQ(_heapmin(), 0);
    const double after = ResidentMb();
    EXPECT_GT(before - after, 24.0) << before << " MB before, " << after << " MB after";
    std::free(above);
#endif
}

// What another thread freed below a block it keeps stays resident in that
// thread's heap; the runtime's heap minimisation gives it back, reports
// success, and the heap serves and keeps blocks as before.
TEST(LocalHeap, HeapMinGivesBackWhatAnotherThreadFreedAndTheHeapStaysUsable)
{
    constexpr size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 512;  // 32 MiB
    void* above = FreeBelowAKeptBlockInAnotherThread(kBlock, kBlocks);
    const double before = ResidentMb();
    EXPECT_EQ(_heapmin(), 0);
    const double after = ResidentMb();
#ifndef TB_OWN_ALLOCATOR  // the sanitizer's allocator keeps freed blocks aside
    EXPECT_GT(before - after, 24.0) << before << " MB before, " << after << " MB after";
#else
    (void)before, (void)after;
#endif

    std::thread([&] {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<unsigned char*>(std::malloc(kBlock)));
            ASSERT_NE(blocks.back(), nullptr);
            std::memset(blocks.back(), i, kBlock);
        }
        for (int i = 0; i < kBlocks; ++i) {
            EXPECT_EQ(blocks[size_t(i)][0], static_cast<unsigned char>(i));
            EXPECT_EQ(blocks[size_t(i)][kBlock - 1], static_cast<unsigned char>(i));
            std::free(blocks[size_t(i)]);
        }
    }).join();
    EXPECT_EQ(static_cast<unsigned char*>(above)[kBlock - 1], 1);
    std::free(above);
    EXPECT_EQ(_heapmin(), 0);
}

// A large block freed does not draw the next large blocks into the heap:
// each is mapped on its own and its pages go when it is freed. Checked in
// a process of its own, whose heap holds no large free block that a large
// request could take instead.
TEST(LocalHeap, LargeBlocksAreMappedOnTheirOwn)
{
#ifdef TB_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator is not the C heap";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto mappedAlone = [] {
        // Kept where the compiler cannot see it, so that the blocks are made.
        static void* volatile block;
        PlatformMapLargeBlocks();
        block = std::malloc(8u << 20);
        std::free(block);
        const size_t mapped = mallinfo2().hblks;
        block = std::malloc(2u << 20);
        const bool alone = mallinfo2().hblks == mapped + 1;
        std::free(block);
        std::exit(alone && mallinfo2().hblks == mapped ? 0 : 1);
    };
    EXPECT_EXIT(mappedAlone(), testing::ExitedWithCode(0), "");
#endif
}

// A zero-page block takes memory for the pages written to it alone; a
// clear gives them back and the block reads as zeros again, also past its
// last whole page.
TEST(LocalHeap, ZeroPageBlocksHoldOnlyTheirWrittenPages)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = 4096 * page + 100;
    auto* block = static_cast<unsigned char*>(PlatformAllocZeroPages(bytes));
    ASSERT_NE(block, nullptr);
    const size_t pages = (bytes + page - 1) / page;
    auto resident = [&] {
        std::vector<unsigned char> in(pages);
        EXPECT_EQ(mincore(block, bytes, in.data()), 0);
        size_t n = 0;
        for (unsigned char c : in)
            n += c & 1;
        return n;
    };
    EXPECT_EQ(resident(), 0u);
    const size_t written[] = {0, 1000 * page + 7, bytes - 1};
    for (size_t at : written)
        block[at] = 0x5A;
    EXPECT_EQ(resident(), 3u) << "one page per write, however large the block";

    PlatformClearZeroPages(block, bytes);
    EXPECT_EQ(resident(), 0u);
    size_t nonZero = 0;
    for (size_t i = 0; i < bytes; ++i)
        nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    block[bytes - 1] = 1;
    EXPECT_EQ(block[bytes - 1], 1);
    PlatformFreeZeroPages(block, bytes);

    EXPECT_EQ(PlatformAllocZeroPages(0), nullptr);
    PlatformFreeZeroPages(nullptr, 0);
}

