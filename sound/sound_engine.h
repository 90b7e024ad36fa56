// The sound engine: owner of the DirectSound device, the sound table lookup,
// the wave store, one preloaded static voice per non-streamed sound id and
// every live sound. Game code asks for a sound by id (LoadSound) and gets a
// counted handle (CSoundRef) of a sound object; the handle functions below
// forward each request to the object's voice. The engine is also a worker
// thread: every 8 ms it advances every live voice by 8 ms, drops finished
// sounds nobody holds, and fires queued starts (CSoundCue).
//
// The sound manager owns the engine; the players are the only callers of
// the handle functions. Lock order: a sound object's lock, then voice
// locks; the engine lock (pending set) is never held with an object lock.
#pragma once

#include <atomic>
#include <map>
#include <set>

#include "core/worker_thread.h"
#include "sound/sound_buffer.h"
#include "sound/sound_table.h"
#include "sound/static_voice.h"
#include "sound/wave_archive.h"

class CSoundObject;
struct CSoundCue;

// Counted handle of a sound object; empty means no sound.
class CSoundRef {
public:
    CSoundRef() = default;
    explicit CSoundRef(CSoundObject* object);  // adds a reference
    CSoundRef(const CSoundRef& other);
    CSoundRef& operator=(const CSoundRef& other);
    ~CSoundRef() { Release(); }

    void Release();
    CSoundObject* Get() const { return m_pObject; }
    bool IsEmpty() const { return m_pObject == nullptr; }
    bool operator<(const CSoundRef& other) const { return m_pObject < other.m_pObject; }
    bool operator==(const CSoundRef& other) const { return m_pObject == other.m_pObject; }

private:
    CSoundObject* m_pObject = nullptr;
};

// A queued start, owned by the object it is attached to.
struct CSoundCue {
    int32_t kind = -1;        // -1 none; 0 milliseconds; 1 bytes of sound data
    CSoundRef target;         // whose progress decides the start; may be empty
    int32_t mode = -1;        // 0 absolute; 1 relative to attach time; 2 before the end
    int32_t amount = 0;       // position, offset or distance; the countdown without a target
    float volume = 0.0f;      // 0..1; negative: the target's volume
    DWORD frequency = 0;      // Hz; 0: the target's frequency
    int32_t fadeInMs = 0;     // negative: the table's default
};

constexpr int32_t CUE_KIND_TIME = 0;
constexpr int32_t CUE_KIND_BYTES = 1;
constexpr int32_t CUE_MODE_ABSOLUTE = 0;
constexpr int32_t CUE_MODE_RELATIVE = 1;
constexpr int32_t CUE_MODE_BEFORE_END = 2;

// One loaded sound: its voice and its queued start.
class CSoundObject {
public:
    CSoundObject(int id, CSoundVoice* voice) : m_nSoundId(id), m_pVoice(voice) {}
    ~CSoundObject();
    CSoundObject(const CSoundObject&) = delete;
    CSoundObject& operator=(const CSoundObject&) = delete;

    void AddRef();
    // Deletes the object when the count drops to 0 or below.
    void Release();

    // Read by the engine thread while the players change them (a reload
    // gives a streamed sound another id).
    std::atomic<LONG> m_nRefs{1};
    std::atomic<int32_t> m_nSoundId;
    CSoundVoice* m_pVoice;     // owned
    std::atomic<LONG> m_bCued{0};  // 1 while a cue is attached and has not fired
    CCriticalSection m_Lock;   // guards the cue flag and the cue
    CSoundCue* m_pCue = nullptr;  // owned
};

// Owning pointer to a cue.
class CSoundCueHolder {
public:
    CSoundCueHolder() = default;
    explicit CSoundCueHolder(CSoundCue* cue) : m_pCue(cue) {}
    ~CSoundCueHolder() { delete m_pCue; }
    CSoundCueHolder(const CSoundCueHolder&) = delete;
    CSoundCueHolder& operator=(const CSoundCueHolder&) = delete;
    void Reset(CSoundCue* cue)
    {
        if (cue != m_pCue)
            delete m_pCue;
        m_pCue = cue;
    }
    CSoundCue* Get() const { return m_pCue; }
    CSoundCue* Take()
    {
        CSoundCue* c = m_pCue;
        m_pCue = nullptr;
        return c;
    }

private:
    CSoundCue* m_pCue = nullptr;
};

class CSoundEngine final : public CWorkerThread {
public:
    CSoundEngine();
    ~CSoundEngine() override;

    // Creates the device (22,050 Hz, mono, 16 bits, priority level), reads
    // the bank at `archivePath` (or the loose files without one, or when it
    // cannot be read), preloads every non-streamed sound and starts the
    // engine thread. A sound whose data is bad stays silent; without any
    // sound data the engine does not start. A second call on an initialised
    // engine does nothing and answers true.
    bool Init(HWND window, const char* archivePath);
    // Clears the flag, empties both sets, deletes the static voices, the
    // wave store and the table map, releases the device.
    void Shutdown();
    bool IsInitialised() const { return m_bInitialised != 0; }
    void StopTimer();
    void RearmTimer();
    void ReleaseDevice();
    void ClearWaveData();
    bool ReloadWaveData(const char* archivePath);
    bool WriteWaveArchive(const char* archivePath);

