/*
 * Turns the ranking of vehicles by audibility into running sounds on a small fixed set of
 * channels. Each frame Update first rates every emitter and drives the channels bound in the frame
 * before, then AssignChannels binds anew for the next frame. A channel's Update drops finished
 * sounds, applies volume and frequency, refreshes its motion record and turns it into a list of
 * sound ids. PlaySequence compares that list with m_Sounds and changes only what differs, through
 * Trim and QueueSound. The order of m_Sounds matters throughout: the front sound is heard first
 * and a new one is cued behind the back.
 */
#include "sound/vehicle_sound_player.h"

#include <algorithm>

#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"

namespace {

// The comparisons with this are strict, so a factor of exactly 2.0 still uses the ordinary
// recording.
constexpr float kTwinAbove = 2.0f;

// The fraction is cut off, not rounded: a default of 11025 at factor 1.5 gives 16537.
DWORD FrequencyAt(const CSoundRef& sound, float factor)
{
    return static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(sound)) * factor);
}

// The twins lie 58 above their ordinary recordings, so this range answers to the ids 25 to 80.
bool IsTwinId(int id) { return id >= 83 && id <= 138; }

// Train slots are judged by their own level state; the ids above them have none and are judged by
// the edge line and direction they run on. State 0 counts as visible in both cases.
bool IsVehicleVisible(int id)
{
    if (id < TRAIN_SLOTS)
        return GetTrainLevelState(id) == 0;
    int line, direction;
    GetVehicleEdgeLine(id, &line, &direction);
    return GetEdgeLineLevelState(line, direction) == 0;
}

// One candidate of a group for this frame.
struct Candidate {
    int32_t id;
    // Status class 0 to 2; Louder treats 2 as braking.
    int32_t motion;
    float audibility;
};

// Loudest first; at equal audibility braking trains after the others, and
// within each set the higher id first.
bool Louder(const Candidate& a, const Candidate& b)
{
    if (a.audibility != b.audibility)
        return a.audibility > b.audibility;
    const bool brakingA = a.motion == 2, brakingB = b.motion == 2;
    if (brakingA != brakingB)
        return brakingB;
    return a.id > b.id;
}

}  // namespace

int GetVehicleSoundGroup(const TrainTypeRecord* record)
{
    if (!record)
        return 0;
    const int group = record->m_iSoundSet;
    return group >= 0 && group < VEHICLE_SOUND_GROUPS ? group : 0;
}

float GetEmitterAudibility(int id)
{
    if (id < 0 || id >= VEHICLE_IDS || !IsVehicleActive(id))
        return 0.0f;
    RECT rect;
    if (!GetVehicleScreenRect(id, &rect))
        return 0.0f;
    return GetAudibility(&rect, nullptr, nullptr);
}

// ---- Channel ---------------------------------------------------------------------------------------------

CSoundEngine* VehicleSoundChannel::Engine() const { return m_pOwner ? &m_pOwner->m_Engine : nullptr; }

void VehicleSoundChannel::Setup(CSoundManager* owner, int group, int slot)
{
    // This must come before the owner changes, because StopAll reaches the engine through the old
    // owner.
    if (m_pOwner)
        StopAll();
    ClearState();
    m_iGroup = group;
    m_iSlot = slot;
    m_fVolume = 1.0f;
    m_fFactor = 1.0f;
    m_bPaused = 0;
    m_pOwner = owner;
}

void VehicleSoundChannel::Reset()
{
    StopAll();
    ClearState();
}

void VehicleSoundChannel::ReleaseOwner()
{
    // The stop needs the engine, which is gone once the owner is null.
    StopAll();
    m_pOwner = nullptr;
}

// A single field still at -1 makes the whole record unknown; CVehicleSoundPlayer::Update then
// silences the channel while nothing may start.
bool VehicleSoundChannel::IsStateKnown() const
{
    return m_State.m_iState != -1 && m_State.m_iDirection != -1 && m_State.m_iClockClass != -1 &&
           m_State.m_iCue != -1;
}

// Purging first means that volume and frequency go only to sounds still playing, and that the
// queueing step compares against a current list. A paused channel still takes volume and
// frequency, but its motion record stands still until it resumes.
void VehicleSoundChannel::Update(int vehicle, float volume, float frequencyFactor)
{
    Purge();
    SetVolume(volume);
    SetFrequency(frequencyFactor);
    if (!m_bPaused) {
        RefreshVehicleSoundState(vehicle, &m_State);
        QueueStateSounds();
    }
}

