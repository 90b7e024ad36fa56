// The two text panels of the loading screen, drawn with the first bitmap
// font in opaque black from the controller's record of system texts.
#include <cstdio>

#include "app/game_main.h"
#include "bench/system_time.h"
#include "graphics/loading_screen.h"
#include "graphics/text_renderer.h"
#include "platform/sysinfo.h"

namespace {

constexpr int kPanelFont = 3;
constexpr D3DCOLOR kPanelColour = 0xFF000000;
constexpr float kRowStep = 14.0f;

struct PanelRow {
    const char* label;
    int offset;  // in the system record
};

// Display devices, then (after an empty row) the sound card.
constexpr PanelRow kSystemRows[] = {
    {"Card name", 1600},     {"Manufacturer", 1800}, {"Chip type", 2000}, {"DAC type", 2100},
    {"Display Memory", 2200}, {"Current Mode", 2300}, {"Monitor", 2400},
};
constexpr PanelRow kSoundRow = {"Sound Card", 2500};
constexpr float kSystemTextX = 144.0f;

constexpr PanelRow kMachineRows[] = {
    {"Machine name", 0}, {"Operating System", 200}, {"System Manufacturer", 500}, {"System Model", 700},
    {"BIOS", 900},       {"Processor", 1100},       {"Memory", 1300},
};
constexpr PanelRow kDirectXRow = {"DirectX Version", 1500};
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

// The record's text at an offset; every field ends before the next one, so
// the record's last byte ends the last field even when it was filled to the
// brim.
const char* RecordText(BenchSystemRecord& record, int offset)
{
    record.text[sizeof(record.text) - 1] = '\0';
    return record.text + offset;
}

}  // namespace

void CGameMain::DrawSystemInfo(float x, float y)
{
    CGdiTextRenderer* font = PanelFont();
    if (!font)
        return;
    float rowY = y;
    for (const PanelRow& row : kSystemRows) {
        DrawRow(font, x, rowY, kSystemTextX, row.label, RecordText(m_SystemRecord, row.offset));
        rowY += kRowStep;
    }
    DrawRow(font, x, y + 8 * kRowStep, kSystemTextX, kSoundRow.label, RecordText(m_SystemRecord, kSoundRow.offset));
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
    for (const PanelRow& row : kMachineRows) {
        DrawRow(font, x, rowY, kMachineTextX, row.label, RecordText(m_SystemRecord, row.offset));
        rowY += kRowStep;
    }
    MEMORYSTATUS memory{};
    GlobalMemoryStatus(&memory);
    char pageFile[96];
    std::snprintf(pageFile, sizeof(pageFile), "%ldMB used, %ldMB available",
                  static_cast<long>((memory.dwTotalPageFile - memory.dwAvailPageFile) >> 20),
                  static_cast<long>(memory.dwAvailPageFile >> 20));
    DrawRow(font, x, rowY, kMachineTextX, "Page File", pageFile);
    rowY += kRowStep;
    DrawRow(font, x, rowY, kMachineTextX, kDirectXRow.label, RecordText(m_SystemRecord, kDirectXRow.offset));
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
