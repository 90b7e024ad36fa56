// Wave sources: readers of one sound's PCM data with a movable byte
// position. The wave store keeps one master source per sound id and hands
// out clones; voices fill their buffers from their own clone.
//
//   CMemoryWaveSource   a RIFF WAVE image in memory, parsed in place; owns
//                       nothing (the image belongs to the archive mapping or
//                       to the source around it)
//   CSharedWaveSource   a WAV file mapped read-only, read through an inner
//                       memory source; clones duplicate the mapping
//   CMmioWaveSource     a WAV file read piecewise from disk (cannot clone)
//   CMmioPathWaveSource the same, keeping its path so that it can clone
//
// Results: S_OK; S_FALSE for the end reached; CO_E_NOTINITIALIZED on an
// empty source; E_INVALIDARG for bad images, paths that do not open and
// positions out of range; E_POINTER; E_OUTOFMEMORY; E_FAIL for read errors;
// E_NOTIMPL for a clone that cannot be made.
#pragma once

#include <string>

#include "core/mapped_file.h"
#include "platform/system/file.h"
#include "sound/sound_results.h"

class CWaveSource {
public:
    virtual ~CWaveSource() = default;
    // S_OK while data remains after the read, S_FALSE once the position has
    // reached the data size; `read` may be null.
    virtual HRESULT Read(void* destination, DWORD count, DWORD* read) = 0;
    // E_INVALIDARG at or beyond the data size.
    virtual HRESULT Seek(DWORD position) = 0;
    virtual HRESULT GetPosition(DWORD* position) = 0;
    virtual HRESULT IsReady() = 0;
    virtual HRESULT GetSize(DWORD* size) = 0;
    virtual HRESULT GetFormatTag(WORD* tag) = 0;
    virtual HRESULT GetChannels(WORD* channels) = 0;
    virtual HRESULT GetSamplesPerSec(DWORD* rate) = 0;
    virtual HRESULT GetAvgBytesPerSec(DWORD* rate) = 0;
    virtual HRESULT GetBlockAlign(WORD* align) = 0;
    virtual HRESULT GetBitsPerSample(WORD* bits) = 0;
    // Frees the block *format holds (it may be null) and stores a new one:
    // 18 bytes with cbSize 0 for PCM, else 18 + cbSize bytes.
    virtual HRESULT GetFormat(WAVEFORMATEX** format) = 0;
    virtual HRESULT CanClone() = 0;
    // A new source over the same data at position 0; the caller owns it.
    virtual HRESULT Clone(CWaveSource** clone) = 0;
};

class CMemoryWaveSource final : public CWaveSource {
public:
    CMemoryWaveSource() = default;
    ~CMemoryWaveSource() override { Detach(); }

    // Parses a RIFF WAVE image in place; every chunk must lie within `size`.
    HRESULT Attach(const BYTE* image, DWORD size);
    // The image lies in the read-only file view `view`, which outlives this
    // source: each read lets go of the view's pages it has read past, so
    // that a sound copied into its buffer, or music streamed through, does
    // not stay in memory twice (set by the attacher; clones take it).
    void SetInFileView(const CReadMappedFile* view) { m_pFileView = view; }
    // S_FALSE when nothing is attached.
    HRESULT Detach();

    HRESULT Read(void* destination, DWORD count, DWORD* read) override;
    HRESULT Seek(DWORD position) override;
    HRESULT GetPosition(DWORD* position) override;
    HRESULT IsReady() override;
    HRESULT GetSize(DWORD* size) override;
    HRESULT GetFormatTag(WORD* tag) override;
    HRESULT GetChannels(WORD* channels) override;
    HRESULT GetSamplesPerSec(DWORD* rate) override;
    HRESULT GetAvgBytesPerSec(DWORD* rate) override;
    HRESULT GetBlockAlign(WORD* align) override;
    HRESULT GetBitsPerSample(WORD* bits) override;
    HRESULT GetFormat(WAVEFORMATEX** format) override;
    HRESULT CanClone() override { return IsReady(); }
    HRESULT Clone(CWaveSource** clone) override;

private:
    const WAVEFORMATEX* m_pFormat = nullptr;  // the "fmt " body inside the image
    const BYTE* m_pData = nullptr;            // the "data" body inside the image
    DWORD m_nDataSize = 0;
    DWORD m_nPosition = 0;
    DWORD m_nFormatSize = 0;                  // bytes of the "fmt " body
    const CReadMappedFile* m_pFileView = nullptr;  // the view the image lies in, if any
};

class CSharedWaveSource final : public CWaveSource {
public:
    CSharedWaveSource() = default;
    ~CSharedWaveSource() override { Close(); }

    HRESULT Open(const char* path);
    // S_FALSE when neither a file nor an inner source exists.
    HRESULT Close();

    HRESULT Read(void* destination, DWORD count, DWORD* read) override;
    HRESULT Seek(DWORD position) override;
    HRESULT GetPosition(DWORD* position) override;
    HRESULT IsReady() override;
    HRESULT GetSize(DWORD* size) override;
    HRESULT GetFormatTag(WORD* tag) override;
    HRESULT GetChannels(WORD* channels) override;
    HRESULT GetSamplesPerSec(DWORD* rate) override;
    HRESULT GetAvgBytesPerSec(DWORD* rate) override;
    HRESULT GetBlockAlign(WORD* align) override;
    HRESULT GetBitsPerSample(WORD* bits) override;
    HRESULT GetFormat(WAVEFORMATEX** format) override;
    HRESULT CanClone() override { return IsReady(); }
    HRESULT Clone(CWaveSource** clone) override;

private:
    CReadMappedFile m_File;
    CMemoryWaveSource* m_pInner = nullptr;
};

class CMmioWaveSource : public CWaveSource {
public:
    CMmioWaveSource() = default;
    ~CMmioWaveSource() override { CloseFile(); }

    virtual HRESULT Open(const char* path);
    // S_FALSE when not open.
    virtual HRESULT Close() { return CloseFile(); }

    HRESULT Read(void* destination, DWORD count, DWORD* read) override;
    HRESULT Seek(DWORD position) override;
    HRESULT GetPosition(DWORD* position) override;
    HRESULT IsReady() override;
    HRESULT GetSize(DWORD* size) override;
    HRESULT GetFormatTag(WORD* tag) override;
    HRESULT GetChannels(WORD* channels) override;
    HRESULT GetSamplesPerSec(DWORD* rate) override;
    HRESULT GetAvgBytesPerSec(DWORD* rate) override;
    HRESULT GetBlockAlign(WORD* align) override;
    HRESULT GetBitsPerSample(WORD* bits) override;
    HRESULT GetFormat(WAVEFORMATEX** format) override;
    HRESULT CanClone() override { return E_FAIL; }
    HRESULT Clone(CWaveSource**) override { return E_NOTIMPL; }

protected:
    HRESULT CloseFile();

private:
    HRESULT ParseChunks();
    HRESULT FindDataChunk(ULONGLONG riffBodyStart, ULONGLONG riffEnd);

    WAVEFORMATEX* m_pFormat = nullptr;  // owned copy
    CFile m_File;
    ULONGLONG m_nDataStart = 0;
    DWORD m_nDataSize = 0;
    DWORD m_nPosition = 0;
};

class CMmioPathWaveSource final : public CMmioWaveSource {
public:
    HRESULT Open(const char* path) override;
    HRESULT Close() override;
    HRESULT CanClone() override { return IsReady(); }
    HRESULT Clone(CWaveSource** clone) override;
    HRESULT GetPath(std::string* path);

private:
    std::string m_strPath;
};
