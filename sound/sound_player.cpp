/*
 * Maps player indexes and voice states, gives players their shared per-frame steps, and implements
 * the player for keyed one-shots. Play starts a sound and records its own volume in m_Sounds;
 * Update later drops ended sounds and passes new speed factors to managed ones. The level sent to
 * the engine is recomputed from the stored volume, the player volume and, for managed sounds, the
 * speed volume. Init has to supply the manager first, as the engine is reached through it.
 */
#include "sound/sound_player.h"

#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"

uint32_t SoundPlayerMask(int index)
{
    if (index < 0)
        return 0;
    if (index < SOUND_PLAYER_COUNT)
        return 1u << index;
    // Bit n stands for player n: 0x41 is bits 0 and 6, 0x3e is bits 1 to 5. Index 7 and anything
    // above 9 fall through to all bits.
    if (index == SOUND_PLAYERS_KEYED_MUSIC)
        return 0x41;
    if (index == SOUND_PLAYERS_WORLD)
        return 0x3e;
    return 0xFFFFFFFFu;
}

int PlayerStateOfVoice(int voiceState)
{
    switch (voiceState) {
    case VOICE_IDLE:
    case VOICE_STOPPING: return 0;
    case VOICE_PLAYING:
    case VOICE_STARTING: return 1;
    case VOICE_PAUSED: return 2;
    default: return -1;
    }
}

// ---- Base ---------------------------------------------------------------------------------------------

CSoundEngine* CSoundPlayer::Engine() const { return m_pManager ? &m_pManager->m_Engine : nullptr; }

float CSoundPlayer::SpeedVolume(int index) const
{
    return m_pManager ? m_pManager->m_fSpeedVolume[index] : 1.0f;
}

float CSoundPlayer::SpeedFrequency(int row, int column) const
{
    return m_pManager ? m_pManager->m_fSpeedFrequency[row][column] : 1.0f;
}

float CSoundPlayer::ZoomVolume() const { return m_pManager ? m_pManager->m_fZoomVolume : 1.0f; }

// Silence runs once, on the change from enabled to disabled. While disabled or while the clock is
// being reset, the pause state is left alone. Pause and Resume must update m_bPaused themselves,
// or they would be called again every frame.
void CSoundPlayer::RunCommonSteps(bool allowed)
{
    if (allowed) {
        m_bEnabled = 1;
    } else if (m_bEnabled == 1) {
        Silence();
        m_bEnabled = 0;
    }
    if (!m_bEnabled || IsGameClockBeingReset())
        return;
    const bool stopped = IsGameTimeStopped();
    if (stopped && !m_bPaused)
        Pause();
    else if (!stopped && m_bPaused)
        Resume();
}

// ---- Keyed one-shots ---------------------------------------------------------------------------------

CKeyedSoundPlayer::~CKeyedSoundPlayer() { StopAll(); }

BOOL CKeyedSoundPlayer::Init(CSoundManager* manager)
{
    if (!manager)
        return FALSE;
    m_pManager = manager;
    m_Sounds.clear();
    m_fVolume = 1.0f;
    m_fLastSpeedVolume = m_fLastSpeedFrequency = 1.0f;
    m_bPaused = 0;
    m_bEnabled = 1;
    return TRUE;
}

CSoundRef CKeyedSoundPlayer::Play(int soundId, float volume, bool managed)
{
    if (!IsReady() || !m_bEnabled || (managed && m_bPaused))
        return g_DefaultSound;
    const float v = ClampUnit(volume);
    CSoundRef handle;
    LoadSound(Engine(), soundId, handle);
    if (handle.IsEmpty())
        return g_DefaultSound;
    DWORD frequency = 0;
    float level = v * m_fVolume;
    // Uses the factors cached by the last Update, not the manager's current ones, so that if they
    // have changed, the next Update sees the difference and corrects this sound too. A default
    // frequency of 22050 at factor 1.5 starts at 33075.
    if (managed) {
        frequency = static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(handle)) * m_fLastSpeedFrequency);
        level *= m_fLastSpeedVolume;
    }
    if (!StartSound(Engine(), handle, level, frequency, -1))
        return g_DefaultSound;
    // Only the caller's clamped volume is stored; keeping the product would apply the player
    // volume twice on a later change.
    m_Sounds[handle] = {v, managed ? 1 : 0};
    return handle;
}

