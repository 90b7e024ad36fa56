// The ambient object base: path building, the steppers, turning, the
// footprint nodes, the positional sound, the billboard and the save record.
#include "mapview/ambient_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/positional_sound.h"
#include "core/game_clock.h"
#include "graphics/d3d_device.h"
#include "graphics/model_texture_renderer.h"
#include "graphics/time_of_day.h"
#include "mapview/map_view.h"
#include "world/cell_map.h"

// One row for each star colour, as red, green and blue bytes from 0 to 255.
const uint8_t g_AmbientStarColours[7][3] = {
    {255, 255, 255}, {255, 170, 170}, {58, 193, 255}, {174, 242, 174},
    {255, 245, 131}, {155, 55, 255},  {255, 148, 40},
};

// Columns read as corner offset, node count and radius. A radius of 1 gives a side of 2 * 1 + 1 =
// 3 and so 9 nodes, and a radius of 2 gives 5 * 5 = 25. The third row has no nodes, so
// RegisterNodes links nothing for it and only its corner offset matters.
const AmbientFootprint g_AmbientFootprints[3] = {{64, 9, 1}, {128, 25, 2}, {256, 0, 0}};

// Row is the view rotation and column the part number given by RegisterNodes; the value is the
// part's place as seen in that view. In rotation 1, parts 3 and 6 read as 7 and 8, the two places
// on which DrawInCell draws.
const int8_t g_AmbientPartByRotation[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
    {6, 3, 0, 7, 4, 1, 8, 5, 2},
    {8, 7, 6, 5, 4, 3, 2, 1, 0},
    {2, 5, 8, 1, 4, 7, 0, 3, 6},
};

