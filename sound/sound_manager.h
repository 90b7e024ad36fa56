// The sound manager: the one object through which the rest of the program
// reaches sound (g_SoundManager, made by the engine controller's
// initialisation, updated once every frame, deleted by its release). It owns
// the sound engine and the players, keeps the listener rectangles and the
// volume and frequency factors the players read, runs timed volume fades of
// whole players, counts the kinds of map cells around the listener, and
// follows the frame window's focus.
//
// Rectangles are in unzoomed map pixels. Outside the running phase only the
// keyed and music players are updated and every factor is 1.0.
//
// While it is initialised the manager answers the hooks through which the
// lower folders ask for sounds: the train step's level crossings and station
// events (sim/train_sound_hooks.h), the map-positioned sources of ships,
// ambient objects and fireworks (core/positional_sound.h) and the sky's
// one-shots (mapview/sky_weather.h).
#pragma once

#include <vector>

#include "sound/ambient_sound_player.h"
#include "sound/bgm_player.h"
#include "sound/nearest_source_player.h"
#include "sound/positional_sound_player.h"
#include "sound/sound_player.h"
#include "sound/station_sound_player.h"
#include "sound/vehicle_sound_player.h"

// A running volume fade of one player.
struct SoundFade {
    float start;
    float target;
    float current;
    uint32_t durationMs;
    uint32_t elapsedMs;
    uint8_t active;
    uint8_t currentValid;
};

constexpr int SOUND_CELL_CODES = 45;
constexpr int SOUND_LISTEN_MARGIN = 800;   // outer rectangle beyond the inner one
constexpr int SOUND_RECOUNT_FRAMES = 60;

class CSoundManager {
public:
    CSoundManager();
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Starts the engine on the bank in the data folder (or the loose files)
    // and readies the players; 0 when the engine does not start (the
    // program then runs silent).
    BOOL Init(HWND window);
    // Once a frame on the main thread; the fades and the players' pause
    // wait while the loader thread runs (IsGameClockBeingReset).
    void Update();
    void FadePlayers(int durationMs, float targetVolume, const uint32_t* mask);
    void StopPlayers(const uint32_t* mask);
    void ApplyFades();
    // What the focus handler does.
    void SetEnabled(int32_t enabled);
    float GetPlayerVolume(int index) const;

    CKeyedSoundPlayer* Keyed() { return &m_KeyedPlayer; }
    CBgmPlayer* Music() { return &m_BgmPlayer; }

    CSoundEngine m_Engine;
    CKeyedSoundPlayer m_KeyedPlayer;
    CAmbientSoundPlayer m_AmbientPlayer;
    CVehicleSoundPlayer m_VehiclePlayer;
    CNearestSoundPlayer m_NearestPlayer;
    CStationSoundPlayer m_StationPlayer;
    CPositionalSoundPlayer m_PositionalPlayer;
    CBgmPlayer m_BgmPlayer;
    int32_t m_bEnabled = 1;
    int32_t m_bFocusChanged = 0;
    CSoundPlayer* m_pPlayers[SOUND_PLAYER_COUNT] = {};
    RECT m_rcListenInner{};
    RECT m_rcListenOuter{};
    float m_fZoomVolume = 1.0f;
    float m_fSpeedVolume[3] = {1.0f, 1.0f, 1.0f};
    float m_fSpeedFrequency[2][3] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    SoundFade* m_pFades[SOUND_PLAYER_COUNT] = {};
    std::vector<int32_t> m_CellCounts;
    int32_t m_nCellTotal = 0;
    int32_t m_nRecountFrames = SOUND_RECOUNT_FRAMES;

private:
    void ComputeListenRects();
    void ComputeFactors(float zoom);
    void CountCells(const RECT& oldInner);
};

// Fades every ready player of the mask out to 0 or in to 1.0.
void FadePlayersOut(const uint32_t* mask, int durationMs);
void FadePlayersIn(const uint32_t* mask, int durationMs);

// Audibility of a source rectangle: 1 when it meets the inner rectangle, 0
// when it misses the outer one, a cosine ramp between. Null rectangles
// mean the manager's.
float GetAudibility(const RECT* source, const RECT* inner, const RECT* outer);
float GetPointAudibility(const POINT* p);

// With fromManager set, the manager's stored values (1.0, or 0 for the
// rectangles and the count, without a manager); else computed afresh.
float GetSpeedFrequency(int fromManager, int column, int row);
float GetSpeedVolume(int fromManager, int index);
float GetZoomVolume(int fromManager);
int GetListenInnerRect(int fromManager, RECT* out);
int GetListenOuterRect(int fromManager, RECT* out);
// The 45 cell-code counts around the listener; the number of cells visited
// (at least 1), 0 when the world or the view is missing.
int CountListenCells(int fromManager, std::vector<int32_t>* out);
int32_t GetSoundFocusChanged();
int32_t GetSoundEnabled();

// The calls of the rest of the program, each a no-op without a manager.
// A one-shot of the keyed player (window sounds, the title card's sounds,
// the rainy season's sounds).
void PlayUiSound(int soundId, float volume);
// Background music: CBgmPlayer::Play with the flags every caller passes.
void PlayBackgroundMusic(int soundId);

// Observers of the two requests above: each request is told to its
// observer (sound id, volume) as it is made, before and whether or not a
// manager plays it. Empty in the program; tests fill them to follow what
// the windows ask for, and empty them again after.
struct SoundRequestObservers {
    void (*uiSound)(int soundId, float volume) = nullptr;
    void (*music)(int soundId, float volume) = nullptr;
};
SoundRequestObservers& GetSoundRequestObservers();
void StopBackgroundMusic(int fadeMs);
// Every player at full volume at once (before the title music).
void RestorePlayerVolumes();
// Stops every player (before a load).
void StopAllSoundPlayers();
// Players 1 to 6 silent at once, then back to full over 1000 ms (after a load).
void FadeSoundInAfterLoad();
// All players faded to silence over 1000 ms, then the music stopped (run end).
void FadeSoundAtRunEnd();
