// The allocator of large pixel stores: blocks start zeroed, also where a
// freed block full of bytes was, large ones on a 2 MB boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/system/large_page_allocator.h"

namespace {

using Store = std::vector<unsigned char, LargePageAllocator<unsigned char>>;

bool AllZero(const Store& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char b) { return b == 0; });
}

TEST(LargePageAllocator, BlocksStartZeroedAndLargeOnesAligned)
{
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t sizes[] = {1, 4096, 200000, kHuge - 1, kHuge, kHuge + 1, 5 * kHuge + 12345};
    for (size_t size : sizes) {
        for (int round = 0; round < 3; ++round) {
            Store s(size);
            EXPECT_TRUE(AllZero(s)) << size << " round " << round;
            if (size >= kHuge) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data()) % kHuge, 0u) << size;
            }
            std::fill(s.begin(), s.end(), 0xA5);
        }
        Store grown;
        grown.resize(size);
        EXPECT_TRUE(AllZero(grown)) << size << " resized";
        std::fill(grown.begin(), grown.end(), 0x5A);
        grown.resize(size * 2 + 1);  // a new block: the old bytes move, the rest is zero
        EXPECT_EQ(std::count(grown.begin(), grown.end(), 0x5A), static_cast<std::ptrdiff_t>(size)) << size;
        EXPECT_EQ(std::count(grown.begin(), grown.end(), 0), static_cast<std::ptrdiff_t>(size + 1)) << size;
    }
}

// A value given is written as before.
TEST(LargePageAllocator, AValueGivenIsWritten)
{
    Store s(3 << 20, 0x7E);
    EXPECT_EQ(std::count(s.begin(), s.end(), 0x7E), static_cast<std::ptrdiff_t>(s.size()));
    s.resize(10);
    s.resize(100, 0);
    EXPECT_EQ(std::count(s.begin() + 10, s.end(), 0), 90);
}

}  // namespace
