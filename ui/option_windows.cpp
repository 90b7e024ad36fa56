// The option windows of a run: the two 30-day reports (62, 63), the
// overview map (64), the camera window (65), the tool palette (66), the
// month calendar (67) and the compass (68).
#include <algorithm>
#include <cmath>

#include "bench/system_time.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "graphics/weather_state.h"
#include "graphics/ui_pictures.h"
#include "graphics/window_utils.h"
#include "mapview/cell_projection.h"
#include "mapview/map_view.h"
#include "platform/d3d9/d3d9.h"
#include "sim/train_manager.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "core/calendar_rules.h"
#include "world/finances.h"
#include "world/world_data_files.h"
#include "world/overview_draw.h"

namespace {

// Draws the option windows, one routine per window or pair of windows, each taking its place and
// alpha from a WindowDrawCall. The routines paint back to front, and some first write sizes and
// places into the shared g_UiParts table that the part drawing then uses. The overview, the
// calendar and the camera window share the title bar helpers. The overview and the camera window
// also share the followed train slot, and the two needles keep their angles in globals from frame
// to frame.
constexpr DWORD kInk = 0x101820;
constexpr float kPi = 3.14159265358979f;
constexpr float kNeedleSmoothing = 1.004f;
constexpr int kFirstCalendarYear = 2004;
// The reports hand a row of g_FinanceHistory straight to DrawSeriesReport, so changing one length
// without the other stops the build here.
static_assert(FINANCE_HISTORY == SERIES_REPORT_POINTS + 2);
// Rows of the finance history the two reports show.
constexpr int FINANCE_FUNDS_SERIES = 6;
constexpr int FINANCE_RAIL_PROFIT_SERIES = 7;

int Smooth() { return UiOptionValue(UI_OPT_ANIMATIONS); }

// The mask keeps the result within 0..3, so it can index the four-entry angle tables; without a
// map view it is 0.
int ViewRotation() { return g_MapView ? (g_MapView->m_iRotation & 3) : 0; }

// The white title bar of the small windows with its outline and stretched
// part; its title twice (a soft shadow one pixel right, then the text).
void DrawTitleBarBox(int window, int x, int y, int width, int alpha, int titlePart)
{
    DrawFilledRectUi(x + 1, y + 1, x + width - 2, y + 17, 0xFFFFFF, 255);
    DrawRectOutline(x, y, x + width - 1, y + 18, 0x000000, alpha);
    // The stretch covers the inside of the outline in units of 16 pixels: the calendar's width of
    // 227 gives 225 / 16 = 14.06.
    DrawUiPartInWindow(titlePart, window, 0, 0, alpha / 2, static_cast<float>(width - 2) / 16.0f, 1.0f);
}

// Separate from the box so that the camera window can draw its parts and strokes between the two
// and still have the title on top.
void DrawTitleText(int window, int x, int y, int alpha)
{
    DrawUiText(GetWindowLabel(window, 0), x + 9, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha / 3, kInk);
    DrawUiText(GetWindowLabel(window, 0), x + 8, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kInk);
}

// The bar, the title and the two upright separator lines.
void DrawTitleBar(int window, int x, int y, int width, int alpha, int titlePart, int separatorX)
{
    DrawTitleBarBox(window, x, y, width, alpha, titlePart);
    DrawTitleText(window, x, y, alpha);
    // The second line is one pixel shorter at each end and lies over the first, so the separator
    // is fainter at its tips.
    DrawLineUi(x + separatorX, y + 1, x + separatorX, y + 17, 0x000000, alpha / 5);
    DrawLineUi(x + separatorX, y + 2, x + separatorX, y + 16, 0x000000, alpha * 2 / 5);
}

// Four short lines around (mx, my), fading toward the top and bottom of the
// 256-pixel map square that starts at mapTop.
void DrawCameraMark(int mx, int my, int mapTop)
{
    // The strength is 153 at the middle row, 76 at 64 rows from it and 0 from 128 rows on, so a
    // mark above or below the map vanishes.
    const int fade = std::clamp(255 - std::abs(my - mapTop - 128) * 2, 0, 255) * 153 / 255;
    // Starting at 3 leaves a gap in the middle, so the target itself stays visible.
    for (int d = 3; d <= 12; ++d) {
        DrawLine(mx - d, my, mx - d + 1, my, 0xFFFFCC, fade);
        DrawLine(mx + d, my, mx + d + 1, my, 0xFFFFCC, fade);
        DrawLine(mx, my - d, mx, my - d + 1, 0xFFFFCC, fade);
        DrawLine(mx, my + d, mx, my + d + 1, 0xFFFFCC, fade);
    }
}

}  // namespace

