/*
 * Binds a voice to its owner, starts and stops its sound, and sends volume and frequency on when
 * they change. Store comes first in an update: StartId plays at the volume it left, and
 * SendChanges needs the two flags it returns.
 */
#include "sound/grouped_sound_player.h"

#include "sound/sound_manager.h"

CSoundEngine* CGroupedVoice::Engine() const { return m_pOwner ? &m_pOwner->m_Engine : nullptr; }

void CGroupedVoice::StopSound()
{
    if (m_pOwner && !m_Sound.IsEmpty())
        ::StopSound(Engine(), m_Sound, -1);
    m_Sound = CSoundRef();
}

void CGroupedVoice::SetupVoice(CSoundManager* owner, int kind)
{
    if (m_pOwner)
        StopSound();
    m_pOwner = owner;
    m_iKind = kind;
    m_Sound = CSoundRef();
    m_fVolume = 1.0f;
    m_fFactor = 1.0f;
}

bool CGroupedVoice::StartId(int id, float played)
{
    if (!m_Sound.IsEmpty())
        StopSound();
    if (!m_pOwner || id < 0)
        return false;
    // m_Sound is filled in after a successful start, so a failed load or start leaves the voice
    // empty and a later call can try again.
    CSoundRef handle;
    LoadSound(Engine(), id, handle);
    if (handle.IsEmpty())
        return false;
    // A default of 22050 Hz with `played` 1.5 starts at 33075.
    const DWORD frequency = static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(handle)) * played);
    if (!StartSound(Engine(), handle, m_fVolume, frequency, -1))
        return false;
    m_Sound = handle;
    return true;
}

void CGroupedVoice::Store(float volume, float factor, bool* volumeChanged, bool* factorChanged)
{
    *volumeChanged = volume != m_fVolume;
    *factorChanged = factor != m_fFactor;
    m_fVolume = volume;
    m_fFactor = factor;
}

void CGroupedVoice::SendChanges(bool volumeChanged, bool factorChanged, float played)
{
    if (volumeChanged)
        SetSoundVolume(Engine(), m_Sound, m_fVolume, 50);
    if (factorChanged)
        SetSoundFrequency(m_Sound, static_cast<DWORD>(static_cast<float>(GetSoundDefaultFrequency(m_Sound)) * played),
                          0);
}
