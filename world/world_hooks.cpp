#include "world/world_hooks.h"

WorldHooks& GetWorldHooks()
{
    static WorldHooks hooks;
    return hooks;
}

void PostWorldAdvisor(int row, int column, int displayMs)
{
    if (GetWorldHooks().postAdvisorMessage)
        GetWorldHooks().postAdvisorMessage(row, column, displayMs);
}

int IsWorldWindowOpen(int windowId)
{
    return GetWorldHooks().isWindowOpen ? GetWorldHooks().isWindowOpen(windowId) : 0;
}

int FindWorldTrainAtCell(int x, int y, int layer)
{
    return GetWorldHooks().trainAtCell ? GetWorldHooks().trainAtCell(x, y, layer) : 0;
}
