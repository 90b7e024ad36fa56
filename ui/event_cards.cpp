// The event cards that celebrate a funds or city milestone (window 106, and
// window 109 with the staff roll for the fourth milestone) and the
// benchmark logo (window 107).
#include <algorithm>

#include "core/engine.h"
#include "core/game_clock.h"
#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "sound/sound_manager.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

namespace {

// Runs the milestone cards on one millisecond timer, and draws the logo. The first call of
// DrawEventCard saves the game speed, loads the pictures and returns; later calls find their phase
// in a CardTimes table, draw, and add the frame time. When the end time is reached it puts windows
// and speed back and sets g_iCardState to 0 for the next card. Card 109 also lets DrawStaffRoll
// scroll its rows once the picture has gone.
constexpr int kCardWidth = 1107;
constexpr int kCardHeight = 284;
constexpr int kCongratulationsPart = 1315;
constexpr int kEventKindLast = 17;
constexpr int kTitleCardId = 110;

// Phase boundaries (ms) of a card: hidden, shrink in, shown, grow out, end.
struct CardTimes {
    int shrinkStart, shownStart, growStart, growEnd, end, music;
};
constexpr CardTimes kCard106{5200, 5600, 12000, 12350, 12350, 172};
constexpr CardTimes kCard109{4200, 4600, 7600, 7950, 136050, 161};
constexpr int kStaffPictureEnd = 7951;
constexpr int kRollStart = 8000;
// One second before the end time of kCard109, so the roll is over before its textures are
// released.
constexpr int kRollEnd = 135050;
// Share of the way covered per millisecond: 1 / (kRollEnd - kRollStart) = 1 / 127050, so the share
// runs from 0 to 1.
constexpr float kRollSpeed = 7.870917e-6f;

// Keeps linear filtering on sampler 0 while it lives.
class LinearFilter {
public:
    // With on false, or without a device, m_device stays null and both constructor and destructor
    // do nothing.
    explicit LinearFilter(bool on) : m_device(on ? Draw2DDevice() : nullptr)
    {
        if (!m_device)
            return;
        m_device->GetSamplerState(0, D3DSAMP_MAGFILTER, &m_mag);
        m_device->GetSamplerState(0, D3DSAMP_MINFILTER, &m_min);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    // Puts back the saved modes, so the sprites that need the filter must be drawn before the
    // object goes out of scope.
    ~LinearFilter()
    {
        if (!m_device)
            return;
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, m_mag);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, m_min);
    }
    LinearFilter(const LinearFilter&) = delete;
    LinearFilter& operator=(const LinearFilter&) = delete;

private:
    IDirect3DDevice9* m_device;
    DWORD m_mag = D3DTEXF_POINT, m_min = D3DTEXF_POINT;
};

void DrawStaffRoll(int t, int W, int H)
{
    const float f = std::min(1.0f, static_cast<float>(W) / 1550.0f);
    const float c = 0.4f * static_cast<float>(W);
    // Starts at H, just below the screen, and ends at -3681 * f, when the whole stack has passed
    // the top; 3681 is the last row's 3311 + 370.
    const float top = static_cast<float>(H) -
                      (static_cast<float>(H) + 3681.0f * f) * static_cast<float>(t - kRollStart) * kRollSpeed;
    struct RowShape {
        float start;    // offset of the row's top from the stack's top, in f
        float height;   // shown height, in f
        float shiftLeft;
    };
    const RowShape rows[5] = {
        {0.0f, 1024.0f, 0.0f}, {1024.0f, 1024.0f, 0.0f}, {2048.0f, 256.0f, 0.0f},
        {2304.0f, 1007.0f, 140.0f}, {3311.0f, 370.0f, 140.0f},
    };
    LinearFilter linear(true);
    for (int k = 0; k < 5; ++k) {
        const float y = top + rows[k].start * f;
        const float h = rows[k].height * f;
        if (y <= -h || y >= static_cast<float>(H))
            continue;
        const float shift = rows[k].shiftLeft * f;
        // Each row is a left and a right piece meeting at c - shift; row 2 uses parts 1337 and
        // 1338.
        DrawUiSpriteRotated(1333 + 2 * k, 255, c - 512.0f * f - shift, y, 512.0f, rows[k].height, 0xFFFFFFFFu, f,
                            0.0f);
        DrawUiSpriteRotated(1334 + 2 * k, 255, c - shift, y, 1024.0f, rows[k].height, 0xFFFFFFFFu, f, 0.0f);
    }
}

}  // namespace

