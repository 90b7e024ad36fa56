/*
 * Turns requests for sounds at map positions into shared voices. PlayAt adds a key and position to
 * the kind's pending instance; Update works out volume and pitch and lets UpdateKind run each
 * instance, which starts, adjusts or ends its one sound. The source map decides how long an
 * instance lives: StopSource just removes a key, and an instance with no sources left is stopped
 * and deleted in the next Update. Keys come from one counter for all kinds and do not tell the
 * kind, so calls that take a key search kind by kind.
 */
#include "sound/positional_sound_player.h"

#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"
#include "sound/source_audibility.h"
#include "core/engine.h"
#include "world/station_table.h"

int32_t g_NextSoundKey = 1;

namespace {

// Sound table rows of the kinds.
constexpr int kKindSoundIds[SOUND_KIND_COUNT] = {143, 157, 146, 147, 148, 149, 150, 152, 153, 154, 155};

bool ValidKind(int kind) { return kind >= 0 && kind < SOUND_KIND_COUNT; }

int32_t TakeSoundKey()
{
    // Unsigned addition lets the counter run past 2147483647 without signed overflow; when it
    // stands at SOUND_NO_KEY, 1 is handed out and the count goes on from 2.
    int32_t key = g_NextSoundKey;
    if (key == SOUND_NO_KEY)
        key = 1;
    g_NextSoundKey = static_cast<int32_t>(static_cast<uint32_t>(key) + 1u);
    return key;
}

}  // namespace

int GetPositionalSoundId(int kind) { return ValidKind(kind) ? kKindSoundIds[kind] : -1; }

// ---- Instance --------------------------------------------------------------------------------------------

bool CPositionalSoundInstance::Setup(CSoundManager* owner, int kind)
{
    // Sound and sources go before the owner is checked, so a failed Setup leaves neither behind.
    if (m_pOwner)
        StopSound();
    m_Sources.clear();
    if (!owner)
        return false;
    SetupVoice(owner, kind);
    return true;
}

int CPositionalSoundInstance::GetKindClass() const { return m_pOwner && ValidKind(m_iKind) ? 2 : 0; }

bool CPositionalSoundInstance::IsLooping() const
{
    return m_pOwner && IsSoundIdLooping(Engine(), GetPositionalSoundId(m_iKind));
}

float CPositionalSoundInstance::GetLoudness() const
{
    // Nothing is heard before the world's stations and projection exist.
    if (!g_StationTable)
        return 0.0f;
    // The maximum, not the sum: sources at 0.2 and 0.6 give 0.6.
    float loudest = 0.0f;
    for (const auto& [key, pos] : m_Sources) {
        const float a = GetSourceAudibility(pos);
        if (a > loudest)
            loudest = a;
    }
    return loudest;
}

void CPositionalSoundInstance::Reset()
{
    StopSound();
    m_Sources.clear();
}

bool CPositionalSoundInstance::Update(float volume, float pitch, bool mayStart)
{
    if (!m_pOwner)
        return false;
    // Returning true here does not keep the voice: UpdateKind also asks IsAlive, which is false
    // without sources.
    if (m_Sources.empty()) {
        StopSound();
        return true;
    }
    bool volumeChanged, pitchChanged;
    // Stored before Start, which plays at the stored volume and factor.
    Store(GetLoudness() * volume, pitch, &volumeChanged, &pitchChanged);
    // While starts are barred the instance waits with its sources. A failed Start returns false,
    // which makes UpdateKind delete an active instance; the result for a pending one is ignored,
    // so it gets another try.
    if (m_Sound.IsEmpty())
        return mayStart ? Start() : true;
    if (IsSoundEnding(Engine(), m_Sound)) {
        // Clearing the sources makes IsAlive false, so a finished sound is deleted and not started
        // again.
        StopSound();
        m_Sources.clear();
        return true;
    }
    SendChanges(volumeChanged, pitchChanged, pitch);
    return true;
}

bool CPositionalSoundInstance::SetSourcePosition(int32_t key, const SoundSourcePos& pos)
{
    auto it = m_Sources.find(key);
    if (!m_pOwner || key == SOUND_NO_KEY || it == m_Sources.end())
        return false;
    it->second = pos;
    return true;
}

