/*
 * Draws the building blocks of the windows: texts, numbers, parts, frames, boxes, graphs, train
 * badges and guide balloons. Texts and numbers end in DrawUiText, which picks a font slot, adds
 * the UI offset once and hands the call to a recorder or a renderer. Parts end in DrawUiPart,
 * which reads g_UiParts and g_WindowTable, marks the part as drawn and, for some parts, stores its
 * clipped screen rectangle back in the table. DrawGuideBalloons reads those marks and rectangles,
 * so it must run after the window's parts.
 */
#include "ui/ui_draw.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/message_text.h"
#include "core/engine.h"
#include "graphics/draw2d.h"
#include "graphics/text_renderer.h"
#include "graphics/ui_pictures.h"
#include "platform/system/text.h"
#include "saveload/file_lists.h"
#include "sim/train_manager.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"
#include "world/world_data_files.h"

// 3 groups money by thousands in DrawUiMoney; any other value groups by ten thousands.
int32_t g_iDigitGrouping = 4;
int32_t g_GuideWindow = -1;
int32_t g_GuidePage = 0;
GuideEntrySource g_pfnGuideEntries = nullptr;

namespace {

UiTextRecorder g_pfnTextRecorder = nullptr;

constexpr DWORD kInk = 0x101820;
constexpr DWORD kPaleText = 0xE8F0FF;
constexpr DWORD kHighlightA = 0xFFF5CD;
constexpr DWORD kHighlightB = 0xFFE478;
constexpr DWORD kButtonOutline = 0xADC0CE;
constexpr DWORD kBoxOutline = 0x4B799E;
constexpr DWORD kBoxFill = 0xCAE3F4;
constexpr int kBitmapFontSlot = 4;
constexpr int kTextLineLimit = 500;
constexpr int kTextLineMax = 10;
constexpr int kLinePitch = 16;
constexpr int kDateCharWidth = 7;
constexpr int kDateGap = 6;
constexpr int kMoneyGroupsMax = 6;
constexpr float kThumbnailSize = 128.0f;

bool HasDoubleByte(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (IsCp932LeadByte(*p))
            return true;
    return false;
}

UiPart* Part(int part) { return (part >= 0 && part < UI_PART_COUNT) ? &g_UiParts[part] : nullptr; }

WindowRecord* Window(int window) { return (window >= 0 && window < WINDOW_COUNT) ? &g_WindowTable[window] : nullptr; }

// A UI picture row as a textured quad from (x0, y0) to (x1, y1).
void DrawPictureQuad(int row, float x0, float y0, float x1, float y1, int alpha)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device || row < 0 || row >= UI_PICTURE_COUNT)
        return;
    // Works on a copy: the table's quad keeps its texture coordinates for the next draw, while
    // position and colour are set here per call.
    UiQuad q = g_UiQuads[row];
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    // Clamping comes before the shift, since an alpha above 255 would lose its high bits and wrap
    // round.
    const D3DCOLOR colour = (static_cast<DWORD>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFF;
    for (int i = 0; i < 4; ++i) {
        q.v[i].x = xs[i];
        q.v[i].y = ys[i];
        q.v[i].z = 0.0f;
        q.v[i].rhw = 1.0f;
        q.v[i].colour = colour;
    }
    BeginTexturedDraw(device, g_pUiTextures[row]);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.v, sizeof(TexturedVertex2D));
    EndDraw(device);
}

// The highlight box of a part in look state 1 or 2.
void DrawLookHighlight(const UiPart& p, int left, int top, int right, int bottom)
{
    // A look value of 1 asks for this box, while LookA values from 2 up name another picture in
    // DrawUiPart. The box has the fixed alpha 128 and does not follow a window's fade.
    if (p.m_cState == 1 && p.m_cLookA == 1)
        DrawFilledRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom), kHighlightA, 128);
    else if (p.m_cState == 2 && p.m_cLookB == 1)
        DrawFilledRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom), kHighlightB, 128);
}

void FillBox(int left, int top, int right, int bottom, DWORD rgb, int alpha)
{
    DrawFilledRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                   static_cast<float>(bottom), rgb, alpha);
}

// A label text drawn at screen x (the UI offset is already in it).
void DrawPartLabel(const UiPart& p, int screenX, int y, int flags, DWORD rgb, int alpha)
{
    if (p.m_cLabel < 0)
        return;
    // DrawUiText adds the UI offset itself, so it is taken off here to avoid counting it twice.
    DrawUiText(GetWindowLabel(p.m_cWindow, p.m_cLabel), screenX - GetUiOffsetX(), y, flags, UI_FONT_AUTO, alpha,
               rgb);
}

}  // namespace

void SetUiTextRecorder(UiTextRecorder recorder) { g_pfnTextRecorder = recorder; }

// Slot 4 holds the bitmap font, used by the automatic fonts for single-byte text; one double-byte
// character moves the whole text to slot 0. Null text counts as single-byte, and an unknown font
// gives -1, on which DrawUiText draws nothing.
int UiTextSlot(const char* text, int font)
{
    switch (font) {
    case UI_FONT_GDI:
        return 0;
    case UI_FONT_AUTO:
    case UI_FONT_AUTO2:
        return (text && HasDoubleByte(text)) ? 0 : kBitmapFontSlot;
    case UI_FONT_GDI_PLAIN:
        return 1;
    default:
        return -1;
    }
}

