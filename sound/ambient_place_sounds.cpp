// The parts of the ambient player that sound at places on the map or in
// the viewed area: the school chime, the city loops and one-shots and the
// stadium crowd, with the site sets of schools and stadiums.
#include <algorithm>

#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "sound/ambient_sound_player.h"
#include "sound/sound_manager.h"
#include "sound/sound_ramps.h"
#include "sound/source_audibility.h"
#include "world/cell_map.h"
#include "world/land.h"

namespace {

// The last entry is a night sound: StartOneShot leaves it out by day.
constexpr int kCityOneShotIds[AMBIENT_CITY_ONE_SHOTS] = {13, 14, 15, 16, 17, 18, 19, 20, 21, 24};
constexpr int kRoadCode = 9;
constexpr int32_t kQuietSpeed = 20000;  // at or above it no chime or crowd starts

// The map view's own land comes first, with g_Land as the fallback. Without a map view there is no
// land and Rebuild gives up.
CLand* SitesLand()
{
    if (!g_MapView)
        return nullptr;
    return g_MapView->m_pLand ? g_MapView->m_pLand : g_Land;
}

}  // namespace

int GetCityLoopSoundId(int loop) { return loop == 0 ? 11 : loop == 1 ? 12 : -1; }

int GetStadiumSoundId() { return 151; }

// The ramp ends at a share of 0.02, so a few built cells in view are enough for full one-shot
// volume.
float CityOneShotDensity(float share) { return SineRamp(0.0f, 0.02f, share); }

bool IsSchoolWorkingDay(int month, int day, int weekday)
{
    if (weekday == 0 || weekday == 6)
        return false;
    // Months and days count from 1. The 1st to 3rd of January and the 30th and 31st of December
    // are free whatever the weekday.
    if (month == 1 && day <= 3)
        return false;
    return !(month == 12 && day >= 30);
}

float CityLoopDayFactor(int loop, int hour, int minute)
{
    // Loop 0 keeps half its volume through the night, loop 1 falls silent.
    const float floor = loop == 0 ? 0.5f : 0.0f;
    const float span = 1.0f - floor;
    if (hour <= 5)
        return floor;
    // Rises over the 180 minutes from 6:00 to 9:00; 7:30 is minute 90, the middle of the ramp.
    if (hour <= 8)
        return floor + span * SineRamp(0.0f, 180.0f, static_cast<float>((hour - 6) * 60 + minute));
    if (hour <= 20)
        return 1.0f;
    // The same ramp backwards from 21:00, reaching the night value at midnight, where the first
    // case takes over without a jump.
    return floor + span * SineRamp(180.0f, 0.0f, static_cast<float>((hour - 21) * 60 + minute));
}

// ---- Sites -----------------------------------------------------------------------------------------------

bool CAmbientSites::Holds(int x, int y, int level) const
{
    if (GetCellByte(g_pCellMap, level, x, y, 0) != m_iCode)
        return false;
    // A negative subtype accepts any second byte.
    return m_iSubtype < 0 || GetCellByte(g_pCellMap, level, x, y, 1) == m_iSubtype;
}

bool CAmbientSites::Rebuild()
{
    CLand* land = SitesLand();
    // Without a map or land the old positions are kept, although the result is false.
    if (!g_pCellMap || !land)
        return false;
    m_Positions.clear();
    // Scans all 65536 cells, so callers do this only when a sound is about to start and use
    // Reexamine otherwise.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y) {
            const int level = GetLandCellHeight(0, x, y, land);
            // The level is stored with the position, so Reexamine and the audibility test need no
            // new height query.
            if (Holds(x, y, level))
                m_Positions.insert({x, y, level});
        }
    return !m_Positions.empty();
}

bool CAmbientSites::Reexamine()
{
    if (!g_pCellMap || !g_MapView)
        return false;
    // Positions are only removed here; a site built since is not found before the next Rebuild.
    // Erasing yields the next iterator, which is why the loop header has no step.
    for (auto it = m_Positions.begin(); it != m_Positions.end();)
        it = Holds(it->x, it->y, it->level) ? std::next(it) : m_Positions.erase(it);
    return !m_Positions.empty();
}

