// The services of the upper subsystems that the world model calls: window
// state (the in-game windows), the station-area
// development, the train slots and their catalogue records, the view's
// corner and centre cells, and the map-edge lines.
// Each owner sets its entries when it is created; an empty entry answers
// "nothing there" (0, -1 or no action), as the comment of each entry says.
#pragma once

#include <cstdint>
#include <functional>

// The figures of a train slot that the money operations read.
struct TrainSlotEconomy {
    int32_t typeId;        // catalogue type of the slot, -1 for an empty slot or unknown type
    int32_t kind;          // train kind 0..9 of the type
    int64_t baseFare;      // base fare of the type record
    int64_t runningValue;  // the formation's running value for the slot's car count
    int64_t valueSum;      // the formation's value sum
    int64_t perCarSum;     // the formation's per-car sum
};

struct WorldHooks {
    // 1 when window id is open; empty: no window is open.
    std::function<int(int windowId)> isWindowOpen;
    // Row and column of the message shown in window 104; false when none.
    std::function<bool(int* row, int* column)> getShownAdvisorMessage;
    // Station-area development: the value of cell (x, y) in its current
    // grid (empty: 0), and the registration of a station by its index.
    std::function<int(int x, int y)> stationDevelopmentValue;
    std::function<void(int station)> registerStation;
    std::function<void(int station)> unregisterStation;
    // Brings the development state in line with a world just loaded (it
    // reads g_bNewGame); empty: nothing to bring in line.
    std::function<void()> resetStationDevelopmentAfterLoad;
    // The figures of train slot 0..59; empty: every slot is empty.
    std::function<bool(int slot, TrainSlotEconomy* out)> getTrainSlot;
    // The train manager's entry of slot 0..59 (255 = none); empty: 255.
    std::function<int(int slot)> trainSlotEntry;
    // 1 + the slot of the first train standing on cell (x, y, layer), 0
    // when none; empty: 0.
    std::function<int(int x, int y, int layer)> trainAtCell;
    // Train slot of map-edge line 0 or 1, -1 when none; empty: -1.
    std::function<int(int line)> edgeLineSlot;
    // The view's four corner cells and its centre cell; empty: the whole
    // map and its middle.
    std::function<void(int x[4], int y[4])> getViewCornerCells;
    std::function<void(int* x, int* y)> getMapViewCentreCell;
    // True while the subsidiary window (83) is open in its mode 2 and no
    // title card is pending; empty: false.
    std::function<bool()> subsidiaryWindowFollowsView;
    // The statistics window's shown year (window 79).
    std::function<void(int year)> setStatisticsYear;
    // The ambient objects' terrain flags of a cell rectangle after the land
    // changed there; empty: no ambient grid to tell.
    std::function<void(int x, int y, int columns, int rows)> refreshAmbientTerrain;
    // The ships' water marks of a cell rectangle after the land changed
    // there; empty: no ships to tell.
    std::function<void(int x, int y, int columns, int rows)> refreshShipWater;
};

WorldHooks& GetWorldHooks();

// Posts advisor message (row, column) with its display time in ms through
// the clock's message service.
void PostWorldAdvisor(int row, int column, int displayMs);
// Convenience forms of the hooks with their empty answers.
int IsWorldWindowOpen(int windowId);
int FindWorldTrainAtCell(int x, int y, int layer);