// Three ink colours turn to orange, the orange itself among them, so applying the function again
// to that result changes nothing. Everything else goes to the fixed pair: pale text to 0xFFB86C,
// all other inks to red.
DWORD NegativeColour(DWORD rgb)
{
    if (rgb == 0x77BBFF || rgb == 0xEEEEEE || rgb == 0xFF9944)
        return 0xFF9944;
    return NegativeColourFixed(rgb);
}

DWORD NegativeColourFixed(DWORD rgb) { return rgb == kPaleText ? 0xFFB86C : 0xE00000; }

// Language 1 shows money in units of 100: an amount of 12,345 appears as 123.
int64_t MoneyUnit(int language) { return language == 1 ? 100 : 1; }

void DrawUiText(const char* text, int x, int y, int flags, int font, int alpha, DWORD rgb)
{
    const int slot = UiTextSlot(text, font);
    if (!text || slot < 0)
        return;
    const int sx = x + GetUiOffsetX();
    const DWORD colour = (static_cast<DWORD>(std::clamp(alpha, 0, 255)) << 24) | (rgb & 0xFFFFFF);
    // The recorder is asked before the renderers, so calls can be recorded with no renderer
    // present. Plain GDI text reports flags 0 because its drawing path below ignores them.
    if (g_pfnTextRecorder) {
        g_pfnTextRecorder(UiTextCall{text, sx, y, font == UI_FONT_GDI_PLAIN ? 0 : flags, slot, colour});
        return;
    }
    if (!g_pTextRenderers || !g_pTextRenderers->Slot(slot))
        return;
    if (font == UI_FONT_GDI_PLAIN) {
        DrawCachedTextSlot(slot, text, static_cast<float>(sx), static_cast<float>(y), colour, 1.0f);
        return;
    }
    const RectF rect{static_cast<float>(sx), static_cast<float>(y), 0.0f, 10.0f};
    if (slot == kBitmapFontSlot)
        DrawTextQuadsAligned(g_pTextRenderers->Slot(slot), rect, text, static_cast<DWORD>(flags), colour);
    else
        DrawCachedTextAlignedSlot(slot, text, rect, static_cast<DWORD>(flags), colour);
}

// Draws each line through DrawUiText, 16 pixels apart. Text of 500 bytes or more is not drawn at
// all, lines after the tenth are dropped, and an empty line still takes its 16 pixels.
void DrawUiTextLines(const char* text, int x, int y, int flags, int font, int alpha, DWORD rgb)
{
    if (!text || std::strlen(text) >= kTextLineLimit)
        return;
    char buffer[512];
    std::strcpy(buffer, text);
    char* line = buffer;
    for (int n = 0; n < kTextLineMax; ++n) {
        // Splitting at the byte is correct for CP932 too, as no trail byte has the value of a line
        // feed.
        char* feed = std::strchr(line, '\n');
        if (feed)
            *feed = '\0';
        DrawUiText(line, x, y + n * kLinePitch, flags, font, alpha, rgb);
        if (!feed)
            return;
        line = feed + 1;
    }
}

// ---------------------------------------------------------------------------
// Parts

