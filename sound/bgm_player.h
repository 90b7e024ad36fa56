// The background music player (player 6): loads the fourteen tunes once and
// keeps at most one current tune. Tunes other than the title card's and the
// event cards' follow the game speed in volume and playback frequency. It
// runs in every phase of the engine controller.
#pragma once

#include "sound/sound_player.h"

// Player 6: the background music, tunes 159..172 (streamed), one current
// tune at a time, changed by a cross-fade, a queued start or a restart.
class CBgmPlayer final : public CSoundPlayer {
public:
    ~CBgmPlayer() override;

    BOOL Play(int soundId, float volume, int fadeOutMs, BOOL relativeCue, BOOL keepPriority, BOOL restart);
    BOOL Stop(int fadeMs);
    BOOL SetTuneVolume(int rampMs, float volume);
    // -1 not ready; 0 none or stopped; 1 playing; 2 paused.
    int GetTuneState() const;
    int GetPlayingTuneId() const;
    float GetTuneVolume() const;
    // Plays entry `index` of the play list (see GetPlaylistTune); the next
    // index by `mode` goes to `next`.
    BOOL PlayFromPlaylist(int index, int mode, int* next);
    float GetSpeedVolume() const { return SpeedVolume(1); }
    float GetSpeedFrequency() const { return SpeedFrequency(0, 1); }
    const CSoundRef& GetCurrent() const { return m_Current; }

    BOOL Init(CSoundManager* manager) override;
    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    void Update() override;

private:
    // Frequency and volume of a tune with the stored speed factors.
    void TuneSettings(int id, float tuneVolume, DWORD* frequency, float* volume) const;

    float m_fLastSpeedFrequency = 1.0f;
    float m_fLastSpeedVolume = 1.0f;
    std::map<int, CSoundRef> m_Tunes;
    CSoundRef m_Current;
    float m_fTuneVolume = 1.0f;
};

// Tune classes: priority 240 for 159, 160 and 172, else 0; tunes other
// than 159, 161 and 172 (and -1) follow the game speed.
int GetTunePriority(int soundId);
bool TuneFollowsSpeed(int soundId);
// The 11 entries of the play list; -1 outside 0..10.
int GetPlaylistTune(int index);
// The order in which Init loads the tunes.
extern const int g_BgmLoadOrder[14];
