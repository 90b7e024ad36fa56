/*
 * Moves a ship along a path of points in small steps, keeps its grid footprint and its picture,
 * and draws that picture as a screen quad. RunSteps hands each step to the derived class's
 * HandleState, and the state handlers here pass control on by changing m_iState: a finished turn
 * starts following, and an obstacle ahead while following blocks the ship. World position, cell,
 * four screen positions and four headings describe the same place, one screen entry per view
 * rotation, so the view can turn without a new path. A handler's 0 means the ship has been reset,
 * so the step loop stops there.
 */
#include "sim/map_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/positional_sound.h"
#include "graphics/d3d_device.h"
#include "graphics/model_texture_renderer.h"
#include "mapview/iso_view.h"
#include "mapview/map_view.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kTurnDone = 0.001f;
// Look-ahead of a straight segment in steps of progress.
constexpr float kLookAheadSteps = 240.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Linear or quadratic Bezier of three values.
float Curve(int n, float t, float a, float b, float c)
{
    // n counts the control points, so c is ignored for 2. With n = 3, t = 0.5 and values 0, 32, 32
    // the result is 0 + 16 + 8 = 24: the curve is pulled toward b without touching it.
    if (n == 2)
        return (1.0f - t) * a + t * b;
    return (1.0f - t) * (1.0f - t) * a + 2.0f * t * (1.0f - t) * b + t * t * c;
}

float PlanarDistance(const ShipPathPoint& a, const ShipPathPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The screen box of a ship picture: four 64 x 45 boxes around the point.
struct ShipScreenReach {
    int dx, dy;
};
constexpr ShipScreenReach kScreenReach[2] = {{95, 66}, {158, 111}};

}  // namespace

int CurrentShipRotation() { return g_IsoView ? (g_IsoView->GetRotation() & 3) : 0; }

// Heading 0 points toward decreasing screen y and grows toward increasing x. From (0, 0) to (4,
// -3) the arguments are 4 and 4/3 * 3 = 4, which gives a heading of pi/4.
float ShipScreenHeading(const float from[2], const float to[2])
{
    return std::atan2(to[0] - from[0], SHIP_ASPECT * from[1] - SHIP_ASPECT * to[1]);
}

bool TurnHeadings(float heading[4], const float target[4], float t)
{
    // Shifting the heading by a full turn makes the blend take the shorter way round. For heading
    // 3.0 and target -3.0 the difference is -6.0, so the heading becomes about -3.28 and only 0.28
    // is left to turn.
    for (int r = 0; r < 4; ++r) {
        if (target[r] - heading[r] > kPi)
            heading[r] += kTwoPi;
        else if (target[r] - heading[r] < -kPi)
            heading[r] -= kTwoPi;
        // The blend starts from the current heading, not from the one at the start of the turn, so
        // successive calls with a growing t compound and the turn gathers pace before it settles.
        heading[r] = (1.0f - t) * heading[r] + t * target[r];
    }
    return t == 1.0f || std::fabs(heading[0] - target[0]) <= kTurnDone;
}

CMapObject::CMapObject(CShipManager* manager) : m_pManager(manager)
{
    D3DXMatrixIdentity(&m_mWorld);
    CMapObject::ResetState();
}

CMapObject::~CMapObject() { CMapObject::Release(); }

// Keeps the variant, the home cell and the render targets, so a pooled ship can be used again
// without building a new texture.
void CMapObject::ResetState()
{
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    std::memset(m_vPos, 0, sizeof m_vPos);
    m_iKind = -1;
    m_iState = SHIP_IDLE;
    m_sCellX = m_sCellY = 0;
    m_iSerial = 0;
    m_vPath.clear();
    m_iPathIndex = 0;
    m_iTimer = 0;
    std::memset(m_afScreen, 0, sizeof m_afScreen);
    std::memset(m_afCellOffset, 0, sizeof m_afCellOffset);
    std::memset(m_afHeading, 0, sizeof m_afHeading);
    std::memset(m_afTargetHeading, 0, sizeof m_afTargetHeading);
    std::memset(m_vLookAhead, 0, sizeof m_vLookAhead);
    m_fT = 0.0f;
    m_fSpeed = 0.5f;
    // This wipes the nodes' list links without touching the grid, so the footprint must be
    // unlinked beforehand, as Deactivate does.
    for (MapObjectNode& node : m_aNodes)
        node = MapObjectNode{};
    m_iNodeCount = 0;
    m_bOutbound = 0;
    m_iSoundKey = SOUND_NO_KEY;
    m_bFollow = 0;
}

