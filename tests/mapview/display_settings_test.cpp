// The display settings reader on fixture profiles: valid keys change the
// overview colours and the map view's effects, missing ones change nothing,
// malformed ones keep the value they would have set.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "core/engine.h"
#include "core/profile.h"
#include "mapview/display_settings.h"
#include "mapview/map_view.h"
#include "tests/support/scratch_dir.h"
#include "world/land.h"
#include "world/overview_map.h"

namespace {

// Runs ApplyDisplaySettings on small ini texts and checks what it leaves in the overview colours,
// a land and a map view. SetUp puts a fresh land and view behind the globals, because the reader
// is handed only a profile and reaches its targets through them. Apply writes the text to a
// scratch file and runs the reader on it. The first test compares a Snapshot from before with one
// from after, while the second checks single fields. TearDown puts the globals back.
class DisplaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedColours = g_OverviewColours;
        savedLand = g_Land;
        savedView = g_MapView;
        land = std::make_unique<CLand>();
        // The light starts at -60 on each axis, and the second test relies on it: a LIGHT section
        // without Z must leave -60 there.
        BuildTerrainShadeTables(land->m_Shading, -60.0f, -60.0f, -60.0f);
        land->ComputeStationBlends();
        view = std::make_unique<CMapView>();
        view->Init(land.get());
        view->SetViewport(0, 0, 800, 600);
        view->SetZoom(1.0f);
        g_Land = land.get();
        g_MapView = view.get();
    }
    void TearDown() override
    {
        // The globals go back before the fixture's members are destroyed, so they do not keep
        // pointing at the freed land and view.
        g_OverviewColours = savedColours;
        g_Land = savedLand;
        g_MapView = savedView;
    }

    void Apply(const std::string& ini)
    {
        const std::string path = dir / "display.ini";
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the profile reads it. Opening truncates, so a second Apply in one test replaces
        // the earlier settings.
        std::ofstream(path) << ini;
        CProfile profile;
        profile.SetIniPath(Win(path));
        ApplyDisplaySettings(profile);
    }

    // What the reader may change, in one comparable record.
    struct Snapshot {
        OverviewColours colours;
        uint32_t blends[4];
        int waterAlpha, coastAlpha, depth, addBlue, meshLine, hiClip, shadeTop, shadeEnd, wall[3];
        int multi[3];
        BYTE ambient[3], diffuse[3];
        float light[3];
        // Compares raw bytes, padding included, so both records must have had their gaps zeroed,
        // as Take does. A new field must also be filled in Take, or changes to it go unnoticed.
        bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
    };
    Snapshot Take() const
    {
        Snapshot s;
        // The six ambient and diffuse bytes leave a two-byte gap before the floats, and stray
        // values there could make equal records differ.
        std::memset(&s, 0, sizeof s);
        s.colours = g_OverviewColours;
        std::memcpy(s.blends, land->m_StationBlend, sizeof s.blends);
        s.waterAlpha = view->m_iWaterAlpha, s.coastAlpha = view->m_iCoastlineAlpha;
        s.depth = view->m_iDepthEffect, s.addBlue = view->m_iAddBuleEffect;
        s.meshLine = view->m_bWaterMeshLine, s.hiClip = view->m_bExtendedHiClip;
        s.shadeTop = view->GetHeightShadingTop(), s.shadeEnd = view->GetHeightShadingEnd();
        s.wall[0] = view->m_iWallRed, s.wall[1] = view->m_iWallGreen, s.wall[2] = view->m_iWallBlue;
        view->GetMultiTextureParam(&s.multi[0], &s.multi[1], &s.multi[2]);
        std::memcpy(s.ambient, view->m_abyAmbient, 3);
        std::memcpy(s.diffuse, view->m_abyDiffuse, 3);
        std::memcpy(s.light, land->m_Shading.light, sizeof s.light);
        return s;
    }

    ScratchDir dir;
    std::unique_ptr<CLand> land;
    // Declared after the land, so it is destroyed first, while the land given to Init still
    // exists.
    std::unique_ptr<CMapView> view;
    OverviewColours savedColours;
    CLand* savedLand = nullptr;
    CMapView* savedView = nullptr;
};

TEST_F(DisplaySettingsTest, MissingFileKeysAndMalformedValuesChangeNothing)
{
    const Snapshot before = Take();
    CProfile missing;
    missing.SetIniPath(Win(dir / "none.ini"));
    ApplyDisplaySettings(missing);
    EXPECT_TRUE(Take() == before);

    Apply("[unrelated]\nValue=3\n[s_colRail]\nRGB=nil\n");
    EXPECT_TRUE(Take() == before);

    // Each entry is malformed in its own way: a non-hex digit, no digits, nine digits, channels
    // outside 0 to 255, trailing letters, a fraction for a whole number. Lower-case true must
    // leave the flag alone, whereas TRUE sets it in the next test.
    Apply("[s_colRail]\nRGB=12G456\n"
          "[s_colBlue]\nRGB=\n"
          "[s_colDarkBlue]\nRGB=123456789\n"
          "[s_colLandPlain]\nR=256\nG=-1\nB=12x\n"
          "[m_iWaterAlpha]\nValue=fifty\n"
          "[m_iDepthEffect]\nValue=2.5\n"
          "[m_bWaterMeshLine]\nValue=yes\n"
          "[m_bExtendedHiClip]\nValue=true\n"
          "[SetWallColor]\nm_iWallColorR=300\n"
          "[LIGHT]\nX=north\n"
          "[AMBIENT]\nY=inf\n");
    EXPECT_TRUE(Take() == before);
}