void VehicleSoundChannel::Purge()
{
    // Compacts the list in place and keeps its order, which Trim and QueueSound rely on for the
    // front and back sounds.
    size_t kept = 0;
    for (size_t i = 0; i < m_Sounds.size(); ++i) {
        if (IsSoundPlaying(Engine(), m_Sounds[i]))
            m_Sounds[kept++] = m_Sounds[i];
        else
            StopSound(Engine(), m_Sounds[i], -1);
    }
    m_Sounds.resize(kept);
}

void VehicleSoundChannel::SetVolume(float volume)
{
    const float v = ClampUnit(volume);
    // Update calls this every frame, so an unchanged volume sends no new ramp to the sounds.
    if (v == m_fVolume)
        return;
    for (const CSoundRef& s : m_Sounds)
        SetSoundVolume(Engine(), s, v, 50);
    m_fVolume = v;
}

void VehicleSoundChannel::SetFrequency(float factor)
{
    // The upper limit fits the twins: at 4.0 a twin plays at 2.0, the same ceiling the ordinary
    // recordings have.
    const float d = std::clamp(factor, 0.5f, 4.0f);
    if (d == m_fFactor)
        return;
    const float old = m_fFactor;
    // Stored before the branches below, since QueueSound reads it when a twin is queued.
    m_fFactor = d;
    if (m_Sounds.empty())
        return;
    // Going from 1.8 to 2.4 crosses the threshold, going from 2.4 to 3.0 does not. Only a loop
    // that is not yet ending is exchanged for its twin; a sound without a twin falls through and
    // is merely retuned.
    const bool crossed = (old > kTwinAbove) != (d > kTwinAbove);
    const CSoundRef& last = m_Sounds.back();
    if (crossed && IsSoundLooping(Engine(), last) && !IsSoundEnding(Engine(), last)) {
        const int id = GetSoundId(last);
        // Worked out before Trim, which shrinks the list that `last` refers into.
        const int twin = d > kTwinAbove ? MapIdToUpperRange(id) : MapIdToLowerRange(id);
        if (twin != -1) {
            Trim(true);
            QueueSound(twin);
            return;
        }
    }
    // Twins run at half the factor but not below 0.5, the others at the factor but not above 2.0.
    // At 3.0 a twin gets 1.5 and an ordinary sound 2.0; at 0.8 they get 0.5 and 0.8.
    for (const CSoundRef& s : m_Sounds)
        SetSoundFrequency(s, FrequencyAt(s, IsTwinId(GetSoundId(s)) ? std::max(0.5f, d * 0.5f) : std::min(d, 2.0f)),
                          0);
}

void VehicleSoundChannel::QueueStateSounds()
{
    m_Ids.clear();
    if (!QueueVehicleSounds(&m_State, m_iGroup, m_iSlot, &m_Ids)) {
        Trim(true);  // standing (or unknown): everything fades out
        return;
    }
    if (!m_Ids.empty())
        PlaySequence(m_Ids);
}

void VehicleSoundChannel::PlaySequence(const std::vector<int32_t>& ids)
{
    if (ids.empty())
        return;
    // Already the list: nothing to do.
    if (m_Sounds.size() == ids.size()) {
        bool same = true;
        // A loop that is already ending does not count as a match, so that it is replaced; a
        // one-shot sound may be ending and still match.
        for (size_t i = ids.size(); same && i-- > 0;) {
            const CSoundRef& s = m_Sounds[i];
            same = GetSoundId(s) == ids[i] && !(IsSoundLooping(Engine(), s) && IsSoundEnding(Engine(), s));
        }
        if (same)
            return;
    }
    // When the right sound is already in front it plays on, and only its followers are exchanged:
    // with 5, 7 listed and 5, 6 wanted, 7 is stopped and 6 is queued behind 5.
    size_t first = 0;
    if (!m_Sounds.empty() && GetSoundId(m_Sounds.front()) == ids[0] && !IsSoundEnding(Engine(), m_Sounds.front())) {
        Trim(false);
        first = 1;
    } else {
        Trim(true);
    }
    for (size_t i = first; i < ids.size(); ++i)
        QueueSound(ids[i]);
}

