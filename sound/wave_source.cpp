/*
 * Parses RIFF WAVE sounds and serves their data bytes from a movable position, either out of
 * memory or piecewise from an open file. A source becomes ready through Attach or Open, which
 * check the chunks and record the format and the extent of the data; before that its readers
 * return CO_E_NOTINITIALIZED. The mapped-file source holds a mapping and passes its calls to an
 * inner memory source parsed over it. Clones share the image, duplicate the mapping or reopen the
 * path, and each keeps its own position. Format blocks handed to callers are heap copies.
 */
#include "sound/wave_source.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/mapped_file.h"
#include "platform/bytes.h"

// ---- Format blocks ----------------------------------------------------------------------------

bool AllocWaveFormat(WAVEFORMATEX** block, WORD extra)
{
    // The old block goes first, so *block must be null or a heap block on entry; after a failed
    // allocation it is null.
    FreeWaveFormat(block);
    *block = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + extra));
    if (!*block)
        return false;
    (*block)->cbSize = extra;
    return true;
}

bool CopyWaveFormat(WAVEFORMATEX** block, const WAVEFORMATEX* from)
{
    // A PCM format may consist of the 16 bytes of PCMWAVEFORMAT alone, with no cbSize behind them,
    // so that field is read for other tags only.
    const WORD extra = from->wFormatTag == WAVE_FORMAT_PCM ? 0 : from->cbSize;
    if (!AllocWaveFormat(block, extra))
        return false;
    std::memcpy(*block, from, sizeof(PCMWAVEFORMAT));
    (*block)->cbSize = extra;
    // The extra bytes start at offset 18, right behind cbSize: with extra 32 the block holds 50
    // bytes.
    if (extra)
        std::memcpy(reinterpret_cast<BYTE*>(*block) + sizeof(WAVEFORMATEX),
                    reinterpret_cast<const BYTE*>(from) + sizeof(WAVEFORMATEX), extra);
    return true;
}

void FreeWaveFormat(WAVEFORMATEX** block)
{
    // Freeing null is allowed and the pointer is cleared, so a second call does nothing.
    std::free(*block);
    *block = nullptr;
}

namespace {

// A format the voices can divide into sample frames and play.
bool IsPlayableFormat(const WAVEFORMATEX& f) { return f.nBlockAlign != 0 && f.nChannels != 0; }

}  // namespace

// ---- Memory source ------------------------------------------------------------------------------

