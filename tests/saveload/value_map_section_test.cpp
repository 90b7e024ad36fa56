// Save section 22 goes to the station development when the world has one,
// and is kept as read in a world without one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "saveload/save_file.h"
#include "sim/station_development.h"

TEST(ValueMapSection, TheDevelopmentWritesAndReadsItsMap)
{
    // Puts the global pointer back even when an ASSERT leaves the test early, so later tests do
    // not meet the local object.
    struct Restore {
        CStationDevelopment* saved = g_StationDevelopment;
        ~Restore() { g_StationDevelopment = saved; }
    } restore;
    auto dev = std::make_unique<CStationDevelopment>();
    g_StationDevelopment = dev.get();
    dev->m_wValue[7][9] = 2345;
    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(22, &size));
    // An 8-byte head and 256 * 256 two-byte values: 8 + 131072 = 131080. Cell [7][9] is value 7 *
    // 256 + 9 = 1801, at byte 8 + 3602 = 3610.
    ASSERT_EQ(size, 131080u);
    std::vector<BYTE> payload(static_cast<size_t>(size));
    ASSERT_TRUE(WriteSaveSection(22, payload.data(), size));
    uint16_t stored = 0;
    std::memcpy(&stored, payload.data() + 8 + (7 * 256 + 9) * 2, 2);
    EXPECT_EQ(stored, 2345);

    // Cleared first, so that 2345 can come only from the payload.
    dev->m_wValue[7][9] = 0;
    EXPECT_TRUE(ReadSaveSection(22, payload.data(), size));
    EXPECT_EQ(dev->m_wValue[7][9], 2345);
    payload[0] = 9;  // an unknown format: refused, the map kept
    // The payload still holds 2345 here, so 11 surviving shows that the refused read copied
    // nothing.
    dev->m_wValue[7][9] = 11;
    EXPECT_FALSE(ReadSaveSection(22, payload.data(), size));
    EXPECT_EQ(dev->m_wValue[7][9], 11);
}

TEST(ValueMapSection, AWorldWithoutDevelopmentKeepsTheSectionAsRead)
{
    struct Restore {
        CStationDevelopment* saved = g_StationDevelopment;
        ~Restore() { g_StationDevelopment = saved; }
    } restore;
    g_StationDevelopment = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(22, &size));
    ASSERT_EQ(size, 131080u);
    // Builds a valid section with the marker's low two bytes in cell [3][5], at byte 1554, and in
    // the last cell, so a copy that stops short shows.
    auto section = [&](int32_t marker) {
        std::vector<BYTE> bytes(size_t(size), 0);
        const int32_t head[2] = {1, int32_t(size)};
        std::memcpy(bytes.data(), head, sizeof head);
        std::memcpy(bytes.data() + 8 + (3 * 256 + 5) * 2, &marker, 2);
        std::memcpy(bytes.data() + bytes.size() - 2, &marker, 2);
        return bytes;
    };
    auto written = [&] {
        // Filled with 0xCC so that bytes the write skips differ from the kept section.
        std::vector<BYTE> bytes(size_t(size), 0xCC);
        EXPECT_TRUE(WriteSaveSection(22, bytes.data(), size));
        return bytes;
    };
    const std::vector<BYTE> kept = section(0x1234);
    ASSERT_TRUE(ReadSaveSection(22, kept.data(), size));
    EXPECT_EQ(written(), kept);

    struct Bad {
        const char* what;
        size_t at;
        int32_t value;
        // Each case breaks one thing. The stored size 131072 leaves out the 8-byte head; the short
        // section keeps its valid tag 1 and is wrong only in the size passed.
        uint64_t size;
    } bads[] = {
        {"unknown tag", 0, 2, size},
        {"wrong stored size", 4, 131072, size},
        {"short section", 0, 1, size - 2},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.what);
        // A marker other than 0x1234 makes a refused section that replaced the kept one visible.
        std::vector<BYTE> bytes = section(0x0777);
        std::memcpy(bytes.data() + bad.at, &bad.value, 4);
        EXPECT_FALSE(ReadSaveSection(22, bytes.data(), bad.size));
        EXPECT_EQ(written(), kept);
    }
    EXPECT_FALSE(ReadSaveSection(22, nullptr, 0));
    EXPECT_EQ(written(), kept);
    // One byte larger than the section, so the size passed below matches the buffer and only the
    // section's size rule is tested.
    std::vector<BYTE> out(size_t(size) + 1);
    EXPECT_FALSE(WriteSaveSection(22, out.data(), size + 1));

    // Back to the map of a program that has read nothing.
    const std::vector<BYTE> zeros = section(0);
    // The kept section outlives this test. The zero map still carries a valid head, so the read
    // accepts it.
    ASSERT_TRUE(ReadSaveSection(22, zeros.data(), size));
}
