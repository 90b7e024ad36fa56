/*
 * Finds the map cell under the mouse and keeps the anchor of the selected object. The map view
 * supplies the picked cell and its rotation through the WorldViewLink callbacks, and PickedMapCell
 * turns the view cell into map coordinates for PickCursorCell and UpdateCursorRecord. Selecting
 * and testing both resolve a cell to its object's anchor, so any cell of an object stands for the
 * whole.
 */
#include "world/cursor_cell.h"

#include <algorithm>

#include "core/engine.h"
#include "core/input_state.h"
#include "world/cell_map.h"
#include "world/cell_placement.h"
#include "world/view_link.h"

int32_t g_SelectedObjectX = -1, g_SelectedObjectY = -1, g_SelectedObjectLayer = -1;

namespace {

// The picked cell in map coordinates; false when the map view has none.
bool PickedMapCell(int* x, int* y)
{
    const WorldViewLink& link = GetWorldViewLink();
    int vx = -1, vy = -1;
    // A callback that is not set counts as no pick.
    if (!link.pickedCell || !link.pickedCell(&vx, &vy) || vx < 0 || vy < 0 || vx > 255 || vy > 255) return false;
    const int rotation = link.rotation ? (link.rotation() & 3) : 0;
    g_RotateMapCoord[rotation](vx, vy, x, y);
    return *x >= 0 && *x <= 255 && *y >= 0 && *y <= 255;
}

}  // namespace

void ClearSelectedObject() { g_SelectedObjectX = g_SelectedObjectY = g_SelectedObjectLayer = -1; }

// A cell that is off the map or resolves to no anchor leaves the former selection in place;
// ClearSelectedObject is what removes it.
void SetSelectedObject(int layer, int x, int y)
{
    CCellMap* map = g_pCellMap;
    if (!map || !map->m_pCells || layer < 0 || layer > 15 || x < 0 || x > 255 || y < 0 || y > 255) return;
    ResolveCellAnchor(&layer, &y, &x, map);
    if (x < 0 || y < 0 || layer < 0) return;
    g_SelectedObjectX = x;
    g_SelectedObjectY = y;
    g_SelectedObjectLayer = layer;
}

int IsSelectedObjectCell(int layer, int x, int y)
{
    CCellMap* map = g_pCellMap;
    if (g_SelectedObjectX == -1 || !map || !map->m_pCells || layer < 0 || layer > 15 || x < 0 || x > 255 || y < 0 ||
        y > 255)
        return 0;
    ResolveCellAnchor(&layer, &y, &x, map);
    return x >= 0 && y >= 0 && layer >= 0 && x == g_SelectedObjectX && y == g_SelectedObjectY &&
                   layer == g_SelectedObjectLayer
               ? 1
               : 0;
}

int PickCursorCell(CursorRecord* record, int* x, int* y, int* level)
{
    const WorldViewLink& link = GetWorldViewLink();
    // Must come before the pick, which would otherwise answer for the pointer of an earlier frame.
    if (link.updateCursor) link.updateCursor();
    int mx = 0, my = 0;
    if (PickedMapCell(&mx, &my)) {
        *x = mx;
        *y = my;
        *level = std::max(2, GetLandGroundLevel(mx, my));
    } else {
        *x = *y = 0;
        *level = 2;
    }
    if (record) UpdateCursorRecord(record);
    const auto inputState = GetEngineHooks().inputState;
    const DXInputState* input = inputState ? inputState() : nullptr;
    // Bit 0x80 marks a button held down. Down now and up in the previous state means the press
    // happened this frame, so holding the button answers 1 once.
    return input && (input->m_Mouse.rgbButtons[0] & 0x80) && !(input->m_PrevMouse.rgbButtons[0] & 0x80) ? 1 : 0;
}

void UpdateCursorRecord(CursorRecord* record)
{
    int mx = 0, my = 0;
    if (!record || !PickedMapCell(&mx, &my)) return;
    record->x = mx;
    record->y = my;
    record->groundLevel = GetLandGroundLevel(mx, my);
    record->level = record->levelSetting == CURSOR_FOLLOW_GROUND ? record->groundLevel : record->levelSetting;
}
