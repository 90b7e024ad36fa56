// Track piece geometry: the route records (paths of points through a cell
// with the cell steps and travel directions at their two ends), the builder
// of the generated curve and diagonal paths, and the route lookups of the
// train simulation.
//
// Directions are codes in 1/64 of a turn: 0 +y, 16 +x, 32 -y, 48 -x; adding
// 32 reverses a direction. Positions inside a cell are in 1/32 cell.
#pragma once

#include "platform/wintypes.h"

#pragma pack(push, 1)
struct TrackRoutePoint {
    SHORT x;
    SHORT y;
    SHORT dir;
    SHORT height;  // 1/32 level, slope routes only
};

// Route record (1,064 bytes).
struct TrackRouteRecord {
    int32_t key;   // piece number, or a route of no cell piece (219..254)
    int32_t mark;  // 1 in the record of key 2
    int32_t kind;  // 0 route; bit 0 delegates; bit 2 by axis; bit 3 by crossing key; bit 4 by switch
    SHORT farStep[3];   // dx, dy, dlevel on leaving past the last point
    SHORT nearStep[3];  // on leaving before the first point
    // Route: entry, exit, reversed entry, reversed exit direction.
    // Delegating piece: first key, second key, third key or axis, fourth key or -1.
    SHORT dirs[4];
    BYTE endMask;
    BYTE reserved[3];
    int32_t pointCount;
    TrackRoutePoint points[128];
};
#pragma pack(pop)
static_assert(sizeof(TrackRoutePoint) == 8);
static_assert(sizeof(TrackRouteRecord) == 1064);

constexpr int TRACK_ROUTE_RECORDS = 243;
constexpr int TRACK_ROUTE_KIND_DELEGATE = 0x01;
constexpr int TRACK_ROUTE_KIND_AXIS = 0x04;
constexpr int TRACK_ROUTE_KIND_CROSSING = 0x08;
constexpr int TRACK_ROUTE_KIND_SWITCH = 0x10;

// The route table, ended by a record whose key is -1. Constant apart from
// the generated points that CTrackGeometry::Build writes.
extern TrackRouteRecord g_TrackPieceGeometry[TRACK_ROUTE_RECORDS + 1];

class CTrackGeometry {
public:
    CTrackGeometry();
    // Generates the curve and diagonal points and fills both tables.
    void Build();

    int m_RecordIndex[255];  // record of piece number 0..254, -1 none
    int m_Routes[256][4];    // route decisions (see GetPieceRouteExit)
};

// Position of the first record with that key, -1 when none.
int FindRecordIndex(int key);
// The route record for entering `piece` (see the .cpp); -1 without record.
int FindPieceRouteIndex(const CTrackGeometry* g, int piece, int direction, int key, int branch);
// The decision read from the route table; -1 without record.
int GetPieceRouteExit(const CTrackGeometry* g, int piece, int direction, int key, int branch);
// The first route of the piece whose entry direction (0) or reversed entry
// direction (1) meets `key` or its opposite; record -1 (reversed 0) when
// none does.
void FindTrackPieceGeometry(int piece, int key, int* record, int* reversed);

// Field readers of a record index (no checks beyond the index range).
const TrackRouteRecord* GetTrackRoute(int record);