// Gives the target in pixels from the map's top left corner; the caller adds the map's place on
// the screen. The slot is checked before it indexes the train arrays. A car position is turned to
// the view's rotation here, while the fixed point is used as the map view returns it, plus 2.
// Without a map view the result is (2, 2).
void CameraTargetOnOverview(int* x, int* y)
{
    const int slot = g_iFollowTrainSlot;
    if (g_TrainManager && g_TrainManager->IsSlotValid(slot) && g_TrainManager->m_byInService[slot] == 1) {
        // The lead car number is capped at the slot's last car, so the record looked up stays
        // within the slot.
        const int car = std::min<int>(g_TrainManager->m_byLeadCar[slot], TRAIN_SLOT_CARS - 1);
        int32_t cx = 0, cy = 0, level = 0;
        if (const TrainCar* record = GetTrainCarRecord(g_TrainManager, slot, car))
            GetCarPosition(*record, &cx, &cy, &level);
        int vx = cx, vy = cy;
        RotateMapCoord256(ViewRotation(), &vx, &vy);
        *x = vx;
        *y = vy;
        return;
    }
    int fx = 0, fy = 0;
    if (g_MapView)
        g_MapView->GetSubViewFixedPoint(&fx, &fy);
    *x = fx + 2;
    *y = fy + 2;
}

float CompassTargetAngle(int rotation) { return g_ViewRotationAngle[rotation & 3]; }

// Each rotation step takes a quarter turn off the angle: 0, 270, 180 and 90 degrees for rotations
// 0 to 3.
float MapNeedleTargetAngle(int rotation)
{
    const float targets[4] = {0.0f, 3 * kPi / 2, kPi, kPi / 2};
    return targets[rotation & 3];
}

// The returned angle may lie outside 0..2 pi. The callers store it and pass it back on the next
// frame, where the loops bring it near the target again. From 0.1 to 3 pi / 2 (4.71) the gap is
// 4.61, so the angle becomes 6.38 and the needle turns back by 1.67 instead of forward by 4.61.
float TurnNeedle(float angle, float target, int frameMs, int smooth)
{
    // Turn the short way: bring the angle within pi of the target first.
    while (target - angle > kPi)
        angle += 2 * kPi;
    while (target - angle < -kPi)
        angle -= 2 * kPi;
    return SmoothTowards(angle, target, kNeedleSmoothing, frameMs, smooth);
}

void DrawReportWindow(const WindowDrawCall& call)
{
    const bool funds = call.id == 62;
    int64_t* series = g_FinanceHistory[funds ? FINANCE_FUNDS_SERIES : FINANCE_RAIL_PROFIT_SERIES];
    // Window 62 passes the current funds along with its series; the other report passes entry 0 of
    // its own series.
    DrawSeriesReport(call.id, call.x, call.y, 208, 67, series, funds ? g_Funds : series[0], call.alpha);
    DrawUiPartPlaced(call.id == 62 ? 91 : 92, call.alpha);
}

void DrawOverviewWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha, width = call.width;
    const int offset = GetUiOffsetX();
    // The map, the sprite and the plain line calls get the UI offset added here, while the UI
    // helpers take x without it. The 1 and 18 leave room for the outline and the title bar.
    const int mapX = x + 1 + offset, mapY = y + 18;
    DrawLandWithFlag(UiOptionValue(UI_OPT_OVERVIEW_DIM) == 1 ? 180 : alpha, g_Land, ViewRotation(), mapX, mapY, 256,
                     256);
    DrawRectOutline(x, y, x + width - 1, y + call.height - 1, 0x000000, alpha);
    DrawUiPartPlaced(97, alpha);
    DrawUiPartPlaced(98, alpha);
    DrawGrid8x8(mapX, mapY, alpha);

    DrawTitleBar(64, x, y, width, alpha, 100, width - 46);
    DrawUiPartPlaced(99, alpha);
    DrawUiPartPlaced(101, alpha);
    DrawUiPartPlaced(102, alpha);

    if (UiOptionValue(UI_OPT_OVERVIEW_WEATHER)) {
        // The clamps keep the picture within parts 103 to 106. A negative forecast repeats the
        // present weather: kind 2 with forecast -1 draws part 105 on both sides of part 107.
        const int now = std::clamp(g_WeatherKind, 0, 3);
        const int next = g_WeatherForecast < 0 ? now : std::clamp(g_WeatherForecast, 0, 3);
        DrawUiPartShifted(103 + now, 157, 2, 255);
        DrawUiPartShifted(107, 176, 2, 255);
        DrawUiPartShifted(103 + next, 189, 2, 255);
    }

    g_fMapNeedleAngle = TurnNeedle(g_fMapNeedleAngle, MapNeedleTargetAngle(ViewRotation()), g_iFrameMs, Smooth());
    DrawUiSpriteRotated(108, alpha, static_cast<float>(x + 228 + offset), static_cast<float>(y + 246), 27.0f, 27.0f,
                        0xFFFFFFFFu, 1.0f, g_fMapNeedleAngle);

    // The main view's area: its corner cells joined by three lines a side.
    IDirect3DDevice9* device = Draw2DDevice();
    if (g_MapView && device) {
        // The viewport is narrowed to the map square so that the lines and the camera mark are cut
        // off at its edges.
        D3DVIEWPORT9 saved{};
        device->GetViewport(&saved);
        // The viewport fields are unsigned, so a negative place would wrap to a huge number; it is
        // held at 0.
        D3DVIEWPORT9 square{static_cast<DWORD>(std::max(0, mapX)), static_cast<DWORD>(std::max(0, mapY)), 256, 256,
                            0.0f, 1.0f};
        device->SetViewport(&square);
        int cx[4], cy[4];
        g_MapView->GetViewCornerCells(cx, cy);
        int px[4], py[4];
        for (int i = 0; i < 4; ++i) {
            const int grow = i == 3 ? 3 : 2;
            // Corners far outside the map are held within 64 pixels of the square: 400 becomes 320
            // and -100 becomes -64.
            px[i] = mapX + std::clamp(cx[i] + grow, -64, 320);
            py[i] = mapY + std::clamp(cy[i] + grow, -64, 320);
        }
        // The corners are joined in the order 0, 1, 3, 2; taking them as numbered would draw the
        // diagonals 1-2 and 3-0 instead of two of the sides.
        const int ring[5] = {0, 1, 3, 2, 0};
        for (int side = 0; side < 4; ++side) {
            const int a = ring[side], b = ring[side + 1];
            // The middle line is the strongest, and its two neighbours, one pixel off along both
            // axes, soften the edge.
            for (int k = -1; k <= 1; ++k)
                DrawLine(px[a] + k, py[a] + k, px[b] + k, py[b] + k, 0xFFFFFF, k == 0 ? 229 : 153);
        }
        // The camera window's target: the leading car of the followed train
        // while it runs, else the camera's fixed point.
        if (UiOptionValue(UI_OPT_CAMERA)) {
            int tx = 0, ty = 0;
            CameraTargetOnOverview(&tx, &ty);
            DrawCameraMark(mapX + tx, mapY + ty, mapY);
        }
        // Must be restored before the guide balloons, which would otherwise be cut to the map
        // square.
        device->SetViewport(&saved);
    }
    DrawGuideBalloons(64);
}

void DrawCameraWindow(const WindowDrawCall& call)
{
    WindowRecord& w = g_WindowTable[65];
    const int width = w.m_iWidth, height = w.m_iHeight;
    // These parts hang on the right and bottom edges, so their places are worked out from the
    // window's present size before any of them is drawn.
    g_UiParts[111].m_iX = width - 46;
    g_UiParts[110].m_iX = width - 25;
    g_UiParts[110].m_iY = height - 27;
    g_UiParts[112].m_iX = width - 23;
    g_UiParts[113].m_iX = width - 18;
    g_UiParts[113].m_iY = height - 18;
    g_UiParts[109].m_iWidth = width;
    g_UiParts[109].m_iHeight = height;
    const int x = call.x, y = call.y, alpha = call.alpha;
    if (g_MapView) {
        // The zoom is taken from the scroll value of part 114 only while the flag is clear, in
        // tenths: a scroll of 15 gives 1.5. Later frames leave the zoom alone.
        if (!g_bCameraZoomSet) {
            g_MapView->SetSubViewZoom(0.1f * static_cast<float>(g_UiParts[114].m_iScroll));
            g_bCameraZoomSet = 1;
        }
        g_MapView->SetSubViewFollow(g_iFollowTrainSlot);
        // The view is drawn first and starts below the 18-pixel title bar; the bar, buttons and
        // outline then go over it.
        g_MapView->DrawSubView(x + GetUiOffsetX(), y + 18, width, height - 18);
    }
    DrawTitleBarBox(65, x, y, width, alpha, 116);
    DrawUiPartPlaced(111, alpha);
    DrawUiPartPlaced(112, alpha);
    // Two slanted strokes between the title and the buttons.
    const int slant = x + width - 46;
    DrawLineUi(slant - 8, y + 17, slant, y + 1, 0x000000, alpha / 5);
    DrawLineUi(slant - 6, y + 16, slant + 1, y + 2, 0x000000, alpha * 2 / 5);
    DrawUiPartPlaced(110, alpha);
    DrawTitleText(65, x, y, alpha);
    DrawUiPartPlaced(113, alpha);
    DrawRectOutline(x, y, x + width - 1, y + height - 1, 0x000000, alpha);
    DrawUiPartPlaced(109, alpha);
    if (g_TrainManager && g_TrainManager->IsSlotValid(g_iFollowTrainSlot) &&
        g_TrainManager->m_byInService[g_iFollowTrainSlot] == 1) {
        DrawUiText(GetWindowLabel(65, 1), x + width - 72, y + 4, UI_ALIGN_RIGHT, UI_FONT_AUTO2, alpha, kInk);
        // Slots count from 0 but are shown from 1. The label ends at width - 72 and the number
        // begins at width - 70, so the two meet without measuring the text.
        DrawUiInteger(x + width - 70, y + 4, g_iFollowTrainSlot + 1, 0, UI_ALIGN_LEFT, alpha, kInk);
    }
    DrawGuideBalloons(65);
}

