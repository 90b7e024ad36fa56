/*
 * Plays one music tune at a time from handles that are loaded once and kept in a map by sound id.
 * The current tune is a second handle to one of those entries, so releasing it only ends its role
 * as current and leaves the tune loaded. The volume sent to the engine is the tune volume times
 * the player volume, times the speed volume for tunes that follow the speed. Play uses the speed
 * factors stored by Update, which compares them with the manager's factors each frame, sends the
 * changes and lets go of a tune that no longer plays.
 */
#include "sound/bgm_player.h"

#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"

const int g_BgmLoadOrder[14] = {159, 160, 161, 171, 172, 162, 163, 164, 165, 166, 167, 168, 169, 170};

namespace {

// Leaves out 159, 161 and 172, the tunes that do not follow the speed.
constexpr int kPlaylist[11] = {160, 169, 162, 165, 164, 170, 168, 163, 167, 166, 171};
constexpr DWORD kRampMs = 50;
constexpr int32_t kCueAmountMs = 100;
constexpr int32_t kCueFadeInMs = 100;
constexpr int32_t kStartFadeInMs = 50;
constexpr DWORD kFocusFadeInMs = 500;

}  // namespace

int GetTunePriority(int soundId) { return soundId == 159 || soundId == 160 || soundId == 172 ? 240 : 0; }

bool TuneFollowsSpeed(int soundId) { return !(soundId == 159 || soundId == 161 || soundId == 172 || soundId == -1); }

int GetPlaylistTune(int index) { return index >= 0 && index < 11 ? kPlaylist[index] : -1; }

CBgmPlayer::~CBgmPlayer()
{
    // The handles go without stopping their tunes.
    m_Current.Release();
    m_Tunes.clear();
}

BOOL CBgmPlayer::Init(CSoundManager* manager)
{
    if (!manager)
        return FALSE;
    m_pManager = manager;
    m_Current.Release();
    m_fLastSpeedFrequency = m_fLastSpeedVolume = m_fTuneVolume = 1.0f;
    m_bPaused = 0;
    m_bEnabled = 1;
    m_Tunes.clear();
    for (int id : g_BgmLoadOrder) {
        CSoundRef handle;
        LoadSound(Engine(), id, handle);  // a tune that does not load stays empty
        m_Tunes[id] = handle;
    }
    return TRUE;
}

void CBgmPlayer::TuneSettings(int id, float tuneVolume, DWORD* frequency, float* volume) const
{
    auto it = m_Tunes.find(id);
    const DWORD base = it == m_Tunes.end() ? 0 : GetSoundDefaultFrequency(it->second);
    if (TuneFollowsSpeed(id)) {
        *frequency = static_cast<DWORD>(static_cast<float>(base) * m_fLastSpeedFrequency);
        *volume = tuneVolume * m_fVolume * m_fLastSpeedVolume;
    } else {
        *frequency = base;
        *volume = tuneVolume * m_fVolume;
    }
}

BOOL CBgmPlayer::Play(int soundId, float volume, int fadeOutMs, BOOL relativeCue, BOOL keepPriority, BOOL restart)
{
    if (!IsReady() || !m_bEnabled)
        return FALSE;
    auto it = m_Tunes.find(soundId);
    if (it == m_Tunes.end())
        return FALSE;
    const int currentId = GetSoundId(m_Current);
    // Equal priorities pass: 162 is refused while 160 is current, but 159 may replace 160.
    if (keepPriority == 1 && GetTunePriority(soundId) < GetTunePriority(currentId))
        return FALSE;
    const float v = ClampUnit(volume);
    DWORD f = 0;
    float w = 0.0f;
    TuneSettings(soundId, v, &f, &w);
    CSoundRef next = it->second;
    CSoundEngine* engine = Engine();

    // Asking for the current tune without a restart only ramps its volume, so the music runs on
    // without a break.
    if (next == m_Current && !next.IsEmpty() && !restart) {
        if (!SetSoundVolume(engine, next, w, kRampMs))
            return FALSE;
        m_fTuneVolume = v;
        return TRUE;
    }
    // The new tune's handle is stopped at once: a restart starts from the top.
    if (!StopSound(engine, next, 0))
        return FALSE;
    // While paused nothing is started: the new tune takes its volume and is paused, and the old
    // one is stopped below without a fade.
    if (m_bPaused) {
        if (!SetSoundVolume(engine, next, w, 0) || !PauseSound(engine, next, 0))
            return FALSE;
    } else {
        const int state = GetSoundState(m_Current);
        // A sounding current tune triggers the new one through a cue, either 100 ms on from now or
        // at its own end. If it already carries a cue, is silent or is itself being restarted, the
        // new tune starts directly.
        if ((state == VOICE_PLAYING || state == VOICE_STARTING) && !IsSoundCued(m_Current) && !(m_Current == next)) {
            CSoundCueHolder cue(relativeCue == 1
                                    ? CreateTimeCue(m_Current, CUE_MODE_RELATIVE, kCueAmountMs, w, f, kCueFadeInMs)
                                    : CreateByteCue(m_Current, CUE_MODE_BEFORE_END, 0, w, f, kStartFadeInMs));
            if (!cue.Get() || !AttachSoundCue(cue, next))
                return FALSE;
        } else if (!StartSound(engine, next, w, f, kStartFadeInMs)) {
            return FALSE;
        }
    }
    if (!m_Current.IsEmpty() && !(m_Current == next)) {
        if (!StopSound(engine, m_Current, m_bPaused ? 0 : fadeOutMs))
            return FALSE;
    }
    m_Current = next;
    m_fTuneVolume = v;
    return TRUE;
}

