// The save code's own fields of chunks 2 to 4: the reserved fields, and the
// fields whose owners (the list windows of the full game and the window
// system's bookkeeping, the scenario start's window state, the contract
// counter, the search focus) this program does not have. They are kept as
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

#define TB_KEPT(chunk, offset, size, name) \
    {chunk, offset, size, s_Kept##chunk + (offset), CHUNK_FIELD_SAVED, name}
const ChunkField kKeptFields[] = {
    TB_KEPT(2, 64, 8, "reserved"),
    TB_KEPT(2, 72, 12, "three ints of the window system"),
    TB_KEPT(2, 352, 12, "reserved"),
    TB_KEPT(2, 392, 32, "reserved"),
    TB_KEPT(2, 860, 128, "reserved"),
    TB_KEPT(2, 1012, 12, "reserved"),
    TB_KEPT(2, 1200, 32, "reserved"),
    TB_KEPT(2, 1240, 192, "reserved"),
    TB_KEPT(3, 13732, 4, "window-stack bookkeeping"),
    TB_KEPT(3, 13744, 60, "list selections of the in-game windows"),
    TB_KEPT(3, 13808, 8, "two ints of the per-frame UI step"),
    TB_KEPT(3, 13816, 20, "reserved"),
    TB_KEPT(3, 13836, 60, "window and game state of the scenario start"),
    TB_KEPT(3, 13896, 16, "four ints set by the scenario start"),
    TB_KEPT(3, 13912, 4, "contract counter"),
    TB_KEPT(3, 13920, 8, "two ints set by the scenario start"),
    TB_KEPT(3, 13932, 4, "structure search focus position"),
    TB_KEPT(3, 13936, 96, "reserved"),
    TB_KEPT(3, 14032, 4488, "list-state record and selection lists of the windows, with their reserved blocks"),
    {3, 19800, 1024, nullptr, CHUNK_FIELD_WRITE_ONLY, "zero bytes"},
    TB_KEPT(4, 20, 4, "reserved"),
    TB_KEPT(4, 21676, 8, "two ints of the sky state"),
    TB_KEPT(4, 21848, 32, "reserved"),
};
#undef TB_KEPT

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
}