float CAmbientSites::Loudest() const
{
    float loudest = 0.0f;
    for (const SoundSourcePos& p : m_Positions) {
        // The nearest or clearest site sets the volume; several sites do not add up. An empty set
        // gives 0.
        loudest = std::max(loudest, GetSourceAudibility(p));
        if (loudest >= 1.0f)
            break;
    }
    return loudest;
}

// ---- School chime ----------------------------------------------------------------------------------------

bool CSchoolChime::Setup(CSoundManager* owner)
{
    m_pOwner = owner;
    m_Sound = CSoundRef();
    m_fGain = 1.0f;
    m_fVolume = m_fFactor = 1.0f;
    // No hour equals -1, so the first update that may start counts as an hour change.
    m_iLastHour = -1;
    m_bVariant = 0;
    m_Sites.Clear();
    return true;
}

int CSchoolChime::GetChimeId(int which) const
{
    if (which != 0)
        return -1;
    return m_bVariant ? 23 : 22;
}

void CSchoolChime::Update(bool mayStart)
{
    bool trigger = false;
    // The hour is not taken while starting is barred, so the change stays pending: if 12 o'clock
    // strikes then and starting is allowed again at 12:40, the chime still sounds.
    if (mayStart && TakeHourChange(&m_iLastHour, g_Calendar.hour)) {
        trigger = g_iGameSpeed < kQuietSpeed && g_Calendar.hour == 12 &&
                  IsSchoolWorkingDay(g_Calendar.month, g_Calendar.day, g_Calendar.weekday);
    }
    // The full map scan runs only when the chime is due; all other updates just prune the known
    // schools.
    const bool found = trigger ? m_Sites.Rebuild() : m_Sites.Reexamine();
    trigger = trigger && found;
    const float volume = m_Sites.Loudest() * BaseVolume();
    const float factor = Factor(0, 1);
    if (trigger) {
        m_fVolume = volume;
        m_fFactor = factor;
        if (!IsSoundPlaying(Engine(), m_Sound)) {
            // One chime in three uses the variant, on average.
            m_bVariant = Rand() % 3 == 0 ? 1 : 0;
            CSoundRef handle;
            if (Start(handle, GetChimeId(), m_fVolume, m_fFactor))
                m_Sound = handle;
        }
        return;
    }
    FollowWhilePlaying(m_Sound, volume, &m_fVolume, factor, &m_fFactor);
}

// ---- City ------------------------------------------------------------------------------------------------

bool CCitySound::Setup(CSoundManager* owner)
{
    m_pOwner = owner;
    m_fGain = 1.0f;
    for (CSoundRef& s : m_Loop)
        s = CSoundRef();
    for (CSoundRef& s : m_OneShots)
        s = CSoundRef();
    m_fLoopVolume[0] = m_fLoopVolume[1] = 1.0f;
    m_fOneShotVolume = m_fLoopFactor = m_fOneShotFactor = 1.0f;
    m_fShare = 1.0f;
    m_nRoads = 0;
    m_nWaitMs = 0;
    return true;
}

void CCitySound::Update(bool mayStart)
{
    // Must come first, because both steps below read the share and the road count measured here.
    MeasureArea();
    UpdateLoops(mayStart);
    UpdateOneShots(mayStart);
}

void CCitySound::MeasureArea()
{
    m_fShare = 0.0f;
    m_nRoads = 0;
    // Without cell counts the share stays 0, which silences the loops and bars new one-shots.
    if (!m_pOwner || m_pOwner->m_nCellTotal <= 0 || m_pOwner->m_CellCounts.size() < SOUND_CELL_CODES)
        return;
    const std::vector<int32_t>& counts = m_pOwner->m_CellCounts;
    // Codes 5, 41 and 10 to 39 count as built. With 300 such cells among 1500 the share is 0.2.
    int64_t built = static_cast<int64_t>(counts[5]) + counts[41];
    for (int code = 10; code <= 39; ++code)
        built += counts[code];
    m_fShare = static_cast<float>(built) / static_cast<float>(m_pOwner->m_nCellTotal);
    m_nRoads = static_cast<uint32_t>(std::max(0, counts[kRoadCode]));
}