HRESULT CMemoryWaveSource::Attach(const BYTE* image, DWORD size)
{
    // The size test stands before the compares so that they stay inside the image. The size stored
    // in the RIFF header is not looked at; `size` alone bounds the walk.
    if (!image || size <= 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return E_INVALIDARG;
    const BYTE* format = nullptr;
    DWORD formatSize = 0;
    const BYTE* data = nullptr;
    DWORD dataSize = 0;
    // Chunks follow each other without pad bytes; each one, header and
    // body, must lie inside the image.
    ByteReader r(image, size);
    r.Seek(12);
    while (r.Position() < size) {
        if (r.Remaining() < 8)
            return E_INVALIDARG;
        char id[4];
        r.Bytes(id, 4);
        const DWORD bodySize = r.U32();
        // Compared with the bytes left instead of added to the position, so a huge size cannot
        // wrap round and pass.
        if (bodySize > r.Remaining())
            return E_INVALIDARG;
        const BYTE* body = image + r.Position();
        if (std::memcmp(id, "fmt ", 4) == 0) {
            format = body;
            formatSize = bodySize;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = body;
            dataSize = bodySize;
            // The walk ends at the data: a "fmt " chunk must come before it, and chunks behind it
            // are not checked. Of several "fmt " chunks the last one before the data counts.
            break;
        }
        r.Skip(bodySize);
    }
    if (!format || !data || formatSize < sizeof(PCMWAVEFORMAT))
        return E_INVALIDARG;
    const auto* f = reinterpret_cast<const WAVEFORMATEX*>(format);
    // A format with extra bytes must hold them all.
    if (f->wFormatTag != WAVE_FORMAT_PCM &&
        (formatSize < sizeof(WAVEFORMATEX) || sizeof(WAVEFORMATEX) + f->cbSize > formatSize))
        return E_INVALIDARG;
    if (!IsPlayableFormat(*f))
        return E_INVALIDARG;
    // Members change only after every check, so a failed Attach leaves the source as it was. Both
    // pointers lead into the image, which must outlive this source and its clones.
    m_pFormat = f;
    m_nFormatSize = formatSize;
    m_pData = data;
    m_nDataSize = dataSize;
    m_nPosition = 0;
    return S_OK;
}

// Forgets the image without freeing it. The file view set by SetInFileView stays in place.
HRESULT CMemoryWaveSource::Detach()
{
    if (!m_pFormat && !m_pData)
        return S_FALSE;
    m_pFormat = nullptr;
    m_pData = nullptr;
    m_nDataSize = m_nPosition = m_nFormatSize = 0;
    return S_OK;
}

HRESULT CMemoryWaveSource::IsReady() { return m_pFormat && m_pData ? S_OK : CO_E_NOTINITIALIZED; }

HRESULT CMemoryWaveSource::Read(void* destination, DWORD count, DWORD* read)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!destination && count)
        return E_POINTER;
    // The position never passes the data size, so the subtraction cannot wrap. With 100 data
    // bytes, position 90 and count 16, n is 10 and the position ends at 100.
    const DWORD n = count > m_nDataSize - m_nPosition ? m_nDataSize - m_nPosition : count;
    if (n)
        std::memcpy(destination, m_pData + m_nPosition, n);
    // The pages of the data up to the one this read ended in (that one may
    // still be read on): from the data's start, since a fault in a later
    // read may map again neighbours of its page that went before.
    if (n && m_pFileView)
        m_pFileView->LetGoOfReadPages(m_pData, m_pData + m_nPosition + n);
    m_nPosition += n;
    if (read)
        *read = n;
    // S_FALSE can arrive together with bytes, when the read ends exactly at the end of the data;
    // callers must go by the count.
    return m_nPosition < m_nDataSize ? S_OK : S_FALSE;
}

HRESULT CMemoryWaveSource::Seek(DWORD position)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    // The end itself is refused, so a sound with no data bytes accepts no position, not even 0.
    if (position >= m_nDataSize)
        return E_INVALIDARG;
    m_nPosition = position;
    return S_OK;
}

// Defines one getter. IsReady comes first because Expr may go through m_pFormat, which is null on
// an empty source; a null `out` on such a source therefore gives CO_E_NOTINITIALIZED, not
// E_POINTER.
#define WAVE_SOURCE_GETTER(Class, Name, Type, Expr)  \
    HRESULT Class::Name(Type* out)                   \
    {                                                \
        if (HRESULT hr = IsReady(); FAILED(hr))      \
            return hr;                               \
        if (!out)                                    \
            return E_POINTER;                        \
        *out = (Expr);                               \
        return S_OK;                                 \
    }

WAVE_SOURCE_GETTER(CMemoryWaveSource, GetPosition, DWORD, m_nPosition)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetSize, DWORD, m_nDataSize)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetFormatTag, WORD, m_pFormat->wFormatTag)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetChannels, WORD, m_pFormat->nChannels)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetSamplesPerSec, DWORD, m_pFormat->nSamplesPerSec)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetAvgBytesPerSec, DWORD, m_pFormat->nAvgBytesPerSec)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetBlockAlign, WORD, m_pFormat->nBlockAlign)
WAVE_SOURCE_GETTER(CMemoryWaveSource, GetBitsPerSample, WORD, m_pFormat->wBitsPerSample)

HRESULT CMemoryWaveSource::GetFormat(WAVEFORMATEX** format)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!format)
        return E_POINTER;
    // The caller's pointer must be initialised, since CopyWaveFormat frees what it holds before
    // storing the copy.
    return CopyWaveFormat(format, m_pFormat) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMemoryWaveSource::Clone(CWaveSource** clone)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!clone)
        return E_POINTER;
    auto* c = new (std::nothrow) CMemoryWaveSource();
    if (!c)
        return E_OUTOFMEMORY;
    // Only pointers and sizes are copied, so the clone reads the same image. Its position is left
    // at the initial 0, wherever this source stands.
    c->m_pFormat = m_pFormat;
    c->m_nFormatSize = m_nFormatSize;
    c->m_pData = m_pData;
    c->m_nDataSize = m_nDataSize;
    c->m_pFileView = m_pFileView;
    *clone = c;
    return S_OK;
}

