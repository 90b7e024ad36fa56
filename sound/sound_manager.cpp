/*
 * Runs the per-frame side of sound and answers the sound requests of the rest of the program.
 * Update advances the volume fades, then in the running phase refreshes the listening rectangles,
 * the zoom and speed factors and the cell counts, and last updates the players, which can then
 * read values of the same frame. Fades are only recorded by FadePlayers; they progress as
 * ApplyFades is called from Update. The free functions reach the manager through g_SoundManager
 * and give a neutral answer when it is null. Those with a fromManager argument either return the
 * stored values or compute them again from the map view and the speed gauge.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/engine.h"
#include "core/folders.h"
#include "core/game_clock.h"
#include "core/options.h"
#include "core/positional_sound.h"
#include "mapview/map_view.h"
#include "mapview/sky_weather.h"
#include "sim/train_sound_hooks.h"
#include "sound/sound_ramps.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "world/piece_type_table.h"

namespace {

constexpr int kRunningPhase = 5;
// Indexed by column: the gauge level at which the frequency ramp of SpeedFrequencyAt reaches its
// top.
constexpr float kFrequencyEnds[3] = {90.0f, 80.0f, 70.0f};
// Floors and starts share one index: volume stays at 1.0 below the start and ends at the floor
// from level 90 on.
constexpr float kVolumeFloors[3] = {0.2f, 0.4f, 0.6f};
constexpr float kVolumeStarts[3] = {20.0f, 40.0f, 60.0f};
// Cells added on each side of the visible range before counting, so the counts also take in
// surroundings just off screen.
constexpr int kCellBorder = 12;

float ClampTarget(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

// The comparisons are strict, so rectangles that only share an edge do not meet.
bool Intersects(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The ramp's ends are given from 90 down to the start, so volume falls as the gauge rises. For
// index 1, levels below 40 give 1.0 and levels from 90 on give 0.4.
float SpeedVolumeAt(int index, float level)
{
    if (level < kVolumeStarts[index])
        return 1.0f;
    if (level < 90.0f)
        return kVolumeFloors[index] + SineRamp(90.0f, kVolumeStarts[index], level) * (1.0f - kVolumeFloors[index]);
    return kVolumeFloors[index];
}

// Each test relies on the ones before it having failed, so the order of the levels matters. With
// row 1 and column 2 the factor is 0.5 below level 1, 1.0 from 10 up to 15, then climbs in a
// straight line to 4.0 at level 70; row 0 climbs to 2.0 instead.
float SpeedFrequencyAt(int row, int column, float level)
{
    if (level < 1.0f)
        return 0.5f;
    if (level < 10.0f)
        return 0.5f + 0.5f * SineRamp(1.0f, 10.0f, level);
    if (level < 15.0f)
        return 1.0f;
    if (level < kFrequencyEnds[column])
        return 1.0f + (row == 0 ? 1.0f : 3.0f) * LinearRamp(15.0f, kFrequencyEnds[column], level);
    return row == 0 ? 2.0f : 4.0f;
}

float ZoomVolumeAt(float zoom)
{
    // Without the wide zoom option the zoom has no say in the volume; with it, the ramp between
    // zoom 0.25 and 0.5 is added to a base of 0.2.
    if (g_OptionBlock[OPTION_WIDE_ZOOM].value == 0)
        return 1.0f;
    return 0.2f + 0.8f * SineRamp(0.25f, 0.5f, zoom);
}

// Answers -1 when no hook is set, which makes Update return before it touches any player.
int ControllerPhase()
{
    const auto phase = GetEngineHooks().controllerPhase;
    return phase ? phase() : -1;
}

// The fallback must not be 0, because ListenRectOfView divides by this value.
float ControllerZoom()
{
    const auto zoom = GetEngineHooks().controllerZoom;
    return zoom ? zoom() : 1.0f;
}

// The inner listening rectangle of the map view's main viewport.
bool ListenRectOfView(RECT* inner)
{
    if (!g_MapView)
        return false;
    // The part of the map page the main view shows: its scroll position
    // (zoomed page pixels) and its size, unzoomed.
    const MapViewportRecord& v = g_MapView->m_MainView;
    // Dividing by the zoom turns page pixels into map pixels: at zoom 0.5, scrollX 1000 and a
    // width of 800 give left 2000 and right 3600.
    const float s = 1.0f / ControllerZoom();
    // Widened to 64 bits so that a negative scroll position stays negative when the viewport size
    // is added, even if that size is unsigned.
    const int64_t left = v.scrollX, top = v.scrollY;
    inner->left = static_cast<LONG>(static_cast<float>(left) * s);
    inner->top = static_cast<LONG>(static_cast<float>(top) * s);
    inner->right = static_cast<LONG>(static_cast<float>(left + v.viewport.Width) * s);
    inner->bottom = static_cast<LONG>(static_cast<float>(top + v.viewport.Height) * s);
    return true;
}

RECT Grow(const RECT& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

void ClearPlayBgmHandler() { GetClockEventHandlers().playBgm = nullptr; }

// ---- What the lower folders ask of the players ----------------------------------------------------------

void AddCrossing(int x, int y, int level)
{
    if (g_SoundManager)
        g_SoundManager->m_NearestPlayer.AddSource(x, y, level);
}

void RemoveCrossing(int x, int y, int level)
{
    if (g_SoundManager)
        g_SoundManager->m_NearestPlayer.RemoveSource(x, y, level);
}

void TrainEventSound(int station, int slot, int flag)
{
    if (g_SoundManager)
        g_SoundManager->m_StationPlayer.PlayTrainSound(station, slot, flag);
}

void StationEventSound(int station, int slot)
{
    if (g_SoundManager)
        g_SoundManager->m_StationPlayer.PlayStationSound(station, slot);
}

int32_t PositionalPlayAt(int kind, int x, int y, int level)
{
    return g_SoundManager ? g_SoundManager->m_PositionalPlayer.PlayAt(kind, x, y, level) : SOUND_NO_KEY;
}

int32_t PositionalFindAt(int kind, int x, int y, int level)
{
    return g_SoundManager ? g_SoundManager->m_PositionalPlayer.FindSourceAt(kind, x, y, level) : SOUND_NO_KEY;
}

int PositionalFindKind(int32_t key)
{
    return g_SoundManager ? g_SoundManager->m_PositionalPlayer.FindSourceKind(key) : -1;
}

int PositionalMove(int32_t key, const SoundSourcePos* pos)
{
    return g_SoundManager && pos ? g_SoundManager->m_PositionalPlayer.SetSourcePosition(key, *pos) : 0;
}

int PositionalStop(int32_t key) { return g_SoundManager ? g_SoundManager->m_PositionalPlayer.StopSource(key) : 0; }

// These hooks are plain functions that look up g_SoundManager on each call, so they tolerate a
// null manager. The music handler set in Init differs: it captures the manager itself.
void ConnectSoundHooks()
{
    TrainSoundHooks& train = GetTrainSoundHooks();
    train.addCrossing = AddCrossing;
    train.removeCrossing = RemoveCrossing;
    train.playTrainSound = TrainEventSound;
    train.playStationSound = StationEventSound;
    PositionalSoundHooks& positional = GetPositionalSoundHooks();
    positional.playAt = PositionalPlayAt;
    positional.findSourceAt = PositionalFindAt;
    positional.findSourceKind = PositionalFindKind;
    positional.setSourcePosition = PositionalMove;
    positional.stopSource = PositionalStop;
    // The rainy season's start and end sounds.
    GetSkyServices().playSound = &PlayUiSound;
}

void DisconnectSoundHooks()
{
    GetTrainSoundHooks() = TrainSoundHooks{};
    GetPositionalSoundHooks() = PositionalSoundHooks{};
    GetSkyServices().playSound = nullptr;
}

}  // namespace

// ---- Manager --------------------------------------------------------------------------------------------

CSoundManager::CSoundManager()
{
    // The index here is also the player's bit in the masks of FadePlayers and StopPlayers and its
    // slot in m_pFades.
    m_pPlayers[SOUND_PLAYER_KEYED] = &m_KeyedPlayer;
    m_pPlayers[SOUND_PLAYER_AMBIENT] = &m_AmbientPlayer;
    m_pPlayers[SOUND_PLAYER_VEHICLE] = &m_VehiclePlayer;
    m_pPlayers[SOUND_PLAYER_NEAREST] = &m_NearestPlayer;
    m_pPlayers[SOUND_PLAYER_STATION] = &m_StationPlayer;
    m_pPlayers[SOUND_PLAYER_POSITIONAL] = &m_PositionalPlayer;
    m_pPlayers[SOUND_PLAYER_MUSIC] = &m_BgmPlayer;
}

CSoundManager::~CSoundManager()
{
    // The handler holds a pointer to this manager, so it must be gone before the members it calls
    // are destroyed.
    ClearPlayBgmHandler();
    // Init connects the hooks only after the engine has started, so there is nothing to disconnect
    // otherwise.
    if (m_Engine.IsInitialised())
        DisconnectSoundHooks();
    m_CellCounts.clear();
    for (SoundFade*& f : m_pFades) {
        delete f;
        f = nullptr;
    }
    // The players go before the engine (members in reverse order).
}

BOOL CSoundManager::Init(HWND window)
{
    std::string path;
    CString folder;
    if (GetDataFolder(folder)) {
        path = std::string(folder.GetString()) + SOUND_ARCHIVE_NAME;
        // An empty path reaches the engine as null, which makes it read the loose files.
        if (!FileExists(path.c_str()))
            path.clear();
    }
    // The engine comes first: when it fails, the players are not initialised and neither the music
    // handler nor the hooks are set.
    if (!m_Engine.Init(window, path.empty() ? nullptr : path.c_str()))
        return FALSE;
    for (CSoundPlayer* p : m_pPlayers)
        if (p)
            p->Init(this);
    // The month's tune at 0 o'clock on the 1st.
    GetClockEventHandlers().playBgm = [this](int id, float volume, int fadeOutMs, int relative, int keep, int restart) {
        m_BgmPlayer.Play(id, volume, fadeOutMs, relative, keep, restart);
    };
    ConnectSoundHooks();
    return TRUE;
}

void CSoundManager::SetEnabled(int32_t enabled)
{
    m_bEnabled = enabled;
    // Stays set until an Update runs to its end. Update returns early while disabled, so a loss of
    // focus is still flagged when sound is enabled again.
    m_bFocusChanged = 1;
    if (enabled)
        m_nRecountFrames = SOUND_RECOUNT_FRAMES;
}

// During a fade this gives the volume the player is heading for, not the present one: a player
// fading from 1.0 to 0 already reports 0. An index out of range or a player that is not ready
// gives 0.
float CSoundManager::GetPlayerVolume(int index) const
{
    if (index < 0 || index >= SOUND_PLAYER_COUNT || !m_pPlayers[index] || !m_pPlayers[index]->IsReady())
        return 0.0f;
    return m_pFades[index] ? m_pFades[index]->target : m_pPlayers[index]->GetVolume();
}

void CSoundManager::ComputeFactors(float zoom)
{
    m_fZoomVolume = ZoomVolumeAt(zoom);
    const float level = static_cast<float>(g_iSpeedGauge);
    for (int i = 0; i < 3; ++i)
        m_fSpeedVolume[i] = SpeedVolumeAt(i, level);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            m_fSpeedFrequency[row][column] = SpeedFrequencyAt(row, column, level);
}

void CSoundManager::ComputeListenRects()
{
    RECT inner;
    // Without a map view the rectangles of the last successful call stay in force.
    if (!ListenRectOfView(&inner))
        return;
    m_rcListenInner = inner;
    m_rcListenOuter = Grow(inner, SOUND_LISTEN_MARGIN);
}

// Walking the cells is repeated only when the inner rectangle differs from the last frame's, or on
// the 61st call in a row without movement. A change of the map under a resting view therefore
// shows up in the counts with that delay.
void CSoundManager::CountCells(const RECT& oldInner)
{
    const bool moved = oldInner.left != m_rcListenInner.left || oldInner.top != m_rcListenInner.top ||
                       oldInner.right != m_rcListenInner.right || oldInner.bottom != m_rcListenInner.bottom;
    if (!moved && ++m_nRecountFrames <= SOUND_RECOUNT_FRAMES)
        return;
    // The argument 0 asks for a fresh count; 1 would only hand the stored counts back.
    m_nCellTotal = CountListenCells(0, &m_CellCounts);
    m_nRecountFrames = 0;
}

void CSoundManager::Update()
{
    if (!m_bEnabled || !m_Engine.IsInitialised())
        return;
    // Comes before the phase tests, so fades also progress outside the running phase.
    if (!IsGameClockBeingReset())
        ApplyFades();
    const int phase = ControllerPhase();
    if (phase < 0)
        return;
    if (phase != kRunningPhase) {
        m_fZoomVolume = 1.0f;
        std::fill(std::begin(m_fSpeedVolume), std::end(m_fSpeedVolume), 1.0f);
        for (auto& row : m_fSpeedFrequency)
            std::fill(std::begin(row), std::end(row), 1.0f);
        // Makes the first frame back in the running phase recount at once.
        m_nRecountFrames = SOUND_RECOUNT_FRAMES;
        m_KeyedPlayer.Update();
        m_BgmPlayer.Update();
        m_bFocusChanged = 0;
        return;
    }
    // Kept before ComputeListenRects overwrites it, since CountCells detects movement by comparing
    // the two.
    const RECT oldInner = m_rcListenInner;
    ComputeListenRects();
    ComputeFactors(ControllerZoom());
    CountCells(oldInner);
    for (CSoundPlayer* p : m_pPlayers)
        if (p)
            p->Update();
    // Cleared only after the players have been updated, so they can see the change during this one
    // frame.
    m_bFocusChanged = 0;
}

// Moves each fade on by the frame time and hands the resulting volume to its player. A finished
// fade is deleted and its slot set to null, which marks the player as not fading.
void CSoundManager::ApplyFades()
{
    const bool soundOn = g_OptionBlock[OPTION_SOUND].value != 0;
    const bool stopped = IsGameTimeStopped();
    for (int i = 0; i < SOUND_PLAYER_COUNT; ++i) {
        SoundFade* f = m_pFades[i];
        if (!f || !m_pPlayers[i])
            continue;
        // The music player follows its own option, the others share the sound effects option;
        // either must be exactly 1 for the fade to be applied.
        const int own = i == SOUND_PLAYER_MUSIC ? OPTION_MUSIC : OPTION_SOUND_EFFECTS;
        const bool running = soundOn && g_OptionBlock[own].value == 1 && !stopped;
        if (!running) {
            // The fade keeps its clock and lands on its target later.
            if (f->active && f->elapsedMs < f->durationMs) {
                f->elapsedMs += static_cast<uint32_t>(g_iFrameMs);
                f->currentValid = 0;
            }
            continue;
        }
        f->elapsedMs += static_cast<uint32_t>(g_iFrameMs);
        f->currentValid = 0;
        // Tested before the curve is computed, so the volume ends exactly on the target and the
        // division below never sees a duration of 0.
        if (f->elapsedMs >= f->durationMs) {
            m_pPlayers[i]->SetVolume(f->target);
            delete f;
            m_pFades[i] = nullptr;
            continue;
        }
        if (f->start == f->target)
            f->current = f->target;
        else if (f->elapsedMs == 0)
            f->current = f->start;
        else
            f->current = f->start + (f->target - f->start) *
                                        (1.0f - std::cos(3.1415927f * static_cast<float>(f->elapsedMs) /
                                                         static_cast<float>(f->durationMs))) /
                                        2.0f;
        f->currentValid = 1;
        m_pPlayers[i]->SetVolume(f->current);
    }
}

// Bit i of the mask selects player i, and players that are not ready are skipped. A new request
// replaces a running fade of the same player; a duration of 0 or less sets the volume at once and
// leaves no fade behind.
void CSoundManager::FadePlayers(int durationMs, float targetVolume, const uint32_t* mask)
{
    if (!mask)
        return;
    const float target = ClampTarget(targetVolume);
    for (int i = 0; i < SOUND_PLAYER_COUNT; ++i) {
        CSoundPlayer* p = m_pPlayers[i];
        if (!p || !p->IsReady() || !(*mask & (1u << i)))
            continue;
        if (durationMs <= 0) {
            delete m_pFades[i];
            m_pFades[i] = nullptr;
            p->SetVolume(target);
            continue;
        }
        // The fade starts from the volume the player reports now, so replacing a fade halfway does
        // not jump back to the old start.
        auto* f = new (std::nothrow) SoundFade{p->GetVolume(), target, 0.0f, static_cast<uint32_t>(durationMs), 0, 1, 0};
        delete m_pFades[i];
        m_pFades[i] = f;
    }
}

// Leaves m_pFades alone: a fade in progress goes on changing the volume of a stopped player.
void CSoundManager::StopPlayers(const uint32_t* mask)
{
    if (!mask)
        return;
    for (int i = 0; i < SOUND_PLAYER_COUNT; ++i)
        if (m_pPlayers[i] && m_pPlayers[i]->IsReady() && (*mask & (1u << i)))
            m_pPlayers[i]->StopAll();
}

void FadePlayersOut(const uint32_t* mask, int durationMs)
{
    if (g_SoundManager)
        g_SoundManager->FadePlayers(durationMs, 0.0f, mask);
}

void FadePlayersIn(const uint32_t* mask, int durationMs)
{
    if (g_SoundManager)
        g_SoundManager->FadePlayers(durationMs, 1.0f, mask);
}

// ---- Listening -----------------------------------------------------------------------------------------

float GetAudibility(const RECT* source, const RECT* inner, const RECT* outer)
{
    if (!source)
        return 0.0f;
    // The manager is needed only to stand in for a rectangle the caller left out.
    if ((!inner || !outer) && !g_SoundManager)
        return 0.0f;
    const RECT& I = inner ? *inner : g_SoundManager->m_rcListenInner;
    const RECT& O = outer ? *outer : g_SoundManager->m_rcListenOuter;
    const RECT& S = *source;
    if (IsEmptyRect(S))
        return 0.0f;
    if (Intersects(S, I))
        return 1.0f;
    if (!Intersects(S, O))
        return 0.0f;
    RECT U;
    // An empty inner rectangle is kept out of the union, which its corner would otherwise stretch.
    if (IsEmptyRect(I)) {
        U = S;
    } else {
        U = {std::min(I.left, S.left), std::min(I.top, S.top), std::max(I.right, S.right), std::max(I.bottom, S.bottom)};
    }
    if (IsEmptyRect(U))
        return 0.0f;
    auto w = [](const RECT& r) { return static_cast<float>(r.right - r.left); };
    auto h = [](const RECT& r) { return static_cast<float>(r.bottom - r.top); };
    const float gapX = w(U) - w(I) - w(S);
    const float gapY = h(U) - h(I) - h(S);
    const float ax = SineRamp((w(O) - w(I)) / 2.0f, 0.0f, gapX);
    const float ay = SineRamp((h(O) - h(I)) / 2.0f, 0.0f, gapY);
    // The axis on which the source lies farther out decides.
    return std::min(ax, ay);
}

float GetPointAudibility(const POINT* p)
{
    if (!p)
        return 0.0f;
    // Widened to one pixel, because GetAudibility treats an empty rectangle as silent.
    const RECT r{p->x, p->y, p->x + 1, p->y + 1};
    return GetAudibility(&r, nullptr, nullptr);
}

// The arguments come as column, then row, while the stored table is indexed row first. An index
// out of range gives the neutral 1.0.
float GetSpeedFrequency(int fromManager, int column, int row)
{
    if (column < 0 || column > 2 || row < 0 || row > 1)
        return 1.0f;
    if (fromManager)
        return g_SoundManager ? g_SoundManager->m_fSpeedFrequency[row][column] : 1.0f;
    return SpeedFrequencyAt(row, column, static_cast<float>(g_iSpeedGauge));
}

float GetSpeedVolume(int fromManager, int index)
{
    if (index < 0 || index > 2)
        return 1.0f;
    if (fromManager)
        return g_SoundManager ? g_SoundManager->m_fSpeedVolume[index] : 1.0f;
    return SpeedVolumeAt(index, static_cast<float>(g_iSpeedGauge));
}

float GetZoomVolume(int fromManager)
{
    if (fromManager)
        return g_SoundManager ? g_SoundManager->m_fZoomVolume : 1.0f;
    return ZoomVolumeAt(ControllerZoom());
}

int GetListenInnerRect(int fromManager, RECT* out)
{
    if (!out)
        return 0;
    if (fromManager) {
        if (!g_SoundManager)
            return 0;
        *out = g_SoundManager->m_rcListenInner;
        return 1;
    }
    return ListenRectOfView(out) ? 1 : 0;
}

int GetListenOuterRect(int fromManager, RECT* out)
{
    if (!out)
        return 0;
    if (fromManager) {
        if (!g_SoundManager)
            return 0;
        *out = g_SoundManager->m_rcListenOuter;
        return 1;
    }
    RECT inner;
    if (!ListenRectOfView(&inner))
        return 0;
    *out = Grow(inner, SOUND_LISTEN_MARGIN);
    return 1;
}

// Fills one counter per cell code. When the world or the view is missing it returns 0 and leaves
// the vector as it was.
int CountListenCells(int fromManager, std::vector<int32_t>* out)
{
    if (!out)
        return 0;
    if (fromManager) {
        if (!g_SoundManager)
            return 0;
        *out = g_SoundManager->m_CellCounts;
        return g_SoundManager->m_nCellTotal;
    }
    if (!g_pCellMap || !g_PieceTypeTable || !g_MapView || !g_Land)
        return 0;
    out->assign(SOUND_CELL_CODES, 0);
    const MapViewportRecord& v = g_MapView->m_MainView;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The right and bottom corners are the last visible pixels, hence the -1.
    g_MapView->GetVisibleCellRange(v.scrollX, v.scrollY, v.scrollX + static_cast<int>(v.viewport.Width) - 1,
                                   v.scrollY + static_cast<int>(v.viewport.Height) - 1, &x0, &y0, &x1, &y1);
    // The border is added before clamping to the 256 by 256 grid: a range of 5 to 250 becomes 0 to
    // 255.
    x0 = std::clamp(x0 - kCellBorder, 0, 255);
    y0 = std::clamp(y0 - kCellBorder, 0, 255);
    x1 = std::clamp(x1 + kCellBorder, 0, 255);
    y1 = std::clamp(y1 + kCellBorder, 0, 255);
    const int rotation = g_MapView->m_iRotation & 3;
    int visited = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int mx = 0, my = 0;
            // The loop runs in the coordinates of the rotated view; the cell data is read by map
            // coordinates. Masking the rotation with 3 keeps the table index between 0 and 3.
            g_RotateMapCoord[rotation](x, y, &mx, &my);
            if (mx < 0 || mx > 255 || my < 0 || my > 255)
                continue;
            ++visited;
            const int level = g_Land->m_Grid.Cell(mx, my)[LC_LEVEL];
            const int code = GetCellByte(g_pCellMap, level, mx, my, 0);
            // These codes count one per cell. Codes 1 to 42 add the record's whole area for each
            // visited cell, so a 2 by 3 record adds 6 and the counts need not sum to the returned
            // total. Codes above 44 are ignored, which keeps the index inside the 45 counters.
            if (code == 0 || code == 43 || code == 44) {
                ++(*out)[code];
            } else if (code >= 1 && code <= 42) {
                const PieceTypeRecord* r = g_PieceTypeTable->GetRecord(code, GetCellByte(g_pCellMap, level, mx, my, 1));
                if (r)
                    (*out)[code] += r->sizeX * r->sizeY;
            }
        }
    }
    // At least 1, so that 0 keeps its meaning of a missing world or view.
    return visited > 0 ? visited : 1;
}

int32_t GetSoundFocusChanged() { return g_SoundManager ? g_SoundManager->m_bFocusChanged : 0; }

int32_t GetSoundEnabled() { return g_SoundManager ? g_SoundManager->m_bEnabled : 0; }

// ---- Calls from the rest of the program ------------------------------------------------------------------

SoundRequestObservers& GetSoundRequestObservers()
{
    static SoundRequestObservers observers;
    return observers;
}

void PlayUiSound(int soundId, float volume)
{
    if (GetSoundRequestObservers().uiSound)
        GetSoundRequestObservers().uiSound(soundId, volume);
    if (g_SoundManager)
        g_SoundManager->m_KeyedPlayer.PlayOneShot(soundId, volume);  // the handle is dropped
}

void PlayBackgroundMusic(int soundId)
{
    constexpr float kVolume = 1.0f;
    if (GetSoundRequestObservers().music)
        GetSoundRequestObservers().music(soundId, kVolume);
    if (g_SoundManager)
        g_SoundManager->m_BgmPlayer.Play(soundId, kVolume, -1, 1, 1, 1);
}

void StopBackgroundMusic(int fadeMs)
{
    if (g_SoundManager)
        g_SoundManager->m_BgmPlayer.Stop(fadeMs);
}

void RestorePlayerVolumes()
{
    const uint32_t all = SoundPlayerMask(SOUND_PLAYERS_ALL);
    // A duration of 0 also deletes fades still running, so none of them can pull a volume away
    // from 1.0 later.
    if (g_SoundManager)
        g_SoundManager->FadePlayers(0, 1.0f, &all);
}

void StopAllSoundPlayers()
{
    const uint32_t all = 0xFFFFFFFFu;
    if (g_SoundManager)
        g_SoundManager->StopPlayers(&all);
}

void FadeSoundInAfterLoad()
{
    // Bits 1 to 6; player 0 keeps its volume.
    const uint32_t players = 0x7e;
    if (!g_SoundManager)
        return;
    // Must come before the timed fade: it sets the volume to 0, from which the next call starts.
    // In the other order it would delete the new fade and leave the players silent.
    g_SoundManager->FadePlayers(0, 0.0f, &players);
    g_SoundManager->FadePlayers(1000, 1.0f, &players);
}

void FadeSoundAtRunEnd()
{
    // Bits beyond the last player have no effect, as the loop in FadePlayers ends at
    // SOUND_PLAYER_COUNT.
    const uint32_t all = 0xFFFFFFFFu;
    if (!g_SoundManager)
        return;
    g_SoundManager->FadePlayers(1000, 0.0f, &all);
    g_SoundManager->m_BgmPlayer.Stop(1000);
}
