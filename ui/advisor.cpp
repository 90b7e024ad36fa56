/*
 * Filters, queues and shows advisor messages and notices, with both queues held in global records.
 * Posting fills the first free slot, and for advisor messages a cool-down table first decides
 * whether a message may be posted again. The per-frame show functions look at slot 0, copy it to
 * the shown record, open the window and pop the request, so the advisor window is drawn from the
 * shown record and not from the queue. After a load, SanitiseAdvisorState has to run before the
 * restored advisor values are used as indexes.
 */
#include "ui/advisor.h"

#include <algorithm>
#include <cstring>

#include "core/game_clock.h"
#include "core/message_text.h"
#include "graphics/ui_pictures.h"
#include "sound/sound_manager.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

AdvisorQueue g_AdvisorQueue{};
// An entry's meaning follows the message's repeat kind: a 0 or 1 flag for a once-only message, the
// milliseconds left for one with a cool-down.
int32_t g_AdvisorCooldown[ADVISOR_ROWS][ADVISOR_COLUMNS] = {};
AdvisorShown g_AdvisorShown{};
NoticeQueue g_NoticeQueue{};
NoticeRequest g_NoticeShown{};

namespace {

constexpr float kAdvisorSoundVolume = 0.2f;
constexpr int kAdvisorWindow = 104;
constexpr int kNoticeWindow = 103;

bool InTable(int row, int column)
{
    return row >= 0 && row < ADVISOR_ROWS && column >= 0 && column < ADVISOR_COLUMNS;
}

}  // namespace

void PostAdvisorMessage(int row, int column, int displayMs)
{
    // A request refused here is dropped, not delayed, and its cool-down is not charged, so a
    // once-only message can still be posted later.
    if (UiOptionValue(UI_OPT_ADVISOR) == 0 || g_bEventPause == 1)
        return;
    // The null check also guards the cool-down table below, because a row or column outside the
    // table yields no message.
    const AdvisorMessage* message = GetAdvisorMessage(row, column);
    if (!message)
        return;
    int32_t& cooldown = g_AdvisorCooldown[row][column];
    // The charge is made when the message is posted, not when it is shown.
    if (message->repeat == ADVISOR_REPEAT_ONCE) {
        if (cooldown == 1)
            return;
        cooldown = 1;
    } else if (message->repeat == ADVISOR_REPEAT_COOLDOWN) {
        if (cooldown > 0)
            return;
        cooldown = ADVISOR_COOLDOWN_MS;
    }
    PopAdvisorMessage();
    for (AdvisorRequest& slot : g_AdvisorQueue.slot)
        if (slot.active == 0) {
            slot = AdvisorRequest{1, row, column, displayMs};
            return;
        }
}

void PostAdvisorMessageDefault(int row, int column) { PostAdvisorMessage(row, column, ADVISOR_DEFAULT_MS); }

void PopAdvisorMessage()
{
    AdvisorRequest* s = g_AdvisorQueue.slot;
    for (int i = 0; i + 1 < ADVISOR_QUEUE_SLOTS; ++i) {
        s[i].active = s[i + 1].active;
        s[i].row = s[i + 1].row;
        s[i].column = s[i + 1].column;
    }
    AdvisorRequest& last = s[ADVISOR_QUEUE_SLOTS - 1];
    last.active = last.row = last.column = 0;
}

// Cool-downs stay charged, so a once-only message cleared here is not posted again until
// ResetAdvisorCooldowns.
void ClearAdvisorQueue()
{
    for (AdvisorRequest& slot : g_AdvisorQueue.slot)
        slot.active = slot.row = slot.column = 0;
}

void TickAdvisorCooldowns()
{
    for (int row = 0; row < ADVISOR_ROWS; ++row)
        for (int column = 0; column < ADVISOR_COLUMNS; ++column) {
            int32_t& cooldown = g_AdvisorCooldown[row][column];
            // The flag of a once-only message must not run down, or the message would come back
            // after a frame.
            if (GetAdvisorMessage(row, column)->repeat != ADVISOR_REPEAT_COOLDOWN || cooldown <= 0)
                continue;
            // Stops at zero: with 10 ms left and a 16 ms frame the result is 0, not -6.
            cooldown = std::max(0, cooldown - g_iFrameMs);
        }
}

void ResetAdvisorCooldowns() { std::memset(g_AdvisorCooldown, 0, sizeof g_AdvisorCooldown); }

void PostNotice(int a, int b, int c)
{
    // A full queue gives up its oldest notice, which leaves the last slot free for the new one.
    if (g_NoticeQueue.slot[ADVISOR_QUEUE_SLOTS - 1].active)
        PopNotice();
    for (NoticeRequest& slot : g_NoticeQueue.slot)
        if (slot.active == 0) {
            slot = NoticeRequest{1, a, b, c};
            return;
        }
}

void PopNotice()
{
    for (int i = 0; i + 1 < ADVISOR_QUEUE_SLOTS; ++i)
        g_NoticeQueue.slot[i] = g_NoticeQueue.slot[i + 1];
    g_NoticeQueue.slot[ADVISOR_QUEUE_SLOTS - 1] = NoticeRequest{};
}

void ClearNoticeQueue() { g_NoticeQueue = NoticeQueue{}; }

