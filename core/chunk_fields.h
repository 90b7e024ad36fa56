// The fields of the save file's game-state chunks 2 to 4 (the clock and run
// state, the windows and lists, the weather and sky) and where each lives.
// Every owner keeps a table of its own fields beside its data, in a file
// `<owner>_save.cpp`; the save code walks the tables to write a chunk and
// to read it back, so each field's place in the file is stated once. The
// layout is the file format: offsets and sizes never change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

// The game-state chunks whose fields come from several owners, and their
// fixed sizes.
constexpr int CHUNK_FIRST_SHARED = 2;
constexpr int CHUNK_LAST_SHARED = 4;
constexpr size_t CHUNK2_BYTES = 1432;
constexpr size_t CHUNK3_BYTES = 20824;
constexpr size_t CHUNK4_BYTES = 21880;
constexpr size_t SharedChunkBytes(int chunk)
{
    return chunk == 2 ? CHUNK2_BYTES : chunk == 3 ? CHUNK3_BYTES : chunk == 4 ? CHUNK4_BYTES : 0;
}

enum ChunkFieldUse : uint8_t {
    CHUNK_FIELD_SAVED,      // written from its owner and read back into it
    CHUNK_FIELD_WRITE_ONLY, // written; a load leaves the running value alone
};

// One stored field: `size` bytes at `offset` of chunk `chunk`, copied from
// and to `live` (the owner's variable, laid out as stored), or through
// `put`/`take` when the stored form is computed (both given, `live` null).
struct ChunkField {
    int chunk;
    uint32_t offset;
    uint32_t size;
    void* live;
    ChunkFieldUse use;
    const char* name;
    void (*put)(BYTE* dest) = nullptr;
    void (*take)(const BYTE* src) = nullptr;
};

// One owner's fields. `check` (may be null) sees a whole chunk before
// anything of it is taken and refuses a chunk whose fields the owner cannot
// run from: a refused chunk changes nothing.
struct ChunkFieldTable {
    const char* owner;
    const ChunkField* fields;
    size_t count;
    BOOL (*check)(int chunk, const BYTE* src) = nullptr;
};

// Writes the table's fields of chunk `chunk` into `dest` (the whole chunk).
void PutChunkFields(const ChunkFieldTable& table, int chunk, BYTE* dest);
// Takes the table's saved fields of chunk `chunk` from `src`.
void TakeChunkFields(const ChunkFieldTable& table, int chunk, const BYTE* src);
// The table's check of chunk `chunk` (TRUE without one).
BOOL CheckChunkFields(const ChunkFieldTable& table, int chunk, const BYTE* src);

template <size_t N>
constexpr ChunkFieldTable MakeChunkFieldTable(const char* owner, const ChunkField (&fields)[N],
                                              BOOL (*check)(int, const BYTE*) = nullptr)
{
    return ChunkFieldTable{owner, fields, N, check};
}