TEST_F(DisplaySettingsTest, ValidKeysSetTheColoursAndEffects)
{
    const Snapshot before = Take();
    Apply("[s_colRail]\nRGB=FF8001\n"
          "[s_colCityStation]\nRGB=0000ff\nG=16\n"
          "[STRUCT_ROAD]\nR=1\nG=2\nB=3\n"
          "[m_iWaterAlpha]\nValue=140\n"
          "[m_iCoastlineAlpha]\nValue=-4\n"
          "[m_iDepthEffect]\nValue=1\n"
          "[m_iAddBuleEffect]\nValue=9\n"
          "[m_bWaterMeshLine]\nValue=TRUE\n"
          "[m_bExtendedHiClip]\nValue=TRUE\n"
          "[SetMultiTextureParam]\niTopAlpha=200\niEndAlpha=10\niHeight=12\n"
          "[SetHeightShadingEffect]\niTop=250\niEnd=90\n"
          "[LIGHT]\nX=-10\nY=20\n"
          "[AMBIENT]\nX=1\nY=0\nZ=0.5\n"
          "[DIFFUSE]\nZ=0\n"
          "[SetWallColor]\nm_iWallColorG=77\n");
    const OverviewColours& c = g_OverviewColours;
    EXPECT_EQ(c.rail, OverviewRgb(0xFF, 0x80, 0x01));
    // The single channel overrides the whole colour: 0000ff gives (0, 0, 255), then G=16 makes it
    // (0, 16, 255).
    EXPECT_EQ(c.cityStation, OverviewRgb(0, 16, 255));
    EXPECT_EQ(c.structure[2], OverviewRgb(1, 2, 3));
    EXPECT_EQ(c.countryStation, savedColours.countryStation);
    // The blends follow the new rail and city station colours: 0.4 of the
    // way from the rail's (FF, 80, 01) to the station's (00, 10, FF), cut
    // to whole bytes.
    EXPECT_EQ(land->m_StationBlend[1], OverviewRgb(153, 83, 102));

    EXPECT_EQ(view->m_iWaterAlpha, 100);  // clamped
    EXPECT_EQ(view->m_iCoastlineAlpha, 0);
    EXPECT_EQ(view->m_iDepthEffect, 1);
    EXPECT_EQ(view->m_iAddBuleEffect, 4);  // bounded by the map view
    EXPECT_EQ(view->m_bWaterMeshLine, 1);
    EXPECT_EQ(view->m_bExtendedHiClip, 1);
    int height = 0, top = 0, end = 0;
    view->GetMultiTextureParam(&height, &top, &end);
    // Packs three results into one number: height 12, top 200 and end 10 give 12,000,000 + 200,000
    // + 10.
    EXPECT_EQ(height * 1000000 + top * 1000 + end, 12200010);
    EXPECT_EQ(view->GetHeightShadingTop(), 250);
    EXPECT_EQ(view->GetHeightShadingEnd(), 90);
    EXPECT_FLOAT_EQ(land->m_Shading.light[0], -10.0f);
    EXPECT_FLOAT_EQ(land->m_Shading.light[1], 20.0f);
    EXPECT_FLOAT_EQ(land->m_Shading.light[2], -60.0f);
    EXPECT_EQ(view->m_abyAmbient[0], 255);
    EXPECT_EQ(view->m_abyAmbient[1], 0);
    // 0.5 of 255 is 127.5, cut to 127.
    EXPECT_EQ(view->m_abyAmbient[2], 127);
    EXPECT_EQ(view->m_abyDiffuse[0], 127);  // untouched channels keep their byte
    EXPECT_EQ(view->m_abyDiffuse[2], 0);
    EXPECT_EQ(view->m_iWallGreen, 77);
    EXPECT_EQ(view->m_iWallRed, before.wall[0]);
    EXPECT_EQ(view->m_iWallBlue, before.wall[2]);

    // The shade tables were rebuilt with the new light.
    TerrainShadeTables fresh;
    BuildTerrainShadeTables(fresh, -10.0f, 20.0f, -60.0f);
    // Storing the light alone would leave the shades of the old -60 light, so the whole table is
    // compared with one built afresh.
    EXPECT_TRUE(fresh.shade == land->m_Shading.shade);
}

}  // namespace
