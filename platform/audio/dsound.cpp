// The DirectSound 8 interfaces over the one mixer of audio_mixer.cpp.
#include "platform/audio/dsound.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/dsound_test.h"
#include "platform/system/kernel.h"

// Puts the DirectSound device, buffer and notification interfaces over one shared AudioMixer.
// DirectSoundCreate8 opens a mixer and wraps it in a device; the device builds buffers, and each
// buffer holds an AudioVoice with its cursor, volume and flags. A secondary buffer hands its voice
// to the mixer, which reads and advances it while mixing, so buffer methods change the voice under
// the mixer's lock. The primary buffer has no sound of its own: its format and volume act on the
// whole output. A cooperative level has to be set before the first CreateSoundBuffer.
const GUID IID_IDirectSound8 = {0xC50A7E93, 0xF395, 0x4834, {0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66}};
const GUID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectSoundBuffer8 = {0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};
const GUID IID_IDirectSoundNotify = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DS3DALG_DEFAULT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DS3DALG_NO_VIRTUALIZATION = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID DS3DALG_HRTF_FULL = {0xC2413340, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID DS3DALG_HRTF_LIGHT = {0xC2413342, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};

// A byte comparison is enough because the fields of a GUID fill its 16 bytes without padding.
bool IsEqualGUID(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

// Read once for each device, in DirectSoundCreate8; a later change leaves existing devices as they
// are.
std::atomic<bool> g_manualOutput{false};

// Bytes the primary buffer reports; it holds no memory of its own.
constexpr DWORD kPrimaryBytes = 4096;

// The algorithm is only checked when a 3D buffer is created; the voice does not record which one
// was asked for.
bool IsKnown3DAlgorithm(const GUID& g)
{
    return IsEqualGUID(g, DS3DALG_DEFAULT) || IsEqualGUID(g, DS3DALG_NO_VIRTUALIZATION) ||
           IsEqualGUID(g, DS3DALG_HRTF_FULL) || IsEqualGUID(g, DS3DALG_HRTF_LIGHT);
}

// A PCM format the mixer plays: 1 or 2 channels of 8 or 16 bits, a rate
// within the secondary-buffer range and a block alignment that matches.
HRESULT CheckPcmFormat(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM)
        return DSERR_BADFORMAT;
    if (f.nChannels < 1 || f.nChannels > 2 || (f.wBitsPerSample != 8 && f.wBitsPerSample != 16))
        return DSERR_BADFORMAT;
    // For example 16-bit stereo needs 2 * 16 / 8 = 4. The mixer steps through sound memory by
    // nBlockAlign and reads each channel at a fixed place in the frame, so another value would
    // make it read the wrong bytes.
    if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        return DSERR_BADFORMAT;
    // SetFrequency holds an explicit rate to the same two bounds.
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_BADFORMAT;
    return DS_OK;
}

class DirectSoundDevice;

// One class serves both kinds of buffer, and m_primary picks the behaviour in each method. A
// secondary buffer works on a voice it shares with the mixer's list; the primary one reads its
// format and position from the mixer itself.
class DirectSoundBuffer final : public RefCountedObject<IDirectSoundBuffer8> {
public:
    DirectSoundBuffer(DirectSoundDevice* device, std::shared_ptr<AudioMixer> mixer, std::shared_ptr<AudioVoice> voice,
                      bool primary);

    HRESULT QueryInterface(const GUID& iid, void** ppv) override;
    HRESULT GetCaps(DSBCAPS* caps) override;
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT GetPan(LONG* pan) override;
    HRESULT GetFrequency(DWORD* frequency) override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, DWORD* bytes1, LPVOID* part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;
    HRESULT Restore() override;

    // Not part of the buffer interface: callers reach it through the DirectSoundNotify object that
    // QueryInterface makes.
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);

    const std::shared_ptr<AudioVoice>& Voice() const { return m_voice; }
    bool IsPrimary() const { return m_primary; }
    // Lets DuplicateSoundBuffer turn away a buffer that belongs to another device.
    DirectSoundDevice* Device() const { return m_device; }

protected:
    void DestroySelf() override;

private:
    // The primary's AudioMemory stays empty, so its size has to come from the constant.
    DWORD Bytes() const { return m_primary ? kPrimaryBytes : static_cast<DWORD>(m_voice->memory->bytes.size()); }
    // The flags are written only while a voice is being built, before the mixer sees it, so
    // reading them takes no lock.
    bool Has(DWORD cap) const { return (m_voice->flags & cap) != 0; }

    DirectSoundDevice* m_device;  // not counted: the device outlives its use here
    // Shared, so the lock and the voice list exist as long as a buffer does, even once the device
    // has dropped its own pointer.
    std::shared_ptr<AudioMixer> m_mixer;
    std::shared_ptr<AudioVoice> m_voice;
    bool m_primary;
};

