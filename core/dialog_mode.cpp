/*
 * Enters dialog mode on construction; without a hook the members keep their defaults.
 */
#include "core/dialog_mode.h"

#include "core/engine.h"

CDialogModeState::CDialogModeState(BOOL enter, int hudMode, float zoom)
{
    const auto enterHook = GetEngineHooks().enterDialogMode;
    if (enter && enterHook)
        enterHook(this, hudMode, zoom);
}
