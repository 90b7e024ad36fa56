// Bringing the derived state of the whole world in line with what a load
// has just put in place, and taking the main window's client area as the
// drawing area after a world build. Both go to the engine hooks.
#pragma once

void RefreshWorldAfterLoad();
// Clears the run state that no save section holds (the pending milestone
// event and its card, the project records, the notice queue, the cell event
// list, the map-edge lines' construction progress); the refresh after a
// load and the scenario start call it.
void ResetUnsavedRunState();
void UpdateScreenLayout();
void ConnectWorldRefreshHooks();
// Sets a new game up from row `index` of the built-in scenario table.
void StartScenario(int index);
// What the world needs before it is saved: not a new game any more, the
// statistics window showing the calendar year.
void PrepareWorldForSave();
