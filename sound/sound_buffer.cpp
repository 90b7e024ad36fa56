/*
 * Wraps DirectSound 8 objects in records that own their COM references. CreateDirectSound makes
 * the device and primary buffer; CreateSoundBuffer makes a secondary buffer and stores it with its
 * device, and the wave source, file and CreateLike paths end there, while Duplicate asks the
 * device for a copy. No samples are written here; CSoundBufferLock gives access to them. New
 * objects are stored once everything has worked, so a failed creation leaves its target as it was.
 * Copy and Query calls hand out a reference the caller must release; TakeFrom moves references and
 * empties the other record.
 */
#include "sound/sound_buffer.h"

#include <cstring>
#include <new>

#include "sound/wave_source.h"

namespace {

// The position in this table is the number kept in m_n3DAlgorithm, so both lookups depend on its
// order.
const GUID* const kAlgorithms[4] = {&DS3DALG_DEFAULT, &DS3DALG_NO_VIRTUALIZATION, &DS3DALG_HRTF_FULL,
                                    &DS3DALG_HRTF_LIGHT};

}  // namespace

HRESULT SelectSound3DAlgorithm(int number, GUID* out)
{
    if (!out)
        return E_POINTER;
    if (number < 0 || number > 3)
        return E_INVALIDARG;
    *out = *kAlgorithms[number];
    return S_OK;
}

HRESULT GetSound3DAlgorithmIndex(const GUID& algorithm, int* number)
{
    if (!number)
        return E_POINTER;
    for (int i = 0; i < 4; ++i)
        if (IsEqualGUID(algorithm, *kAlgorithms[i])) {
            *number = i;
            return S_OK;
        }
    return E_INVALIDARG;
}

// ---- Device pair ----------------------------------------------------------------------------------

void CSoundDevice::Release()
{
    SafeRelease(m_pPrimary);
    SafeRelease(m_pDevice);
}

HRESULT CSoundDevice::GetPrimaryFormat(WAVEFORMATEX* format) const
{
    if (!format)
        return E_POINTER;
    if (!m_pPrimary)
        return CO_E_NOTINITIALIZED;
    return m_pPrimary->GetFormat(format, sizeof(WAVEFORMATEX), nullptr);
}

HRESULT CSoundDevice::GetCaps(DSCAPS* caps) const
{
    if (!caps)
        return E_POINTER;
    if (!m_pDevice)
        return CO_E_NOTINITIALIZED;
    std::memset(caps, 0, sizeof *caps);
    // DirectSound reads dwSize to tell which structure it was given and fails the call when it is
    // not set.
    caps->dwSize = sizeof(DSCAPS);
    return m_pDevice->GetCaps(caps);
}

HRESULT CSoundDevice::CopyDevice(IDirectSound8** out) const
{
    if (!out)
        return E_POINTER;
    if (!m_pDevice)
        return CO_E_NOTINITIALIZED;
    m_pDevice->AddRef();
    *out = m_pDevice;
    return S_OK;
}

HRESULT CSoundDevice::CopyPrimary(IDirectSoundBuffer** out) const
{
    if (!out)
        return E_POINTER;
    if (!m_pPrimary)
        return CO_E_NOTINITIALIZED;
    m_pPrimary->AddRef();
    *out = m_pPrimary;
    return S_OK;
}

HRESULT CSoundDevice::TakeFrom(CSoundDevice& other)
{
    // Both pointers are checked before Release, so a refused transfer leaves this pair intact.
    if (!other.m_pDevice || !other.m_pPrimary)
        return E_NOINTERFACE;
    Release();
    m_pDevice = other.m_pDevice;
    m_pPrimary = other.m_pPrimary;
    other.m_pDevice = nullptr;
    other.m_pPrimary = nullptr;
    return S_OK;
}

