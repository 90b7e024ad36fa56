// The frame-rate monitor panel (window 74, "System Data"): the frame rate
// of the game clock's 20-frame average and the machine's memory figures,
// refreshed every frame at the bottom right of the screen.
#include "ui/monitor_panel.h"

#include <cinttypes>
#include <cstdio>

#include "core/game_clock.h"
#include "core/message_text.h"
#include "graphics/draw2d.h"
#include "graphics/ui_pictures.h"
#include "ui/ui_draw.h"
#include "ui/window_control.h"
#include "ui/window_routines.h"
#include "ui/window_tables.h"

// Draws a panel of six label and value rows. DrawMonitorWindow places window 74 from the screen
// size and calls DrawBenchmarkMonitor, which sets the sizes, draws the frame and labels, and asks
// g_pfnMonitorMemoryStatus for the memory words. FormatMonitorValues then turns those words and
// the average frame time into the texts drawn at the right. The formatters write only to the
// buffers they are given.
const char* const g_MonitorLabels[MONITOR_LABEL_ROWS][2] = {
    {"\x83t\x83\x8c\x81[\x83\x80\x83\x8c\x81[\x83g", "Flame Rate"},
    {"\x8eg\x97p\x83\x81\x83\x82\x83\x8a(\x83V\x83X\x83" "e\x83\x80)", "Used Memory (SYS)"},
    {"\x8eg\x97p\x83\x81\x83\x82\x83\x8a(\x82p\x82y)", "Used Memory (QZ)"},
    {"\x8b\xf3\x95\xa8\x97\x9d\x83\x81\x83\x82\x83\x8a", "Free Physical Memory"},
    {"\x8b\xf3\x89\xbc\x91z\x83\x81\x83\x82\x83\x8a", "Free Virtual Memory"},
    {"\x8b\xf3\x82u\x82q\x82`\x82l\x97" "e\x97\xca", "Free VRAM (+AGP)"},
    {"\x83N\x83\x8d\x83" "b\x83N\x90\x94", "CLOCK"},
    {"CPU" "\x8eg\x97p\x97\xa6" "(QZ)", "CPU Rate (QZ)"},
};

MemoryStatusSource g_pfnMonitorMemoryStatus = nullptr;

namespace {

constexpr DWORD kPale = 0xE8F0FF;
constexpr DWORD kInk = 0x101820;
constexpr int kLabelY[6] = {22, 37, 50, 63, 76, 89};
// x is the right edge of the text, as the values are drawn right-aligned; each y lies one pixel
// below that of its label.
struct ValuePlace {
    int x, y;
};
constexpr ValuePlace kValuePlace[6] = {{251, 23}, {255, 38}, {255, 51}, {250, 64}, {250, 77}, {255, 90}};

// The shifts drop the remainder: 536870912 bytes give 524288 KB (512 MB). The KB figure has at
// most seven digits, so the nine-character field keeps its width constant.
void KiloMega(char* out, size_t size, uint32_t bytes)
{
    std::snprintf(out, size, "%9" PRIu32 " KB (%" PRIu32 " MB)", bytes >> 10, bytes >> 20);
}

void MegaPair(char* out, size_t size, uint32_t a, uint32_t b)
{
    std::snprintf(out, size, "%" PRIu32 " MB / %" PRIu32 " MB", a >> 20, b >> 20);
}

}  // namespace

void FormatFrameRate(float averageFrameMs, char* out, size_t size)
{
    // The negated test also catches NaN, which a plain <= 0 would let through to the division. An
    // average of 16 ms gives 62.50 fps.
    if (!(averageFrameMs > 0.0f)) {
        std::snprintf(out, size, "----.-- fps");
        return;
    }
    std::snprintf(out, size, "%.2f fps", 1000.0 / static_cast<double>(averageFrameMs));
}

// A non-null words must hold nine entries, as index 8 is read; indexes 6 and 7 are not shown.
void FormatMonitorValues(float averageFrameMs, const uint32_t* words, MonitorTexts* out)
{
    FormatFrameRate(averageFrameMs, out->value[0], sizeof out->value[0]);
    if (!words) {
        for (int row = 1; row < 6; ++row)
            std::snprintf(out->value[row], sizeof out->value[row], "-");
        return;
    }
    KiloMega(out->value[1], sizeof out->value[1], words[0]);
    KiloMega(out->value[2], sizeof out->value[2], words[1]);
    MegaPair(out->value[3], sizeof out->value[3], words[2], words[3]);
    MegaPair(out->value[4], sizeof out->value[4], words[4], words[5]);
    KiloMega(out->value[5], sizeof out->value[5], words[8]);
}

void DrawBenchmarkMonitor(int x, int y, int alpha)
{
    WindowRecord& w = g_WindowTable[74];
    // The literals below depend on this size: 257 and 104 are the width and height less one.
    g_UiParts[203].m_iWidth = w.m_iWidth = 258;
    g_UiParts[203].m_iHeight = w.m_iHeight = 105;
    g_UiParts[205].m_iX = 235;

    DrawFilledRectUi(x, y, x + 257, y + 104, 0x000000, alpha / 2);
    DrawRectOutline(x, y, x + 257, y + 104, 0x000000, alpha);
    DrawFilledRectUi(x + 1, y + 1, x + 256, y + 17, 0xFFFFFF, alpha);
    DrawUiPartAtElement(204, alpha / 2, 16.0f, 1.0f);
    DrawUiText(GetWindowLabel(74, 0), x + 9, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha / 3, kInk);
    DrawUiText(GetWindowLabel(74, 0), x + 8, y + 4, UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kInk);
    DrawUiPart(205, w.m_iX + w.m_iSlideX, w.m_iY + w.m_iSlideY, 235, g_UiParts[205].m_iY, alpha);
    DrawLineUi(x + 234, y + 1, x + 234, y + 17, 0x000000, alpha * 2 / 10);
    DrawLineUi(x + 234, y + 2, x + 234, y + 16, 0x000000, alpha * 4 / 10);

    const int language = g_iLanguage == 1 ? 1 : 0;
    for (int row = 0; row < 6; ++row)
        DrawUiText(g_MonitorLabels[row][language], x + 4, y + kLabelY[row], UI_ALIGN_LEFT, UI_FONT_AUTO, alpha, kPale);

    SystemMemoryWords memory{};
    // A null source and a failed call both pass null on, so the zeroed words are not shown as
    // figures.
    const bool haveMemory = g_pfnMonitorMemoryStatus && g_pfnMonitorMemoryStatus(&memory);
    MonitorTexts texts{};
    FormatMonitorValues(g_fAvgFrameMs, haveMemory ? memory.words : nullptr, &texts);
    for (int row = 0; row < 6; ++row)
        DrawUiText(texts.value[row], x + kValuePlace[row].x, y + kValuePlace[row].y, UI_ALIGN_RIGHT, UI_FONT_AUTO,
                   alpha, kPale);
}

void DrawMonitorWindow(const WindowDrawCall& call)
{
    WindowRecord& w = g_WindowTable[74];
    // Set before the panel is drawn, because DrawBenchmarkMonitor reads the position back for part
    // 205. A 1024 x 768 screen and the 258 x 105 size give 746, 648.
    w.m_iX = ScreenWidth() - w.m_iWidth - 20;
    w.m_iY = ScreenHeight() - w.m_iHeight - 15;
    DrawBenchmarkMonitor(w.m_iX + w.m_iSlideX, w.m_iY + w.m_iSlideY, call.alpha);
    DrawUiPartPlaced(203, call.alpha);
    DrawGuideBalloons(74);
}