int32_t CPositionalSoundInstance::FindSourceAt(const SoundSourcePos& pos) const
{
    if (!m_pOwner)
        return SOUND_NO_KEY;
    for (const auto& [key, p] : m_Sources)
        if (p == pos)
            return key;
    return SOUND_NO_KEY;
}

// ---- Player ----------------------------------------------------------------------------------------------

int32_t CPositionalSoundPlayer::PlayAt(int kind, int x, int y, int level)
{
    if (!IsReady() || !ValidKind(kind))
        return SOUND_NO_KEY;
    CPositionalSoundInstance* pending = PendingVoice(kind);
    if (!pending)
        return SOUND_NO_KEY;
    // Taken after the pending voice exists, so a failed request uses up no key.
    const int32_t key = TakeSoundKey();
    pending->AddSource(key, {x, y, level});
    return key;
}

int32_t CPositionalSoundPlayer::FindSourceAt(int kind, int x, int y, int level) const
{
    if (!ValidKind(kind))
        return SOUND_NO_KEY;
    const SoundSourcePos pos{x, y, level};
    for (const CPositionalSoundInstance* inst : m_Active[kind]) {
        const int32_t key = inst->FindSourceAt(pos);
        if (key != SOUND_NO_KEY)
            return key;
    }
    return m_pPending[kind] ? m_pPending[kind]->FindSourceAt(pos) : SOUND_NO_KEY;
}

int CPositionalSoundPlayer::FindSourceKind(int32_t key) const
{
    if (key == SOUND_NO_KEY)
        return -1;
    for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
        for (const CPositionalSoundInstance* inst : m_Active[kind])
            if (inst->HasKey(key))
                return kind;
        if (m_pPending[kind] && m_pPending[kind]->HasKey(key))
            return kind;
    }
    return -1;
}

BOOL CPositionalSoundPlayer::SetSourcePosition(int32_t key, const SoundSourcePos& pos)
{
    if (key == SOUND_NO_KEY)
        return FALSE;
    for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
        for (CPositionalSoundInstance* inst : m_Active[kind])
            if (inst->SetSourcePosition(key, pos))
                return TRUE;
        if (m_pPending[kind] && m_pPending[kind]->SetSourcePosition(key, pos))
            return TRUE;
    }
    return FALSE;
}

// Succeeds for an unknown key as well. The sound goes on until the next Update finds the instance
// without sources.
BOOL CPositionalSoundPlayer::StopSource(int32_t key)
{
    if (key == SOUND_NO_KEY)
        return TRUE;
    for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
        for (CPositionalSoundInstance* inst : m_Active[kind])
            inst->RemoveKey(key);
        if (m_pPending[kind])
            m_pPending[kind]->RemoveKey(key);
    }
    return TRUE;
}

void CPositionalSoundPlayer::Silence()
{
    for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind) {
        // A loop can be taken up again from the sources it keeps, as Update starts an instance
        // whose handle is empty. A one-shot, pending ones included, is dropped so that it does not
        // sound late.
        if (IsSoundIdLooping(Engine(), GetPositionalSoundId(kind))) {
            for (CPositionalSoundInstance* inst : m_Active[kind])
                inst->StopSound();
            if (m_pPending[kind])
                m_pPending[kind]->StopSound();
            continue;
        }
        DestroyKind(kind);
    }
}

void CPositionalSoundPlayer::SetVolume(float volume)
{
    if (IsReady())
        m_fVolume = ClampUnit(volume);
}

float CPositionalSoundPlayer::GetSpeedVolume() const { return ::GetSpeedVolume(1, 1); }

float CPositionalSoundPlayer::GetSpeedFrequency() const { return ::GetSpeedFrequency(1, 1, 0); }

void CPositionalSoundPlayer::Update()
{
    if (!IsReady())
        return;
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_POSITIONAL));
    const float volume = SpeedVolume(1) * ZoomVolume() * m_fVolume;
    const float pitch = SpeedFrequency(0, 1);
    const bool mayStart = MayStart();
    for (int kind = 0; kind < SOUND_KIND_COUNT; ++kind)
        UpdateKind(kind, volume, pitch, mayStart);
}
