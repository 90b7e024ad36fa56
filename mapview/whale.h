// The whale: the one ambient object that lives on the water. It registers
// a 3 x 3 footprint in the ambient grid and is drawn by the map view's cell
// pass, so that structures in front of it cover it. It comes up at a free
// edge cell of the sea, tours the sea sector by sector along routes found
// by a breadth-first search over the grid, sometimes wanders in a small
// box, returns to where it appeared and leaves once out of sight. Only the
// calendar (months 2, 5, 8 and 11) brings it up.
//
// The sea is 16 sectors of 64 x 64 cells: sector = x / 64 + 4 (y / 64).
// States beyond the base ones: 4 choosing the next sector, 5 wandering, 6
// leaving. The route search works on layer 0 of the manager's grid with the
// manager's mark buffer.
#pragma once

#include "mapview/ambient_kinds.h"

// The eight neighbour steps (dx, dy) in search order.
extern const int8_t g_WhaleDirections[8][2];
// The twelve border sectors from which the whale comes up.
extern const int8_t g_WhaleBorderSectors[12];

enum WhaleState : int32_t {
    WHALE_CHOOSING = 4,
    WHALE_WANDERING = 5,
    WHALE_LEAVING = 6,
};

class CAmbientWhale final : public CAmbientKindObject {
public:
    explicit CAmbientWhale(CAmbientManager* manager);

    int Update(int steps) override;
    void Draw(int rotation, float zoom) override;
    int Appear(int id) override;
    int Start(int id, const AmbientPath& path, int mode) override;
    int StepMoving(int n, int last) override;
    int StepWaiting(int n, int last) override;
    int HasNextSegment(int i) override;
    void Init() override;
    int ChooseNextSector(int n, int last);
    int Leave(int n, int last);
    int Wander(int n, int last);

    AmbientPathPoint Cell() const { return {m_iCellX, m_iCellY, m_iLevel}; }
    AmbientPathPoint HomeCell() const
    {
        return {int16_t(m_iHomeCell & 0xFFFF), int16_t((m_iHomeCell >> 16) & 0xFFFF), m_iHomeLevel};
    }

    int32_t m_iSector = 0;
    uint8_t m_Visited[16] = {};

protected:
    void WriteKindFields(BYTE* header) const override;
    void ReadKindFields(const BYTE* header) override;

private:
    void SoundCall(int secondDraw);
    int IsCellInView() const;
};

// Breadth-first route between two free cells of one level, bounded by
// `limit` marks (-1 none); with `simplify` only the turns remain and
// stretches of free straight line are cut short. 1 when found.
int FindGridRoute(CAmbientManager* manager, AmbientPathPoint start, AmbientPathPoint goal, AmbientPath& out,
                  int simplify, int limit);
// 1 when the straight line between two cells at layer 0 crosses only free cells.
int IsLineFree(const CAmbientManager* manager, AmbientPathPoint a, AmbientPathPoint b);
// A free cell of the sector (with `edgeOnly`, on the map's edge) whose 3 x 3
// block is free; 0 when the sector has fewer than 128 free cells.
int FindSpawnCell(const CAmbientWhale* whale, int sector, AmbientPathPoint* out, int edgeOnly);
int PlanWanderPath(CAmbientWhale* whale);
int PlanRouteHome(AmbientPathPoint home, CAmbientWhale* whale);
int RandomBoxPath(int direction, const CAmbientWhale* whale, AmbientPathPoint cell, int size, AmbientPath& out);
// Index 0..7 of the step from a to b, -1 when they are not neighbours.
int GetStepDirection(AmbientPathPoint a, AmbientPathPoint b);