HRESULT CreateDirectSound(CSoundDevice* pair, HWND window, DWORD rate, WORD channels, WORD bits, DWORD level)
{
    if (!pair)
        return E_POINTER;
    // A pair that already has a device is kept; S_FALSE still counts as success, and the new
    // settings are not applied.
    if (pair->m_pDevice)
        return S_FALSE;
    IDirectSound8* device = nullptr;
    HRESULT hr = DirectSoundCreate8(nullptr, &device, nullptr);
    if (FAILED(hr))
        return hr;
    // The cooperative level has to be set before buffers can be played, and Compact needs at least
    // priority level.
    hr = device->SetCooperativeLevel(window, level);
    if (SUCCEEDED(hr) && level == DSSCL_PRIORITY)
        hr = device->Compact();
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    // A primary buffer must be described with zero bytes and no format, which the zeroed structure
    // provides.
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    hr = device->CreateSoundBuffer(&desc, &primary, nullptr);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    // Setting the primary format needs more than normal level. At any level but priority, rate,
    // channels and bits go unused.
    if (level == DSSCL_PRIORITY) {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = channels;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        // For 2 channels of 16 bits at 22050 Hz this gives 4 bytes a block and 88200 bytes a
        // second.
        f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        hr = primary->SetFormat(&f);
        if (FAILED(hr)) {
            primary->Release();
            device->Release();
            return hr;
        }
    }
    // The references from creation move into the pair, so no AddRef is needed.
    pair->m_pDevice = device;
    pair->m_pPrimary = primary;
    return S_OK;
}

// ---- Buffer record -------------------------------------------------------------------------------

void CSoundBuffer::Reset()
{
    SafeRelease(m_pBuffer);
    SafeRelease(m_pDevice);
    m_n3DAlgorithm = -1;
}

HRESULT CSoundBuffer::QueryBuffer(IDirectSoundBuffer** out) const
{
    if (!out)
        return E_POINTER;
    if (!m_pBuffer)
        return E_NOINTERFACE;
    return m_pBuffer->QueryInterface(IID_IDirectSoundBuffer, reinterpret_cast<void**>(out));
}

HRESULT CSoundBuffer::QueryBuffer8(IDirectSoundBuffer8** out) const
{
    if (!out)
        return E_POINTER;
    if (!m_pBuffer)
        return E_NOINTERFACE;
    return m_pBuffer->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(out));
}

HRESULT CSoundBuffer::CopyDevice(IDirectSound8** out) const
{
    if (!out)
        return E_POINTER;
    if (!m_pDevice)
        return CO_E_NOTINITIALIZED;
    m_pDevice->AddRef();
    *out = m_pDevice;
    return S_OK;
}

void CSoundBuffer::TakeFrom(CSoundBuffer& other)
{
    // Without this check Reset would release the very buffer about to be taken.
    if (&other == this)
        return;
    Reset();
    m_pDevice = other.m_pDevice;
    m_pBuffer = other.m_pBuffer;
    m_n3DAlgorithm = other.m_n3DAlgorithm;
    other.m_pDevice = nullptr;
    other.m_pBuffer = nullptr;
    other.m_n3DAlgorithm = -1;
}

HRESULT CSoundBuffer::GetAlgorithmGuid(GUID* out) const { return SelectSound3DAlgorithm(m_n3DAlgorithm, out); }

// Makes a new buffer with the same size, format and algorithm. The samples are not copied, so the
// target still has to be filled.
HRESULT CSoundBuffer::CreateLike(CSoundBuffer* target) const
{
    if (!target)
        return E_POINTER;
    if (!m_pBuffer || !m_pDevice)
        return CO_E_NOTINITIALIZED;
    DSBCAPS caps{};
    caps.dwSize = sizeof caps;
    HRESULT hr = m_pBuffer->GetCaps(&caps);
    if (FAILED(hr))
        return hr;
    // A call without a structure just reports how many bytes the format takes.
    DWORD size = 0;
    hr = m_pBuffer->GetFormat(nullptr, 0, &size);
    if (FAILED(hr))
        return hr;
    if (size < sizeof(WAVEFORMATEX))
        return E_FAIL;
    WAVEFORMATEX format{};
    hr = m_pBuffer->GetFormat(&format, sizeof format, nullptr);
    if (FAILED(hr))
        return hr;
    GUID algorithm{};
    hr = GetAlgorithmGuid(&algorithm);
    if (FAILED(hr))
        return hr;
    // What the device reports beyond the flags it was asked for stays out.
    return CreateSoundBuffer(target, m_pDevice, caps.dwBufferBytes,
                             caps.dwFlags & ~(DSBCAPS_LOCSOFTWARE | DSBCAPS_LOCHARDWARE), &format, algorithm);
}

