// The fireworks' launch sites travel in their own section of the save file.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/d3d_device.h"
#include "mapview/fireworks.h"
#include "saveload/save_file.h"

namespace {

constexpr int kFireworksSection = 23;

TEST(FireworksSection, TheSitesAreWrittenAndReadThroughTheSectionOwner)
{
    // Both globals are shared with the rest of the test program, so their old values are kept here
    // and put back on the last lines.
    CD3DDevice* savedDevice = g_pD3DDevice;
    CFireworksManager* savedManager = g_FireworksManager;
    g_pD3DDevice = nullptr;
    {
        CFireworksManager written;
        written.AddLaunchSite(40, 50, 2);
        written.AddLaunchSite(60, 70, 3);
        // The section calls take no manager; they reach it through this global, so pointing it
        // elsewhere picks whose sites are written or filled.
        g_FireworksManager = &written;
        uint64_t size = 0;
        ASSERT_TRUE(GetSaveSectionSize(kFireworksSection, &size));
        EXPECT_EQ(size, 44u);
        std::vector<BYTE> bytes(static_cast<size_t>(size));
        ASSERT_TRUE(WriteSaveSection(kFireworksSection, bytes.data(), size));

        CFireworksManager read;
        g_FireworksManager = &read;
        // A buffer of 43 bytes instead of 44 is refused before any site is added, so the same
        // manager can still take the full read.
        EXPECT_FALSE(ReadSaveSection(kFireworksSection, bytes.data(), size - 1));
        EXPECT_TRUE(read.m_LaunchSites.empty());
        ASSERT_TRUE(ReadSaveSection(kFireworksSection, bytes.data(), size));
        ASSERT_EQ(read.m_LaunchSites.size(), 2u);
        EXPECT_EQ(read.m_LaunchSites[1].x, 60);
        EXPECT_EQ(read.m_LaunchSites[1].layer, 3);
        // After two sites the id counter must stand at 2, not just the list be filled.
        EXPECT_EQ(read.m_iNextSiteId, 2);
    }
    // Without the manager the section is empty and reads as nothing.
    g_FireworksManager = nullptr;
    // Starting at 1 shows that the 0 expected below was set by the call.
    uint64_t size = 1;
    ASSERT_TRUE(GetSaveSectionSize(kFireworksSection, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(ReadSaveSection(kFireworksSection, nullptr, 0));
    g_FireworksManager = savedManager;
    g_pD3DDevice = savedDevice;
}

}  // namespace
