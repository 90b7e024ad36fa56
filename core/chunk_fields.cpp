/*
 * Copies fields between their owners' variables and a whole chunk buffer by walking an owner's
 * table. A load has to call CheckChunkFields before TakeChunkFields, which tests nothing itself.
 */
#include "core/chunk_fields.h"

#include <cstring>

void PutChunkFields(const ChunkFieldTable& table, int chunk, BYTE* dest)
{
    for (size_t i = 0; i < table.count; ++i) {
        const ChunkField& f = table.fields[i];
        if (f.chunk != chunk)
            continue;
        // A computed form wins over a plain copy; a field with neither leaves its bytes of dest
        // unchanged.
        if (f.put)
            f.put(dest + f.offset);
        else if (f.live)
            std::memcpy(dest + f.offset, f.live, f.size);
    }
}

void TakeChunkFields(const ChunkFieldTable& table, int chunk, const BYTE* src)
{
    for (size_t i = 0; i < table.count; ++i) {
        const ChunkField& f = table.fields[i];
        if (f.chunk != chunk || f.use != CHUNK_FIELD_SAVED)
            continue;
        if (f.take)
            f.take(src + f.offset);
        else if (f.live)
            std::memcpy(f.live, src + f.offset, f.size);
    }
}

BOOL CheckChunkFields(const ChunkFieldTable& table, int chunk, const BYTE* src)
{
    return table.check ? table.check(chunk, src) : TRUE;
}
