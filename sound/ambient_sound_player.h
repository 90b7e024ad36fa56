// Player 1: the background of the scene. Nobody asks it for sounds: every
// frame it looks at the world itself and decides what the scene sounds like,
// through six parts, each with its own sounds and rules:
//   train track  a loop while trains run on track of kinds 6 or 4, as loud
//                as the most audible such train (a faster recording from a
//                frequency factor of 2.0, cross-faded over 200 ms);
//   weather      a rain loop once the weather kind has held 4 s, swelling in
//                and settling to 30 %;
//   school chime at the schools on the map at 12 o'clock on working days;
//   city         two loops by time of day and how built-up the viewed area
//                is, and random one-shots (at most three at once);
//   stadium      the crowd at the soccer stadiums at 20 o'clock;
//   train horns  four horn kinds when a train's head moves between ground,
//                track of kinds 6 or 4 and underground; each kind at most
//                once every 10 s, only for a clearly audible train.
// Every part's volume is the manager's speed and zoom volume times its gain
// (the player volume); times are milliseconds of running updates.
//
// Owned by the sound manager (embedded); main thread only.
#pragma once

#include <memory>
#include <set>

#include "core/positional_sound.h"
#include "sound/sound_player.h"

constexpr int AMBIENT_CITY_ONE_SHOTS = 10;
constexpr int AMBIENT_HORN_KINDS = 4;

// The sounds of the parts; -1 where there is none.
int GetWeatherSoundId(int weatherKind);  // only rain (2) has one
int GetCityLoopSoundId(int loop);
int GetHornSoundId(int kind);
int GetStadiumSoundId();
// How loud the city's one-shots are at a built-up share (full from 0.02).
float CityOneShotDensity(float share);
// Whether `hour` differs from *lastHour, which then becomes `hour`.
bool TakeHourChange(int32_t* lastHour, int hour);

// The base of the six parts: the owner (the sound manager) and the gain.
class CAmbientPart {
public:
    virtual ~CAmbientPart() = default;
    // Takes the owner; every value as at the start, no sound held (false
    // only when the horns' state array cannot be made).
    virtual bool Setup(CSoundManager* owner) = 0;
    // Stops the part's sounds with their table fade-out.
    virtual void StopAll() = 0;
    bool HasOwner() const { return m_pOwner != nullptr; }
    float GetGain() const { return m_fGain; }
    void SetGain(float gain) { m_fGain = gain; }
    // Stops the sounds and sets the part up again for the same owner.
    void Reset();
    // Stops the sounds, then lets go of the owner: the part is silent and
    // does nothing until it is set up again.
    void StopAndRelease();
    // The manager's factors the part goes by, 1.0 without a manager: the
    // speed volume of all players but the vehicles', and the playback
    // frequency factor (the track sound's differs).
    float GetSpeedVolume() const;
    virtual float GetSpeedFrequency() const;

protected:
    CSoundEngine* Engine() const;
    // The manager's speed volume [1] x zoom volume x the gain.
    float BaseVolume() const;
    // The manager's frequency factor (row, column), 1.0 without it.
    float Factor(int row, int column) const;
    // Loads `id` into an empty handle, then starts it at the volume and the
    // default frequency x factor with the table's fade-in.
    bool Start(CSoundRef& handle, int id, float volume, float factor);
    // Sends a changed volume (ramped) and a changed factor to a sound.
    void Follow(const CSoundRef& sound, float volume, float oldVolume, float factor, float oldFactor, DWORD rampMs);
    // A one-shot in play: emptied once it has ended, else following the
    // volume (200 ms ramp) and factor, which are then stored.
    void FollowWhilePlaying(CSoundRef& sound, float volume, float* storedVolume, float factor, float* storedFactor);
    // Stops a held sound (fade -1: the table's) and empties the handle.
    void Drop(CSoundRef& handle, int32_t fadeMs);

    CSoundManager* m_pOwner = nullptr;
    float m_fGain = 1.0f;
};

