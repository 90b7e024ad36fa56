// The windows' fields of the save file's game-state chunks: the card timer
// (written only), the advisor message on screen and its queue and the two
// needle angles (chunk 2); the window order, the window table with the
// copy of its first 40 records (written only), the window-stack panel and
// the topmost window, the selections of the full game's windows, the modal,
// focus and menu state, the market window's amount inputs, the palettes'
// tab scroll positions and the advisor cool-downs (chunk 3). Stored values
// that would index the windows' tables are checked before anything is
// taken.
//
//   chunk 2: 384 g_nCardTimerMs, 1024 g_AdvisorShown, 1040 g_AdvisorQueue,
//   1232 g_fMapNeedleAngle, 1236 g_fCompassAngle.
//   chunk 3: 0 g_WindowOrder, 444 g_WindowTable, 10212 its first 40
//   records, 13732 g_iTopmostPanel, 13736 g_iTopmostWindow, 13744 the
//   selections (shop type, picked cars, amount row, station choice column
//   and value, point choice, section view, rail, build, market and report
//   tabs, amount limit and its flag, the rail and building palettes'
//   chosen items), 13836 g_bModalWindowOpen, g_iUiFocusItem,
//   g_iMenuWindow, 13896 g_iStockBuyAmount, g_iStockSellAmount,
//   g_nLoanAmount, 14032 the list state: g_RailTabScroll, g_BuildTabScroll,
//   the rail palette's variant and mode and the shop's sort mode,
//   18520 g_AdvisorCooldown.
#include "ui/window_save.h"

#include <algorithm>
#include <cstring>

#include "core/chunk_fields.h"
#include "graphics/ui_tables.h"
#include "saveload/save_file.h"
#include "sim/train_roster.h"
#include "ui/advisor.h"
#include "ui/full_windows.h"
#include "ui/palette_cells.h"
#include "ui/piece_variant_buttons.h"
#include "ui/window_control.h"
#include "ui/window_state.h"
#include "ui/window_tables.h"

