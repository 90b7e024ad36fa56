// The map view's display switches taken from the option block.
#include <algorithm>

#include "core/options.h"
#include "mapview/map_view.h"
#include "world/land.h"

namespace {

// Stores `value` (as 0/1) when it differs; TRUE when the switch changed.
bool Store(int32_t& field, int32_t value)
{
    // Reduced to 0 or 1 before the comparison, so an option value of 2 against a stored 1 is no
    // change and triggers no refresh.
    value = value ? 1 : 0;
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

BOOL CMapView::SetOverlaySwitch(BOOL on) { return Store(m_bOverlay, on); }

BOOL CMapView::SetMultiTextureSwitch(BOOL on) { return Store(m_bMultiTexture, on); }

BOOL CMapView::SetWaterSurfaceSwitch(BOOL on)
{
    if (!Store(m_bWaterSurface, on))
        return FALSE;
    UpdateLayerFlags();
    UpdateEdgeStrips();
    return TRUE;
}

BOOL CMapView::SetTranslucentWaterSwitch(BOOL on)
{
    if (!Store(m_bTranslucentWater, on))
        return FALSE;
    UpdateLayerFlags();
    UpdateEdgeStrips();
    return TRUE;
}

BOOL CMapView::SetCoastlineSwitch(BOOL on)
{
    if (!Store(m_bCoastline, on))
        return FALSE;
    // The tile textures are given up only when the switch goes off.
    if (!m_bCoastline && m_pLand)
        m_pLand->ReleaseLandTileTextures();
    return TRUE;
}

BOOL CMapView::SetCutSwitch(BOOL on)
{
    if (!Store(m_bCut, on))
        return FALSE;
    RefreshColours(TRUE);
    UpdateLayerFlags();
    UpdateVisibleCells();
    UpdateEdgeStrips();
    return TRUE;
}

BOOL CMapView::SetGridOnBordersSwitch(BOOL on)
{
    if (!Store(m_bGridOnBorders, on))
        return FALSE;
    // The border setting alters the colours only while the grid lines are on.
    if (m_bGridLine)
        RefreshColours(TRUE);
    return TRUE;
}

BOOL CMapView::SetExtendedHiClipSwitch(BOOL on)
{
    if (!Store(m_bExtendedHiClip, on))
        return FALSE;
    if (m_bExtendedHiClip)
        UpdateVisibleCells();
    return TRUE;
}

BOOL CMapView::SetCrossSections(int bits)
{
    // Both switches are stored before the test; joining the two calls with || would skip the
    // second whenever the first had changed.
    const bool alongY = Store(m_bCrossSectionY, bits & 1);
    const bool alongX = Store(m_bCrossSectionX, bits & 2);
    if (!alongY && !alongX)
        return FALSE;
    UpdateLayerFlags();
    UpdateVisibleCells();
    UpdateVisibleArea();
    return TRUE;
}

BOOL CMapView::SetGridLineSwitch(BOOL on)
{
    if (!Store(m_bGridLine, on))
        return FALSE;
    if (m_bGridLine)
        RefreshColours(TRUE);
    return TRUE;
}

BOOL CMapView::SetWaterMeshLineSwitch(BOOL on)
{
    if (!Store(m_bWaterMeshLine, on))
        return FALSE;
    if (m_bWaterMeshLine)
        RefreshColours(TRUE);
    return TRUE;
}

// Runs every switch through its setter, so a pass with unchanged options does none of the setters'
// refresh work. The border switch comes before the grid line: when both go on in one pass, the
// colours are refreshed once, with both already set.
void CMapView::ApplyDisplayOptions(const OptionRecord* options)
{
    if (!options)
        return;
    const auto value = [options](int n) { return options[n].value; };

    SetOverlaySwitch(value(2) && value(3));
    SetMultiTextureSwitch(value(7));
    SetWaterSurfaceSwitch(value(8));
    SetTranslucentWaterSwitch(value(9));
    SetCoastlineSwitch(value(10));
    Store(m_bLevelFollow, value(43));

    // The view level takes option 44's second value on every pass, with
    // the cut on or off.
    SetCutSwitch(value(44));
    // The second value is clamped to the levels 0 to 11.
    SetViewLevel(std::clamp(options[44].second, 0, 11), TRUE);

    SetGridOnBordersSwitch(value(45));
    SetExtendedHiClipSwitch(value(46));
    // With option 47 off, zero bits clear both cross sections.
    SetCrossSections(value(47) ? options[47].second : 0);
    // Option 48 is the master of both line switches: when it is off, options 49 and 50 count as
    // off too.
    SetGridLineSwitch(value(48) ? value(49) : 0);
    SetWaterMeshLineSwitch(value(48) ? value(50) : 0);
}