class CTrainTrackSound : public CAmbientPart {
public:
    ~CTrainTrackSound() override;
    bool Setup(CSoundManager* owner) override;
    void Update(bool mayStart);
    void StopAll() override;
    float GetSpeedFrequency() const override;
    void Pause(bool all);
    void Resume();
    // The highest audibility of the trains running on track of kinds 6 or 4.
    static float FindLoudestTrain();
    float GetVolume() const { return m_fVolume; }
    float GetFactor() const { return m_fFactor; }
    const CSoundRef& Recording(int i) const { return m_Recording[i]; }

private:
    CSoundRef m_Recording[2];  // ids 70 and 128, loaded once and kept
    float m_fVolume = 0.0f;
    float m_fFactor = 1.0f;
};

class CWeatherSound : public CAmbientPart {
public:
    ~CWeatherSound() override { Drop(m_Sound, -1); }
    bool Setup(CSoundManager* owner) override;
    // Whether the confirmed weather kind changed this frame.
    bool Confirm(bool mayStart);
    void Update(bool mayStart);
    void StopAll() override { Drop(m_Sound, -1); }
    const CSoundRef& GetSound() const { return m_Sound; }
    int GetCurrent() const { return m_iCurrent; }
    float GetVolume() const { return m_fVolume; }
    uint32_t GetOnset() const { return m_nOnset; }

private:
    void StartCurrent();

    CSoundRef m_Sound;
    int32_t m_iCurrent = -1;
    int32_t m_iCandidate = -1;
    uint32_t m_nConfirmMs = 0;
    float m_fVolume = 0.0f;
    float m_fFactor = 1.0f;
    uint32_t m_nOnset = 0;  // 0..10000
};

// The positions on the map of one cell kind (the schools, the soccer
// stadiums), ordered by level, then y, then x.
class CAmbientSites {
public:
    using Set = std::set<SoundSourcePos, SoundSourceOrder>;
    CAmbientSites(int code, int subtype) : m_iCode(code), m_iSubtype(subtype) {}
    // Rebuilt from the whole map; false when none (or no map or view).
    bool Rebuild();
    // Drops the positions that no longer hold the kind; false when none.
    bool Reexamine();
    // The highest audibility of the positions.
    float Loudest() const;
    const Set& Positions() const { return m_Positions; }
    bool Add(const SoundSourcePos& p) { return m_Positions.insert(p).second; }
    bool Remove(const SoundSourcePos& p) { return m_Positions.erase(p) != 0; }
    void Clear() { m_Positions.clear(); }

private:
    bool Holds(int x, int y, int level) const;

    int m_iCode;
    int m_iSubtype;  // -1: any
    Set m_Positions;
};

class CSchoolChime : public CAmbientPart {
public:
    ~CSchoolChime() override { Drop(m_Sound, -1); }
    bool Setup(CSoundManager* owner) override;
    void Update(bool mayStart);
    void StopAll() override { Drop(m_Sound, -1); }
    const CSoundRef& GetSound() const { return m_Sound; }
    // The chime of the variant flag: 23 when set, else 22; -1 for any
    // `which` but 0.
    int GetChimeId(int which = 0) const;
    CAmbientSites& Sites() { return m_Sites; }

private:
    CSoundRef m_Sound;
    float m_fVolume = 1.0f;
    float m_fFactor = 1.0f;
    int32_t m_iLastHour = -1;
    int32_t m_bVariant = 0;  // 1 when the last chime was id 23
    CAmbientSites m_Sites{39, -1};
};

class CCitySound : public CAmbientPart {
public:
    ~CCitySound() override { StopAll(); }
    bool Setup(CSoundManager* owner) override;
    // The three steps of a frame: the area measure, the loops, the
    // one-shots.
    void Update(bool mayStart);
    void MeasureArea();
    void UpdateLoops(bool mayStart);
    void UpdateOneShots(bool mayStart);
    void StopAll() override;
    void Pause();
    void Resume();
    float GetShare() const { return m_fShare; }
    uint32_t GetRoads() const { return m_nRoads; }
    const CSoundRef& Loop(int i) const { return m_Loop[i]; }
    float LoopVolume(int i) const { return m_fLoopVolume[i]; }
    int CountOneShots() const;
    const CSoundRef& OneShot(int index) const { return m_OneShots[index]; }

private:
    void StartOneShot(int hour);

