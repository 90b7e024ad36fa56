// The ship manager joined to the rest of the program: world creation's
// nineteenth step makes it and connects every service that reaches the
// ships (the cell placement's mirrors, the land editor's water refresh, the
// clock's hourly schedule and new-year clearing, the map drawer's ship
// cells, the view turn, the sub-view's ship camera, the camera script and
// the ambient objects' picking, the overview map's container-ship markers
// and the title card's ship check);
// the release disconnects them and deletes it.
#pragma once

#include "platform/wintypes.h"

BOOL CreateShipManager();
void ReleaseShipManager();
