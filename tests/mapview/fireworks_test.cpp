// The fireworks: launch sites and their turn, the evening launch, the
// stepping of fuse and burst, the save section, and the drawing into the
// map view once a frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/positional_sound.h"
#include "graphics/texture_cache.h"
#include "graphics/weather_state.h"
#include "mapview/fireworks.h"
#include "mapview/map_draw_hooks.h"
#include "map_view_fixture.h"
#include "platform/rand.h"

namespace {

// A manager without a device: no models, no targets; all the bookkeeping.
class FireworksLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDevice = g_pD3DDevice;
        g_pD3DDevice = nullptr;
        savedWeather = g_WeatherKind;
        g_WeatherKind = 0;
        savedSound = GetPositionalSoundHooks();
        SRand(1);
        manager = new CFireworksManager();
    }
    void TearDown() override
    {
        delete manager;
        GetPositionalSoundHooks() = savedSound;
        g_WeatherKind = savedWeather;
        g_pD3DDevice = savedDevice;
        SRand(1);  // the series a fresh program starts with
    }
    std::vector<int32_t> SiteIds() const
    {
        std::vector<int32_t> ids;
        for (const FireworkLaunchSite& s : manager->m_LaunchSites)
            ids.push_back(s.id);
        return ids;
    }

    CFireworksManager* manager = nullptr;
    CD3DDevice* savedDevice = nullptr;
    int32_t savedWeather = 0;
    PositionalSoundHooks savedSound;
};

TEST_F(FireworksLogic, APoolOfFourIdleFireworksAndNoSites)
{
    ASSERT_EQ(manager->m_Pool.size(), 4u);
    for (CFirework* f : manager->m_Pool) {
        EXPECT_EQ(f->m_iState, FIREWORK_IDLE);
        EXPECT_FLOAT_EQ(f->m_fScale, 1.0f);
        EXPECT_EQ(f->m_pModel, nullptr);
    }
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), -1);
    EXPECT_EQ(manager->FindIdleFirework(), manager->m_Pool[0]);
}

TEST_F(FireworksLogic, SitesTakeTurnsAndRemovingTheCurrentOneMovesTheTurnOn)
{
    manager->AddLaunchSite(10, 20, 2);
    manager->AddLaunchSite(30, 40, 3);
    manager->AddLaunchSite(50, 60, 4);
    EXPECT_EQ(SiteIds(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), 0);
    manager->AdvanceLaunchSite();
    manager->AdvanceLaunchSite();
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), 2);
    manager->AdvanceLaunchSite();  // wraps round
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), 0);

    // Another level or cell is another site: nothing happens.
    manager->RemoveLaunchSite(10, 20, 3);
    EXPECT_EQ(SiteIds(), (std::vector<int32_t>{0, 1, 2}));
    // The current one goes: the turn passes to the next first.
    manager->RemoveLaunchSite(10, 20, 2);
    EXPECT_EQ(SiteIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), 1);
    // Another one goes: the turn stays.
    manager->RemoveLaunchSite(50, 60, 4);
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), 1);
    // The last one goes: the turn points at a removed id, no site is found.
    manager->RemoveLaunchSite(30, 40, 3);
    EXPECT_EQ(manager->m_iCurrentSiteId, 1);
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), -1);
    manager->OnHour(19);
    EXPECT_TRUE(manager->m_Active.empty());
    manager->OnHour(23);
    EXPECT_EQ(manager->m_iCurrentSiteId, 1);
    // A new first site takes the turn; ids keep counting.
    manager->AddLaunchSite(70, 80, 1);
    EXPECT_EQ(SiteIds(), (std::vector<int32_t>{3}));
    EXPECT_EQ(manager->GetCurrentLaunchSiteId(), 3);
}

TEST_F(FireworksLogic, ATurnPointingNowhereGoesToTheFirstSite)
{
    manager->AddLaunchSite(1, 1, 0);
    manager->AddLaunchSite(2, 2, 0);
    manager->m_iCurrentSiteId = 9;
    manager->AdvanceLaunchSite();
    EXPECT_EQ(manager->m_iCurrentSiteId, 0);
}

