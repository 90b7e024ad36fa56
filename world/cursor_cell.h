// The cursor cell under the mouse and the selected object. The map windows
// ask which map cell lies under the mouse and whether it was clicked; piece
// drawing marks the selected object.
#pragma once

#include <cstdint>

// Kept by the caller for its cursor.
struct CursorRecord {
    int32_t x, y;         // map coordinates
    int32_t level;        // cursor level
    int32_t groundLevel;
    int32_t levelSetting; // 16 follows the ground, else the fixed level
};

constexpr int CURSOR_FOLLOW_GROUND = 16;

// The selected object's anchor; x = -1 when nothing is selected.
extern int32_t g_SelectedObjectX, g_SelectedObjectY, g_SelectedObjectLayer;

void ClearSelectedObject();
void SetSelectedObject(int layer, int x, int y);
int IsSelectedObjectCell(int layer, int x, int y);

// The map cell under the mouse (0, 0, level 2 when none) with the cursor
// record updated: the map view first reads this frame's pointer (and picks
// again when it moved). 1 when the first mouse button went down this frame.
int PickCursorCell(CursorRecord* record, int* x, int* y, int* level);
void UpdateCursorRecord(CursorRecord* record);