void DrawUiPart(int part, int wx, int wy, int px, int py, int alpha)
{
    // wx, wy place the window and px, py the part in it. The rectangle is settled first; then come
    // the ground, the picture, and last the box and label of the style, so later layers cover
    // earlier ones.
    UiPart* p = Part(part);
    if (!p)
        return;
    LoadUiTexture(p->m_cTexture);
    const int offset = GetUiOffsetX();
    // Window 1's parts are placed without the UI offset here; the box coordinates further down put
    // it back.
    const int o = p->m_cWindow == 1 ? 0 : offset;
    const int left0 = o + wx + px, top0 = wy + py;
    int left = left0, top = top0, right = left0 + p->m_iWidth - 1, bottom = top0 + p->m_iHeight - 1;
    p->m_cDrawn = 1;
    // Flag values 2 and 4 select the parts that keep a screen rectangle. It has to be stored
    // before ClipWindowRect, which works on the part by index, and read back afterwards to draw
    // with the clipped edges.
    if (p->m_cFlags & 6) {
        p->m_iLeft = left;
        p->m_iTop = top;
        p->m_iRight = right;
        p->m_iBottom = bottom;
        ClipWindowRect(part);
        left = p->m_iLeft;
        top = p->m_iTop;
        right = p->m_iRight;
        bottom = p->m_iBottom;
        // From here on the stored rectangle changes but the local edges do not, so the drawing
        // stays the same while the kept rectangle shrinks by 5, 3, 5 and 7 pixels.
        if (p->m_cWindow >= 78 && p->m_cWindow <= 104 && p->m_cInset == 1) {
            p->m_iLeft += 5;
            p->m_iTop += 3;
            p->m_iRight -= 5;
            p->m_iBottom -= 7;
        }
        // Takes in the 120-pixel value box which style 7 draws right of its button.
        if (p->m_cStyle == 7)
            p->m_iRight += 120;
        if (p->m_cStyle == 8)
            p->m_iRight = p->m_iLeft + 240;
    }
    // Boxes and texts carry the UI offset, also for window 1's parts;
    // images use the drawing rectangle as it is.
    const int bl = left - o + offset, br = right - o + offset;
    const int middle = top + (bottom - top) / 2;
    const int style = p->m_cStyle;

    if (style == 8 || style == 9) {
        FillBox(bl + 1, top + 1, br - 1, bottom - 1, 0xFFFFFF, alpha);
        DrawLookHighlight(*p, bl + 1, top + 1, br - 1, bottom - 1);
    }
    if (style == 10) {
        DrawLookHighlight(*p, bl + 1, top + 1, br - 1, bottom - 1);
        return;
    }
    if (style == 4) {
        const FrameColourRecord& c = FrameColoursOf(p->m_cWindow - 77);
        const WindowRecord* owner = Window(p->m_cWindow);
        // The tab whose label number equals the window's selection is filled; state 1 is filled
        // after it and covers that colour.
        if (owner && owner->m_iSelected == p->m_cLabel)
            FillBox(bl, top + 1, br - 1, bottom - 1, c.colour[FRAME_TAB_SELECTED], alpha);
        if (p->m_cState == 1)
            FillBox(bl, top + 1, br - 1, bottom - 1, c.colour[FRAME_TAB_STATE1], alpha);
        DrawLine(br, top, br, bottom, c.colour[FRAME_TAB_EDGE], alpha);
        DrawPartLabel(*p, bl + 18, middle - 5, UI_ALIGN_LEFT, kPaleText, alpha);
        return;
    }
    if (style == 5) {
        DrawPartLabel(*p, bl + 18, middle - 5, UI_ALIGN_LEFT, kPaleText, alpha);
        return;
    }
    int row = p->m_cTexture;
    if (p->m_cState == 1 && p->m_cLookA >= 2)
        row = p->m_cLookA;
    else if (p->m_cState == 2 && p->m_cLookA >= 2)
        row = p->m_cLookB;
    if (row != p->m_cTexture)
        LoadUiTexture(row);
    // Pictures 0 and 1 are drawn only when flag value 1 asks for them; a higher row within the
    // table is drawn regardless.
    if (((p->m_cFlags & 1) || row > 1) && row < UI_PICTURE_COUNT) {
        const float x0 = static_cast<float>(left + p->m_iImageX), y0 = static_cast<float>(top + p->m_iImageY);
        const float x1 = static_cast<float>(left0 + g_UiTextureTable[row].m_iWidth + p->m_iImageX);
        const float y1 = static_cast<float>(top0 + g_UiTextureTable[row].m_iHeight + p->m_iImageY);
        DrawPictureQuad(row, x0, y0, x1, y1, alpha);
    }
    switch (style) {
    case 2:
        FillBox(bl, top, br, bottom, 0xFFFFFF, alpha);
        [[fallthrough]];
    case 1:
        DrawRectOutlineRaw(bl, top, br, bottom, kButtonOutline, alpha);
        DrawLookHighlight(*p, bl + 1, top + 1, br - 1, bottom);
        DrawPartLabel(*p, bl + 8, middle - 4, UI_ALIGN_LEFT, kInk, alpha);
        break;
    case 3:
        FillBox(bl, top, br, bottom, 0xFFFFFF, alpha);
        DrawRectOutlineRaw(bl, top, br, bottom, kBoxOutline, alpha);
        DrawPartLabel(*p, bl + 8, middle - 5, UI_ALIGN_LEFT, kInk, alpha);
        break;
    case 6: {
        const FrameColourRecord& c = FrameColoursOf(p->m_cWindow - 77);
        FillBox(bl, top, br, bottom, kBoxFill, alpha);
        DrawRectOutlineRaw(bl, top, br, bottom, c.colour[FRAME_PART_OUTLINE], alpha);
        if (p->m_cState == 1 && p->m_cLookA == 1)
            FillBox(bl + 1, top + 1, br - 1, bottom - 1, kHighlightA, 128);
        DrawPartLabel(*p, bl + 8, middle - 5, UI_ALIGN_LEFT, kInk, alpha);
        break;
    }
    case 7: {
        // A white button with its label, and a value box right of it.
        FillBox(bl, top, br, bottom, 0xFFFFFF, alpha);
        DrawRectOutlineRaw(bl, top, br, bottom, kButtonOutline, alpha);
        DrawLookHighlight(*p, bl + 1, top + 1, br - 1, bottom);
        DrawPartLabel(*p, bl + 8, middle - 5, UI_ALIGN_LEFT, kInk, alpha);
        const int x2 = bl + p->m_iWidth - 1;
        FillBox(x2, top, x2 + 120, bottom, kBoxFill, alpha);
        DrawRectOutlineRaw(x2, top, x2 + 120, bottom, kBoxOutline, alpha);
        break;
    }
    case 8:
    case 9:
        DrawPartLabel(*p, bl + (br - bl) / 2 + 2, middle - 5, UI_ALIGN_CENTRE, kInk, alpha);
        break;
    default:
        break;
    }
}

// Takes the window from the part itself and adds the window's slide, so parts move with a sliding
// window. A bad part index also leaves w null, so a single check is enough.
void DrawUiPartPlaced(int part, int alpha)
{
    const UiPart* p = Part(part);
    const WindowRecord* w = p ? Window(p->m_cWindow) : nullptr;
    if (!w)
        return;
    DrawUiPart(part, w->m_iX + w->m_iSlideX, w->m_iY + w->m_iSlideY, p->m_iX, p->m_iY, alpha);
}

void DrawUiPartShifted(int part, int dx, int dy, int alpha)
{
    const UiPart* p = Part(part);
    if (!p)
        return;
    DrawUiPartInWindowShifted(p->m_cWindow, part, dx, dy, alpha);
}

// The position comes from the window given, but DrawUiPart still takes the label, frame colours
// and offset rule from the part's own window. That lets one part, such as 484 in the train
// windows, be drawn in many windows.
void DrawUiPartInWindowShifted(int window, int part, int dx, int dy, int alpha)
{
    const UiPart* p = Part(part);
    const WindowRecord* w = Window(window);
    if (!p || !w)
        return;
    DrawUiPart(part, w->m_iX + w->m_iSlideX, w->m_iY + w->m_iSlideY, p->m_iX + dx, p->m_iY + dy, alpha);
}