// ---- Shared (mapped file) source ------------------------------------------------------------------

HRESULT CSharedWaveSource::Open(const char* path)
{
    if (!path)
        return E_POINTER;
    // The new file is opened and parsed in locals, so a path that is refused leaves the sound
    // already open untouched.
    CReadMappedFile file;
    if (!file.Open(path)) {
        file.Destroy();
        return E_INVALIDARG;
    }
    auto* inner = new (std::nothrow) CMemoryWaveSource();
    if (!inner)
        return E_OUTOFMEMORY;
    if (HRESULT hr = inner->Attach(file.GetView(), static_cast<DWORD>(file.GetSize())); FAILED(hr)) {
        delete inner;
        return hr;
    }
    // A file of 4 GiB or more is refused rather than read through its low
    // 32 bits.
    if (file.GetSize() > 0xFFFFFFFFull) {
        delete inner;
        return E_INVALIDARG;
    }
    // The old inner source goes while its mapping still exists. The new one was parsed over the
    // local file's view, so its pointers hold only as long as MoveFrom keeps that view at its
    // address.
    delete m_pInner;
    m_pInner = nullptr;
    m_File.MoveFrom(file);
    m_pInner = inner;
    return S_OK;
}

HRESULT CSharedWaveSource::Close()
{
    if (!m_File.IsOpen() && !m_pInner)
        return S_FALSE;
    delete m_pInner;  // before the mapping it points into
    m_pInner = nullptr;
    m_File.Destroy();
    return S_OK;
}

HRESULT CSharedWaveSource::IsReady()
{
    if (!m_File.IsOpen() || !m_pInner)
        return CO_E_NOTINITIALIZED;
    return m_pInner->IsReady();
}

// Defines a method that hands its call to the inner source. The check in front keeps a null
// m_pInner from being used.
#define SHARED_FORWARD(Name, Params, Args)        \
    HRESULT CSharedWaveSource::Name Params        \
    {                                             \
        if (HRESULT hr = IsReady(); FAILED(hr))   \
            return hr;                            \
        return m_pInner->Name Args;               \
    }

SHARED_FORWARD(Read, (void* destination, DWORD count, DWORD* read), (destination, count, read))
SHARED_FORWARD(Seek, (DWORD position), (position))
SHARED_FORWARD(GetPosition, (DWORD * out), (out))
SHARED_FORWARD(GetSize, (DWORD * out), (out))
SHARED_FORWARD(GetFormatTag, (WORD * out), (out))
SHARED_FORWARD(GetChannels, (WORD * out), (out))
SHARED_FORWARD(GetSamplesPerSec, (DWORD * out), (out))
SHARED_FORWARD(GetAvgBytesPerSec, (DWORD * out), (out))
SHARED_FORWARD(GetBlockAlign, (WORD * out), (out))
SHARED_FORWARD(GetBitsPerSample, (WORD * out), (out))
SHARED_FORWARD(GetFormat, (WAVEFORMATEX * *out), (out))

HRESULT CSharedWaveSource::Clone(CWaveSource** clone)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!clone)
        return E_POINTER;
    auto* c = new (std::nothrow) CSharedWaveSource();
    if (!c)
        return E_OUTOFMEMORY;
    c->m_pInner = new (std::nothrow) CMemoryWaveSource();
    // The duplicate has a view of its own, so the image is parsed again there instead of copying
    // pointers into this source's view. Duplicate must run before Attach, which needs that view.
    if (!c->m_pInner || !c->m_File.Duplicate(m_File) ||
        FAILED(c->m_pInner->Attach(c->m_File.GetView(), static_cast<DWORD>(c->m_File.GetSize())))) {
        // The destructor's Close copes with a half-built clone, whether the inner source or the
        // mapping is lacking.
        delete c;
        return E_FAIL;
    }
    *clone = c;
    return S_OK;
}

// ---- File sources read piecewise ---------------------------------------------------------------------

