// The title card and the benchmark opening (window 110).
#include "ui/title_card.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/run_statistics.h"
#include "core/bench_state.h"
#include "core/engine.h"
#include "core/game_clock.h"
#include "core/message_text.h"
#include "graphics/d3d_device.h"
#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "graphics/ui_tables.h"
#include "graphics/weather_state.h"
#include "graphics/window_utils.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "saveload/file_lists.h"
#include "saveload/save_file.h"
#include "sim/ship_manager.h"
#include "sound/sound_manager.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"
#include "world/land.h"
#include "world/scenario_identity.h"

int32_t g_iTitlePhase = 0;
int32_t g_iOpeningSoundStage = 0;
int32_t g_bCardChimeA = 0;
int32_t g_bCardChimeB = 0;

namespace {

constexpr int kCardId = 110;
constexpr int kCardWidth = 1107;
constexpr int kCardHeight = 284;
constexpr int kHitPart = 1216;
constexpr int kLogoA = 1302;
constexpr int kLogoB = 1303;
constexpr int kLogoC7 = 1310;
constexpr int kLogoA02 = 1311;
constexpr int kLogoA03 = 1312;
constexpr int kCloudLower = 1313;
constexpr int kCloudUpper = 1314;
constexpr float kCloudWidth = 812.0f;
constexpr float kCloudHeight = 490.0f;
constexpr int kNameFont = UI_FONT_GDI_PLAIN;
constexpr DWORD kBlack = 0x000000;
constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kNameInk = 0xFFFFFC;

constexpr int kSettleMs = 10;
constexpr int kFadeOutMs = 500;
constexpr int64_t kResultsEndMs = 11000;
constexpr int kFlashEndMs = 15550;

// Sounds of the card.
constexpr int kTitleMusic = 159;  // "SoundData\bgm\bgm00.wav"
constexpr int kChimeSound = 158;
constexpr float kChimeVolume = 0.8f;
constexpr int kShipSound = 156;
constexpr float kShipVolume = 0.6f;
constexpr int kShipKind = 1;
constexpr int kChimeAMs = 2000;
constexpr int kLandEffectsMs = 13100;
constexpr int kChimeBMs = 13650;
constexpr int kShipCheckMs = 19800;
constexpr int kWeatherCheckMs = 36300;
constexpr int kAllLandEffects = 15;
constexpr int kDefaultZoomStep = 28;

// The seven c-logos follow one another, each in its band of card time.
struct LogoBand {
    int part;
    int start, length, fadeIn, fadeOut;
};
constexpr LogoBand kLogoBands[7] = {
    {1304, 2000, 1900, 0, 300}, {1305, 3900, 900, 300, 300}, {1306, 4800, 900, 300, 300},
    {1307, 5700, 900, 300, 300}, {1308, 6600, 900, 300, 350}, {1309, 7500, 900, 350, 450},
    {1310, 8400, 1500, 500, 0},
};
constexpr int kLastLogoFrom = 9900;

// A ramp that rises over [riseStart, riseEnd), holds 255 until holdEnd,
// falls to 0 at fallEnd and is 0 outside.
int Ramp(int t, int riseStart, int riseEnd, int holdEnd, int fallEnd)
{
    if (t < riseStart || t >= fallEnd)
        return 0;
    if (t < riseEnd)
        return (t - riseStart) * 255 / (riseEnd - riseStart);
    if (t < holdEnd)
        return 255;
    return (fallEnd - t) * 255 / (fallEnd - holdEnd);
}

int CardTime() { return static_cast<int>(std::clamp<int64_t>(g_nCardTimerMs, INT32_MIN / 2, INT32_MAX / 2)); }

void FillScreen(int width, int height, DWORD rgb, int alpha)
{
    if (alpha > 0)
        DrawFilledRect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), rgb, std::min(alpha, 255));
}

// The zoom step of the view and the matching zoom of the controller and
// the map view (the shell's zoom-step operation).
void SetViewZoomStep(int step)
{
    g_iZoomStep = step;
    if (GetWindowControlHooks().setZoomStep)
        GetWindowControlHooks().setZoomStep(step);
}

// The once-flags of the opening's music and chimes.
void ClearOpeningOnceFlags()
{
    g_bCardChimeB = 0;
    g_bCardChimeA = 0;
    g_bCardBgmStarted = 0;
}