// Cuts the list down to its front sound. With `stopFirst` a front sound still waiting on a cue is
// removed at once and a loop is told to end but stays listed, while a one-shot sound already
// playing is left to run out so that the next can be cued to its end.
void VehicleSoundChannel::Trim(bool stopFirst)
{
    if (m_Sounds.empty())
        return;
    for (size_t i = 1; i < m_Sounds.size(); ++i)
        if (!IsSoundEnding(Engine(), m_Sounds[i]))
            StopSound(Engine(), m_Sounds[i], -1);
    m_Sounds.resize(1);
    if (!stopFirst)
        return;
    // A copy, because clearing the list below would destroy the element a reference points to.
    const CSoundRef first = m_Sounds.front();
    if (IsSoundCued(first)) {
        StopSound(Engine(), first, -1);
        m_Sounds.clear();
    } else if (IsSoundLooping(Engine(), first) && !IsSoundEnding(Engine(), first)) {
        StopSound(Engine(), first, -1);  // it leaves the list at a later purge
    }
}

// Adds a sound at the back of the list, or leaves the list as it was when the sound cannot be
// loaded, cued or started.
void VehicleSoundChannel::QueueSound(int id)
{
    float f = m_fFactor;
    if (f > kTwinAbove) {
        // At a factor of 3.0 the twin plays at 1.5; a sound without a twin is held at 2.0.
        const int twin = MapIdToUpperRange(id);
        if (twin != -1) {
            id = twin;
            f *= 0.5f;
        } else {
            f = 2.0f;
        }
    }
    CSoundRef sound;
    LoadSound(Engine(), id, sound);
    if (sound.IsEmpty())
        return;
    // A loop has no end to cue against, so behind a loop, as on an empty list, the sound starts at
    // once.
    if (!m_Sounds.empty() && !IsSoundLooping(Engine(), m_Sounds.back())) {
        // Starts 2000 x f bytes of sound data before the last one ends.
        CSoundCueHolder cue(CreateByteCue(m_Sounds.back(), CUE_MODE_BEFORE_END, static_cast<int32_t>(f * -2000.0),
                                          m_fVolume, FrequencyAt(sound, f), -1));
        if (AttachSoundCue(cue, sound))
            m_Sounds.push_back(sound);
        return;
    }
    if (StartSound(Engine(), sound, m_fVolume, FrequencyAt(sound, f), -1))
        m_Sounds.push_back(sound);
}

void VehicleSoundChannel::StopAll()
{
    // Sounds already ending keep the stop they were given; the channel forgets them all the same.
    for (const CSoundRef& s : m_Sounds)
        if (!IsSoundEnding(Engine(), s))
            StopSound(Engine(), s, -1);
    m_Sounds.clear();
}

void VehicleSoundChannel::Pause()
{
    if (m_bPaused)
        return;
    for (const CSoundRef& s : m_Sounds)
        PauseSound(Engine(), s, 50);
    m_bPaused = 1;
}

void VehicleSoundChannel::Resume()
{
    if (!m_bPaused)
        return;
    for (const CSoundRef& s : m_Sounds)
        ResumeSound(s, 50);
    m_bPaused = 0;
}

// ---- Player ----------------------------------------------------------------------------------------------

CVehicleSoundPlayer::CVehicleSoundPlayer()
{
    for (int id = 0; id < VEHICLE_IDS; ++id)
        m_Emitters[id].Setup(id);
}

BOOL CVehicleSoundPlayer::Init(CSoundManager* manager)
{
    if (IsReady())
        return TRUE;
    if (!manager)
        return FALSE;
    // Channels lie group by group: index 7 is slot 1 of group 2. AssignChannels computes the same
    // index backwards.
    for (int i = 0; i < VEHICLE_CHANNELS; ++i)
        m_Channels[i].Setup(manager, i / VEHICLE_GROUP_CHANNELS, i % VEHICLE_GROUP_CHANNELS);
    m_fVolume = 1.0f;
    m_bPaused = 0;
    m_bEnabled = 1;
    m_pManager = manager;
    return TRUE;
}

void CVehicleSoundPlayer::StopAll()
{
    for (VehicleSoundChannel& c : m_Channels)
        c.Reset();
}

void CVehicleSoundPlayer::Pause()
{
    if (!IsReady() || m_bPaused)
        return;
    for (VehicleSoundChannel& c : m_Channels)
        c.Pause();
    m_bPaused = 1;
}

void CVehicleSoundPlayer::Resume()
{
    if (!IsReady() || !m_bPaused)
        return;
    for (VehicleSoundChannel& c : m_Channels)
        c.Resume();
    m_bPaused = 0;
}

void CVehicleSoundPlayer::SetVolume(float volume) { m_fVolume = ClampUnit(volume); }

// The leading :: reaches the free function; without it the name would find this member.
float CVehicleSoundPlayer::GetSpeedVolume() const { return ::GetSpeedVolume(1, 0); }