void CMapObject::Release()
{
    ReleaseRenderTargets();
    m_vPath.clear();
    // clear() alone keeps the vector's storage, which suits ResetState; here the memory is to be
    // given back as well.
    m_vPath.shrink_to_fit();
}

// The base refuses both orders with 0; a kind of ship that can carry them out overrides the
// method.
int CMapObject::ToPort(int, const ShipPortRecord&) { return 0; }
int CMapObject::Launch(int) { return 0; }

int CMapObject::StartOnPath(const std::vector<uint32_t>& cells, int serial)
{
    // Success must mean at least one point, because front() is read next. The path is replaced
    // before the navigability test, so a refusal there leaves the new points in m_vPath while the
    // state is unchanged.
    if (!BuildPathPoints(cells, m_vPath, nullptr))
        return 0;
    const ShipPathPoint& first = m_vPath.front();
    if (!m_pManager || !m_pManager->IsCellNavigable(first.cellX, first.cellY, m_iKind))
        return 0;
    // m_fT is not set here; the start relies on the 0 left by ResetState. The footprint is not
    // linked here either.
    m_iState = SHIP_FOLLOWING;
    m_vPos[0] = first.x;
    m_vPos[1] = first.z;
    m_vPos[2] = first.y;
    m_iPathIndex = 0;
    m_sCellX = first.cellX;
    m_sCellY = first.cellY;
    m_iSerial = serial;
    UpdateScreenFromPoint(first);
    return 1;
}

int CMapObject::Deactivate()
{
    if (m_iState != SHIP_IDLE) {
        // Both removals must come before ResetState, which clears the node count, the links and
        // the serial that identify this ship.
        UnlinkFootprint();
        if (m_pManager)
            m_pManager->RemoveActiveShip(this);
        ResetState();
    }
    return 1;
}

int CMapObject::RunSteps(int steps)
{
    for (int i = 1; i <= steps; ++i) {
        if (m_iState == SHIP_IDLE) {
            // An idle ship has no business in the active list.
            if (m_pManager)
                m_pManager->RemoveActiveShip(this);
            return 0;
        }
        // Only the final step gets last = 1, so several steps in one frame normally cost one
        // rendering of the model.
        if (HandleState(i == steps ? 1 : 0) == 0)
            return 0;
    }
    return 1;
}

// ---- Footprint and grid ----

void CMapObject::LinkFootprint(uint32_t cell)
{
    int n = 0;
    const ShipCellOffset* footprint = GetShipFootprint(m_iVariant, &n);
    // Nodes are filled from index 0 while m_iNodeCount goes on counting from its old value, so the
    // footprint must be unlinked before it is linked again.
    for (int i = 0; i < n; ++i) {
        MapObjectNode& node = m_aNodes[i];
        node.m_sX = int16_t(ShipCellX(cell) + footprint[i].dx);
        node.m_sY = int16_t(ShipCellY(cell) + footprint[i].dy);
        // Draw uses this index to find which part of the footprint a node stands for.
        node.m_iIndex = i;
        node.m_pOwner = this;
        node.m_pPrev = node.m_pNext = nullptr;
        if (m_pManager)
            m_pManager->LinkNode(&node);
        ++m_iNodeCount;
    }
}

void CMapObject::UnlinkFootprint()
{
    for (int i = 0; i < m_iNodeCount && i < 25; ++i)
        if (m_pManager)
            m_pManager->UnlinkNode(&m_aNodes[i]);
    m_iNodeCount = 0;
}