// The card closes and the windows of the run open.
void OpenRunWindows()
{
    g_bSceneSwitching = 0;
    SetWindowOpen(kCardId, 0, g_BenchResultPanel);
    g_iTitlePhase = TITLE_PHASE_OPENED;
    g_bOpeningClouds = 0;
    SetViewZoomStep(kDefaultZoomStep);
    SetWindowOpen(1, 1, g_BenchResultPanel);
    ApplyWindowOptions(g_BenchResultPanel);
}

// Black, then the next scenario, with the run's figures cleared.
void LoadPhase(int width, int height)
{
    FillScreen(width, height, kBlack, 255);
    g_nCardTimerMs = 0;
    ClearOpeningOnceFlags();
    g_bOpeningClouds = 0;
    g_iCloudRequest = 0;
    g_iTitlePhase = TITLE_PHASE_SETTLE;
    g_bSceneSwitching = 1;
    // The shell makes room for the load before it, and after it gives back
    // what the load replaced, in this frame that starts no measurement.
    const WindowControlHooks& hooks = GetWindowControlHooks();
    if (hooks.beginScenarioLoad)
        hooks.beginScenarioLoad();
    bool loaded = false;
    {
        // The load's pictures are decoded one after another on this thread
        // into the same memory, given back when the load is done.
        D3DXLoadScratchKept kept;
        loaded = LoadBenchScenario() != 0;
    }
    if (hooks.endScenarioLoad)
        hooks.endScenarioLoad(loaded ? TRUE : FALSE);
    // The file brings its own draw order; a damaged or blank one (all
    // slots 0) would leave the card undrawn and the benchmark stalled here.
    // Every window it could file is closed below, so the order starts over.
    ResetWindowOrder();
    g_bModalWindowOpen = 0;
    for (int id = 1; id <= 104; ++id)
        if (IsWindowOpen(id))
            SetWindowOpen(id, 0, g_BenchResultPanel);
    SetWindowOpen(kCardId, 1, g_BenchResultPanel);
    g_nRunClockMs = 0;
    g_iScriptStep = 0;
    ResetFrameRateStatistics();
    g_nCardTimerMs = 0;
    ResetGameSpeed();
    ResetFrameClock();
    g_bMeasurePaused = 1;
    LoadTitleTextures();
    g_bHudRelayout = 1;
    if (loaded && hooks.startDrawWarmup)
        hooks.startDrawWarmup();
}

// Mode 0's load: the file of g_strLoadPath, quietly.
void PlainLoadPhase(int width, int height)
{
    FillScreen(width, height, kBlack, 255);
    g_iTitlePhase = TITLE_PHASE_SETTLE;
    g_nCardTimerMs = 0;
    ClearOpeningOnceFlags();
    const std::string path = g_strLoadPath;
    g_strLoadPath.clear();
    if (g_pSaveLoad && g_pSaveLoad->LoadWithMessage(g_BenchResultPanel, path.c_str(), 0) &&
        GetEngineHooks().refreshWorldAfterLoad)
        GetEngineHooks().refreshWorldAfterLoad();
    SetWindowOpen(1, 0, g_BenchResultPanel);
    SetWindowOpen(kCardId, 1, g_BenchResultPanel);
    g_bSkySettleNow = 1;
    g_nCardTimerMs = 0;
    ResetFrameClock();
    g_bMeasurePaused = 0;
    LoadTitleTextures();
}

// The result panel while results are pending and the run clock is within
// the panel's window; otherwise the card goes on to the load.
void ResultsOrLoad()
{
    g_bMeasurePaused = 1;
    if (g_nRunClockMs >= kResultsEndMs || g_fFpsHighest <= 0.0f || !g_bResultsPending) {
        g_iTitlePhase = TITLE_PHASE_LOAD;
        g_bResultsPending = 0;
        g_nCardTimerMs = 0;
        ResetFrameClock();
        return;
    }
    DrawResultPanelIfAny(g_BenchResultPanel, static_cast<float>(ResultPanelAlpha(g_nRunClockMs)) / 255.0f);
}

void DrawClouds(int t, int width, int height)
{
    const float s = OpeningCloudScale(width, height);
    const float cx = (static_cast<float>(width) - kCloudWidth * s) / 2.0f;
    const float cy = (static_cast<float>(height) - kCloudHeight * s) / 2.0f;
    const float x = cx + 0.07f * kCloudWidth;
    const float ft = static_cast<float>(t);
    DrawUiSpriteRotated(kCloudLower, 255, x - ft / 300.0f, cy, kCloudWidth, kCloudHeight, kWhite, s, 0.0f);
    DrawUiSpriteRotated(kCloudUpper, 255, x - ft / 120.0f, cy, kCloudWidth, kCloudHeight, kWhite, s, 0.0f);
    FillScreen(width, height, kBlack, 255 - OpeningCloudFade(t));
}

