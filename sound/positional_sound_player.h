// Player 5: sounds at map positions. Ships, the ambient objects (jet,
// whale, seagull, helicopter, airship, UFO, Santa Claus) and the fireworks
// launches ask it for a sound of one of 11 kinds at a cell and level (the
// hooks of core/positional_sound.h lead here). Sources of one kind that
// arrive between two updates are gathered into one pending instance; the
// next update starts its one voice and moves it to the kind's active list.
// Every frame an instance's volume follows the most audible of its sources.
// One-shot kinds end by themselves; looping kinds sound until their last
// source is stopped. A kind keeps at most two active instances after a new
// one arrives: the loudest older one and the new one.
//
// Owned by the sound manager (embedded); main thread only.
#pragma once

#include <map>
#include <vector>

#include "core/positional_sound.h"
#include "sound/grouped_sound_player.h"

// Key of the next source: starts at 1, never hands out 0.
extern int32_t g_NextSoundKey;

// Sound id of a kind 0..10, -1 for any other kind.
int GetPositionalSoundId(int kind);

// One voice of one kind and the sources it sounds for. Without an owner it
// has no sources as far as every operation is concerned.
class CPositionalSoundInstance : public CGroupedVoice {
public:
    // Stops a previous sound, clears the sources; false for a null owner.
    bool Setup(CSoundManager* owner, int kind);
    bool IsAlive() const { return HasSources(); }
    bool HasSources() const { return m_pOwner && !m_Sources.empty(); }
    bool HasKey(int32_t key) const { return m_pOwner && key != SOUND_NO_KEY && m_Sources.count(key) != 0; }
    int GetSoundId() const { return m_pOwner ? GetPositionalSoundId(m_iKind) : -1; }
    // 2 for the kinds 0..10, else 0 (0 without owner).
    int GetKindClass() const;
    bool IsLooping() const;
    // The highest audibility of the sources, 0 without any.
    float GetLoudness() const;
    bool Start() { return StartId(GetSoundId(), m_fFactor); }
    // Keep (true) or discard (false) after this frame's update.
    bool Update(float volume, float pitch, bool mayStart);
    // Stops the sound and clears the sources, keeping owner and kind.
    void Reset();
    void AddSource(int32_t key, const SoundSourcePos& pos) { m_Sources[key] = pos; }
    int RemoveKey(int32_t key) { return static_cast<int>(m_Sources.erase(key)); }
    bool SetSourcePosition(int32_t key, const SoundSourcePos& pos);
    // The first source at exactly that position, SOUND_NO_KEY when none.
    int32_t FindSourceAt(const SoundSourcePos& pos) const;

    float GetPitch() const { return m_fFactor; }
    size_t GetSourceCount() const { return m_Sources.size(); }

private:
    std::map<int32_t, SoundSourcePos> m_Sources;
};

class CPositionalSoundPlayer final : public CGroupedSoundPlayer<CPositionalSoundInstance, SOUND_KIND_COUNT> {
public:
    CPositionalSoundPlayer() : CGroupedSoundPlayer(1) {}

    // Source operations: they only record; the sound follows at the next
    // update. Sources are collected whether the player is enabled or not.
    int32_t PlayAt(int kind, int x, int y, int level);
    int32_t FindSourceAt(int kind, int x, int y, int level) const;
    int FindSourceKind(int32_t key) const;
    BOOL SetSourcePosition(int32_t key, const SoundSourcePos& pos);
    BOOL SetSourcePosition(int32_t key, int x, int y, int level) { return SetSourcePosition(key, {x, y, level}); }
    BOOL StopSource(int32_t key);

    void SetVolume(float volume) override;
    void Update() override;

    float GetSpeedVolume() const;
    float GetSpeedFrequency() const;
    CSoundManager* GetManager() const { return m_pManager; }

protected:
    // Looping kinds stop their voices and keep their sources; one-shot
    // kinds are forgotten.
    void Silence() override;
};