TEST_F(FireworksLogic, EveningHoursOfFineOrCloudyWeatherLaunch)
{
    const struct {
        int hour;
        int weather;
        size_t launched;
    } cases[] = {
        {17, 0, 0}, {18, 0, 4}, {19, 1, 4}, {20, 0, 4}, {21, 1, 4}, {22, 0, 0},
        {18, 2, 0},  // rain
        {18, 3, 0},  // snow
    };
    manager->AddLaunchSite(100, 100, 2);
    for (const auto& c : cases) {
        for (CFirework* f : manager->m_Pool)
            f->ResetFirework();
        manager->m_Active.clear();
        SRand(1);  // 41 % 3 + 2: four
        g_WeatherKind = c.weather;
        manager->OnHour(c.hour);
        EXPECT_EQ(manager->m_Active.size(), c.launched) << "hour " << c.hour << " weather " << c.weather;
    }
}

TEST_F(FireworksLogic, AtMostFourFlyAndEachLaunchIsHeardAtTheSite)
{
    // The sound player's side: a source stands at the site once a launch
    // started one, until `standing` is cleared (its sound has played out).
    static std::vector<std::vector<int>> calls, asked;
    static bool standing;
    calls.clear();
    asked.clear();
    standing = false;
    GetPositionalSoundHooks().playAt = [](int kind, int x, int y, int level) -> int32_t {
        calls.push_back({kind, x, y, level});
        standing = true;
        return 5;
    };
    GetPositionalSoundHooks().findSourceAt = [](int kind, int x, int y, int level) -> int32_t {
        asked.push_back({kind, x, y, level});
        return standing ? 5 : SOUND_NO_KEY;
    };
    manager->AddLaunchSite(120, 90, 3);

    SRand(2);  // 45 % 3 + 2: two
    manager->OnHour(18);
    EXPECT_EQ(manager->m_Active.size(), 2u);
    EXPECT_EQ(asked, (std::vector<std::vector<int>>{{10, 120, 90, 3}}));
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{10, 120, 90, 3}}));

    // Four wanted, two fit; the first launch's sound still plays, so no
    // second source is started at the site.
    SRand(1);
    manager->OnHour(19);
    EXPECT_EQ(manager->m_Active.size(), 4u);
    EXPECT_EQ(manager->FindIdleFirework(), nullptr);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(calls.size(), 1u);
    // That sound is over: none fit, but the launch is heard again.
    standing = false;
    manager->OnHour(20);
    EXPECT_EQ(manager->m_Active.size(), 4u);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FireworksLogic, ItsFuseBurnsDownInStepsOfHalfAMinute)
{
    manager->AddLaunchSite(100, 100, 2);
    CFirework* f = manager->m_Pool[0];
    manager->LaunchFirework(f, manager->m_LaunchSites[0]);
    manager->m_Active.push_back(f);
    f->m_iFuse = 100;

    const struct {
        uint32_t elapsed;
        int fuse;
        uint32_t accumulator;
    } frames[] = {
        {20000, 100, 20000},   // below one step: nothing
        {75000, 97, 0},        // 95,000: three steps, 5,000 forgotten
        {0, 97, 0},            // a paused frame only draws again
        {29999, 97, 29999},
        {1, 96, 0},
        {30000u * 90, 32, 0},  // at most 64 steps a frame
    };
    for (const auto& fr : frames) {
        manager->Update(fr.elapsed);
        EXPECT_EQ(f->m_iFuse, fr.fuse) << fr.elapsed;
        EXPECT_EQ(manager->m_uStepAccumulator, fr.accumulator) << fr.elapsed;
        EXPECT_EQ(f->m_iState, FIREWORK_FUSE);
    }
}

