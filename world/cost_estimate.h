// Construction and demolition cost estimate: what clearing an area or
// removing an object would cost, priced entry by entry from the cell change
// list (removal costs, land purchases and refunds), kept in result globals
// for the windows; the same machinery can book the amounts. A second path
// prices the pieces of a planned construction from the cell event list.
#pragma once

#include <cstdint>

#include "world/city_statistics.h"

struct EstimateResult {
    int64_t total;
    int64_t reserved;   // stays 0
    int64_t removal;
    int64_t purchase;
    int64_t refund;     // negative
    int32_t entries;
};
extern EstimateResult g_EstimateResult;
// The five money values of the last estimate as the windows show them.
extern int64_t g_EstimateShown[5];

struct PieceEstimate {
    int64_t total;
    int64_t shown;
    int64_t extra[2];
};
extern PieceEstimate g_PieceEstimate;

// The working copy of the change list the estimate reads.
extern CellChangeList g_EstimateChanges;
extern CellEventList g_CommittedEvents;

void EstimateObjectAreaCost(int orientation, int code, int subtype, int mode, int x, int y, int level);
void EstimateRectCost(int x0, int x1, int y0, int y1, int level, int mode);
void EstimateGroundRectCost(int x0, int x1, int y0, int y1, int mode);
void EstimateChanges(int mode);
int64_t EstimateChangeListCost(int book, int mode);
int64_t GetCellLandPrice(int level, int book, int code, int subtype, int x, int y);

void CommitCellEvents();
int64_t SumEventPiecePrices();
void EstimateEventCells();
// Fixed costs of a map-edge project by flag bits (0, 1, 3) and, for bit 2,
// the ground strip along the map edge of the side.
int64_t EstimateEdgeProjectCost(int book, int side, int flags, int x0, int x1, int y0, int y1);
