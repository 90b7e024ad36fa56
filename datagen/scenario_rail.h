// The scenario railways: a track pen that lays a line piece by piece through
// the cell placement, following the route records of the track pieces
// (curves of three cells per eighth of a turn, axis and diagonal straights,
// slopes of four cells per level, bridges), so that every piece joins the
// one before it the way the trains' route following expects; closed loops
// whose open straights are sized to meet their start; stations, level
// crossings and their road stubs on the straight runs of a loop.
//
// Coordinates are map cells; headings are in 1/64 turn as the trains keep
// them (0 +y, 16 +x, 32 -y, 48 -x; eighths between), layers are cell-map
// levels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

class CCellMap;

// One step of a line's description.
enum TrackMoveKind : int {
    TRACK_STRAIGHT,   // `count` cells ahead (axis or diagonal); count < 0: sized to close the loop
    TRACK_LEFT,       // an eighth of a turn to the left (heading + 8)
    TRACK_RIGHT,      // an eighth of a turn to the right (heading - 8)
    TRACK_SLOPE_UP,   // four cells climbing one level
    TRACK_SLOPE_DOWN, // four cells descending one level
    TRACK_BRIDGE,     // `count` cells of bridge on the current level (ends and middle)
};

struct TrackMove {
    TrackMoveKind kind;
    int count = 0;
    // A straight's mark: the run is remembered under it (stations, level
    // crossings); 0 for none.
    int mark = 0;
};

// A cell of track laid above the ground of its land cell, with the axis
// its legs take (0 track along x, 1 along y).
struct RaisedCell {
    int x = 0, y = 0, layer = 0;
    int orientation = 0;
};

// A straight run as laid: its cells in the order travelled, the heading
// and the layer.
struct TrackRun {
    int mark = 0;
    int heading = 0;
    int layer = 0;
    std::vector<POINT> cells;
};

// Lays track through PlaceCellObject. In a dry run nothing is placed and
// only the position moves (for sizing a loop).
class CTrackPen {
public:
    CTrackPen(CCellMap* map, bool dry) : m_pMap(map), m_bDry(dry) {}

    void Start(int x, int y, int layer, int heading);
    // FALSE when a piece could not be chosen (a turn or diagonal that no
    // route record continues) or a cell left the map.
    BOOL Apply(const TrackMove& move);

    int X() const { return m_iX; }
    int Y() const { return m_iY; }
    int Layer() const { return m_iLayer; }
    int Heading() const { return m_iHeading; }
    const std::vector<TrackRun>& Runs() const { return m_Runs; }
    // Every cell that received a piece, with its layer.
    const std::vector<POINT>& Cells() const { return m_Cells; }
    // The cells laid above their ground (bridges, track raised by a slope).
    const std::vector<RaisedCell>& Raised() const { return m_Raised; }

private:
    BOOL Straight(int count, int mark);
    BOOL Turn(int sign);
    BOOL Slope(int up);
    BOOL Bridge(int count);
    // Lays a routed piece forward (first point to last) or reversed and
    // moves to the cell it leads into.
    BOOL LayRouted(int piece, bool reversed);
    void Place(int piece, int orientation, int x, int y, int layer);
    bool OnMap() const;

    CCellMap* m_pMap;
    bool m_bDry;
    int m_iX = 0, m_iY = 0, m_iLayer = 0, m_iHeading = 16;
    // Where the last routed piece ended, in units (cell * 32 + point); -1
    // after an axis straight, whose pieces carry no points.
    int m_iEndUx = -1, m_iEndUy = -1;
    std::vector<TrackRun> m_Runs;
    std::vector<POINT> m_Cells;
    std::vector<RaisedCell> m_Raised;
};

// Lays a closed loop from (x, y, layer) heading `heading`: the straights of
// count < 0 (one along x, one along y) are sized by a dry run so that the
// line meets its start. FALSE (reason on stderr) when the loop cannot close
// or a piece cannot be laid; the runs of the laid loop go to `runs`, its
// raised cells are added to `raised`.
BOOL LayTrackLoop(CCellMap* map, int x, int y, int layer, int heading, const std::vector<TrackMove>& moves,
                  std::vector<TrackRun>* runs, std::vector<RaisedCell>* raised = nullptr);

// Stands raised track on viaduct legs: under each raised cell a leg from
// the ground up to the level below the track, its foot (piece 3) on the
// ground level, its upper part (63) right under the track and piece 120 on
// the levels between, turned to the track's axis. A cell gets its leg only
// when every level of it is empty and the placement test passes it
// without clearing anything (it refuses track below level 3 on water and
// shore: a bridge spans those). Returns the number of legs placed.
int PlaceViaductLegs(CCellMap* map, const std::vector<RaisedCell>& cells);

// A station of `tracks` tracks and platform length 5 or 7 whose track 1
// lies on the run's cells from cell `first` on (-1: in the run's middle),
// the building on the side `side` (+1 the +y side of a run along x, the +x
// side of a run along y; -1 the other side), further tracks on the other. Returns the
// station slot (-1 when the run is too short or no record is free) and the
// road cell in front of the building's middle in *entrance.
int PlaceStationOnRun(CCellMap* map, const TrackRun& run, int first, int tracks, int length, int side, int style,
                      const char* name, POINT* entrance);

// A level crossing on the run's cell `index` with a road cell on either
// side; the two road cells go to `stubs`.
BOOL PlaceLevelCrossing(CCellMap* map, const TrackRun& run, int index, std::vector<POINT>* stubs);