    CSoundRef m_Loop[2];  // ids 11 and 12
    CSoundRef m_OneShots[AMBIENT_CITY_ONE_SHOTS];  // by one-shot index, empty when none
    float m_fLoopVolume[2] = {1.0f, 1.0f};
    float m_fOneShotVolume = 1.0f;
    float m_fLoopFactor = 1.0f;
    float m_fOneShotFactor = 1.0f;
    float m_fShare = 1.0f;  // built-up share of the viewed area, 0..1
    uint32_t m_nRoads = 0;
    uint32_t m_nWaitMs = 0;
};

class CStadiumSound : public CAmbientPart {
public:
    ~CStadiumSound() override { Drop(m_Sound, -1); }
    bool Setup(CSoundManager* owner) override;
    void Update(bool mayStart);
    void StopAll() override { Drop(m_Sound, -1); }
    CAmbientSites& Sites() { return m_Sites; }
    int GetState() const { return m_iState; }
    const CSoundRef& GetSound() const { return m_Sound; }

private:
    int32_t m_iState = 0;  // 0 idle, 1 starting, 2 sounding, 3 ending
    CSoundRef m_Sound;
    float m_fVolume = 1.0f;
    float m_fFactor = 1.0f;
    int32_t m_iLastHour = -1;
    CAmbientSites m_Sites{25, 0};
};

class CTrainHornSound : public CAmbientPart {
public:
    ~CTrainHornSound() override;
    // False when the head-state array cannot be made.
    bool Setup(CSoundManager* owner) override;
    // The two steps of a frame: the voices, then the triggers.
    void Update(bool mayStart);
    void UpdateVoices(bool mayStart);
    void UpdateTriggers(bool mayStart);
    void StopAll() override;
    const CSoundRef& Horn(int kind) const { return m_Horns[kind].sound; }
    uint32_t WaitMs(int kind) const { return m_Horns[kind].waitMs; }

private:
    friend class CAmbientSoundPlayer;
    struct Voice {
        CSoundRef sound;  // loaded at the first horn of the kind and kept
        uint32_t waitMs = 0;
        RECT rect{};      // where the train was when it sounded
        float volume = 1.0f;
        float factor = 1.0f;
    };
    Voice m_Horns[AMBIENT_HORN_KINDS];
    std::unique_ptr<int32_t[]> m_pHeadStates;  // vehicle ids 0..64
    int32_t m_Queue[AMBIENT_HORN_KINDS][65] = {};
    int32_t m_QueueCount[AMBIENT_HORN_KINDS] = {};
};

// The head state of a vehicle for the horns: -1 not in use, 0 a map-edge
// train in use, else the train's head level state.
int GetVehicleHeadState(int id);
// The horn kind of a vehicle (0..3), -1 without a type record.
int GetVehicleHornKind(int id);
// 12 o'clock chimes: not on Saturdays, Sundays, January 1 to 3 and
// December 30 and 31.
bool IsSchoolWorkingDay(int month, int day, int weekday);
// The day factor of city loop 0 or 1 at an hour and minute.
float CityLoopDayFactor(int loop, int hour, int minute);
// The onset envelope of the rain at an onset level 0..10000.
float WeatherOnsetGain(uint32_t level);

class CAmbientSoundPlayer final : public CSoundPlayer {
public:
    BOOL Init(CSoundManager* manager) override;
    void StopAll() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    void Update() override;

    CTrainTrackSound m_TrainTrack;
    CWeatherSound m_Weather;
    CSchoolChime m_School;
    CCitySound m_City;
    CStadiumSound m_Stadium;
    CTrainHornSound m_Horns;
};
