// The world model's view of the map-edge lines (the milestones look at
// their slots) and the clock's billing of the trains' running costs.
#include "sim/train_world_hooks.h"

#include "core/engine.h"
#include "sim/edge_lines.h"
#include "sim/train_manager.h"
#include "world/bookings.h"
#include "world/world_hooks.h"

void RegisterEdgeLineWorldHooks()
{
    GetWorldHooks().edgeLineSlot = [](int line) {
        if (!g_EdgeLines || line < 0 || line >= EDGE_LINES)
            return -1;
        return int(g_EdgeLines->m_Lines[line].m_aiSlot[0][0]);
    };
}

bool BillTrainRunningCosts(bool midnight)
{
    CTrainManager* m = g_TrainManager;
    if (!m)
        return false;
    bool halted = false;
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (!m->IsSlotValid(s))
            continue;
        TrainRun& run = m->m_Runs[s];
        const int cells = run.moveSteps / TRAIN_UNITS_PER_CELL;
        run.moveSteps %= TRAIN_UNITS_PER_CELL;
        if (cells > 0)
            AddToDayFigure(run.runningCost, BookTrainRunningCost(s, 1, cells));
        if (midnight) {
            run.revenue = 0;
            run.runningCost = 0;
        }
        halted = halted || (m->m_byInService[s] && m->m_byStatus[s] == TRAIN_HALTED);
    }
    return halted;
}
