/*
 * Plays the train track, weather and horn sounds and drives all six ambient parts. Each update the
 * player decides once whether sounds may start and passes the answer to the parts. A part derives
 * its volume from audibility or weather onset times BaseVolume and its pitch from Factor, then
 * compares both with the values stored last time, so that the engine is called only on a change.
 * The owner set in Setup supplies the engine and the speed and zoom values; without it nothing can
 * start.
 */
#include "sound/ambient_sound_player.h"

#include <new>

#include "core/game_clock.h"
#include "mapview/sky_weather.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/vehicle_queries.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"

namespace {

constexpr int kTrackRecordingIds[2] = {70, 128};
constexpr int kRainKind = 2;
constexpr uint32_t kOnsetFull = 10000;
constexpr uint32_t kConfirmMs = 4000;
constexpr uint32_t kHornWaitMs = 10000;

DWORD FrequencyAt(const CSoundRef& sound, float factor)
{
    // A sound with a default of 22050 Hz and a factor of 1.5 plays at 33075 Hz.
    return static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(sound)) * factor);
}

// From a factor of 2 on the second recording takes over.
int RecordingOf(float factor) { return factor < 2.0f ? 0 : 1; }

// The second recording runs at half the factor, so a factor of 3 plays it at 1.5 times its default
// frequency.
float PlayedFactor(float factor) { return factor < 2.0f ? factor : factor * 0.5f; }

// The pairs of head states that sound a horn.
bool SoundsHorn(int before, int now)
{
    // Of the changes between states 0, 1 and 2 only 1 to 0 is silent. No pair contains -1, so a
    // vehicle that appears or disappears sounds no horn.
    return (before == 0 && (now == 1 || now == 2)) || (before == 1 && now == 2) || (before == 2 && (now == 0 || now == 1));
}

}  // namespace

int GetWeatherSoundId(int weatherKind) { return weatherKind == kRainKind ? 142 : -1; }

int GetHornSoundId(int kind) { return kind >= 0 && kind < AMBIENT_HORN_KINDS ? 71 + kind : -1; }

bool TakeHourChange(int32_t* lastHour, int hour)
{
    // Reading the change also uses it up: a second call in the same hour returns false, so each
    // user needs an hour store of its own.
    const bool changed = hour != *lastHour;
    *lastHour = hour;
    return changed;
}

// ---- Shared of the parts ---------------------------------------------------------------------------------

void CAmbientPart::Reset()
{
    // Setup only forgets the sound references, so the sounds must be stopped before it.
    StopAll();
    Setup(m_pOwner);
}

void CAmbientPart::StopAndRelease()
{
    // Stopping needs the engine, which is reached through the owner; clearing the owner first
    // would leave the sounds running.
    StopAll();
    m_pOwner = nullptr;
}

float CAmbientPart::GetSpeedVolume() const { return ::GetSpeedVolume(1, 1); }

float CAmbientPart::GetSpeedFrequency() const { return ::GetSpeedFrequency(1, 1, 0); }

CSoundEngine* CAmbientPart::Engine() const { return m_pOwner ? &m_pOwner->m_Engine : nullptr; }

float CAmbientPart::BaseVolume() const
{
    // Without an owner only the gain set by the player remains.
    return (m_pOwner ? m_pOwner->m_fSpeedVolume[1] * m_pOwner->m_fZoomVolume : 1.0f) * m_fGain;
}

float CAmbientPart::Factor(int row, int column) const
{
    return m_pOwner ? m_pOwner->m_fSpeedFrequency[row][column] : 1.0f;
}

bool CAmbientPart::Start(CSoundRef& handle, int id, float volume, float factor)
{
    if (!m_pOwner)
        return false;
    // A filled handle is reused without loading. One loaded here stays filled even if the start
    // fails, so a caller that passes its stored handle need not load again.
    if (handle.IsEmpty())
        LoadSound(Engine(), id, handle);
    if (handle.IsEmpty())
        return false;
    return StartSound(Engine(), handle, volume, FrequencyAt(handle, factor), -1);
}

