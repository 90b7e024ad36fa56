#include "world/raw_image.h"

#include <cstring>
#include <vector>

#include "platform/system/file.h"

BOOL WriteRawSection(const void* table, size_t tableSize, BYTE* dest, size_t size)
{
    if (!table || !dest || size != tableSize)
        return FALSE;
    std::memcpy(dest, table, tableSize);
    return TRUE;
}

BOOL ReadRawSection(void* table, size_t tableSize, const BYTE* source, size_t size)
{
    if (!table || !source || size != tableSize)
        return FALSE;
    std::memcpy(table, source, tableSize);
    return TRUE;
}

BOOL SaveRawImageFile(const char* path, const void* table, size_t tableSize)
{
    if (!path || !table)
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    const BOOL written = file.Write(table, UINT(tableSize));
    return file.Close() && written ? TRUE : FALSE;
}

BOOL LoadRawImageFile(const char* path, void* table, size_t tableSize)
{
    if (!path || !table)
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    if (file.GetLength() != tableSize)
        return FALSE;
    std::vector<BYTE> image(tableSize);
    if (file.Read(image.data(), UINT(tableSize)) != tableSize)
        return FALSE;
    std::memcpy(table, image.data(), tableSize);
    return TRUE;
}
