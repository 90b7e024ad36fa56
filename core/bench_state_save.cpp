// The benchmark state's fields of chunks 2 and 3: the three title flags
// (written only: a load from the title card leaves the card's own flags
// alone), the train slot the camera follows, whether it follows it and the
// smoothed map point it follows.
//
//   chunk 2: 336 g_bTitlePending, g_bTitleResultMode, g_bResultsPending
//   chunk 3: 13740 g_iFollowTrainSlot, 13804 g_bFollowTrain,
//   13808 g_FollowCentre
#include <cstring>

#include "core/bench_state.h"
#include "core/chunk_fields.h"

namespace {

constexpr int32_t kTrainSlots = 60;

const ChunkField kFields[] = {
    {2, 336, 4, &g_bTitlePending, CHUNK_FIELD_WRITE_ONLY, "g_bTitlePending"},
    {2, 340, 4, &g_bTitleResultMode, CHUNK_FIELD_WRITE_ONLY, "g_bTitleResultMode"},
    {2, 344, 4, &g_bResultsPending, CHUNK_FIELD_WRITE_ONLY, "g_bResultsPending"},
    {3, 13740, 4, &g_iFollowTrainSlot, CHUNK_FIELD_SAVED, "g_iFollowTrainSlot"},
    {3, 13804, 4, &g_bFollowTrain, CHUNK_FIELD_SAVED, "g_bFollowTrain"},
    {3, 13808, 8, g_FollowCentre, CHUNK_FIELD_SAVED, "g_FollowCentre"},
};

// The followed slot is one of the train slots or -1 (none).
BOOL Check(int chunk, const BYTE* s)
{
    if (chunk != 3) return TRUE;
    int32_t slot = 0, follow = 0;
    std::memcpy(&slot, s + 13740, 4);
    std::memcpy(&follow, s + 13804, 4);
    return slot >= -1 && slot < kTrainSlots && (follow == 0 || follow == 1);
}

}  // namespace

const ChunkFieldTable& GetBenchStateChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("benchmark state", kFields, Check);
    return table;
}
