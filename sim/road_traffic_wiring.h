// Hooks the road traffic into the cell placement, the material handling,
// the map drawer and the clock (Connect, when g_RoadTraffic is made), and
// takes them out again (Disconnect, before it is freed).
#pragma once

void ConnectRoadTraffic();
void DisconnectRoadTraffic();
