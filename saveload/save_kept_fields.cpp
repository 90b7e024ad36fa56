// The save code's own bytes of the game-state chunks: the reserved fields
// of chunks 2 to 4 and of the tails of sections 5 to 8, and the few fields
// that no part of this program gives a meaning (the game state that the
// scenario start clears or sets, the contract counter, the search focus,
// the windows' list-state records and selection lists that no window of
// this program keeps). They are kept as
// the last file read them, byte for byte, so that a load and the next save
// carry them; zero after a scenario start and in a program that has loaded
// nothing. The final 1,024 bytes of chunk 3 are written as zeros and not
// read.
#include <cstring>

#include "core/chunk_fields.h"
#include "saveload/save_file.h"

namespace {

BYTE s_Kept2[CHUNK2_BYTES];
BYTE s_Kept3[CHUNK3_BYTES];
BYTE s_Kept4[CHUNK4_BYTES];
BYTE s_KeptTail[SAVE_TAIL_SECTIONS][SAVE_TAIL_BYTES];

#define TB_KEPT(chunk, offset, size, name) \
    {chunk, offset, size, s_Kept##chunk + (offset), CHUNK_FIELD_SAVED, name}
const ChunkField kKeptFields[] = {
    TB_KEPT(2, 64, 8, "reserved"),
    TB_KEPT(2, 352, 12, "reserved"),
    TB_KEPT(2, 392, 32, "reserved"),
    TB_KEPT(2, 860, 128, "reserved"),
    TB_KEPT(2, 1012, 12, "reserved"),
    TB_KEPT(2, 1200, 32, "reserved"),
    TB_KEPT(2, 1240, 192, "reserved"),
    TB_KEPT(3, 13816, 20, "reserved"),
    TB_KEPT(3, 13848, 48, "game state cleared by the scenario start"),
    TB_KEPT(3, 13912, 4, "contract counter"),
    TB_KEPT(3, 13920, 8, "two ints set by the scenario start"),
    TB_KEPT(3, 13932, 4, "structure search focus position"),
    TB_KEPT(3, 13936, 96, "reserved"),
    TB_KEPT(3, 14076, 368, "reserved, and the list-state record's further ints, entries and scroll position"),
    TB_KEPT(3, 14744, 3600, "two selection lists of 1,200 bytes and four of 300"),
    TB_KEPT(3, 18404, 68, "the rest of the 128-byte selection list"),
    TB_KEPT(3, 18476, 12, "the last three ints of the selection state"),
    TB_KEPT(3, 18488, 32, "reserved"),
    {3, 19800, 1024, nullptr, CHUNK_FIELD_WRITE_ONLY, "zero bytes"},
    TB_KEPT(4, 20, 4, "reserved"),
    TB_KEPT(4, 21848, 32, "reserved"),
};
#undef TB_KEPT

// The reserved bytes that end each of sections 5 to 8: the last 32, or the
// last 16 of the stock section, whose tail begins with the held stock value
// and the share total.
size_t TailBytes(int section) { return section == 5 ? SAVE_STOCK_TAIL_BYTES : SAVE_TAIL_BYTES; }

}  // namespace

const ChunkFieldTable& GetKeptChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("save code (kept as read)", kKeptFields);
    return table;
}

void ClearKeptChunkFields()
{
    std::memset(s_Kept2, 0, sizeof s_Kept2);
    std::memset(s_Kept3, 0, sizeof s_Kept3);
    std::memset(s_Kept4, 0, sizeof s_Kept4);
    std::memset(s_KeptTail, 0, sizeof s_KeptTail);
}

void PutKeptSectionTail(int section, BYTE* dest, uint64_t size)
{
    if (section < 5 || section > 8 || size < TailBytes(section)) return;
    const size_t n = TailBytes(section);
    std::memcpy(dest + size - n, s_KeptTail[section - 5], n);
}

void TakeKeptSectionTail(int section, const BYTE* src, uint64_t size)
{
    if (section < 5 || section > 8 || !src || size < TailBytes(section)) return;
    const size_t n = TailBytes(section);
    std::memcpy(s_KeptTail[section - 5], src + size - n, n);
}