AmbientServices& GetAmbientServices()
{
    // Built on the first call and shared by all callers after that.
    static AmbientServices services;
    return services;
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kUfoSpin = 0.13962634f;   // 8 degrees a heading refresh
// How far ahead StepMoving probes and aims, counted in steps of the current speed, not in world
// units.
constexpr int kLookAheadSteps = 60;
constexpr int kWaitSteps = 120;
// Added to m_fT on each turning step. The blend starts each time from the heading already reached,
// so a turn ends far sooner than the 10,000 steps this rate suggests: a quarter turn takes roughly
// 380.
constexpr float kTurnRate = 0.0001f;
constexpr float kWhaleTurnRate = 0.00005f;
// Progress per step at speed 1, whatever the segment's length, so a spline segment takes about 200
// steps.
constexpr float kSplineRate = 0.005f;

int CurrentRotation() { return g_MapView ? (g_MapView->m_iRotation & 3) : 0; }

// World pixel of map cell (x, y) at `level` in each view rotation.
void CellScreenPairs(int level, int x, int y, float screen[4][2])
{
    // The height table is indexed in quarter levels, and the clamp keeps the index in 0..63: level
    // 16 would give 64 and is read as 63.
    const int h = std::clamp(4 * level, 0, 63);
    for (int r = 0; r < 4; ++r) {
        int vx = 0, vy = 0;
        g_RotateViewCoord[r](x, y, &vx, &vy);
        // One rotated cell along vx moves 38 right and 19 down, one along vy 25 left and 25 down.
        // For vx = 2, vy = 1 the offset is 76 - 25 = 51 across and 38 + 25 = 63 down.
        screen[r][0] = float(38 * vx - 25 * vy + MAPVIEW_WORLD_X);
        screen[r][1] = float(19 * vx + 25 * vy + MAPVIEW_WORLD_Y + g_HeightToPixel[h]);
    }
}

// Weighted mix of two waypoints, in world and screen space alike. The weights are expected to add
// up to 1. The curve flag comes back as 0, so a caller that wants a curve sets it afterwards.
AmbientWaypoint Blend(const AmbientWaypoint& a, const AmbientWaypoint& b, float wa, float wb)
{
    AmbientWaypoint w{};
    w.x = wa * a.x + wb * b.x;
    w.y = wa * a.y + wb * b.y;
    w.z = wa * a.z + wb * b.z;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
            w.screen[r][k] = wa * a.screen[r][k] + wb * b.screen[r][k];
    // The cell is worked out again from the mixed position, not mixed itself: halfway between
    // cells 3 and 4 is (112 + 144) / 2 = 128, and 128 / 32 gives cell 4. World z runs opposite to
    // cell y, hence the minus sign.
    w.cellX = int16_t(w.x / 32.0f);
    w.cellY = int16_t(-w.z / 32.0f);
    w.level = int16_t(w.y / 32.0f);
    return w;
}

// Quadratic Bezier: it starts at p0 and ends at p2, while p1 only pulls the curve towards itself.
float Quad(float p0, float p1, float p2, float t) { return (1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2; }

bool Finite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Field order and size have to match kBillboardFvf: 16 bytes of position with rhw, 4 of colour, 8
// of texture coordinates. The position is already in screen pixels, so Direct3D applies no
// transform to it.
struct BillboardVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(BillboardVertex) == 28);
constexpr DWORD kBillboardFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace

// Angle from (x, y) to (tx, ty) on the screen, in -pi..pi. Zero points up, since a smaller ty
// makes the second argument positive, and a target straight to the right gives pi / 2.
float AmbientHeading(float x, float y, float tx, float ty) { return std::atan2(tx - x, g_AspectRatio * y - g_AspectRatio * ty); }

// Turns path cells into waypoints and sets the curve flags that the steppers read. A path of fewer
// than two points returns 0 and leaves `out` as it was.
int BuildAmbientWaypoints(const AmbientPath& path, std::vector<AmbientWaypoint>& out, int mode,
                          const AmbientWaypoint* first, float fraction)
{
    if (path.size() < 2)
        return 0;
    std::vector<AmbientWaypoint> points(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const AmbientPathPoint& p = path[i];
        AmbientWaypoint& w = points[i];
        w = AmbientWaypoint{};
        // World units are 32 to a cell, and the waypoint sits in the cell's centre: cell x = 5
        // gives 176, cell y = 5 gives z = -176. Height takes no half cell, so level 2 gives 64.
        w.x = float(32 * p.x + 16);
        w.y = float(32 * p.level);
        w.z = -float(32 * p.y + 16);
        CellScreenPairs(p.level, p.x, p.y, w.screen);
        w.cellX = p.x;
        w.cellY = p.y;
        w.level = p.level;
    }
    // Replaces the path's first cell centre, so that an object already under way can go on from
    // its exact position, as CurrentWaypoint returns it, without a jump.
    if (first)
        points[0] = *first;
    out.clear();
    const size_t n = points.size();
    // With two points there is no corner to round, so each mode falls back to straight segments.
    if (n < 3 || mode == 0) {
        out = points;
    } else if (mode == 2) {
        out = points;
        // The last two points stay unflagged, because a curve needs two more waypoints after its
        // start.
        for (size_t i = 0; i + 2 < n; ++i)
            out[i].curve = 1;
    } else {
        const float c = fraction;
        out.push_back(points[0]);
        out.back().curve = 0;
        for (size_t i = 1; i + 1 < n; ++i) {
            // Each inner point becomes three: the curve's start a, the old corner as control
            // point, and its end d. With c = 0.1, coming from x = 16 to a corner at x = 48, a lies
            // at 1.6 + 43.2 = 44.8. A path of 4 points becomes 2 + 3 * 2 = 8 waypoints.
            AmbientWaypoint a = Blend(points[i - 1], points[i], c, 1 - c);
            a.curve = 1;
            AmbientWaypoint corner = points[i];
            corner.curve = 1;
            AmbientWaypoint d = Blend(points[i], points[i + 1], 1 - c, c);
            // From d the object runs straight to the next corner's a, or to the last point.
            d.curve = 0;
            out.push_back(a);
            out.push_back(corner);
            out.push_back(d);
        }
        out.push_back(points[n - 1]);
        out.back().curve = 0;
    }
    return 1;
}

// ---- Life cycle ----

CAmbientObject::CAmbientObject(CAmbientManager* manager) : m_pManager(manager)
{
    D3DXMatrixIdentity(&m_matWorld);
    m_SoundKey = 0;
    // The qualified name runs this class's own Init, since no derived part exists yet during base
    // construction.
    CAmbientObject::Init();
    m_pManager = manager;
}

// Frees the render target only; the model goes through ReleaseModel, which Release calls.
CAmbientObject::~CAmbientObject() { CAmbientObject::ReleaseRenderTarget(); }

// Puts the movement state back to idle. It clears the node array without unlinking it and
// overwrites the sound key without stopping the sound, so for an object in use both must be done
// first, as Stop does. The render target, the footprint, the home cell and the manager pointer are
// left alone.
void CAmbientObject::Init()
{
    m_pDevice = g_pD3DDevice ? g_pD3DDevice->m_pDevice : nullptr;
    std::fill(std::begin(m_Position), std::end(m_Position), 0.0f);
    m_iKind = -1;
    m_iState = AMBIENT_IDLE;
    m_iCellX = m_iCellY = m_iLevel = 0;
    m_iId = 0;
    m_Waypoints.clear();
    m_iSegment = 0;
    m_iCounter = 0;
    std::memset(m_Screen, 0, sizeof m_Screen);
    std::memset(m_GroundOffset, 0, sizeof m_GroundOffset);
    std::memset(m_Heading, 0, sizeof m_Heading);
    std::memset(m_TargetHeading, 0, sizeof m_TargetHeading);
    std::fill(std::begin(m_Probe), std::end(m_Probe), 0.0f);
    m_fT = 0.0f;
    m_fSpeed = 1.0f;
    m_bOverlay = 0;
    std::memset(m_Nodes, 0, sizeof m_Nodes);
    m_iNodeCount = 0;
    m_SoundKey = SOUND_NO_KEY;
    m_bFollow = 0;
    m_Light = D3DLIGHT9{};
    m_Light.Type = D3DLIGHT_DIRECTIONAL;
    m_Light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m_Light.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    D3DXVECTOR3 dir(-0.5f, -0.5f, 1.0f);
    D3DXVec3Normalize(&dir, &dir);
    m_Light.Direction = dir;
}

void CAmbientObject::Release()
{
    ReleaseRenderTarget();
    m_Waypoints.clear();
    // clear() alone keeps the vector's capacity; this asks for the memory back.
    m_Waypoints.shrink_to_fit();
    ReleaseModel();
}

int CAmbientObject::CreateRenderTarget(int width, int height)
{
    // An earlier target is dropped first, so its pointers are not overwritten while still owned.
    ReleaseRenderTarget();
    if (!m_pDevice)
        return 0;
    if (!CreateModelPictureTarget(m_pDevice, width, height, m_pRenderer, m_pTexture, m_pSurface)) {
        // Creation may fail halfway, so whatever was made up to then is given back. The stored
        // size changes only on success.
        ReleaseRenderTarget();
        return 0;
    }
    m_fTextureW = float(width);
    m_fTextureH = float(height);
    return 1;
}

void CAmbientObject::ReleaseRenderTarget()
{
    // The pointers are set to null at the end, so calling this again, as CreateRenderTarget and
    // the destructor may do, does nothing.
    delete m_pRenderer;
    m_pRenderer = nullptr;
    if (m_pSurface)
        m_pSurface->Release();
    if (m_pTexture)
        m_pTexture->Release();
    m_pSurface = nullptr;
    m_pTexture = nullptr;
}

// ---- Starting and stopping ----

int CAmbientObject::Start(int id, const AmbientPath& path, int mode)
{
    // The fraction 0.1 makes a rounded corner begin a tenth of the leg before the point and end a
    // tenth into the next. Modes 0 and 2 don't use it.
    BuildAmbientWaypoints(path, m_Waypoints, mode, nullptr, 0.1f);
    if (m_Waypoints.empty())
        return 0;
    const AmbientWaypoint& w = m_Waypoints[0];
    // The grid is addressed as level, row, column, so y comes before x. On a refusal the state is
    // unchanged, though the waypoints are already built.
    if (!m_pManager || !m_pManager->IsCellFree(w.level, w.cellY, w.cellX))
        return 0;
    m_iState = AMBIENT_MOVING;
    MoveTo(w);
    m_iSegment = 0;
    m_fT = 0.0f;
    m_iId = id;
    return 1;
}

// Order matters: sound, grid nodes and the active list are dealt with while the key, nodes and id
// still exist, because Init wipes them. It also empties m_Waypoints, so a stepper must return
// straight after calling this. On an idle object it does nothing.
int CAmbientObject::Stop()
{
    if (m_iState != AMBIENT_IDLE) {
        StopObjectSound();
        UnregisterNodes();
        if (m_pManager)
            m_pManager->RemoveFromActiveList(this);
        Init();
    }
    return 1;
}

// The base class has no airport start and no appearance of its own, so both report failure.
int CAmbientObject::StartAtAirport(int, const AmbientAirport&) { return 0; }
int CAmbientObject::Appear(int) { return 0; }

// Snapshot of the present position in the form that BuildAmbientWaypoints accepts as `first`. Its
// curve flag is 0.
AmbientWaypoint CAmbientObject::CurrentWaypoint() const
{
    AmbientWaypoint w{};
    w.x = m_Position[0];
    w.y = m_Position[1];
    w.z = m_Position[2];
    std::memcpy(w.screen, m_Screen, sizeof w.screen);
    w.cellX = m_iCellX;
    w.cellY = m_iCellY;
    w.level = m_iLevel;
    return w;
}

// Copies position, cell and screen pairs together so that they agree. Grid nodes and the sound
// source do not follow by themselves.
void CAmbientObject::MoveTo(const AmbientWaypoint& w)
{
    m_Position[0] = w.x;
    m_Position[1] = w.y;
    m_Position[2] = w.z;
    m_iCellX = w.cellX;
    m_iCellY = w.cellY;
    m_iLevel = w.level;
    std::memcpy(m_Screen, w.screen, sizeof m_Screen);
}

// ---- Stepping ----

int CAmbientObject::Update(int steps)
{
    // Steps run one by one because a step can change the state: an object that starts waiting in
    // step 3 is handled by StepWaiting in step 4. `last` limits costly picture work to the final
    // step.
    for (int i = 0; i < steps; ++i) {
        const int last = i == steps - 1;
        switch (m_iState) {
        case AMBIENT_IDLE:
            return 0;
        case AMBIENT_MOVING:
            if (!StepMoving(1, last))
                return 0;
            break;
        case AMBIENT_WAITING:
            if (!StepWaiting(1, last))
                return 0;
            break;
        default:
            break;
        }
    }
    // With no time passed the object stays put, but its picture is still refreshed.
    if (steps == 0)
        RefreshHeading();
    // Done once after all steps, when m_Screen holds the final position. An object that stopped
    // has already returned above.
    if (m_bFollow && g_MapView) {
        const int r = CurrentRotation();
        g_MapView->CenterOnPixel(int(std::lround(m_Screen[r][0])), int(std::lround(m_Screen[r][1])));
    }
    return 1;
}

// Point at t in 0..1 on a segment, straight or curved. `segment` must be a valid index. The screen
// pairs are interpolated directly instead of being projected from the world position.
void CAmbientObject::SegmentPoint(int segment, float t, float out[3], float screen[4][2]) const
{
    const int n = int(m_Waypoints.size());
    const AmbientWaypoint& p0 = m_Waypoints[size_t(segment)];
    const AmbientWaypoint& p1 = m_Waypoints[size_t(std::min(segment + 1, n - 1))];
    // Height is not interpolated: the object keeps the one it has for the whole path.
    out[1] = m_Position[1];
    if (p0.curve && segment + 2 < n) {
        const AmbientWaypoint& p2 = m_Waypoints[size_t(segment + 2)];
        out[0] = Quad(p0.x, p1.x, p2.x, t);
        out[2] = Quad(p0.z, p1.z, p2.z, t);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 2; ++k)
                screen[r][k] = Quad(p0.screen[r][k], p1.screen[r][k], p2.screen[r][k], t);
        return;
    }
    out[0] = p0.x + t * (p1.x - p0.x);
    out[2] = p0.z + t * (p1.z - p0.z);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
            screen[r][k] = p0.screen[r][k] + t * (p1.screen[r][k] - p0.screen[r][k]);
}

