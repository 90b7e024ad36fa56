// The world model's view of the train slots and the map-edge lines: the
// world hooks the train manager and the edge lines fill when they are
// created (the money operations read a slot's catalogue figures, the
// statistics count the used slots, the milestones look at the edge lines).
#include "sim/train_world_hooks.h"

#include "core/engine.h"
#include "sim/edge_lines.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_roster.h"
#include "sim/train_speed_table.h"
#include "world/world_hooks.h"

namespace {

bool TrainSlotFigures(int slot, TrainSlotEconomy* out)
{
    const CTrainManager* m = g_TrainManager;
    if (!m || !m->IsSlotValid(slot))
        return false;
    const int typeId = m->GetSlotTypeId(slot);
    const TrainTypeRecord* type = FindTrainTypeRecord(typeId);
    if (!type)
        return false;
    const int cars = m->GetTableCarCount(slot);
    out->typeId = typeId;
    out->kind = type->m_iCategory;
    out->baseFare = type->m_iUpkeepBase;
    out->runningValue = SumFormationRunCost(cars, type);
    out->valueSum = SumFormationPrice(cars, type);
    out->perCarSum = SumFormationCapacity(cars, type);
    return true;
}

}  // namespace

void RegisterTrainWorldHooks()
{
    WorldHooks& hooks = GetWorldHooks();
    hooks.trainAtCell = &FindTrainAtCell;
    hooks.trainSlotEntry = [](int slot) {
        const int type = g_TrainManager ? g_TrainManager->GetSlotType(slot) : -1;
        return type < 0 ? 255 : type;
    };
    hooks.getTrainSlot = &TrainSlotFigures;
}

void RegisterEdgeLineWorldHooks()
{
    GetWorldHooks().edgeLineSlot = [](int line) {
        if (!g_EdgeLines || line < 0 || line >= EDGE_LINES)
            return -1;
        return int(g_EdgeLines->m_Lines[line].m_aiSlot[0][0]);
    };
}

void RefreshTrainTypesAfterLoad()
{
    SortTrainTypeRoster(TRAIN_ROSTER_BY_CATEGORY);
    if (g_TrainSpeedTable)
        ApplyTrainSpeedClasses(GetSlowClockOption());
}
