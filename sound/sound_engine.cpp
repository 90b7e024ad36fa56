/*
 * Plays the sounds of a table by id through DirectSound voices and gives callers counted handles
 * to them. LoadSound puts a new object into m_Pending under the engine lock; the engine thread
 * wakes about every 8 ms, moves pending objects to m_Active, updates their voices, drops finished
 * ones that nobody else holds and steps the queued starts. Handle functions work directly on the
 * object's voice, while a queued start is guarded by the object's own lock. Device, table, wave
 * data and preloaded voices must be up before a load yields anything, and the thread must end
 * before Shutdown empties the sets.
 */
#include "sound/sound_engine.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "sound/stream_voice.h"

CSoundRef g_DefaultSound;
DWORD g_NoSoundKey = 0;

namespace {

// Buffer flags of every voice the engine makes.
constexpr DWORD kVoiceFlags = DSBCAPS_LOCDEFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
constexpr LONGLONG kTickDue = -80000;         // 8 ms in 100-ns units, relative
constexpr LONGLONG kParkDue = -1000000000LL;  // 100 s
constexpr DWORD kDefaultCueFrequency = 22050;

// Arms a one-shot timer (the period is 0), so each tick has to arm it again. A null handle gives
// false.
bool ArmTimer(HANDLE timer, LONGLONG due)
{
    LARGE_INTEGER d;
    d.QuadPart = due;
    return timer && SetWaitableTimer(timer, &d, 0, nullptr, nullptr, FALSE);
}

// Scale between a caller's volume and the voice's level: levels are set as factor times volume,
// and StartCuedSound divides by it to go back. Without a table the factor is 0.01, which leaves
// sounds nearly silent.
float TableVolumeFactor(CSoundEngine* engine, int id)
{
    const CSoundTableMap* map = engine ? engine->GetTableMap() : nullptr;
    return map ? map->GetVolumeFactor(id) : 0.01f;
}

// Drops a pending cue of the object under its lock; true when there was one.
bool DropCue(CSoundObject* o)
{
    if (!o->m_bCued)
        return false;
    // The test above is only a cheap way out. The engine thread may start the cue and clear the
    // flag before the lock is taken, so it is tested again inside.
    CSingleLock lock(&o->m_Lock, TRUE);
    if (!o->m_bCued)
        return false;
    delete o->m_pCue;
    o->m_pCue = nullptr;
    o->m_bCued.store(0);
    return true;
}

// Drops the cue without starting the sound. It takes no lock itself: UpdateCues already holds the
// object's lock around the step functions that call this.
void EndSoundCue(CSoundObject* o)
{
    delete o->m_pCue;
    o->m_pCue = nullptr;
    o->m_bCued.store(0);
}

}  // namespace

// ---- Handles and objects -------------------------------------------------------------------------

CSoundRef::CSoundRef(CSoundObject* object) : m_pObject(object)
{
    // The handle adds a reference of its own, so whoever made the object still has to give up the
    // construction reference, as LoadSound does.
    if (m_pObject)
        m_pObject->AddRef();
}

CSoundRef::CSoundRef(const CSoundRef& other) : m_pObject(other.m_pObject)
{
    if (m_pObject)
        m_pObject->AddRef();
}

CSoundRef& CSoundRef::operator=(const CSoundRef& other)
{
    if (other.m_pObject == m_pObject)
        return *this;
    // The new object gets its reference before the old one loses its own, and the old release
    // comes last, because it may delete an object whose cue holds further handles.
    CSoundObject* old = m_pObject;
    m_pObject = other.m_pObject;
    if (m_pObject)
        m_pObject->AddRef();
    if (old)
        old->Release();
    return *this;
}

void CSoundRef::Release()
{
    CSoundObject* o = m_pObject;
    // Emptied before the release, so that a destructor run by it never finds this handle still
    // pointing at the dying object.
    m_pObject = nullptr;
    if (o)
        o->Release();
}

void ReleaseSoundHandle(CSoundRef& handle) { handle.Release(); }

CSoundObject::~CSoundObject()
{
    delete m_pCue;  // releases the handle the cue holds
    delete m_pVoice;
}

void CSoundObject::AddRef() { m_nRefs.fetch_add(1); }

// fetch_sub returns the count before the subtraction: with one reference left it returns 1, 1 - 1
// is 0, and the object deletes itself. The caller must not touch it afterwards.
void CSoundObject::Release()
{
    if (m_nRefs.fetch_sub(1) - 1 <= 0)
        delete this;
}

// ---- Engine ---------------------------------------------------------------------------------------

