// Save section 22 goes to the station development when the world has one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "saveload/save_file.h"
#include "sim/station_development.h"

TEST(ValueMapSection, TheDevelopmentWritesAndReadsItsMap)
{
    struct Restore {
        CStationDevelopment* saved = g_StationDevelopment;
        ~Restore() { g_StationDevelopment = saved; }
    } restore;
    auto dev = std::make_unique<CStationDevelopment>();
    g_StationDevelopment = dev.get();
    dev->m_wValue[7][9] = 2345;
    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(22, &size));
    ASSERT_EQ(size, 131080u);
    std::vector<BYTE> payload(static_cast<size_t>(size));
    ASSERT_TRUE(WriteSaveSection(22, payload.data(), size));
    uint16_t stored = 0;
    std::memcpy(&stored, payload.data() + 8 + (7 * 256 + 9) * 2, 2);
    EXPECT_EQ(stored, 2345);

    dev->m_wValue[7][9] = 0;
    EXPECT_TRUE(ReadSaveSection(22, payload.data(), size));
    EXPECT_EQ(dev->m_wValue[7][9], 2345);
    payload[0] = 9;  // an unknown format: refused, the map kept
    dev->m_wValue[7][9] = 11;
    EXPECT_FALSE(ReadSaveSection(22, payload.data(), size));
    EXPECT_EQ(dev->m_wValue[7][9], 11);
}
