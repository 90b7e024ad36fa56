/*
 * Holds the map's corner heights and turns them into the 12-byte cell records that the land
 * readers use. Heights are the source: ComputeLandCellShape derives a cell's shape, kind and
 * coastline tile from its four corners, and DeriveAllCells repeats that for the whole map after a
 * load. The coastline records must be in place before cells are derived, because the tile comes
 * from a lookup by shape key. CLand wraps the grid with its textures, shading tables, overview map
 * and save section. The readers at the end turn view coordinates into map coordinates before
 * touching a cell.
 */
#include "world/land.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "graphics/d3d_device.h"
#include "graphics/texture_cache.h"
#include "graphics/time_of_day.h"
#include "platform/bytes.h"
#include "platform/rand.h"
#include "platform/system/readfile.h"
#include "world/cell_map.h"
#include "world/overview_map.h"

// ---- Coastline ----

uint32_t CoastlineKey(int diagonal, const int corners[4])
{
    // The diagonal is the leading digit, so keys run from 0 to 2 * 17^4 - 1. For diagonal 1 and
    // corners 5, 8, 8, 0 the digits are 1, 8, 8, 8, 0 and the key is 125,273.
    uint32_t key = uint32_t(diagonal);
    for (int i = 0; i < 4; ++i) {
        int q = (corners[i] + 3) / 4 * 4;
        // Corners reach 63, but a base-17 digit ends at 16. Without the cap, different shapes
        // could share a key.
        if (q > 16)
            q = 16;
        key = key * 17 + uint32_t(q);
    }
    return key;
}

void EncodeCoastlineRecord(const CoastlineRecord& rec, uint8_t out[COASTLINE_RECORD_SIZE])
{
    // Written byte by byte, so the file is little-endian whatever the host. SetCoastline is the
    // exact inverse, and the unused bytes are carried along so that a record survives a round
    // trip.
    out[0] = uint8_t(rec.key);
    out[1] = uint8_t(rec.key >> 8);
    out[2] = uint8_t(rec.key >> 16);
    out[3] = uint8_t(rec.key >> 24);
    std::memcpy(out + 4, rec.unused, 8);
    out[12] = rec.param1;
    out[13] = rec.param2;
    out[14] = uint8_t(rec.tile);
    out[15] = uint8_t(rec.tile >> 8);
}

CLandGrid::CLandGrid() : m_Heights(LAND_HEIGHTS_SIZE, 0), m_Cells(LAND_CELLS_SIZE, 0)
{
    // Clear only fills the vectors and never sizes them, so the initialisers must have given them
    // their full size first.
    Clear();
}

void CLandGrid::Clear()
{
    // Kind bits and ground levels stay 0 here; they gain a meaning only once the cells are
    // derived. The loop draws one Rand value per cell, so a call moves the shared random sequence
    // on by 65,536 steps.
    std::fill(m_Heights.begin(), m_Heights.end(), BYTE(0));
    std::fill(m_Cells.begin(), m_Cells.end(), BYTE(0));
    for (int i = 0; i < LAND_CELLS * LAND_CELLS; ++i)
        m_Cells[size_t(i) * LAND_CELL_BYTES + LC_KIND] |= BYTE((Rand() % 16) << 3);
    LoadCoastline();
}

int CLandGrid::LoadCoastline(const char* path)
{
    std::vector<uint8_t> bytes;
    // A failed read still goes on to SetCoastline with no bytes, so records from an earlier load
    // never stay behind.
    if (ReadWholeFile(path, bytes, COASTLINE_MAX_FILE) != ReadFileResult::Ok)
        bytes.clear();
    SetCoastline(bytes.data(), bytes.size());
    return CoastlineCount();
}

void CLandGrid::SetCoastline(const uint8_t* data, size_t size)
{
    m_Coastline.clear();
    m_CoastlineMap.clear();
    // Null data counts as no records, and the division drops an incomplete record at the end.
    const size_t count = data ? size / COASTLINE_RECORD_SIZE : 0;
    m_Coastline.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * COASTLINE_RECORD_SIZE;
        CoastlineRecord& r = m_Coastline[i];
        // Each byte is widened before its shift; an unwidened p[3] << 24 could run into the sign
        // bit of int.
        r.key = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        std::memcpy(r.unused, p + 4, 8);
        r.param1 = p[12];
        r.param2 = p[13];
        r.tile = uint16_t(p[14] | p[15] << 8);
        m_CoastlineMap[r.key] = uint32_t(i);  // a later duplicate replaces the earlier one
    }
}

