// Raising and lowering the terrain corner by corner, and setting the corners
// of one cell, with undo.
#include <algorithm>
#include <deque>
#include <unordered_map>

#include "world/cell_map.h"
#include "world/land.h"
#include "world/overview_map.h"
#include "world/world_hooks.h"

// Changes terrain corner heights and keeps a bounded history so that accepted changes can be
// undone. EditLand moves corners one step at a time and spreads the change to neighbours, while
// SetCellCorners writes four given heights without spreading. Both put the heights in place,
// recompute the levels of the cells around them, then ask the check functions, and put the old
// heights back on a refusal. An accepted change pushes its previous heights to the history and
// refreshes the area gathered in m_Dirty; UndoLandEdit pops that entry and repeats the recompute
// and refresh. The history needs the slots made by Reset before its first push.
void CLandEditHistory::Reset(int capacity)
{
    m_iCapacity = std::max(capacity, 1);
    m_Slots.assign(size_t(m_iCapacity) + 1, {});
    m_iHead = 0;
    m_iCount = 0;
}

void CLandEditHistory::Push(std::vector<LandEditPoint> points)
{
    // The ring has one slot more than the capacity. With capacity 3 the fourth push fills slot 3,
    // the head wraps to 0, the count stays 3, and slot (0 + 4 - 3 - 1) % 4 = 0, holding the first
    // entry, is cleared.
    const int slots = int(m_Slots.size());
    m_Slots[size_t(m_iHead)] = std::move(points);
    m_iHead = (m_iHead + 1) % slots;
    if (m_iCount < m_iCapacity)
        ++m_iCount;
    // The oldest entry beyond the capacity is dropped.
    m_Slots[size_t((m_iHead + slots - m_iCount - 1) % slots)].clear();
}

BOOL CLandEditHistory::Pop(std::vector<LandEditPoint>& points)
{
    if (m_iCount == 0)
        return FALSE;
    const int slots = int(m_Slots.size());
    // Adding the slot count first keeps the remainder from going negative when the head is 0.
    m_iHead = (m_iHead + slots - 1) % slots;
    points = std::move(m_Slots[size_t(m_iHead)]);
    m_Slots[size_t(m_iHead)].clear();
    --m_iCount;
    return TRUE;
}

void LandDirtyRect::Add(int x, int y)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