// Ground length, without height. For a curve it adds the two legs to the control point, which is
// at least the true arc, so objects go somewhat slower round corners: legs of 3.2 at a right angle
// count as 6.4 for an arc of about 5.2. The next waypoint must exist; StepAlongPath checks that
// first.
float CAmbientObject::SegmentLength(int segment) const
{
    const int n = int(m_Waypoints.size());
    auto dist = [&](int a, int b) {
        const AmbientWaypoint& p = m_Waypoints[size_t(a)];
        const AmbientWaypoint& q = m_Waypoints[size_t(b)];
        return std::hypot(q.x - p.x, q.z - p.z);
    };
    if (m_Waypoints[size_t(segment)].curve && segment + 2 < n)
        return dist(segment, segment + 1) + dist(segment + 1, segment + 2);
    return dist(segment, segment + 1);
}

// Keeps a heading for each of the four views, so SetViewRotation can switch without computing
// anything. The UFO ignores its direction and just spins on.
void CAmbientObject::AimHeadings(const float lookAhead[4][2])
{
    for (int r = 0; r < 4; ++r) {
        if (m_iKind == AMBIENT_UFO)
            m_Heading[r] += kUfoSpin;
        else
            m_Heading[r] = AmbientHeading(m_Screen[r][0], m_Screen[r][1], lookAhead[r][0], lookAhead[r][1]);
    }
}