TEST_F(FireworksLogic, ABurstFadesAfterItsPeakAndGoesBackToThePool)
{
    manager->AddLaunchSite(100, 100, 2);
    CFirework* first = manager->m_Pool[0];
    CFirework* second = manager->m_Pool[1];
    for (CFirework* f : {first, second}) {
        manager->LaunchFirework(f, manager->m_LaunchSites[0]);
        manager->m_Active.push_back(f);
    }
    first->m_iFuse = 0;
    second->m_iFuse = 3;

    manager->Update(30000);  // the first bursts
    EXPECT_EQ(first->m_iState, FIREWORK_BURSTING);
    EXPECT_FLOAT_EQ(first->m_fAlpha, 1.0f);
    EXPECT_DOUBLE_EQ(first->GetAnimationTime(), 0.0);
    // 52 steps: 1.3 s of burst; the fade began at 1.2 s.
    manager->Update(30000 * 52);
    EXPECT_NEAR(first->GetAnimationTime(), 1.3, 1e-9);
    EXPECT_NEAR(first->m_fAlpha, 1.0 - 0.075 * 0.8333333, 1e-5);  // judged at 1.275 s
    EXPECT_EQ(second->m_iState, FIREWORK_BURSTING);
    // Ten more: the first burns out once it has played 1.5 s, within the
    // frame, and the second, behind it in the list, still gets every step
    // of the same frame.
    const double secondBefore = second->GetAnimationTime();
    manager->Update(30000 * 10);
    EXPECT_EQ(first->m_iState, FIREWORK_IDLE);
    EXPECT_FLOAT_EQ(first->m_fScale, 1.0f);
    EXPECT_FLOAT_EQ(first->m_fAlpha, 0.0f);
    ASSERT_EQ(manager->m_Active.size(), 1u);
    EXPECT_EQ(manager->m_Active[0], second);
    EXPECT_NEAR(second->GetAnimationTime(), secondBefore + 0.25, 1e-9);
    EXPECT_EQ(manager->FindIdleFirework(), first);
}

TEST_F(FireworksLogic, TheSaveSectionHoldsTheSitesAndTheTurn)
{
    manager->AddLaunchSite(0x12, 0x34, 5);
    manager->AddLaunchSite(200, 7, 1);
    manager->AdvanceLaunchSite();
    ASSERT_EQ(manager->GetSaveSize(), 44u);
    std::vector<BYTE> bytes(44);
    EXPECT_FALSE(manager->WriteSaveData(bytes.data(), 43));
    ASSERT_TRUE(manager->WriteSaveData(bytes.data(), 44));
    const std::vector<BYTE> expected = {
        1, 0, 0, 0, 44, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,        // version, size, count, next, current
        0x12, 0, 0x34, 0, 5, 0, 0, 0, 0, 0, 0, 0,                            // (0x12, 0x34) level 5, id 0
        200, 0, 7, 0, 1, 0, 0, 0, 1, 0, 0, 0,                                // (200, 7) level 1, id 1
    };
    EXPECT_EQ(bytes, expected);

    // Read into a manager with other sites and a burst in flight.
    CFireworksManager other;
    other.AddLaunchSite(9, 9, 9);
    other.LaunchFirework(other.m_Pool[2], other.m_LaunchSites[0]);
    other.m_Active.push_back(other.m_Pool[2]);
    ASSERT_TRUE(other.LoadState(bytes.data(), bytes.size()));
    EXPECT_TRUE(other.m_Active.empty());
    EXPECT_EQ(other.m_Pool[2]->m_iState, FIREWORK_IDLE);
    ASSERT_EQ(other.m_LaunchSites.size(), 2u);
    EXPECT_EQ(other.m_LaunchSites[1].x, 200);
    EXPECT_EQ(other.m_iNextSiteId, 2);
    EXPECT_EQ(other.GetCurrentLaunchSiteId(), 1);
}