// The notification interface of a buffer; holds the buffer while it lives.
class DirectSoundNotify final : public RefCountedObject<IDirectSoundNotify> {
public:
    explicit DirectSoundNotify(DirectSoundBuffer* buffer) : m_buffer(buffer) { m_buffer->AddRef(); }
    ~DirectSoundNotify() override { m_buffer->Release(); }
    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDirectSoundNotify});
    }
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override
    {
        return m_buffer->SetNotificationPositions(count, positions);
    }

private:
    DirectSoundBuffer* m_buffer;
};

// Makes the buffers and keeps what they have in common: the mixer, the cooperative level and the
// single primary buffer.
class DirectSoundDevice final : public RefCountedObject<IDirectSound8> {
public:
    explicit DirectSoundDevice(std::shared_ptr<AudioMixer> mixer) : m_mixer(std::move(mixer)) {}
    // Buffers share the mixer, so dropping this pointer need not destroy it; the explicit Close
    // ends the output with the device.
    ~DirectSoundDevice() override { m_mixer->Close(); }

    HRESULT QueryInterface(const GUID& iid, void** ppv) override
    {
        return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDirectSound8});
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT GetCaps(DSCAPS* caps) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    // Sound memory is ordinary heap memory, so nothing is moved; only the level is checked.
    HRESULT Compact() override { return m_level >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }
    HRESULT GetSpeakerConfig(DWORD* config) override
    {
        if (!config)
            return DSERR_INVALIDPARAM;
        *config = m_speakers;
        return DS_OK;
    }
    HRESULT SetSpeakerConfig(DWORD config) override
    {
        // Kept for GetSpeakerConfig; the mixing does not depend on it.
        m_speakers = config;
        return DS_OK;
    }
    // DirectSoundCreate8 hands out a device whose mixer is already open, so there is nothing left
    // to initialize.
    HRESULT Initialize(const GUID*) override { return DSERR_ALREADYINITIALIZED; }

    DWORD Level() const { return m_level; }
    AudioMixer& Mixer() { return *m_mixer; }
    // Called as the primary buffer is destroyed, so that the next request for one builds a new
    // buffer instead of adding a reference to a deleted one.
    void PrimaryGone() { m_primary = nullptr; }

private:
    std::shared_ptr<AudioMixer> m_mixer;
    // 0 means that no level was set yet, and CreateSoundBuffer refuses to work.
    DWORD m_level = 0;
    DWORD m_speakers = DSSPEAKER_STEREO;
    DirectSoundBuffer* m_primary = nullptr;  // the one primary buffer while it lives
};

// ---- Buffer ---------------------------------------------------------------------------------

DirectSoundBuffer::DirectSoundBuffer(DirectSoundDevice* device, std::shared_ptr<AudioMixer> mixer,
                                     std::shared_ptr<AudioVoice> voice, bool primary)
    : m_device(device), m_mixer(std::move(mixer)), m_voice(std::move(voice)), m_primary(primary)
{
    // The audio callback can see the voice from here on, so it must be complete by now. It makes
    // no sound until Play sets its playing flag.
    if (!m_primary)
        m_mixer->Add(m_voice);
}