CSoundEngine::CSoundEngine() : m_pTableMap(new (std::nothrow) CSoundTableMap()) {}

CSoundEngine::~CSoundEngine()
{
    // Has to come before Shutdown: the thread walks m_Active without the engine lock, and Shutdown
    // clears that set.
    Stop(FALSE);
    Shutdown();
    delete m_pTableMap;
    m_pTableMap = nullptr;
}

// Also the clean-up for every failed step of Init, so it must cope with a half-built engine.
// Objects that a caller still holds outlive the clearing of the sets, since only the sets'
// references go.
void CSoundEngine::Shutdown()
{
    // Cleared first, so that LoadSound and ReloadSound turn away new requests while the rest is
    // taken down.
    m_bInitialised = 0;
    {
        CSingleLock lock(&m_EngineLock, TRUE);
        m_Pending.clear();
        m_Active.clear();
        m_nActive = 0;
    }
    for (auto& [id, voice] : m_StaticVoices)
        delete voice;
    m_StaticVoices.clear();
    m_WaveStore.Clear();
    if (m_pTableMap)
        m_pTableMap->Reset();
    ReleaseDevice();
}

void CSoundEngine::ReleaseDevice()
{
    // The extra reference from CopyDevice goes first, then the pair releases its primary buffer
    // and the device.
    SafeRelease(m_pDeviceRef);
    m_Device.Release();
}

// Brings things up in the order they depend on each other: device, table, wave data, then voices
// made from that data. A second call on a running engine returns true and changes nothing; any
// failure undoes everything through Shutdown.
bool CSoundEngine::Init(HWND window, const char* archivePath)
{
    if (m_bInitialised)
        return true;
    if (FAILED(CreateDirectSound(&m_Device, window, 22050, 1, 16, DSSCL_PRIORITY))) {
        Shutdown();
        return false;
    }
    m_Device.CopyDevice(&m_pDeviceRef);
    if (!ResetSoundTableMap(m_pTableMap)) {
        Shutdown();
        return false;
    }
    if (!OpenWaveData(archivePath) || !PreloadVoices()) {
        Shutdown();
        return false;
    }
    // Only after PreloadVoices, which still reads the wave data to fill the static voices.
    m_WaveStore.LetGoOfBankPages();
    DSCAPS caps{};
    if (FAILED(m_Device.GetCaps(&caps))) {
        Shutdown();
        return false;
    }
    // The device's rate limits, kept for SetSoundFrequency, which clamps the frequency of a queued
    // start to them.
    g_SoundMinRate = caps.dwMinSecondarySampleRate;
    g_SoundMaxRate = caps.dwMaxSecondarySampleRate;
    // Must be set before CreateThread, because the thread's own Init gives up when it finds the
    // flag clear.
    m_bInitialised = 1;
    // Without its thread nothing would ever advance: that is a failure.
    if (m_bThreadEnabled && !CreateThread()) {
        Shutdown();
        return false;
    }
    return true;
}

// Tries the archive first and the loose files second, and reports the problems on stderr. Without
// a path it goes straight to the loose files.
bool CSoundEngine::OpenWaveData(const char* archivePath)
{
    WaveDataProblems problems;
    bool opened = archivePath && OpenWaveArchive(&m_WaveStore, m_pTableMap, archivePath, false, &problems);
    if (!opened) {
        if (archivePath)
            problems.back() += "; reading the loose files instead";
        // Marks where the archive's messages end. If no loose file can be read, the list is cut
        // back to here: one archive line and 40 file lines become that one line plus the single
        // summary.
        const size_t bankLines = problems.size();
        opened = OpenLooseWaveFiles(&m_WaveStore, m_pTableMap, &problems);
        if (m_WaveStore.GetCount() == 0) {
            // Not one file: one line for them all.
            problems.resize(bankLines);
            problems.push_back("no sound data: neither \"Sound.Dat\" nor the sound table's files under "
                               "\"SoundData/\" could be read; running without sound");
            opened = false;
        }
    }
    // Shared by all engines in the process, so a message already printed is not repeated by a
    // later Init or ReloadWaveData.
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(lock);
    for (const std::string& line : problems)
        if (said.insert(line).second)
            std::fprintf(stderr, "sound: %s\n", line.c_str());
    return opened;
}