namespace {

// A heap record filled by `make`, or nothing when that fails.
template <class Make>
HRESULT NewRecord(CSoundBuffer** target, Make make)
{
    if (!target)
        return E_POINTER;
    auto* r = new (std::nothrow) CSoundBuffer();
    if (!r)
        return E_OUTOFMEMORY;
    HRESULT hr = make(r);
    // The caller's pointer is written on success alone; a failed make frees the record and leaves
    // the pointer untouched.
    if (FAILED(hr)) {
        delete r;
        return hr;
    }
    *target = r;
    return hr;
}

}  // namespace

HRESULT CSoundBuffer::NewLike(CSoundBuffer** target) const
{
    return NewRecord(target, [this](CSoundBuffer* r) { return CreateLike(r); });
}

HRESULT CSoundBuffer::NewDuplicate(CSoundBuffer** target) const
{
    return NewRecord(target, [this](CSoundBuffer* r) { return Duplicate(r, this); });
}

HRESULT CSoundBuffer::Duplicate(CSoundBuffer* target, const CSoundBuffer* source)
{
    if (!target || !source)
        return E_POINTER;
    if (!source->m_pBuffer || !source->m_pDevice)
        return CO_E_NOTINITIALIZED;
    IDirectSoundBuffer* copy = nullptr;
    // A DirectSound duplicate shares sample memory with its source, so writing to one changes
    // both; play position and volume are separate.
    HRESULT hr = source->m_pDevice->DuplicateSoundBuffer(source->m_pBuffer, &copy);
    if (FAILED(hr))
        return hr;
    target->Reset();
    source->m_pDevice->AddRef();
    target->m_pDevice = source->m_pDevice;
    target->m_pBuffer = copy;
    target->m_n3DAlgorithm = source->m_n3DAlgorithm;
    return hr;
}

HRESULT CreateSoundBuffer(CSoundBuffer* record, IDirectSound8* device, DWORD bytes, DWORD flags,
                          const WAVEFORMATEX* format, const GUID& algorithm)
{
    if (!record || !device || !format)
        return E_POINTER;
    // A primary buffer is described with 0 bytes, so it cannot be made through here.
    if (bytes < DSBSIZE_MIN || bytes > DSBSIZE_MAX)
        return E_INVALIDARG;
    int number = -1;
    if (FAILED(GetSound3DAlgorithmIndex(algorithm, &number)))
        return E_INVALIDARG;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    // lpwfxFormat is not const, so DirectSound gets a copy and the caller's format cannot change.
    WAVEFORMATEX copy = *format;
    desc.lpwfxFormat = &copy;
    desc.guid3DAlgorithm = algorithm;
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT hr = device->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (FAILED(hr))
        return hr;
    // Old contents are dropped once the new buffer exists. The buffer's creation reference moves
    // in, while the device gets an extra one for this record.
    record->Reset();
    device->AddRef();
    record->m_pDevice = device;
    record->m_pBuffer = buffer;
    record->m_n3DAlgorithm = number;
    return hr;
}

