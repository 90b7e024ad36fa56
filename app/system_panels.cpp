// The two text panels of the loading screen, drawn with the first bitmap
// font in opaque black from the controller's record of system texts.
#include <cstdio>

#include "app/game_main.h"
#include "bench/system_monitor.h"
#include "bench/system_time.h"
#include "graphics/loading_screen.h"
#include "graphics/text_renderer.h"

namespace {

constexpr int kPanelFont = 3;
constexpr D3DCOLOR kPanelColour = 0xFF000000;
constexpr float kRowStep = 14.0f;

// Display devices, then (after an empty row) the sound card.
constexpr BenchSystemField kSystemRows[] = {
    SYSTEM_CARD_NAME,      SYSTEM_CARD_MANUFACTURER, SYSTEM_CHIP_TYPE, SYSTEM_DAC_TYPE,
    SYSTEM_DISPLAY_MEMORY, SYSTEM_DISPLAY_MODE,      SYSTEM_MONITOR,
};
constexpr float kSystemTextX = 144.0f;

constexpr BenchSystemField kMachineRows[] = {
    SYSTEM_MACHINE_NAME, SYSTEM_OPERATING_SYSTEM, SYSTEM_MANUFACTURER, SYSTEM_MODEL,
    SYSTEM_BIOS,         SYSTEM_PROCESSOR,        SYSTEM_MEMORY,
};
constexpr float kMachineTextX = 164.0f;

CGdiTextRenderer* PanelFont() { return g_pTextRenderers ? g_pTextRenderers->Slot(kPanelFont) : nullptr; }

// One row: the label at x and the text at x + textX; a null label or text
// is left out.
void DrawRow(CGdiTextRenderer* font, float x, float y, float textX, const char* label, const char* text)
{
    if (label)
        DrawTextQuads(font, kPanelColour, x, y, label, 1.0f);
    if (text)
        DrawTextQuads(font, kPanelColour, x + textX, y, text, 1.0f);
}

}  // namespace

void CGameMain::DrawSystemInfo(float x, float y)
{
    CGdiTextRenderer* font = PanelFont();
    if (!font)
        return;
    float rowY = y;
    for (BenchSystemField field : kSystemRows) {
        DrawRow(font, x, rowY, kSystemTextX, g_BenchSystemFields[field].label, BenchSystemText(m_SystemRecord, field));
        rowY += kRowStep;
    }
    DrawRow(font, x, y + 8 * kRowStep, kSystemTextX, g_BenchSystemFields[SYSTEM_SOUND_CARD].label,
            BenchSystemText(m_SystemRecord, SYSTEM_SOUND_CARD));
}

void CGameMain::DrawMemoryStatus(float x, float y)
{
    CGdiTextRenderer* font = PanelFont();
    if (!font)
        return;
    char now[LOCAL_DATE_TIME_SIZE] = "";
    FormatLocalDateTime(now);
    DrawRow(font, x, y, kMachineTextX, "Current Time", now);
    float rowY = y + kRowStep;
    for (BenchSystemField field : kMachineRows) {
        DrawRow(font, x, rowY, kMachineTextX, g_BenchSystemFields[field].label, BenchSystemText(m_SystemRecord, field));
        rowY += kRowStep;
    }
    // The page file is shown live, not from the record.
    char pageFile[PAGE_FILE_TEXT_SIZE];
    FormatPageFileUsage(pageFile);
    DrawRow(font, x, rowY, kMachineTextX, "Page File", pageFile);
    rowY += kRowStep;
    DrawRow(font, x, rowY, kMachineTextX, g_BenchSystemFields[SYSTEM_DIRECTX_VERSION].label,
            BenchSystemText(m_SystemRecord, SYSTEM_DIRECTX_VERSION));
}

namespace {

// The loading screen calls the panels of the controller that exists.
void DrawLoadingMemoryStatus(float x, float y)
{
    if (g_pGameMain)
        g_pGameMain->DrawMemoryStatus(x, y);
}

void DrawLoadingSystemInfo(float x, float y)
{
    if (g_pGameMain)
        g_pGameMain->DrawSystemInfo(x, y);
}

}  // namespace

void ConnectLoadingScreenPanels()
{
    g_LoadingScreenPanels.drawMemoryStatus = &DrawLoadingMemoryStatus;
    g_LoadingScreenPanels.drawSystemInfo = &DrawLoadingSystemInfo;
}
