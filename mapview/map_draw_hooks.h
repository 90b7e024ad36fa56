// What the map view's drawing calls of the objects that draw into it: the
// pieces and moving objects of each cell, the fireworks between the cell
// rows, the ambient objects over the terrain, and the rainy-season event
// and precipitation of the main view. Each owner sets its entries when its
// object joins the program; the drawing skips an entry that is empty or
// whose engine object does not exist.
#pragma once

#include "platform/wintypes.h"

class CMapView;

struct MapDrawHooks {
    // Pieces, train cars, road vehicles and ships of view cell (x, y), level
    // by level; TRUE when anything was drawn. Needs the cell map.
    BOOL (*drawCellContents)(CMapView* view, int x, int y) = nullptr;
    // The same for the cells of the edge strips, with the ambient objects
    // linked in the cell.
    BOOL (*drawCellContentsWithAmbient)(CMapView* view, int x, int y) = nullptr;
    // The fireworks, once per frame, after the rows behind the launch site.
    // Needs the fireworks manager.
    void (*drawFireworksIfDue)(int rotation, int row) = nullptr;
    // The ambient objects' overlay pass. Needs the ambient manager.
    void (*drawAmbientObjects)(CMapView* view) = nullptr;
    // Main view only: the rainy-season event, then rain or snow.
    void (*updateRainEvent)(CMapView* view) = nullptr;
    void (*drawPrecipitation)(CMapView* view) = nullptr;
};
MapDrawHooks& GetMapDrawHooks();