const CoastlineRecord* CLandGrid::FindCoastline(uint32_t key) const
{
    auto it = m_CoastlineMap.find(key);
    // The pointer leads into m_Coastline and is good only until the next SetCoastline, which
    // rebuilds that vector.
    return it == m_CoastlineMap.end() ? nullptr : &m_Coastline[it->second];
}

// Corners are numbered round the cell: 0 at (x, y), 1 at (x + 1, y), 2 at (x + 1, y + 1), 3 at (x,
// y + 1). Corners 8, 12, 8, 8 give highest corner 1, sloped 1, diagonal 1, shape 3, kind land and
// a returned level of 2. The caller must store that level in LC_LEVEL itself.
int CLandGrid::ComputeLandCellShape(int x, int y)
{
    BYTE* cell = Cell(x, y);
    const int h[4] = {Height(x, y), Height(x + 1, y), Height(x + 1, y + 1), Height(x, y + 1)};

    // s becomes the heights in descending order and n the corner number belonging to each, so s[0]
    // is the highest and s[3] the lowest. h keeps the corner order, which the steps below still
    // need.
    int s[4] = {h[0], h[1], h[2], h[3]};
    int n[4] = {0, 1, 2, 3};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 4; ++j)
            if (s[i] < s[j]) {
                std::swap(s[i], s[j]);
                std::swap(n[i], n[j]);
            }
    cell[LC_LOWEST] = BYTE(n[3]);
    cell[LC_HIGHEST] = BYTE(n[0]);

    const bool allEqual = s[0] == s[1] && s[1] == s[2] && s[2] == s[3];
    // Flat ground between two whole levels also counts as sloped: four corners at 6 give 1, four
    // at 8 give 0.
    const BYTE sloped = allEqual ? BYTE(s[0] % 4 != 0) : BYTE(1);
    cell[LC_SLOPED] = sloped;

    // Strict comparisons make the first corner win a tie.
    int amax = 0, amin = 0;
    for (int i = 1; i < 4; ++i) {
        if (h[i] > h[amax])
            amax = i;
        if (h[i] < h[amin])
            amin = i;
    }
    BYTE diagonal = 0;
    if (sloped) {
        // The first test catches corners 0 and 2 as the two highest. The second catches a level
        // 0-2 line with the extreme at corner 1 or 3: heights 4, 8, 4, 8 sort to corners 1, 3, 2,
        // 0, fail the first test and pass the second.
        if ((n[0] == 0 && n[1] == 2) || (n[0] == 2 && n[1] == 0))
            diagonal = 1;
        else if (h[0] == h[2] && (amax == 1 || amax == 3 || amin == 1 || amin == 3))
            diagonal = 1;
    }
    cell[LC_DIAGONAL] = diagonal;

    // Finds the height shared by the most corners. A count of 3 means a single corner stands out,
    // and 4 means the cell is flat.
    int best = 0, bestCount = 0;
    for (int i = 0; i < 4; ++i) {
        int c = 0;
        for (int j = 0; j < 4; ++j)
            c += s[j] == s[i];
        if (c > bestCount) {
            bestCount = c;
            best = i;
        }
    }
    BYTE shape = 1;
    if (bestCount == 3) {
        // The one-corner shapes need the other three corners on a whole level; 8, 8, 8, 9 gives
        // shape 5, while 9, 9, 9, 8 stays at shape 1.
        if (s[best] % 4 == 0) {
            for (int i = 0; i < 4; ++i)
                if (h[i] != s[best]) {
                    shape = BYTE(2 + i);
                    break;
                }
        }
    } else if (bestCount == 4) {
        shape = h[0] % 4 == 0 ? 0 : 1;
    }
    cell[LC_SHAPE] = shape;

    // The tile is reset to 0xFFFF first, so a cell raised out of the water or lacking a matching
    // record loses its old tile. The two parameter bytes are written only on a match.
    cell[LC_TILE] = 0xFF;
    cell[LC_TILE + 1] = 0xFF;
    // True when the lowest corner is below 8, which is the same boundary that separates land from
    // shore and water below.
    if (s[3] / 4 < 2) {
        if (const CoastlineRecord* rec = FindCoastline(CoastlineKey(diagonal, h))) {
            cell[LC_TILE] = BYTE(rec->tile);
            cell[LC_TILE + 1] = BYTE(rec->tile >> 8);
            cell[LC_COAST_P1] = rec->param1;
            cell[LC_COAST_P2] = rec->param2;
        }
    }

    BYTE kind = LAND_KIND_SHORE;
    // All corners at 8 or more make land, all below 8 make water, and a mixture such as 0, 0, 8, 8
    // makes shore.
    if (s[3] >= LAND_DRY_HEIGHT)
        kind = LAND_KIND_LAND;
    else if (s[0] < LAND_DRY_HEIGHT)
        kind = LAND_KIND_WATER;
    // Only the three kind bits are replaced, so the texture variation above them survives when a
    // single cell is derived again.
    cell[LC_KIND] = BYTE((cell[LC_KIND] & ~7) | kind);
    return s[3] >> 2;
}

