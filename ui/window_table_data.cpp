// Built-in values of the 111 window records, written down as ranges of ids
// that share their values.
#include <array>

#include "ui/window_tables.h"

namespace {

// One row gives the same values to each id from first to last, both ends included; a single window
// has first equal to last. Rows are filled by position, so a field added or moved here must be
// moved in every row of the table as well.
struct TemplateRange {
    int first, last;
    int32_t flags, open, frameStyle, x, y, slideX, alpha;
    float scale;
    int32_t width, height, minWidth, minHeight, maxWidth, maxHeight, autoCloseMs;
};

// ids, flags, open, frame style, x, y, slide x, alpha, scale, size, smallest
// size, largest size, auto-close time.
constexpr TemplateRange kTemplateRanges[] = {
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 0, 1600, 0, 1.0f, 1600, 0, 0, 0, 0, 0, 0},
    {2, 61, 0, 0, 0, 0, 0, 0, 255, 1.0f, 208, 34, 0, 0, 0, 0, 0},
    {62, 63, 0, 0, 0, 0, 1200, 0, 255, 1.0f, 208, 67, 0, 0, 0, 0, 0},
    {64, 64, 0, 0, 0, -258, 105, 0, 255, 1.0f, 258, 275, 0, 0, 0, 0, 0},
    {65, 65, 0, 0, 0, -258, 380, 0, 255, 1.0f, 258, 275, 258, 200, 516, 554, 0},
    {66, 66, 0, 0, 0, 1600, 48, 0, 255, 1.0f, 111, 124, 0, 0, 0, 0, 0},
    {67, 67, 0, 0, 0, 1600, 172, 0, 255, 1.0f, 111, 124, 0, 0, 0, 0, 0},
    {68, 68, 0, 0, 0, 5, 52, 0, 255, 1.0f, 45, 45, 0, 0, 0, 0, 0},
    {69, 73, 0, 0, 0, 1600, 1200, 0, 255, 1.0f, 512, 125, 0, 0, 0, 0, 0},
    {74, 75, 0, 0, 0, 1600, 1200, 0, 255, 1.0f, 0, 0, 0, 0, 0, 0, 0},
    {76, 77, 1, 0, 0, 1600, 1200, 0, 255, 1.0f, 0, 0, 0, 0, 0, 0, 0},
    {78, 78, 1, 0, 1, 0, 0, 0, 200, 1.0f, 223, 224, 0, 0, 0, 0, 0},
    {79, 79, 1, 0, 2, 0, 0, 0, 200, 1.0f, 800, 365, 0, 0, 0, 0, 0},
    {80, 80, 1, 0, 3, 0, 0, 0, 200, 1.0f, 277, 404, 0, 0, 0, 0, 0},
    {81, 81, 1, 0, 4, 0, 0, 0, 200, 1.0f, 464, 415, 0, 0, 0, 0, 0},
    {82, 82, 1, 0, 5, 0, 0, 0, 200, 1.0f, 495, 479, 0, 0, 0, 0, 0},
    {83, 83, 1, 0, 6, 0, 0, 0, 200, 1.0f, 755, 317, 0, 0, 0, 0, 0},
    {84, 84, 1, 0, 7, 0, 0, 0, 200, 1.0f, 564, 355, 0, 0, 0, 0, 0},
    {85, 85, 1, 0, 8, 0, 0, 0, 200, 1.0f, 223, 258, 0, 0, 0, 0, 0},
    {86, 86, 1, 0, 3, 0, 0, 0, 200, 1.0f, 560, 404, 530, 404, 650, 404, 0},
    {87, 87, 2, 0, 1, 0, 0, 0, 200, 1.0f, 278, 290, 278, 290, 406, 386, 0},
    {88, 88, 2, 0, 1, 0, 0, 0, 200, 1.0f, 278, 370, 278, 370, 406, 466, 0},
    {89, 89, 2, 0, 1, 0, 0, 0, 200, 1.0f, 278, 310, 278, 310, 406, 406, 0},
    {90, 90, 2, 0, 8, 0, 0, 0, 255, 1.0f, 490, 462, 0, 0, 0, 0, 0},
    {91, 91, 2, 0, 8, 0, 0, 0, 200, 1.0f, 460, 345, 0, 0, 0, 0, 0},
    {92, 93, 8, 0, 0, 0, 0, 0, 255, 1.0f, 256, 256, 0, 0, 0, 0, 0},
    {94, 94, 2, 0, 0, 0, 0, 0, 255, 1.0f, 40, 219, 0, 0, 0, 0, 0},
    {95, 95, 2, 0, 0, 0, 0, 0, 255, 1.0f, 66, 57, 0, 0, 0, 0, 0},
    {96, 97, 2, 0, 0, 0, 0, 0, 255, 1.0f, 0, 0, 0, 0, 0, 0, 0},
    {98, 99, 2, 0, 0, 0, 0, 0, 255, 1.0f, 40, 103, 0, 0, 0, 0, 0},
    {100, 100, 2, 0, 0, 0, 0, 0, 255, 1.0f, 76, 203, 0, 0, 0, 0, 0},
    {101, 101, 2, 0, 0, 0, 0, 0, 255, 1.0f, 108, 203, 0, 0, 0, 0, 0},
    {102, 102, 0, 0, 0, 0, 0, 0, 255, 1.0f, 0, 0, 0, 0, 0, 0, 0},
    {103, 103, 0, 0, 10, 1600, 1200, 0, 255, 1.0f, 452, 175, 0, 0, 0, 0, 0},
    {104, 104, 0, 0, 11, 0, 1200, 0, 255, 1.0f, 452, 175, 0, 0, 0, 0, 7000},
    {105, 105, 8, 0, 0, 0, 0, 0, 255, 1.0f, 256, 256, 0, 0, 0, 0, 0},
    {106, 106, 22, 0, 0, 0, 0, 0, 255, 1.0f, 1107, 284, 0, 0, 0, 0, 0},
    {107, 107, 8, 0, 0, 0, 0, 0, 10, 0.1f, 553, 172, 0, 0, 0, 0, 0},
    {108, 108, 8, 0, 0, 0, 0, 0, 10, 0.1f, 1107, 284, 0, 0, 0, 0, 0},
    {109, 110, 22, 0, 0, 0, 0, 0, 255, 1.0f, 1107, 284, 0, 0, 0, 0, 0},
};