void CCitySound::UpdateLoops(bool mayStart)
{
    // Loop 0 reaches the end of its ramp at a share of 0.2; loop 1 joins in from 0.25 and is full
    // at 0.5.
    const float density[2] = {SineRamp(0.0f, 0.2f, m_fShare), SineRamp(0.25f, 0.5f, m_fShare)};
    const float factor = Factor(0, 1);
    for (int i = 0; i < 2; ++i) {
        const float volume = CityLoopDayFactor(i, g_Calendar.hour, g_iGameMinute) * density[i] * BaseVolume();
        // A loop that may not start anew is still followed while it is audible and dropped once
        // its volume reaches 0.
        if (!mayStart && volume <= 0.0f) {
            Drop(m_Loop[i], 0);
        } else if (m_Loop[i].IsEmpty()) {
            CSoundRef handle;
            if (mayStart && volume > 0.0f && Start(handle, GetCityLoopSoundId(i), volume, factor))
                m_Loop[i] = handle;
        } else {
            Follow(m_Loop[i], volume, m_fLoopVolume[i], factor, m_fLoopFactor, 100);
        }
        m_fLoopVolume[i] = volume;
    }
    // Stored after both loops, since each compares with the factor of the previous update.
    m_fLoopFactor = factor;
}

int CCitySound::CountOneShots() const
{
    int n = 0;
    for (const CSoundRef& s : m_OneShots)
        n += s.IsEmpty() ? 0 : 1;
    return n;
}

void CCitySound::UpdateOneShots(bool mayStart)
{
    const float volume = CityOneShotDensity(m_fShare) * BaseVolume();
    const float factor = Factor(0, 1);
    if (!mayStart && volume <= 0.0f) {
        for (CSoundRef& s : m_OneShots)
            Drop(s, 0);
        m_fOneShotVolume = volume;
        m_fOneShotFactor = factor;
        return;
    }
    int playing = 0;
    for (CSoundRef& s : m_OneShots) {
        if (s.IsEmpty())
            continue;
        // Clearing a finished one-shot makes its slot a candidate again.
        if (!IsSoundPlaying(Engine(), s)) {
            s = CSoundRef();
            continue;
        }
        Follow(s, volume, m_fOneShotVolume, factor, m_fOneShotFactor, 100);
        ++playing;
    }
    m_fOneShotVolume = volume;
    m_fOneShotFactor = factor;
    // At most three one-shots overlap, and the view needs 16 road cells besides some buildings.
    if (!mayStart || playing >= 3 || m_nRoads < 16 || m_fShare < 0.001f)
        return;
    // At a share of 0.05 the modulus is 2 and about half the updates end here; at 0.15 it is 1 and
    // all pass. Skipped updates add no waiting time, so thinly built areas also wait longer.
    if (m_fShare < 0.2f && Rand() % (1 + static_cast<int>(10.0f * (0.2f - m_fShare))) != 0)
        return;
    m_nWaitMs += static_cast<uint32_t>(g_iFrameMs);
    if (m_nWaitMs < 500)
        return;
    const int hour = g_Calendar.hour;
    if (m_nWaitMs < 10000) {
        const bool day = hour >= 6 && hour <= 20;
        // The chance grows with the wait: after 500 ms it is 1 in 96 by day and 1 in 191 by night,
        // after 9000 ms 1 in 11 by day. From 10000 ms on a start is certain.
        const int range = static_cast<int>((10000 - m_nWaitMs) / (day ? 100 : 50)) + 1;
        if (Rand() % range != 0)
            return;
    }
    StartOneShot(hour);
}