void DrawLogos(int t, int width, int height)
{
    const OpeningLogoState logo = OpeningLogos(t);
    const float x0 = static_cast<float>((width - kCardWidth) / 2 - 12);
    const float y0 = static_cast<float>((height - kCardHeight) / 2);
    const float w = kCardWidth, h = kCardHeight;
    if (t <= OPENING_MEASURE_START_MS) {
        DrawUiElementSprite(kLogoB, x0, y0, w, h, logo.alphaB, logo.scale);
        DrawUiElementSprite(kLogoA02, x0, y0, w, h, logo.alphaC, logo.scale);
        DrawUiElementSprite(kLogoA03, x0, y0, w, h, logo.alphaC, logo.scale);
        DrawUiElementSprite(kLogoA, x0 + logo.slide, y0, w, h, logo.alphaA, logo.scale);
    }
    for (const LogoBand& band : kLogoBands) {
        int offset = 0, alpha = 0;
        if (ComputeFadeInOut(band.fadeIn, band.start, band.length, band.fadeOut, t, &offset, &alpha))
            DrawUiElementSprite(band.part, x0 - logo.slide, y0 + static_cast<float>(offset), w, h, alpha, logo.scale);
    }
    if (t >= kLastLogoFrom && t <= OPENING_MEASURE_START_MS) {
        DrawUiElementSprite(kLogoC7, x0 - logo.slide, y0, w, h, logo.alphaA, logo.scale);
        FillScreen(width, height, kWhite, 255 - logo.alphaA);
    }
}

void RunOpeningSounds(int t)
{
    if (!g_bCardBgmStarted) {
        uint32_t mask = 0;
        BuildPlayerMask(&mask, SOUND_PLAYERS_ALL, -1, -1, -1, -1, -1, -1);
        if (g_SoundManager)
            g_SoundManager->FadePlayers(0, 1.0f, &mask);
        PlayBackgroundMusic(kTitleMusic);
        g_bCardBgmStarted = 1;
    }
    if (t >= kChimeAMs && !g_bCardChimeA) {
        PlayUiSound(kChimeSound, kChimeVolume);
        g_bCardChimeA = 1;
    }
    if (t >= kChimeBMs && !g_bCardChimeB) {
        PlayUiSound(kChimeSound, kChimeVolume);
        g_bCardChimeB = 1;
    }
    if (t >= kLandEffectsMs && !g_bOpeningClouds) {
        g_iCloudRequest = kAllLandEffects;
        g_bOpeningClouds = 1;
    }
}

void DrawScenarioName(int t, int width, int height)
{
    const int n = OpeningNameAlpha(t);
    if (n <= 0)
        return;
    // The name comes from a file: it is measured and copied within its
    // buffer whether or not it carries its terminator.
    char name[SCENARIO_NAME_BYTES + 1];
    const size_t length = strnlen(g_szScenarioName, SCENARIO_NAME_BYTES);
    std::memcpy(name, g_szScenarioName, length);
    name[length] = '\0';
    const int L = static_cast<int>(length);
    const int x = width / 2 - (L + 15) * 8 - GetUiOffsetX();
    const int y = height / 2 - 20;
    const int month = std::clamp(g_Calendar.month, 1, 12);
    char date[48];
    std::snprintf(date, sizeof date, "%04d %s %02d", g_Calendar.year, g_MonthNames[month - 1][g_iLanguage == 1 ? 1 : 0],
                  g_Calendar.day);
    const int dateX = x + (L + 4) * 16;
    for (const auto& [text, left] : {std::pair<const char*, int>{name, x}, {date, dateX}}) {
        DrawUiText(text, left + 1, y + 1, UI_ALIGN_LEFT, kNameFont, n * 4 / 10, kBlack);
        DrawUiText(text, left, y, UI_ALIGN_LEFT, kNameFont, n * 7 / 10, kNameInk);
        DrawUiText(text, left - 1, y, UI_ALIGN_LEFT, kNameFont, n * 3 / 10, kNameInk);
        DrawUiText(text, left, y - 1, UI_ALIGN_LEFT, kNameFont, n * 3 / 10, kNameInk);
    }
}

void EndOpening()
{
    g_iOpeningSoundStage = 0;
    g_bTitlePending = 0;
    g_bGameTimeHeld = 0;
    g_bMeasurePaused = 0;
    g_bBenchStarted = 1;
    OpenRunWindows();
    g_nWeatherHoldMs = OPENING_WEATHER_HOLD_MS;
}

