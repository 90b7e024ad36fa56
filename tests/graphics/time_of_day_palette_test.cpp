/*
 * Runs CTimeOfDayPalette against a real device and checks the texels it writes. Registration keeps
 * each texture's palette indices, and recolouring looks those same indices up in another palette
 * set, so the tests take an index from the record and compute the expected colour from it. Update
 * drives the rest: it compares the current set with the target, builds a transition and steps it
 * by elapsed game time. In these tests state 0 is disabled, 1 waits for a full recolour, 2 is
 * settled and 3 is in transition.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "datagen/gen_palettes.h"
#include "graphics/time_of_day.h"
#include "graphics_test_util.h"

namespace {

const char* const kLand = RECOLOURABLE_LAND_TEXTURE;

// Returns the texel's bits in the texture's own format. Only bpp bytes are copied into a zeroed
// value, so a 16-bit texel leaves the upper half 0.
uint32_t Texel(IDirect3DTexture9* tex, UINT x, UINT y)
{
    D3DSURFACE_DESC d{};
    tex->GetLevelDesc(0, &d);
    const UINT bpp = D3D9FormatBytesPerPixel(d.Format);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp, bpp);
    tex->UnlockRect(0);
    return v;
}

// Mixes all four channels, alpha included, and truncates each one. The results are compared for
// equality, so this must round as the class does: 0 to 100 at 0.09090909 gives 9.
uint32_t Blend(uint32_t a, uint32_t b, float g)
{
    uint32_t r = 0;
    for (int s = 0; s < 32; s += 8) {
        float v = (1.0f - g) * static_cast<float>((a >> s) & 0xFF) + g * static_cast<float>((b >> s) & 0xFF);
        r |= (static_cast<uint32_t>(v) & 0xFF) << s;
    }
    return r;
}

uint32_t PaletteEntry(int number, int set, uint8_t index)
{
    return TimeOfDayPaletteColours(g_TimeOfDayPaletteNames[number][set])[index];
}

class TimeOfDayPaletteTest : public GraphicsFixture {};

}  // namespace

TEST_F(TimeOfDayPaletteTest, RegistersRecolourableTexturesByName)
{
    CTimeOfDayPalette pal(dev, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(pal.IsInitialised());
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* tex = pal.RegisterTexture(kLand, 1, &info);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(info.Width, 256u);
    EXPECT_EQ(info.Height, 128u);
    EXPECT_EQ(info.Depth, 0u);
    EXPECT_EQ(info.MipLevels, 0u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    // One registration enters the record in three lists: all records, its group (1) and its
    // palette number (2, from the file name).
    ASSERT_EQ(pal.m_AllRecords.size(), 1u);
    EXPECT_EQ(pal.m_GroupLists[1].size(), 1u);
    EXPECT_EQ(pal.m_NumberLists[2].size(), 1u);
    const TimeOfDayTexture& rec = *pal.m_AllRecords[0];
    // The file's own (spring) colours are written at registration.
    for (UINT y : {0u, 37u, 127u})
        for (UINT x : {0u, 100u, 255u})
            EXPECT_EQ(Texel(tex, x, y), PaletteEntry(2, 0, rec.indexImage[y * 256 + x]));

    // Every file below gets the same valid bytes, so only its name or group can decide the
    // outcome.
    const std::vector<uint8_t> land = ReadReal(kLand);
    struct Name {
        const char* file;
        int32_t group;
        bool registered;
    } names[] = {
        {"ln_h01_P03.tga", 0, true},   // upper-case P
        {"ln_h01_p04.TGA", 4, true},
        {"ln_h01_p05.tga", 0, false},  // palette number 5
        {"ln_h01_p01.tga", 0, false},
        {"ln_h1_p02.tga", 0, false},   // nine characters
        {"ln_h01_p02.bmp", 0, false},
        {"ln_h01_p03.tga", 5, false},  // no such group
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.file);
        std::string path = WriteScratch(n.file, land);
        IDirect3DTexture9* t = pal.RegisterTexture(path.c_str(), n.group, nullptr);
        EXPECT_EQ(t != nullptr, n.registered);
    }
    // Only ln_h01_P03.tga counts here; ln_h01_p03.tga has the same number but was refused for its
    // group.
    EXPECT_EQ(pal.m_NumberLists[3].size(), 1u);
    EXPECT_EQ(pal.m_NumberLists[4].size(), 1u);
    // A true-colour picture or a damaged one is not registered.
    std::string truecolour = WriteScratch("tc_h01_p02.tga", SolidTga(4, 4, 0xFF00FF00u));
    EXPECT_EQ(pal.RegisterTexture(truecolour.c_str(), 0, nullptr), nullptr);
    std::vector<uint8_t> cut(land.begin(), land.begin() + static_cast<long>(land.size() / 2));
    std::string damaged = WriteScratch("cu_h01_p02.tga", cut);
    EXPECT_EQ(pal.RegisterTexture(damaged.c_str(), 0, nullptr), nullptr);
    // The first texture plus the two accepted names; refused files leave no record behind.
    EXPECT_EQ(pal.m_AllRecords.size(), 3u);
}

TEST_F(TimeOfDayPaletteTest, SixteenBitModesConvertThePalette)
{
    struct Mode {
        D3DFORMAT format;
        int32_t mode;
    } modes[] = {{D3DFMT_A1R5G5B5, 1}, {D3DFMT_A4R4G4B4, 2}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        CTimeOfDayPalette pal(dev, m.format);
        EXPECT_EQ(pal.m_iTextureMode, m.mode);
        IDirect3DTexture9* tex = pal.RegisterTexture(kLand, 0, nullptr);
        ASSERT_NE(tex, nullptr);
        D3DSURFACE_DESC d{};
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Format, m.format);
        // Index 5 is column 5 of row 0, the texel read back below.
        const uint8_t idx = pal.m_AllRecords[0]->indexImage[5];
        const uint32_t c = PaletteEntry(2, 0, idx);
        const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // In the 1-5-5-5 format any alpha other than 0 sets the alpha bit, even 1; the colours
        // lose their low three bits. In 4-4-4-4 every channel keeps its high four bits, so 9C
        // becomes 9.
        const uint32_t expect = m.mode == 1 ? ((a != 0) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)
                                            : ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
        EXPECT_EQ(Texel(tex, 5, 0), expect);
    }
}

TEST_F(TimeOfDayPaletteTest, RecolourAndStepwiseTransition)
{
    CTimeOfDayPalette pal(dev, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* tex = pal.RegisterTexture(kLand, 0, nullptr);
    ASSERT_NE(tex, nullptr);
    // The index of this texel stays the same throughout; only the palette it is looked up in
    // changes.
    const uint8_t idx = pal.m_AllRecords[0]->indexImage[0];

    pal.RecolourAll(6);  // December
    EXPECT_EQ(Texel(tex, 0, 0), PaletteEntry(2, 6, idx));

    // The first update after a load recolours at once.
    pal.m_iState = 1;
    pal.m_iTargetSet = 0;
    pal.Update(16, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iCurrentSet, 0);
    EXPECT_EQ(pal.m_iState, 2);
    EXPECT_EQ(Texel(tex, 0, 0), PaletteEntry(2, 0, idx));

    // A new target builds a transition; the texels move one step every six game hours.
    pal.m_iTargetSet = 1;
    pal.Update(16, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iState, 3);
    // The current set already names the new one when the transition starts, while the texels still
    // show the old, so it does not tell what is on screen.
    EXPECT_EQ(pal.m_iCurrentSet, 1);
    EXPECT_EQ(Texel(tex, 0, 0), PaletteEntry(2, 0, idx));
    // Leaves the total at 16 + 16 + TOD_STEP_MS - 33, one millisecond short of a step. Time from
    // before the transition was built counts too.
    pal.Update(TOD_STEP_MS - 33, 0, 1, nullptr);  // 32 ms came from the two updates above
    EXPECT_EQ(pal.m_iStep, 0);
    pal.Update(1, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iStep, 1);
    EXPECT_EQ(Texel(tex, 0, 0), Blend(PaletteEntry(2, 0, idx), PaletteEntry(2, 1, idx), 0.09090909f));
    // One update can take several steps: 1 + 3 = 4. The colour is mixed afresh from the two
    // palettes, not from the previous step, so truncation does not add up.
    pal.Update(TOD_STEP_MS * 3, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iStep, 4);
    EXPECT_EQ(Texel(tex, 0, 0), Blend(PaletteEntry(2, 0, idx), PaletteEntry(2, 1, idx), 4 * 0.09090909f));
    // Far more time than is left: the step stops at 11, and the texel must then equal the target's
    // palette entry exactly.
    pal.Update(TOD_STEP_MS * 40, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iStep, 11);
    EXPECT_EQ(pal.m_iState, 2);
    EXPECT_EQ(Texel(tex, 0, 0), PaletteEntry(2, 1, idx));

    // Option 0 off: nothing moves.
    pal.m_iTargetSet = 3;
    // A full step's time and a different target are given, so only the option holds the palette
    // back.
    pal.Update(TOD_STEP_MS, 0, 0, nullptr);
    EXPECT_EQ(pal.m_iCurrentSet, 1);
}

TEST_F(TimeOfDayPaletteTest, WeatherChangeStartsTheColourBlendAndTheOptionSwitchesState)
{
    CTimeOfDayPalette pal(dev, D3DFMT_A8R8G8B8);
    CTimeOfDayColour colour;
    colour.Init(0);
    // The second argument is the weather; a change from the last one seen starts a blend of the
    // default length.
    pal.Update(16, 2, 1, &colour);
    EXPECT_EQ(pal.m_iLastWeather, 2);
    EXPECT_EQ(colour.m_iMode, 2);
    EXPECT_EQ(colour.m_uBlendDuration, 180u);

    CTimeOfDayColour fixed;
    fixed.Init(0);
    fixed.SetOverride(0, {12, 0, 0, 0});
    pal.Update(16, 3, 1, &fixed);
    EXPECT_EQ(fixed.m_iMode, 0);  // the fixed colour does not blend
    // The new weather is noted even though no blend was started, so the change does not stay
    // pending.
    EXPECT_EQ(pal.m_iLastWeather, 3);

    // With current and target equal, enabling returns to the settled state; when they differ, as
    // with target 4 below, it asks for a full recolour.
    pal.m_iCurrentSet = pal.m_iTargetSet = 2;
    pal.Enable(FALSE);
    EXPECT_EQ(pal.m_iState, 0);
    pal.Enable(TRUE);
    EXPECT_EQ(pal.m_iState, 2);
    pal.Enable(FALSE);
    pal.m_iTargetSet = 4;
    pal.Enable(TRUE);
    EXPECT_EQ(pal.m_iState, 1);
}

TEST_F(TimeOfDayPaletteTest, AFailedTransitionIsNotRebuiltEveryFrame)
{
    // Run in the scratch folder, where no palette files exist yet.
    const std::filesystem::path home = std::filesystem::current_path();
    // Built on the absolute home path, so it stays valid after the working directory changes.
    const std::filesystem::path here = home / RealPath(scratch);
    CTimeOfDayPalette pal(dev, D3DFMT_A8R8G8B8);
    pal.m_iCurrentSet = 0;
    pal.m_iTargetSet = 1;
    ASSERT_EQ(chdir(here.c_str()), 0);
    pal.Update(16, 0, 1, nullptr);
    // The failure leaves the old set current and the state settled instead of in transition.
    EXPECT_EQ(pal.m_iState, 2);
    EXPECT_EQ(pal.m_iCurrentSet, 0);
    // The palettes appear; the same pair is not tried again on the next frames...
    std::filesystem::create_directories(here / "Graphics");
    // The parent folder must exist before this copy, which creates only the palette folder itself.
    std::filesystem::copy(home / "Graphics" / "palette", here / "Graphics" / "palette");
    pal.Update(16, 0, 1, nullptr);
    pal.Update(16, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iState, 2);
    EXPECT_EQ(pal.m_iCurrentSet, 0);
    // ...but a new target is.
    pal.m_iTargetSet = 3;
    // The current set is still 0, so this asks for 0 to 3, a pair that has not failed, and the
    // palettes can now be found.
    pal.Update(16, 0, 1, nullptr);
    EXPECT_EQ(pal.m_iState, 3);
    EXPECT_EQ(pal.m_iCurrentSet, 3);
    // The working directory belongs to the whole process; later tests open their files relative to
    // it.
    ASSERT_EQ(chdir(home.c_str()), 0);
}