namespace {

constexpr size_t kAdvisorShownAt = 1024;  // chunk 2
constexpr size_t kAdvisorQueueAt = 1040;
constexpr size_t kWindowOrderAt = 0;      // chunk 3
constexpr size_t kWindowTableAt = 444;
constexpr size_t kTopmostPanelAt = 13732;
constexpr size_t kTopmostAt = 13736;
constexpr size_t kRailTabAt = 13772;
constexpr size_t kBuildTabAt = 13776;
constexpr size_t kRailItemAt = 13796;
constexpr size_t kBuildItemAt = 13800;
constexpr size_t kRailVariantAt = 14064;
constexpr size_t kShopSortAt = 14072;
constexpr uint32_t kWindowCopyBytes = 3520;  // the first 40 records

static_assert(sizeof g_WindowOrder == 444 && sizeof g_WindowTable == 9768 && sizeof g_AdvisorShown == 16 &&
              sizeof g_AdvisorQueue == 160 && sizeof g_RailTabScroll == 16 && sizeof g_BuildTabScroll == 16);

const ChunkField kFields[] = {
    {2, 384, 8, &g_nCardTimerMs, CHUNK_FIELD_WRITE_ONLY, "g_nCardTimerMs"},
    {2, uint32_t(kAdvisorShownAt), 16, &g_AdvisorShown, CHUNK_FIELD_SAVED, "g_AdvisorShown"},
    {2, uint32_t(kAdvisorQueueAt), 160, &g_AdvisorQueue, CHUNK_FIELD_SAVED, "g_AdvisorQueue"},
    {2, 1232, 4, &g_fMapNeedleAngle, CHUNK_FIELD_SAVED, "g_fMapNeedleAngle"},
    {2, 1236, 4, &g_fCompassAngle, CHUNK_FIELD_SAVED, "g_fCompassAngle"},
    {3, uint32_t(kWindowOrderAt), 444, g_WindowOrder, CHUNK_FIELD_SAVED, "g_WindowOrder"},
    {3, uint32_t(kWindowTableAt), 9768, g_WindowTable, CHUNK_FIELD_SAVED, "g_WindowTable"},
    {3, 10212, kWindowCopyBytes, g_WindowTable, CHUNK_FIELD_WRITE_ONLY, "g_WindowTable first 40 records"},
    {3, uint32_t(kTopmostPanelAt), 4, &g_iTopmostPanel, CHUNK_FIELD_SAVED, "g_iTopmostPanel"},
    {3, uint32_t(kTopmostAt), 4, &g_iTopmostWindow, CHUNK_FIELD_SAVED, "g_iTopmostWindow"},
    {3, 13744, 4, &g_iShopTrainType, CHUNK_FIELD_SAVED, "g_iShopTrainType"},
    {3, 13748, 4, &g_iPickedCars, CHUNK_FIELD_SAVED, "g_iPickedCars"},
    {3, 13752, 4, &g_iAmountSelected, CHUNK_FIELD_SAVED, "g_iAmountSelected"},
    {3, 13756, 4, &g_iStationChoiceColumn, CHUNK_FIELD_SAVED, "g_iStationChoiceColumn"},
    {3, 13760, 4, &g_iStationChoiceValue, CHUNK_FIELD_SAVED, "g_iStationChoiceValue"},
    {3, 13764, 4, &g_iPointChoice, CHUNK_FIELD_SAVED, "g_iPointChoice"},
    {3, 13768, 4, &g_iSectionView, CHUNK_FIELD_SAVED, "g_iSectionView"},
    {3, 13772, 4, &g_iRailTab, CHUNK_FIELD_SAVED, "g_iRailTab"},
    {3, 13776, 4, &g_iBuildTab, CHUNK_FIELD_SAVED, "g_iBuildTab"},
    {3, 13780, 4, &g_iMarketTab, CHUNK_FIELD_SAVED, "g_iMarketTab"},
    {3, 13784, 4, &g_iReportTab, CHUNK_FIELD_SAVED, "g_iReportTab"},
    {3, 13788, 4, &g_iAmountLimit, CHUNK_FIELD_SAVED, "g_iAmountLimit"},
    {3, 13792, 4, &g_bAmountLimited, CHUNK_FIELD_SAVED, "g_bAmountLimited"},
    {3, uint32_t(kRailItemAt), 4, &g_iRailPaletteItem, CHUNK_FIELD_SAVED, "g_iRailPaletteItem"},
    {3, uint32_t(kBuildItemAt), 4, &g_iBuildPaletteItem, CHUNK_FIELD_SAVED, "g_iBuildPaletteItem"},
    {3, 13836, 4, &g_bModalWindowOpen, CHUNK_FIELD_SAVED, "g_bModalWindowOpen"},
    {3, 13840, 4, &g_iUiFocusItem, CHUNK_FIELD_SAVED, "g_iUiFocusItem"},
    {3, 13844, 4, &g_iMenuWindow, CHUNK_FIELD_SAVED, "g_iMenuWindow"},
    {3, 13896, 4, &g_iStockBuyAmount, CHUNK_FIELD_SAVED, "g_iStockBuyAmount"},
    {3, 13900, 4, &g_iStockSellAmount, CHUNK_FIELD_SAVED, "g_iStockSellAmount"},
    {3, 13904, 8, &g_nLoanAmount, CHUNK_FIELD_SAVED, "g_nLoanAmount"},
    {3, 14032, 16, g_RailTabScroll, CHUNK_FIELD_SAVED, "g_RailTabScroll"},
    {3, 14048, 16, g_BuildTabScroll, CHUNK_FIELD_SAVED, "g_BuildTabScroll"},
    {3, uint32_t(kRailVariantAt), 4, &g_iRailPaletteVariant, CHUNK_FIELD_SAVED, "g_iRailPaletteVariant"},
    {3, 14068, 4, &g_iRailPaletteMode, CHUNK_FIELD_SAVED, "g_iRailPaletteMode"},
    {3, uint32_t(kShopSortAt), 4, &g_iTrainShopSortMode, CHUNK_FIELD_SAVED, "g_iTrainShopSortMode"},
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

int32_t StoredInt(const BYTE* s, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, s + offset, 4);
    return v;
}

// The palettes' selections as the palettes draw them: a chosen item is none
// (-1) or an entry of the tab shown (the stored tab, clamped as the palette
// clamps it); the rail palette's variant is one of the chosen piece's
// variants, 0 with no item chosen (the palette clears both together); the
// shop sorts by one of its three columns' modes. The rail palette's mode is
// read by nothing here and is taken as stored.
bool SelectionsRunnable(const BYTE* s)
{
    const int railCategory = std::clamp<int32_t>(StoredInt(s, kRailTabAt), 0, 2);
    const int buildCategory = 3 + std::clamp<int32_t>(StoredInt(s, kBuildTabAt), 0, 2);
    const int32_t railItem = StoredInt(s, kRailItemAt), buildItem = StoredInt(s, kBuildItemAt);
    if (railItem < -1 || railItem >= GetPaletteCategoryCount(railCategory)) return false;
    if (buildItem < -1 || buildItem >= GetPaletteCategoryCount(buildCategory)) return false;
    int variants = 1;
    if (railItem >= 0) {
        const int kind = GetPaletteEntryKind(railCategory * PALETTE_ITEMS + railItem);
        variants = std::max(1, GetPieceVariantCount(std::clamp(kind, 0, PIECE_VARIANT_CODES - 1)));
    }
    const int32_t variant = StoredInt(s, kRailVariantAt);
    if (variant < 0 || variant >= variants) return false;
    const int32_t sort = StoredInt(s, kShopSortAt);
    return sort >= TRAIN_ROSTER_BY_CATEGORY && sort <= TRAIN_ROSTER_BY_COMPANY;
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
        // The panel is none or one of the HUD's drop-down windows.
        int32_t panel = 0;
        std::memcpy(&panel, s + kTopmostPanelAt, 4);
        if (panel != 0 && (panel < 78 || panel > 85)) return FALSE;
        if (!SelectionsRunnable(s)) return FALSE;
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