void DrawOpening(int width, int height)
{
    const int t = CardTime();
    if (t <= OPENING_MEASURE_START_MS)
        DrawClouds(t, width, height);
    DrawLogos(t, width, height);
    if (t >= OPENING_MEASURE_START_MS) {
        g_bBenchStarted = 1;
        g_bMeasurePaused = 0;
        g_bSceneSwitching = 0;
        FillScreen(width, height, kWhite, OpeningFlashAlpha(t));
    }
    RunOpeningSounds(t);
    DrawScenarioName(t, width, height);
    if (t >= kShipCheckMs && g_iOpeningSoundStage == 0) {
        g_iOpeningSoundStage = 1;
        if (g_ShipManager && g_ShipManager->IsFirstShipShown(kShipKind))
            PlayUiSound(kShipSound, kShipVolume);
    }
    if (t >= kWeatherCheckMs && g_iOpeningSoundStage == 1) {
        g_iOpeningSoundStage = 2;
        if (g_WeatherKind == WEATHER_RAIN || g_WeatherKind == WEATHER_SNOW) {
            g_PrecipStartState = 1;
            g_PrecipSoundState = 1;
        }
    }
    if (t >= OPENING_END_MS)
        EndOpening();
}

// Mode 0's short opening: the logo grows in and out over 3.2 s.
void DrawPlainOpening(int width, int height)
{
    const int t = CardTime();
    g_bBenchStarted = 1;
    if (t < 300)
        FillScreen(width, height, kBlack, 255 - t * 255 / 300);
    float scale = 0.0f;
    if (t >= 1000 && t < 1400)
        scale = static_cast<float>(t - 1000) * 0.0025f;
    else if (t >= 1400 && t < 3000)
        scale = 1.0f;
    else if (t >= 3000 && t < 3200)
        scale = 1.0f + static_cast<float>(t - 3000) * 0.0075f;
    const int alpha = Ramp(t, 1000, 1400, 3000, 3200);
    const float x0 = static_cast<float>((width - kCardWidth) / 2 - 16);
    const float y0 = static_cast<float>((height - kCardHeight) / 2);
    for (int part : {kLogoB, kLogoA02, kLogoA03, kLogoA, kLogoC7})
        DrawUiElementSprite(part, x0, y0, kCardWidth, kCardHeight, alpha, scale);
    if (t >= 1000 && !g_bCardChimeA) {
        PlayUiSound(kChimeSound, kChimeVolume);
        g_bCardChimeA = 1;
    }
    if (t >= 3200) {
        g_bTitlePending = 0;
        OpenRunWindows();
    }
}

}  // namespace

uint32_t* BuildPlayerMask(uint32_t* mask, int c0, int c1, int c2, int c3, int c4, int c5, int c6)
{
    uint32_t m = 0;
    for (int code : {c0, c1, c2, c3, c4, c5, c6})
        m |= SoundPlayerMask(code);
    *mask = m;
    return mask;
}

const CSaveFileEntry& GetNewGameEntry(int index, const SaveFileList& list)
{
    if (index < 0 || index >= list.GetCount())
        return g_DefaultSaveFileEntry;
    return list.m_Entries[static_cast<size_t>(index)];
}

int LoadBenchScenario()
{
    // Each file is loaded through the message path, so that a damaged
    // scenario file is reported with a box, and a file that fails is
    // followed by the next entry of the cycle, so that the run starts on a
    // world that loaded, not over whatever the failed load left. Entries
    // missing from the list all name the same empty path: a path that has
    // failed once in this call is not tried (or reported) again.
    std::string failed[TITLE_SCENARIO_CYCLE];
    int failures = 0;
    for (int attempt = 0; attempt < TITLE_SCENARIO_CYCLE; ++attempt) {
        const std::string path = GetNewGameEntry(g_iScenarioIndex, g_NewGameList).GetPath();
        if (std::find(failed, failed + failures, path) == failed + failures) {
            if (g_pSaveLoad && g_pSaveLoad->LoadWithMessage(g_BenchResultPanel, path.c_str(), 1)) {
                if (GetEngineHooks().refreshWorldAfterLoad)
                    GetEngineHooks().refreshWorldAfterLoad();
                return 1;
            }
            failed[failures++] = path;
        }
        g_iScenarioIndex = (g_iScenarioIndex >= 0 && g_iScenarioIndex < TITLE_SCENARIO_CYCLE - 1)
                               ? g_iScenarioIndex + 1
                               : 0;
    }
    return 0;
}