void CAmbientPart::Follow(const CSoundRef& sound, float volume, float oldVolume, float factor, float oldFactor,
                          DWORD rampMs)
{
    // Exact comparison is enough because the old value is a stored copy of an earlier result. The
    // caller has to store the new values afterwards, or the same change is sent again.
    if (volume != oldVolume)
        SetSoundVolume(Engine(), sound, volume, rampMs);
    if (factor != oldFactor)
        SetSoundFrequency(sound, FrequencyAt(sound, factor), 0);
}

void CAmbientPart::FollowWhilePlaying(CSoundRef& sound, float volume, float* storedVolume, float factor,
                                      float* storedFactor)
{
    // A sound that has ended loses its reference first, so that Follow does not act on it.
    if (!sound.IsEmpty() && !IsSoundPlaying(Engine(), sound))
        sound = CSoundRef();
    if (!sound.IsEmpty())
        Follow(sound, volume, *storedVolume, factor, *storedFactor, 200);
    *storedVolume = volume;
    *storedFactor = factor;
}

void CAmbientPart::Drop(CSoundRef& handle, int32_t fadeMs)
{
    if (m_pOwner && !handle.IsEmpty())
        StopSound(Engine(), handle, fadeMs);
    // Cleared even without an owner, so the slot counts as empty in every case.
    handle = CSoundRef();
}

// ---- Train track -----------------------------------------------------------------------------------------

CTrainTrackSound::~CTrainTrackSound()
{
    for (CSoundRef& r : m_Recording)
        Drop(r, -1);
}

bool CTrainTrackSound::Setup(CSoundManager* owner)
{
    m_pOwner = owner;
    m_fGain = 1.0f;
    for (CSoundRef& r : m_Recording)
        r = CSoundRef();
    m_fVolume = 0.0f;
    m_fFactor = 1.0f;
    return true;
}

float CTrainTrackSound::GetSpeedFrequency() const { return ::GetSpeedFrequency(1, 1, 1); }

float CTrainTrackSound::FindLoudestTrain()
{
    float loudest = 0.0f;
    // One train at full audibility is enough, so the search ends there.
    for (int slot = 0; slot < TRAIN_SLOTS && loudest < 1.0f; ++slot) {
        // Only trains in use, not in status class 3, on track kind class 1 and with level state 0
        // are heard.
        if (!IsTrainInUse(slot) || GetTrainStatusClass(slot) == 3 || GetTrainTrackKindClass(slot) != 1 ||
            GetVehicleLevelState(slot) != 0)
            continue;
        RECT rect;
        // A train without a screen rectangle counts as silent.
        const float a = GetTrainScreenRect(slot, &rect) ? GetAudibility(&rect, nullptr, nullptr) : 0.0f;
        if (a > loudest)
            loudest = a;
    }
    return loudest;
}

