// Player 4: the sounds of stations and of trains at stations. The train
// step reports (station, train) events of five sound kinds through the
// train sound hooks; the events of one kind that arrive between two
// updates are gathered into a pending instance, which the next update
// starts (when audible) and moves to the kind's active list. An instance's
// volume follows the most audible of its stations; at most three instances
// of a kind sound at once, a new one displacing the quietest.
//
// Kinds: 0 station of type 3; 1 station of type 0 or 2, or of type 1 with a
// platform of at most 5 cells; 2 station of type 1 with a longer platform;
// 3 train event with the flag set; 4 train event with the flag clear.
//
// Owned by the sound manager (embedded); main thread only.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "sound/grouped_sound_player.h"

constexpr int STATION_SOUND_KINDS = 5;

// The kind of a station's sounds, -1 for an index outside 0..99, without a
// station table, for a record not in use or a type outside 0..3.
int GetStationSoundKind(int station);
// Sound id of a kind at a frequency factor (the second recording from 2.0
// up), -1 for any other kind.
int GetStationKindSoundId(int kind, float frequencyFactor);
// Kind 3 for a set flag, 4 for a clear one.
inline int TrainEventKind(int flag) { return flag ? 3 : 4; }

// (station index, train id)
using StationSoundKey = std::pair<int32_t, int32_t>;

class StationSoundInstance : public CGroupedVoice {
public:
    ~StationSoundInstance() { m_Keys.clear(); }

    // Stops its sound, empties its keys; false for a null owner.
    bool Setup(CSoundManager* owner, int kind);
    bool IsSetUp() const { return m_pOwner != nullptr; }
    bool IsAlive() const { return IsSetUp() && HasKeys(); }
    bool HasKeys() const { return !m_Keys.empty(); }
    bool HasKey(const StationSoundKey& key) const { return m_Keys.count(key) != 0; }
    void AddKey(const StationSoundKey& key) { m_Keys.insert(key); }
    bool EraseKey(const StationSoundKey& key) { return m_Keys.erase(key) != 0; }
    void ClearKeys() { m_Keys.clear(); }
    // The highest audibility of its stations that are in use and not hidden
    // by the view's level cut; 0 without the station table or the views.
    float GetLoudness() const;
    bool Start();
    bool Update(float volumeFactor, float frequencyFactor, bool mayStart);
    // Stops the sound and clears the keys.
    void Reset();

private:
    std::set<StationSoundKey> m_Keys;
};

class CStationSoundPlayer final : public CGroupedSoundPlayer<StationSoundInstance, STATION_SOUND_KINDS> {
public:
    CStationSoundPlayer() : CGroupedSoundPlayer(2) {}

    // The train step's events; 0 when not ready or the indexes are negative.
    BOOL PlayTrainSound(int station, int train, BOOL flag);
    BOOL PlayStationSound(int station, int train);
    BOOL AddKey(int kind, const StationSoundKey& key);
    BOOL RemoveKey(int kind, const StationSoundKey& key);
    // Whether a pair is held by the train kinds or by the station's kind,
    // and its removal from them.
    bool HasTrainKey(int station, int train) const;
    bool HasStationKey(int station, int train) const;
    void RemoveTrainKey(int station, int train);
    void RemoveStationKey(int station, int train);

    void SetVolume(float volume) override;
    void Update() override;

    float GetSpeedVolume() const;
    float GetSpeedFrequency() const;

private:
    bool KindHolds(int kind, const StationSoundKey& key) const;
};