uint16_t CMapObject::ProbeCell(const float point[3], int withShips) const
{
    const int x = ShipWorldCellX(point[0]), y = ShipWorldCellY(point[2]);
    // On the map, world y is zero or negative. The sign tests reject points just past the edge
    // however the cell conversion rounds, and off the map the result is 0, which callers read as
    // free.
    if (!m_pManager || !m_pManager->m_pObjectGrid || x < 0 || x >= SHIP_GRID_SIZE || y < 0 || y >= SHIP_GRID_SIZE ||
        point[0] < 0.0f || point[2] > 0.0f)
        return 0;
    uint16_t flags = m_pManager->GridCell(x, y).m_byFlags;
    if (withShips == 1 && m_pManager->CellHasOtherShip(x, y, m_iSerial))
        flags |= SHIP_PROBE_OTHER_SHIP;
    // The mask is applied after the other-ship bit is added, so it decides for that bit too.
    if (m_iKind != SHIP_KIND_EXCURSION)
        flags &= SHIP_CONTAINER_MASK;
    return flags;
}

CMapObject* CMapObject::FindBlockingShip(uint32_t cell) const
{
    if (!m_pManager || !m_pManager->m_pObjectGrid)
        return nullptr;
    int n = 0;
    const ShipCellOffset* footprint = GetShipFootprint(m_iVariant, &n);
    for (int i = 0; i < n; ++i) {
        // Clamping makes a footprint cell beyond the edge test the edge cell instead, for example
        // x = -1 tests column 0.
        const int x = std::clamp(ShipCellX(cell) + footprint[i].dx, 0, SHIP_GRID_SIZE - 1);
        const int y = std::clamp(ShipCellY(cell) + footprint[i].dy, 0, SHIP_GRID_SIZE - 1);
        for (const MapObjectNode* node = m_pManager->GridCell(x, y).m_pHead; node; node = node->m_pNext)
            if (node->m_pOwner && node->m_pOwner->m_iSerial != m_iSerial)
                return node->m_pOwner;
    }
    return nullptr;
}

// Asks whether this ship, if it stood at the given cell, would cover the last path point of the
// other one. Without a ship or a path there the answer is 0.
int CMapObject::IsOverDestinationOf(uint32_t cell, const CMapObject* other) const
{
    ShipPathPoint last{};
    if (!other || !other->GetLastPathPoint(&last))
        return 0;
    int n = 0;
    const ShipCellOffset* footprint = GetShipFootprint(m_iVariant, &n);
    for (int i = 0; i < n; ++i) {
        const int x = std::clamp(ShipCellX(cell) + footprint[i].dx, 0, SHIP_GRID_SIZE - 1);
        const int y = std::clamp(ShipCellY(cell) + footprint[i].dy, 0, SHIP_GRID_SIZE - 1);
        if (x == last.cellX && y == last.cellY)
            return 1;
    }
    return 0;
}

int CMapObject::IsOnScreen() const
{
    if (!g_MapView)
        return 0;
    const int r = CurrentShipRotation();
    const int x = int(m_afScreen[r][0]), y = int(m_afScreen[r][1]);
    const ShipScreenReach& reach = kScreenReach[m_iVariant == 1 ? 1 : 0];
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            if (g_MapView->IsPageBoxVisible(x + sx * reach.dx, y + sy * reach.dy, 64, 45))
                return 1;
    return 0;
}

// The target is a square of 128 world pixels around the ship, scaled by the zoom, with both edges
// included. With zoom 0.5, screen x 1000 and scroll 300 the centre is 200 and x from 168 to 232
// hits.
int CMapObject::HitTest(int x, int y) const
{
    if (!g_IsoView)
        return 0;
    int scrollX = 0, scrollY = 0;
    g_IsoView->GetScroll(&scrollX, &scrollY);
    const float zoom = g_IsoView->GetZoom();
    const int r = CurrentShipRotation();
    const float size = 128.0f * zoom;
    const float cx = m_afScreen[r][0] * zoom - float(scrollX), cy = m_afScreen[r][1] * zoom - float(scrollY);
    const int left = int(cx - size / 2.0f), top = int(cy - size / 2.0f), w = int(size);
    return left <= x && x <= left + w && top <= y && y <= top + w ? 1 : 0;
}