    // Thread hooks.
    BOOL Init() override;
    BOOL Run() override;
    void Exit() override;

    // The three tick steps, in this order every 8 ms.
    void MergePendingSounds();
    void SweepSounds();
    void UpdateCues();
    // One whole tick (for tests that drive the engine themselves).
    void Tick();

    const CSoundTableMap* GetTableMap() const { return m_pTableMap; }
    IDirectSound8* GetDevice() const { return m_pDeviceRef; }
    // Live sounds as of the last tick (any thread may ask).
    size_t GetActiveCount() const { return m_nActive.load(); }
    size_t GetPendingCount();
    // Voices started since the engine was made (direct starts and fired
    // cues), for the benchmark programs.
    uint64_t GetStartCount() const { return m_nStarts.load(); }
    void CountStart() { m_nStarts.fetch_add(1, std::memory_order_relaxed); }
    // Whether the engine thread runs (tests drive ticks themselves when not).
    void SetThreadEnabled(bool enabled) { m_bThreadEnabled = enabled; }

private:
    friend void LoadSound(CSoundEngine* engine, int id, CSoundRef& out);
    friend bool ReloadSound(CSoundEngine* engine, int id, CSoundRef& out, const CSoundRef& handle);

    // Fills the wave store from the bank at `archivePath`, or from the loose
    // files when there is none or it cannot be read, and says on standard
    // error (once per process and line) which files are bad and why. False
    // when no sound at all could be read.
    bool OpenWaveData(const char* archivePath);
    bool PreloadVoices();
    CSoundVoice* CreateVoice(int id);
    CSoundVoice* CreateStreamVoice(int id);
    void StepCueByClock(CSoundObject* object);
    void StepCueByTarget(CSoundObject* object, CSoundObject* target);
    void StartCuedSound(CSoundObject* object);
    bool IsActive(CSoundObject* object) const;

    CSoundDevice m_Device;
    CSoundTableMap* m_pTableMap = nullptr;
    CWaveStore m_WaveStore;
    std::map<int32_t, CStaticVoice*> m_StaticVoices;
    HANDLE m_hTimer = nullptr;
    int32_t m_bInitialised = 0;
    IDirectSound8* m_pDeviceRef = nullptr;
    CCriticalSection m_EngineLock;
    std::set<CSoundRef> m_Pending;
    std::set<CSoundRef> m_Active;
    std::atomic<size_t> m_nActive{0};
    std::atomic<uint64_t> m_nStarts{0};
    bool m_bThreadEnabled = true;
};

// The engine's start step, shared by StartSound and a firing cue.
bool StartSoundVoice(CSoundEngine* engine, CSoundObject* object, float volume, DWORD frequency, int32_t fadeInMs);

void LoadSound(CSoundEngine* engine, int id, CSoundRef& out);
bool StartSound(CSoundEngine* engine, CSoundRef handle, float volume, DWORD frequency, int32_t fadeInMs);
bool StopSound(CSoundEngine* engine, CSoundRef handle, int32_t fadeOutMs);
bool PauseSound(CSoundEngine* engine, CSoundRef handle, DWORD fadeMs);
bool ResumeSound(CSoundRef handle, DWORD fadeMs);
bool SetSoundVolume(CSoundEngine* engine, CSoundRef handle, float volume, DWORD rampMs);
bool SetSoundFrequency(CSoundRef handle, DWORD frequency, DWORD rampMs);
DWORD GetSoundDefaultFrequency(CSoundRef handle);
DWORD GetSoundFrequency(CSoundRef handle);
float GetSoundVolume(CSoundRef handle);
int GetSoundState(CSoundRef handle);
bool IsSoundPlaying(CSoundEngine* engine, CSoundRef handle);
bool IsSoundEnding(CSoundEngine* engine, CSoundRef handle);
bool IsSoundCued(CSoundRef handle);
bool IsSoundLooping(CSoundEngine* engine, CSoundRef handle);
int GetSoundId(CSoundRef handle);
bool IsSoundIdLooping(CSoundEngine* engine, int id);
bool IsSoundIdStreamed(CSoundEngine* engine, int id);
bool HasSoundId(CSoundEngine* engine, int id);
// Reuses `handle`'s object for `id` where it can; fills `out` (empty on failure).
bool ReloadSound(CSoundEngine* engine, int id, CSoundRef& out, const CSoundRef& handle);
void ReleaseSoundHandle(CSoundRef& handle);

CSoundCue* CreateTimeCue(const CSoundRef& target, int32_t mode, int32_t amount, float volume, DWORD frequency,
                         int32_t fadeInMs);
CSoundCue* CreateByteCue(const CSoundRef& target, int32_t mode, int32_t amount, float volume, DWORD frequency,
                         int32_t fadeInMs);
bool AttachSoundCue(CSoundCueHolder& cue, const CSoundRef& handle);

// Never assigned: empty for the whole run. Players start their slots from it.
extern CSoundRef g_DefaultSound;
// The positional key that no source ever gets.
extern DWORD g_NoSoundKey;

// The engine's tick in ms and its timer's due time in 100-ns units.
constexpr DWORD SOUND_TICK_MS = 8;