void CTrainTrackSound::Update(bool mayStart)
{
    const float loudest = FindLoudestTrain();
    if (!mayStart) {
        // Recordings are stopped only when no train is audible or the gain is 0. Their handles
        // stay filled for the next start.
        if (loudest <= 0.0f || m_fGain <= 0.0f)
            for (const CSoundRef& r : m_Recording)
                if (!r.IsEmpty())
                    StopSound(Engine(), r, 0);
        m_fVolume = loudest * BaseVolume();
        m_fFactor = Factor(1, 1);
        return;
    }
    // Both recordings are loaded ahead, so a change of speed can switch between them without a
    // load.
    for (int i = 0; i < 2; ++i)
        if (m_Recording[i].IsEmpty())
            LoadSound(Engine(), kTrackRecordingIds[i], m_Recording[i]);
    // No field names the current recording; it follows from the factor of the previous update, and
    // Pause derives it in the same way.
    const int held = RecordingOf(m_fFactor);
    if (!IsSoundPlaying(Engine(), m_Recording[held])) {
        // Starts silent with a stored volume of 0, so the comparison below sees a difference and
        // ramps the sound up over 200 ms.
        m_fVolume = 0.0f;
        if (!Start(m_Recording[held], kTrackRecordingIds[held], 0.0f, PlayedFactor(m_fFactor)))
            return;
    }
    const float volume = loudest * BaseVolume();
    const float factor = Factor(1, 1);
    const int wanted = RecordingOf(factor);
    if (held != wanted) {
        // A cross-fade; the old recording runs on silently.
        SetSoundVolume(Engine(), m_Recording[held], 0.0f, 200);
        // If the wanted recording is not running yet, the next update finds it as the held one and
        // starts it.
        SetSoundVolume(Engine(), m_Recording[wanted], volume, 200);
        SetSoundFrequency(m_Recording[wanted], FrequencyAt(m_Recording[wanted], PlayedFactor(factor)), 0);
    } else {
        if (volume != m_fVolume)
            SetSoundVolume(Engine(), m_Recording[held], volume, 200);
        if (factor != m_fFactor)
            SetSoundFrequency(m_Recording[held], FrequencyAt(m_Recording[held], PlayedFactor(factor)), 0);
    }
    m_fVolume = volume;
    m_fFactor = factor;
}

void CTrainTrackSound::StopAll()
{
    // Unlike Drop, this keeps the handles, so the recordings stay loaded.
    for (const CSoundRef& r : m_Recording)
        if (m_pOwner && !r.IsEmpty())
            StopSound(Engine(), r, -1);
}

void CTrainTrackSound::Pause(bool all)
{
    // Without `all` only the recording chosen by the last factor is paused.
    for (int i = 0; i < 2; ++i)
        if ((all || i == RecordingOf(m_fFactor)) && !m_Recording[i].IsEmpty())
            PauseSound(Engine(), m_Recording[i], 50);
}

void CTrainTrackSound::Resume()
{
    for (const CSoundRef& r : m_Recording)
        if (!r.IsEmpty())
            ResumeSound(r, 50);
}

// ---- Weather ---------------------------------------------------------------------------------------------

float WeatherOnsetGain(uint32_t level)
{
    const float l = static_cast<float>(level);
    // The gain rises to 1 up to level 3000, holds until 7000 and falls to 0.3 at 10000. New
    // weather is thus prominent at first and then recedes; level 8500 lies midway in the fall.
    if (level >= kOnsetFull)
        return 0.3f;
    if (level >= 7000)
        return 0.3f + 0.7f * SineRamp(10000.0f, 7000.0f, l);
    if (level >= 3000)
        return 1.0f;
    return SineRamp(0.0f, 3000.0f, l);
}

bool CWeatherSound::Setup(CSoundManager* owner)
{
    m_pOwner = owner;
    m_fGain = 1.0f;
    m_Sound = CSoundRef();
    // Equal values mean that no change is waiting to be confirmed.
    m_iCurrent = m_iCandidate = -1;
    m_nConfirmMs = 0;
    m_fVolume = 0.0f;
    m_fFactor = 1.0f;
    m_nOnset = 0;
    return true;
}