void DrawPaletteWindow(const WindowDrawCall& call)
{
    const int a = call.alpha;
    DrawUiPartPlaced(117, a);
    for (int part = 118; part <= 127; ++part)
        DrawUiPartPlaced(part, a);
    // A scale of -1 mirrors the picture, so one part serves several places: part 131 makes four
    // corners, at x 4 and 60 and y 26 and 74, and part 132 makes the left and right sides.
    DrawUiPartInWindow(130, 66, 34, 27, a, 1.0f, 1.0f);
    DrawUiPartInWindow(130, 66, 34, 73, a, 1.0f, -1.0f);
    DrawUiPartInWindow(132, 66, 3, 51, a, -1.0f, 1.0f);
    DrawUiPartInWindow(132, 66, 61, 51, a, 1.0f, 1.0f);
    DrawUiPartInWindow(131, 66, 4, 26, a, -1.0f, 1.0f);
    DrawUiPartInWindow(131, 66, 4, 74, a, -1.0f, -1.0f);
    DrawUiPartInWindow(131, 66, 60, 26, a, 1.0f, 1.0f);
    DrawUiPartInWindow(131, 66, 60, 74, a, 1.0f, -1.0f);
    DrawUiPartInWindow(133, 66, 9, 102, a, -1.0f, 1.0f);
    DrawUiPartInWindow(133, 66, 54, 102, a, 1.0f, 1.0f);
    DrawUiPartInWindow(134, 66, 87, 22, a, 1.0f, 1.0f);
    DrawGuideBalloons(66);
}