int CMapObject::IsHornPlaying() const
{
    // The key stays stored after the horn has ended, so the sound sources must be asked whether
    // one still carries it.
    return m_iSoundKey != SOUND_NO_KEY && FindSoundSourceKind(m_iSoundKey) >= 0 ? 1 : 0;
}

void CMapObject::SoundHorn(int kind) { m_iSoundKey = PlaySoundAt(kind, m_sCellX, m_sCellY, SHIP_LAYER); }

int CMapObject::GetLastPathPoint(ShipPathPoint* out) const
{
    if (m_vPath.empty())
        return 0;
    *out = m_vPath.back();
    return 1;
}

void CMapObject::SetCellFromPosition()
{
    m_sCellX = int16_t(ShipWorldCellX(m_vPos[0]));
    m_sCellY = int16_t(ShipWorldCellY(m_vPos[2]));
}

// Must run again after the screen position or the cell changes, since the offset is the difference
// between the two.
void CMapObject::RefreshCellOffsets()
{
    for (int r = 0; r < 4; ++r) {
        float px = 0.0f, py = 0.0f;
        ShipCellWorldPixel(r, m_sCellX, m_sCellY, &px, &py);
        m_afCellOffset[r][0] = m_afScreen[r][0] - px;
        m_afCellOffset[r][1] = m_afScreen[r][1] - py;
    }
}

void CMapObject::UpdateScreenFromPoint(const ShipPathPoint& p)
{
    std::memcpy(m_afScreen, p.screen, sizeof m_afScreen);
    RefreshCellOffsets();
}

ShipPathPoint CMapObject::CurrentPoint() const
{
    ShipPathPoint p{};
    p.x = m_vPos[0];
    p.z = m_vPos[1];
    p.y = m_vPos[2];
    std::memcpy(p.screen, m_afScreen, sizeof p.screen);
    p.cellX = m_sCellX;
    p.cellY = m_sCellY;
    // A corner flag of 0 makes FollowPath treat the first leg from here as a straight segment.
    p.corner = 0;
    return p;
}

int CMapObject::SetPathFromHere(const std::vector<uint32_t>& cells)
{
    const ShipPathPoint start = CurrentPoint();
    if (!BuildPathPoints(cells, m_vPath, &start))
        return 0;
    m_iPathIndex = 0;
    m_fT = 0.0f;
    // A path of a single point gives nothing to aim at: the state then stays as it was, yet the
    // call still returns 1 because the path was built.
    if (AimAtPath() == 1)
        m_iState = SHIP_TURNING;
    return 1;
}

void CMapObject::RenderIfShown(int last)
{
    if (last == 1 && IsOnScreen())
        RenderModel(m_afHeading[CurrentShipRotation()]);
}

void CMapObject::RelinkAndFollow()
{
    UnlinkFootprint();
    LinkFootprint(Cell());
}

// ---- Movement ----

int CMapObject::AimAtPath()
{
    // The aim is at point 1, since point 0 is where the ship already stands.
    if (m_vPath.size() < 2)
        return 0;
    for (int r = 0; r < 4; ++r)
        m_afTargetHeading[r] = ShipScreenHeading(m_afScreen[r], m_vPath[1].screen[r]);
    // Turning and following share m_fT, so it must start at 0 whenever one hands over to the
    // other.
    m_fT = 0.0f;
    return 1;
}

