// The windows' fields of the save file's game-state chunks: the advisor
// message on screen and its queue (chunk 2), the window order, the topmost
// window and the advisor cool-downs (chunk 3). Stored values that would
// index the windows' tables are checked before anything is taken.
#include "app/window_save_fields.h"

#include <cstring>

#include "graphics/ui_tables.h"
#include "saveload/save_file.h"
#include "ui/advisor.h"
#include "ui/window_control.h"
#include "ui/window_tables.h"

namespace {

constexpr size_t kAdvisorShownAt = 1024;  // chunk 2
constexpr size_t kAdvisorQueueAt = 1040;
constexpr size_t kWindowOrderAt = 0;      // chunk 3
constexpr size_t kWindowTableAt = 444;
constexpr size_t kTopmostAt = 13736;
constexpr size_t kCooldownAt = 18520;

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

void Write(int chunk, BYTE* d)
{
    if (chunk == 2) {
        std::memcpy(d + kAdvisorShownAt, &g_AdvisorShown, sizeof g_AdvisorShown);
        std::memcpy(d + kAdvisorQueueAt, &g_AdvisorQueue, sizeof g_AdvisorQueue);
    } else if (chunk == 3) {
        static_assert(sizeof g_WindowOrder == 444);
        std::memcpy(d + kWindowOrderAt, g_WindowOrder, sizeof g_WindowOrder);
        std::memcpy(d + kTopmostAt, &g_iTopmostWindow, 4);
        std::memcpy(d + kCooldownAt, g_AdvisorCooldown, sizeof g_AdvisorCooldown);
    }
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

void Read(int chunk, const BYTE* s)
{
    if (chunk == 2) {
        std::memcpy(&g_AdvisorShown, s + kAdvisorShownAt, sizeof g_AdvisorShown);
        std::memcpy(&g_AdvisorQueue, s + kAdvisorQueueAt, sizeof g_AdvisorQueue);
    } else if (chunk == 3) {
        std::memcpy(g_WindowOrder, s + kWindowOrderAt, sizeof g_WindowOrder);
        std::memcpy(&g_iTopmostWindow, s + kTopmostAt, 4);
        std::memcpy(g_AdvisorCooldown, s + kCooldownAt, sizeof g_AdvisorCooldown);
    }
}

}  // namespace

void ConnectWindowSaveFields()
{
    SaveChunkFields& fields = GetSaveChunkFields();
    fields.write = Write;
    fields.check = Check;
    fields.read = Read;
}
