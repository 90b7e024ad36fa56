// The ambient manager: the objects of the seven kinds, the active list, the
// step quanta, the overlay and cell drawing, the star sparkles, the ambient
// cell grid and the save section.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "graphics/d3d_device.h"
#include "graphics/texture_cache.h"
#include "mapview/ambient_kinds.h"
#include "mapview/ambient_objects.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "platform/system/localheap.h"
#include "world/cell_map.h"
#include "world/land.h"
#include "world/piece_type_table.h"

namespace {

constexpr size_t kGridCells = size_t(AMBIENT_GRID_LAYERS) * AMBIENT_GRID_SIZE * AMBIENT_GRID_SIZE;
// Allocation, clearing and freeing of the grid must all pass this same size.
constexpr size_t kGridBytes = kGridCells * sizeof(AmbientGridCell);
constexpr size_t kMarkCells = size_t(AMBIENT_GRID_SIZE) * AMBIENT_GRID_SIZE;
constexpr float kDegrees = 0.017453292f;

// The one range test for grid indexes. GridCell relies on it to turn coordinates outside the grid
// into null.
bool InGrid(int layer, int y, int x)
{
    return layer >= 0 && layer < AMBIENT_GRID_LAYERS && x >= 0 && x < AMBIENT_GRID_SIZE && y >= 0 &&
           y < AMBIENT_GRID_SIZE;
}

// A water cell's coastline piece shows a coast when one of its corners is
// dry; the piece of open water (all four corners wet) is no coast.
bool ShowsCoast(const BYTE* land) { return CLandGrid::CellTile(land) != LAND_NO_TILE && land[LC_COAST_P1] < 4; }

// The field order is fixed by the vertex format set in DrawEffects: transformed position with rhw,
// then diffuse colour, then one texture pair. Direct3D reads the bytes in that order, so the two
// must change together.
struct StarVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// Stage 0 modulates the picture by the vertex colour, alpha included.
void SetBillboardStages(IDirect3DDevice9* dev)
{
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Disabling stage 1 ends the texture cascade, so settings left there by other drawing do not
    // affect the billboards.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

}  // namespace

// ---- Life cycle ----

CAmbientManager::CAmbientManager()
{
    // The manager also works without a device: stepping and the grid go on, while drawing returns
    // early.
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    m_Active.clear();
    for (auto& list : m_Kinds)
        list.clear();
    m_Airports.clear();
    m_Effects.clear();
    CAmbientManager::CreateObjects();
    if (m_pDevice)
        LoadTextureDefault(AMBIENT_STAR_TEXTURE, &m_pStarTexture, nullptr, nullptr);
}

CAmbientManager::~CAmbientManager() { CAmbientManager::DestroyObjects(); }

// Builds the grid, the marks and one object per kind. The objects are appended to m_Kinds, so
// DestroyObjects must run before this is called a second time.
void CAmbientManager::CreateObjects()
{
    PlatformFreeZeroPages(m_pGrid, kGridBytes);
    // The pages start zeroed, which is the state of a free cell. If the allocation fails m_pGrid
    // stays null, and the grid methods test for that.
    m_pGrid = static_cast<AmbientGridCell*>(PlatformAllocZeroPages(kGridBytes));
    m_pMarks.reset(new (std::nothrow) uint16_t[kMarkCells]());
    m_Active.reserve(8);
    m_Effects.reserve(AMBIENT_MAX_EFFECTS);
    // A kind whose object cannot be created keeps an empty list, which is why the other methods
    // test for empty before using entry 0.
    for (int kind = 0; kind < AMBIENT_KIND_COUNT; ++kind)
        if (CAmbientObject* object = CreateAmbientObject(kind, this))
            m_Kinds[kind].push_back(object);
    m_uAccumulator = 0;
    m_iNextId = 0;
    m_Airports.clear();
    m_iNextAirportId = 0;
    m_iCurrentAirportId = 0;
    m_Effects.clear();
    std::fill(std::begin(m_MonthWords), std::end(m_MonthWords), int16_t(0));
    // Gives a day from 1 to 25.
    m_iAppearanceDay = int16_t(Rand() % 25 + 1);
}

// m_Kinds owns the objects and m_Active only borrows them, so the active list is emptied before
// anything is deleted. The grid pointer is nulled even earlier, so GridCell answers null to an
// object that asks during its destruction.
void CAmbientManager::DestroyObjects()
{
    PlatformFreeZeroPages(m_pGrid, kGridBytes);
    m_pGrid = nullptr;
    m_pMarks.reset();
    m_Active.clear();
    for (auto& list : m_Kinds) {
        for (CAmbientObject* object : list)
            delete object;
        list.clear();
    }
    if (m_pStarTexture)
        m_pStarTexture->Release();
    m_pStarTexture = nullptr;
    m_Effects.clear();
    m_Airports.clear();
}

// ---- Stepping ----

void CAmbientManager::Update(uint32_t elapsed)
{
    m_uAccumulator += elapsed;
    int steps = 0;
    // Time below one quantum is kept for the next call. An elapsed time of 0 still goes on to
    // update the objects with 0 steps.
    if (m_uAccumulator < AMBIENT_STEP_MS) {
        if (elapsed != 0)
            return;
    } else {
        // Both the remainder and the steps above the cap are dropped when the accumulator is
        // cleared. Two and a half quanta give two steps, if the cap allows them, and the half is
        // lost, so a long pause is not caught up.
        steps = int(std::min<uint32_t>(m_uAccumulator / AMBIENT_STEP_MS, AMBIENT_MAX_STEPS));
        m_uAccumulator = 0;
    }
    for (size_t i = 0; i < m_Active.size();) {
        CAmbientObject* object = m_Active[i];
        // An object that returns 0 may already have taken itself off the list, and its successor
        // then sits at index i. Comparing the pointer avoids erasing that successor, and not
        // advancing i avoids skipping it.
        if (object->Update(steps))
            ++i;
        else if (i < m_Active.size() && m_Active[i] == object)
            m_Active.erase(m_Active.begin() + std::ptrdiff_t(i));  // an idle object left in the list
    }
    // The stars age and turn only when at least one step has passed.
    if (steps <= 0)
        return;
    for (size_t i = 0; i < m_Effects.size();) {
        AmbientEffect& e = m_Effects[i];
        // Stars with an odd sequence turn backwards. The turn is made once per update, while the
        // life drops by the number of steps.
        e.angle = int16_t((e.sequence & 1) ? e.angle - e.spin : e.angle + e.spin);
        e.life = int16_t(e.life - steps);
        if (e.life <= 0)
            m_Effects.erase(m_Effects.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

// ---- Drawing ----

void CAmbientManager::DrawAll()
{
    if (!m_pDevice || !g_MapView)
        return;
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetBillboardStages(m_pDevice);
    const int rotation = g_MapView->m_iRotation & 3;
    const float zoom = g_MapView->m_fZoom;
    // The stars are drawn first, so the objects appear on top of them. Objects whose overlay flag
    // is not 1, such as the whale, are left to DrawCellObjects.
    DrawEffects(rotation, zoom);
    for (CAmbientObject* object : m_Active)
        if (object->m_bOverlay == 1)
            object->Draw(rotation, zoom);
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

// Draws the objects linked into one grid cell by walking its node list. Unlike DrawAll it does not
// switch alpha blending, so the caller's blend state applies.
void CAmbientManager::DrawCellObjects(int layer, int y, int x, float sx, float sy, float zoom)
{
    AmbientGridCell* cell = GridCell(layer, y, x);
    if (!cell || !cell->first || !m_pDevice)
        return;
    SetBillboardStages(m_pDevice);
    for (const AmbientGridNode* node = cell->first; node; node = node->next)
        if (node->owner)
            node->owner->DrawInCell(node, sx, sy, zoom);
}

void CAmbientManager::DrawEffects(int rotation, float zoom)
{
    if (m_Effects.empty() || !m_pStarTexture || !m_pDevice || !g_MapView)
        return;
    // The blend factors are saved because DrawAll draws the overlay objects right afterwards, and
    // they would otherwise inherit the ones set for the stars.
    DWORD src = 0, dest = 0;
    m_pDevice->GetRenderState(D3DRS_SRCBLEND, &src);
    m_pDevice->GetRenderState(D3DRS_DESTBLEND, &dest);
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    m_pDevice->SetTexture(0, m_pStarTexture);
    for (const AmbientEffect& e : m_Effects) {
        // An effect holds a position for each of the four view rotations, so a star stays in place
        // on the map when the view turns.
        const float x = e.screen[rotation][0], y = e.screen[rotation][1];
        bool visible = false;
        // The two low bits of i pick the signs of the offset: i = 2 tests the box at x - 32, y +
        // 32. One visible box is enough to draw the star.
        for (int i = 0; i < 4 && !visible; ++i)
            visible = g_MapView->IsPageBoxVisible(int(x + ((i & 1) ? 32.0f : -32.0f)),
                                                  int(y + ((i & 2) ? 32.0f : -32.0f)), 64, 45) != 0;
        if (!visible)
            continue;
        // The star grows as it ages: size 0 when new, equal to the zoom at half its life, and
        // close to twice the zoom at the end. At half life and zoom 1 the half side is therefore
        // 32 pixels.
        const float k = zoom * 2.0f * (1.0f - float(e.life) / float(AMBIENT_EFFECT_LIFE));
        float cx = 0.0f, cy = 0.0f;
        g_MapView->PageToScreen(x, y, &cx, &cy);
        const float half = 32.0f * k, a = float(e.angle) * kDegrees;
        const float c = std::cos(a), s = std::sin(a);
        const uint8_t* rgb = g_AmbientStarColours[std::clamp<int>(e.colour, 0, 6)];
        const D3DCOLOR colour = D3DCOLOR_ARGB(255, rgb[0], rgb[1], rgb[2]);
        // Each row is x, y, u, v. The order top left, top right, bottom left, bottom right lets a
        // strip of two triangles cover the square.
        const float corner[4][4] = {{-half, -half, 0, 0}, {half, -half, 1, 0}, {-half, half, 0, 1}, {half, half, 1, 1}};
        StarVertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {cx + corner[i][0] * c - corner[i][1] * s - 0.5f, cy + corner[i][0] * s + corner[i][1] * c - 0.5f,
                    1.0f, 1.0f, colour, corner[i][2], corner[i][3]};
        m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(StarVertex));
    }
    m_pDevice->SetRenderState(D3DRS_SRCBLEND, src);
    m_pDevice->SetRenderState(D3DRS_DESTBLEND, dest);
}

void CAmbientManager::AddEffect(const float screen[4][2])
{
    // A full list drops the new star and keeps the older ones.
    if (m_Effects.size() >= size_t(AMBIENT_MAX_EFFECTS))
        return;
    AmbientEffect e{};
    std::memcpy(e.screen, screen, sizeof e.screen);
    // The list length serves as the sequence number, and its parity decides the turning direction
    // in Update. It is not a unique id, since the length shrinks when stars expire.
    e.sequence = int16_t(m_Effects.size());
    e.life = AMBIENT_EFFECT_LIFE;
    e.colour = int16_t(Rand() % 7);
    e.angle = int16_t(Rand() % 361);
    e.spin = int16_t(Rand() % 5 + 4);
    m_Effects.push_back(e);
}

void CAmbientManager::ClearEffects() { m_Effects.clear(); }

// ---- Lists ----

int CAmbientManager::StartObject(const AmbientPath& path, int kind)
{
    // The whale is numbered after the seagull, so it cannot be started through this method.
    if (kind < 0 || kind > AMBIENT_SEAGULL)
        return 0;
    // Each kind has a single object, so a running one must be stopped before FindIdleObject can
    // return it. A start that fails after this point leaves the kind stopped.
    StopKind(kind);
    CAmbientObject* object = FindIdleObject(kind);
    if (!object)
        return 0;
    int started = 0;
    if (kind == AMBIENT_SANTA) {
        // For Santa the caller's path is not flown: the planner clears this copy and fills in a
        // station tour.
        AmbientPath planned = path;
        if (!PlanAmbientRoute(planned, AMBIENT_SANTA, -1))
            return 0;
        // The next id is only lent here. AddToActiveList advances it, so a failed start uses up no
        // id.
        started = object->Start(m_iNextId, planned, 2);
    } else {
        started = object->Start(m_iNextId, path, 2);
    }
    if (!started)
        return 0;
    AddToActiveList(object);
    return 1;
}

void CAmbientManager::StopKind(int kind)
{
    if (kind < 0 || kind >= AMBIENT_KIND_COUNT || m_Kinds[kind].empty())
        return;
    if (m_Kinds[kind][0]->m_iState != AMBIENT_IDLE)
        m_Kinds[kind][0]->Stop();
    // Santa's stars go with him, even when he was already idle.
    if (kind == AMBIENT_SANTA)
        ClearEffects();
}

int CAmbientManager::IsKindActive(int kind) const
{
    return (kind >= 0 && kind < AMBIENT_KIND_COUNT && !m_Kinds[kind].empty() &&
            m_Kinds[kind][0]->m_iState != AMBIENT_IDLE)
               ? 1
               : 0;
}

int CAmbientManager::FollowKind(int kind)
{
    if (!IsKindActive(kind))
        return 0;
    CAmbientObject* object = m_Kinds[kind][0];
    // Follow flags on other objects are left set; ClearFollowFlags removes them.
    object->m_bFollow = 1;
    object->SetViewRotation(g_MapView ? g_MapView->m_iRotation & 3 : 0);
    return 1;
}

void CAmbientManager::ClearFollowFlags()
{
    for (CAmbientObject* object : m_Active)
        object->m_bFollow = 0;
}

CAmbientObject* CAmbientManager::GetActiveObject(int index) const
{
    return index >= 0 && size_t(index) < m_Active.size() ? m_Active[size_t(index)] : nullptr;
}

CAmbientObject* CAmbientManager::FindIdleObject(int kind) const
{
    if (kind < 0 || kind >= AMBIENT_KIND_COUNT)
        return nullptr;
    for (CAmbientObject* object : m_Kinds[kind])
        if (object->m_iState == AMBIENT_IDLE)
            return object;
    return nullptr;
}

void CAmbientManager::AddToActiveList(CAmbientObject* object)
{
    auto at = m_Active.end();
    // The list order is the drawing order, lowest level first, and a jet goes last, on top of the
    // rest. A new object goes before the first one of equal or higher level: with 10, 12 and 14
    // listed, a new 12 lands between 10 and the old 12.
    if (object->m_iKind != AMBIENT_JET)
        at = std::find_if(m_Active.begin(), m_Active.end(),
                          [&](const CAmbientObject* o) { return o->m_iLevel >= object->m_iLevel; });
    m_Active.insert(at, object);
    ++m_iNextId;
}

void CAmbientManager::RemoveFromActiveList(CAmbientObject* object)
{
    auto it = std::find(m_Active.begin(), m_Active.end(), object);
    if (it != m_Active.end())
        m_Active.erase(it);
}

void CAmbientManager::MoveInActiveList(CAmbientObject* object, int toFront)
{
    auto it = std::find(m_Active.begin(), m_Active.end(), object);
    if (it == m_Active.end())
        return;
    m_Active.erase(it);
    // The erase has invalidated the iterator, so the position is taken afresh from the list. The
    // front is drawn first, beneath the others.
    m_Active.insert(toFront ? m_Active.begin() : m_Active.end(), object);
}

int CAmbientManager::PickObjectAt(int x, int y)
{
    const AmbientServices& services = GetAmbientServices();
    if (services.clearShipFollow)
        services.clearShipFollow();
    // Earlier follow flags go before the search, so a click that hits nothing also ends the
    // following. The first hit in list order wins, and ships are tried only when no ambient object
    // is hit.
    ClearFollowFlags();
    for (CAmbientObject* object : m_Active)
        if (object->HitTest(x, y)) {
            object->m_bFollow = 1;
            return 1;
        }
    return services.pickShip ? services.pickShip(x, y) : 0;
}

void CAmbientManager::SetViewRotationAll(int rotation)
{
    for (CAmbientObject* object : m_Active)
        object->SetViewRotation(rotation);
}

void CAmbientManager::StopAllActive()
{
    // Stop may take the object off the list itself. The front is erased only if it is still the
    // same object, so every pass shortens the list and the loop ends.
    while (!m_Active.empty()) {
        CAmbientObject* object = m_Active.front();
        object->Stop();
        if (!m_Active.empty() && m_Active.front() == object)
            m_Active.erase(m_Active.begin());
    }
}

// ---- The grid ----

AmbientGridCell* CAmbientManager::GridCell(int layer, int y, int x) const
{
    if (!m_pGrid || !InGrid(layer, y, x))
        return nullptr;
    // Cells are stored by layer, then row, then column, so neighbours in x lie side by side.
    return &m_pGrid[(size_t(layer) * AMBIENT_GRID_SIZE + size_t(y)) * AMBIENT_GRID_SIZE + size_t(x)];
}

// For callers about to change a cell: it also stamps the coordinates, which a zeroed page does not
// hold yet. Code that only reads should use GridCell, which leaves the page untouched.
AmbientGridCell* CAmbientManager::WrittenCell(int layer, int y, int x)
{
    AmbientGridCell* cell = GridCell(layer, y, x);
    if (cell) {
        cell->x = int16_t(x);
        cell->y = int16_t(y);
        cell->layer = int16_t(layer);
    }
    return cell;
}

int CAmbientManager::IsCellFree(int layer, int y, int x) const
{
    const AmbientGridCell* cell = GridCell(layer, y, x);
    // A place outside the grid, or any place when there is no grid, counts as not free.
    return cell && cell->flags == 0 ? 1 : 0;
}

int CAmbientManager::GetCellObjectCount(int layer, int y, int x) const
{
    const AmbientGridCell* cell = GridCell(layer, y, x);
    return cell ? cell->count : 0;
}

// Sets or clears the object flag over the layers a piece occupies, from its own layer upwards. The
// height is read from the cell map, so the piece must still be there when its flag is cleared; an
// empty cell returns early and changes nothing.
void CAmbientManager::MarkHeightSpan(int x, int layer, int y, uint8_t set)
{
    if (!g_pCellMap || !g_pCellMap->m_pCells || !InGrid(layer, y, x))
        return;
    const BYTE* cell = g_pCellMap->Cell(layer, x, y);
    if (cell[0] == CELL_EMPTY)
        return;
    int height = 1;
    if (g_PieceTypeTable)
        height = GetPieceHeightClass(g_PieceTypeTable, ResolveCellType(layer, x, y, g_pCellMap),
                                     ResolveCellSubtype(layer, x, y, g_pCellMap));
    // A piece of height 3 on layer 2 covers layers 2, 3 and 4, cut off at the top of the grid. The
    // cell is used without a null test, so callers must have checked m_pGrid.
    for (int j = 0; j < height && layer + j < AMBIENT_GRID_LAYERS; ++j) {
        AmbientGridCell* g = WrittenCell(layer + j, y, x);
        g->flags = set ? uint8_t(g->flags | AMBIENT_CELL_OBJECT) : uint8_t(g->flags & ~AMBIENT_CELL_OBJECT);
    }
}

void CAmbientManager::MarkCellObstacle(int x, int layer, int y)
{
    if (!m_pGrid || !g_pCellMap || !g_pCellMap->m_pCells || !InGrid(layer, y, x))
        return;
    MarkHeightSpan(x, layer, y, 1);
    const BYTE* cell = g_pCellMap->Cell(layer, x, y);
    // Only an airport cell whose second byte is 0 registers the airport; its other cells just
    // become obstacles.
    if (cell[0] == CELL_AIRPORT && cell[1] == 0)
        AddAirport(x, y, layer, cell[2]);
}

// Must run before the piece is taken out of the cell map, because both the height span and the
// airport test read it from there.
void CAmbientManager::UnmarkCellObstacle(int x, int layer, int y)
{
    if (!m_pGrid || !g_pCellMap || !g_pCellMap->m_pCells || !InGrid(layer, y, x))
        return;
    MarkHeightSpan(x, layer, y, 0);
    const BYTE* cell = g_pCellMap->Cell(layer, x, y);
    if (cell[0] == CELL_AIRPORT && cell[1] == 0)
        RemoveAirport(x, y, layer);
}

void CAmbientManager::MarkShoreBlock(int layer, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (AmbientGridCell* cell = WrittenCell(layer, std::clamp(y + dy, 0, 255), std::clamp(x + dx, 0, 255)))
                cell->flags |= AMBIENT_CELL_SHORE;
}

// Adds the terrain flags of one cell and never clears any, so old flags have to be removed first.
// The caller must have checked that the grid exists and that the cell lies inside it.
void CAmbientManager::ApplyTerrainRule(int x, int y, int layer)
{
    if (!g_Land)
        return;
    const CLandGrid& grid = g_Land->m_Grid;
    if (grid.m_Cells.empty() || grid.m_Heights.empty())
        return;
    const BYTE* land = grid.Cell(x, y);
    const int highest = std::max({grid.Height(x, y), grid.Height(x + 1, y), grid.Height(x + 1, y + 1),
                                  grid.Height(x, y + 1)});
    // Only the cells that take a flag are written: the layers above the
    // ground stay unbacked.
    if (layer == 0) {
        // On the ground layer dry land is solid. Water becomes shore, together with its
        // neighbours, when it shows a coast or has a corner at height 3 or more; other water gets
        // no flag.
        if (!(land[LC_KIND] & LAND_KIND_WATER)) {
            WrittenCell(layer, y, x)->flags |= AMBIENT_CELL_SOLID;
        } else if (ShowsCoast(land) || highest >= 3) {
            WrittenCell(layer, y, x)->flags |= AMBIENT_CELL_SHORE;
            MarkShoreBlock(0, x, y);
        }
    } else if (layer < (highest + 3) / 4) {
        // The division rounds up, with four height units to a layer. A highest corner of 5 gives
        // 2, so layer 1 is solid and layer 2 is free; a corner of 4 gives 1 and marks nothing
        // above the ground.
        WrittenCell(layer, y, x)->flags |= AMBIENT_CELL_SOLID;
    }
}

void CAmbientManager::UpdateTerrainFlags(int x, int y, int width, int height)
{
    if (!m_pGrid)
        return;
    // The rectangle is clipped to the grid, so it may reach past any edge of the map.
    for (int row = std::max(y, 0); row < y + height && row < AMBIENT_GRID_SIZE; ++row)
        for (int col = std::max(x, 0); col < x + width && col < AMBIENT_GRID_SIZE; ++col)
            for (int layer = 0; layer < AMBIENT_GRID_LAYERS; ++layer) {
                // A cell already clear is left unwritten, its page untouched.
                AmbientGridCell* cell = GridCell(layer, row, col);
                if (cell->flags & ~0xF2)
                    cell->flags &= 0xF2;
                ApplyTerrainRule(col, row, layer);
            }
}

// Rebuilds the flags from the cell map and the land. The list of airports is left alone, since
// pieces are marked through MarkHeightSpan and not through MarkCellObstacle.
void CAmbientManager::RebuildGrid()
{
    if (!m_pGrid)
        return;
    for (auto& list : m_Kinds)
        for (CAmbientObject* object : list)
            if (object->m_iNodeCount > 0)
                object->Stop();
    PlatformClearZeroPages(m_pGrid, kGridBytes);
    const bool cells = g_pCellMap && g_pCellMap->m_pCells;
    for (int y = 0; y < AMBIENT_GRID_SIZE; ++y)
        for (int x = 0; x < AMBIENT_GRID_SIZE; ++x)
            for (int layer = 0; layer < AMBIENT_GRID_LAYERS; ++layer) {
                if (cells && g_pCellMap->Cell(layer, x, y)[0] != CELL_EMPTY)
                    MarkHeightSpan(x, layer, y, 1);
                ApplyTerrainRule(x, y, layer);
            }
}

// ---- Save section ----

BOOL CAmbientManager::GetSaveSize(uint64_t* size) const
{
    // Counts the header, the airports and the active objects; idle objects are not saved.
    // WriteSaveHeader must write exactly these parts.
    uint64_t total = AMBIENT_SAVE_HEADER + uint64_t(AMBIENT_AIRPORT_BYTES) * m_Airports.size();
    for (const CAmbientObject* object : m_Active)
        total += object->GetSaveSize();
    *size = total;
    return TRUE;
}

// Writes the whole section: header, then airports, then active objects in list order. The size
// must match exactly: a smaller one is refused before anything is written, a larger one returns
// FALSE after the writing.
BOOL CAmbientManager::WriteSaveHeader(BYTE* record, uint64_t size) const
{
    uint64_t expected = 0;
    GetSaveSize(&expected);
    if (!record || size < expected)
        return FALSE;
    std::memset(record, 0, AMBIENT_SAVE_HEADER);
    StoreLE<int32_t>(record, 0, AMBIENT_SAVE_VERSION);
    StoreLE<int32_t>(record, 4, int32_t(uint32_t(expected)));
    StoreLE<int32_t>(record, 8, int32_t(m_Active.size()));
    StoreLE<int32_t>(record, 12, int32_t(m_Airports.size()));
    StoreLE<int32_t>(record, 16, m_iNextId);
    StoreLE<int32_t>(record, 20, m_iNextAirportId);
    StoreLE<int32_t>(record, 24, m_iCurrentAirportId);
    StoreLE<int32_t>(record, 28, int32_t(m_iAppearanceDay));
    for (int m = 0; m < 12; ++m)
        StoreLE<int16_t>(record, 32 + 2 * size_t(m), m_MonthWords[m]);
    uint64_t at = AMBIENT_SAVE_HEADER;
    for (const AmbientAirport& a : m_Airports) {
        // The padding is zeroed in a copy, so equal airports give equal bytes in the save and the
        // live record stays untouched.
        AmbientAirport copy = a;
        copy.pad0 = 0;
        copy.pad1[0] = copy.pad1[1] = 0;
        std::memcpy(record + at, &copy, AMBIENT_AIRPORT_BYTES);
        at += AMBIENT_AIRPORT_BYTES;
    }
    for (const CAmbientObject* object : m_Active)
        at += object->WriteSave(record + at);
    return at == size ? TRUE : FALSE;
}

BOOL CAmbientManager::LoadState(const BYTE* record, uint64_t size)
{
    // The whole record is examined before anything changes: a malformed
    // one is refused with the running state left as it was.
    int32_t objects = 0, airports = 0;
    bool restore = false;
    // Another version number is not an error: it skips the checks, and the section then resets the
    // state just as an empty one does.
    if (record && size >= 4 && LoadLE<int32_t>(record, 0) == AMBIENT_SAVE_VERSION) {
        if (size < AMBIENT_SAVE_HEADER || size > 0x7FFFFFFFu)
            return FALSE;
        objects = LoadLE<int32_t>(record, 8);
        airports = LoadLE<int32_t>(record, 12);
        // There can be no more objects than kinds. The airport count is compared by division, so a
        // huge count is refused without multiplying, and the offset worked out from it stays
        // within the record.
        if (objects < 0 || objects > AMBIENT_KIND_COUNT || airports < 0 ||
            uint64_t(airports) > (size - AMBIENT_SAVE_HEADER) / AMBIENT_AIRPORT_BYTES)
            return FALSE;
        uint64_t at = AMBIENT_SAVE_HEADER + uint64_t(airports) * AMBIENT_AIRPORT_BYTES;
        bool seen[AMBIENT_KIND_COUNT] = {};
        for (int32_t i = 0; i < objects; ++i) {
            if (size - at < AMBIENT_OBJECT_HEADER)
                return FALSE;
            const int32_t kind = LoadLE<int32_t>(record + at, 4);
            // A kind may occur once, and its object must exist. The restoring loop depends on
            // this, since it uses the result of FindIdleObject without a null test.
            if (kind < 0 || kind >= AMBIENT_KIND_COUNT || seen[kind] || m_Kinds[kind].empty())
                return FALSE;
            seen[kind] = true;
            const uint32_t used = AmbientRecordSize(record + at, uint32_t(size - at));
            if (used == 0)
                return FALSE;
            at += used;
        }
        // Bytes left over after the last object also make the record malformed.
        if (at != size)
            return FALSE;
        restore = true;
    } else if (record && size > 0 && size < 4) {
        // One to three bytes are too short to hold a version number and are refused, while a size
        // of 0 passes and resets the state.
        return FALSE;
    }

    // The rebuild stops the objects that hold grid nodes and StopAllActive stops the rest of the
    // active list, so the objects are idle when the restoring loop looks for them.
    RebuildGrid();
    StopAllActive();
    m_Airports.clear();
    m_iNextAirportId = 0;
    m_iCurrentAirportId = 0;
    std::fill(std::begin(m_MonthWords), std::end(m_MonthWords), int16_t(0));
    m_iAppearanceDay = int16_t(Rand() % 25 + 1);
    m_Effects.clear();
    if (!restore)
        return TRUE;  // an empty section or one of another version restores nothing

    m_iNextId = LoadLE<int32_t>(record, 16);
    m_iNextAirportId = LoadLE<int32_t>(record, 20);
    m_iCurrentAirportId = LoadLE<int32_t>(record, 24);
    m_iAppearanceDay = int16_t(LoadLE<int32_t>(record, 28));
    for (int m = 0; m < 12; ++m)
        m_MonthWords[m] = LoadLE<int16_t>(record, 32 + 2 * size_t(m));
    uint64_t at = AMBIENT_SAVE_HEADER;
    m_Airports.resize(size_t(airports));
    for (AmbientAirport& a : m_Airports) {
        std::memcpy(&a, record + at, AMBIENT_AIRPORT_BYTES);
        at += AMBIENT_AIRPORT_BYTES;
    }
    for (int32_t i = 0; i < objects; ++i) {
        CAmbientObject* object = FindIdleObject(LoadLE<int32_t>(record + at, 4));
        at += object->ReadSave(record + at, uint32_t(size - at));
        // Appended directly to keep the saved order. AddToActiveList would sort by level and
        // advance m_iNextId, which has just been restored.
        m_Active.push_back(object);
    }
    for (CAmbientObject* object : m_Active)
        if (object->m_iKind == AMBIENT_JET && object->m_iState >= 4 && object->m_iState <= 6) {
            MoveInActiveList(object, 1);
            // The break is required: the move erases from and inserts into the vector being
            // walked, which invalidates the loop's iterators. One jet is also all there can be.
            break;
        }
    return TRUE;
}
