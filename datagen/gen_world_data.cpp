/*
 * Fills the program's global guide, item and text blocks with the authored content, has the
 * world's writers save them into the data tree, and then puts the earlier contents back.
 */
#include "datagen/gen_world_data.h"

#include <cstring>
#include <memory>

#include "datagen/datagen.h"
#include "world/world_data_files.h"

bool WriteWorldDataFiles(const DataTree& tree)
{
    // The writers write the live blocks; keep what the program holds.
    auto savedGuide = std::make_unique<GuideRecord[]>(GUIDE_WINDOWS * GUIDE_ENTRIES);
    auto savedItems = std::make_unique<ItemRecord[]>(ITEM_COUNT);
    auto savedTexts = std::make_unique<GuideText[]>(GUIDE_TEXTS);
    std::memcpy(savedGuide.get(), g_GuideData, sizeof g_GuideData);
    std::memcpy(savedItems.get(), g_ItemTable, sizeof g_ItemTable);
    std::memcpy(savedTexts.get(), g_GuideTexts, sizeof g_GuideTexts);
    BuildGuideData(g_GuideData);
    BuildItemTable(g_ItemTable);
    BuildGuideTexts(g_GuideTexts);
    // The chain stops at the first writer that does not return 1, and the files after it are not
    // written. The outcome waits in ok so that the blocks are restored after a failure too.
    const bool ok = SaveGuideData(tree.Path(GUIDE_DATA_FILE).string().c_str()) == 1 &&
                    SaveItemData(tree.Path(ITEM_DATA_FILE).string().c_str()) == 1 &&
                    SaveGuideTexts(tree.Path(GUIDE_TEXT_FILE).string().c_str()) == 1;
    std::memcpy(g_GuideData, savedGuide.get(), sizeof g_GuideData);
    std::memcpy(g_ItemTable, savedItems.get(), sizeof g_ItemTable);
    std::memcpy(g_GuideTexts, savedTexts.get(), sizeof g_GuideTexts);
    return ok;
}