HRESULT CMmioWaveSource::Open(const char* path)
{
    if (!path)
        return E_POINTER;
    // Close is virtual, so in the path-keeping class this also clears the stored path. S_FALSE
    // from a source that was not open is no failure and lets the opening go on.
    if (HRESULT hr = Close(); FAILED(hr))
        return hr;
    if (!m_File.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return E_INVALIDARG;
    // ParseChunks may fail after it has allocated the format block; CloseFile frees that along
    // with the file.
    if (HRESULT hr = ParseChunks(); FAILED(hr)) {
        CloseFile();
        return hr;
    }
    return S_OK;
}

// Kept apart from the virtual Close so that the destructor and a failed Open can call it directly.
HRESULT CMmioWaveSource::CloseFile()
{
    if (!m_File.IsOpen() && !m_pFormat)
        return S_FALSE;
    FreeWaveFormat(&m_pFormat);
    m_File.Abort();
    m_nDataStart = 0;
    m_nDataSize = m_nPosition = 0;
    return S_OK;
}

namespace {

// The body offset is 64 bits wide, so adding a 32-bit chunk size to it does not wrap.
struct ChunkHeader {
    char id[4];
    DWORD size;
    ULONGLONG body;  // file offset of the body
};

// Reads the chunk header at `at`; false past `end` or on a short read.
bool ReadChunkHeader(CFile& file, ULONGLONG at, ULONGLONG end, ChunkHeader* h)
{
    if (at + 8 > end || file.Seek(static_cast<LONGLONG>(at), CFile::begin) != at)
        return false;
    BYTE raw[8];
    if (file.Read(raw, 8) != 8)
        return false;
    ByteReader r(raw, 8);
    r.Bytes(h->id, 4);
    h->size = r.U32();
    h->body = at + 8;
    // The whole body must fit before `end`. On success the file stands at the first body byte,
    // which ParseChunks relies on when it reads the form type.
    return h->body + h->size <= end;
}

// Finds the chunk `id` among the chunks from `at` to `end`; chunks are
// padded to even sizes in files written this way.
bool FindChunk(CFile& file, ULONGLONG at, ULONGLONG end, const char* id, ChunkHeader* h)
{
    // Each pass moves on by at least the 8 header bytes, so the search ends. The first match wins,
    // and a chunk reaching past `end` stops the search as not found.
    while (ReadChunkHeader(file, at, end, h)) {
        if (std::memcmp(h->id, id, 4) == 0)
            return true;
        // An odd body is followed by one pad byte: size 5 moves 6 bytes on, size 6 also 6.
        at = h->body + h->size + (h->size & 1);
    }
    return false;
}

}  // namespace

HRESULT CMmioWaveSource::ParseChunks()
{
    const ULONGLONG length = m_File.GetLength();
    ChunkHeader riff{};
    // The RIFF body must hold at least the 4-byte form type read next.
    if (!ReadChunkHeader(m_File, 0, length, &riff) || std::memcmp(riff.id, "RIFF", 4) != 0 || riff.size < 4)
        return E_FAIL;
    char form[4];
    if (m_File.Read(form, 4) != 4 || std::memcmp(form, "WAVE", 4) != 0)
        return E_FAIL;
    const ULONGLONG bodyStart = riff.body + 4;
    // Chunks are sought only up to here; bytes behind the RIFF body are ignored.
    const ULONGLONG riffEnd = riff.body + riff.size;
    ChunkHeader fmt{};
    if (!FindChunk(m_File, bodyStart, riffEnd, "fmt ", &fmt) || fmt.size < sizeof(PCMWAVEFORMAT))
        return E_FAIL;
    m_File.Seek(static_cast<LONGLONG>(fmt.body), CFile::begin);
    PCMWAVEFORMAT pcm{};
    if (m_File.Read(&pcm, sizeof pcm) != sizeof pcm)
        return E_FAIL;
    WORD extra = 0;
    if (pcm.wFormatTag != WAVE_FORMAT_PCM) {
        // The file now stands behind the 16 bytes of `pcm`, where cbSize lies. An extra of 32
        // needs a "fmt " chunk of at least 50 bytes.
        if (fmt.size < sizeof(WAVEFORMATEX) || m_File.Read(&extra, 2) != 2 || sizeof(WAVEFORMATEX) + extra > fmt.size)
            return E_FAIL;
    }
    if (!AllocWaveFormat(&m_pFormat, extra))
        return E_OUTOFMEMORY;
    std::memcpy(m_pFormat, &pcm, sizeof pcm);
    m_pFormat->cbSize = extra;
    // The extra bytes follow cbSize directly, so no seek is needed.
    if (extra && m_File.Read(reinterpret_cast<BYTE*>(m_pFormat) + sizeof(WAVEFORMATEX), extra) != extra)
        return E_FAIL;
    if (!IsPlayableFormat(*m_pFormat))
        return E_FAIL;
    // The search starts again from the first chunk, so here the data may also stand before the
    // format.
    return FindDataChunk(bodyStart, riffEnd);
}

HRESULT CMmioWaveSource::FindDataChunk(ULONGLONG riffBodyStart, ULONGLONG riffEnd)
{
    ChunkHeader data{};
    if (!FindChunk(m_File, riffBodyStart, riffEnd, "data", &data))
        return E_FAIL;
    m_nDataSize = data.size;
    m_nDataStart = data.body;
    m_nPosition = 0;
    // Leaves the file at the first data byte. Read does not seek, so the file must stand at
    // m_nDataStart + m_nPosition whenever it is called.
    return m_File.Seek(static_cast<LONGLONG>(m_nDataStart), CFile::begin) == m_nDataStart ? S_OK : E_FAIL;
}

HRESULT CMmioWaveSource::IsReady() { return m_File.IsOpen() && m_pFormat ? S_OK : CO_E_NOTINITIALIZED; }

HRESULT CMmioWaveSource::Read(void* destination, DWORD count, DWORD* read)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!destination && count)
        return E_POINTER;
    const DWORD want = count > m_nDataSize - m_nPosition ? m_nDataSize - m_nPosition : count;
    const UINT got = want ? m_File.Read(destination, want) : 0;
    // A short read still moves the position and reports its bytes before E_FAIL is returned,
    // keeping the position in step with the file.
    m_nPosition += got;
    if (read)
        *read = got;
    if (got != want)
        return E_FAIL;
    return m_nPosition < m_nDataSize ? S_OK : S_FALSE;
}

