// Player 3: the bells of the level crossings that trains are about to
// pass. The train step keeps a set of crossing positions here (through the
// train sound hooks); every frame the three most audible positions ring,
// each on a channel with its own recording, at a volume that follows the
// position's audibility. The player owns no position: it only reads the set.
//
// Owned by the sound manager (embedded); main thread only.
#pragma once

#include <set>
#include <vector>

#include "core/positional_sound.h"
#include "sound/grouped_sound_player.h"

constexpr int NEAREST_CHANNELS = 3;

// Sound id of channel 0..2 at a pitch factor: the second recording from
// 2.0 up; -1 for any other channel.
int GetNearestChannelSoundId(int channel, float pitch);

// One ringing bell; its kind is its channel index.
class CNearestSoundChannel : public CGroupedVoice {
public:
    // Stops a previous sound; false with a null owner.
    bool Setup(CSoundManager* owner, int index);
    // Stops the sound and clears the owner.
    void Reset();
    void Stop() { StopSound(); }
    // Start-or-keep: -1 failure, 0 started or nothing to start, 1 already
    // sounding.
    int StartOrKeep(bool mayStart);
    bool Update(bool mayStart, float volume, float pitch);
    float GetPitch() const { return m_fFactor; }
};

class CNearestSoundPlayer final : public CSoundPlayer {
public:
    CNearestSoundPlayer();

    using SourceSet = std::set<SoundSourcePos, SoundSourceOrder>;

    bool AddSource(int x, int y, int level) { return m_Sources.insert({x, y, level}).second; }
    bool RemoveSource(int x, int y, int level) { return m_Sources.erase({x, y, level}) != 0; }
    bool HasSource(int x, int y, int level) const { return m_Sources.count({x, y, level}) != 0; }
    bool HasSource(const SoundSourcePos& pos) const { return m_Sources.count(pos) != 0; }
    const SourceSet& Sources() const { return m_Sources; }

    BOOL Init(CSoundManager* manager) override;
    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    void Update() override;

    float GetSpeedVolume() const;
    float GetSpeedFrequency() const;
    const CNearestSoundChannel& Channel(int i) const { return m_Channels[i]; }

private:
    void BuildAudibilityList();

    SourceSet m_Sources;
    CNearestSoundChannel m_Channels[NEAREST_CHANNELS];
    std::vector<float> m_Audibility;  // scratch, kept between updates
};