BOOL LandEditPointCorner(int px, int py, int rotation, int* cornerX, int* cornerY)
{
    if (px < 0 || py < 0 || px >= LAND_EDIT_POINTS || py >= LAND_EDIT_POINTS)
        return FALSE;
    // The point lies in cell (p / 2) clamped to the map; its quadrant
    // names the corner of that cell it edits.
    const int cx = std::min(px / 2, LAND_CELLS - 1), cy = std::min(py / 2, LAND_CELLS - 1);
    // At the far edge the clamp lets the difference reach 2, so the test is > 0. Odd points round
    // up: px 5, py 4 gives cell (2, 2), quadrant (1, 0), corner 1, and thus view corner (3, 2).
    const int qx = px - 2 * cx > 0 ? 1 : 0, qy = py - 2 * cy > 0 ? 1 : 0;
    static const int kQuadrantCorner[2][2] = {{0, 3}, {1, 2}};  // [qx][qy]
    static const int kCornerOffset[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int corner = kQuadrantCorner[qx][qy];
    const int vx = cx + kCornerOffset[corner][0], vy = cy + kCornerOffset[corner][1];
    // View corners turn into map corners as cells do, on the 257-corner grid.
    switch (rotation & 3) {
    case 0: *cornerX = vx, *cornerY = vy; break;
    // Corners run from 0 to LAND_CELLS inclusive, so mirroring subtracts from LAND_CELLS itself.
    // View corner (3, 2) becomes (254, 3) here.
    case 1: *cornerX = LAND_CELLS - vy, *cornerY = vx; break;
    case 2: *cornerX = LAND_CELLS - vx, *cornerY = LAND_CELLS - vy; break;
    default: *cornerX = vy, *cornerY = LAND_CELLS - vx; break;
    }
    return TRUE;
}

void CLand::UpdateCellLevel(int x, int y)
{
    if (x < 0 || y < 0 || x >= LAND_CELLS || y >= LAND_CELLS)
        return;
    // The level is derived from the corner heights, so it goes stale whenever one of the cell's
    // corners moves. Recording the cell in m_Dirty here is what later gets it redrawn.
    m_Grid.Cell(x, y)[LC_LEVEL] = BYTE(m_Grid.ComputeLandCellShape(x, y));
    m_Dirty.Add(x, y);
}

namespace {

// EditLand also uses this key to index m_HeightCopy, so it must match the row order of the
// heights: corner (3, 2) packs to 2 * 257 + 3 = 517.
uint32_t PackCorner(int x, int y) { return uint32_t(y) * LAND_CORNERS + uint32_t(x); }

// Calls fn(cellX, cellY) for every cell that has (x, y) as a corner.
template <typename Fn>
void ForCellsAroundCorner(int x, int y, Fn fn)
{
    for (int cy = y - 1; cy <= y; ++cy)
        for (int cx = x - 1; cx <= x; ++cx)
            if (cx >= 0 && cy >= 0 && cx < LAND_CELLS && cy < LAND_CELLS)
                fn(cx, cy);
}

// After an edit or its undo: the overview's ground over the changed
// rectangle, then the ambient objects' terrain flags and the ships' water
// marks there.
void RefreshEditedRect(CLand* land)
{
    const LandDirtyRect& d = land->m_Dirty;
    if (d.Empty())
        return;
    // The bounds are inclusive, hence the + 1. This call takes the row count before the land and
    // the column count after it; the hooks below take columns first.
    UpdateLandRegion(d.minX, d.minY, d.maxY - d.minY + 1, land, d.maxX - d.minX + 1, OVERVIEW_GROUND);
    if (const auto& refresh = GetWorldHooks().refreshAmbientTerrain)
        refresh(d.minX, d.minY, d.maxX - d.minX + 1, d.maxY - d.minY + 1);
    if (const auto& refresh = GetWorldHooks().refreshShipWater)
        refresh(d.minX, d.minY, d.maxX - d.minX + 1, d.maxY - d.minY + 1);
}

}  // namespace

BOOL CLand::EditLand(const int* points, int count, int delta, int rotation)
{
    if (!points || count <= 0 || (delta != 1 && delta != -1))
        return FALSE;
    // The full copy serves the rollback and also supplies the heights stored for undo.
    m_HeightCopy = m_Grid.m_Heights;
    m_Dirty.Reset();

    // Corners changed by this operation with their heights before it.
    std::unordered_map<uint32_t, LandEditPoint> changed;
    std::deque<std::pair<int, int>> pending;
    bool refused = false;

    // Moves one corner by delta, or sets refused and leaves the corner alone, so `changed` holds
    // just the corners that really moved.
    auto change = [&](int x, int y) {
        const int h = m_Grid.Height(x, y) + delta;
        if (h < 0 || h > LAND_MAX_CORNER_HEIGHT) {
            refused = true;
            return;
        }
        ForCellsAroundCorner(x, y, [&](int cx, int cy) {
            if (m_Grid.Cell(cx, cy)[LC_EDIT_MARK] != 0)
                refused = true;
        });
        if (refused)
            return;
        // A corner can move more than once in a call, for example when it is listed twice. It
        // still gets one entry, with its height from before the whole edit.
        changed.try_emplace(PackCorner(x, y), LandEditPoint{x, y, m_HeightCopy[PackCorner(x, y)]});
        m_Grid.Height(x, y) = BYTE(h);
        pending.emplace_back(x, y);
    };

    for (int i = 0; i < count && !refused; ++i) {
        int x = 0, y = 0;
        if (!LandEditPointCorner(points[2 * i], points[2 * i + 1], rotation, &x, &y)) {
            refused = true;
            break;
        }
        // Corners on the far edge start no cell of their own, so the last cell stands in for them.
        m_iEditCellX = std::min(x, LAND_CELLS - 1);
        m_iEditCellY = std::min(y, LAND_CELLS - 1);
        change(x, y);
        // Spread: a neighbour left more than one step size away follows.
        while (!pending.empty() && !refused) {
            const auto [px, py] = pending.front();
            pending.pop_front();
            static const int kNear[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : kNear) {
                const int nx = px + d[0], ny = py + d[1];
                if (nx < 0 || ny < 0 || nx >= LAND_CORNERS || ny >= LAND_CORNERS)
                    continue;
                // Multiplying by delta makes the lag positive in both directions: lowering a
                // corner to 2 beside a neighbour at 5 gives (2 - 5) * -1 = 3. A neighbour already
                // ahead gives a negative value and stays.
                const int diff = (int(m_Grid.Height(px, py)) - int(m_Grid.Height(nx, ny))) * delta;
                // The neighbour moves by one and is queued in turn, so the change travels outward
                // until the gaps are within the limit.
                if (diff > LAND_EDIT_MAX_STEP)
                    change(nx, ny);
                if (refused)
                    break;
            }
        }
    }

    // Levels wait until the spread has ended, because a cell may have several corners that move.
    if (!refused)
        for (const auto& [key, point] : changed) {
            ForCellsAroundCorner(point.x, point.y, [&](int cx, int cy) { UpdateCellLevel(cx, cy); });
        }
    if (!refused && m_pfnEditCheck && !m_Dirty.Empty())
        for (const auto& [key, point] : changed) {
            // The check sees the new heights and levels already in place, and may be asked about
            // the same cell more than once.
            ForCellsAroundCorner(point.x, point.y, [&](int cx, int cy) {
                if (!refused && !m_pfnEditCheck(this, cx, cy))
                    refused = true;
            });
            if (refused)
                break;
        }

    if (refused) {
        m_Grid.m_Heights = m_HeightCopy;
        // The copy restores heights only, so the levels have to be computed again from them.
        for (const auto& [key, point] : changed)
            ForCellsAroundCorner(point.x, point.y, [&](int cx, int cy) { UpdateCellLevel(cx, cy); });
        m_Dirty.Reset();
        return FALSE;
    }

    std::vector<LandEditPoint> previous;
    previous.reserve(changed.size());
    for (const auto& [key, point] : changed)
        previous.push_back(point);
    // The map has no fixed order; sorting makes the stored entry run row by row.
    std::sort(previous.begin(), previous.end(),
              [](const LandEditPoint& a, const LandEditPoint& b) { return PackCorner(a.x, a.y) < PackCorner(b.x, b.y); });
    m_History.Push(std::move(previous));
    RefreshEditedRect(this);
    return TRUE;
}

BOOL CLand::UndoLandEdit()
{
    std::vector<LandEditPoint> points;
    if (!m_History.Pop(points))
        return FALSE;
    m_Dirty.Reset();
    // Entries hold absolute heights, so their order does not matter, but all must be back before
    // any level is computed.
    for (const LandEditPoint& p : points)
        m_Grid.Height(p.x, p.y) = BYTE(p.height);
    for (const LandEditPoint& p : points)
        ForCellsAroundCorner(p.x, p.y, [&](int cx, int cy) { UpdateCellLevel(cx, cy); });
    RefreshEditedRect(this);
    return TRUE;
}

BOOL CLand::SetCellCorners(int x, int y, const BYTE heights[4], LandEditCheckFn check)
{
    if (!heights || x < 0 || y < 0 || x >= LAND_CELLS || y >= LAND_CELLS)
        return FALSE;
    // The heights come in the order (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
    const int cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
    for (int i = 0; i < 4; ++i)
        if (heights[i] > LAND_MAX_CORNER_HEIGHT)
            return FALSE;
    // The cells that share a corner with this one.
    const int x0 = std::max(x - 1, 0), x1 = std::min(x + 1, LAND_CELLS - 1);
    const int y0 = std::max(y - 1, 0), y1 = std::min(y + 1, LAND_CELLS - 1);
    for (int ny = y0; ny <= y1; ++ny)
        for (int nx = x0; nx <= x1; ++nx)
            if (m_Grid.Cell(nx, ny)[LC_EDIT_MARK] != 0)
                return FALSE;

    std::vector<LandEditPoint> previous;
    for (int i = 0; i < 4; ++i)
        if (m_Grid.Height(cx[i], cy[i]) != heights[i])
            previous.push_back({cx[i], cy[i], m_Grid.Height(cx[i], cy[i])});
    // Nothing differs, so the call succeeds without leaving an empty step in the history.
    if (previous.empty())
        return TRUE;
    m_Dirty.Reset();
    const auto apply = [&](const BYTE* h) {
        for (int i = 0; i < 4; ++i)
            m_Grid.Height(cx[i], cy[i]) = h[i];
        for (int ny = y0; ny <= y1; ++ny)
            for (int nx = x0; nx <= x1; ++nx)
                UpdateCellLevel(nx, ny);
    };
    BYTE before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = m_Grid.Height(cx[i], cy[i]);
    apply(heights);
    // Up to nine cells are asked, since each neighbour shares a changed edge or corner. One
    // refusal from either check puts all four corners back.
    for (int ny = y0; ny <= y1; ++ny)
        for (int nx = x0; nx <= x1; ++nx)
            if ((m_pfnEditCheck && !m_pfnEditCheck(this, nx, ny)) || (check && !check(this, nx, ny))) {
                apply(before);
                m_Dirty.Reset();
                return FALSE;
            }
    m_History.Push(std::move(previous));
    RefreshEditedRect(this);
    return TRUE;
}
