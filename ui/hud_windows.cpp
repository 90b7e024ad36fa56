// The screen layer (window 0) and the HUD bar (window 1): menu buttons that
// widen with the screen, the option indicators, the date, the clock and the
// speed gauge, which also sets the game speed every frame.
#include <algorithm>
#include <cstdlib>

#include "core/game_clock.h"
#include "core/options.h"
#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "graphics/window_utils.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/finances.h"

namespace {

constexpr DWORD kPaleText = 0xE8F0FF;
constexpr int kHudHeight = 48;
constexpr int kIndicatorPitchMax = 37;
constexpr float kButtonSmoothing = 1.012f;
// Paired by index with kIndicatorOptions: entry k is the part that shows option k, and entry 0 is
// placed rightmost. Reorder both arrays together.
constexpr int kIndicatorParts[6] = {23, 22, 21, 20, 19, 18};
constexpr int kIndicatorOptions[6] = {UI_OPT_OVERVIEW, UI_OPT_CAMERA, UI_OPT_MAP_CUT, UI_OPT_MAP_SECTION, UI_OPT_PAUSE,
                                      UI_OPT_PALETTE};

int PartWidth(int part) { return g_UiParts[part].m_iWidth; }

int Smooth() { return UiOptionValue(UI_OPT_ANIMATIONS); }

}  // namespace

int ScreenPulseAlpha(int64_t realTimeMs)
{
    // The second modulo keeps the phase in 0..1023 even for a negative time. The alpha is a
    // triangle wave: phase 0 gives 266, cut to 255, phase 512 gives 10, phase 768 gives 138.
    const int r = static_cast<int>(((realTimeMs % 1024) + 1024) % 1024);
    return std::min(255, std::abs(r - 512) / 2 + 10);
}

int HudWidthPercent(int screenWidth)
{
    // One percent less for each full 100 pixels below 1600: 1024 gives 81 - 5 = 76. Below 760 the
    // share is raised by about a third, so 700 gives 72 and then 95.
    int p = 81 - (1600 - screenWidth) / 100;
    if (screenWidth < 760)
        p = p * 132 / 100;
    return p;
}

int GameSpeedForLevel(int level, int fastOption, int halfOption)
{
    // Both upper slopes start at 60 for level 60, so the speed does not jump there. Level 80
    // becomes 180 with the fast option and 100 without, thus 32400 or 18000 after the factor 180.
    // Halving comes before that factor and drops the odd unit: 45 becomes 22, not 22.5.
    int l = level;
    if (fastOption && l >= 60)
        l = 6 * l - 300;
    else if (!fastOption && l >= 60)
        l = 2 * l - 60;
    if (halfOption)
        l /= 2;
    return l * 180;
}

void DrawScreenLayer(const WindowDrawCall& call)
{
    const int offset = GetUiOffsetX();
    DrawUiPartShifted(0, -offset, 0, call.alpha);
    DrawUiPartShifted(1, -offset, 0, call.alpha);
    // The hook is optional, so its pointer is tested before the call.
    if (g_bMeasurePaused && g_bResultsPending && GetWindowControlHooks().drawLoadingScreen)
        GetWindowControlHooks().drawLoadingScreen();
    if (UiOptionValue(UI_OPT_MAP_CUT) || UiOptionValue(UI_OPT_MAP_SECTION)) {
        const int p = ScreenPulseAlpha(g_nRealTimeMs);
        // The map area: the client area below the HUD bar.
        const int l = g_FrameLayout.clientLeft, t = g_FrameLayout.hudHeight, r = ScreenWidth(), b = ScreenHeight();
        DrawRectOutlineRaw(l + 4, t + 4, r - 4, b - 5, 0xF5D675, p);
        DrawRectOutlineRaw(l + 5, t + 5, r - 5, b - 6, 0xF5D675, p);
        DrawRectOutlineRaw(l + 6, t + 6, r - 6, b - 7, 0x000000, p);
    }
}

