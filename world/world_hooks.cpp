/*
 * Holds the single hook table and wraps a few calls so that an empty entry is skipped or answers
 * 0.
 */
#include "world/world_hooks.h"

#include "core/game_clock.h"

WorldHooks& GetWorldHooks()
{
    // Built on the first call, so it exists however early a caller asks.
    static WorldHooks hooks;
    return hooks;
}

void PostWorldAdvisor(int row, int column, int displayMs)
{
    const auto& post = GetClockEventHandlers().postAdvisorMessage;
    if (post)
        post(row, column, displayMs);
}

int IsWorldWindowOpen(int windowId)
{
    return GetWorldHooks().isWindowOpen ? GetWorldHooks().isWindowOpen(windowId) : 0;
}

int FindWorldTrainAtCell(int x, int y, int layer)
{
    return GetWorldHooks().trainAtCell ? GetWorldHooks().trainAtCell(x, y, layer) : 0;
}