BOOL CBgmPlayer::Stop(int fadeMs)
{
    if (!IsReady())
        return FALSE;
    if (m_Current.IsEmpty())
        return TRUE;
    if (!StopSound(Engine(), m_Current, fadeMs))
        return FALSE;
    // Released while the fade-out may still run, so the state reads 0 at once; if the stop fails,
    // the tune stays current.
    m_Current.Release();
    return TRUE;
}

BOOL CBgmPlayer::SetTuneVolume(int rampMs, float volume)
{
    if (!IsReady() || m_Current.IsEmpty())
        return FALSE;
    const float v = ClampUnit(volume);
    // A tune that is fading out gets no new volume, which would disturb the fade; the value is
    // only stored. A negative ramp means 50 ms.
    if (!IsSoundEnding(Engine(), m_Current)) {
        const int id = GetSoundId(m_Current);
        const float w = v * m_fVolume * (TuneFollowsSpeed(id) ? m_fLastSpeedVolume : 1.0f);
        if (!SetSoundVolume(Engine(), m_Current, w, rampMs < 0 ? kRampMs : static_cast<DWORD>(rampMs)))
            return FALSE;
    }
    m_fTuneVolume = v;
    return TRUE;
}

int CBgmPlayer::GetTuneState() const
{
    if (!IsReady())
        return -1;
    if (m_Current.IsEmpty())
        return 0;
    return PlayerStateOfVoice(GetSoundState(m_Current));
}

int CBgmPlayer::GetPlayingTuneId() const
{
    const int state = GetTuneState();
    return state == 1 || state == 2 ? GetSoundId(m_Current) : -1;
}

float CBgmPlayer::GetTuneVolume() const { return IsReady() && !m_Current.IsEmpty() ? m_fTuneVolume : 0.0f; }

// Modes 0 and 2 walk backwards, the others forwards, wrapping between 0 and 10. Modes 0 and 1 play
// the given entry even if it is playing already, while the rest first step past it. With 165
// playing, index 3 and mode 2 play entry 2 (162) and give 1 as next. The next index is written
// even when Play refuses.
BOOL CBgmPlayer::PlayFromPlaylist(int index, int mode, int* next)
{
    if (index < 0 || index > 10)
        index = 0;
    const bool playing = GetPlayingTuneId() == GetPlaylistTune(index);
    if (mode == 2 && playing)
        index = index == 0 ? 10 : index - 1;
    else if ((mode >= 3 || mode < 0) && playing)
        index = index == 10 ? 0 : index + 1;
    const BOOL result = Play(GetPlaylistTune(index), 1.0f, -1, 1, 1, 1);
    if (next)
        *next = (mode == 0 || mode == 2) ? (index == 0 ? 10 : index - 1) : (index == 10 ? 0 : index + 1);
    return result;
}

void CBgmPlayer::StopAll()
{
    if (!IsReady())
        return;
    // Goes through every tune, since a replaced one may still be fading out.
    for (auto& [id, handle] : m_Tunes)
        StopSound(Engine(), handle, -1);
    m_Current.Release();
}

void CBgmPlayer::Pause()
{
    if (!IsReady() || m_bPaused)
        return;
    for (auto& [id, handle] : m_Tunes) {
        // Only the current tune is held for Resume; leftovers of a cross-fade are stopped.
        if (!handle.IsEmpty() && handle == m_Current)
            PauseSound(Engine(), handle, kRampMs);
        else
            StopSound(Engine(), handle, -1);
    }
    m_bPaused = 1;
}

void CBgmPlayer::Resume()
{
    if (!IsReady() || !m_bPaused)
        return;
    // The volume is set before the voice resumes, so the fade-in heads for the right level.
    SetTuneVolume(0, m_fTuneVolume);
    for (auto& [id, handle] : m_Tunes)
        ResumeSound(handle, kRampMs);
    m_bPaused = 0;
}

void CBgmPlayer::SetVolume(float volume)
{
    if (!IsReady())
        return;
    const float v = ClampUnit(volume);
    if (!m_Current.IsEmpty() && !IsSoundEnding(Engine(), m_Current)) {
        const float speed = TuneFollowsSpeed(GetSoundId(m_Current)) ? m_fLastSpeedVolume : 1.0f;
        SetSoundVolume(Engine(), m_Current, v * m_fTuneVolume * speed, kRampMs);
    }
    m_fVolume = v;
}

void CBgmPlayer::Update()
{
    if (!IsReady())
        return;
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_MUSIC));
    if (!m_Current.IsEmpty()) {
        const float sf = SpeedFrequency(0, 1);
        const float sv = SpeedVolume(1);
        const int id = GetSoundId(m_Current);
        if (IsSoundPlaying(Engine(), m_Current)) {
            if (sf != m_fLastSpeedFrequency && TuneFollowsSpeed(id))
                SetSoundFrequency(m_Current,
                                  static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(m_Current)) * sf),
                                  kRampMs);
            if (sv != m_fLastSpeedVolume)
                SetSoundVolume(Engine(), m_Current, m_fTuneVolume * m_fVolume * (TuneFollowsSpeed(id) ? sv : 1.0f),
                               kRampMs);
        } else {
            // A tune that has ended is no longer current, so it stops counting for priority.
            m_Current.Release();
        }
        // Stored only while there was a current tune. After silence, Play therefore starts with
        // older factors and the next Update ramps to the present ones.
        m_fLastSpeedFrequency = sf;
        m_fLastSpeedVolume = sv;
    }
    // The focus has just come back: the tune comes in again from silence.
    if (m_bEnabled && !m_bPaused && !m_Current.IsEmpty() && m_pManager->m_bEnabled && GetSoundFocusChanged() == 1) {
        PauseSound(Engine(), m_Current, 0);
        SetTuneVolume(0, m_fTuneVolume);
        ResumeSound(m_Current, kFocusFadeInMs);
    }
}