bool CWeatherSound::Confirm(bool mayStart)
{
    // The frame time, up to five times faster at high game speed.
    const uint32_t step = static_cast<uint32_t>(
        (1.0f + 4.0f * LinearRamp(1800.0f, 48600.0f, static_cast<float>(g_iGameSpeed))) * static_cast<float>(g_iFrameMs));
    // The current kind is what sounds, the candidate what was last seen. The result is true when
    // the current kind was set anew and the sound has to be exchanged.
    const int weather = GetWeatherKind();
    if (m_iCurrent != m_iCandidate) {
        // The weather turned again before the candidate was confirmed. Both are cleared, and the
        // next update takes up the new kind as candidate.
        if (m_iCandidate != weather) {
            m_iCurrent = m_iCandidate = -1;
            m_nConfirmMs = 0;
            m_nOnset = 0;
            return true;
        }
        // While sounds may not start, the change is taken at once with the onset complete, so the
        // weather later comes in at its quiet level.
        if (!mayStart) {
            m_iCurrent = m_iCandidate;
            m_nOnset = kOnsetFull;
            return true;
        }
        m_nConfirmMs += step;
        // At normal speed the weather must last over 4 seconds. At game speed 48600 a 20 ms frame
        // counts as 100, so 41 frames are enough.
        if (m_nConfirmMs > kConfirmMs) {
            m_iCurrent = m_iCandidate;
            m_nOnset = 0;
            return true;
        }
        return false;
    }
    if (m_iCandidate != weather) {
        // The old sound goes on while the new kind waits for confirmation.
        m_iCandidate = weather;
        m_nConfirmMs = 0;
        return false;
    }
    // The onset advances only while no change is pending, and it stops at its full value.
    if (m_nOnset < kOnsetFull)
        m_nOnset = mayStart ? std::min(kOnsetFull, m_nOnset + step) : kOnsetFull;
    return false;
}

void CWeatherSound::StartCurrent()
{
    const int id = GetWeatherSoundId(m_iCurrent);
    // Weather without a sound leaves the reference empty, so Update asks again each time and ends
    // here without loading anything.
    if (id < 0)
        return;
    CSoundRef handle;
    if (Start(handle, id, m_fVolume, m_fFactor))
        m_Sound = handle;
}

void CWeatherSound::Update(bool mayStart)
{
    const bool changed = Confirm(mayStart);
    const float volume = WeatherOnsetGain(m_nOnset) * BaseVolume();
    const float factor = Factor(0, 1);
    if (!m_Sound.IsEmpty())
        Follow(m_Sound, volume, m_fVolume, factor, m_fFactor, 100);
    // Stored before any start, because StartCurrent begins with these values.
    m_fVolume = volume;
    m_fFactor = factor;
    if (changed) {
        Drop(m_Sound, mayStart ? 1000 : 0);
        if (mayStart)
            StartCurrent();
    } else if (mayStart && m_Sound.IsEmpty()) {
        // Catches up on a start that failed or was not allowed when the weather changed.
        StartCurrent();
    }
}

// ---- Train horns -----------------------------------------------------------------------------------------

int GetVehicleHeadState(int id)
{
    if (!IsVehicleActive(id))
        return -1;
    return id < TRAIN_SLOTS ? GetTrainHeadLevelState(id) : 0;
}

int GetVehicleHornKind(int id)
{
    const TrainTypeRecord* r = GetVehicleTypeRecord(id);
    if (!r)
        return -1;
    const int kind = r->m_iHornType;
    // An unknown horn type falls back to kind 0, while a missing type record gives -1 and no horn.
    // A kind of 0 or more is therefore a valid index for the queues and voices.
    return kind >= 0 && kind < AMBIENT_HORN_KINDS ? kind : 0;
}

// Within a destructor the call goes to this class's own StopAll.
CTrainHornSound::~CTrainHornSound() { StopAll(); }

bool CTrainHornSound::Setup(CSoundManager* owner)
{
    // A failed allocation returns null instead of throwing. The owner is then not set, so a later
    // Init tries this part again.
    m_pHeadStates.reset(new (std::nothrow) int32_t[VEHICLE_IDS]);
    if (!m_pHeadStates)
        return false;
    // No change from -1 sounds a horn, so vehicles already on the map stay quiet at the first
    // update.
    for (int i = 0; i < VEHICLE_IDS; ++i)
        m_pHeadStates[i] = -1;
    for (Voice& v : m_Horns)
        v = Voice{};
    for (int32_t& n : m_QueueCount)
        n = 0;
    m_pOwner = owner;
    m_fGain = 1.0f;
    return true;
}

