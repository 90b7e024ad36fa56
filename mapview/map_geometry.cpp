// Small geometry routines shared by the map view, the land edits and the
// option and train code.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "mapview/map_view.h"
#include "mesher/cell_geometry.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "world/value_ramps.h"

// Turns the view cell into its map cell, then reads the four corners starting at the one the
// rotation brings first. The result is the grid index of the map cell's own corner (mx, my), not
// of out[0]; without a grid or off the land it is -1, with all heights zeroed.
int ReadCellCornerHeights(int rotation, int x, int y, const BYTE* cornerGrid, BYTE out[4])
{
    // Seven entries let four corners in a row be read from any start without wrapping: rotation 3
    // uses entries 3 to 6.
    static const int kOffsets[7] = {0, 1, LAND_CORNERS + 1, LAND_CORNERS, 0, 1, LAND_CORNERS + 1};
    if (!cornerGrid || x < 0 || x >= LAND_CELLS || y < 0 || y >= LAND_CELLS) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return -1;
    }
    rotation &= 3;
    int mx, my;
    g_RotateMapCoord[rotation](x, y, &mx, &my);
    const int base = my * LAND_CORNERS + mx;
    for (int i = 0; i < 4; ++i)
        out[i] = cornerGrid[base + kOffsets[rotation + i]];
    return base;
}

// Builds the curve rising from 0 over the size of the span. A falling ramp is that curve reversed
// and raised by its lower end. Fewer than 3 steps leave out untouched; stride counts elements, not
// bytes.
void BuildEasedRamp(int from, int steps, int to, int32_t* out, int stride, int curve)
{
    if (steps < 3 || !out)
        return;
    const int span = std::abs(to - from);
    std::vector<int32_t> ramp(size_t(steps), 0);
    FillLinearRamp(ramp.data(), steps, span);
    BuildPowerRamp(ramp.data(), steps, curve, span);
    const bool reversed = to < from;
    if (reversed)
        std::reverse(ramp.begin(), ramp.end());
    const int start = reversed ? to : from;
    for (int i = 0; i < steps; ++i)
        out[size_t(i) * size_t(stride)] = start + ramp[size_t(i)];
}

int PointInTriangle(const float a[2], const float b[2], const float c[2], float x, float y)
{
    return mesher::PointInTriangle(a[0], a[1], b[0], b[1], c[0], c[1], x, y);
}

void ResetCellPoint(CellPoint* point)
{
    point->x = -1;
    point->y = -1;
}

// The entry may be its own template; then only the flag changes.
void MakeLandMapEntry(LandMapEntry* entry, const LandMapEntry& templ, BYTE flag)
{
    if (entry != &templ) {
        entry->a = templ.a;
        entry->b = templ.b;
        entry->c = templ.c;
    }
    entry->flag = flag;
}

namespace {

// Relies on the entries being sorted by key, which SetAt and LookupOrAdd keep by inserting at the
// place found here.
template <typename Entries>
auto LowerBound(Entries& entries, uint32_t key)
{
    return std::lower_bound(entries.begin(), entries.end(), key,
                            [](const auto& e, uint32_t k) { return e.first < k; });
}

}  // namespace

// Replaces an existing entry whole, so its a, b and c go back to the values of a fresh entry.
void CLandEditMap::SetAt(uint32_t key, BYTE flag)
{
    LandMapEntry entry;
    MakeLandMapEntry(&entry, LandMapEntry{}, flag);
    auto it = LowerBound(m_Entries, key);
    if (it != m_Entries.end() && it->first == key)
        it->second = entry;
    else
        m_Entries.insert(it, {key, entry});
}

// The flag counts only for a new entry; an existing one keeps its own. Do not hold the reference
// across later changes to the map.
LandMapEntry& CLandEditMap::LookupOrAdd(uint32_t key, BYTE flag)
{
    auto it = LowerBound(m_Entries, key);
    if (it == m_Entries.end() || it->first != key) {
        LandMapEntry entry;
        MakeLandMapEntry(&entry, LandMapEntry{}, flag);
        it = m_Entries.insert(it, {key, entry});
    }
    return it->second;
}

const LandMapEntry* CLandEditMap::Find(uint32_t key) const
{
    auto it = LowerBound(m_Entries, key);
    return it != m_Entries.end() && it->first == key ? &it->second : nullptr;
}

size_t CLandEditMap::Count() const { return m_Entries.size(); }

void CLandEditMap::RemoveAll() { m_Entries.clear(); }

// The packed index is y * LAND_CELLS + x.
void UpdateCellLevel(CLand* land, int packedIndex)
{
    if (packedIndex < 0 || packedIndex >= LAND_CELLS * LAND_CELLS)
        return;
    UpdateCellLevelXY(land, packedIndex % LAND_CELLS, packedIndex / LAND_CELLS);
}

void UpdateCellLevelXY(CLand* land, int x, int y)
{
    if (land)
        land->UpdateCellLevel(x, y);
}

// The shift by a and b comes before the scaling, the one by c and d after it, so c and d are not
// scaled.
void TransformQuadVertices(CellVertex* vertices, float a, float b, float scale, float c, float d)
{
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = (vertices[i].x + a) * scale + c;
        vertices[i].y = (vertices[i].y + b) * scale + d;
    }
}