CSoundRef CKeyedSoundPlayer::PlayOneShot(int soundId, float volume) { return Play(soundId, volume, false); }

CSoundRef CKeyedSoundPlayer::PlayManaged(int soundId, float volume) { return Play(soundId, volume, true); }

float CKeyedSoundPlayer::GetSoundVolume(const CSoundRef& handle) const
{
    auto it = m_Sounds.find(handle);
    return it == m_Sounds.end() ? 0.0f : it->second.volume;
}

int CKeyedSoundPlayer::GetSoundState(const CSoundRef& handle) const
{
    if (!IsReady() || !m_Sounds.count(handle))
        return -1;
    return PlayerStateOfVoice(::GetSoundState(handle));
}

BOOL CKeyedSoundPlayer::SetSoundVolume(const CSoundRef& handle, float volume)
{
    auto it = m_Sounds.find(handle);
    if (it == m_Sounds.end())
        return FALSE;
    const float v = ClampUnit(volume);
    if (!IsSoundEnding(Engine(), handle))
        ::SetSoundVolume(Engine(), handle, v * m_fVolume * (it->second.managed ? m_fLastSpeedVolume : 1.0f), 50);
    it->second.volume = v;
    // From here on Pause, Resume and the speed changes in Update pass this sound over.
    it->second.managed = 0;
    return TRUE;
}

BOOL CKeyedSoundPlayer::StopOneShot(const CSoundRef& handle)
{
    auto it = m_Sounds.find(handle);
    if (it == m_Sounds.end())
        return FALSE;
    // The argument may refer to the key inside m_Sounds, which erase destroys, so a copy is kept
    // for StopSound.
    CSoundRef keep = handle;
    m_Sounds.erase(it);
    return StopSound(Engine(), keep, -1) ? TRUE : FALSE;
}

void CKeyedSoundPlayer::StopAll()
{
    if (!IsReady())
        return;
    for (auto& [handle, entry] : m_Sounds)
        StopSound(Engine(), handle, -1);
    m_Sounds.clear();
}

void CKeyedSoundPlayer::Pause()
{
    if (!IsReady() || m_bPaused)
        return;
    for (auto& [handle, entry] : m_Sounds)
        if (entry.managed)
            PauseSound(Engine(), handle, 50);
    m_bPaused = 1;
}

void CKeyedSoundPlayer::Resume()
{
    if (!IsReady() || !m_bPaused)
        return;
    for (auto& [handle, entry] : m_Sounds)
        if (entry.managed)
            ResumeSound(handle, 50);
    m_bPaused = 0;
}

// Each level is rebuilt from the entry's own volume, so repeated changes do not add up: an entry
// at 0.8 goes to 0.4 at player volume 0.5 and back to 0.8 at 1.0. Ending sounds are left
// untouched.
void CKeyedSoundPlayer::SetVolume(float volume)
{
    if (!IsReady() || volume == m_fVolume)
        return;
    const float v = ClampUnit(volume);
    for (auto& [handle, entry] : m_Sounds)
        if (!IsSoundEnding(Engine(), handle))
            ::SetSoundVolume(Engine(), handle, entry.volume * v * (entry.managed ? m_fLastSpeedVolume : 1.0f), 50);
    m_fVolume = v;
}

void CKeyedSoundPlayer::Update()
{
    if (!IsReady())
        return;
    // Has to run before the loop, because the enable gate can empty m_Sounds and would invalidate
    // the iterator.
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_KEYED));
    const float sv = SpeedVolume(1);
    const float sf = SpeedFrequency(0, 1);
    const bool volumeChanged = sv != m_fLastSpeedVolume;
    const bool frequencyChanged = sf != m_fLastSpeedFrequency;
    // Cached before the loop and even with no sounds present, so that Play starts the next managed
    // sound at these factors.
    m_fLastSpeedVolume = sv;
    m_fLastSpeedFrequency = sf;
    for (auto it = m_Sounds.begin(); it != m_Sounds.end();) {
        if (IsSoundEnding(Engine(), it->first)) {
            it = m_Sounds.erase(it);
            continue;
        }
        if (it->second.managed) {
            if (volumeChanged)
                ::SetSoundVolume(Engine(), it->first, it->second.volume * m_fVolume * sv, 50);
            if (frequencyChanged)
                SetSoundFrequency(it->first,
                                  static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(it->first)) * sf), 0);
        }
        ++it;
    }
}