void CTrainHornSound::Update(bool mayStart)
{
    // Running horns go first; one started by the triggers already has its values for this update.
    UpdateVoices(mayStart);
    UpdateTriggers(mayStart);
}

void CTrainHornSound::StopAll()
{
    for (Voice& v : m_Horns)
        if (m_pOwner && !v.sound.IsEmpty())
            StopSound(Engine(), v.sound, -1);
}

void CTrainHornSound::UpdateVoices(bool mayStart)
{
    const float factor = Factor(0, 1);
    for (Voice& v : m_Horns) {
        // A horn that is ending is left alone, so a new volume does not disturb its end.
        if (v.sound.IsEmpty() || IsSoundEnding(Engine(), v.sound))
            continue;
        // The rectangle is the one stored when the horn started, so the sound stays at that place
        // and does not follow the train.
        const float volume = GetAudibility(&v.rect, nullptr, nullptr) * BaseVolume();
        if (!mayStart && volume <= 0.0f) {
            StopSound(Engine(), v.sound, 0);
            continue;
        }
        Follow(v.sound, volume, v.volume, factor, v.factor, 50);
        v.volume = volume;
        v.factor = factor;
    }
}

void CTrainHornSound::UpdateTriggers(bool mayStart)
{
    if (!m_pHeadStates)
        return;
    if (!mayStart) {
        // States are still recorded while horns are barred. Otherwise all changes missed meanwhile
        // would count at once when starting is allowed again.
        for (int id = 0; id < VEHICLE_IDS; ++id)
            m_pHeadStates[id] = GetVehicleHeadState(id);
        return;
    }
    // Queues last for one update only; a change that finds its horn kind waiting or playing is not
    // made up for later.
    for (int32_t& n : m_QueueCount)
        n = 0;
    for (int id = 0; id < VEHICLE_IDS; ++id) {
        const int now = GetVehicleHeadState(id);
        if (SoundsHorn(m_pHeadStates[id], now)) {
            const int kind = GetVehicleHornKind(id);
            // An id enters at most one queue per update, so no queue can exceed VEHICLE_IDS
            // entries.
            if (kind >= 0)
                m_Queue[kind][m_QueueCount[kind]++] = id;
        }
        m_pHeadStates[id] = now;
    }
    for (int kind = 0; kind < AMBIENT_HORN_KINDS; ++kind) {
        Voice& v = m_Horns[kind];
        // Ten seconds of frame time must pass between two horns of the same kind. The update that
        // completes the wait still sounds nothing.
        if (v.waitMs < kHornWaitMs) {
            v.waitMs += static_cast<uint32_t>(g_iFrameMs);
            continue;
        }
        if (IsSoundPlaying(Engine(), v.sound))
            continue;
        float loudest = 0.0f;
        RECT where{};
        for (int i = 0; i < m_QueueCount[kind]; ++i) {
            const int id = m_Queue[kind][i];
            if (!IsVehicleActive(id))
                continue;
            RECT rect;
            bool found;
            if (id < TRAIN_SLOTS) {
                found = GetTrainScreenRect(id, &rect) != 0;
            } else {
                int line, direction;
                GetVehicleEdgeLine(id, &line, &direction);
                found = GetEdgeTrainScreenRect(line, direction, &rect) != 0;
            }
            const float a = found ? GetAudibility(&rect, nullptr, nullptr) : 0.0f;
            // One horn per kind sounds, from the place of its most audible vehicle.
            if (a > loudest) {
                loudest = a;
                where = rect;
            }
        }
        // Vehicles at half audibility or less sound no horn, and the wait is not restarted for
        // them.
        if (loudest <= 0.5f)
            continue;
        v.rect = where;
        v.waitMs = 0;
        v.volume = loudest * BaseVolume();
        v.factor = Factor(0, 1);
        // The voice keeps its handle, so each kind is loaded once and then reused. The wait has
        // restarted even if this start fails.
        Start(v.sound, GetHornSoundId(kind), v.volume, v.factor);
    }
}