// Makes one static voice for each sound that is not streamed; CreateVoice later clones it for each
// load. Only an id of -1 in the table makes this fail.
bool CSoundEngine::PreloadVoices()
{
    for (int i = 0; i < m_pTableMap->GetCount(); ++i) {
        const int id = m_pTableMap->GetIdAt(i);
        if (id == -1)
            return false;
        if (m_pTableMap->GetStreamFlag(id) || m_StaticVoices.count(id))
            continue;
        // A sound without data, or whose data makes no voice, stays silent
        // (its loads fail); it takes no other sound with it.
        CWaveSource* source = m_WaveStore.CloneSource(id);
        if (!source)
            continue;
        auto* voice = new (std::nothrow) CStaticVoice();
        HRESULT hr = voice ? CStaticVoice::CreateFromSource(source, kVoiceFlags, voice, m_pDeviceRef, GUID_NULL)
                           : E_OUTOFMEMORY;
        // The cloned source is deleted on success and on failure alike; the voice does not take it
        // over.
        delete source;
        if (FAILED(hr)) {
            delete voice;
            continue;
        }
        m_StaticVoices[id] = voice;
    }
    return true;
}

void CSoundEngine::ClearWaveData()
{
    m_WaveStore.Clear();
    if (m_pTableMap)
        m_pTableMap->Reset();
}

bool CSoundEngine::ReloadWaveData(const char* archivePath)
{
    if (!ResetSoundTableMap(m_pTableMap) || !OpenWaveData(archivePath))
        return false;
    m_WaveStore.LetGoOfBankPages();
    return true;
}

// The leading :: picks the free function. Without it the name would find this member instead.
bool CSoundEngine::WriteWaveArchive(const char* archivePath) { return ::WriteWaveArchive(m_pTableMap, archivePath); }

// Moves the due time 100 seconds away before cancelling. A cancel alone does not change the
// signalled state of a timer that has already fired, whereas setting it again does.
void CSoundEngine::StopTimer()
{
    if (ArmTimer(m_hTimer, kParkDue))
        CancelWaitableTimer(m_hTimer);
}

void CSoundEngine::RearmTimer() { ArmTimer(m_hTimer, kTickDue); }

size_t CSoundEngine::GetPendingCount()
{
    CSingleLock lock(&m_EngineLock, TRUE);
    return m_Pending.size();
}

// Runs for the thread, ahead of Run. A timer left from an earlier run is closed first, and a
// failed creation shows up as FALSE because ArmTimer refuses a null handle.
BOOL CSoundEngine::Init()
{
    if (!m_bInitialised)
        return FALSE;
    if (m_hTimer)
        CloseHandle(m_hTimer);
    // TRUE makes it a manual-reset timer: once fired it stays signalled until it is set again.
    m_hTimer = CreateWaitableTimerA(nullptr, TRUE, nullptr);
    return ArmTimer(m_hTimer, kTickDue) ? TRUE : FALSE;
}

BOOL CSoundEngine::Run()
{
    // The timer handle is copied once, so m_hTimer must not be replaced while this loop runs.
    const HANDLE waits[2] = {m_hTimer, GetStopEvent()};
    for (;;) {
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0 + 1)
            return TRUE;
        if (w != WAIT_OBJECT_0)
            return FALSE;
        Tick();
        // Setting the timer clears its signal; otherwise the next wait would return at once. As it
        // is set after the tick, the gap is 8 ms plus the time the tick took. If the timer and the
        // stop event are both signalled, the timer's lower index wins, and the stop is seen on the
        // next wait.
        if (!ArmTimer(m_hTimer, kTickDue))
            return FALSE;
    }
}

void CSoundEngine::Exit()
{
    StopTimer();
    if (m_hTimer)
        CloseHandle(m_hTimer);
    m_hTimer = nullptr;
}

// New sounds are merged first so that this tick already updates them and cues can find them as
// active targets. The count is taken last, after the sweep.
void CSoundEngine::Tick()
{
    MergePendingSounds();
    SweepSounds();
    UpdateCues();
    m_nActive = m_Active.size();
}