HRESULT CMmioWaveSource::Seek(DWORD position)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (position >= m_nDataSize)
        return E_INVALIDARG;
    if (m_File.Seek(static_cast<LONGLONG>(m_nDataStart + position), CFile::begin) != m_nDataStart + position)
        return E_FAIL;
    m_nPosition = position;
    return S_OK;
}

WAVE_SOURCE_GETTER(CMmioWaveSource, GetPosition, DWORD, m_nPosition)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetSize, DWORD, m_nDataSize)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetFormatTag, WORD, m_pFormat->wFormatTag)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetChannels, WORD, m_pFormat->nChannels)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetSamplesPerSec, DWORD, m_pFormat->nSamplesPerSec)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetAvgBytesPerSec, DWORD, m_pFormat->nAvgBytesPerSec)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetBlockAlign, WORD, m_pFormat->nBlockAlign)
WAVE_SOURCE_GETTER(CMmioWaveSource, GetBitsPerSample, WORD, m_pFormat->wBitsPerSample)

HRESULT CMmioWaveSource::GetFormat(WAVEFORMATEX** format)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!format)
        return E_POINTER;
    return CopyWaveFormat(format, m_pFormat) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMmioPathWaveSource::Open(const char* path)
{
    HRESULT hr = CMmioWaveSource::Open(path);
    // Stored only after the base Open, whose call of the virtual Close clears the path.
    if (SUCCEEDED(hr))
        m_strPath = path;
    return hr;
}

HRESULT CMmioPathWaveSource::Close()
{
    m_strPath.clear();
    return CMmioWaveSource::Close();
}

HRESULT CMmioPathWaveSource::Clone(CWaveSource** clone)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!clone)
        return E_POINTER;
    auto* c = new (std::nothrow) CMmioPathWaveSource();
    if (!c)
        return E_OUTOFMEMORY;
    // The clone opens the file anew, so it has its own file position and starts at 0, but the path
    // must still lead to the file. Open also stores the path in the clone, which can then be
    // cloned itself.
    if (HRESULT hr = c->Open(m_strPath.c_str()); FAILED(hr)) {
        delete c;
        return hr;
    }
    *clone = c;
    return S_OK;
}

HRESULT CMmioPathWaveSource::GetPath(std::string* path)
{
    if (HRESULT hr = IsReady(); FAILED(hr))
        return hr;
    if (!path)
        return E_POINTER;
    *path = m_strPath;
    return S_OK;
}
