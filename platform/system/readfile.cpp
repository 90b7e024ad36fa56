#include "platform/system/readfile.h"

#include "platform/system/file.h"

ReadFileResult ReadWholeFile(LPCSTR path, std::vector<uint8_t>& out, size_t maxBytes)
{
    if (!path)
        return ReadFileResult::NotFound;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return ReadFileResult::NotFound;
    ULONGLONG length = file.GetLength();
    if (length > maxBytes)
        return ReadFileResult::TooLarge;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    size_t done = 0;
    while (done < data.size()) {
        UINT chunk = static_cast<UINT>(std::min<size_t>(data.size() - done, 1u << 30));
        UINT got = file.Read(data.data() + done, chunk);
        if (got == 0)
            return ReadFileResult::ReadError;
        done += got;
    }
    out = std::move(data);
    return ReadFileResult::Ok;
}
