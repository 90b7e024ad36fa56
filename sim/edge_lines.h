// The map-edge lines: two elevated lines that cross the whole map, line 0 a
// bullet-train line on layer 5 and line 1 a maglev line on layer 6. Each is
// built in daily steps from both map edges toward the middle; once open,
// trains run on it both ways, entering at one edge and leaving at the
// other, drawn with the train manager's render slots 60..73. Created by
// world creation (g_EdgeLines), stepped at the end of the train step,
// extended by the clock's hourly tick and stored whole in the trains'
// second save section.
//
// Positions are in 1/32 cell (units); timers in game milliseconds.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

constexpr int EDGE_LINES = 2;
constexpr int EDGE_LINE_CELLS = 256;
constexpr int EDGE_LINE_BUILD_STEPS = 128;
constexpr int EDGE_LINE_OPEN = -1;
constexpr int32_t EDGE_FIRST_TIMER_MS = 3600005;
constexpr int32_t EDGE_NEXT_TIMER_MS = 18000000;

#pragma pack(push, 1)
// One line. Direction 0 runs toward decreasing y (a line along y) or
// increasing x (a line along x); direction 1 the other way. The second
// index of the per-direction arrays is always 0.
struct EdgeLineRecord {
    int32_t m_iFixed;        // column (along y) or row (along x) 0..254; the line is two cells wide
    int32_t m_iOrientation;  // 0 along y, else along x
    int32_t m_iProgress;     // 0 not begun, 1..128 under construction, -1 open
    int32_t m_iUnused0C;
    int16_t m_asActive[2][2];  // 1 while a train runs in that direction
    int32_t m_aiSlot[2][2];    // its render slot 60..73, -1 none
    int32_t m_aiCars[2][2];
    int32_t m_aiX[2][2];       // position of its car 0, units
    int32_t m_aiY[2][2];
    int32_t m_aiTimer[2][2];   // game ms until the next train enters
};
#pragma pack(pop)
static_assert(sizeof(EdgeLineRecord) == 104);

// Construction progress of a line as the construction window shows it: the
// days left, the completion date once done, and the state (2 completed).
struct EdgeLineConstruction {
    int32_t days;
    int32_t year, month, day;
    int32_t state;
};
constexpr int EDGE_CONSTRUCTION_DONE = 2;
extern EdgeLineConstruction g_EdgeLineConstruction[EDGE_LINES];

// The object is the block the save section stores (224 bytes at its fixed
// place): the two line records and 16 bytes kept zero.
class CEdgeLines {
public:
    void Init();
    void ReleaseTrains();
    // The per-frame step with the frame's game-time step.
    void Update();
    // The daily construction step (17:00 on working days).
    void ExtendLines();
    void PlaceTrain(int line, int direction, int second);
    void RemoveTrain(int line, int direction, int second);
    // The cell of the head (end 0) or tail (end 1) of the train of
    // `direction` on `line`; the position may lie off the map. The layer is
    // the line's (5 or 6).
    void GetEndCell(int end, int line, int direction, int* x, int* y, int* layer) const;
    // 1 when the line could pass over cell (x, y).
    int IsCellFree(int line, int x, int y) const;
    // 1 when all 256 cell pairs of rows (alongX) or columns a, a + 1 are free.
    int IsLineFree(int a, int alongX, int line) const;
    void LayTrack(int line, int x, int y, int alongX);

    EdgeLineRecord m_Lines[EDGE_LINES];
    uint8_t m_abyReserved[16];
};
static_assert(sizeof(CEdgeLines) == 224);

// The layer a line runs on: 5 for line 0, 6 for line 1.
inline int EdgeLineLayer(int line) { return 5 + line; }
// The cars of an edge train's render slot (60..73) and its type id.
int EdgeTrainCars(int renderSlot);
int EdgeTrainTypeId(int renderSlot);
// Of all lines, directions and entries, the car count of the one holding
// render slot `renderSlot`; 16 when none holds it.
int FindInKeyTable2x2x2(const CEdgeLines* lines, int renderSlot);