void ShowNextAdvisorMessage(BenchResultPanelHolder* holder)
{
    // A copy, because PopAdvisorMessage shifts the slots.
    const AdvisorRequest head = g_AdvisorQueue.slot[0];
    if (head.active && UiOptionValue(UI_OPT_ADVISOR) && g_bEventPause == 0) {
        WindowRecord& w = g_WindowTable[kAdvisorWindow];
        if (w.m_iOpen) {
            SetWindowOpen(kAdvisorWindow, 0, holder);
        } else if (const AdvisorMessage* message = GetAdvisorMessage(head.row, head.column)) {
            g_AdvisorShown = AdvisorShown{head.row, message->picture, head.column, 0};
            w.m_iSlideY = ScreenHeight();
            w.m_iAutoCloseMs = head.displayMs;
            // A display time of 0 sets the event pause, which holds back further posts and queued
            // messages while the cool-downs go on ticking.
            if (head.displayMs == 0)
                g_bEventPause = 1;
            PlayUiSound(ADVISOR_SOUND, kAdvisorSoundVolume);
            SetWindowOpen(kAdvisorWindow, 1, holder);
            PopAdvisorMessage();
        } else {
            // A request that names no message is dropped.
            PopAdvisorMessage();
        }
    }
    // Runs on every call, even with the advisor off or paused, and takes off a whole frame's time,
    // so call this once per frame.
    TickAdvisorCooldowns();
}

void ShowNextNotice(BenchResultPanelHolder* holder)
{
    const NoticeRequest head = g_NoticeQueue.slot[0];
    WindowRecord& w = g_WindowTable[kNoticeWindow];
    if (head.active) {
        // A different notice closes the open window first and stays at the head for a later call;
        // one with the same a replaces the contents in place.
        if (w.m_iOpen && head.a != g_NoticeShown.a) {
            SetWindowOpen(kNoticeWindow, 0, holder);
        } else {
            // Must be worked out before g_NoticeShown is overwritten, since it compares against
            // the previous notice.
            const bool slideIn = !w.m_iOpen && head.a != g_NoticeShown.a;
            g_NoticeShown = head;
            if (slideIn)
                w.m_iSlideY = ScreenHeight();
            SetWindowOpen(kNoticeWindow, 1, holder);
            PopNotice();
        }
    }
    const bool keep = (UiOptionValue(63) && g_iTopmostWindow == 83) || (UiOptionValue(64) && g_iTopmostWindow == 86);
    if (w.m_iOpen && !keep)
        SetWindowOpen(kNoticeWindow, 0, holder);
}

void SanitiseAdvisorState()
{
    for (AdvisorRequest& slot : g_AdvisorQueue.slot)
        if (slot.active != 0 && (slot.active != 1 || !InTable(slot.row, slot.column)))
            slot = AdvisorRequest{};
    for (int row = 0; row < ADVISOR_ROWS; ++row)
        for (int column = 0; column < ADVISOR_COLUMNS; ++column) {
            int32_t& cooldown = g_AdvisorCooldown[row][column];
            const uint8_t repeat = GetAdvisorMessage(row, column)->repeat;
            // The largest value posting can store for each repeat kind. A loaded 12000 on a
            // cool-down message exceeds 10000 and becomes 0, so the message may be posted at once.
            const int32_t limit = repeat == ADVISOR_REPEAT_ONCE     ? 1
                                  : repeat == ADVISOR_REPEAT_COOLDOWN ? ADVISOR_COOLDOWN_MS
                                                                      : 0;
            if (cooldown < 0 || cooldown > limit)
                cooldown = 0;
        }
    if (!InTable(g_AdvisorShown.row, g_AdvisorShown.column) || g_AdvisorShown.picture < 0 ||
        g_AdvisorShown.picture > 3)
        g_AdvisorShown = AdvisorShown{};
}

void DrawAdvisorWindow(const WindowDrawCall& call)
{
    const int x = call.x, y = call.y, alpha = call.alpha;
    DrawWindowFrame(kAdvisorWindow, alpha);
    for (int part = 1208; part <= 1210; ++part)
        DrawUiPartPlaced(part, alpha);
    const int language = g_iLanguage == 1 ? 1 : 0;
    // The row indexes the speaker table only once a message was found, which proves it is in
    // range.
    const AdvisorShown shown = g_AdvisorShown;
    const AdvisorMessage* message = GetAdvisorMessage(shown.row, shown.column);
    if (message)
        DrawUiText(g_AdvisorSpeakers[shown.row][language], x + 24, y + 10, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha,
                   0xE8F0FF);
    DrawUiPartPlaced(1211, alpha);
    const UiPart& stretch = g_UiParts[1212];
    // Stretches part 1212 across the gap to part 1213: a gap of 160 pixels gives a scale of 10.
    const float reach = static_cast<float>(g_UiParts[1213].m_iX - stretch.m_iX) / 16.0f;
    DrawUiPartInWindow(1212, kAdvisorWindow, 0, 0, alpha, reach, 1.0f);
    DrawUiPartPlaced(1213, alpha);
    if (!message)
        return;
    DrawUiImage(std::clamp(shown.picture, 0, 3), shown.row, alpha, static_cast<float>(x + 11),
                static_cast<float>(y + 36));
    DrawUiTextLines(message->text[language], x + 120, y + 40, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, 0x101820);
}
