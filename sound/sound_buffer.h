// The thin layer between the sound engine and DirectSound: the device with
// its primary buffer in the engine's format, secondary buffer records for
// the voices (created for a wave source, or duplicated so that clones share
// the sound memory), the 3D-algorithm numbers, and scoped locks of buffer
// memory that restore a lost buffer once.
//
// Every function answers an HRESULT and releases every interface it takes.
#pragma once

#include "sound/sound_results.h"

class CWaveSource;

// The engine's device pair; owns both interfaces.
struct CSoundDevice {
    IDirectSound8* m_pDevice = nullptr;
    IDirectSoundBuffer* m_pPrimary = nullptr;

    CSoundDevice() = default;
    ~CSoundDevice() { Release(); }
    CSoundDevice(const CSoundDevice&) = delete;
    CSoundDevice& operator=(const CSoundDevice&) = delete;

    // Primary buffer first, then the device; both nulled.
    void Release();
    bool IsCreated() const { return m_pDevice != nullptr; }
    // The primary buffer's format (18 bytes).
    HRESULT GetPrimaryFormat(WAVEFORMATEX* format) const;
    // The device capabilities (size field 96).
    HRESULT GetCaps(DSCAPS* caps) const;
    // Counted copies; E_POINTER without an output, CO_E_NOTINITIALIZED without one held.
    HRESULT CopyDevice(IDirectSound8** out) const;
    HRESULT CopyPrimary(IDirectSoundBuffer** out) const;
    // Takes over both interfaces of `other` (E_NOINTERFACE unless it holds both).
    HRESULT TakeFrom(CSoundDevice& other);
};

// One voice buffer: the device that made it (one counted reference), the
// secondary buffer (owned) and its 3D algorithm number (-1 for none).
struct CSoundBuffer {
    IDirectSound8* m_pDevice = nullptr;
    IDirectSoundBuffer* m_pBuffer = nullptr;
    int32_t m_n3DAlgorithm = -1;

    CSoundBuffer() = default;
    ~CSoundBuffer() { Reset(); }
    CSoundBuffer(const CSoundBuffer&) = delete;
    CSoundBuffer& operator=(const CSoundBuffer&) = delete;

    // Releases buffer and device; number -1.
    void Reset();
    // S_OK with a buffer, else CO_E_NOTINITIALIZED.
    HRESULT IsReady() const { return m_pBuffer ? S_OK : CO_E_NOTINITIALIZED; }
    HRESULT QueryBuffer(IDirectSoundBuffer** out) const;
    HRESULT QueryBuffer8(IDirectSoundBuffer8** out) const;
    HRESULT CopyDevice(IDirectSound8** out) const;
    // Takes over everything `other` holds, leaving it empty.
    void TakeFrom(CSoundBuffer& other);
    HRESULT GetAlgorithmGuid(GUID* out) const;
    // A new empty buffer in `target` like this one: same size, flags,
    // format and algorithm.
    HRESULT CreateLike(CSoundBuffer* target) const;
    // Heap forms of CreateLike and Duplicate; the caller deletes the record.
    HRESULT NewLike(CSoundBuffer** target) const;
    HRESULT NewDuplicate(CSoundBuffer** target) const;

    // CO_E_NOTINITIALIZED when `source` holds no buffer; on success `target`
    // is reset and then holds a duplicate sharing the sound memory.
    static HRESULT Duplicate(CSoundBuffer* target, const CSoundBuffer* source);
};

// A scoped lock of buffer memory; unlocks and releases the buffer when it
// goes.
class CSoundBufferLock {
public:
    CSoundBufferLock() = default;
    explicit CSoundBufferLock(IDirectSoundBuffer* buffer) { Attach(buffer); }
    ~CSoundBufferLock();
    CSoundBufferLock(const CSoundBufferLock&) = delete;
    CSoundBufferLock& operator=(const CSoundBufferLock&) = delete;

    // Takes a counted reference (unlocking and releasing an earlier buffer).
    void Attach(IDirectSoundBuffer* buffer);
    // Unlocks and hands the buffer reference back (the caller releases it).
    IDirectSoundBuffer* Detach();

    // Each unlocks first and retries once after restoring a lost buffer.
    HRESULT LockAll();
    HRESULT Lock(DWORD offset, DWORD bytes);
    HRESULT LockFromWriteCursor(DWORD bytes);
    // E_NOINTERFACE without a buffer, S_FALSE when not locked.
    HRESULT Unlock();

    int GetPartCount() const { return m_nParts; }
    void* GetPart(int index) const { return index == 0 ? m_pPart1 : index == 1 ? m_pPart2 : nullptr; }
    DWORD GetPartSize(int index) const { return index == 0 ? m_nSize1 : index == 1 ? m_nSize2 : 0; }
    DWORD GetTotalSize() const { return m_nSize1 + m_nSize2; }
    HRESULT HasBuffer() const { return m_pBuffer ? S_OK : E_NOINTERFACE; }
    HRESULT IsLocked() const { return m_nParts ? S_OK : S_FALSE; }

private:
    HRESULT LockWith(DWORD offset, DWORD bytes, DWORD flags);

    IDirectSoundBuffer* m_pBuffer = nullptr;
    void* m_pPart1 = nullptr;
    void* m_pPart2 = nullptr;
    DWORD m_nSize1 = 0;
    DWORD m_nSize2 = 0;
    int32_t m_nParts = 0;
};

// S_FALSE when the pair holds a device already. Creates the default device,
// sets the cooperative level (compacting at DSSCL_PRIORITY), creates the
// primary buffer and, at DSSCL_PRIORITY, gives it the PCM format asked for.
HRESULT CreateDirectSound(CSoundDevice* pair, HWND window, DWORD rate, WORD channels, WORD bits, DWORD level);
// E_POINTER without device or format; E_INVALIDARG for a size outside
// DSBSIZE_MIN..DSBSIZE_MAX or an unknown algorithm. The record changes only
// on success.
HRESULT CreateSoundBuffer(CSoundBuffer* record, IDirectSound8* device, DWORD bytes, DWORD flags,
                          const WAVEFORMATEX* format, const GUID& algorithm);
// A buffer sized and formatted from a ready wave source.
HRESULT CreateBufferForSource(CWaveSource* source, CSoundBuffer* record, IDirectSound8* device, DWORD flags,
                              const GUID& algorithm);
// The same for a WAV file read from disk.
HRESULT CreateBufferForFile(const char* path, CSoundBuffer* record, IDirectSound8* device, DWORD flags,
                            const GUID& algorithm);

// 3D algorithm numbers 0..3 and their GUIDs; E_INVALIDARG otherwise.
HRESULT SelectSound3DAlgorithm(int number, GUID* out);
HRESULT GetSound3DAlgorithmIndex(const GUID& algorithm, int* number);
