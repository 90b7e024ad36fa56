// The windows of the full game that the benchmark never opens: the train
// windows (2..61), the cursor windows (75..77 with their pop-ups 96, 97), the
// HUD's drop-down menus and the larger windows they lead to (78..91), the
// small pickers (94..101), the notice card (103) and the still title logo
// (108). Each routine draws its frame, its fixed parts, its contents from the
// live world, its scroll thumb clamped by its list clamp and the guide
// balloons. They are registered with the dispatcher by
// RegisterFullGameWindows; what opens them is the caller's business
// (perf/ui_windows opens each in turn).
#pragma once

#include <cstdint>

#include "ui/window_contents.h"
#include "world/cursor_cell.h"

void DrawTrainWindow(int alpha, int window, int x, int y);  // windows 2..61

void DrawPropertyWindow(const WindowDrawCall& call);      // 75
void DrawPointSetupWindow(const WindowDrawCall& call);    // 76
void DrawStationSetupWindow(const WindowDrawCall& call);  // 77
void DrawFileMenu(const WindowDrawCall& call);            // 78
void DrawCityReportWindow(const WindowDrawCall& call);    // 79
void DrawTrainRosterWindow(const WindowDrawCall& call);   // 80
void DrawRailPaletteWindow(const WindowDrawCall& call);   // 81
void DrawBuildPaletteWindow(const WindowDrawCall& call);  // 82
void DrawMarketWindow(const WindowDrawCall& call);        // 83
void DrawOptionListWindow(const WindowDrawCall& call);    // 84
void DrawHelpMenu(const WindowDrawCall& call);            // 85
void DrawTrainShopWindow(const WindowDrawCall& call);     // 86
void DrawCaptureWindow(const WindowDrawCall& call);       // 87, 88, 89
void DrawNewGameWindow(const WindowDrawCall& call);       // 90
void DrawShortcutWindow(const WindowDrawCall& call);      // 91
void DrawViewLevelPicker(const WindowDrawCall& call);     // 94
void DrawSectionPicker(const WindowDrawCall& call);       // 95
void DrawStationChoicePopup(const WindowDrawCall& call);  // 96
void DrawPointChoicePopup(const WindowDrawCall& call);    // 97
void DrawFormationPicker(const WindowDrawCall& call);     // 98, 99
void DrawAmountPicker(const WindowDrawCall& call);        // 100, 101
void DrawNoticeWindow(const WindowDrawCall& call);        // 103
void DrawStillLogoWindow(const WindowDrawCall& call);     // 108

// Registers every routine above with the dispatcher (each file its own).
void RegisterFullGameWindows();
void RegisterTrainWindows();
void RegisterCursorWindows();
void RegisterMenuWindows();
void RegisterReportWindows();
void RegisterConstructionWindows();
void RegisterFileWindows();

// The cursor the windows 75..77 read: PickCursorCell of this frame into it.
extern CursorRecord g_WindowCursor;
extern int32_t g_WindowCursorX, g_WindowCursorY, g_WindowCursorLevel;
// Picks the cursor cell once a frame (windows 75..77 share it); FALSE when
// the pointer is over no cell.
bool PickWindowCursor();

// The key text of a shortcut: "%s" or "%s+%s" (modifier and key), "-" for
// a command without a key.
struct ShortcutKeyRecord;
void FormatShortcutKey(const ShortcutKeyRecord& record, char* out, int size);

// The position line of window 75 for map cell (a, b): "%c%c (%03d,%03d)"
// with the block letter 'A' + a / 32 and digit '1' + b / 32. And the block
// name alone ("%c%c").
void FormatCellPosition(int a, int b, char* out, int size);
void FormatBlockName(int a, int b, char* out, int size);
// The item table's name of a structure (code, subtype) in the current
// language, written into `buffer`; "-" when the table has none.
const char* StructureItemName(int code, int subtype, char* buffer, int size);

// The train type each window 98/99 picker and the shop show, the shop's
// selected row, and the amount pickers' state.
extern int32_t g_iShopTrainType;
extern int32_t g_iPickedCars;
extern int32_t g_iAmountLimit;       // window 100 stops at it when g_bAmountLimited
extern int32_t g_bAmountLimited;
extern int32_t g_iAmountSelected;
extern const int64_t g_LoanAmounts[10];  // window 101
// The market window's amount inputs: the money of a share purchase and of a
// sale (window 100 offers 1,000,000 to 10,000,000) and of a loan (window
// 101 offers its table). A new game starts them at 1,000,000, 1,000,000
// and 100,000,000.
extern int32_t g_iStockBuyAmount;
extern int32_t g_iStockSellAmount;
extern int64_t g_nLoanAmount;
constexpr int32_t STOCK_AMOUNT_START = 1000000;
constexpr int64_t LOAN_AMOUNT_START = 100000000;
// The choice pop-up of the station setup: the column it chooses for and the
// current value; of the point setup: the current setting (0 straight).
extern int32_t g_iStationChoiceColumn;
extern int32_t g_iStationChoiceValue;
extern int32_t g_iPointChoice;
// Section view picked (0 left, 1 right, 2 both) and the palette tabs.
extern int32_t g_iSectionView;
extern int32_t g_iRailTab, g_iBuildTab, g_iMarketTab, g_iReportTab;
extern int32_t g_RailTabScroll[4], g_BuildTabScroll[4];
// A new game's window state: every selection, tab and tab scroll position
// 0 (the palettes' chosen items, the rail palette's variant and mode and
// the shop's sort mode too, though opening a palette clears its selection
// as below), the amount inputs at their starting amounts.
void ResetWindowSelections();
// The construction palettes' selections: the chosen item of the current tab
// (-1 for none) and, on the rail palette, its chosen variant and the
// palette's mode. Cleared, the rail palette has no item, variant 0 and mode
// 2; the building palette no item.
extern int32_t g_iRailPaletteItem, g_iRailPaletteVariant, g_iRailPaletteMode;
extern int32_t g_iBuildPaletteItem;
void ClearRailPaletteSelection();
void ClearBuildPaletteSelection();
// The shop's sort mode of the train-type roster (sim/train_roster.h), and
// the sort its column heads choose: column 0 (the type) by category, 1 by
// speed, 2 by company; any other column leaves the roster as it is.
extern int32_t g_iTrainShopSortMode;
void SortTrainShopByColumn(int column);