int LandVariationOfCell(int index)
{
    // The number is scaled into 0..1 and 4t(1 - t) is applied four times, the last one scaled back
    // up. The result stays within 0..65,536, so the remainder is 0..15. Cell 32,768 goes 0.5, 1,
    // 0, 0, 0 and gets variation 0.
    double t = index / 65536.0;
    for (int i = 0; i < 3; ++i)
        t = (1.0 - t) * t * 4.0;
    const int v = static_cast<int>((1.0 - t) * t * 4.0 * 65536.0);
    return v % 16;
}

void CLandGrid::DeriveAllCells()
{
    for (int y = 0; y < LAND_CELLS; ++y)
        for (int x = 0; x < LAND_CELLS; ++x) {
            BYTE* cell = Cell(x, y);
            // The whole byte is cleared, variation included, because the loop below ORs the new
            // variation in and would otherwise mix it with the old bits.
            cell[LC_KIND] = 0;
            cell[LC_EDIT_MARK] = 0;
            cell[LC_LEVEL] = BYTE(ComputeLandCellShape(x, y));
        }
    for (int i = 0; i < LAND_CELLS * LAND_CELLS; ++i)
        m_Cells[size_t(i) * LAND_CELL_BYTES + LC_KIND] |= BYTE(LandVariationOfCell(i) << 3);
}

// ---- Shading ----

D3DXVECTOR3 TriangleNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    const D3DXVECTOR3 u = a - b;
    const D3DXVECTOR3 v = a - c;
    D3DXVECTOR3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A triangle without area has a zero cross product, which is returned as it is to avoid
    // dividing by zero.
    return len > 0.0f ? n / len : n;
}

// Entries are laid out as TerrainShapeIndex(d, q0, q1, q2, q3) * 2 + triangle; the nesting of the
// loops produces this order, so neither may change alone.
void BuildTerrainShadeTables(TerrainShadeTables& t, float lx, float ly, float lz)
{
    t.facing.assign(TERRAIN_SHADE_ENTRIES, 0);
    t.shown.assign(TERRAIN_SHADE_ENTRIES, 1);
    t.shade.assign(TERRAIN_SHADE_ENTRIES, 0);
    t.light[0] = lx, t.light[1] = ly, t.light[2] = lz;
    const float len = std::sqrt(lx * lx + ly * ly + lz * lz);
    const D3DXVECTOR3 light = len > 0.0f ? D3DXVECTOR3(lx, ly, lz) / len : D3DXVECTOR3(lx, ly, lz);
    // Corner positions of a flat cell at height 0, and the corners of both triangles for each
    // split: kTri[0] cuts along corners 0-2 and kTri[1] along 1-3. The corner order sets the sign
    // of the normal, and with it the facing flag.
    static const float kBase[4][3] = {{25, 0, 64}, {63, 19, 45}, {38, 44, 20}, {0, 25, 39}};
    static const int kTri[2][2][3] = {{{0, 3, 2}, {0, 2, 1}}, {{0, 3, 1}, {1, 3, 2}}};
    size_t e = 0;
    int q[4];
    for (int d = 0; d < 2; ++d)
        for (q[0] = 0; q[0] <= 16; ++q[0])
            for (q[1] = 0; q[1] <= 16; ++q[1])
                for (q[2] = 0; q[2] <= 16; ++q[2])
                    for (q[3] = 0; q[3] <= 16; ++q[3])
                        for (int tri = 0; tri < 2; ++tri, ++e) {
                            D3DXVECTOR3 p[3];
                            for (int k = 0; k < 3; ++k) {
                                const int c = kTri[d][tri][k];
                                // Height lowers y by 33 units per whole level. The integer
                                // division truncates, so q = 1 moves a corner by 8 and q = 4 by
                                // 33.
                                p[k] = D3DXVECTOR3(kBase[c][0], kBase[c][1] + float(-33 * q[c] / 4), kBase[c][2]);
                            }
                            const D3DXVECTOR3 n = TriangleNormal(p[0], p[1], p[2]);
                            const float dot = n.x * light.x + n.y * light.y + n.z * light.z;
                            const int facing = n.z < 0.0f ? 1 : 0;
                            t.facing[e] = facing;
                            // With the light (-60, -60, -60) of LoadTextures, a flat cell has the
                            // normal (0, -0.707, -0.707), a dot product of about 0.816 and a shade
                            // of 208. Triangles facing the other way map -1..1 onto 255..0
                            // instead.
                            const float v = facing ? dot * 255.0f : (1.0f - dot) * 0.5f * 255.0f;
                            // A visible face turned from the light takes none of it;
                            // its negative value must not wrap round to a bright byte.
                            t.shade[e] = uint8_t(std::clamp(static_cast<int>(v), 0, 255));
                        }
}

