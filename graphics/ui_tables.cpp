/*
 * Holds the zero-filled window and part records that the window layer shares.
 */
#include "graphics/ui_tables.h"

WindowRecord g_WindowTable[WINDOW_COUNT] = {};
UiPart g_UiParts[UI_PART_COUNT] = {};

int GetUiOffsetX() { return g_WindowTable[1].m_iSlideX; }