int CAmbientObject::StepAlongPath(int lookAheadSteps, bool probe, int last)
{
    const int n = int(m_Waypoints.size());
    // Covers an empty path and also a loaded record, whose segment may equal the waypoint count.
    if (m_iSegment < 0 || m_iSegment + 1 >= n) {
        Stop();
        return 0;
    }
    const bool curve = m_Waypoints[size_t(m_iSegment)].curve && m_iSegment + 2 < n;
    const float length = SegmentLength(m_iSegment);
    // Speed is in world units per step. On a leg of 160 units at speed 1, dt is 0.00625 and 60
    // steps of look-ahead reach 0.375 further. A segment of zero length is finished in one step
    // instead of dividing by zero.
    const float dt = length > 0.0f ? m_fSpeed / length : 1.0f;
    m_fT = std::min(m_fT + dt, 1.0f);
    float pos[3], screen[4][2];
    SegmentPoint(m_iSegment, m_fT, pos, screen);
    m_Position[0] = pos[0];
    m_Position[2] = pos[2];
    m_iCellX = int16_t(m_Position[0] / 32.0f);
    m_iCellY = int16_t(-m_Position[2] / 32.0f);
    m_iLevel = int16_t(m_Position[1] / 32.0f);
    const float ahead = std::min(m_fT + float(lookAheadSteps) * dt, 1.0f);
    float laPos[3], laScreen[4][2];
    SegmentPoint(m_iSegment, ahead, laPos, laScreen);
    // Curves and the final step of a segment are not probed. The spot is kept in m_Probe so that
    // StepWaiting tests the same one again, and m_fT is kept so that movement resumes where it
    // stopped.
    if (probe && !curve && m_fT < 1.0f) {
        std::memcpy(m_Probe, laPos, sizeof m_Probe);
        if (ProbeCell(m_Probe) != 0) {
            m_iState = AMBIENT_WAITING;
            m_iCounter = 0;
        }
    }
    // A curve uses up its control point as well, so the next segment starts two waypoints on.
    const int next = m_iSegment + (curve ? 2 : 1);
    const bool endsPath = m_fT >= 1.0f && next >= n - 1;
    // The end of the path also refreshes the screen position, even in the middle of an update, so
    // it is current before HasNextSegment is asked.
    if (last || endsPath) {
        std::memcpy(m_Screen, screen, sizeof m_Screen);
        // Once the look-ahead reaches the segment's end the old heading is held; the object closes
        // in on that fixed point, and at the point itself there would be no direction left.
        if (ahead < 1.0f)
            AimHeadings(laScreen);
        const int r = CurrentRotation();
        if (IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
            SetHeading(m_Heading[r]);
    }
    if (m_fT >= 1.0f) {
        m_iSegment = next;
        if (!HasNextSegment(m_iSegment)) {
            Stop();
            return 0;
        }
        // Progress beyond the end is dropped, so the next segment begins exactly at its first
        // waypoint.
        m_fT = 0.0f;
    }
    return 1;
}

// Aims one step ahead, which follows the bend closely, and does not probe for obstacles. The step
// count is ignored: each call is one step.
int CAmbientObject::StepCurve(int, int last) { return StepAlongPath(1, false, last); }

int CAmbientObject::StepMoving(int, int last) { return StepAlongPath(kLookAheadSteps, true, last); }

// Runs from the midpoint of one leg to the midpoint of the next, with the shared waypoint as
// control point. One segment ends where the next begins and in the same direction, so the path has
// no kinks. The curve flags are not read, and the first and last waypoints are never reached.
int CAmbientObject::StepSpline(int, int last)
{
    const int n = int(m_Waypoints.size());
    if (m_iSegment < 0 || m_iSegment + 2 >= n) {
        Stop();
        return 0;
    }
    const AmbientWaypoint& p0 = m_Waypoints[size_t(m_iSegment)];
    const AmbientWaypoint& p1 = m_Waypoints[size_t(m_iSegment + 1)];
    const AmbientWaypoint& p2 = m_Waypoints[size_t(m_iSegment + 2)];
    const AmbientWaypoint m0 = Blend(p0, p1, 0.5f, 0.5f);
    const AmbientWaypoint m1 = Blend(p1, p2, 0.5f, 0.5f);
    m_fT = std::clamp(m_fT + kSplineRate * m_fSpeed, 0.0f, 1.0f);
    const float ahead = std::clamp(m_fT + kSplineRate * m_fSpeed, 0.0f, 1.0f);
    m_Position[0] = Quad(m0.x, p1.x, m1.x, m_fT);
    m_Position[2] = Quad(m0.z, p1.z, m1.z, m_fT);
    m_iCellX = int16_t(m_Position[0] / 32.0f);
    m_iCellY = int16_t(-m_Position[2] / 32.0f);
    m_iLevel = int16_t(m_Position[1] / 32.0f);
    float laScreen[4][2];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) {
            m_Screen[r][k] = Quad(m0.screen[r][k], p1.screen[r][k], m1.screen[r][k], m_fT);
            laScreen[r][k] = Quad(m0.screen[r][k], p1.screen[r][k], m1.screen[r][k], ahead);
        }
    if (ahead < 1.0f)
        AimHeadings(laScreen);
    const int r = CurrentRotation();
    if (last && IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetHeading(m_Heading[r]);
    if (m_fT >= 1.0f) {
        m_fT = 0.0f;
        m_iSegment += 1;
        // The + 1 asks for two waypoints beyond the new start. With 4 waypoints, segments 0 and 1
        // run; then m_iSegment is 2, 3 < 3 fails and the object stops.
        if (!HasNextSegment(m_iSegment + 1)) {
            Stop();
            return 0;
        }
    }
    return 1;
}

int CAmbientObject::StepWaiting(int n, int)
{
    m_iCounter += n;
    // The cell is probed again on the 121st waiting step; if it is still taken, a full new wait
    // begins.
    if (m_iCounter > kWaitSteps) {
        m_iCounter = 0;
        if (ProbeCell(m_Probe) == 0)
            m_iState = AMBIENT_MOVING;
    }
    const int r = CurrentRotation();
    if (IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetHeading(m_Heading[r]);
    return 1;
}

// Aims at the second waypoint from the present screen position. It resets m_fT, which serves as
// turn progress until StepTurning is done, but leaves the state to the caller.
void CAmbientObject::BeginTurn()
{
    if (m_Waypoints.size() < 2)
        return;
    for (int r = 0; r < 4; ++r)
        m_TargetHeading[r] = AmbientHeading(m_Screen[r][0], m_Screen[r][1], m_Waypoints[1].screen[r][0],
                                            m_Waypoints[1].screen[r][1]);
    m_fT = 0.0f;
}

int CAmbientObject::StepTurning(int, int last)
{
    const float rate = m_iKind == AMBIENT_WHALE ? kWhaleTurnRate : kTurnRate;
    m_fT = std::clamp(m_fT + rate, 0.0f, 1.0f);
    for (int r = 0; r < 4; ++r) {
        float h = m_Heading[r];
        const float target = m_TargetHeading[r];
        // Shifts the heading by whole turns until it is within pi of the target, so the object
        // turns the short way. From 3.0 to -3.0, h becomes about -3.28 and only 0.28 is left to
        // turn, not 6.
        while (target - h > kPi)
            h += 2 * kPi;
        while (target - h < -kPi)
            h -= 2 * kPi;
        m_Heading[r] = (1 - m_fT) * h + m_fT * target;
    }
    // The heading of view 0 decides for all four.
    if (m_fT == 1.0f || std::fabs(m_Heading[0] - m_TargetHeading[0]) <= 0.001f) {
        // Segment and progress go back to zero because the path stepper uses the same fields from
        // here on.
        m_iSegment = 0;
        m_fT = 0.0f;
        m_iState = AMBIENT_MOVING;
    }
    if (last)
        SetHeading(m_Heading[CurrentRotation()]);
    return 1;
}

int CAmbientObject::HasNextSegment(int i) { return i < int(m_Waypoints.size()) - 1 ? 1 : 0; }

int CAmbientObject::IsMonthOfWhales() const
{
    const int m = g_Calendar.month;
    return (m == 2 || m == 5 || m == 8 || m == 11) ? 1 : 0;
}

// ---- Pictures and drawing ----

D3DCOLOR CAmbientObject::GetColour() const { return g_pTimeOfDayColour ? g_pTimeOfDayColour->m_colColour : 0xFFFFFFFFu; }

void CAmbientObject::RefreshHeading() { SetHeading(m_Heading[CurrentRotation()]); }

void CAmbientObject::SetViewRotation(int rotation) { SetHeading(m_Heading[rotation & 3]); }

int CAmbientObject::IsOnScreen(float x, float y) const
{
    if (!g_MapView)
        return 0;
    // Tests four boxes set off diagonally from the point by the footprint's corner value; one
    // visible box is enough, so an object partly off the edge still counts.
    const float c = float(g_AmbientFootprints[std::clamp(m_iFootprint, 0, 2)].corner);
    const float dx[4] = {-c, c, -c, c}, dy[4] = {-c, -c, c, c};
    for (int i = 0; i < 4; ++i)
        if (g_MapView->IsPageBoxVisible(int(x + dx[i]), int(y + dy[i]), 64, 45))
            return 1;
    return 0;
}

void CAmbientObject::Draw(int rotation, float zoom)
{
    const float* p = m_Screen[rotation & 3];
    if (!IsOnScreen(p[0], p[1]))
        return;
    DrawBillboard(p[0], p[1], zoom, 0.0f);
}

void CAmbientObject::DrawBillboard(float x, float y, float zoom, float lift)
{
    if (!m_pTexture || !m_pDevice || !g_MapView)
        return;
    float vx = 0.0f, vy = 0.0f;
    g_MapView->PageToScreen(x, y, &vx, &vy);
    vy -= lift;
    // The quad is a square with the texture's width as its side.
    const float s = m_fTextureW * zoom;
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
    // with pixels.
    const float left = vx - s / 2 - 0.5f, top = vy - s / 2 - 0.5f;
    const D3DCOLOR c = GetColour();
    const BillboardVertex v[4] = {
        {left, top, 1.0f, 1.0f, c, 0.0f, 0.0f},
        {left + s, top, 1.0f, 1.0f, c, 1.0f, 0.0f},
        {left, top + s, 1.0f, 1.0f, c, 0.0f, 1.0f},
        {left + s, top + s, 1.0f, 1.0f, c, 1.0f, 1.0f},
    };
    m_pDevice->SetFVF(kBillboardFvf);
    m_pDevice->SetTexture(0, m_pTexture);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(BillboardVertex));
}

// Called for a grid node, so the object is drawn along with the map cells. The range check comes
// first because the part indexes a table of nine columns.
void CAmbientObject::DrawInCell(const AmbientGridNode* node, float, float, float zoom)
{
    if (!node || node->part < 0 || node->part > 8)
        return;
    const int r = CurrentRotation();
    const int turned = g_AmbientPartByRotation[r][node->part];
    if (turned == 7 || turned == 8)
        Draw(r, zoom);
}

int CAmbientObject::HitTest(int x, int y) const
{
    if (!g_MapView)
        return 0;
    const int r = CurrentRotation();
    float vx = 0.0f, vy = 0.0f;
    g_MapView->PageToScreen(m_Screen[r][0], m_Screen[r][1], &vx, &vy);
    // The clickable area is a square of 128 pixels at zoom 1 and does not depend on the texture's
    // size.
    const float half = 64.0f * g_MapView->m_fZoom;
    return (float(x) >= vx - half && float(x) <= vx + half && float(y) >= vy - half && float(y) <= vy + half) ? 1
                                                                                                              : 0;
}

// ---- Grid nodes and cell probe ----

int CAmbientObject::ProbeCell(const float position[3]) const
{
    if (!m_pManager)
        return 0;
    const int x = int(position[0] / 32.0f), y = int(-position[2] / 32.0f), layer = int(position[1] / 32.0f);
    const AmbientGridCell* cell = m_pManager->GridCell(layer, y, x);
    // Outside the grid nothing blocks, so the object may go on.
    if (!cell)
        return 0;
    int flags = cell->flags;
    for (const AmbientGridNode* n = cell->first; n; n = n->next)
        if (n->owner && n->owner != this && n->owner->m_iId != m_iId)
            flags |= AMBIENT_CELL_NODE;
    return flags;
}

// Links a square of nodes, row by row, into the grid cells around the centre. The cells point into
// m_Nodes, so the object must stay at its address until UnregisterNodes. Nodes are added to those
// already there, up to AMBIENT_MAX_NODES.
void CAmbientObject::RegisterNodes(int cellX, int cellY, int level)
{
    const AmbientFootprint& fp = g_AmbientFootprints[std::clamp(m_iFootprint, 0, 2)];
    const int side = 2 * fp.radius + 1;
    for (int i = 0; i < fp.nodes && m_iNodeCount < AMBIENT_MAX_NODES; ++i) {
        AmbientGridNode& node = m_Nodes[m_iNodeCount++];
        node = AmbientGridNode{};
        // With radius 1, i = 5 gives x + 2 - 1 and y + 1 - 1: the cell one to the right in the
        // middle row.
        node.x = int16_t(cellX + i % side - fp.radius);
        node.y = int16_t(cellY + i / side - fp.radius);
        node.layer = int16_t(level);
        node.part = i;
        AmbientGridCell* cell = m_pManager ? m_pManager->WrittenCell(level, node.y, node.x) : nullptr;
        if (!cell || cell->count == 0xFF)
            continue;  // counted, but linked nowhere
        // Set only on nodes that really are linked; UnregisterNodes goes by it to decide whether
        // there is a cell to unlink from.
        node.owner = this;
        node.prev = cell->last;
        if (cell->last)
            cell->last->next = &node;
        else
            cell->first = &node;
        cell->last = &node;
        ++cell->count;
    }
}

void CAmbientObject::UnregisterNodes()
{
    for (int i = 0; i < m_iNodeCount; ++i) {
        AmbientGridNode& node = m_Nodes[i];
        // The cell is found again from the coordinates stored in the node, so it does not matter
        // that the object has moved since.
        AmbientGridCell* cell = node.owner && m_pManager ? m_pManager->GridCell(node.layer, node.y, node.x) : nullptr;
        if (cell) {
            if (node.prev)
                node.prev->next = node.next;
            else
                cell->first = node.next;
            if (node.next)
                node.next->prev = node.prev;
            else
                cell->last = node.prev;
            --cell->count;
        }
        node = AmbientGridNode{};
    }
    m_iNodeCount = 0;
}

// ---- Sound ----

void CAmbientObject::StartObjectSound(int channel) { m_SoundKey = PlaySoundAt(channel, m_iCellX, m_iCellY, m_iLevel); }

int CAmbientObject::UpdateObjectSound()
{
    if (m_SoundKey == SOUND_NO_KEY)
        return 0;
    // Passes on the current cell, so it belongs after a step that may have changed it.
    return SetSoundSourcePosition(m_SoundKey, m_iCellX, m_iCellY, m_iLevel) ? 1 : 0;
}

void CAmbientObject::StopObjectSound()
{
    if (m_SoundKey != SOUND_NO_KEY)
        StopSoundSource(m_SoundKey);
    // Forgetting the key makes a second stop harmless to whatever sound might be playing by then.
    m_SoundKey = SOUND_NO_KEY;
}

int CAmbientObject::IsObjectSoundPlaying() const
{
    return m_SoundKey != SOUND_NO_KEY && IsSoundSourceAlive(m_SoundKey) ? 1 : 0;
}

// ---- Save record ----

uint32_t CAmbientObject::GetSaveSize() const
{
    // Also the least room that the buffer given to WriteSave must have.
    return AMBIENT_OBJECT_HEADER + AMBIENT_WAYPOINT_BYTES * uint32_t(m_Waypoints.size());
}

// Hooks for derived kinds, given the start of the record. The base leaves bytes 32 to 91 to them;
// from byte 92 on it writes its own fields after the hook has run.
void CAmbientObject::WriteKindFields(BYTE*) const {}
void CAmbientObject::ReadKindFields(const BYTE*) {}

uint32_t CAmbientObject::WriteSave(BYTE* record) const
{
    // Clears the gaps between fields too, so equal objects give equal bytes.
    std::memset(record, 0, AMBIENT_OBJECT_HEADER);
    const uint32_t size = GetSaveSize();
    StoreLE<int32_t>(record, 0, int32_t(size));
    StoreLE<int32_t>(record, 4, m_iKind);
    StoreLE<int32_t>(record, 8, m_iState);
    StoreLE<int32_t>(record, 12, m_iId);
    StoreLE<int32_t>(record, 16, m_iCounter);
    StoreLE<int32_t>(record, 20, m_iHomeCell);
    StoreLE<int16_t>(record, 24, m_iHomeLevel);
    StoreLE<int32_t>(record, 28, m_iFlag);
    WriteKindFields(record);
    for (int i = 0; i < 3; ++i)
        StoreLE<float>(record, 92 + 4 * i, m_Position[i]);
    StoreLE<int16_t>(record, 104, m_iCellX);
    StoreLE<int16_t>(record, 106, m_iCellY);
    StoreLE<int16_t>(record, 108, m_iLevel);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) {
            // Four views of two floats: r = 2, k = 1 lands at 112 + 16 + 4 = 132, and its ground
            // offset 32 bytes later at 164.
            StoreLE<float>(record, 112 + 8 * r + 4 * k, m_Screen[r][k]);
            StoreLE<float>(record, 144 + 8 * r + 4 * k, m_GroundOffset[r][k]);
        }
    for (int r = 0; r < 4; ++r) {
        StoreLE<float>(record, 176 + 4 * r, m_Heading[r]);
        StoreLE<float>(record, 192 + 4 * r, m_TargetHeading[r]);
    }
    for (int i = 0; i < 3; ++i)
        StoreLE<float>(record, 208 + 4 * i, m_Probe[i]);
    StoreLE<float>(record, 220, m_fT);
    StoreLE<int32_t>(record, 224, int32_t(m_Waypoints.size()));
    StoreLE<int32_t>(record, 228, m_iSegment);
    BYTE* w = record + AMBIENT_OBJECT_HEADER;
    for (const AmbientWaypoint& p : m_Waypoints) {
        AmbientWaypoint copy = p;
        // The padding is zeroed in a copy, so stray memory does not get into the record and the
        // object stays const.
        copy.pad = 0;
        std::memcpy(w, &copy, AMBIENT_WAYPOINT_BYTES);
        w += AMBIENT_WAYPOINT_BYTES;
    }
    return size;
}