// ---- The land object ----

CLand::CLand()
    : m_OverviewGround(size_t(LAND_CELLS) * LAND_CELLS, OVERVIEW_KEY),
      m_OverviewStructures(size_t(LAND_CELLS) * LAND_CELLS, OVERVIEW_KEY),
      m_OverviewRailways(size_t(LAND_CELLS) * LAND_CELLS, OVERVIEW_KEY)
{
    m_Clouds.LoadImages();
}

CLand::~CLand()
{
    // Release empties the cloud list but leaves the cloud images loaded; they are given up only
    // here.
    Release();
    m_Clouds.ReleaseImages();
}

void CLand::LoadTextures()
{
    m_History.Reset(LAND_EDIT_HISTORY);
    m_iEditCellX = m_iEditCellY = -1;
    BuildTerrainShadeTables(m_Shading, -60.0f, -60.0f, -60.0f);
    // Drops the reference held from an earlier call before the pointer is overwritten.
    ReleaseLandTexture();
    if (g_pTimeOfDayPalette) {
        m_pLandTexture = g_pTimeOfDayPalette->RegisterTexture(LAND_TEXTURE_FILE, LAND_TEXTURE_GROUP, &m_LandInfo);
        // The palette keeps its own reference for recolouring.
        if (m_pLandTexture)
            m_pLandTexture->AddRef();
    }
    // Without a device no texture is made and the three colour layers are not painted either,
    // since BuildOverviewMap stops before UpdateLandRegion.
    BuildOverviewMap(g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr);
    m_Dirty.Reset();
}

BOOL CLand::BuildOverviewMap(IDirect3DDevice9* device)
{
    // The blends come first: station tracks are painted in them and the
    // railway pass tells them by their colour.
    ComputeStationBlends();
    if (!CreateOverviewTexture(device))
        return FALSE;
    UpdateLandRegion(0, 0, LAND_CELLS, this, LAND_CELLS, OVERVIEW_GROUND | OVERVIEW_STRUCTURES | OVERVIEW_RAILWAYS);
    return TRUE;
}

BOOL CLand::CreateOverviewTexture(IDirect3DDevice9* device)
{
    // The old texture goes first, so after any failure the pointer is null and not stale.
    ReleaseOverviewTexture();
    if (!device)
        return FALSE;
    IDirect3DTexture9* tex = nullptr;
    if (FAILED(device->CreateTexture(LAND_CELLS, LAND_CELLS, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr)) ||
        !tex)
        return FALSE;
    m_pOverviewTexture = tex;
    return TRUE;
}

