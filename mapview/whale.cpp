// The whale's states and the route finding over the ambient grid.
#include "mapview/whale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "mapview/cell_projection.h"
#include "mapview/map_view.h"
#include "platform/rand.h"
#include "world/cell_map.h"

// The eight neighbours in order round the circle, so entries i and i + 4 are opposite steps. A
// diagonal counts as one step, like a straight one.
const int8_t g_WhaleDirections[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
// The map is 4 by 4 sectors of 64 cells, numbered along the rows. These lie on the rim; 5, 6, 9
// and 10 are inside.
const int8_t g_WhaleBorderSectors[12] = {0, 1, 2, 3, 4, 8, 7, 11, 12, 13, 14, 15};

namespace {

// Highest mark of a search; the start has mark 1, so a route may be 511 steps long.
constexpr int kRouteLimit = 512;
constexpr int kSectorCountdown = 6;
constexpr int kWaitSteps = 120;
constexpr float kWanderRate = 0.0025f;
constexpr int kMinFreeCells = 128;

// The numbers are box placements for RandomBoxPath, in the order tried. The last row tries only
// the centred box, which can still pay off because each try draws new random points.
constexpr int8_t kWanderRows[5][5] = {
    {0, 1, 4, 2, 3}, {0, 2, 3, 1, 4}, {0, 3, 2, 4, 1}, {0, 4, 1, 3, 2}, {0, 0, 0, 0, 0},
};

int CurrentRotation() { return g_MapView ? (g_MapView->m_iRotation & 3) : 0; }

bool OnMap(int x, int y) { return x >= 0 && x < AMBIENT_GRID_SIZE && y >= 0 && y < AMBIENT_GRID_SIZE; }

float Quad(float p0, float p1, float p2, float t) { return (1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2; }

// The route-search queue: cell indexes y * 256 + x, reused by every search.
uint16_t g_RouteQueue[AMBIENT_GRID_SIZE * AMBIENT_GRID_SIZE];

}  // namespace

// ---- Route finding ----

int GetStepDirection(AmbientPathPoint a, AmbientPathPoint b)
{
    for (int i = 0; i < 8; ++i)
        if (b.x - a.x == g_WhaleDirections[i][0] && b.y - a.y == g_WhaleDirections[i][1])
            return i;
    return -1;
}

// Walks 100 samples from b towards a, in world units of 32 to a cell with y negated, and fails at
// the first one off the map or blocked. Level 0 is tested whatever the level of the points.
int IsLineFree(const CAmbientManager* manager, AmbientPathPoint a, AmbientPathPoint b)
{
    const float ax = float(32 * a.x + 16), az = -float(32 * a.y + 16);
    const float bx = float(32 * b.x + 16), bz = -float(32 * b.y + 16);
    for (int i = 0; i < 100; ++i) {
        const float t = float(i) * 0.01f;
        const int x = int((bx + t * (ax - bx)) / 32.0f), y = int(-(bz + t * (az - bz)) / 32.0f);
        if (!OnMap(x, y) || !manager->IsCellFree(0, y, x))
            return 0;
    }
    return 1;
}

// Breadth-first search over the eight neighbours: marks hold the step count plus 1, with 0 for a
// cell not reached. The levels must match and both ends be free. out is left alone until the goal
// is found, and a negative limit sets no limit on the length from the caller's side.
int FindGridRoute(CAmbientManager* manager, AmbientPathPoint start, AmbientPathPoint goal, AmbientPath& out,
                  int simplify, int limit)
{
    const int level = start.level;
    if (!manager || !manager->m_pMarks || start.level != goal.level || !manager->IsCellFree(level, start.y, start.x) ||
        !manager->IsCellFree(level, goal.y, goal.x))
        return 0;
    uint16_t* marks = manager->m_pMarks.get();
    std::memset(marks, 0, sizeof(uint16_t) * AMBIENT_GRID_SIZE * AMBIENT_GRID_SIZE);
    auto index = [](int x, int y) { return y * AMBIENT_GRID_SIZE + x; };
    size_t head = 0, tail = 0;
    // Cell 255, 255 has index 65535, so each index fits in 16 bits. Cells are marked as they are
    // queued and so enter once, which keeps the queue within its array.
    g_RouteQueue[tail++] = uint16_t(index(start.x, start.y));
    marks[index(start.x, start.y)] = 1;
    bool found = start.x == goal.x && start.y == goal.y;
    while (!found && head < tail) {
        const int c = g_RouteQueue[head++];
        const int cx = c % AMBIENT_GRID_SIZE, cy = c / AMBIENT_GRID_SIZE;
        const int d = marks[c] + 1;
        // The queue runs in rising distance, so the first cell past the limit means all the rest
        // are too.
        if ((limit >= 0 && d > limit) || d > 0xFFFF)
            break;
        for (const auto& step : g_WhaleDirections) {
            const int nx = cx + step[0], ny = cy + step[1];
            if (!OnMap(nx, ny) || marks[index(nx, ny)] != 0 || !manager->IsCellFree(level, ny, nx))
                continue;
            marks[index(nx, ny)] = uint16_t(d);
            g_RouteQueue[tail++] = uint16_t(index(nx, ny));
            if (nx == goal.x && ny == goal.y) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return 0;

    // Back from the goal along falling marks, nearest to the goal first.
    out.clear();
    AmbientPathPoint cur = goal;
    out.push_back(cur);
    while (marks[index(cur.x, cur.y)] > 1) {
        const int want = marks[index(cur.x, cur.y)] - 1;
        int best = -1;
        float bestDistance = 0.0f;
        for (int i = 0; i < 8; ++i) {
            const int nx = cur.x + g_WhaleDirections[i][0], ny = cur.y + g_WhaleDirections[i][1];
            if (!OnMap(nx, ny) || marks[index(nx, ny)] != want)
                continue;
            const float distance = std::hypot(float(nx - goal.x), float(ny - goal.y));
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        if (best < 0)
            return 0;
        cur = {int16_t(cur.x + g_WhaleDirections[best][0]), int16_t(cur.y + g_WhaleDirections[best][1]),
               int16_t(level)};
        out.push_back(cur);
    }
    std::reverse(out.begin(), out.end());

    if (simplify && out.size() > 2) {
        AmbientPath turns;
        turns.push_back(out.front());
        // Keeps only the points where the direction changes: (0,0), (1,0), (2,0), (3,1) becomes
        // (0,0), (2,0), (3,1).
        for (size_t i = 1; i + 1 < out.size(); ++i)
            if (GetStepDirection(out[i - 1], out[i]) != GetStepDirection(out[i], out[i + 1]))
                turns.push_back(out[i]);
        turns.push_back(out.back());
        out.swap(turns);
        for (size_t j = 0; out.size() >= 3 && j + 1 < out.size(); ++j) {
            size_t k = out.size() - 1;
            // From each point, looks back from the far end for the last one in a free straight
            // line and drops all between. With k at j + 1 nothing is erased.
            while (k > j + 1 && !IsLineFree(manager, out[j], out[k]))
                --k;
            out.erase(out.begin() + std::ptrdiff_t(j + 1), out.begin() + std::ptrdiff_t(k));
        }
    }
    return 1;
}

// Counts the candidates of the sector, then walks the same order again to the randomly picked one,
// so no list is needed. With edgeOnly set only free cells on the rim of the map qualify.
int FindSpawnCell(const CAmbientWhale* whale, int sector, AmbientPathPoint* out, int edgeOnly)
{
    const CAmbientManager* manager = whale ? whale->m_pManager : nullptr;
    if (!manager || sector < 0 || sector > 15)
        return 0;
    const int x0 = (sector % 4) * 64, y0 = (sector / 4) * 64;
    auto candidate = [&](int x, int y) {
        return manager->IsCellFree(0, y, x) && (!edgeOnly || x == 0 || x == 255 || y == 0 || y == 255);
    };
    int free = 0, candidates = 0;
    for (int y = y0; y < y0 + 64; ++y)
        for (int x = x0; x < x0 + 64; ++x) {
            free += manager->IsCellFree(0, y, x);
            candidates += candidate(x, y) ? 1 : 0;
        }
    if (free < kMinFreeCells || candidates == 0)
        return 0;
    int pick = Rand() % candidates;
    for (int y = y0; y < y0 + 64; ++y)
        for (int x = x0; x < x0 + 64; ++x) {
            if (!candidate(x, y) || pick-- != 0)
                continue;
            // The picked cell needs its whole 3 by 3 block free, held to the map at the rim. A
            // blocked neighbour fails the call without a second pick; ChooseNextSector tries again
            // on a later step.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (!manager->IsCellFree(0, std::clamp(y + dy, 0, 255), std::clamp(x + dx, 0, 255)))
                        return 0;
            *out = {int16_t(x), int16_t(y), 0};
            return 1;
        }
    return 0;
}

// Places a square box beside or around the cell, refuses it unless each cell in it is free, and
// fills out with the start and 12 to 24 random points from the box.
int RandomBoxPath(int direction, const CAmbientWhale* whale, AmbientPathPoint cell, int size, AmbientPath& out)
{
    if (!whale || !whale->m_pManager || size < 3)
        return 0;
    int ox, oy;
    switch (direction) {
    case 1: ox = cell.x - size; oy = cell.y - size; break;
    case 2: ox = cell.x; oy = cell.y - size; break;
    case 3: ox = cell.x - size; oy = cell.y; break;
    case 4: ox = cell.x; oy = cell.y; break;
    default: ox = cell.x - size / 2; oy = cell.y - size / 2; break;
    }
    for (int y = oy; y < oy + size; ++y)
        for (int x = ox; x < ox + size; ++x)
            if (!OnMap(x, y) || !whale->m_pManager->IsCellFree(cell.level, y, x))
                return 0;
    out.clear();
    out.push_back(cell);
    const int count = Rand() % 13 + 12;
    AmbientPathPoint previous = cell;
    while (int(out.size()) < count + 1) {
        const int y = oy + Rand() % size;
        const int x = ox + Rand() % size;
        if (std::abs(x - previous.x) <= 1 && std::abs(y - previous.y) <= 1)
            continue;
        previous = {int16_t(x), int16_t(y), cell.level};
        out.push_back(previous);
    }
    return 1;
}

// Tries five placements with a box of 20 before going down to 10. On success the path starts from
// its first segment, but the caller has to set the state.
int PlanWanderPath(CAmbientWhale* whale)
{
    const int8_t* row = kWanderRows[Rand() % 5];
    AmbientPath path;
    for (int size : {20, 10})
        for (int i = 0; i < 5; ++i)
            if (RandomBoxPath(row[i], whale, whale->Cell(), size, path) &&
                BuildAmbientWaypoints(path, whale->m_Waypoints, 2, nullptr, 0.1f)) {
                whale->m_iSegment = 0;
                whale->m_fT = 0.0f;
                return 1;
            }
    return 0;
}

int PlanRouteHome(AmbientPathPoint home, CAmbientWhale* whale)
{
    AmbientPath route;
    if (!FindGridRoute(whale->m_pManager, whale->Cell(), home, route, 1, kRouteLimit))
        return 0;
    // Held as a copy, because BuildAmbientWaypoints writes the new route into m_Waypoints, the
    // list the whale is still following.
    const AmbientWaypoint first = whale->CurrentWaypoint();
    if (!BuildAmbientWaypoints(route, whale->m_Waypoints, 1, &first, 0.1f))
        return 0;
    whale->BeginTurn();
    whale->m_iState = AMBIENT_TURNING;
    return 1;
}

// ---- The whale ----

CAmbientWhale::CAmbientWhale(CAmbientManager* manager) : CAmbientKindObject(manager, AMBIENT_WHALE)
{
    CAmbientWhale::Init();
}

void CAmbientWhale::Init()
{
    CAmbientKindObject::Init();
    m_iSector = 0;
    std::memset(m_Visited, 0, sizeof m_Visited);
    m_iHomeCell = 0;
    m_iHomeLevel = 0;
    m_iFlag = 0;
}

int CAmbientWhale::IsCellInView() const
{
    int vx = 0, vy = 0;
    g_RotateViewCoord[CurrentRotation()](m_iCellX, m_iCellY, &vx, &vy);
    return IsIsoBoxVisible(vx, vy);
}

int CAmbientWhale::Start(int id, const AmbientPath& path, int mode) { return CAmbientObject::Start(id, path, mode); }

// Steps one at a time, because each step may change the state that picks the next one. last marks
// the final step, so that sounds are considered once per call. A step that returns 0 ends the call
// at once, before the nodes are registered.
int CAmbientWhale::Update(int steps)
{
    m_iStepCount = steps;
    for (int i = 0; i < steps; ++i) {
        const int last = i == steps - 1;
        int kept = 1;
        switch (m_iState) {
        case AMBIENT_IDLE: return 0;
        case AMBIENT_MOVING: kept = StepMoving(1, last); break;
        case AMBIENT_WAITING: kept = StepWaiting(1, last); break;
        case AMBIENT_TURNING: kept = StepTurning(1, last); break;
        case WHALE_CHOOSING: kept = ChooseNextSector(1, last); break;
        case WHALE_WANDERING: kept = Wander(1, last); break;
        case WHALE_LEAVING: kept = Leave(1, last); break;
        default: break;
        }
        if (!kept)
            return 0;
    }
    if (m_iState != WHALE_CHOOSING) {
        // The old nodes have to go before the whale is entered at its new cell. Both are skipped
        // while choosing, when it stands still.
        UnregisterNodes();
        RegisterNodes(m_iCellX, m_iCellY, m_iLevel);
        if (m_bFollow && g_MapView) {
            const int r = CurrentRotation();
            g_MapView->CenterOnPixel(int(std::lround(m_Screen[r][0])), int(std::lround(m_Screen[r][1])));
        }
    }
    if (steps == 0)
        RefreshHeading();
    return 1;
}

void CAmbientWhale::Draw(int rotation, float zoom)
{
    const float* p = m_Screen[rotation & 3];
    DrawBillboard(p[0], p[1], zoom, 14.0f * zoom);
}

// One attempt per call: a random rim cell that must lie out of view, so the whale does not pop up
// on screen. A failure leaves the object as it was.
int CAmbientWhale::Appear(int id)
{
    const int sector = g_WhaleBorderSectors[Rand() % 12];
    AmbientPathPoint cell{};
    if (!FindSpawnCell(this, sector, &cell, 1))
        return 0;
    int vx = 0, vy = 0;
    g_RotateViewCoord[CurrentRotation()](cell.x, cell.y, &vx, &vy);
    if (IsIsoBoxVisible(vx, vy))
        return 0;
    AmbientPath one{cell, cell};
    std::vector<AmbientWaypoint> spot;
    BuildAmbientWaypoints(one, spot, 0, nullptr, 0.0f);
    MoveTo(spot[0]);
    m_iState = WHALE_CHOOSING;
    std::memset(m_Heading, 0, sizeof m_Heading);
    m_iId = id;
    m_iSegment = 0;
    m_fT = 0.0f;
    // Packs x into the low and y into the high 16 bits: (3, 255) becomes 16711683.
    m_iHomeCell = int32_t(uint32_t(uint16_t(cell.x)) | (uint32_t(uint16_t(cell.y)) << 16));
    m_iHomeLevel = cell.level;
    m_iSector = sector;
    m_Visited[sector] = 1;
    m_iCounter = kSectorCountdown;
    // While the flag is 1 the end of a route leads on to a new choice; at 0 the route is the way
    // home, and its end finishes the whale.
    m_iFlag = 1;
    return 1;
}

// Tries one random unvisited neighbour sector per step. On success the whale turns on to the
// route; a failure costs one count, and from 6 the seventh failure makes it wander, head home or,
// failing both, leave.
int CAmbientWhale::ChooseNextSector(int, int last)
{
    const int current = m_iCellX / 64 + 4 * (m_iCellY / 64);
    int candidates[4], count = 0;
    const int offsets[4] = {-4, 1, 4, -1};
    for (int offset : offsets) {
        const int s = current + offset;
        if (s < 0 || s > 15)
            continue;
        // Side steps must stay in the row: from sector 3, adding 1 gives 4, which lies at the
        // start of the next row.
        if ((offset == 1 || offset == -1) && s / 4 != current / 4)
            continue;
        if (!m_Visited[s])
            candidates[count++] = s;
    }
    bool chosen = false;
    if (count > 0) {
        const int sector = candidates[Rand() % count];
        AmbientPathPoint target{};
        AmbientPath route;
        if (FindSpawnCell(this, sector, &target, 0) &&
            FindGridRoute(m_pManager, Cell(), target, route, 1, kRouteLimit)) {
            const AmbientWaypoint first = CurrentWaypoint();
            if (BuildAmbientWaypoints(route, m_Waypoints, 1, &first, 0.1f)) {
                BeginTurn();
                m_iState = AMBIENT_TURNING;
                m_iSector = sector;
                m_Visited[sector] = 1;
                chosen = true;
            }
        }
    }
    if (!chosen && --m_iCounter < 0) {
        m_iCounter = 0;
        if (PlanWanderPath(this))
            m_iState = WHALE_WANDERING;
        else if (PlanRouteHome(HomeCell(), this))
            m_iFlag = 0;
        else
            m_iState = WHALE_LEAVING;
    }
    const int r = CurrentRotation();
    if (last && IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetHeading(m_Heading[r]);
    return 1;
}

// At the last waypoint the flag and the month decide: flag 0 ends the whale, otherwise it goes
// back to choosing with a full counter, or leaves out of season.
int CAmbientWhale::HasNextSegment(int i)
{
    if (i < int(m_Waypoints.size()) - 1)
        return 1;
    if (m_iFlag == 0)
        return 0;
    if (IsMonthOfWhales()) {
        m_iSegment = 0;
        m_fT = 0.0f;
        m_iCounter = kSectorCountdown;
        m_iState = WHALE_CHOOSING;
    } else {
        m_iState = WHALE_LEAVING;
    }
    return 1;
}

void CAmbientWhale::SoundCall(int secondDraw)
{
    // Of 1001 values, 4 start a call in normal travel. While wandering it is 5, plus a second draw
    // with 3 in 1001.
    const int r1 = Rand() % 1001;
    const bool call = r1 >= (secondDraw ? 996 : 997) || (secondDraw && Rand() % 1001 >= 998);
    if (call && !IsObjectSoundPlaying())
        StartObjectSound(Info().soundChannel);
}

int CAmbientWhale::StepMoving(int n, int last)
{
    if (!CAmbientObject::StepMoving(n, last))
        return 0;
    if (last)
        SoundCall(0);
    return 1;
}

// Once the counter passes 120 the way ahead is probed: a zero resumes the old route, otherwise a
// new route to the same end is sought, and finding none means leaving.
int CAmbientWhale::StepWaiting(int n, int)
{
    m_iCounter += n;
    if (m_iCounter > kWaitSteps) {
        m_iCounter = 0;
        if (ProbeCell(m_Probe) == 0) {
            m_iState = AMBIENT_MOVING;
        } else {
            AmbientPath route;
            const AmbientWaypoint& end = m_Waypoints.empty() ? CurrentWaypoint() : m_Waypoints.back();
            const AmbientPathPoint goal{end.cellX, end.cellY, end.level};
            const AmbientWaypoint first = CurrentWaypoint();
            if (FindGridRoute(m_pManager, Cell(), goal, route, 1, kRouteLimit) &&
                BuildAmbientWaypoints(route, m_Waypoints, 1, &first, 0.1f)) {
                BeginTurn();
                m_iState = AMBIENT_TURNING;
            } else {
                m_iState = WHALE_LEAVING;
            }
        }
        // Comes last so that the end of the season overrides whatever state was just chosen.
        if (!IsMonthOfWhales())
            m_iState = WHALE_LEAVING;
    }
    const int r = CurrentRotation();
    if (IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetHeading(m_Heading[r]);
    return 1;
}

int CAmbientWhale::Wander(int, int last)
{
    bool planned = false;
    const int n = int(m_Waypoints.size());
    // A curve needs three waypoints. With 10 of them segments 0 to 7 are swum, and at 8 the whale
    // plans its way home.
    if (n - m_iSegment < 3) {
        planned = true;
        if (PlanRouteHome(HomeCell(), this))
            m_iFlag = 0;
        else
            m_iState = WHALE_LEAVING;
    } else {
        const AmbientWaypoint& p0 = m_Waypoints[size_t(m_iSegment)];
        const AmbientWaypoint& p1 = m_Waypoints[size_t(m_iSegment + 1)];
        const AmbientWaypoint& p2 = m_Waypoints[size_t(m_iSegment + 2)];
        // Each curve runs from the middle of one leg to the middle of the next with the shared
        // point as control, so neighbouring curves join without a kink.
        auto mid = [](float a, float b) { return (a + b) * 0.5f; };
        m_fT = std::clamp(m_fT + kWanderRate, 0.0f, 1.0f);
        const float ahead = std::clamp(m_fT + kWanderRate, 0.0f, 1.0f);
        m_Position[0] = Quad(mid(p0.x, p1.x), p1.x, mid(p1.x, p2.x), m_fT);
        m_Position[2] = Quad(mid(p0.z, p1.z), p1.z, mid(p1.z, p2.z), m_fT);
        m_iCellX = int16_t(m_Position[0] / 32.0f);
        m_iCellY = int16_t(-m_Position[2] / 32.0f);
        float la[4][2];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 2; ++k) {
                const float a = mid(p0.screen[r][k], p1.screen[r][k]), c = mid(p1.screen[r][k], p2.screen[r][k]);
                m_Screen[r][k] = Quad(a, p1.screen[r][k], c, m_fT);
                la[r][k] = Quad(a, p1.screen[r][k], c, ahead);
            }
        if (ahead < 1.0f)
            AimHeadings(la);
        const int r = CurrentRotation();
        if (last && IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
            SetHeading(m_Heading[r]);
        if (m_fT >= 1.0f) {
            m_fT = 0.0f;
            ++m_iSegment;
        }
    }
    if (!OnMap(m_iCellX, m_iCellY) || !m_pManager || !m_pManager->IsCellFree(m_iLevel, m_iCellY, m_iCellX))
        m_iState = WHALE_LEAVING;
    // planned keeps a way home found in this step from being cut off by the season check.
    if (!planned && !IsMonthOfWhales())
        m_iState = WHALE_LEAVING;
    if (last)
        SoundCall(1);
    return 1;
}

// Stays put while in view and stops only out of sight; the 0 then ends Update.
int CAmbientWhale::Leave(int, int last)
{
    if (!IsCellInView()) {
        Stop();
        return 0;
    }
    if (last)
        SetHeading(m_Heading[CurrentRotation()]);
    return 1;
}

void CAmbientWhale::WriteKindFields(BYTE* header) const
{
    // ReadKindFields uses the same two offsets, so both must change together.
    std::memcpy(header + 56, &m_iSector, sizeof m_iSector);
    std::memcpy(header + 76, m_Visited, sizeof m_Visited);
}

void CAmbientWhale::ReadKindFields(const BYTE* header)
{
    std::memcpy(&m_iSector, header + 56, sizeof m_iSector);
    m_iSector = std::clamp(m_iSector, 0, 15);
    std::memcpy(m_Visited, header + 76, sizeof m_Visited);
}