// ---- Player ----------------------------------------------------------------------------------------------

BOOL CAmbientSoundPlayer::Init(CSoundManager* manager)
{
    if (IsReady())
        return TRUE;
    if (!manager)
        return FALSE;
    // Parts that already have an owner are skipped, so a repeated Init after a failure does not
    // reset them.
    if (!m_TrainTrack.HasOwner())
        m_TrainTrack.Setup(manager);
    if (!m_Weather.HasOwner())
        m_Weather.Setup(manager);
    if (!m_School.HasOwner())
        m_School.Setup(manager);
    if (!m_City.HasOwner())
        m_City.Setup(manager);
    if (!m_Stadium.HasOwner())
        m_Stadium.Setup(manager);
    // Only this part's Setup result is checked, since it is the one that allocates memory.
    if (!m_Horns.HasOwner() && !m_Horns.Setup(manager))
        return FALSE;
    m_fVolume = 1.0f;
    m_bPaused = 0;
    m_bEnabled = 1;
    // Set last, after every step that can fail.
    m_pManager = manager;
    return TRUE;
}

void CAmbientSoundPlayer::StopAll()
{
    if (!IsReady())
        return;
    m_TrainTrack.StopAll();
    m_Weather.StopAll();
    m_School.StopAll();
    m_City.StopAll();
    m_Stadium.StopAll();
    m_Horns.StopAll();
}

void CAmbientSoundPlayer::Pause()
{
    if (!IsReady() || m_bPaused)
        return;
    // The silent recording of a cross-fade is not paused, only the current one.
    m_TrainTrack.Pause(false);
    for (const CSoundRef* s : {&m_Weather.GetSound(), &m_School.GetSound(), &m_Stadium.GetSound()})
        if (!s->IsEmpty())
            PauseSound(Engine(), *s, 50);
    m_City.Pause();
    for (const auto& h : m_Horns.m_Horns)
        if (!h.sound.IsEmpty())
            PauseSound(Engine(), h.sound, 50);
    m_bPaused = 1;
}

void CAmbientSoundPlayer::Resume()
{
    if (!IsReady() || !m_bPaused)
        return;
    m_TrainTrack.Resume();
    for (const CSoundRef* s : {&m_Weather.GetSound(), &m_School.GetSound(), &m_Stadium.GetSound()})
        if (!s->IsEmpty())
            ResumeSound(*s, 50);
    m_City.Resume();
    for (const auto& h : m_Horns.m_Horns)
        if (!h.sound.IsEmpty())
            ResumeSound(h.sound, 50);
    m_bPaused = 0;
}

void CAmbientSoundPlayer::SetVolume(float volume)
{
    if (!IsReady())
        return;
    // The gain is only stored here; it reaches running sounds when the next Update computes their
    // volumes.
    m_fVolume = ClampUnit(volume);
    for (CAmbientPart* part : std::initializer_list<CAmbientPart*>{&m_TrainTrack, &m_Weather, &m_School, &m_City,
                                                                   &m_Stadium, &m_Horns})
        part->SetGain(m_fVolume);
}

void CAmbientSoundPlayer::Update()
{
    if (!IsReady())
        return;
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_AMBIENT));
    // Asked once, so all parts act on the same answer. They are updated even when it is false,
    // because they then have to follow or stop running sounds and keep their stored states
    // current.
    const bool mayStart = MayStart();
    if (m_TrainTrack.HasOwner())
        m_TrainTrack.Update(mayStart);
    if (m_Weather.HasOwner())
        m_Weather.Update(mayStart);
    if (m_School.HasOwner())
        m_School.Update(mayStart);
    if (m_City.HasOwner())
        m_City.Update(mayStart);
    if (m_Stadium.HasOwner())
        m_Stadium.Update(mayStart);
    if (m_Horns.HasOwner())
        m_Horns.Update(mayStart);
}