void DrawUiPartShiftedPressed(int part, int dx, int dy, int alpha, int pressed)
{
    UiPart* p = Part(part);
    if (!p)
        return;
    // State 2 is set for this one draw and then put back, so the pressed look does not stay in the
    // part's record. Values of pressed other than 1 draw the part as it is.
    const int8_t saved = p->m_cState;
    if (pressed == 1)
        p->m_cState = 2;
    DrawUiPartShifted(part, dx, dy, alpha);
    p->m_cState = saved;
}

// ---------------------------------------------------------------------------
// Frames, boxes, tables and reports

void DrawWindowFrame(int window, int alpha)
{
    const WindowRecord* w = Window(window);
    if (!w)
        return;
    // A frame style read from a saved table may be anything: out of range
    // takes the plain style.
    const int s = (w->m_iFrameStyle >= 0 && w->m_iFrameStyle < FRAME_STYLE_COUNT) ? w->m_iFrameStyle : 0;
    const int width = w->m_iWidth, height = w->m_iHeight;
    const int x = w->m_iX + w->m_iSlideX, y = w->m_iY + w->m_iSlideY;
    // The title pieces lie in three runs 12 part numbers apart, indexed by style: style 2 uses
    // 1243, 1255 and 1267.
    const int titleLeft = 1241 + s, titleMiddle = 1253 + s, titleRight = 1265 + s;
    DrawUiPartInWindow(titleLeft, window, 0, 0, alpha, 1.0f, 1.0f);
    DrawUiPartInWindow(titleRight, window, -64 + width, 0, alpha, 1.0f, 1.0f);
    const int extra = (window == 103 || window == 104) ? 26 : 0;
    // The 32-pixel piece is stretched over what the ends leave: a 400-pixel window gives (400 -
    // 96) / 32 = 9.5.
    DrawUiPartInWindow(titleMiddle, window, 32, 0, alpha,
                       static_cast<float>(width - 32 - 64 + extra) / 32.0f, 1.0f);
    // Only the body and its borders take this alpha; the title pieces keep the one passed in.
    const int bodyAlpha = ScaleForInactiveWindow(alpha, window, 50);
    DrawFilledRectUi(x + 16, y + 28, x + width - 16 - 1, y + height - 32 - 1, 0xF3F6EB, bodyAlpha);
    // The 16-pixel side pieces fill the height between title (28) and foot (32): height 300 gives
    // 240 / 16 = 15.
    const float edgeScale = static_cast<float>(height - 32 - 28) / 16.0f;
    DrawUiPartInWindow(1277, window, -g_UiParts[1277].m_iX, 28 - g_UiParts[1277].m_iY, bodyAlpha, 1.0f, edgeScale);
    DrawUiPartInWindow(1278, window, width - 16 - g_UiParts[1278].m_iX, 28 - g_UiParts[1278].m_iY, bodyAlpha, 1.0f,
                       edgeScale);
    DrawUiPartInWindow(1279, window, 0, -32 + height, bodyAlpha, 1.0f, 1.0f);
    DrawUiPartInWindow(1280, window, 16 - g_UiParts[1280].m_iX, height - 32 - g_UiParts[1280].m_iY, bodyAlpha,
                       static_cast<float>(width - 32 - 16) / 16.0f, 1.0f);
    const int corner = w->m_iMaxWidth != 0 ? 1282 : 1281;
    DrawUiPartInWindow(corner, window, -32 + width, -32 + height, bodyAlpha, 1.0f, 1.0f);
}

namespace {

// The corner pieces of a rounded box: part 1217 mirrored per corner.
void DrawBoxCorners(int window, int x, int y, int width, int height, int alpha, int corners)
{
    // Corner bits: 1 top left, 2 top right, 4 bottom left, 8 bottom right. A scale of -1 mirrors
    // the 16-pixel piece on that axis.
    if (corners & 1)
        DrawUiPartInWindow(1217, window, x, y, alpha, 1.0f, 1.0f);
    if (corners & 2)
        DrawUiPartInWindow(1217, window, x + width - 16, y, alpha, -1.0f, 1.0f);
    if (corners & 8)
        DrawUiPartInWindow(1217, window, x + width - 16, y + height - 16, alpha, -1.0f, -1.0f);
    if (corners & 4)
        DrawUiPartInWindow(1217, window, x, y + height - 16, alpha, 1.0f, -1.0f);
}

}  // namespace

void DrawCaptionedBox(int window, int bx, int by, int bw, int bh, int labelSlot, int alpha, int corners)
{
    const WindowRecord* w = Window(window);
    if (!w)
        return;
    const FrameColourRecord& c = FrameColoursOf(w->m_iFrameStyle);
    const int x = w->m_iX + w->m_iSlideX + bx, y = w->m_iY + w->m_iSlideY + by;
    DrawFilledRectUi(x + 1, y + 1, x + bw - 2, y + bh - 2, 0xFFFFFF, alpha);
    DrawBoxCorners(window, bx, by, bw, bh, alpha, corners);
    const DWORD edge = c.colour[FRAME_DARK];
    // Edges stop three pixels short of a rounded corner, or they would cross its curve.
    const int r = 3;
    DrawLineUi(x + ((corners & 1) ? r : 0), y, x + bw - 1 - ((corners & 2) ? r : 0), y, edge, alpha);
    DrawLineUi(x + ((corners & 4) ? r : 0), y + bh - 1, x + bw - 1 - ((corners & 8) ? r : 0), y + bh - 1, edge,
               alpha);
    DrawLineUi(x, y + ((corners & 1) ? r : 0), x, y + bh - 1 - ((corners & 4) ? r : 0), edge, alpha);
    DrawLineUi(x + bw - 1, y + ((corners & 2) ? r : 0), x + bw - 1, y + bh - 1 - ((corners & 8) ? r : 0), edge,
               alpha);
    DrawLineUi(x, y + 18, x + bw - 1, y + 18, edge, alpha);
    DrawUiText(GetWindowLabel(window, labelSlot), x + 7, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kInk);
}

