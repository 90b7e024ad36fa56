/*
 * Looks up a map cell's screen point in the table for the current view rotation and passes it to
 * GetPointAudibility; a cell without a point counts as inaudible.
 */
#include "sound/source_audibility.h"

#include "mapview/iso_view.h"
#include "sound/sound_manager.h"

bool GetSourceScreenPoint(const SoundSourcePos& pos, POINT* out)
{
    if (!g_IsoView || pos.x < 0 || pos.x >= ISO_CELLS || pos.y < 0 || pos.y >= ISO_CELLS)
        return false;
    // The mask keeps the table index within 0..3.
    const int r = g_IsoView->GetRotation() & 3;
    out->x = g_IsoScreenX[r][pos.y][pos.x];
    out->y = g_IsoScreenY[r][pos.y][pos.x] - GetIsoLevelHeight(pos.level);
    return true;
}

float GetSourceAudibility(const SoundSourcePos& pos)
{
    POINT p;
    if (!GetSourceScreenPoint(pos, &p))
        return 0.0f;
    return GetPointAudibility(&p);
}