// The engine lock is held only for this move. Sweeping and cue work then run on m_Active without
// it, so a LoadSound on another thread does not wait for them.
void CSoundEngine::MergePendingSounds()
{
    CSingleLock lock(&m_EngineLock, TRUE);
    m_Active.insert(m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
}

void CSoundEngine::SweepSounds()
{
    for (auto it = m_Active.begin(); it != m_Active.end();) {
        CSoundObject* o = it->Get();
        int32_t state = VOICE_IDLE;
        const HRESULT hr = o->m_pVoice->Update(SOUND_TICK_MS, &state);
        // One reference means that only m_Active holds the object. An idle sound stays while a
        // caller has a handle, while it waits for its own start, or while another sound's cue
        // names it as target.
        if ((FAILED(hr) || state == VOICE_IDLE) && o->m_nRefs <= 1 && !o->m_bCued)
            it = m_Active.erase(it);  // releases and deletes it
        else
            ++it;
    }
}

bool CSoundEngine::IsActive(CSoundObject* object) const
{
    // The set is keyed by handles, so a temporary one is built for the lookup. It adds and drops a
    // reference, so the object must already be kept alive by someone, here by the cue.
    CSoundRef probe(object);
    return m_Active.count(probe) != 0;
}

void CSoundEngine::UpdateCues()
{
    for (const CSoundRef& ref : m_Active) {
        CSoundObject* o = ref.Get();
        int32_t own = 0;
        // A paused voice holds its cue still: neither the clock nor the target's position is
        // looked at until the pause ends.
        if (FAILED(o->m_pVoice->GetState(&own)) || own == VOICE_PAUSED || !o->m_bCued)
            continue;
        CSingleLock lock(&o->m_Lock, TRUE);
        // Tested again under the lock, since StopSound or StartSound may have dropped the cue in
        // the meantime.
        if (!o->m_bCued || !o->m_pCue)
            continue;
        CSoundObject* target = o->m_pCue->target.Get();
        if (!target) {
            StepCueByClock(o);
            continue;
        }
        if (!IsActive(target)) {
            // A target that has left the active set will not advance again. The cue lets go of it
            // and counts down by the clock from this tick on.
            o->m_pCue->target.Release();
            StepCueByClock(o);
            continue;
        }
        // The target is itself waiting to start, so a chain of queued sounds begins link by link.
        if (target->m_bCued)
            continue;
        int32_t state = 0;
        const HRESULT hr = target->m_pVoice->GetState(&state);
        // A target that has ended or is stopping gives no useful position, so the clock takes
        // over. States not named here, such as paused, leave the cue waiting.
        if (FAILED(hr) || state == VOICE_IDLE || state == VOICE_STOPPING)
            StepCueByClock(o);
        else if (state == VOICE_PLAYING || state == VOICE_STARTING)
            StepCueByTarget(o, target);
    }
}

// Counts the amount down by one tick, in milliseconds or in this voice's own bytes, and starts the
// sound once nothing is left. An amount of zero or less starts it at once.
void CSoundEngine::StepCueByClock(CSoundObject* o)
{
    CSoundCue* cue = o->m_pCue;
    if (cue->amount > 0) {
        if (cue->kind == CUE_KIND_BYTES) {
            DWORD bytes = 0;
            if (FAILED(o->m_pVoice->MsToBytes(SOUND_TICK_MS, &bytes))) {
                EndSoundCue(o);
                return;
            }
            // Capping the step keeps the sum in range: the amount is at least 1 here, and 1 -
            // 2147483647 still fits in 32 bits.
            cue->amount -= static_cast<int32_t>(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes);
        } else {
            cue->amount -= static_cast<int32_t>(SOUND_TICK_MS);
        }
        if (cue->amount > 0)
            return;
    }
    StartCuedSound(o);
}

// Compares the cue with how far the target has played, both in the cue's unit, and starts the
// sound when the point is reached. If the target's voice cannot answer, the cue is dropped and the
// sound does not start.
void CSoundEngine::StepCueByTarget(CSoundObject* o, CSoundObject* target)
{
    CSoundCue* cue = o->m_pCue;
    const bool bytes = cue->kind == CUE_KIND_BYTES;
    DWORD position = 0;
    HRESULT hr = bytes ? target->m_pVoice->GetPositionBytes(&position) : target->m_pVoice->GetPositionMs(&position);
    if (FAILED(hr)) {
        EndSoundCue(o);
        return;
    }
    if (cue->mode == CUE_MODE_ABSOLUTE) {
        if (static_cast<int64_t>(cue->amount) <= static_cast<int64_t>(position))
            StartCuedSound(o);
        return;
    }
    DWORD length = 0;
    hr = bytes ? target->m_pVoice->GetLengthBytes(&length) : target->m_pVoice->GetLengthMs(&length);
    if (FAILED(hr)) {
        EndSoundCue(o);
        return;
    }
    // Here the amount is zero or negative, counted back from the target's end. With -500, a length
    // of 2000 and a position of 1501, -500 < -499 holds and the sound starts; at position 1500 it
    // does not. The sums are 64-bit because the unsigned difference would wrap. An amount of 0
    // normally waits until the target goes idle and StepCueByClock starts the sound.
    if (static_cast<int64_t>(cue->amount) < static_cast<int64_t>(position) - static_cast<int64_t>(length))
        StartCuedSound(o);
}

// Fills in the values the cue left open from its target, then starts the voice. The caller holds
// the object's lock.
void CSoundEngine::StartCuedSound(CSoundObject* o)
{
    CSoundCue* cue = o->m_pCue;
    o->m_pCue = nullptr;
    float volume = 1.0f;
    CSoundObject* target = cue->target.Get();
    if (cue->volume >= 0.0f) {
        volume = cue->volume;
    } else if (target) {
        CSoundVoice* tv = target->m_pVoice;
        DWORD mask = 0;
        float v = 0.0f;
        HRESULT hr;
        // Picks which volume to inherit: the current one while the target fades out to a stop, the
        // base volume while another ramp runs, and otherwise the current one again.
        if (tv->GetAutoStop(&mask) == S_OK)
            hr = tv->GetVolume(&v);
        else if (tv->GetVolumeRamp(nullptr) == S_OK)
            hr = tv->GetBaseVolume(&v);
        else
            hr = tv->GetVolume(&v);
        if (SUCCEEDED(hr)) {
            // The target's level contains its own table factor, which is taken out because
            // StartSoundVoice multiplies by this sound's factor. A target at 0.4 with factor 0.8
            // gives 0.5; with a factor of 0.6 here, this sound plays at 0.3.
            v /= TableVolumeFactor(this, target->m_nSoundId);
            volume = v > 1.0f ? 1.0f : v;
        }
    }
    DWORD frequency = cue->frequency;
    if (frequency == 0) {
        frequency = kDefaultCueFrequency;
        DWORD f = 0;
        if (target && SUCCEEDED(target->m_pVoice->GetFrequency(&f)))
            frequency = f;
    }
    StartSoundVoice(this, o, volume, frequency, cue->fadeInMs);
    // Cleared only after the voice was started, so GetSoundState reports playing throughout and
    // callers see no idle gap at the hand-over.
    o->m_bCued.store(0);
    delete cue;
}

CSoundVoice* CSoundEngine::CreateStreamVoice(int id)
{
    CWaveSource* source = m_WaveStore.CloneSource(id);
    if (!source)
        return nullptr;
    DWORD avg = 0;
    if (FAILED(source->GetAvgBytesPerSec(&avg)))
        avg = 0;
    auto* voice = new (std::nothrow) CStreamVoice();
    HRESULT hr = voice ? CStreamVoice::CreateFromSource(source, voice, m_pDeviceRef, avg, kVoiceFlags, GUID_NULL)
                       : E_OUTOFMEMORY;
    delete source;
    if (FAILED(hr)) {
        delete voice;
        return nullptr;
    }
    return voice;
}

// A streamed sound gets a new voice with a source of its own; any other is cloned from its
// preloaded voice. Null when there is no data or no preloaded voice.
CSoundVoice* CSoundEngine::CreateVoice(int id)
{
    if (m_pTableMap->GetStreamFlag(id))
        return CreateStreamVoice(id);
    auto it = m_StaticVoices.find(id);
    if (it == m_StaticVoices.end())
        return nullptr;
    CStaticVoice* clone = nullptr;
    if (FAILED(CStaticVoice::Clone(it->second, &clone)))
        return nullptr;
    return clone;
}

// ---- Handle functions --------------------------------------------------------------------------------

void LoadSound(CSoundEngine* engine, int id, CSoundRef& out)
{
    out.Release();
    if (!engine || !engine->m_bInitialised || !engine->m_pTableMap->HasRow(id))
        return;
    CSoundVoice* voice = engine->CreateVoice(id);
    if (!voice)
        return;
    auto* object = new (std::nothrow) CSoundObject(id, voice);
    if (!object) {
        delete voice;
        return;
    }
    {
        CSingleLock lock(&engine->m_EngineLock, TRUE);
        engine->m_Pending.insert(CSoundRef(object));
    }
    // The construction reference is still held here. Without it the engine thread could merge and
    // sweep the idle object before `out` has its own reference.
    out = CSoundRef(object);
    object->Release();  // the construction reference
}

// Common to direct and queued starts. A negative fade takes the table's fade-in, zero sets the
// level at once, and a frequency of 0 means the voice's default. It leaves the cue alone, which
// StartSound drops beforehand.
bool StartSoundVoice(CSoundEngine* engine, CSoundObject* o, float volume, DWORD frequency, int32_t fadeInMs)
{
    CSoundVoice* v = o->m_pVoice;
    const CSoundTableMap* map = engine ? engine->GetTableMap() : nullptr;
    v->Stop();
    if (fadeInMs < 0)
        fadeInMs = map ? map->GetFadeInMs(o->m_nSoundId) : 0;
    const float level = TableVolumeFactor(engine, o->m_nSoundId) * volume;
    HRESULT hr;
    if (fadeInMs > 0) {
        // The ramp has to begin from silence, so the voice is set to 0 before it rises to the
        // level.
        hr = v->SetVolume(0.0f);
        if (SUCCEEDED(hr))
            hr = v->VolumeRamp(level, static_cast<DWORD>(fadeInMs));
    } else {
        hr = v->SetVolume(level);
    }
    if (FAILED(hr))
        return false;
    hr = frequency == 0 ? v->ResetFrequency() : v->SetFrequency(frequency);
    if (FAILED(hr))
        return false;
    v->SetLoop(map && map->GetLoopFlag(o->m_nSoundId) ? TRUE : FALSE);
    if (FAILED(v->Play()))
        return false;
    if (engine)
        engine->CountStart();
    return true;
}

bool StartSound(CSoundEngine* engine, CSoundRef handle, float volume, DWORD frequency, int32_t fadeInMs)
{
    CSoundObject* o = handle.Get();
    if (!o || !engine)
        return false;
    // A direct start replaces a queued one; otherwise the cue would restart the sound later.
    DropCue(o);
    return StartSoundVoice(engine, o, volume, frequency, fadeInMs);
}

bool StopSound(CSoundEngine* engine, CSoundRef handle, int32_t fadeOutMs)
{
    CSoundObject* o = handle.Get();
    if (!o)
        return false;
    // A sound that was still waiting has nothing to fade, so it is stopped at once.
    if (DropCue(o))
        fadeOutMs = 0;
    // A negative time asks for the table's fade-out, which is used only for a voice that is
    // playing or starting; in other states the stop is immediate.
    if (fadeOutMs < 0) {
        const int state = GetSoundState(handle);
        if (state != VOICE_PLAYING && state != VOICE_STARTING) {
            fadeOutMs = 0;
        } else {
            const CSoundTableMap* map = engine ? engine->GetTableMap() : nullptr;
            fadeOutMs = map ? map->GetFadeOutMs(o->m_nSoundId) : 0;
        }
    }
    if (fadeOutMs == 0)
        return SUCCEEDED(o->m_pVoice->Stop());
    DWORD mask = 0;
    const HRESULT hr = o->m_pVoice->GetAutoStop(&mask);
    // S_FALSE means no automatic stop is set yet. The ramp to silence is paired with a stop on
    // volume, so the voice ends when the fade does.
    if (hr == S_FALSE) {
        if (FAILED(o->m_pVoice->VolumeRamp(0.0f, static_cast<DWORD>(fadeOutMs))))
            return false;
        o->m_pVoice->SetAutoStop(VOICE_AUTOSTOP_VOLUME);
        return true;
    }
    return SUCCEEDED(hr);  // a fade-out runs already
}

bool PauseSound(CSoundEngine* engine, CSoundRef handle, DWORD fadeMs)
{
    CSoundObject* o = handle.Get();
    if (!o)
        return false;
    VoiceRamp ramp;
    if (IsSoundEnding(engine, handle) && o->m_pVoice->GetVolumeRamp(&ramp) == S_OK) {
        // The ramp must go first, because SetVolume is ignored while one runs.
        o->m_pVoice->CancelVolumeRamp();
        o->m_pVoice->SetVolume(ramp.target);
    }
    return SUCCEEDED(o->m_pVoice->Pause(fadeMs));
}

bool ResumeSound(CSoundRef handle, DWORD fadeMs)
{
    CSoundObject* o = handle.Get();
    if (!o)
        return false;
    // A queued sound has not played yet, so there is nothing to resume. The voice is stopped
    // instead and the cue stays, to be stepped again by UpdateCues, which passes over paused
    // voices.
    if (o->m_bCued)
        return SUCCEEDED(o->m_pVoice->Stop());
    return SUCCEEDED(o->m_pVoice->Resume(fadeMs));
}

bool SetSoundVolume(CSoundEngine* engine, CSoundRef handle, float volume, DWORD rampMs)
{
    CSoundObject* o = handle.Get();
    if (!o)
        return false;
    if (o->m_bCued) {
        CSingleLock lock(&o->m_Lock, TRUE);
        // Only a volume the cue states itself is changed here. A negative one is to be taken from
        // the target at the start, so the call goes on to the voice instead.
        if (o->m_bCued && o->m_pCue && o->m_pCue->volume >= 0.0f) {
            o->m_pCue->volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
            return true;
        }
    }
    const float level = TableVolumeFactor(engine, o->m_nSoundId) * volume;
    if (rampMs == 0)
        return o->m_pVoice->SetVolume(level) == S_OK;  // S_FALSE: ignored while a ramp runs
    DWORD mask = 0;
    const HRESULT stopping = o->m_pVoice->GetAutoStop(&mask);
    if (stopping == S_OK)
        return true;  // fading out to stop: nothing changes
    if (FAILED(stopping))
        return false;
    // A ramp that replaced a running one (S_FALSE) was taken all the same.
    return SUCCEEDED(o->m_pVoice->VolumeRamp(level, rampMs));
}

bool SetSoundFrequency(CSoundRef handle, DWORD frequency, DWORD rampMs)
{
    CSoundObject* o = handle.Get();
    if (!o)
        return false;
    // Zero asks for the voice's default, looked up first so that the cue and the voice both get a
    // real rate.
    if (frequency == 0 && FAILED(o->m_pVoice->GetDefaultFrequency(&frequency)))
        return false;
    if (o->m_bCued) {
        CSingleLock lock(&o->m_Lock, TRUE);
        if (o->m_bCued && o->m_pCue && o->m_pCue->frequency != 0) {
            // Clamped to the device's limits: with limits of 100 and 100000, a request for 200000
            // is stored as 100000.
            o->m_pCue->frequency = frequency < g_SoundMinRate ? g_SoundMinRate
                                                              : (frequency > g_SoundMaxRate ? g_SoundMaxRate : frequency);
            return true;
        }
    }
    if (rampMs > 0)
        return SUCCEEDED(o->m_pVoice->FrequencyRamp(frequency, rampMs));
    return o->m_pVoice->SetFrequency(frequency) == S_OK;
}

DWORD GetSoundDefaultFrequency(CSoundRef handle)
{
    DWORD f = 0;
    if (!handle.Get() || FAILED(handle.Get()->m_pVoice->GetDefaultFrequency(&f)))
        return 0;
    return f;
}

DWORD GetSoundFrequency(CSoundRef handle)
{
    DWORD f = 0;
    if (!handle.Get() || FAILED(handle.Get()->m_pVoice->GetFrequency(&f)))
        return 0;
    return f;
}

// Gives the voice's level with the table factor already in it, not the volume passed to
// SetSoundVolume: 0.5 with factor 0.8 reads back as 0.4. Failure is -1, as 0 is a real level.
float GetSoundVolume(CSoundRef handle)
{
    float v = 0.0f;
    if (!handle.Get() || FAILED(handle.Get()->m_pVoice->GetVolume(&v)))
        return -1.0f;
    return v;
}

int GetSoundState(CSoundRef handle)
{
    CSoundObject* o = handle.Get();
    int32_t s = 0;
    if (!o || FAILED(o->m_pVoice->GetState(&s)))
        return 0;
    // A waiting sound counts as playing although its voice is still silent, unless it has been
    // paused.
    if (o->m_bCued)
        return s == VOICE_PAUSED ? VOICE_PAUSED : VOICE_PLAYING;
    return s;
}

bool IsSoundPlaying(CSoundEngine*, CSoundRef handle)
{
    const int s = GetSoundState(handle);
    return s == VOICE_PLAYING || s == VOICE_PAUSED || s == VOICE_STARTING;
}

// True for a sound that has ended as well as for one fading out to a stop; false for an empty
// handle.
bool IsSoundEnding(CSoundEngine* engine, CSoundRef handle)
{
    if (!handle.Get())
        return false;
    if (!IsSoundPlaying(engine, handle))
        return true;
    DWORD mask = 0;
    return handle.Get()->m_pVoice->GetAutoStop(&mask) == S_OK;
}

bool IsSoundCued(CSoundRef handle) { return handle.Get() && handle.Get()->m_bCued != 0; }

bool IsSoundLooping(CSoundEngine* engine, CSoundRef handle)
{
    return handle.Get() && IsSoundIdLooping(engine, handle.Get()->m_nSoundId);
}

int GetSoundId(CSoundRef handle) { return handle.Get() ? handle.Get()->m_nSoundId.load() : -1; }

bool IsSoundIdLooping(CSoundEngine* engine, int id)
{
    return engine && engine->IsInitialised() && engine->GetTableMap()->GetLoopFlag(id) != 0;
}

bool IsSoundIdStreamed(CSoundEngine* engine, int id)
{
    return engine && engine->IsInitialised() && engine->GetTableMap()->GetStreamFlag(id) != 0;
}

bool HasSoundId(CSoundEngine* engine, int id)
{
    return engine && engine->IsInitialised() && engine->GetTableMap()->HasRow(id);
}

// Makes the handle play another sound. Between two streamed sounds the source is swapped inside
// the same object, so every holder of it gets the new id; otherwise `out` receives a new object
// and other handles keep the old one. On failure `out` is empty.
bool ReloadSound(CSoundEngine* engine, int id, CSoundRef& out, const CSoundRef& handle)
{
    CSoundRef keep = handle;  // `out` may be `handle`
    out.Release();
    CSoundObject* o = keep.Get();
    if (!o || !engine || !engine->m_bInitialised || !engine->m_pTableMap->HasRow(id))
        return false;
    o->m_pVoice->Stop();
    if (o->m_nSoundId == id) {
        out = keep;
        return true;
    }
    const CSoundTableMap* map = engine->m_pTableMap;
    if (map->GetStreamFlag(o->m_nSoundId) && map->GetStreamFlag(id)) {
        CWaveSource* source = engine->m_WaveStore.CloneSource(id);
        auto* voice = dynamic_cast<CStreamVoice*>(o->m_pVoice);
        if (!source || !voice || FAILED(voice->ReplaceSource(&source))) {
            delete source;
            return false;
        }
        o->m_nSoundId = id;
        out = keep;
        return true;
    }
    LoadSound(engine, id, out);
    return !out.IsEmpty();
}

// ---- Queued starts --------------------------------------------------------------------------------------

namespace {

CSoundCue* CreateCue(int32_t kind, const CSoundRef& target, int32_t mode, int32_t amount, float volume,
                     DWORD frequency, int32_t fadeInMs)
{
    if (mode < CUE_MODE_ABSOLUTE || mode > CUE_MODE_BEFORE_END)
        return nullptr;
    auto* cue = new (std::nothrow) CSoundCue();
    if (!cue)
        return nullptr;
    // An absolute point cannot lie before the start, nor a point counted from the end after it, so
    // the wrong sign becomes 0: +300 before the end is stored as 0. Relative amounts are kept as
    // given.
    if ((mode == CUE_MODE_ABSOLUTE && amount < 0) || (mode == CUE_MODE_BEFORE_END && amount > 0))
        amount = 0;
    cue->kind = kind;
    cue->target = target;
    cue->mode = mode;
    cue->amount = amount;
    cue->volume = volume;
    cue->frequency = frequency;
    cue->fadeInMs = fadeInMs;
    return cue;
}

}  // namespace

CSoundCue* CreateTimeCue(const CSoundRef& target, int32_t mode, int32_t amount, float volume, DWORD frequency,
                         int32_t fadeInMs)
{
    return CreateCue(CUE_KIND_TIME, target, mode, amount, volume, frequency, fadeInMs);
}

CSoundCue* CreateByteCue(const CSoundRef& target, int32_t mode, int32_t amount, float volume, DWORD frequency,
                         int32_t fadeInMs)
{
    return CreateCue(CUE_KIND_BYTES, target, mode, amount, volume, frequency, fadeInMs);
}

// Hands the cue to the sound in place of an earlier one. When it returns false, the holder still
// owns the cue.
bool AttachSoundCue(CSoundCueHolder& holder, const CSoundRef& handle)
{
    CSoundObject* o = handle.Get();
    CSoundCue* cue = holder.Get();
    if (!o || !cue)
        return false;
    if (cue->mode == CUE_MODE_RELATIVE && cue->target.Get()) {
        CSoundVoice* tv = cue->target.Get()->m_pVoice;
        DWORD position = 0;
        const HRESULT hr = cue->kind == CUE_KIND_BYTES ? tv->GetPositionBytes(&position) : tv->GetPositionMs(&position);
        if (FAILED(hr))
            return false;
        // A relative cue is fixed to the target's position now: 300 ms asked for at 1200 ms
        // becomes the absolute point 1500. Without a target it stays relative and StepCueByClock
        // counts it down.
        cue->amount += static_cast<int32_t>(position);
        cue->mode = CUE_MODE_ABSOLUTE;
    }
    CSingleLock lock(&o->m_Lock, TRUE);
    CSoundCue* taken = holder.Take();
    if (o->m_pCue != taken)
        delete o->m_pCue;
    o->m_pCue = taken;
    // Set after the pointer is in place, since the flag is read without the lock and stands for a
    // cue that is ready.
    o->m_bCued.store(1);
    return true;
}
