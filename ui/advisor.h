// The advisor and notice message queues. Game events (loans and taxes,
// market moves, stops of the clock, construction refusals, trains stuck on
// points) are posted as requests for one of eight advisers; the per-frame UI
// step shows the head of the queue in the advisor window (104) with the
// adviser's face, and a second queue of the same shape feeds the notice
// window (103).
//
// The queues, the cool-downs and the shown message are plain records of
// 32-bit words so that the save file keeps them as they are; every value
// read back from a file is checked before it indexes a table.
#pragma once

#include <cstdint>

#include "core/bench_holder.h"
#include "platform/wintypes.h"

constexpr int ADVISOR_ROWS = 8;
constexpr int ADVISOR_COLUMNS = 40;
constexpr int ADVISOR_QUEUE_SLOTS = 10;
constexpr int ADVISOR_COOLDOWN_MS = 10000;
constexpr int ADVISOR_DEFAULT_MS = 7000;
constexpr int ADVISOR_SOUND = 3;

// Repeat kinds of a message.
constexpr uint8_t ADVISOR_REPEAT_ALWAYS = 0;
constexpr uint8_t ADVISOR_REPEAT_ONCE = 1;        // until the cool-downs are reset
constexpr uint8_t ADVISOR_REPEAT_COOLDOWN = 2;    // at most once per 10,000 ms

struct AdvisorMessage {
    uint8_t picture;   // face variant 0..3
    uint8_t repeat;    // repeat kind
    uint8_t reserved[2];
    const char* text[2];  // Japanese, English
};
// The message of (row, column); null outside 0..7 x 0..39.
const AdvisorMessage* GetAdvisorMessage(int row, int column);
int CountAdvisorTexts();
// Title of each adviser, {Japanese, English}.
extern const char* const g_AdvisorSpeakers[ADVISOR_ROWS][2];

struct AdvisorRequest {
    int32_t active;
    int32_t row;
    int32_t column;
    int32_t displayMs;
};
static_assert(sizeof(AdvisorRequest) == 16);
struct AdvisorQueue {
    AdvisorRequest slot[ADVISOR_QUEUE_SLOTS];
};
static_assert(sizeof(AdvisorQueue) == 160);

struct NoticeRequest {
    int32_t active;
    int32_t a, b, c;
};
struct NoticeQueue {
    NoticeRequest slot[ADVISOR_QUEUE_SLOTS];
};
static_assert(sizeof(NoticeQueue) == 160);

// The message on screen: row, picture variant, column, and the further
// advisor word kept beside them.
struct AdvisorShown {
    int32_t row;
    int32_t picture;
    int32_t column;
    int32_t spare;
};
static_assert(sizeof(AdvisorShown) == 16);

extern AdvisorQueue g_AdvisorQueue;
extern int32_t g_AdvisorCooldown[ADVISOR_ROWS][ADVISOR_COLUMNS];
static_assert(sizeof(g_AdvisorCooldown) == 1280);
extern AdvisorShown g_AdvisorShown;
extern NoticeQueue g_NoticeQueue;
extern NoticeRequest g_NoticeShown;

void PostAdvisorMessage(int row, int column, int displayMs);
void PostAdvisorMessageDefault(int row, int column);
void PopAdvisorMessage();
void ClearAdvisorQueue();
void TickAdvisorCooldowns();
void ResetAdvisorCooldowns();
void PostNotice(int a, int b, int c);
void PopNotice();
void ClearNoticeQueue();

// The UI step's part: shows the head of the advisor queue in window 104
// (closing an open window 104 first; the request then waits a frame) and
// ticks the cool-downs; then the same for the notice queue and window 103.
void ShowNextAdvisorMessage(BenchResultPanelHolder* holder);
void ShowNextNotice(BenchResultPanelHolder* holder);

// After a load: the saved queue, cool-downs and shown message are kept
// only where they index the tables; anything else is cleared.
void SanitiseAdvisorState();