// Expands the ranges into one record per window at compile time. For example the row 62, 63 writes
// two identical records of 208 by 67 at (0, 1200). A later row would overwrite an earlier one with
// the same id, and an id without a row would keep the empty record.
constexpr std::array<WindowRecord, WINDOW_COUNT> BuildTemplates()
{
    // The braces value-initialise the records, so fields no range sets, such as m_iSlideY and
    // m_iClosing, still have a defined value for CopyWindowTemplateFields to copy.
    std::array<WindowRecord, WINDOW_COUNT> t{};
    for (const TemplateRange& r : kTemplateRanges)
        for (int id = r.first; id <= r.last; ++id) {
            WindowRecord& w = t[id];
            w.m_iFlags = r.flags;
            w.m_iOpen = r.open;
            w.m_iFrameStyle = r.frameStyle;
            w.m_iX = r.x;
            w.m_iY = r.y;
            w.m_iSlideX = r.slideX;
            w.m_iAlpha = r.alpha;
            w.m_fScale = r.scale;
            w.m_iWidth = r.width;
            w.m_iHeight = r.height;
            w.m_iMinWidth = r.minWidth;
            w.m_iMinHeight = r.minHeight;
            w.m_iMaxWidth = r.maxWidth;
            w.m_iMaxHeight = r.maxHeight;
            w.m_iAutoCloseMs = r.autoCloseMs;
        }
    return t;
}

}  // namespace

// constinit makes the compiler reject any start value that needs code at run time, so the
// templates are filled before any dynamic initialiser runs. The array itself is not const and can
// still be written.
constinit std::array<WindowRecord, WINDOW_COUNT> g_WindowTemplates = BuildTemplates();

// Restores only the animation fields. Position, size, size limits and frame style stay as the live
// record has them, so a window that was moved or resized keeps its place and size. An id outside
// the table is ignored.
void CopyWindowTemplateFields(int id)
{
    if (id < 0 || id >= WINDOW_COUNT)
        return;
    const WindowRecord& t = g_WindowTemplates[id];
    WindowRecord& w = g_WindowTable[id];
    w.m_iFlags = t.m_iFlags;
    w.m_iOpen = t.m_iOpen;
    w.m_iSlideX = t.m_iSlideX;
    w.m_iSlideY = t.m_iSlideY;
    w.m_iAlpha = t.m_iAlpha;
    w.m_fScale = t.m_fScale;
    w.m_iAutoCloseMs = t.m_iAutoCloseMs;
    w.m_iClosing = t.m_iClosing;
}

void InitUiTables()
{
    // Whole records are copied here, size and position included, so this loop must come before the
    // change to window 67 below.
    for (int id = 0; id < WINDOW_COUNT; ++id)
        g_WindowTable[id] = g_WindowTemplates[id];
    // The calendar takes its size from its own drawing.
    g_WindowTable[67].m_iWidth = 0;
    // Only the live record is cleared. The template still holds 111 by 124, but
    // CopyWindowTemplateFields does not copy sizes, so it cannot bring that size back.
    g_WindowTable[67].m_iHeight = 0;
    for (int part = 0; part < UI_PART_COUNT; ++part)
        g_UiParts[part] = BuiltInUiPart(part);
}