OpeningLogoState OpeningLogos(int t)
{
    OpeningLogoState s{};
    if (t >= 2000 && t < 2400)
        s.scale = static_cast<float>(t - 2000) * 0.0025f;
    else if (t >= 2400 && t < 13800)
        s.scale = 1.0f;
    else if (t >= 13800 && t < OPENING_MEASURE_START_MS)
        s.scale = 1.0f + static_cast<float>(t - 13800) * 2.4f / 350.0f;
    s.alphaA = Ramp(t, 2000, 2400, 13800, OPENING_MEASURE_START_MS);
    s.alphaB = Ramp(t, 11000, 11800, 13800, OPENING_MEASURE_START_MS);
    s.alphaC = Ramp(t, 11400, 12200, 13800, OPENING_MEASURE_START_MS);
    if (t < 10200)
        s.slide = 20.0f;
    else if (t < 11000)
        s.slide = static_cast<float>(11000 - t) * 0.025f;
    return s;
}

int OpeningCloudFade(int t)
{
    if (t < 500)
        return 0;
    if (t <= 1100)
        return (t - 500) * 255 / 600;
    return 255;
}

int OpeningFlashAlpha(int t)
{
    if (t < OPENING_MEASURE_START_MS || t > kFlashEndMs)
        return 0;
    return (kFlashEndMs - t) * 255 / 1400;
}

int OpeningNameAlpha(int t)
{
    if (t < 28300 || t >= 37500)
        return 0;
    if (t < 28700)
        return (t - 28300) * 255 / 400;
    if (t < 36700)
        return 255;
    return (37500 - t) * 255 / 800;
}

int ResultPanelAlpha(int64_t runClockMs)
{
    int64_t p = 255;
    if (runClockMs < 2100)
        p = (runClockMs - 1600) * 255 / 500;
    if (runClockMs > 10500)
        p = (kResultsEndMs - runClockMs) * 255 / 500;
    return static_cast<int>(std::clamp<int64_t>(p, 0, 255));
}

float OpeningCloudScale(int width, int height)
{
    // Real division: the pictures must cover the whole screen.
    return std::max(static_cast<float>(width) / kCloudWidth, static_cast<float>(height) / kCloudHeight) + 0.14f;
}

void DrawTitleCard(const WindowDrawCall&)
{
    const int W = ScreenWidth(), H = ScreenHeight();
    const bool results = g_bTitleResultMode != 0;
    if (g_iTitlePhase == TITLE_PHASE_SETTLE) {
        FillScreen(W, H, kBlack, 255);
        // While the shell draws the run ahead, the black holds and the run
        // and card clocks wait, so the run starts as it would without it.
        const WindowControlHooks& hooks = GetWindowControlHooks();
        if (hooks.drawWarmupPending && hooks.drawWarmupPending()) {
            g_nCardTimerMs = 0;
            g_nRunClockMs = 0;
            return;
        }
        if (g_nCardTimerMs >= kSettleMs) {
            g_iTitlePhase = TITLE_PHASE_OPENING;
            ResetFrameClock();
            g_nCardTimerMs = 0;
            return;
        }
    }
    if (g_iTitlePhase == TITLE_PHASE_LOAD) {
        if (results)
            LoadPhase(W, H);
        else
            PlainLoadPhase(W, H);
        return;
    }
    if (g_iTitlePhase == TITLE_PHASE_FADE_OUT) {
        const int span = results ? kFadeOutMs : 300;
        const int a = static_cast<int>(std::min<int64_t>(255, g_nCardTimerMs * 255 / span));
        FillScreen(W, H, kBlack, a);
        if (a >= 255) {
            if (!results) {
                g_iTitlePhase = TITLE_PHASE_LOAD;
                ResetFrameClock();
                return;
            }
            ResultsOrLoad();
            return;
        }
    }
    if (g_iTitlePhase == TITLE_PHASE_OPENED) {
        ResetFrameClock();
        g_iOpeningSoundStage = 0;
        g_nCardTimerMs = 0;
        g_iTitlePhase = TITLE_PHASE_FADE_OUT;
        return;
    }
    if (g_iTitlePhase == TITLE_PHASE_OPENING) {
        if (results)
            DrawOpening(W, H);
        else
            DrawPlainOpening(W, H);
        DrawUiPart(kHitPart, -GetUiOffsetX(), 0, 0, 0, 255);
    }
    g_nCardTimerMs += g_iFrameMs;
}
