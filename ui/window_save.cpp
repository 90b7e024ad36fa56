// The windows' fields of the save file's game-state chunks: the card timer
// (written only), the advisor message on screen and its queue and the two
// needle angles (chunk 2); the window order, the window table with the
// copy of its first 40 records (written only), the topmost window and the
// advisor cool-downs (chunk 3). Stored values that would index the
// windows' tables are checked before anything is taken.
//
//   chunk 2: 384 g_nCardTimerMs, 1024 g_AdvisorShown, 1040 g_AdvisorQueue,
//   1232 g_fMapNeedleAngle, 1236 g_fCompassAngle.
//   chunk 3: 0 g_WindowOrder, 444 g_WindowTable, 10212 its first 40
//   records, 13736 g_iTopmostWindow, 18520 g_AdvisorCooldown.
#include "ui/window_save.h"

#include <cstring>

#include "core/chunk_fields.h"
#include "graphics/ui_tables.h"
#include "saveload/save_file.h"
#include "ui/advisor.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

namespace {

constexpr size_t kAdvisorShownAt = 1024;  // chunk 2
constexpr size_t kAdvisorQueueAt = 1040;
constexpr size_t kWindowOrderAt = 0;      // chunk 3
constexpr size_t kWindowTableAt = 444;
constexpr size_t kTopmostAt = 13736;
constexpr uint32_t kWindowCopyBytes = 3520;  // the first 40 records

static_assert(sizeof g_WindowOrder == 444 && sizeof g_WindowTable == 9768 && sizeof g_AdvisorShown == 16 &&
              sizeof g_AdvisorQueue == 160);

const ChunkField kFields[] = {
    {2, 384, 8, &g_nCardTimerMs, CHUNK_FIELD_WRITE_ONLY, "g_nCardTimerMs"},
    {2, uint32_t(kAdvisorShownAt), 16, &g_AdvisorShown, CHUNK_FIELD_SAVED, "g_AdvisorShown"},
    {2, uint32_t(kAdvisorQueueAt), 160, &g_AdvisorQueue, CHUNK_FIELD_SAVED, "g_AdvisorQueue"},
    {2, 1232, 4, &g_fMapNeedleAngle, CHUNK_FIELD_SAVED, "g_fMapNeedleAngle"},
    {2, 1236, 4, &g_fCompassAngle, CHUNK_FIELD_SAVED, "g_fCompassAngle"},
    {3, uint32_t(kWindowOrderAt), 444, g_WindowOrder, CHUNK_FIELD_SAVED, "g_WindowOrder"},
    {3, uint32_t(kWindowTableAt), 9768, g_WindowTable, CHUNK_FIELD_SAVED, "g_WindowTable"},
    {3, 10212, kWindowCopyBytes, g_WindowTable, CHUNK_FIELD_WRITE_ONLY, "g_WindowTable first 40 records"},
    {3, uint32_t(kTopmostAt), 4, &g_iTopmostWindow, CHUNK_FIELD_SAVED, "g_iTopmostWindow"},
    {3, 18520, 1280, g_AdvisorCooldown, CHUNK_FIELD_SAVED, "g_AdvisorCooldown"},
};

bool AdvisorCell(int32_t row, int32_t column) { return row >= 0 && row < ADVISOR_ROWS && column >= 0 && column < ADVISOR_COLUMNS; }

// The draw order as the window control keeps it: windows 0, 1 and 102..110
// in their own slots, and slots 2..77 and 78..101 each holding windows of
// their own range, each at most once, or -1. An order without the title
// card's slot would never draw the title card again, and the cycle would
// stop at the next scenario.
bool WellFormedOrder(const int32_t (&order)[WINDOW_ORDER_SLOTS])
{
    bool seen[WINDOW_COUNT] = {};
    for (int slot = 0; slot < WINDOW_ORDER_SLOTS; ++slot) {
        const int32_t id = order[slot];
        if (slot <= 1 || slot >= 102) {
            if (id != slot)
                return false;
            continue;
        }
        if (id == -1)
            continue;
        const bool ownRange = slot <= 77 ? id >= 2 && id <= 77 : id >= 78 && id <= 101;
        if (!ownRange || seen[id])
            return false;
        seen[id] = true;
    }
    return true;
}

BOOL Check(int chunk, const BYTE* s)
{
    if (chunk == 2) {
        AdvisorShown shown;
        AdvisorQueue queue;
        std::memcpy(&shown, s + kAdvisorShownAt, sizeof shown);
        std::memcpy(&queue, s + kAdvisorQueueAt, sizeof queue);
        if (shown.row >= 0 && !AdvisorCell(shown.row, shown.column)) return FALSE;
        for (const AdvisorRequest& r : queue.slot)
            if (r.active && !AdvisorCell(r.row, r.column)) return FALSE;
        return TRUE;
    }
    if (chunk == 3) {
        int32_t order[WINDOW_ORDER_SLOTS];
        std::memcpy(order, s + kWindowOrderAt, sizeof order);
        if (!WellFormedOrder(order)) return FALSE;
        int32_t topmost = 0;
        std::memcpy(&topmost, s + kTopmostAt, 4);
        if (topmost < 0 || topmost >= WINDOW_COUNT) return FALSE;
        for (int id = 0; id < WINDOW_COUNT; ++id) {
            WindowRecord w;
            std::memcpy(&w, s + kWindowTableAt + size_t(id) * sizeof w, sizeof w);
            if (w.m_iFrameStyle < 0 || w.m_iFrameStyle >= FRAME_STYLE_COUNT) return FALSE;
            if (w.m_iFirstPart < -1 || w.m_iFirstPart >= UI_PART_COUNT || w.m_iLastPart < -1 ||
                w.m_iLastPart >= UI_PART_COUNT)
                return FALSE;
        }
        return TRUE;
    }
    return TRUE;
}

}  // namespace

const ChunkFieldTable& GetWindowChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("windows", kFields, Check);
    return table;
}

void ConnectWindowSaveFields() { SetWindowChunkFields(&GetWindowChunkFields()); }
