// Player 2: the running sounds of the trains on the map. Every frame it
// rates how audible each vehicle is (ids 0..59 the train slots, 60..64 the
// map-edge trains), binds the three most audible trains of each of the
// five sound groups to that group's three channels, and lets each channel
// play a start sound followed by its running loop, the loop alone, or a
// braking sound as the train's motion changes (sim/vehicle_queries.h keeps
// the motion record and names the sounds). A train that stays among the
// three loudest of its group keeps its channel and its sound from frame to
// frame. Above a frequency factor of 2.0 the faster twin recording of a
// sound (id + 58) plays at half the factor.
//
// Owned by the sound manager (embedded); main thread only. Nothing outside
// the sound subsystem calls it.
#pragma once

#include <vector>

#include "sim/vehicle_queries.h"
#include "sound/sound_player.h"

constexpr int VEHICLE_SOUND_GROUPS = 5;
constexpr int VEHICLE_GROUP_CHANNELS = 3;
constexpr int VEHICLE_CHANNELS = VEHICLE_SOUND_GROUPS * VEHICLE_GROUP_CHANNELS;

// The sound group of a vehicle's type record (0..4; any other value, and a
// vehicle without a record, counts as 0).
int GetVehicleSoundGroup(const TrainTypeRecord* record);
// How audible a vehicle is: 0 for an id outside 0..64, an inactive vehicle
// or one without a screen rectangle.
float GetEmitterAudibility(int id);

// One channel: the sounds of one bound vehicle in play order (the one
// playing first, then those cued to follow it).
class VehicleSoundChannel {
public:
    VehicleSoundChannel() { m_Sounds.reserve(4); }
    ~VehicleSoundChannel() { StopAll(); }
    VehicleSoundChannel(const VehicleSoundChannel&) = delete;
    VehicleSoundChannel& operator=(const VehicleSoundChannel&) = delete;

    // Owns the channel for the manager at its group and slot, state unset.
    void Setup(CSoundManager* owner, int group, int slot);
    // Stops everything; state unset.
    void Reset();
    // Stops everything and gives up the owner.
    void ReleaseOwner();
    void Update(int vehicle, float volume, float frequencyFactor);
    void Purge();
    void SetVolume(float volume);
    void SetFrequency(float factor);
    void QueueStateSounds();
    void PlaySequence(const std::vector<int32_t>& ids);
    void Trim(bool stopFirst);
    void QueueSound(int id);
    void StopAll();
    void Pause();
    void Resume();
    // State unset and nothing to queue.
    void ClearState() { m_State = VehicleSoundState{}; }

    bool HasOwner() const { return m_pOwner != nullptr; }
    bool IsStateKnown() const;
    const VehicleSoundState& GetState() const { return m_State; }
    const std::vector<CSoundRef>& Sounds() const { return m_Sounds; }
    float GetVolume() const { return m_fVolume; }
    float GetFrequencyFactor() const { return m_fFactor; }
    int GetGroup() const { return m_iGroup; }
    int GetSlot() const { return m_iSlot; }

private:
    CSoundEngine* Engine() const;

    CSoundManager* m_pOwner = nullptr;
    int32_t m_iGroup = -1;
    int32_t m_iSlot = -1;
    VehicleSoundState m_State;
    std::vector<CSoundRef> m_Sounds;
    std::vector<int32_t> m_Ids;  // scratch of QueueStateSounds
    float m_fVolume = 1.0f;
    float m_fFactor = 1.0f;
    int32_t m_bPaused = 0;
};

struct VehicleSoundEmitter {
    int32_t vehicle = 0;
    VehicleSoundChannel* channel = nullptr;  // bound for this frame
    float audibility = 0.0f;

    void Setup(int32_t id)
    {
        vehicle = id;
        channel = nullptr;
        audibility = 0.0f;
    }
    // Binds `c` and answers the channel bound before.
    VehicleSoundChannel* ReplaceChannel(VehicleSoundChannel* c)
    {
        VehicleSoundChannel* old = channel;
        channel = c;
        return old;
    }
    VehicleSoundChannel* TakeChannel() { return ReplaceChannel(nullptr); }
};

class CVehicleSoundPlayer final : public CSoundPlayer {
public:
    CVehicleSoundPlayer();

    BOOL Init(CSoundManager* manager) override;
    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    void Update() override;
    // The per-frame binding of vehicles to channels.
    void AssignChannels();

    float GetSpeedVolume() const;
    float GetSpeedFrequency() const;
    const VehicleSoundEmitter& Emitter(int id) const { return m_Emitters[id]; }
    const VehicleSoundChannel& Channel(int group, int slot) const
    {
        return m_Channels[group * VEHICLE_GROUP_CHANNELS + slot];
    }

private:
    VehicleSoundEmitter m_Emitters[VEHICLE_IDS];
    VehicleSoundChannel m_Channels[VEHICLE_CHANNELS];
};