void DrawEventCard(const WindowDrawCall& call)
{
    // The card timer is shared with the title card: while the title card
    // runs it owns the timer and an event card waits, hidden, for its end.
    if (g_bTitlePending || IsWindowOpen(kTitleCardId))
        return;
    const bool staff = call.id == 109;
    const CardTimes& times = staff ? kCard109 : kCard106;
    const int animation = UiOptionValue(UI_OPT_ANIMATIONS);
    if (g_iCardState == 0) {
        g_nCardTimerMs = 0;
        g_iCardState = 1;
        g_bCardBgmStarted = 0;
        g_bPrecipPaused = animation ? 1 : 0;
        SetWindowOpen(1, 0, g_BenchResultPanel);
        LoadTitleTextures();
        if (staff)
            LoadStaffTextures();
        // Saved before ResetGameSpeed, otherwise the end of the card would bring back the reset
        // speed.
        g_iSavedSpeedLevel = g_iSpeedGauge;
        g_iSavedGameSpeed = g_iGameSpeed;
        ResetGameSpeed();
        return;
    }
    const int W = ScreenWidth(), H = ScreenHeight();
    const int t = static_cast<int>(std::min<int64_t>(g_nCardTimerMs, 1 << 30));
    const float ox = static_cast<float>((W - kCardWidth) / 2), oy = static_cast<float>((H - kCardHeight) / 2);
    // A screen 880 pixels wide gives 0.8; the base scale does not go below 0.5.
    const float base = W < 1100 ? std::max(0.5f, static_cast<float>(W) / 1100.0f) : 1.0f;
    float scale = base;
    int alpha = 255;
    if (animation) {
        if (t < times.shrinkStart) {
            scale = 0.0f;
            alpha = 0;
        } else if (t < times.shownStart) {
            // Card 106 at 5400 ms is 200 ms short of shownStart: scale base + 1.2, alpha 200 * 255
            // / 400 = 127.
            scale = base + static_cast<float>(times.shownStart - t) * 0.006f;
            alpha = (t - times.shrinkStart) * 255 / (times.shownStart - times.shrinkStart);
        } else if (t >= times.growStart && t < times.growEnd) {
            scale = base + static_cast<float>(t - times.growStart) * 2.4f / 350.0f;
            alpha = (times.growEnd - t) * 255 / 350;
        } else if (t >= times.growEnd) {
            scale = 0.0f;
            alpha = 0;
        }
    }
    // With animations off alpha stays 255, so the time test is what removes the picture before the
    // roll begins at 8000.
    if (alpha > 0 && (!staff || t < kStaffPictureEnd)) {
        LinearFilter linear(base != 1.0f);
        DrawUiElementSprite(kCongratulationsPart, ox, oy, kCardWidth, kCardHeight, alpha, scale);
        // A milestone kind outside 1..17 (a damaged save) shows the
        // congratulations picture alone.
        const int kind = staff ? 4 : g_iEventKind;
        if (kind >= 1 && kind <= kEventKindLast)
            DrawUiElementSprite(kCongratulationsPart + kind, ox, oy, kCardWidth, kCardHeight, alpha, scale);
    }
    if (!g_bCardBgmStarted) {
        g_bCardBgmStarted = 1;
        PlayBackgroundMusic(times.music);
    }
    if (t >= 3500)
        g_bPrecipPaused = 0;
    if (staff && t >= kRollStart && t <= kRollEnd)
        DrawStaffRoll(t, W, H);
    if (t >= times.end) {
        g_iEventKind = 0;
        g_nCardTimerMs = 0;
        g_iCardState = 0;
        g_bPrecipPaused = 0;
        SetWindowOpen(call.id, 0, g_BenchResultPanel);
        SetWindowOpen(1, 1, g_BenchResultPanel);
        ApplyWindowOptions(g_BenchResultPanel);
        if (staff)
            ReleaseStaffTextures();
        g_iSpeedGauge = g_iSavedSpeedLevel;
        g_iGameSpeed = g_iSavedGameSpeed;
    }
    DrawUiPartPlaced(staff ? 1215 : 1214, call.alpha);
    // Added after drawing, so the first visible call sees time 0. After the end this leaves one
    // frame's time in the timer, which the setup of the next card clears.
    g_nCardTimerMs += g_iFrameMs;
}

void DrawLogoWindow(const WindowDrawCall& call)
{
    // Placed at the bottom left whatever its record says.
    const float ox = 20.0f, oy = static_cast<float>(ScreenHeight() - 182);
    // The three parts share one position, so later ones are drawn over earlier ones. At scale 1
    // the 172 high picture ends 10 pixels above the screen's bottom.
    for (int part = 1299; part <= 1301; ++part)
        DrawUiElementSprite(part, ox, oy, 553.0f, 172.0f, call.alpha, call.scale);
}