void CLand::ComputeStationBlends()
{
    const OverviewColours& c = g_OverviewColours;
    const uint32_t stations[4] = {c.countryStation, c.cityStation, c.undergroundStation, c.yardStation};
    for (int i = 0; i < 4; ++i) {
        // Alpha is fixed at full and the loop blends the three colour bytes separately. A rail
        // byte of 100 and a station byte of 200 give 140; fractions are cut off.
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const float rail = float((c.rail >> shift) & 0xFF);
            const float station = float((stations[i] >> shift) & 0xFF);
            out |= uint32_t(static_cast<int>(rail + (station - rail) * 0.4f)) << shift;
        }
        m_StationBlend[i] = out;
    }
}

void CLand::ReleaseLandTexture()
{
    if (m_pLandTexture) {
        m_pLandTexture->Release();
        m_pLandTexture = nullptr;
    }
}

void CLand::ReleaseOverviewTexture()
{
    if (m_pOverviewTexture) {
        m_pOverviewTexture->Release();
        m_pOverviewTexture = nullptr;
    }
}

void CLand::Release()
{
    m_Clouds.Clear();
    ReleaseLandTexture();
    // Must come before the clear: the vector holds bare pointers, and emptying it first would lose
    // the references still to be released.
    ReleaseLandTileTextures();
    m_TileTextures.clear();
    m_TileLoaded.clear();
    ReleaseOverviewTexture();
}

void CLand::WriteLandSection(std::vector<uint8_t>& out) const
{
    // Cells first, then heights, the order in which LoadLandSection takes the image apart.
    out.assign(m_Grid.m_Cells.begin(), m_Grid.m_Cells.end());
    out.insert(out.end(), m_Grid.m_Heights.begin(), m_Grid.m_Heights.end());
}

BOOL CLand::LoadLandSection(const uint8_t* data, size_t size)
{
    if (!data || size != LAND_SECTION_SIZE)
        return FALSE;
    // Every height is checked before anything is copied, which is what keeps the land unchanged on
    // a refusal.
    const uint8_t* heights = data + LAND_CELLS_SIZE;
    for (size_t i = 0; i < LAND_HEIGHTS_SIZE; ++i)
        if (heights[i] > LAND_MAX_CORNER_HEIGHT)
            return FALSE;
    std::memcpy(m_Grid.m_Cells.data(), data, LAND_CELLS_SIZE);
    std::memcpy(m_Grid.m_Heights.data(), heights, LAND_HEIGHTS_SIZE);
    // The heights decide: kind, level, shape and tile are computed afresh over the copied cells,
    // and saved edit marks are cleared.
    m_Grid.DeriveAllCells();
    // Undo entries hold heights of the land just replaced and would put wrong values into the new
    // one.
    m_History.Reset(LAND_EDIT_HISTORY);
    return TRUE;
}

// The array keeps the only reference taken here. A caller gets the pointer without an AddRef and
// must not release it.
IDirect3DTexture9* CLand::LoadTerrainTextures(int tile)
{
    const int count = m_Grid.CoastlineCount();
    if (count <= 0 || tile < 0 || tile >= count)
        return nullptr;
    if (m_TileTextures.size() != size_t(count)) {
        m_TileTextures.assign(size_t(count), nullptr);
        m_TileLoaded.assign(size_t(count), false);
    }
    if (!m_TileTextures[size_t(tile)] && !m_TileLoaded[size_t(tile)]) {
        m_TileLoaded[size_t(tile)] = true;  // a tile that fails is not retried every frame
        char path[64];
        // Tile 7 becomes Graphics\land\T0007.tga.
        std::snprintf(path, sizeof path, LAND_TILE_FORMAT, tile);
        IDirect3DTexture9* tex = nullptr;
        if (SUCCEEDED(LoadTextureDefault(path, &tex, nullptr, nullptr)))
            m_TileTextures[size_t(tile)] = tex;
    }
    return m_TileTextures[size_t(tile)];
}

void CLand::ReleaseLandTileTextures()
{
    for (auto& tex : m_TileTextures)
        if (tex) {
            tex->Release();
            tex = nullptr;
        }
    // Clearing the flags also lets tiles that failed before be tried once more.
    std::fill(m_TileLoaded.begin(), m_TileLoaded.end(), false);
}