void DrawHudBar(const WindowDrawCall& call)
{
    WindowRecord& hud = g_WindowTable[1];
    const int W = ScreenWidth();
    const int alpha = call.alpha;
    const int frameMs = g_iFrameMs;
    // A height of 0 marks a bar not laid out yet. The eased positions and widths need some
    // starting value, and the height set just below keeps this from running again. The loop
    // includes k == HUD_BUTTONS, so g_HudButtonLeft needs one entry more than HUD_BUTTONS.
    if (hud.m_iHeight == 0) {
        for (int k = 0; k <= HUD_BUTTONS; ++k)
            g_HudButtonLeft[k] = 256 * (k + 1);
        g_HudButtonW = g_HudButtonWideW = 256;
    }
    hud.m_iWidth = W;
    hud.m_iHeight = kHudHeight;
    const int y = call.y;

    const int offset = GetUiOffsetX();
    DrawUiPartShifted(3, -offset, 10, alpha);
    DrawUiPartPlaced(4, alpha);
    const UiPart& cap = g_UiParts[4];
    const int capRight = cap.m_iX + cap.m_iWidth;
    if (g_UiParts[5].m_iX > capRight)
        DrawFilledRectUi(capRight, y + cap.m_iY, capRight + 31, y + cap.m_iY + cap.m_iHeight - 1, 0x444444, alpha);

    // Button widths for this screen.
    const int w4 = PartWidth(4), w5 = PartWidth(5), w14 = PartWidth(14);
    const int p = HudWidthPercent(W);
    int b = (W * p / 100 - w14 - w4) / 8;
    // Taken from b before it is clamped. A wide button is 145 percent of b at 1600 pixels and 134
    // percent at 1024, where 576 / 50 gives 11.
    const int bWide = b * (145 - (1600 - W) / 50) / 100;
    // std::clamp needs its upper bound at or above the lower one; the inner max guarantees that
    // when part 5 is narrower than 16.
    b = std::clamp(b, 16, std::max(16, w5));
    g_iHudButtonWTarget = b;
    g_iHudButtonWideWTarget = bWide;
    g_HudButtonW = std::clamp(static_cast<int>(SmoothTowards(static_cast<float>(g_HudButtonW), static_cast<float>(b),
                                                             kButtonSmoothing, frameMs, Smooth())),
                              16, std::max(16, w5));
    g_HudButtonWideW =
        std::clamp(static_cast<int>(SmoothTowards(static_cast<float>(g_HudButtonWideW), static_cast<float>(bWide),
                                                  kButtonSmoothing, frameMs, Smooth())),
                   16, std::max(16, w5));

    // Buttons 5..12 and the right block (part 13), left to right.
    int raw = capRight, smooth = capRight;
    // Two running edges: raw adds the target widths and gives the final layout, smooth adds the
    // eased widths, and each drawn left edge eases towards it. Neighbours therefore move together
    // while a button widens.
    for (int k = 0; k < HUD_BUTTONS; ++k) {
        const int part = 5 + k;
        UiPart& button = g_UiParts[part];
        // Wide while its own menu is open, or while its state is 1 and no menu is open, so an open
        // menu keeps the other buttons narrow.
        const bool wide = g_iMenuWindow == 78 + k || (button.m_cState == 1 && g_iMenuWindow == 0);
        g_HudButtonWide[k] = wide ? 1 : 0;
        g_HudButtonRawLeft[k] = raw;
        raw += wide ? bWide : b;
        g_HudButtonLeft[k] = static_cast<int32_t>(SmoothTowards(static_cast<float>(g_HudButtonLeft[k]),
                                                                static_cast<float>(smooth), kButtonSmoothing, frameMs,
                                                                Smooth()));
        smooth += wide ? g_HudButtonWideW : g_HudButtonW;
        // The last entry is the right block, not a button: it needs only the left edge worked out
        // above and is drawn after the loop.
        if (k == HUD_BUTTONS - 1)
            break;
        button.m_iX = g_HudButtonLeft[k];
        button.m_iWidth = wide ? g_HudButtonWideW : g_HudButtonW;
        DrawUiPartPlaced(part, alpha);
        DrawUiText(GetWindowLabel(1, k), g_HudButtonLeft[k] + 8, y + 7, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   kPaleText);
        // Menus go by the raw edge, so they land at the final place even while the buttons are
        // still easing. One that would pass the right edge is moved back: 300 wide on a 1024
        // screen goes to x 728.
        if (g_bHudRelayout) {
            WindowRecord& menu = g_WindowTable[78 + k];
            menu.m_iX = g_HudButtonRawLeft[k] - 6;
            menu.m_iY = 46;
            if (menu.m_iX + menu.m_iWidth > W)
                menu.m_iX = std::max(0, W - menu.m_iWidth + 4);
        }
    }
    // Cleared only after the loop, so that one request moves the menus of all the buttons.
    g_bHudRelayout = 0;

    // The right block up to the date panel.
    const int blockLeft = g_HudButtonLeft[HUD_BUTTONS - 1];
    const int blockRight = W - w14 - 2;
    DrawFilledRectUi(blockLeft, y + 1, blockRight, y + 18, 0xC0C4B3, alpha);
    DrawFilledRectUi(blockLeft, y + 19, blockRight, y + 46, 0xF2F6EB, alpha);
    DrawRectOutline(blockLeft, y, blockRight, y + kHudHeight - 1, 0x232522, alpha);
    UiPart& block = g_UiParts[13];
    block.m_iX = blockLeft;
    // On a narrow screen the button row can reach past the date panel; the width then stops at 0.
    block.m_iWidth = std::max(0, blockRight - blockLeft + 1);
    DrawUiPartPlaced(13, alpha);
    for (int part = 26; part <= 29; ++part)
        DrawUiPartPlaced(part, alpha);

    if (W >= 760)
        DrawUiMoney(W - w14 - 10, y + 4, g_Funds, g_iDigitGrouping, alpha, 0x101820);

    // Option indicators, right to left.
    const int pitch = std::min(kIndicatorPitchMax, (block.m_iWidth - 12) / 6);
    // Six indicators share the block less 12 pixels: a block 200 wide gives a pitch of 31, and
    // from 234 on it stays at 37.
    for (int k = 0; k < 6; ++k) {
        UiPart& indicator = g_UiParts[kIndicatorParts[k]];
        indicator.m_iX = W - w14 - (k + 1) * pitch;
        indicator.m_iY = 16;
        indicator.m_cState = UiOptionValue(kIndicatorOptions[k]) ? 2 : 0;
        // Below 760 pixels the indicator is not drawn, and its rectangle is emptied so that the
        // one from a wider screen does not linger.
        if (W >= 760)
            DrawUiPartPlaced(kIndicatorParts[k], alpha);
        else
            indicator.m_iLeft = indicator.m_iTop = indicator.m_iRight = indicator.m_iBottom = 0;
    }

    // Date, clock and speed gauge.
    UiPart& datePanel = g_UiParts[14];
    datePanel.m_iX = W - w14;
    DrawUiPartPlaced(14, alpha);
    const int left14 = datePanel.m_iX;
    DWORD strip = 0xCFDFB6;
    if (g_Calendar.holiday)
        strip = g_Calendar.weekday == 6 ? 0x257DF4 : 0xF42A00;
    DrawFilledRectUi(left14 + 5, y + 1, left14 + 8, y + 26, strip, alpha);
    DrawUiDate(left14 + 18, y + 4, g_Calendar.year, g_Calendar.month, g_Calendar.day, 0, alpha, kPaleText);
    if (g_Calendar.hour < 12)
        DrawUiPartShifted(16, W - 32, y, alpha);
    else
        DrawUiPartShifted(17, W - 32, y + 16, alpha);
    DrawClockHands(left14 + 138 + offset, y + 23, g_Calendar.hour, g_iGameMinute);

    // Recomputed from the gauge on each draw, so a value written to g_iGameSpeed elsewhere lasts
    // only until the next one; change g_iSpeedGauge instead.
    g_iGameSpeed = GameSpeedForLevel(g_iSpeedGauge, UiOptionValue(UI_OPT_HUD_FAST_SPEED),
                                     UiOptionValue(UI_OPT_HALF_SPEED));
    DrawUiPartShifted(15, left14 + 5, y + 32, alpha);

    // Part 2 is stretched sideways to the screen width; the max avoids a division by zero when its
    // width is 0.
    DrawUiPartInWindow(2, 1, 0, 0, alpha, static_cast<float>(W) / std::max(1, PartWidth(2)), 1.0f);
    DrawGuideBalloons(1);
}
