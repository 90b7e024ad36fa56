// Whole frames of the map view over the generated test land, compared with
// reference pictures kept beside this file: the land in the four view
// rotations, and the cut-away view with its cut faces and walls. The
// references were made by this drawing and checked by eye; set
// TB_UPDATE_GOLDEN=1 to write them again. A frame that does not match is
// written to the working folder as "<name>_actual.png".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "datagen/map_scene.h"
#include "golden_picture.h"
#include "datagen/piece_sheet.h"
#include "map_view_fixture.h"

namespace {

std::filesystem::path GoldenFolder() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

class MapDrawGoldenTest : public MapViewFixture {
protected:
    void Check(const std::string& name)
    {
        scene.DrawFrame(0xFF000000u, false);
        const ArgbImage actual = scene.ReadBackBuffer();
        ASSERT_EQ(actual.width, kW);
        ExpectGoldenPicture(GoldenFolder(), name, actual, 2.0, 0.01);
    }
};

TEST_F(MapDrawGoldenTest, TheLandInFourRotations)
{
    for (int rotation = 0; rotation < 4; ++rotation) {
        // The coast west of the centre: sea, beach slopes and hills.
        scene.SetCamera(rotation, 0.25f, 126, 128);
        Check("land_r" + std::to_string(rotation));
    }
}

TEST_F(MapDrawGoldenTest, TheCutAwayViewWithCutFacesAndWalls)
{
    scene.SetCutAway(4);
    scene.SetCamera(0, 0.25f, 150, 120);
    Check("cut_r0");
}

TEST_F(MapDrawGoldenTest, OnlyTheSubViewStartsFromBlack)
{
    // At the map's top corner the viewport's top-left pixel lies off the
    // map: the main view leaves the cleared colour there, the sub-view over
    // the same place paints it black first.
    scene.SetCamera(0, 0.5f, 0, 0);
    scene.DrawFrame(0xFFFF0000u, false);
    EXPECT_EQ(scene.ReadBackBuffer().pixels[0], 0xFFFF0000u);
    view->SetSubViewZoom(0.5f);
    view->SetSubViewFixed(MAPVIEW_WORLD_X, 0);
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    view->DrawSubView(0, 0, kW, kH);
    dev->EndScene();
    const ArgbImage sub = scene.ReadBackBuffer();
    EXPECT_EQ(sub.pixels[0], 0xFF000000u);
    // The main view is itself again afterwards.
    EXPECT_EQ(view->m_pView, &view->m_MainView);
}

TEST_F(MapDrawGoldenTest, AllFramesDifferAcrossRotations)
{
    // A drawing that ignored the rotation would pass the comparisons above
    // only if the references were made the same way; this guards the
    // references themselves.
    ArgbImage frames[4];
    for (int rotation = 0; rotation < 4; ++rotation) {
        scene.SetCamera(rotation, 0.25f, 126, 128);
        scene.DrawFrame(0xFF000000u, false);
        frames[rotation] = scene.ReadBackBuffer();
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_GT(CompareImages(frames[a], frames[b]).meanAbs, 5.0) << a << " " << b;
}

}  // namespace