// Checks a record before anything is taken from it and returns its size, or 0 if a check fails.
uint32_t AmbientRecordSize(const BYTE* record, uint32_t available)
{
    if (available < AMBIENT_OBJECT_HEADER)
        return 0;
    const int32_t size = LoadLE<int32_t>(record, 0);
    const int32_t count = LoadLE<int32_t>(record, 224);
    const int32_t state = LoadLE<int32_t>(record, 8);
    const int32_t segment = LoadLE<int32_t>(record, 228);
    // Dividing the room available, instead of multiplying the count, keeps a huge count from
    // overflowing. The product below relies on this check.
    if (count < 0 || uint32_t(count) > (available - AMBIENT_OBJECT_HEADER) / AMBIENT_WAYPOINT_BYTES)
        return 0;
    if (uint32_t(size) != AMBIENT_OBJECT_HEADER + AMBIENT_WAYPOINT_BYTES * uint32_t(count))
        return 0;
    // A segment equal to the count is let through; the path steppers stop the object on it.
    if (state < AMBIENT_MOVING || state > 6 || segment < 0 || segment > count)
        return 0;
    float values[31];
    // Three position floats at 92..103, then 28 more from 112 (i = 3) up to m_fT at 220 (i = 30).
    for (int i = 0; i < 31; ++i)
        values[i] = LoadLE<float>(record, 92 + 4 * size_t(i < 3 ? i : i + 2));  // skips the cell words at 104..111
    // An infinite heading, for one, would keep the wrapping loops in StepTurning running for ever.
    if (!Finite(values, 31))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        AmbientWaypoint w;
        std::memcpy(&w, record + AMBIENT_OBJECT_HEADER + size_t(i) * AMBIENT_WAYPOINT_BYTES, sizeof w);
        // Takes x, y, z and the eight screen values as one run of 11 floats, so those must stay
        // together at the start of AmbientWaypoint.
        if (!Finite(&w.x, 11))
            return 0;
    }
    return uint32_t(size);
}