int CLand::GetLandCellTopLevel(int index) const
{
    if (index < 0 || index >= LAND_CELLS * LAND_CELLS)
        return 0;
    const BYTE* cell = m_Grid.CellAt(index);
    const int x = index % LAND_CELLS, y = index / LAND_CELLS;
    static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The stored corner number follows the numbering of ComputeLandCellShape, and kCorner must
    // list its offsets in that same order. The mask keeps the index within the table.
    const int c = cell[LC_HIGHEST] & 3;
    // Rounds up to whole levels, unlike LC_LEVEL, which rounds the lowest corner down: a highest
    // corner of 9 answers 3.
    return (m_Grid.Height(x + kCorner[c][0], y + kCorner[c][1]) + 3) / 4;
}

int CLand::GetLandCellMeanHeight(int rotation, int x, int y) const
{
    int mx = x, my = y;
    g_RotateMapCoord[rotation & 3](x, y, &mx, &my);
    // The bounds are tested on the turned coordinates. The + 1 reads below stay inside because
    // there is one more corner than cells each way.
    if (mx < 0 || my < 0 || mx >= LAND_CELLS || my >= LAND_CELLS)
        return 0;
    const int sum = m_Grid.Height(mx, my) + m_Grid.Height(mx + 1, my) + m_Grid.Height(mx + 1, my + 1) +
                    m_Grid.Height(mx, my + 1);
    // The mean is in quarter levels and rounded down, so corners 8, 8, 8, 11 give 8.
    return sum / 4;
}

int CLand::IsLandAboveLevel(int rotation, int x, int y, int level) const
{
    // The mean must lie at least three quarter levels above the level's base: for level 2, a mean
    // of 11 answers 1 and a mean of 10 answers 0.
    return GetLandCellMeanHeight(rotation, x, y) - 4 * level >= 3 ? 1 : 0;
}

namespace {

// Shared lookup of the readers below. It answers null for a missing grid or a position off the
// map, and each reader turns that into its own default.
const BYTE* RotatedLandCell(int rotation, int x, int y, const CLandGrid* grid)
{
    if (!grid)
        return nullptr;
    int mx = x, my = y;
    g_RotateMapCoord[rotation & 3](x, y, &mx, &my);
    if (mx < 0 || my < 0 || mx >= LAND_CELLS || my >= LAND_CELLS)
        return nullptr;
    return grid->Cell(mx, my);
}

}  // namespace

int GetLandCellHeight(int rotation, int x, int y, const CLand* land)
{
    const BYTE* cell = RotatedLandCell(rotation, x, y, land ? &land->m_Grid : nullptr);
    // Off the map or without land the answer is 0, which cannot be told apart from real ground at
    // level 0.
    return cell ? cell[LC_LEVEL] : 0;
}

int GetLandCellHeightMax(int rotation, int x, int y, int level, const CLand* land)
{
    const BYTE* cell = RotatedLandCell(rotation, x, y, land ? &land->m_Grid : nullptr);
    // The explicit int is needed because the arguments are an int and a BYTE, which std::max
    // cannot deduce to one type.
    return cell ? std::max<int>(level, cell[LC_LEVEL]) : level;
}

// The answer is a ground level and not a yes or no: 0 is a valid level of a marked cell, so
// callers must compare with -1.
int IsLandCellFlaggedAtView(int rotation, int x, int y, int x2, int y2, const CLand* land)
{
    const CLandGrid* grid = land ? &land->m_Grid : nullptr;
    const BYTE* cell = RotatedLandCell(rotation, x, y, grid);
    if (!cell || !cell[LC_EDIT_MARK])
        return -1;
    const BYTE* second = RotatedLandCell(rotation, x2, y2, grid);
    return second ? second[LC_LEVEL] : -1;
}

int GetMapCellAttr(int rotation, int x, int y, const CLandGrid* grid)
{
    const BYTE* cell = RotatedLandCell(rotation, x, y, grid);
    // Also 1 for level ground between two whole levels, as ComputeLandCellShape sets it.
    return cell ? cell[LC_SLOPED] : 0;
}

int IsMapCellMarked(int rotation, int x, int y, const CLandGrid* grid)
{
    const BYTE* cell = RotatedLandCell(rotation, x, y, grid);
    // The mask covers the water and shore bits, so this answers 1 for a cell with any corner below
    // 8. It does not look at the edit mark in LC_EDIT_MARK.
    return cell && (cell[LC_KIND] & 3) ? 1 : 0;
}