float CVehicleSoundPlayer::GetSpeedFrequency() const { return ::GetSpeedFrequency(1, 1, 1); }

void CVehicleSoundPlayer::Update()
{
    if (!IsReady())
        return;
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_VEHICLE));
    const float frequencyFactor = SpeedFrequency(1, 1);
    const float volumeFactor = SpeedVolume(0) * m_fVolume;
    const bool mayStart = MayStart();
    for (VehicleSoundEmitter& e : m_Emitters) {
        // Rated even without a channel, because AssignChannels ranks all vehicles by this value.
        e.audibility = GetEmitterAudibility(e.vehicle);
        VehicleSoundChannel* c = e.channel;
        if (!c)
            continue;
        // While nothing may start, a channel that is still audible runs on untouched, without new
        // volume or state; the others are silenced and cleared.
        if (!mayStart) {
            const bool keep =
                c->IsStateKnown() && IsVehicleActive(e.vehicle) && e.audibility > 0.0f && volumeFactor > 0.0f;
            if (!keep) {
                c->StopAll();
                c->ClearState();
            }
            continue;
        }
        c->Update(e.vehicle, e.audibility * ZoomVolume() * volumeFactor, frequencyFactor);
    }
    AssignChannels();
}

void CVehicleSoundPlayer::AssignChannels()
{
    int remembered[VEHICLE_IDS];
    Candidate lists[VEHICLE_SOUND_GROUPS][VEHICLE_IDS];
    int counts[VEHICLE_SOUND_GROUPS] = {};
    for (VehicleSoundEmitter& e : m_Emitters) {
        // Every binding is undone first and only the slot number is kept, so a vehicle that falls
        // out of the ranking ends the frame without a channel.
        const VehicleSoundChannel* had = e.TakeChannel();
        remembered[e.vehicle] = had ? had->GetSlot() : -1;
        if (!IsVehicleActive(e.vehicle))
            continue;
        const int motion = GetVehicleStatusClass(e.vehicle);
        if (motion < 0 || motion > 2 || !IsVehicleVisible(e.vehicle))
            continue;
        const TrainTypeRecord* record = GetVehicleTypeRecord(e.vehicle);
        if (!record)
            continue;
        const int group = GetVehicleSoundGroup(record);
        lists[group][counts[group]++] = {e.vehicle, motion, e.audibility};
    }
    for (int g = 0; g < VEHICLE_SOUND_GROUPS; ++g) {
        Candidate* list = lists[g];
        // A stable insertion sort: the lists are short and nothing allocates.
        for (int i = 1; i < counts[g]; ++i) {
            const Candidate c = list[i];
            int j = i;
            for (; j > 0 && Louder(c, list[j - 1]); --j)
                list[j] = list[j - 1];
            list[j] = c;
        }
        const int n = std::min(counts[g], VEHICLE_GROUP_CHANNELS);
        bool taken[VEHICLE_GROUP_CHANNELS] = {};
        bool placed[VEHICLE_GROUP_CHANNELS] = {};
        // Vehicles that had a channel keep its slot.
        for (int i = 0; i < n; ++i) {
            // Keeping the slot lets the sound carry on, whatever the vehicle's rank among the
            // three is now.
            const int slot = remembered[list[i].id];
            if (slot < 0 || taken[slot])
                continue;
            taken[slot] = placed[i] = true;
            m_Emitters[list[i].id].ReplaceChannel(&m_Channels[g * VEHICLE_GROUP_CHANNELS + slot]);
        }
        // The others take the free slots in order.
        int lastFilled = 0;
        int next = 0;
        for (int i = 0; i < n; ++i) {
            if (placed[i])
                continue;
            // There are never more vehicles to place than slots, so a free one is always found. If
            // the second of three kept slot 0, the first takes slot 1 and the third slot 2.
            while (taken[next])
                ++next;
            m_Emitters[list[i].id].ReplaceChannel(&m_Channels[g * VEHICLE_GROUP_CHANNELS + next]);
            lastFilled = next++;
        }
        // From the last slot given in the second pass on, every slot not
        // kept from the last frame starts cleared.
        for (int slot = lastFilled; slot < VEHICLE_GROUP_CHANNELS; ++slot) {
            if (taken[slot])
                continue;
            VehicleSoundChannel& c = m_Channels[g * VEHICLE_GROUP_CHANNELS + slot];
            c.StopAll();
            c.ClearState();
        }
    }
}
