// The ambient manager in the program: world step 20 makes it and connects
// it to the frame's callers (camera script, map view drawing and follow
// camera, view turns, overview-map markers, cell placement, clock events,
// the save section); the release disconnects and deletes it.
#pragma once

#include "platform/wintypes.h"

// World creation step: g_AmbientManager with its connections; FALSE when
// memory runs out.
BOOL CreateAmbientManager();
// Disconnects everything CreateAmbientManager connected and deletes the
// manager; nothing when there is none.
void ReleaseAmbientManager();