int CMapObject::TurnToHeading(int, int last)
{
    // Because TurnHeadings compounds, a half turn ends long before t reaches 1: after about 400
    // steps at 0.0001, or about 800 at the excursion ship's rate.
    m_fT = Clamp01(m_fT + (m_iKind == SHIP_KIND_EXCURSION ? 0.000025f : 0.0001f));
    if (TurnHeadings(m_afHeading, m_afTargetHeading, m_fT)) {
        m_iPathIndex = 0;
        m_fT = 0.0f;
        m_iState = SHIP_FOLLOWING;
    }
    if (last == 1)
        RenderModel(m_afHeading[CurrentShipRotation()]);
    return 1;
}

int CMapObject::FollowPath(int, int last)
{
    const size_t count = m_vPath.size();
    if (size_t(m_iPathIndex) + 1 >= count) {
        // Nothing left to follow: the end of the path counts as reached.
        if (OnPointReached(int(count) - 1) == 0) {
            Deactivate();
            return 0;
        }
        return 1;
    }
    const ShipPathPoint& p0 = m_vPath[size_t(m_iPathIndex)];
    // A corner point with two more points after it starts a curve in which the middle point only
    // bends the way. Otherwise the leg is straight.
    const int n = (p0.corner == 1 && size_t(m_iPathIndex) + 2 < count) ? 3 : 2;
    const ShipPathPoint& p1 = m_vPath[size_t(m_iPathIndex) + 1];
    const ShipPathPoint& p2 = n == 3 ? m_vPath[size_t(m_iPathIndex) + 2] : p1;
    float length = PlanarDistance(p0, p1);
    if (n == 3)
        length += PlanarDistance(p1, p2);
    // Progress per step is speed over length: 32 units at speed 0.5 give 1/64, so 64 steps. A leg
    // of zero length finishes in one step instead of dividing by zero. On corners the length is
    // that of both legs, slightly more than the curve itself.
    const float dt = length > 0.0f ? m_fSpeed / length : 1.0f;
    const float t = Clamp01(m_fT + dt);
    m_fT = t;
    // At speed 0.5 the 240 steps reach 120 units, or 3.75 cells, but the clamp ends the look at
    // the end of this segment.
    const float u = Clamp01(t + kLookAheadSteps * dt);
    m_vPos[0] = Curve(n, t, p0.x, p1.x, p2.x);
    m_vPos[2] = Curve(n, t, p0.y, p1.y, p2.y);
    SetCellFromPosition();
    const float aheadX = Curve(n, u, p0.x, p1.x, p2.x), aheadY = Curve(n, u, p0.y, p1.y, p2.y);

    // A curve uses up two legs, so it skips its middle point.
    const int nextIndex = m_iPathIndex + (n == 2 ? 1 : 2);
    // Screen position and heading are otherwise refreshed just on the frame's last step. Reaching
    // the end of the path forces it, because no later step on this path would bring them up to
    // date.
    if (last == 1 || (t >= 1.0f && size_t(nextIndex) + 1 >= count)) {
        const float v = Clamp01(t + dt);
        for (int r = 0; r < 4; ++r) {
            m_afScreen[r][0] = Curve(n, t, p0.screen[r][0], p1.screen[r][0], p2.screen[r][0]);
            m_afScreen[r][1] = Curve(n, t, p0.screen[r][1], p1.screen[r][1], p2.screen[r][1]);
            // The heading comes from a point one step further on. At the end of the segment both
            // points coincide and give no direction, so the previous heading is kept.
            if (v < 1.0f) {
                const float q[2] = {Curve(n, v, p0.screen[r][0], p1.screen[r][0], p2.screen[r][0]),
                                    Curve(n, v, p0.screen[r][1], p1.screen[r][1], p2.screen[r][1])};
                m_afHeading[r] = ShipScreenHeading(m_afScreen[r], q);
            }
        }
        RefreshCellOffsets();
        if (IsOnScreen())
            RenderModel(m_afHeading[CurrentShipRotation()]);
    }
    if (t >= 1.0f) {
        // The index moves on before the callback, so OnPointReached sees the new position in the
        // path and may replace the path.
        m_iPathIndex = nextIndex;
        if (OnPointReached(nextIndex) == 0) {
            Deactivate();
            return 0;
        }
        m_fT = 0.0f;
        return 1;
    }
    // Just straight segments are probed; a curve once begun is completed. Blocking keeps
    // m_iPathIndex and m_fT, so the ship can carry on from the same place.
    if (n == 2) {
        m_vLookAhead[0] = aheadX;
        m_vLookAhead[1] = 0.0f;
        m_vLookAhead[2] = aheadY;
        if (ProbeCell(m_vLookAhead, 1) != 0) {
            m_iState = SHIP_BLOCKED;
            m_iTimer = 0;
        }
    }
    return 1;
}

