// The map view's display switches taken from the option block.
#include <algorithm>

#include "core/options.h"
#include "mapview/map_view.h"
#include "world/land.h"

namespace {

// Stores `value` (as 0/1) when it differs; TRUE when the switch changed.
bool Store(int32_t& field, int32_t value)
{
    value = value ? 1 : 0;
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

void CMapView::ApplyDisplayOptions(const OptionRecord* options)
{
    if (!options)
        return;
    const auto value = [options](int n) { return options[n].value; };

    Store(m_bOverlay, value(2) && value(3));
    Store(m_bMultiTexture, value(7));
    const bool surface = Store(m_bWaterSurface, value(8));
    const bool translucent = Store(m_bTranslucentWater, value(9));
    if (surface || translucent) {
        UpdateLayerFlags();
        UpdateEdgeStrips();
    }
    if (Store(m_bCoastline, value(10)) && !m_bCoastline && m_pLand)
        m_pLand->ReleaseLandTileTextures();
    Store(m_bLevelFollow, value(43));

    const int cutLevel = std::clamp(options[44].second, 0, 11);
    if (Store(m_bCut, value(44))) {
        RefreshColours(TRUE);
        UpdateLayerFlags();
        UpdateVisibleCells();
        UpdateEdgeStrips();
        SetViewLevel(cutLevel, TRUE);
    } else if (m_bCut && m_iViewLevel != cutLevel) {
        SetViewLevel(cutLevel, TRUE);
    }

    if (Store(m_bGridOnBorders, value(45)) && m_bGridLine)
        RefreshColours(TRUE);
    if (Store(m_bExtendedHiClip, value(46)) && m_bExtendedHiClip)
        UpdateVisibleCells();

    const int32_t section = value(47) ? options[47].second : 0;
    const bool alongY = Store(m_bCrossSectionY, section & 1);
    const bool alongX = Store(m_bCrossSectionX, section & 2);
    if (alongY || alongX) {
        UpdateLayerFlags();
        UpdateVisibleCells();
        UpdateVisibleArea();
    }

    const bool gridOn = Store(m_bGridLine, value(48) ? value(49) : 0) && m_bGridLine;
    const bool meshOn = Store(m_bWaterMeshLine, value(48) ? value(50) : 0) && m_bWaterMeshLine;
    if (gridOn || meshOn)
        RefreshColours(TRUE);
}
