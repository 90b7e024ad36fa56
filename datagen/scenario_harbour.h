// The harbour of a scenario: ports with their material piles on the shore,
// a breakwater out at sea with openings for the water lanes, and a road
// cell behind every port for the city's grid to reach. Ships come later:
// the water between the ports and the breakwater and the lanes through its
// openings are left free.
#pragma once

#include <vector>

#include "platform/wintypes.h"

class CCellMap;

struct ScenarioHarbour {
    int from, to;   // along the coast: columns for a sea north or south, rows for a sea east or west
    int ports;      // ports spread over that stretch
};

// Builds the harbour on the coast of the sea edge (ScenarioSeaEdge) at
// `level`. The road cells behind the ports go to `roads`, the water kept
// free (quays to the open sea) to `keepClear`. Returns the ports placed.
int BuildHarbour(CCellMap* map, int seaEdge, int level, const ScenarioHarbour& harbour, std::vector<POINT>* roads,
                 std::vector<RECT>* keepClear);

// The shore cell at the middle of the harbour's stretch, where a picture of
// it is centred; (-1, -1) when that line of the map has no dry cell.
POINT HarbourCentreCell(int seaEdge, const ScenarioHarbour& harbour);