// ---- Picture ----

void CMapObject::Draw(const MapObjectNode* node, float zoom)
{
    // A reset ship has kind -1, which must not index g_abShipDrawn.
    if (!node || m_iKind < 0 || m_iKind >= SHIP_KINDS)
        return;
    const int rotation = CurrentShipRotation();
    // Distance from the centre to the edge of the footprint: 2 for 5 x 5, 1 for 3 x 3. In rotation
    // 1 the back corner of the larger one is therefore the node at (2, -2).
    const int reach = m_iVariant == 1 ? 2 : 1;
    static constexpr int kBack[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    int n = 0;
    const ShipCellOffset* footprint = GetShipFootprint(m_iVariant, &n);
    const bool back = node->m_iIndex >= 0 && node->m_iIndex < n &&
                      footprint[node->m_iIndex].dx == kBack[rotation][0] * reach &&
                      footprint[node->m_iIndex].dy == kBack[rotation][1] * reach;
    // Draw is called for single nodes, but one quad shows the whole ship. The back corner node
    // draws in any case, another node only while no ship of this kind is marked as drawn.
    if (!back && g_abShipDrawn[m_iKind] != 0)
        return;
    DrawQuad(rotation, zoom);
    g_abShipDrawn[m_iKind] = 1;
}

void CMapObject::DrawQuad(int rotation, float zoom) const
{
    if (!m_pTexture || !g_IsoView)
        return;
    IDirect3DDevice9* dev = GetIsoSpriteDevice();
    if (!dev)
        return;
    int scrollX = 0, scrollY = 0;
    g_IsoView->GetScroll(&scrollX, &scrollY);
    // The quad is square, with the texture's width as its side.
    const float size = m_fTexWidth * zoom;
    // The half pixel lines texels up with pixel centres, as Direct3D 9 needs for pretransformed
    // vertices; without it the picture would blur.
    const float x = m_afScreen[rotation & 3][0] * zoom - float(scrollX) - size / 2.0f - 0.5f;
    const float y = m_afScreen[rotation & 3][1] * zoom - float(scrollY) - size / 2.0f - 0.5f;
    const IsoSpriteVertex v[4] = {
        {x, y, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {x + size, y, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
        {x, y + size, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
        {x + size, y + size, 1.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
    };
    dev->SetFVF(ISO_SPRITE_FVF);
    dev->SetTexture(0, m_pTexture);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(IsoSpriteVertex));
}

int CMapObject::CreateRenderTargets(int w, int h)
{
    ReleaseRenderTargets();
    if (!m_pDevice)
        return 0;
    if (!CreateModelPictureTarget(m_pDevice, w, h, m_pRenderer, m_pTexture, m_pSurface)) {
        // Drops whatever a failed creation has left behind, so the three pointers are either all
        // usable or all null.
        ReleaseRenderTargets();
        return 0;
    }
    m_fTexWidth = float(w);
    m_fTexHeight = float(h);
    return 1;
}

void CMapObject::ReleaseRenderTargets()
{
    // The record describes pixels of the texture being released; if kept, a new texture could be
    // taken for one that is already rendered.
    m_Rendered = RenderedPicture{};
    delete m_pRenderer;
    m_pRenderer = nullptr;
    if (m_pSurface)
        m_pSurface->Release();
    m_pSurface = nullptr;
    if (m_pTexture)
        m_pTexture->Release();
    m_pTexture = nullptr;
}
