// The frame-rate monitor panel drawn by window 74.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

constexpr int MONITOR_LABEL_ROWS = 8;
// {Japanese, English} per row; rows 0..5 are drawn.
extern const char* const g_MonitorLabels[MONITOR_LABEL_ROWS][2];

// The nine memory words of the system monitor, bytes each.
struct SystemMemoryWords {
    uint32_t words[9];
};
// Fills the words; FALSE without figures. Set by the system monitor's
// owner; null: the memory rows show "-".
using MemoryStatusSource = BOOL (*)(SystemMemoryWords* out);
extern MemoryStatusSource g_pfnMonitorMemoryStatus;

struct MonitorTexts {
    char value[6][64];  // rows 0..5
};
// "%.2f fps" of 1000 / the average frame time; "----.-- fps" before the
// clock has an average.
void FormatFrameRate(float averageFrameMs, char* out, size_t size);
// The six value texts; words null gives "-" in the memory rows.
void FormatMonitorValues(float averageFrameMs, const uint32_t* words, MonitorTexts* out);

// The panel at (x, y) (without the UI offset), alpha 0..255.
void DrawBenchmarkMonitor(int x, int y, int alpha);