TEST_F(FireworksLogic, BadSectionsAreRefusedAndAnotherVersionGivesNoSites)
{
    manager->AddLaunchSite(5, 6, 1);
    std::vector<BYTE> good(32);
    ASSERT_TRUE(manager->WriteSaveData(good.data(), good.size()));

    auto withCount = [&](int32_t count) {
        std::vector<BYTE> b = good;
        std::memcpy(b.data() + 8, &count, 4);
        return b;
    };
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
        size_t size;
    } bad[] = {
        {"shorter than its header", good, 19},
        {"shorter than its version", good, 3},
        {"one site more than it holds", withCount(2), 32},
        {"a negative count", withCount(-1), 32},
        {"a count that overflows the size", withCount(0x7FFFFFFF), 32},
        {"bytes beyond its sites", good, 31},
    };
    for (const auto& c : bad) {
        CFireworksManager loaded;
        loaded.AddLaunchSite(1, 2, 3);
        loaded.AddLaunchSite(4, 5, 6);
        EXPECT_FALSE(loaded.LoadState(c.bytes.data(), c.size)) << c.what;
        EXPECT_EQ(loaded.m_LaunchSites.size(), 2u) << c.what;
        EXPECT_EQ(loaded.m_iNextSiteId, 2) << c.what;
    }

    std::vector<BYTE> version2 = good;
    version2[0] = 2;
    CFireworksManager loaded;
    loaded.AddLaunchSite(1, 2, 3);
    EXPECT_TRUE(loaded.LoadState(version2.data(), version2.size()));
    EXPECT_TRUE(loaded.m_LaunchSites.empty());
    EXPECT_EQ(loaded.m_iNextSiteId, 0);
    // An empty section (a file of a world without fireworks) likewise.
    loaded.AddLaunchSite(1, 2, 3);
    EXPECT_TRUE(loaded.LoadState(nullptr, 0));
    EXPECT_TRUE(loaded.m_LaunchSites.empty());
}

// With a device and the map view over the test land.
class FireworksOnTheMap : public MapViewFixture {
protected:
    void SetUp() override
    {
        MapViewFixture::SetUp();
        savedTextures = g_pTextureCache;
        g_pTextureCache = &textures;
        savedManager = g_FireworksManager;
        savedHook = GetMapDrawHooks().drawFireworksIfDue;
        SRand(1);
        manager = new CFireworksManager();
        g_FireworksManager = manager;
        RegisterFireworksDrawHook();
    }
    void TearDown() override
    {
        delete manager;
        g_FireworksManager = savedManager;
        GetMapDrawHooks().drawFireworksIfDue = savedHook;
        g_pTextureCache = savedTextures;
        SRand(1);
        MapViewFixture::TearDown();
    }

    CTextureCache textures;
    CTextureCache* savedTextures = nullptr;
    CFireworksManager* manager = nullptr;
    CFireworksManager* savedManager = nullptr;
    void (*savedHook)(int, int) = nullptr;
};

TEST_F(FireworksOnTheMap, ALaunchPlacesTheBurstAboveTheSiteForEveryRotation)
{
    for (CFirework* f : manager->m_Pool) {
        EXPECT_NE(f->m_pModel, nullptr);
        EXPECT_NE(f->m_Target.m_pTexture, nullptr);
    }
    // Rand from seed 1: 41 (offset 5: one cell along x), 18467 (four levels
    // up), 6334 (scale 4.0), 26500 (colour 0), 19169 (fuse 64 + 59).
    const FireworkLaunchSite site{50, 60, 2, 0, 7};
    CFirework* f = manager->m_Pool[0];
    manager->LaunchFirework(f, site);
    EXPECT_EQ(f->m_iState, FIREWORK_FUSE);
    EXPECT_EQ(f->m_iX, 49);
    EXPECT_EQ(f->m_iY, 58);
    EXPECT_EQ(f->m_iLayer, 7);
    EXPECT_EQ(f->m_iSiteId, 7);
    EXPECT_FLOAT_EQ(f->m_fScale, 4.0f);
    EXPECT_EQ(f->m_iColour, 0);
    EXPECT_EQ(f->m_iFuse, 123);
    const float projected[4][2] = {{6812, 2175}, {3454, 6046}, {9303, 8633}, {12661, 4762}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_FLOAT_EQ(f->m_afProjected[r][0], projected[r][0]) << r;
        EXPECT_FLOAT_EQ(f->m_afProjected[r][1], projected[r][1]) << r;
    }
    // A park high up: the burst stays on the top level.
    const FireworkLaunchSite high{50, 60, 14, 0, 8};
    manager->LaunchFirework(manager->m_Pool[1], high);
    EXPECT_EQ(manager->m_Pool[1]->m_iLayer, 15);
}

