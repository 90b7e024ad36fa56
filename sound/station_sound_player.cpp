/*
 * Gathers (station, train) pairs into sets of keys and gives the pairs of one instance a single
 * shared sound. PlayTrainSound and PlayStationSound take a pair out of wherever its kind holds it
 * and put it into the kind's pending instance; Update then works out the speed, zoom and player
 * volume factors once and hands them to each kind. An instance lives by its keys: while it holds
 * some, its volume follows GetLoudness, and when they are gone its next Update stops the sound.
 * Removing a pair therefore needs no direct stop.
 */
#include "sound/station_sound_player.h"

#include <climits>

#include "core/engine.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"
#include "sound/source_audibility.h"
#include "world/land.h"
#include "world/station_table.h"

namespace {

// {normal, at a frequency factor of 2.0 or more} by kind.
constexpr int kKindSoundIds[STATION_SOUND_KINDS][2] = {{78, 136}, {79, 137}, {80, 138}, {82, 140}, {81, 139}};

// Goes with the choice in GetStationKindSoundId: from 2.0 up the second recording is used and the
// rate halved. For kind 0 a factor of 3.0 plays sound 136 at 1.5, while 1.9 plays sound 78 at 1.9.
float PlayedFactor(float f) { return f >= 2.0f ? f * 0.5f : f; }

bool ValidKind(int kind) { return kind >= 0 && kind < STATION_SOUND_KINDS; }

}  // namespace

int GetStationSoundKind(int station)
{
    const StationRecord* r = g_StationTable ? GetStationRecord(g_StationTable, station) : nullptr;
    if (!r || !(r->flags & 1))
        return -1;
    switch (r->style) {
    case 3: return 0;
    case 0:
    case 2: return 1;
    // Platform length matters for style 1 alone: 5 gives kind 1, 6 gives kind 2.
    case 1: return r->state.platformLength > 5 ? 2 : 1;
    default: return -1;
    }
}

int GetStationKindSoundId(int kind, float frequencyFactor)
{
    return ValidKind(kind) ? kKindSoundIds[kind][frequencyFactor >= 2.0f ? 1 : 0] : -1;
}

// ---- Instance --------------------------------------------------------------------------------------------

bool StationSoundInstance::Setup(CSoundManager* owner, int kind)
{
    StopSound();
    m_Keys.clear();
    SetupVoice(owner, kind);
    return owner != nullptr;
}

float StationSoundInstance::GetLoudness() const
{
    if (!g_StationTable || !g_MapView || !g_IsoView)
        return 0.0f;
    const int cut = g_MapView->m_bCut == 1 ? g_MapView->m_iViewLevel : INT_MAX;
    float loudest = 0.0f;
    for (const StationSoundKey& key : m_Keys) {
        const StationRecord* r = GetStationRecord(g_StationTable, key.first);
        if (!r || !(r->flags & 1))
            continue;
        const int z = r->layer;
        // With ground at 2, a cut at 3 lets layers 2 and 3 count, while a cut at 1 lies
        // underground and lets layers up to 1 count. Without a cut the limit is INT_MAX, so
        // stations below ground are not heard.
        const int ground = g_Land ? GetLandCellHeight(0, r->x, r->y, g_Land) : 0;
        // Stations hidden by the level cut are not heard.
        const bool counts = cut >= ground ? (z >= ground && z <= cut) : z <= cut;
        if (!counts)
            continue;
        const float a = GetSourceAudibility({r->x, r->y, z});
        if (a > loudest)
            loudest = a;
    }
    return loudest;
}

void StationSoundInstance::Reset()
{
    StopSound();
    m_Keys.clear();
}

bool StationSoundInstance::Start() { return StartId(GetStationKindSoundId(m_iKind, m_fFactor), PlayedFactor(m_fFactor)); }

