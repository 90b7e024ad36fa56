/*
 * Loads a file, or only its beginning, into a byte vector: both public reads share ReadStart,
 * which fills a local buffer and hands it over on success, so a failed call leaves the caller's
 * vector as it was.
 */
#include "platform/system/readfile.h"

#include <algorithm>
#include <cstdint>

#include "platform/system/file.h"

namespace {

// Opens `path` and reads its first min(count, its size) bytes: the one
// way both reads find, measure and refuse a file.
ReadFileResult ReadStart(LPCSTR path, size_t count, std::vector<uint8_t>& out, size_t& fileSize, size_t maxBytes)
{
    if (!path)
        return ReadFileResult::NotFound;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return ReadFileResult::NotFound;
    ULONGLONG length = file.GetLength();
    // The limit is held against the whole file, even when only count bytes are wanted.
    if (length > maxBytes)
        return ReadFileResult::TooLarge;
    std::vector<uint8_t> data(std::min(static_cast<size_t>(length), count));
    size_t done = 0;
    while (done < data.size()) {
        // Requests stay at or below 1 GiB so that the size fits a UINT.
        UINT chunk = static_cast<UINT>(std::min<size_t>(data.size() - done, 1u << 30));
        UINT got = file.Read(data.data() + done, chunk);
        // Nothing read before the buffer is full is an error; going on would loop forever.
        if (got == 0)
            return ReadFileResult::ReadError;
        done += got;
    }
    out = std::move(data);
    fileSize = static_cast<size_t>(length);
    return ReadFileResult::Ok;
}

}  // namespace

ReadFileResult ReadWholeFile(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes)
{
    size_t size = 0;
    // SIZE_MAX makes the file's own length the smaller bound.
    return ReadStart(path, SIZE_MAX, out, size, maxBytes);
}

ReadFileResult ReadFileStart(LPCSTR path, size_t count, std::vector<uint8_t>& out, size_t& fileSize,
                             size_t maxBytes)
{
    return ReadStart(path, count, out, fileSize, maxBytes);
}
