/*
 * Rings up to three bells for a set of positions. Each Update scores the positions by audibility,
 * sorts the scores from loud to quiet and hands one to each channel, so a channel stands for a
 * rank, not for a place. The channel then picks its recording from the pitch and starts, keeps,
 * adjusts or stops its sound. Init has to give the channels their owner before Update can ring
 * them; the set of positions is left unchanged by every step here.
 */
#include "sound/nearest_source_player.h"

#include <algorithm>
#include <functional>

#include "mapview/iso_view.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"
#include "sound/source_audibility.h"

namespace {

// Crossing bells: {below pitch 2.0, from 2.0 up} per channel.
constexpr int kChannelSoundIds[NEAREST_CHANNELS][2] = {{75, 133}, {76, 134}, {77, 135}};

float PlayedPitch(float pitch) { return pitch >= 2.0f ? pitch * 0.5f : pitch; }

}  // namespace

int GetNearestChannelSoundId(int channel, float pitch)
{
    if (channel < 0 || channel >= NEAREST_CHANNELS)
        return -1;
    return kChannelSoundIds[channel][pitch >= 2.0f ? 1 : 0];
}

// ---- Channel ---------------------------------------------------------------------------------------------

bool CNearestSoundChannel::Setup(CSoundManager* owner, int index)
{
    if (!owner)
        return false;
    SetupVoice(owner, index);
    return true;
}

void CNearestSoundChannel::Reset()
{
    // The owner is cleared last, since StopSound fades through the owner's engine and without one
    // would just drop the handle.
    StopSound();
    m_pOwner = nullptr;
}

int CNearestSoundChannel::StartOrKeep(bool mayStart)
{
    const int wanted = GetNearestChannelSoundId(m_iKind, m_fFactor);
    if (wanted < 0) {
        StopSound();
        return -1;
    }
    if (!m_Sound.IsEmpty()) {
        if (GetSoundId(m_Sound) == wanted)
            return 1;
        // The pitch has crossed 2.0, so the other recording must replace this one.
        StopSound();
    }
    if (!mayStart)
        return 0;
    return StartId(wanted, PlayedPitch(m_fFactor)) ? 0 : -1;
}

bool CNearestSoundChannel::Update(bool mayStart, float volume, float pitch)
{
    if (!m_pOwner)
        return false;
    bool volumeChanged, pitchChanged;
    Store(volume, pitch, &volumeChanged, &pitchChanged);
    // Silence ends the sound here just when starting is barred too.
    if (!mayStart && volume <= 0.0f) {
        StopSound();
        return true;
    }
    // A silent channel must not begin to ring, so a start also needs a volume above 0.
    const int result = StartOrKeep(mayStart && volume > 0.0f);
    if (result < 0)
        return false;
    // A ringing channel whose crossing went quiet keeps its voice at 0.
    if (result == 1)
        SendChanges(volumeChanged, pitchChanged, PlayedPitch(pitch));
    return true;
}

// ---- Player ----------------------------------------------------------------------------------------------

CNearestSoundPlayer::CNearestSoundPlayer() { m_Audibility.reserve(64); }

BOOL CNearestSoundPlayer::Init(CSoundManager* manager)
{
    if (IsReady())
        return TRUE;
    if (!manager)
        return FALSE;
    for (int i = 0; i < NEAREST_CHANNELS; ++i)
        m_Channels[i].Setup(manager, i);
    m_fVolume = 1.0f;
    m_bPaused = 0;
    m_bEnabled = 1;
    m_pManager = manager;
    return TRUE;
}

void CNearestSoundPlayer::StopAll()
{
    if (!IsReady())
        return;
    // Owners and positions stay, so a later Update can start the bells again.
    for (CNearestSoundChannel& c : m_Channels)
        c.Stop();
}

void CNearestSoundPlayer::Pause()
{
    if (!IsReady() || m_bPaused)
        return;
    for (CNearestSoundChannel& c : m_Channels)
        if (c.HasOwner() && !c.GetSound().IsEmpty())
            PauseSound(Engine(), c.GetSound(), 50);
    m_bPaused = 1;
}

void CNearestSoundPlayer::Resume()
{
    if (!IsReady() || !m_bPaused)
        return;
    for (CNearestSoundChannel& c : m_Channels)
        if (c.HasOwner() && !c.GetSound().IsEmpty())
            ResumeSound(c.GetSound(), 50);
    m_bPaused = 0;
}

void CNearestSoundPlayer::SetVolume(float volume)
{
    if (IsReady())
        m_fVolume = ClampUnit(volume);
}

float CNearestSoundPlayer::GetSpeedVolume() const { return ::GetSpeedVolume(1, 1); }

float CNearestSoundPlayer::GetSpeedFrequency() const { return ::GetSpeedFrequency(1, 1, 1); }

void CNearestSoundPlayer::BuildAudibilityList()
{
    // The scratch list keeps its storage; it grows only when the set does.
    m_Audibility.clear();
    // Without a view the list stays empty and every channel gets volume 0.
    if (!g_IsoView)
        return;
    for (const SoundSourcePos& pos : m_Sources)
        m_Audibility.push_back(GetSourceAudibility(pos));
    std::sort(m_Audibility.begin(), m_Audibility.end(), std::greater<float>());
}

void CNearestSoundPlayer::Update()
{
    if (!IsReady())
        return;
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_NEAREST));
    const float volume = SpeedVolume(1) * m_fVolume * ZoomVolume();
    const float pitch = SpeedFrequency(1, 1);
    const bool mayStart = MayStart();
    BuildAudibilityList();
    for (int i = 0; i < NEAREST_CHANNELS; ++i) {
        // With scores 0.8 and 0.3, channels 0 and 1 get those and channel 2 gets 0.
        const float a = static_cast<size_t>(i) < m_Audibility.size() ? m_Audibility[static_cast<size_t>(i)] : 0.0f;
        m_Channels[i].Update(mayStart, volume * a, pitch);
    }
}