namespace {

void DrawBarGraphIn(int x, int y, int width, int height, const int64_t* series, int count, int64_t minimum,
                    int64_t maximum, int alpha)
{
    BarGraph64 g{};
    g.x = x + GetUiOffsetX();
    g.y = y;
    g.areaLeft = 0;
    g.areaTop = 0;
    g.areaWidth = width;
    g.areaHeight = height;
    g.clipX = 0;
    g.clipY = 0;
    g.clipWidth = width - 1;
    g.clipHeight = height - 1;
    g.series = series;
    g.count = count;
    g.highlight = -1;
    g.bottom = minimum;
    g.top = maximum;
    g.smallestStep = 1;
    g.largestStep = 100000000000LL;
    g.alpha = alpha;
    g.style = 0;
    DrawBarGraph64(g);
}

}  // namespace

void DrawCaptionedBarGraph(int window, int x, int y, int width, int height, int64_t* series, int labelSlot,
                           int alpha, int corners)
{
    if (!series)
        return;
    // The scale spans the series' own extremes; DrawCaptionedBarGraphRange takes given limits
    // instead. The array must hold SERIES_REPORT_POINTS values.
    const int64_t maximum = UpdateSeriesMax64(series, SERIES_REPORT_POINTS);
    const int64_t minimum = UpdateSeriesMin64(series, SERIES_REPORT_POINTS);
    DrawCaptionedBarGraphRange(window, x, y, width, height, series, labelSlot, alpha, corners, minimum, maximum);
}

void DrawCaptionedBarGraphRange(int window, int x, int y, int width, int height, const int64_t* series,
                                int labelSlot, int alpha, int corners, int64_t minimum, int64_t maximum)
{
    const WindowRecord* w = Window(window);
    if (!w || !series)
        return;
    DrawCaptionedBox(window, x, y, width, height, labelSlot, alpha, corners);
    // Margins are 8 pixels at the sides and foot, and 23 at the top to clear the caption rule at
    // 18: a 200 by 100 box leaves 184 by 69.
    DrawBarGraphIn(w->m_iX + w->m_iSlideX + x + 8, w->m_iY + w->m_iSlideY + y + 23, width - 16, height - 31, series,
                   SERIES_REPORT_POINTS, minimum, maximum, alpha);
}

// Rows are 18 pixels high plus one closing line: four rows take 73 pixels. The first row is dark
// and the others medium; with one row or none the medium part is left out.
void DrawTablePanel(int window, int tx, int ty, int tw, int rows, int firstLabel, int alpha, int corners)
{
    const WindowRecord* w = Window(window);
    if (!w)
        return;
    const FrameColourRecord& c = FrameColoursOf(w->m_iFrameStyle);
    const int x = w->m_iX + w->m_iSlideX + tx, y = w->m_iY + w->m_iSlideY + ty;
    DrawFilledRectUi(x, y, x + tw - 1, y + 18, c.colour[FRAME_DARK], alpha);
    if (rows > 1)
        DrawFilledRectUi(x, y + 19, x + tw - 1, y + 18 * rows, c.colour[FRAME_MEDIUM], alpha);
    // Separators lie between body rows only, so there are two fewer than rows: four rows get lines
    // at 36 and 54.
    for (int k = 0; k < rows - 2; ++k)
        DrawLineUi(x, y + 36 + 18 * k, x + tw, y + 36 + 18 * k, c.colour[FRAME_TABLE_ROW_LINE], alpha);
    DrawBoxCorners(window, tx, ty, tw, 18 * rows + 1, alpha, corners);
    if (firstLabel >= 0 && rows > 0)
        for (int k = 0; k < rows; ++k)
            DrawUiText(GetWindowLabel(window, firstLabel + k), x + 8, y + 4 + 18 * k, UI_ALIGN_LEFT, UI_FONT_AUTO,
                       alpha, kPaleText);
}

void DrawCaptionedChart(int x, int y, int w, int h, int64_t* series, int64_t current, const char* caption, int alpha)
{
    DrawFilledRectUi(x, y + 17, x + w - 1, y + h - 1, 0x000000, alpha / 2);
    DrawRectOutline(x + 1, y + 1, x + w - 2, y + h - 2, 0xD2D2D2, alpha / 4);
    DrawFilledRectUi(x, y, x + w - 1, y + 16, 0xFFFFFF, alpha);
    DrawRectOutline(x, y, x + w - 1, y + h - 1, 0x000000, alpha);
    if (series) {
        const int64_t maximum = UpdateSeriesMax64(series, SERIES_REPORT_POINTS);
        const int64_t minimum = UpdateSeriesMin64(series, SERIES_REPORT_POINTS);
        DrawBarGraphIn(x + 6, y + 18, w - 11, h - 21, series, SERIES_REPORT_POINTS, minimum, maximum, alpha);
    }
    DrawLineUi(x + w - 24, y + 1, x + w - 24, y + 17, 0x000000, alpha * 2 / 10);
    DrawLineUi(x + w - 24, y + 2, x + w - 24, y + 16, 0x000000, alpha * 4 / 10);
    DrawUiText(caption, x + 34, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kInk);
    DrawUiMoney(x + 177, y + 4, current, g_iDigitGrouping, alpha, kInk);
}

