// The ambient manager's world step: what it connects while it exists, and
// that its release leaves every caller as it found it.
#include <gtest/gtest.h>

#include "app/ambient_wiring.h"
#include "app/camera_script.h"
#include "core/engine.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_draw_hooks.h"
#include "mapview/map_view.h"
#include "saveload/save_file.h"
#include "world/cell_placement.h"
#include "world/world_hooks.h"

namespace {

// A fake earlier callback. It writes -1 to px and nothing else, so that value shows that a call
// was passed on to it.
BOOL OtherFollowTarget(int, int, int, float* px, float*, int*)
{
    *px = -1.0f;
    return TRUE;
}

TEST(AmbientWiringTest, TheManagerAnswersTheScriptFollowCameraAndSaveFileUntilReleased)
{
    CD3DDevice* device = g_pD3DDevice;
    g_pD3DDevice = nullptr;  // no pictures: the rules alone
    CMapView::FollowTargetFn previous = CMapView::s_pfnFollowTarget;
    // Installed before the manager is created, so that the manager finds it as the callback to
    // pass other modes to and to put back.
    CMapView::s_pfnFollowTarget = &OtherFollowTarget;

    ASSERT_TRUE(CreateAmbientManager());
    ASSERT_NE(g_AmbientManager, nullptr);
    // Held by reference, so the check after the release sees the hook cleared through the same
    // name.
    const CameraScriptHooks& script = GetCameraScriptHooks();
    ASSERT_NE(script.startAmbient, nullptr);
    const ScriptWaypoint points[2] = {{144, 140, 8}, {130, 154, 8}};
    script.startAmbient(SCRIPT_AMBIENT_AIRSHIP, points, 2);
    EXPECT_TRUE(script.isAmbientActive(SCRIPT_AMBIENT_AIRSHIP));
    script.followAmbientKind(SCRIPT_AMBIENT_AIRSHIP);
    EXPECT_EQ(g_AmbientManager->GetActiveObject(0)->m_bFollow, 1);

    // Follow mode 4 takes the first active object; other modes go on.
    float px = 0.0f, py = 0.0f;
    int level = 0;
    ASSERT_TRUE(CMapView::s_pfnFollowTarget(SUBVIEW_FOLLOW_AMBIENT, 0, 0, &px, &py, &level));
    EXPECT_EQ(px, g_AmbientManager->GetActiveObject(0)->m_Screen[0][0]);
    // 8 is the third value of both waypoints.
    EXPECT_EQ(level, 8);
    ASSERT_TRUE(CMapView::s_pfnFollowTarget(SUBVIEW_FOLLOW_SHIP, 0, 0, &px, &py, &level));
    EXPECT_EQ(px, -1.0f);

    ASSERT_TRUE(GetWorldHooks().refreshAmbientTerrain);
    uint64_t size = 0;
    ASSERT_TRUE(GetSaveSectionSize(20, &size));
    // The sum is 400 bytes while the manager exists with its one airship started.
    EXPECT_EQ(size, 56u + 232u + 2u * 56u);

    ReleaseAmbientManager();
    EXPECT_EQ(g_AmbientManager, nullptr);
    EXPECT_EQ(script.startAmbient, nullptr);
    EXPECT_EQ(GetMapDrawHooks().drawAmbientObjects, nullptr);
    EXPECT_EQ(GetCellObjectMirrors().markObstacle, nullptr);
    EXPECT_FALSE(GetWorldHooks().refreshAmbientTerrain);
    EXPECT_EQ(CMapView::s_pfnFollowTarget, &OtherFollowTarget);
    // The section still answers after the release, but `size` must be overwritten from 400 to 0.
    ASSERT_TRUE(GetSaveSectionSize(20, &size));
    EXPECT_EQ(size, 0u);
    // An empty section must be accepted with a null buffer.
    EXPECT_TRUE(ReadSaveSection(20, nullptr, 0));

    // Both globals outlive the test, so later tests need their former values back.
    CMapView::s_pfnFollowTarget = previous;
    g_pD3DDevice = device;
}

}  // namespace