// The voice leaves the mixer before the buffer goes. Remove takes the mixer's lock, so it waits
// for a mix in progress, and the caller must not hold that lock itself.
void DirectSoundBuffer::DestroySelf()
{
    if (m_primary)
        m_device->PrimaryGone();
    else
        m_mixer->Remove(m_voice.get());
    delete this;
}

HRESULT DirectSoundBuffer::QueryInterface(const GUID& iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // Each query makes a new notification object, but they all set the list of the same voice, so
    // the last SetNotificationPositions counts. Without the capability flag the request falls
    // through to AnswerQuery, whose lists here leave this interface out.
    if (!m_primary && Has(DSBCAPS_CTRLPOSITIONNOTIFY) && IsEqualGUID(iid, IID_IDirectSoundNotify)) {
        auto* notify = new (std::nothrow) DirectSoundNotify(this);
        if (!notify)
            return E_OUTOFMEMORY;
        *ppv = static_cast<IDirectSoundNotify*>(notify);
        return S_OK;
    }
    // The primary buffer does not offer the version 8 interface.
    if (m_primary)
        return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDirectSoundBuffer});
    return AnswerQuery(iid, ppv, {&IID_IUnknown, &IID_IDirectSoundBuffer, &IID_IDirectSoundBuffer8});
}