uint32_t CAmbientObject::ReadSave(const BYTE* record, uint32_t available)
{
    // Checked before any member is touched, so a rejected record leaves the object as it was. Grid
    // nodes and the sound key are not among the fields restored here.
    const uint32_t size = AmbientRecordSize(record, available);
    if (size == 0)
        return 0;
    m_iKind = LoadLE<int32_t>(record, 4);
    m_iState = LoadLE<int32_t>(record, 8);
    m_iId = LoadLE<int32_t>(record, 12);
    m_iCounter = LoadLE<int32_t>(record, 16);
    m_iHomeCell = LoadLE<int32_t>(record, 20);
    m_iHomeLevel = LoadLE<int16_t>(record, 24);
    m_iFlag = LoadLE<int32_t>(record, 28);
    // The hook can already use the kind and state, but position and path are read after it.
    ReadKindFields(record);
    for (int i = 0; i < 3; ++i)
        m_Position[i] = LoadLE<float>(record, 92 + 4 * i);
    m_iCellX = LoadLE<int16_t>(record, 104);
    m_iCellY = LoadLE<int16_t>(record, 106);
    m_iLevel = LoadLE<int16_t>(record, 108);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) {
            m_Screen[r][k] = LoadLE<float>(record, 112 + 8 * r + 4 * k);
            m_GroundOffset[r][k] = LoadLE<float>(record, 144 + 8 * r + 4 * k);
        }
    for (int r = 0; r < 4; ++r) {
        m_Heading[r] = LoadLE<float>(record, 176 + 4 * r);
        m_TargetHeading[r] = LoadLE<float>(record, 192 + 4 * r);
    }
    for (int i = 0; i < 3; ++i)
        m_Probe[i] = LoadLE<float>(record, 208 + 4 * i);
    m_fT = LoadLE<float>(record, 220);
    const int32_t count = LoadLE<int32_t>(record, 224);
    m_iSegment = LoadLE<int32_t>(record, 228);
    m_Waypoints.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(&m_Waypoints[size_t(i)], record + AMBIENT_OBJECT_HEADER + size_t(i) * AMBIENT_WAYPOINT_BYTES,
                    AMBIENT_WAYPOINT_BYTES);
        m_Waypoints[size_t(i)].pad = 0;
    }
    return size;
}