bool StationSoundInstance::Update(float volumeFactor, float frequencyFactor, bool mayStart)
{
    if (!m_pOwner)
        return false;
    if (m_Keys.empty()) {
        StopSound();
        return true;
    }
    bool volumeChanged, frequencyChanged;
    // Comes before the start below, which tests m_fVolume and whose Start reads m_fFactor rather
    // than the arguments.
    Store(GetLoudness() * volumeFactor, frequencyFactor, &volumeChanged, &frequencyChanged);
    if (m_Sound.IsEmpty()) {
        if (mayStart && m_fVolume > 0.0f && Start())
            return true;
        m_Keys.clear();  // an instance that cannot sound forgets its events
        return true;
    }
    // The keys go together with the finished sound; if they stayed, the next update would start it
    // again for the same events.
    if (IsSoundEnding(Engine(), m_Sound)) {
        StopSound();
        m_Keys.clear();
        return true;
    }
    SendChanges(volumeChanged, frequencyChanged, PlayedFactor(frequencyFactor));
    return true;
}

// ---- Player ----------------------------------------------------------------------------------------------

BOOL CStationSoundPlayer::AddKey(int kind, const StationSoundKey& key)
{
    if (!ValidKind(kind))
        return FALSE;
    StationSoundInstance* pending = PendingVoice(kind);
    if (!pending || key.first < 0 || key.second < 0)
        return FALSE;
    pending->AddKey(key);
    return TRUE;
}

BOOL CStationSoundPlayer::RemoveKey(int kind, const StationSoundKey& key)
{
    // An unknown kind holds nothing, so the removal counts as done. RemoveStationKey relies on
    // this when a station has no kind and -1 arrives here.
    if (!ValidKind(kind))
        return TRUE;
    for (StationSoundInstance* inst : m_Active[kind])
        if (inst->IsSetUp())
            inst->EraseKey(key);
    if (m_pPending[kind])
        m_pPending[kind]->EraseKey(key);
    return TRUE;
}

bool CStationSoundPlayer::KindHolds(int kind, const StationSoundKey& key) const
{
    if (!ValidKind(kind))
        return false;
    for (const StationSoundInstance* inst : m_Active[kind])
        if (inst->HasKey(key))
            return true;
    return m_pPending[kind] && m_pPending[kind]->HasKey(key);
}

bool CStationSoundPlayer::HasTrainKey(int station, int train) const
{
    return KindHolds(3, {station, train}) || KindHolds(4, {station, train});
}

bool CStationSoundPlayer::HasStationKey(int station, int train) const
{
    return KindHolds(GetStationSoundKind(station), {station, train});
}

void CStationSoundPlayer::RemoveTrainKey(int station, int train)
{
    RemoveKey(3, {station, train});
    RemoveKey(4, {station, train});
}

void CStationSoundPlayer::RemoveStationKey(int station, int train)
{
    RemoveKey(GetStationSoundKind(station), {station, train});
}

BOOL CStationSoundPlayer::PlayTrainSound(int station, int train, BOOL flag)
{
    if (!IsReady() || station < 0 || train < 0)
        return FALSE;
    // Clearing both train kinds first keeps the pair in one of them when the flag changes. As
    // AddKey uses the pending instance, a repeated event can start a new sound instead of
    // prolonging the old one.
    RemoveTrainKey(station, train);
    return AddKey(TrainEventKind(flag), {station, train});
}

BOOL CStationSoundPlayer::PlayStationSound(int station, int train)
{
    if (!IsReady() || station < 0 || train < 0)
        return FALSE;
    const int kind = GetStationSoundKind(station);
    if (kind < 0)
        return FALSE;
    RemoveKey(kind, {station, train});
    return AddKey(kind, {station, train});
}

void CStationSoundPlayer::SetVolume(float volume) { m_fVolume = ClampUnit(volume); }

// The leading :: is needed: without it the name would find this member, which takes no arguments.
float CStationSoundPlayer::GetSpeedVolume() const { return ::GetSpeedVolume(1, 1); }

float CStationSoundPlayer::GetSpeedFrequency() const { return ::GetSpeedFrequency(1, 1, 1); }

void CStationSoundPlayer::Update()
{
    if (!IsReady())
        return;
    RunCommonSteps(IsPlayerSoundOn(SOUND_PLAYER_STATION));
    const float frequencyFactor = SpeedFrequency(1, 1);
    const float volumeFactor = m_fVolume * SpeedVolume(1) * ZoomVolume();
    const bool mayStart = MayStart();
    for (int kind = 0; kind < STATION_SOUND_KINDS; ++kind)
        UpdateKind(kind, volumeFactor, frequencyFactor, mayStart);
}