void DrawCalendarWindow(const WindowDrawCall& call)
{
    WindowRecord& w = g_WindowTable[67];
    w.m_iWidth = 227;
    w.m_iHeight = 166;
    g_UiParts[135].m_iWidth = 227;
    g_UiParts[135].m_iHeight = 166;
    g_UiParts[137].m_iX = 181;
    g_UiParts[138].m_iX = 204;
    // The 42 parts match the grid's six rows of seven days. Their width of 33 is one more than the
    // column step of 32, so neighbours share a pixel column.
    for (int part = 144; part <= 185; ++part)
        g_UiParts[part].m_iWidth = 33;
    const int x = call.x, y = call.y, alpha = call.alpha;

    // The calendar begins on 1 January 2004: a displayed month before it
    // moves there, and so does a game date before it, with its weekday and
    // day off worked out again so that the record stays one date.
    CalendarViewDate& view = g_CalendarViewDate;
    if (view.year < kFirstCalendarYear) {
        view = CalendarViewDate{kFirstCalendarYear, 1, 1};
        g_Calendar.year = kFirstCalendarYear;
        g_Calendar.month = 1;
        g_Calendar.day = 1;
        // The weekday must be worked out before the day off, as IsRestDay takes it as an argument.
        g_Calendar.weekday = GetWeekdayOfDayCount(GetDaysSince2004(kFirstCalendarYear, 1, 1));
        g_Calendar.holiday = IsRestDay(kFirstCalendarYear, 1, 1, g_Calendar.weekday) ? 1 : 0;
    }
    view.month = std::clamp(view.month, 1, 12);

    DrawTitleBar(67, x, y, 227, alpha, 136, 227 - 50);
    DrawUiPartPlaced(137, alpha);
    DrawUiPartPlaced(138, alpha);
    DrawUiPartPlaced(135, alpha);
    for (int part : {139, 141, 142})
        DrawUiPartPlaced(part, alpha);
    // The game's day is used for the heading and the day frame only when the game's own month is
    // on display.
    const bool currentMonth = view.year == g_Calendar.year && view.month == g_Calendar.month;
    DrawUiDate(x + 113, y + 24, view.year, view.month, currentMonth ? g_Calendar.day : view.day, 1, alpha, kInk);
    DrawUiPartPlaced(143, alpha);

    // Must run before the cell loop, which reads the days of this month from g_MonthCalendarDays.
    BuildMonthCalendar(view.month, view.year);
    const int gridX = x + 1, gridY = y + 40;
    for (int column = 0; column < 7; ++column)
        DrawUiText(g_WeekdayNames[column], gridX + column * 32 + 16, gridY,
                   UI_ALIGN_CENTRE, UI_FONT_AUTO, alpha, kInk);
    // The array holds only day numbers, so the month is told from the row. The first row holds at
    // most the days 1 to 7 of the month itself, so 16 or more there means the month before; a day
    // below 16 from row 4 on means the month after. For January 2004, a 28 in the first row
    // becomes 28 December 2003.
    for (int cell = 0; cell < 42; ++cell) {
        const int row = cell / 7, column = cell % 7;
        const int day = g_MonthCalendarDays[cell];
        int month = view.month, year = view.year;
        bool outside = false;
        if (row == 0 && day >= 16) {
            outside = true;
            month = month == 1 ? 12 : month - 1;
            // The year tests view.month because month has already been changed on the line above.
            year = view.month == 1 ? year - 1 : year;
        } else if (row >= 4 && day < 16) {
            outside = true;
            month = month == 12 ? 1 : month + 1;
            year = view.month == 12 ? year + 1 : year;
        }
        const int cx = gridX + column * 32, cy = gridY + 14 + row * 18;
        DWORD colour = kInk;
        // The cell's own month and year are looked up, so holidays in neighbouring months are red
        // too. Red is tested first and wins over the blue of the last column.
        if (column == 0 || GetHolidayCode(year, month, day, column) != HOLIDAY_NONE)
            colour = 0xFF0000;
        else if (column == 6)
            colour = 0x0000FF;
        const int a = outside ? alpha / 3 : alpha;
        // A day with a stop timer is marked while the benchmark runs.
        if (g_bBenchStarted && FindKeyedEntry(year, month, day, 0) >= 0)
            DrawFilledRectUi(cx + 1, cy, cx + 31, cy + 16, 0xB6E2D9, a);
        const int dx = (day >= 10 && day <= 19) ? -1 : 0;
        DrawUiInteger(cx + 24 + dx, cy + 3, day, 0, UI_ALIGN_RIGHT, a, colour);
        // Cells of other months are left out because the same day number can appear twice in the
        // grid.
        if (!outside && currentMonth && day == g_Calendar.day)
            DrawRectOutline(cx + 1, cy, cx + 31, cy + 16, 0x4B799E, alpha);
    }
    // The two frames share their sides and bottom; the second starts 14 pixels lower, which sets
    // the weekday names apart from the days.
    DrawRectOutline(gridX - 1, gridY - 2, gridX + 7 * 32, gridY + 14 + 6 * 18, 0x4B799E, alpha);
    DrawRectOutline(gridX - 1, gridY + 12, gridX + 7 * 32, gridY + 14 + 6 * 18, 0x4B799E, alpha);
    DrawUiPartInWindow(140, 67, 205, 26, alpha, 1.0f, 1.0f);
    DrawUiPartInWindow(140, 67, 13, 26, alpha, -1.0f, 1.0f);
    DrawGuideBalloons(67);
}

void DrawCompassWindow(const WindowDrawCall& call)
{
    DrawUiPartPlaced(186, call.alpha);
    // The stored angle moves toward the target on each draw, so the needle turns over several
    // frames when smoothing is on.
    g_fCompassAngle = TurnNeedle(g_fCompassAngle, CompassTargetAngle(ViewRotation()), g_iFrameMs, Smooth());
    DrawUiSpriteRotated(187, call.alpha, static_cast<float>(call.x + 3 + GetUiOffsetX()), static_cast<float>(call.y + 3), 39.0f,
                        39.0f, 0xFFFFFFFFu, 1.0f, g_fCompassAngle);
}
