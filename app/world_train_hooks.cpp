/*
 * Answers the world code's questions about train slots through function pointers placed in its
 * hooks. The slot hooks look up the manager on each call, so they can be installed before it
 * exists.
 */
#include "app/world_train_hooks.h"

#include "core/engine.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "world/world_hooks.h"

bool GetTrainSlotEconomy(int slot, TrainSlotEconomy* out)
{
    if (!out || !g_TrainManager || !g_TrainCatalogue)
        return false;
    const int typeId = g_TrainManager->GetSlotTypeId(slot);
    const TrainTypeRecord* record = typeId < 0 ? nullptr : g_TrainCatalogue->GetTypeRecord(typeId);
    if (!record)
        return false;
    const int cars = g_TrainManager->GetCarCount(slot);
    // Negative sums count as zero. Widening to 64 bits comes before the multiplication below: a
    // price sum of 300000 becomes 3000000000, too large for 32 bits.
    auto sum = [](int32_t v) { return v < 0 ? 0 : int64_t(v); };
    out->typeId = typeId;
    out->kind = record->m_iCategory;
    out->baseFare = record->m_iUpkeepBase;
    out->runningValue = sum(SumFormationRunCost(cars, record));
    out->valueSum = sum(SumFormationPrice(cars, record)) * 10000;
    out->perCarSum = sum(SumFormationCapacity(cars, record));
    return true;
}

void InstallWorldTrainHooks()
{
    WorldHooks& hooks = GetWorldHooks();
    hooks.trainAtCell = &FindTrainAtCell;
    hooks.getTrainSlot = &GetTrainSlotEconomy;
    hooks.trainSlotEntry = [](int slot) {
        const int type = g_TrainManager ? g_TrainManager->GetSlotType(slot) : -1;
        // 255 stands for no type, whether the manager is absent or the slot reports a negative
        // one.
        return type < 0 ? 255 : type;
    };
}