void CCitySound::StartOneShot(int hour)
{
    // The wait begins anew even if no slot is free or the start fails.
    m_nWaitMs = 0;
    // One entry more than there are sounds, because the last index can be entered twice.
    int candidates[AMBIENT_CITY_ONE_SHOTS + 1];
    int n = 0;
    for (int i = 0; i < AMBIENT_CITY_ONE_SHOTS - 1; ++i)
        if (m_OneShots[i].IsEmpty())
            candidates[n++] = i;
    // At night the last one-shot comes in twice as often.
    const bool night = hour <= 3 || hour >= 21;
    const int last = AMBIENT_CITY_ONE_SHOTS - 1;
    // With all slots free at night the last sound has 2 chances in 11.
    if (night && m_OneShots[last].IsEmpty()) {
        candidates[n++] = last;
        candidates[n++] = last;
    }
    if (n == 0)
        return;
    const int index = candidates[Rand() % n];
    CSoundRef handle;
    if (Start(handle, kCityOneShotIds[index], m_fOneShotVolume, m_fOneShotFactor))
        m_OneShots[index] = handle;
}

void CCitySound::StopAll()
{
    for (CSoundRef& s : m_Loop)
        Drop(s, -1);
    for (CSoundRef& s : m_OneShots)
        Drop(s, -1);
}

void CCitySound::Pause()
{
    // The references are kept, since Resume needs them to continue the same sounds.
    for (const CSoundRef* s : {&m_Loop[0], &m_Loop[1]})
        if (!s->IsEmpty())
            PauseSound(Engine(), *s, 50);
    for (const CSoundRef& s : m_OneShots)
        if (!s.IsEmpty())
            PauseSound(Engine(), s, 50);
}

void CCitySound::Resume()
{
    for (const CSoundRef* s : {&m_Loop[0], &m_Loop[1]})
        if (!s->IsEmpty())
            ResumeSound(*s, 50);
    for (const CSoundRef& s : m_OneShots)
        if (!s.IsEmpty())
            ResumeSound(s, 50);
}

// ---- Stadium ---------------------------------------------------------------------------------------------

bool CStadiumSound::Setup(CSoundManager* owner)
{
    m_pOwner = owner;
    m_fGain = 1.0f;
    m_iState = 0;
    m_Sound = CSoundRef();
    m_fVolume = m_fFactor = 1.0f;
    m_iLastHour = -1;
    m_Sites.Clear();
    return true;
}

void CStadiumSound::Update(bool mayStart)
{
    const int hour = g_Calendar.hour;
    // Taken in every update, unlike the school chime's, so an hour that begins while starting is
    // barred is lost for the crowd.
    const bool hourChanged = TakeHourChange(&m_iLastHour, hour);
    switch (m_iState) {
    case 0:
        // Rebuild stands last so that the map scan runs only when all else holds. States 1 and 3
        // are used up within the same call; between updates the state is 0 or 2.
        if (mayStart && hourChanged && g_iGameSpeed < kQuietSpeed && hour == 20 && m_Sites.Rebuild())
            m_iState = 1;
        break;
    case 1: m_iState = 2; break;
    case 2:
        // The crowd ends at 23 o'clock, at high game speed or when the last stadium is gone.
        if (hour < 20 || hour >= 23 || g_iGameSpeed >= kQuietSpeed || !m_Sites.Reexamine())
            m_iState = 3;
        break;
    default: m_iState = 0; break;
    }
    const float volume = m_Sites.Loudest() * BaseVolume();
    const float factor = Factor(0, 1);
    if (m_iState == 1) {
        m_fVolume = volume;
        m_fFactor = factor;
        if (!IsSoundPlaying(Engine(), m_Sound)) {
            CSoundRef handle;
            if (Start(handle, GetStadiumSoundId(), m_fVolume, m_fFactor))
                m_Sound = handle;
        }
        // A failed start returns to idle, and as the hour change is already taken, it is not
        // retried within the same hour.
        m_iState = IsSoundPlaying(Engine(), m_Sound) ? 2 : 0;
        return;
    }
    if (m_iState == 3) {
        Drop(m_Sound, 200);
        m_iState = 0;
        return;
    }
    // If the sound ends by itself its reference is cleared here, while state 2 lasts until one of
    // its end conditions holds.
    FollowWhilePlaying(m_Sound, volume, &m_fVolume, factor, &m_fFactor);
}
