// Sound players: each owns the sounds of one family, keeps its own volume,
// switches itself off when the options forbid its sounds, pauses its sounds
// while game time stands still, and is driven once per frame by the sound
// manager (Update). A player is ready exactly when Init gave it a manager.
//
// Player indexes (SoundPlayerIndex): 0 keyed one-shots, 1 ambience,
// 2 vehicles, 3 nearest source, 4 stations, 5 positional sources, 6 music.
#pragma once

#include <map>
#include <vector>

#include "sound/sound_engine.h"

class CSoundManager;

enum SoundPlayerIndex : int32_t {
    SOUND_PLAYER_KEYED = 0,
    SOUND_PLAYER_AMBIENT = 1,
    SOUND_PLAYER_VEHICLE = 2,
    SOUND_PLAYER_NEAREST = 3,
    SOUND_PLAYER_STATION = 4,
    SOUND_PLAYER_POSITIONAL = 5,
    SOUND_PLAYER_MUSIC = 6,
    SOUND_PLAYER_COUNT = 7,
    SOUND_PLAYERS_ALL = 7,          // every player
    SOUND_PLAYERS_KEYED_MUSIC = 8,  // players 0 and 6
    SOUND_PLAYERS_WORLD = 9,        // players 1 to 5
};

// The mask of an index or group (0 for a negative index).
uint32_t SoundPlayerMask(int index);
// A voice state as the players report it: 0 stopped (idle or stopping),
// 1 playing (or starting), 2 paused, -1 anything else.
int PlayerStateOfVoice(int voiceState);

class CSoundPlayer {
public:
    CSoundPlayer() = default;
    virtual ~CSoundPlayer() = default;
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    virtual BOOL Init(CSoundManager* manager) = 0;
    virtual BOOL IsReady() const { return m_pManager != nullptr; }
    virtual void StopAll() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() const { return IsReady() ? m_fVolume : 0.0f; }
    virtual void Update() = 0;
    // Paused because the game time stands still.
    bool IsPaused() const { return m_bPaused != 0; }

protected:
    CSoundEngine* Engine() const;
    // The two steps every Update begins with: the enable gate (stopping
    // everything when the sounds are no longer allowed), then pause while
    // game time stands still and resume when it runs again.
    void RunCommonSteps(bool allowed);
    // What the enable gate does when the sounds stop being allowed.
    virtual void Silence() { StopAll(); }
    // The manager's speed factors, 1.0 without one.
    float SpeedVolume(int index) const;
    float SpeedFrequency(int row, int column) const;
    // The manager's zoom volume, 1.0 without one.
    float ZoomVolume() const;
    // Sounds may start: enabled, not paused and the volume above 0.
    bool MayStart() const { return m_bEnabled && !m_bPaused && m_fVolume > 0.0f; }

    CSoundManager* m_pManager = nullptr;
    float m_fVolume = 1.0f;
    int32_t m_bEnabled = 1;
    int32_t m_bPaused = 0;
};

// A stable insertion sort for the players' short lists (a handful of
// entries): no allocation, unlike std::stable_sort.
template <typename T, typename Less>
void StableSortSmall(std::vector<T>& items, Less less)
{
    for (size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        size_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

// Player 0: interface one-shots (window sounds, the title card's sounds,
// the advisor message, thunder), each kept until its sound has ended.
class CKeyedSoundPlayer final : public CSoundPlayer {
public:
    ~CKeyedSoundPlayer() override;

    // An empty handle when not ready, not enabled, or the sound did not
    // load or start. The speed factors are not applied; a paused player
    // still starts one-shots.
    CSoundRef PlayOneShot(int soundId, float volume);
    // A one-shot that follows pause, resume and the game speed; empty
    // while the player is paused.
    CSoundRef PlayManaged(int soundId, float volume);
    float GetSoundVolume(const CSoundRef& handle) const;
    // -1 unknown; 0 stopped; 1 playing; 2 paused.
    int GetSoundState(const CSoundRef& handle) const;
    BOOL SetSoundVolume(const CSoundRef& handle, float volume);
    BOOL StopOneShot(const CSoundRef& handle);
    float GetSpeedVolume() const { return SpeedVolume(1); }
    float GetSpeedFrequency() const { return SpeedFrequency(0, 1); }
    size_t GetCount() const { return m_Sounds.size(); }

    BOOL Init(CSoundManager* manager) override;
    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    void Update() override;

private:
    struct Entry {
        float volume;     // the caller's volume, without the player's
        int32_t managed;  // follows pause, resume and speed
    };
    CSoundRef Play(int soundId, float volume, bool managed);

    std::map<CSoundRef, Entry> m_Sounds;
    float m_fLastSpeedVolume = 1.0f;
    float m_fLastSpeedFrequency = 1.0f;
};