TEST_F(FireworksOnTheMap, TheBurstsComeOutOnceAFrameAfterTheRowsBehindTheSite)
{
    manager->AddLaunchSite(130, 120, 1);
    g_WeatherKind = 0;
    manager->OnHour(20);
    ASSERT_FALSE(manager->m_Active.empty());
    for (CFirework* f : manager->m_Active)
        f->m_iFuse = 0;
    manager->Update(30000 * 10);
    const int rotation = 0;
    // The site's view row for rotation 0 is x - 2 = 128: drawn from row 131 on.
    dev->BeginScene();
    const uint64_t before = DrawCalls();
    manager->DrawIfDue(rotation, 130);
    EXPECT_EQ(DrawCalls(), before);
    EXPECT_FALSE(manager->m_bDrawnThisFrame);
    const CFirework* f = manager->m_Active[0];
    scene.SetCamera(0, 1.0f, 128, 118);
    view->CenterOnPixel(int(f->m_afProjected[0][0]), int(f->m_afProjected[0][1]));
    ASSERT_TRUE(f->IsVisible(view, rotation));
    manager->DrawIfDue(rotation, 131);
    EXPECT_TRUE(manager->m_bDrawnThisFrame);
    const uint64_t drawn = DrawCalls();
    EXPECT_GT(drawn, before);
    manager->DrawIfDue(rotation, 200);
    EXPECT_EQ(DrawCalls(), drawn);
    // A frame too short for a step still shows the bursts.
    manager->Update(1000);
    EXPECT_FALSE(manager->m_bDrawnThisFrame);
    dev->EndScene();
}

TEST_F(FireworksOnTheMap, ABurstLightsTheSkyInItsColour)
{
    manager->AddLaunchSite(130, 120, 1);
    CFirework* f = manager->m_Pool[0];
    manager->LaunchFirework(f, manager->m_LaunchSites[0]);
    manager->m_Active.push_back(f);
    f->m_iFuse = 0;
    f->m_iColour = 2;  // (58, 193, 255)
    manager->Update(30000 * 16);  // 0.375 s into the burst
    ASSERT_EQ(f->m_iState, FIREWORK_BURSTING);
    scene.SetCamera(0, 0.5f, 128, 118);
    view->CenterOnPixel(int(f->m_afProjected[0][0]), int(f->m_afProjected[0][1]));

    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    manager->DrawAll(0);
    dev->EndScene();
    const ArgbImage image = ReadDeviceBackBuffer();
    const auto& px = image.pixels;
    ASSERT_EQ(px.size(), size_t(kW * kH));
    // Lit pixels within the burst's 128 x 128 square around the middle,
    // blue above red; none outside it.
    int lit = 0, blueish = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const DWORD c = px[size_t(y * kW + x)];
            const int r = (c >> 16) & 0xFF, b = c & 0xFF;
            if (r + b < 40)
                continue;
            const bool inside = std::abs(x - kW / 2) <= 64 && std::abs(y - kH / 2) <= 64;
            outside += !inside;
            lit += inside;
            blueish += inside && b > r;
        }
    EXPECT_GT(lit, 300);
    EXPECT_GT(blueish, lit * 9 / 10);
    EXPECT_EQ(outside, 0);

    // Faded out at the end: nothing is left.
    manager->Update(30000 * 50);
    EXPECT_EQ(f->m_iState, FIREWORK_IDLE);
    EXPECT_TRUE(manager->m_Active.empty());
}

}  // namespace
