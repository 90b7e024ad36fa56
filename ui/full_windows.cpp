/*
 * Sets up the full game's windows: one call registers the routines of six window groups, the other
 * puts selections, tabs, scrolls and amounts into their new-game state by writing the shared
 * globals directly.
 */
#include "ui/full_windows.h"

#include <initializer_list>

void RegisterFullGameWindows()
{
    RegisterTrainWindows();
    RegisterCursorWindows();
    RegisterMenuWindows();
    RegisterReportWindows();
    RegisterConstructionWindows();
    RegisterFileWindows();
}

void ResetWindowSelections()
{
    // g_iSectionView becomes 0 here, although it is 2 at program start.
    for (int32_t* selection : {&g_iShopTrainType, &g_iPickedCars, &g_iAmountSelected, &g_iStationChoiceColumn,
                               &g_iStationChoiceValue, &g_iPointChoice, &g_iSectionView, &g_iRailTab, &g_iBuildTab,
                               &g_iMarketTab, &g_iReportTab, &g_iRailPaletteItem, &g_iRailPaletteVariant,
                               &g_iRailPaletteMode, &g_iBuildPaletteItem, &g_iTrainShopSortMode})
        *selection = 0;
    for (int tab = 0; tab < 4; ++tab) g_RailTabScroll[tab] = g_BuildTabScroll[tab] = 0;
    g_iStockBuyAmount = STOCK_AMOUNT_START;
    g_iStockSellAmount = STOCK_AMOUNT_START;
    g_nLoanAmount = LOAN_AMOUNT_START;
}