HRESULT DirectSoundBuffer::GetCaps(DSBCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DSBCAPS))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    // The software location is added only to the answer; the stored flags stay as the caller gave
    // them.
    caps->dwFlags = m_voice->flags | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = Bytes();
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    DWORD play, write;
    if (m_primary) {
        const WAVEFORMATEX f = m_mixer->GetOutputFormat();
        // The primary's cursor is made up from the frames mixed so far, wrapped at its nominal
        // size. With 2-byte frames, 2560 mixed frames are 5120 bytes, which gives 5120 % 4096 =
        // 1024. Neither mixer call takes the lock, which is already held here.
        play = write = static_cast<DWORD>((m_mixer->MixedFrames() * f.nBlockAlign) % kPrimaryBytes);
    } else {
        // The upper 32 bits of the position are whole frames and the fraction is dropped: frame
        // 100.5 with 4-byte frames gives byte 400.
        write = static_cast<DWORD>(m_voice->position >> 32) * m_voice->format.nBlockAlign;
        // While playing, the play cursor is the start of the chunk mixed last and the write cursor
        // its end. After 512 frames of 4 bytes from the start, at equal rates, they stand at 0 and
        // 2048. A stopped buffer reports one place for both.
        play = m_voice->playing ? m_voice->playCursor : write;
    }
    if (playCursor)
        *playCursor = play;
    if (writeCursor)
        *writeCursor = write;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written)
{
    if (!format && !written)
        return DSERR_INVALIDPARAM;
    // A null format asks only for the size, so that the caller can allocate before a second call.
    if (!format) {
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX))
        return DSERR_INVALIDPARAM;
    *format = m_primary ? m_mixer->GetOutputFormat() : m_voice->format;
    // Only the plain structure is returned, with no extra format bytes after it.
    format->cbSize = 0;
    if (written)
        *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(LONG* volume)
{
    if (!volume)
        return DSERR_INVALIDPARAM;
    // The control must have been asked for when the buffer was created. The primary answers too,
    // with the volume last set on it.
    if (!Has(DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    *volume = m_voice->volume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetPan(LONG* pan)
{
    if (!pan)
        return DSERR_INVALIDPARAM;
    if (!Has(DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    *pan = m_voice->pan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFrequency(DWORD* frequency)
{
    if (!frequency)
        return DSERR_INVALIDPARAM;
    if (m_primary || !Has(DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // A voice without a rate of its own reports the rate of its format, not 0.
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    *frequency = m_voice->EffectiveFrequency();
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    DWORD s = 0;
    if (m_primary) {
        // The mixer runs whether or not anything sounds, so the primary always counts as playing
        // in a loop.
        s = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    } else {
        // The location and looping bits are reported only together with the playing bit.
        if (m_voice->playing)
            s |= DSBSTATUS_PLAYING | DSBSTATUS_LOCSOFTWARE | (m_voice->looping ? DSBSTATUS_LOOPING : 0);
        // LoseAll also stops the voices, so a buffer that was just lost shows this bit alone.
        if (m_voice->memory->lost)
            s |= DSBSTATUS_BUFFERLOST;
    }
    *status = s;
    return DS_OK;
}

// Hands out pointers straight into the sound memory, in two parts when the range runs past the
// end. The mixer's lock covers only the working out of the range, not the caller's writing. The
// pointers stay good because the byte vector keeps its size after creation; Restore fills it in
// place.
HRESULT DirectSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, DWORD* bytes1, LPVOID* part2,
                                DWORD* bytes2, DWORD flags)
{
    if (!part1 || !bytes1)
        return DSERR_INVALIDPARAM;
    if (m_primary)
        return DSERR_PRIOLEVELNEEDED;  // the primary buffer is written by the mixer only
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    if (m_voice->memory->lost)
        return DSERR_BUFFERLOST;
    const DWORD size = Bytes();
    // The whole-buffer flag overrides both the offset and the length, and wins over the
    // write-cursor flag, which replaces only the offset.
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
        offset = static_cast<DWORD>(m_voice->position >> 32) * m_voice->format.nBlockAlign;
    }
    // A length above the buffer size is refused, so the two parts cannot overlap.
    if (offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    uint8_t* data = m_voice->memory->bytes.data();
    // With 1000 bytes, offset 900 and length 300, the first part is the last 100 bytes and the
    // second the 200 at the start.
    const DWORD first = std::min(bytes, size - offset);
    *part1 = data + offset;
    *bytes1 = first;
    // A caller that passes no second pointer gets only the piece up to the end, and has to go by
    // the length in bytes1.
    if (part2)
        *part2 = first < bytes ? data : nullptr;
    if (bytes2)
        *bytes2 = first < bytes && part2 ? bytes - first : 0;
    return DS_OK;
}

// The caller wrote directly into the sound memory, so there is nothing to copy back; the call only
// checks that the ranges lie within the buffer.
HRESULT DirectSoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2)
{
    if (m_primary)
        return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    const uint8_t* begin = m_voice->memory->bytes.data();
    const uint8_t* end = begin + m_voice->memory->bytes.size();
    auto within = [&](LPVOID p, DWORD n) {
        const auto* b = static_cast<const uint8_t*>(p);
        // A null part is accepted only with a zero length. The pointer is compared with the end
        // first, so that the difference after it cannot be negative.
        return !p ? n == 0 : (b >= begin && b <= end && n <= static_cast<size_t>(end - b));
    };
    if (!part1 || !within(part1, bytes1) || !within(part2, bytes2))
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

// Starts from the current position without rewinding, so a stopped buffer resumes where it was.
// One that played to its end starts over, because the mixer set its position back to 0.
HRESULT DirectSoundBuffer::Play(DWORD reserved, DWORD, DWORD flags)
{
    if (reserved != 0)
        return DSERR_INVALIDPARAM;
    if (m_primary)
        return DS_OK;  // the mixer always runs
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    if (m_voice->memory->lost)
        return DSERR_BUFFERLOST;
    // Also applied to a buffer that is already playing: Play without the looping flag lets a
    // running loop finish at its end.
    m_voice->looping = (flags & DSBPLAY_LOOPING) != 0;
    // The play cursor may still mark the start of the last chunk before a stop. Without this,
    // GetCurrentPosition would jump back to it until the next mix.
    if (!m_voice->playing)
        m_voice->playCursor = static_cast<DWORD>(m_voice->position >> 32) * m_voice->format.nBlockAlign;
    m_voice->playing = true;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(DWORD position)
{
    if (m_primary)
        return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    if (position >= Bytes())
        return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame: byte 1003 with 4-byte frames becomes frame 250, byte 1000.
    const DWORD frame = position / m_voice->format.nBlockAlign;
    // The shift also clears the fraction, so playing goes on exactly at a sample.
    m_voice->position = static_cast<uint64_t>(frame) << 32;
    m_voice->playCursor = frame * m_voice->format.nBlockAlign;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (!m_primary)
        return DSERR_INVALIDCALL;
    if (!format)
        return DSERR_INVALIDPARAM;
    if (m_device->Level() < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (HRESULT hr = CheckPcmFormat(*format); FAILED(hr))
        return hr;
    // The byte rate is worked out anew rather than compared, unlike for a secondary buffer: 22050
    // Hz with 4-byte frames gives 88200.
    WAVEFORMATEX f = *format;
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    // Called without the mixer's lock, which SetOutputFormat takes itself. An open output device
    // is closed and reopened in the new format, and a failure to reopen is the error returned
    // here.
    return m_mixer->SetOutputFormat(f) ? DS_OK : DSERR_NODRIVER;
}

HRESULT DirectSoundBuffer::SetVolume(LONG volume)
{
    if (!Has(DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    m_voice->volume = volume;
    // A secondary voice's volume is turned into a gain at each mix. The primary's is turned into
    // the master gain once, here: -2000 gives a factor of 0.1 on the whole output.
    if (m_primary)
        m_mixer->SetMasterGainLocked(AudioGainOfVolume(volume));
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetPan(LONG pan)
{
    if (!Has(DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    // Takes effect at the next mix. On stereo output a pan of 2000 leaves the right side full and
    // lowers the left to 0.1.
    m_voice->pan = pan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFrequency(DWORD frequency)
{
    if (m_primary || !Has(DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // The value for the original rate lies outside the range and is let through; once stored, it
    // makes EffectiveFrequency fall back to the format's rate.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    m_voice->frequency = frequency;
    return DS_OK;
}

// Leaves the position alone, so that a later Play resumes there.
HRESULT DirectSoundBuffer::Stop()
{
    if (m_primary)
        return DS_OK;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    // The stop events are signalled only for a buffer that was playing. At the natural end of a
    // sound the mixer signals them and clears the flag, so a Stop after that does not signal
    // twice.
    const bool was = m_voice->playing;
    m_voice->playing = false;
    if (was)
        for (const AudioNotify& n : m_voice->notify)
            if (n.offset == DSBPN_OFFSETSTOP)
                SetEvent(n.event);
    return DS_OK;
}

HRESULT DirectSoundBuffer::Restore()
{
    if (m_primary)
        return DS_OK;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    // The lost flag belongs to the memory that duplicates share. Restoring one of them restores
    // all, and a second Restore leaves data written since then alone.
    if (m_voice->memory->lost) {
        // Silence is 0x80 for unsigned 8-bit samples, from which the mixer subtracts 128, and 0
        // for 16-bit ones. The old sound is gone and the caller has to write it again.
        std::fill(m_voice->memory->bytes.begin(), m_voice->memory->bytes.end(),
                  m_voice->format.wBitsPerSample == 8 ? 0x80 : 0);
        m_voice->memory->lost = false;
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions)
{
    if (count > DSBNOTIFICATIONS_MAX || (count > 0 && !positions))
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_mixer->Lock());
    // The list can be replaced only while the buffer is stopped.
    if (m_voice->playing)
        return DSERR_INVALIDCALL;
    const DWORD size = Bytes();
    // Built apart from the voice's list, so that a bad entry leaves the old positions in force. A
    // count of 0 clears them.
    std::vector<AudioNotify> list;
    list.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        if (!positions[i].hEventNotify || (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= size))
            return DSERR_INVALIDPARAM;
        // Only the handle's value is kept, so the event has to stay open as long as the position
        // is set.
        list.push_back({positions[i].dwOffset, positions[i].hEventNotify});
    }
    m_voice->notify = std::move(list);
    return DS_OK;
}

// ---- Device ---------------------------------------------------------------------------------

HRESULT DirectSoundDevice::SetCooperativeLevel(HWND, DWORD level)
{
    // Writing the primary buffer directly is the one level the mixer does
    // not offer: every sound goes through secondary buffers.
    if (level == DSSCL_WRITEPRIMARY)
        return DSERR_UNSUPPORTED;
    if (level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE)
        return DSERR_INVALIDPARAM;
    // The level gates CreateSoundBuffer, Compact and the primary's SetFormat. It may be set again,
    // lower as well as higher.
    m_level = level;
    return DS_OK;
}

HRESULT DirectSoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer)
{
    if (outer)
        return DSERR_NOAGGREGATION;
    if (!desc || !buffer || desc->dwSize != sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    if (m_level == 0)
        return DSERR_PRIOLEVELNEEDED;
    *buffer = nullptr;

    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        // The primary is asked for without size or format; its format is changed afterwards
        // through SetFormat.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat ||
            (desc->dwFlags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX | DSBCAPS_LOCDEFER)))
            return DSERR_INVALIDPARAM;
        // There is one primary for each device. A further request gets the same object with one
        // more reference, and the flags of the first request stay.
        if (m_primary) {
            m_primary->AddRef();
            *buffer = m_primary;
            return DS_OK;
        }
        // This voice never joins the mixer's list. It carries the flags and settings, with empty
        // memory so that the buffer's methods find one.
        auto voice = std::make_shared<AudioVoice>();
        voice->memory = std::make_shared<AudioMemory>();
        voice->flags = desc->dwFlags;
        auto* b = new (std::nothrow) DirectSoundBuffer(this, m_mixer, voice, true);
        if (!b)
            return DSERR_OUTOFMEMORY;
        m_primary = b;
        *buffer = b;
        return DS_OK;
    }

    if (!desc->lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (HRESULT hr = CheckPcmFormat(*desc->lpwfxFormat); FAILED(hr))
        return hr;
    // A PCM format's byte rate follows from its rate and frames; a format
    // that says otherwise (a damaged WAV header) would size stream buffers
    // from a rate it does not have.
    if (desc->lpwfxFormat->nAvgBytesPerSec != desc->lpwfxFormat->nSamplesPerSec * desc->lpwfxFormat->nBlockAlign)
        return DSERR_BADFORMAT;
    // At least one whole frame must fit; otherwise FrameCount would be 0 and the mixer would stop
    // the voice at once.
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign)
        return DSERR_INVALIDPARAM;
    // A 3D buffer has to be mono and cannot have pan control as well. One without the 3D flag must
    // leave the algorithm at GUID_NULL.
    if (desc->dwFlags & DSBCAPS_CTRL3D) {
        if (desc->lpwfxFormat->nChannels != 1 || (desc->dwFlags & DSBCAPS_CTRLPAN) ||
            !IsKnown3DAlgorithm(desc->guid3DAlgorithm))
            return DSERR_INVALIDPARAM;
    } else if (!IsEqualGUID(desc->guid3DAlgorithm, GUID_NULL)) {
        return DSERR_INVALIDPARAM;
    }

    // Filled in without the lock, since the mixer learns of the voice only in the buffer's
    // constructor.
    auto voice = std::make_shared<AudioVoice>();
    voice->memory = std::make_shared<AudioMemory>();
    // The caller chooses the size, so a failed allocation of the sound memory is turned into an
    // error code. The new memory starts as silence.
    try {
        voice->memory->bytes.assign(desc->dwBufferBytes, desc->lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    voice->format = *desc->lpwfxFormat;
    voice->format.cbSize = 0;
    voice->flags = desc->dwFlags;
    auto* b = new (std::nothrow) DirectSoundBuffer(this, m_mixer, voice, false);
    if (!b)
        return DSERR_OUTOFMEMORY;
    *buffer = b;
    return DS_OK;
}

HRESULT DirectSoundDevice::GetCaps(DSCAPS* caps)
{
    if (!caps || caps->dwSize != sizeof(DSCAPS))
        return DSERR_INVALIDPARAM;
    // Clears the size field too, so it is set again below; fields not named here read 0.
    std::memset(caps, 0, sizeof(DSCAPS));
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

HRESULT DirectSoundDevice::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (!original || !duplicate)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // The cast gives null for a buffer of another implementation, and a primary buffer has no
    // sound to share.
    auto* source = dynamic_cast<DirectSoundBuffer*>(original);
    if (!source || source->Device() != this || source->IsPrimary())
        return DSERR_INVALIDCALL;
    // The duplicate gets its own cursor: it starts stopped at position 0 and without notification
    // positions.
    auto voice = std::make_shared<AudioVoice>();
    {
        // The lock ends with this block, before the new buffer is made: its constructor calls Add,
        // which takes the same lock and would otherwise wait for itself.
        std::lock_guard<std::mutex> lock(m_mixer->Lock());
        const AudioVoice& from = *source->Voice();
        // Data written through either buffer is heard in both, and losing or restoring the memory
        // affects both.
        voice->memory = from.memory;  // shared sound memory
        voice->format = from.format;
        voice->flags = from.flags;
        voice->volume = from.volume;
        voice->pan = from.pan;
        voice->frequency = from.frequency;
    }
    auto* b = new (std::nothrow) DirectSoundBuffer(this, m_mixer, voice, false);
    if (!b)
        return DSERR_OUTOFMEMORY;
    *duplicate = b;
    return DS_OK;
}

// Gives null for a null pointer or another implementation's device, and the test hooks then do
// nothing or return a neutral value.
DirectSoundDevice* AsDevice(IDirectSound8* device) { return dynamic_cast<DirectSoundDevice*>(device); }

}  // namespace

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** ds, IUnknown* outer)
{
    if (!ds)
        return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Only the default device exists, named by a null pointer or GUID_NULL.
    if (device && !IsEqualGUID(*device, GUID_NULL))
        return DSERR_NODRIVER;
    auto mixer = std::make_shared<AudioMixer>(g_manualOutput ? AudioOutputKind::Manual : AudioOutputKind::Device);
    // With device output the callback runs from here on, mixing silence until a voice plays. It
    // fails only if SDL's dummy driver cannot be opened either. Manual output opens nothing and
    // succeeds.
    if (!mixer->Open())
        return DSERR_NODRIVER;
    auto* d = new (std::nothrow) DirectSoundDevice(mixer);
    if (!d)
        return DSERR_OUTOFMEMORY;
    *ds = d;
    return DS_OK;
}

// ---- Test hooks -------------------------------------------------------------------------------

void DirectSoundTestUseManualOutput(bool manual) { g_manualOutput = manual; }

// Mixes on the calling thread and advances the playing voices as the audio callback would. The
// output needs room for the frames in the output format: 100 frames of 8-bit stereo take 200
// bytes.
void DirectSoundTestMix(IDirectSound8* device, void* out, DWORD frames)
{
    if (DirectSoundDevice* d = AsDevice(device))
        d->Mixer().Mix(static_cast<uint8_t*>(out), frames);
}

// Afterwards Lock and Play answer DSERR_BUFFERLOST until Restore is called.
void DirectSoundTestLoseBuffers(IDirectSound8* device)
{
    if (DirectSoundDevice* d = AsDevice(device))
        d->Mixer().LoseAll();
}

const char* DirectSoundDriverName(IDirectSound8* device)
{
    DirectSoundDevice* d = AsDevice(device);
    return d ? d->Mixer().DriverName() : "";
}

uint64_t DirectSoundMixedFrames(IDirectSound8* device)
{
    DirectSoundDevice* d = AsDevice(device);
    if (!d)
        return 0;
    // The counter's getter takes no lock, and the audio thread advances the counter while it holds
    // this one.
    std::lock_guard<std::mutex> lock(d->Mixer().Lock());
    return d->Mixer().MixedFrames();
}
