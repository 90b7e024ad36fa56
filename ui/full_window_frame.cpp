/*
 * Draws what surrounds a window's contents. BeginFullWindow lays down body, title and the window's
 * leading UI parts, so it has to run before the contents; EndFullWindow has to run after them,
 * since its shade and balloons belong on top. The picker helpers handle small outlined boxes
 * outside this pair.
 */
#include "ui/full_window_frame.h"

#include "graphics/draw2d.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"

int FirstPartOfWindow(int window)
{
    for (int part = 0; part <= UI_PART_RANGE_LAST; ++part)
        if (g_UiParts[part].m_cWindow == window) return part;
    return -1;
}

void BeginFullWindow(const WindowDrawCall& call)
{
    const int id = call.id, x = call.x, y = call.y, alpha = call.alpha;
    const WindowRecord& w = g_WindowTable[id];
    const int first = FirstPartOfWindow(id);
    if (w.m_iFrameStyle > 0) {
        DrawWindowFrame(id, alpha);
        // A black copy one pixel right and down, at a third of the alpha, goes first as the white
        // title's shadow.
        DrawUiText(GetWindowLabel(id, 0), x + 17, y + 9, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha / 3, 0x000000);
        DrawUiText(GetWindowLabel(id, 0), x + 16, y + 8, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, 0xFFFFFF);
    } else {
        DrawFilledRectUi(x + 1, y + 19, x + call.width - 2, y + call.height - 2, 0x000000, alpha / 2);
        DrawFilledRectUi(x + 1, y + 1, x + call.width - 2, y + 17, 0xFFFFFF, alpha);
        DrawRectOutline(x + GetUiOffsetX(), y, x + call.width - 1 + GetUiOffsetX(), y + call.height - 1, 0x000000,
                        alpha);
        DrawUiText(GetWindowLabel(id, 0), x + 8, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kFullInk);
    }
    if (first >= 0) {
        DrawUiPartPlaced(first, alpha);
        // The next part is drawn only if it has the same window, so a window with a single part
        // does not draw its neighbour's.
        if (first + 1 <= UI_PART_RANGE_LAST && g_UiParts[first + 1].m_cWindow == id)
            DrawUiPartPlaced(first + 1, alpha);
    }
}

void EndFullWindow(const WindowDrawCall& call)
{
    ShadeInactiveWindow(call.id, call.alpha);
    DrawGuideBalloons(call.id);
}

void DrawPickerBox(int window, int x, int y, int width, int height, int alpha)
{
    (void)window;
    DrawFilledRectUi(x, y, x + width - 1, y + height - 1, 0xFFFFFF, alpha);
    DrawRectOutline(x + GetUiOffsetX(), y, x + width - 1 + GetUiOffsetX(), y + height - 1, 0x303840, alpha);
}

void PlacePickerRow(int part, int row, int rowHeight, int width, bool current)
{
    UiPart& p = g_UiParts[part];
    p.m_iX = 2;
    // Row 3 of height 18 starts at y 56 and is 17 high, one pixel short of row 4 at 74.
    p.m_iY = 2 + row * rowHeight;
    p.m_iWidth = width - 4;
    p.m_iHeight = rowHeight - 1;
    p.m_cState = current ? 1 : 0;
}