void DrawSeriesReport(int window, int x, int y, int w, int h, int64_t* series, int64_t current, int alpha)
{
    if (window != 62 && window != 63)
        return;
    // k picks the first or second of each part pair, so window 63 uses parts 92, 94 and 96. Widths
    // and the part's x are set anew on every draw; 185 is just right of the chart's divider at 208
    // - 24 = 184.
    const int k = window - 62;
    g_WindowTable[window].m_iWidth = 208;
    g_UiParts[91 + k].m_iWidth = 208;
    g_UiParts[95 + k].m_iX = 185;
    DrawCaptionedChart(x, y, w, h, series, current, GetWindowLabel(window, 0), alpha);
    DrawUiPartPlaced(95 + k, alpha);
    DrawUiPartPlaced(93 + k, alpha);
}

void DrawNewGameThumbnail(int index, int x, int y, int alpha)
{
    IDirect3DDevice9* device = Draw2DDevice();
    if (!device)
        return;
    // An index outside the list falls back to the default entry, so the list is never read out of
    // range.
    const bool valid = index >= 0 && index < g_NewGameList.GetCount();
    const CSaveFileEntry& entry = valid ? g_NewGameList.m_Entries[static_cast<size_t>(index)] : g_DefaultSaveFileEntry;
    IDirect3DTexture9* texture = entry.GetThumbnail();
    const float l = static_cast<float>(x + GetUiOffsetX()), t = static_cast<float>(y);
    const D3DCOLOR colour = (static_cast<DWORD>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFF;
    const TexturedVertex2D quad[4] = {
        {l, t, 0.0f, 1.0f, colour, 0.0f, 0.0f},
        {l + kThumbnailSize, t, 0.0f, 1.0f, colour, 1.0f, 0.0f},
        {l, t + kThumbnailSize, 0.0f, 1.0f, colour, 0.0f, 1.0f},
        {l + kThumbnailSize, t + kThumbnailSize, 0.0f, 1.0f, colour, 1.0f, 1.0f},
    };
    BeginTexturedDraw(device, texture);
    // With no texture the stage takes its second argument alone, which leaves a plain square in
    // the vertex colour. The usual modulate is put back after the draw, or later textured draws
    // would lose their pictures.
    if (!texture)
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
    if (!texture)
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    EndDraw(device);
    if (texture) {
        // The device holds its own reference to a bound texture, so it is unbound first; the
        // Release then gives back the one GetThumbnail handed out.
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

// ---------------------------------------------------------------------------
// Numbers and dates

void DrawUiDate(int x, int y, int year, int month, int day, int alignment, int alpha, DWORD rgb)
{
    // Month is forced into 1..12 because it indexes g_MonthNames below.
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    if (year < 0)
        year = 0;
    if (year == 0) {
        DrawUiText("-", x, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, rgb);
        return;
    }
    char yearText[16], dayText[16];
    std::snprintf(yearText, sizeof yearText, "%04d", year);
    std::snprintf(dayText, sizeof dayText, "%02d", day);
    const char* monthText = g_MonthNames[month - 1][g_iLanguage == 1 ? 1 : 0];
    const char* texts[3] = {yearText, monthText, dayText};
    // Language 1 swaps the ends: day, month, year in place of year, month, day.
    if (g_iLanguage == 1) {
        texts[0] = dayText;
        texts[2] = yearText;
    }
    const int w1 = static_cast<int>(std::strlen(texts[0])) * kDateCharWidth;
    const int w2 = static_cast<int>(std::strlen(texts[1])) * kDateCharWidth;
    const int w3 = static_cast<int>(std::strlen(texts[2])) * kDateCharWidth;
    // Built from the right: with a three-byte month and a two-byte last text, the month starts at
    // x - 41 and the first text ends at x - 47.
    if (alignment == 2) {
        DrawUiText(texts[2], x, y, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, rgb);
        DrawUiText(texts[1], x - w3 - w2 - kDateGap, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, rgb);
        DrawUiText(texts[0], x - w3 - w2 - 2 * kDateGap, y, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, rgb);
        return;
    }
    const int start = alignment == 1 ? x - (w1 + w2 + w3 + 2 * kDateGap) / 2 : x;
    DrawUiText(texts[0], start, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, rgb);
    DrawUiText(texts[1], start + w1 + kDateGap, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, rgb);
    DrawUiText(texts[2], start + w1 + w2 + 2 * kDateGap, y, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, rgb);
}

void DrawUiFloat(int x, int y, float value, int alpha, DWORD rgb)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    DrawUiText(text, x, y, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, value < 0 ? NegativeColourFixed(rgb) : rgb);
}

// With a width the number is padded with zeros, the sign counted in: width 4 turns -5 into -005.
// The width is capped at 40 to stay inside the buffer. Without one, a non-negative number gets a
// leading space where a minus would stand.
std::string FormatUiInteger(int64_t value, int width)
{
    char text[64];
    if (width > 0)
        std::snprintf(text, sizeof text, "%0*" PRId64, std::min(width, 40), value);
    else
        std::snprintf(text, sizeof text, "% " PRId64, value);
    return text;
}

void DrawUiInteger(int x, int y, int64_t value, int width, int flags, int alpha, DWORD rgb)
{
    DrawUiText(FormatUiInteger(value, width).c_str(), x, y, flags, UI_FONT_AUTO, alpha,
               value < 0 ? NegativeColour(rgb) : rgb);
}

void DrawUiMoney(int rightX, int y, int64_t value, int grouping, int alpha, DWORD rgb)
{
    // The division drops the remainder towards zero, so -50 in language 1 becomes 0 and is not
    // drawn as negative.
    int64_t v = value / MoneyUnit(g_iLanguage);
    int64_t sign = 1;
    if (v < 0) {
        rgb = NegativeColour(rgb);
        sign = -1;
        // The smallest value has no positive twin; its groups are taken
        // from the value one above it.
        v = v == INT64_MIN ? INT64_MAX : -v;
    }
    const bool three = grouping == 3;
    const int64_t base = three ? 1000 : 10000;
    const int pitch = three ? 25 : 33;
    int x = rightX;
    int64_t rest = v;
    // Groups are split off from the right and drawn right-aligned, each one pitch further left.
    // For -1234567 by thousands these are ",567", ",234" and "-1": the leading group alone carries
    // the sign and goes without zero padding.
    for (int k = 0; k < kMoneyGroupsMax; ++k) {
        const int64_t group = rest % base;
        rest /= base;
        char text[32];
        if (rest == 0)
            std::snprintf(text, sizeof text, "% " PRId64, group * sign);
        else
            std::snprintf(text, sizeof text, three ? ",%03" PRId64 : ",%04" PRId64, group);
        DrawUiText(text, x, y, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha, rgb);
        if (rest == 0)
            return;
        x -= pitch;
    }
}

std::string FormatUiPercent(int64_t part, double whole)
{
    // A whole of zero or less is replaced by 1, which avoids the division by zero: part 5 of 0
    // reads 500.00%.
    if (whole <= 0.0)
        whole = 1.0;
    const double percent = static_cast<double>(part) / whole * 100.0;
    char text[64];
    if (percent >= 10000.0 || percent <= -10000.0)
        std::snprintf(text, sizeof text, "----.--%%");
    else
        std::snprintf(text, sizeof text, "%.2f%%", percent);
    return text;
}

void DrawUiPercent(int x, int y, int64_t part, double whole, int alpha, DWORD rgb)
{
    DrawUiText(FormatUiPercent(part, whole).c_str(), x, y, UI_ALIGN_RIGHT, UI_FONT_AUTO, alpha,
               part < 0 ? NegativeColour(rgb) : rgb);
}

// ---------------------------------------------------------------------------
// Train-slot badge

void DrawTrainSlotBadge(int slot, int window, int dx, int dy, int alpha)
{
    const WindowRecord* w = Window(window);
    if (!w)
        return;
    const int wx = w->m_iX + w->m_iSlideX, wy = w->m_iY + w->m_iSlideY;
    const bool valid = slot >= 0 && slot < TRAIN_SLOTS;
    const CTrainManager* trains = g_TrainManager;
    const bool used = valid && trains && trains->m_byType[slot] != 0xFF;
    // The later test wins: white, then the pale tint when either of the slot's two parts is in
    // state 1, then the stronger one when its train window is open.
    DWORD fill = 0xFFFFFF;
    if (valid && (g_UiParts[31 + slot].m_cState == 1 || g_UiParts[420 + slot].m_cState == 1))
        fill = 0xFFF5CD;
    if (valid && g_WindowTable[2 + slot].m_iOpen)
        fill = 0xFFE478;
    const int a = used ? alpha : alpha / 2;
    const int extra = window == 80 ? 0 : 3;
    DrawFilledRectUi(wx + 2 + dx, wy + 1 + dy, wx + 47 + dx + extra, wy + 32 + dy, fill, a);
    if (!valid)
        return;
    DrawUiPartInWindow(420 + slot, window, dx - g_UiParts[420 + slot].m_iX, dy + 1 - g_UiParts[420 + slot].m_iY, a,
                       1.0f, 1.0f);
    // Digits are parts 1283..1292: slot 41 shows 42 from parts 1287 and 1285. The tens digit is
    // drawn even when it is 0.
    const int number = slot + 1;
    DrawUiPartInWindow(1283 + number / 10, window, dx + 5, dy + 3, a, 1.0f, 1.0f);
    DrawUiPartInWindow(1283 + number % 10, window, dx + 13, dy + 3, a, 1.0f, 1.0f);
    if (!used)
        return;
    const RECT clip{wx + 2 + dx + GetUiOffsetX(), wy + 1 + dy, wx + 47 + dx + extra + GetUiOffsetX() + 1,
                    wy + 33 + dy};
    DrawTrainTypeIcon(trains->GetSlotTypeId(slot), static_cast<float>(wx + dx + 19), static_cast<float>(wy + dy),
                      1.0f, a, clip);
    // Trains in service get one of three signs chosen by status; any status not named here shows
    // 481.
    if (trains->m_byInService[slot] == 1) {
        const int status = trains->m_byStatus[slot];
        int sign = 481;
        if (status == 1 || status == 8 || status == 16)
            sign = 482;
        else if (status == 2 || status == 4 || status == 17)
            sign = 483;
        DrawUiPartInWindow(sign, window, dx + 3 - g_UiParts[sign].m_iX, dy + 19 - g_UiParts[sign].m_iY, a, 1.0f,
                           1.0f);
    }
}

// ---------------------------------------------------------------------------
// Guide balloons

int GuideEntriesFromData(int window, GuideEntry* out, int capacity)
{
    if (window < 0 || window >= GUIDE_WINDOWS || !out || capacity <= 0)
        return 0;
    int count = 0;
    for (const GuideRecord& r : g_GuideData[window]) {
        if (count >= capacity)
            break;
        if (r.used == 0 || r.text >= GUIDE_TEXTS)
            continue;
        // Anchor values 0..3 name a window corner, and above that the record's part number is the
        // anchor. Parts 0..3 are then rejected, because DrawGuideBalloons would read them as
        // corners: anchor 4 with part 2 is skipped.
        const int anchor = r.anchor <= 3 ? r.anchor : r.part;
        if (anchor < 0 || (r.anchor > 3 && anchor < 4))
            continue;
        const GuideText& text = g_GuideTexts[r.text];
        out[count++] = GuideEntry{anchor, r.page, r.colour, r.x, r.y, {text.text[0], text.text[1]}};
    }
    return count;
}

void DrawGuideBalloons(int window)
{
    // Cleared before the checks below, so that balloons drawn earlier are no longer marked as
    // drawn once the guide moves to another window or closes.
    for (int part = GUIDE_FIRST_PART; part <= GUIDE_FIRST_PART + 94; ++part)
        g_UiParts[part].m_cDrawn = 0;
    const WindowRecord* w = Window(window);
    if (!w || g_GuideWindow != window || !g_pfnGuideEntries)
        return;
    GuideEntry entries[GUIDE_ENTRIES_PER_WINDOW];
    const int count = std::clamp(g_pfnGuideEntries(window, entries, GUIDE_ENTRIES_PER_WINDOW), 0,
                                 GUIDE_ENTRIES_PER_WINDOW);
    const int wx = w->m_iX + w->m_iSlideX, wy = w->m_iY + w->m_iSlideY;
    // Two passes share this array. The first places the balloons and draws the connecting lines,
    // the second draws the boxes, so no connecting line crosses over a box.
    struct Balloon {
        bool shown;
        int left, top, right, bottom, lines;
    } balloons[GUIDE_ENTRIES_PER_WINDOW] = {};
    for (int k = 0; k < count; ++k) {
        const GuideEntry& e = entries[k];
        if (e.page != 0 && e.page != g_GuidePage)
            continue;
        int ax, ay;
        // Value 1 in a corner anchor moves to the right edge and value 2 to the bottom, so 3 is
        // the bottom right corner.
        if (e.anchor >= 0 && e.anchor <= 3) {
            ax = wx + ((e.anchor & 1) ? w->m_iWidth : 0);
            ay = wy + ((e.anchor & 2) ? w->m_iHeight : 0);
        } else {
            const UiPart* anchor = Part(e.anchor);
            // A part anchor works only if the part is marked as drawn, as its stored rectangle
            // gives the place; this is why the balloons come after the window's parts.
            if (!anchor || !anchor->m_cDrawn)
                continue;
            ax = anchor->m_iLeft - GetUiOffsetX();
            ay = anchor->m_iTop;
        }
        const char* text = e.text[g_iLanguage == 1 ? 1 : 0];
        int tw = 0, lines = 0;
        MeasureTextLines(text ? text : "", &tw, &lines);
        const int left = ax + e.x, top = ay + e.y;
        Balloon& b = balloons[k];
        // Eight pixels of margin on each side: text 80 wide on two lines makes a box of 96 by 48.
        // Empty text still counts as one line.
        b = Balloon{true, left, top, left + tw + 16, top + std::max(1, lines) * kLinePitch + 16, std::max(1, lines)};
        UiPart& bp = g_UiParts[GUIDE_FIRST_PART + k];
        DrawUiPart(GUIDE_FIRST_PART + k, left, top, 0, 0, 255);
        DrawLineUi(ax, ay, left, top, 0x777777, 255);
        DrawLineUi(ax + 1, ay, left + 1, top, 0xB2B2B2, 255);
        DrawLineUi(ax + 2, ay, left + 2, top, 0xEEEEEE, 255);
        DrawFilledRectUi(ax - 2, ay - 2, ax + 2, ay + 2, 0xFF4444, 255);
        DrawRectOutline(ax - 2, ay - 2, ax + 2, ay + 2, 0x000000, 255);
        // A rectangle stored by DrawUiPart comes from the part's table size; it is replaced by the
        // balloon's true bounds, offset included.
        bp.m_iLeft = b.left + GetUiOffsetX();
        bp.m_iTop = b.top;
        bp.m_iRight = b.right + GetUiOffsetX();
        bp.m_iBottom = b.bottom;
    }
    for (int k = 0; k < count; ++k) {
        const Balloon& b = balloons[k];
        if (!b.shown)
            continue;
        const bool red = entries[k].colourFlag == 1;
        DrawFilledRectUi(b.left, b.top, b.right, b.bottom, red ? 0xBF3A47 : 0x3D5DC7, 255);
        DrawRectOutline(b.left, b.top, b.right, b.bottom, 0x000000, 255);
        for (int line = 1; line < b.lines; ++line)
            DrawLineUi(b.left + 4, b.top + 8 + line * kLinePitch - 3, b.right - 4, b.top + 8 + line * kLinePitch - 3,
                       red ? 0xBB3333 : 0x3333BB, 255);
        const char* text = entries[k].text[g_iLanguage == 1 ? 1 : 0];
        // A single line is centred in the box; several are set left, starting 9 pixels in.
        if (b.lines == 1)
            DrawUiTextLines(text, (b.left + b.right) / 2, b.top + 8, UI_ALIGN_CENTRE, UI_FONT_AUTO, 255, 0xFFFFFF);
        else
            DrawUiTextLines(text, b.left + 9, b.top + 8, UI_ALIGN_LEFT, UI_FONT_AUTO, 255, 0xFFFFFF);
    }
}