// Makes a buffer as large as the whole source, in its format, without copying any samples.
HRESULT CreateBufferForSource(CWaveSource* source, CSoundBuffer* record, IDirectSound8* device, DWORD flags,
                              const GUID& algorithm)
{
    if (!record)
        return E_POINTER;
    if (!source || FAILED(source->IsReady()))
        return E_INVALIDARG;
    DWORD size = 0;
    HRESULT hr = source->GetSize(&size);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX* format = nullptr;
    hr = source->GetFormat(&format);
    if (FAILED(hr))
        return hr;
    hr = CreateSoundBuffer(record, device, size, flags, format, algorithm);
    FreeWaveFormat(&format);
    return hr;
}

HRESULT CreateBufferForFile(const char* path, CSoundBuffer* record, IDirectSound8* device, DWORD flags,
                            const GUID& algorithm)
{
    CMmioWaveSource source;
    HRESULT hr = source.Open(path);
    if (FAILED(hr))
        return hr;
    return CreateBufferForSource(&source, record, device, flags, algorithm);
}

// ---- Buffer lock ------------------------------------------------------------------------------------

CSoundBufferLock::~CSoundBufferLock()
{
    // Unlocking needs the buffer pointer, so it comes before the release.
    Unlock();
    SafeRelease(m_pBuffer);
}

void CSoundBufferLock::Attach(IDirectSoundBuffer* buffer)
{
    Unlock();
    Rebind(m_pBuffer, buffer);
}

// Passes the held reference to the caller, who must release it.
IDirectSoundBuffer* CSoundBufferLock::Detach()
{
    Unlock();
    IDirectSoundBuffer* b = m_pBuffer;
    m_pBuffer = nullptr;
    return b;
}

HRESULT CSoundBufferLock::LockWith(DWORD offset, DWORD bytes, DWORD flags)
{
    Unlock();
    if (!m_pBuffer)
        return E_NOINTERFACE;
    // The buffer is circular: in 1000 bytes, locking 300 from offset 900 gives 100 bytes at 900
    // and 200 at the start.
    HRESULT hr = m_pBuffer->Lock(offset, bytes, &m_pPart1, &m_nSize1, &m_pPart2, &m_nSize2, flags);
    // Restore brings the memory back but not its samples, so the caller has to write them again.
    // One retry is made.
    if (hr == DSERR_BUFFERLOST) {
        hr = m_pBuffer->Restore();
        if (SUCCEEDED(hr))
            hr = m_pBuffer->Lock(offset, bytes, &m_pPart1, &m_nSize1, &m_pPart2, &m_nSize2, flags);
    }
    if (FAILED(hr)) {
        m_pPart1 = m_pPart2 = nullptr;
        m_nSize1 = m_nSize2 = 0;
        m_nParts = 0;
        return hr;
    }
    // A count above 0 also tells Unlock that a lock is held.
    m_nParts = m_pPart2 ? 2 : 1;
    return hr;
}

HRESULT CSoundBufferLock::LockAll()
{
    HRESULT hr = LockWith(0, 0, DSBLOCK_ENTIREBUFFER);
    if (SUCCEEDED(hr))
        m_nParts = 1;
    return hr;
}

HRESULT CSoundBufferLock::Lock(DWORD offset, DWORD bytes) { return LockWith(offset, bytes, 0); }

// The offset is ignored under this flag; DirectSound starts at its write cursor.
HRESULT CSoundBufferLock::LockFromWriteCursor(DWORD bytes) { return LockWith(0, bytes, DSBLOCK_FROMWRITECURSOR); }

HRESULT CSoundBufferLock::Unlock()
{
    if (!m_pBuffer)
        return E_NOINTERFACE;
    if (m_nParts == 0)
        return S_FALSE;
    HRESULT hr = m_pBuffer->Unlock(m_pPart1, m_nSize1, m_pPart2, m_nSize2);
    // After a failed unlock the pointers and count stay, so it can be tried again.
    if (SUCCEEDED(hr)) {
        m_pPart1 = m_pPart2 = nullptr;
        m_nSize1 = m_nSize2 = 0;
        m_nParts = 0;
    }
    return hr;
}
