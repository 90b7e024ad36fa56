// The ambient calendar and the airports: the hourly scheduler that brings
// seagulls, the whale, Santa Claus, the monthly visitor and departing jets
// into the world, the airport registry kept by the cell placement, and the
// jet's take-off and ground operations.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/game_clock.h"
#include "mapview/ambient_kinds.h"
#include "mapview/map_view.h"
#include "mapview/whale.h"
#include "platform/rand.h"
#include "world/bookings.h"
#include "world/city_statistics.h"
#include "world/finances.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFullPitch = 0.34906587f;  // 20 degrees
constexpr float kGroundScale = 0.4f;
constexpr int kParkSteps = 720;
constexpr int kClimbAlong = 40;
constexpr int kClimbSideways = 80;
constexpr int kStraightClimbOut = 80;  // edge nearer than this: straight out
constexpr uint16_t kWhaleCameBit = 0x0008;

// Runway points (dx, dy) from the airport's head cell by direction.
enum RunwayPoint { R1_TAKEOFF, R2_APPROACH, R3_TOUCHDOWN, R4_RUN_START, R5_RUNWAY_END };
// Indexed by point, direction, then axis. Within one direction one offset stays constant, so each
// run is a straight line: in direction 0 an airport at (100, 100) has its touchdown at (95, 99)
// and its runway end at (135, 99).
constexpr int8_t kRunway[5][4][2] = {
    {{-25, -1}, {-1, 14}, {14, -3}, {-3, -25}},
    {{-13, -1}, {-1, 2}, {2, -3}, {-3, -13}},
    {{-5, -1}, {-1, -6}, {-6, -3}, {-3, -5}},
    {{7, -1}, {-1, -18}, {-18, -3}, {-3, 7}},
    {{35, -1}, {-1, -46}, {-46, -3}, {-3, 35}},
};
// Airspace boxes (dx, dy, width, height) by direction.
constexpr int8_t kBoxA[4][4] = {{-31, -7, 12, 11}, {-7, 8, 11, 12}, {8, -7, 12, 11}, {-7, -31, 11, 12}};
// Each entry equals the kBoxA entry of the opposite direction, so a change to one table needs the
// same change in the other.
constexpr int8_t kBoxB[4][4] = {{8, -7, 12, 11}, {-7, -31, 11, 12}, {-31, -7, 12, 11}, {-7, 8, 11, 12}};
// Flight direction of the climb-out (toward the edge the runway faces).
constexpr int8_t kAhead[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};

bool InMap254(int x, int y) { return x >= 0 && x <= 254 && y >= 0 && y <= 254; }

int CurrentRotation() { return g_MapView ? (g_MapView->m_iRotation & 3) : 0; }

// Seagull, Santa Claus and the monthly visitor: the kind's first idle
// object is given a planned route.
void StartPlanned(CAmbientManager* manager, int kind, int variant)
{
    CAmbientObject* object = manager->FindIdleObject(kind);
    if (!object)
        return;
    // The object joins the active list only after both planning and Start succeed; a failure of
    // either leaves the list as it was.
    AmbientPath path;
    if (PlanAmbientRoute(path, kind, variant) && object->Start(manager->m_iNextId, path, 2))
        manager->AddToActiveList(object);
}

}  // namespace

// ---- The scheduler ----

void CAmbientManager::OnHour(int month, int day, int hour)
{
    const bool migrationDay = (month == 4 && day == 5) || (month == 10 && day == 1);
    if (migrationDay && hour == 5)
        StartPlanned(this, AMBIENT_SEAGULL, month);
    const bool whaleMonth = month == 2 || month == 5 || month == 8 || month == 11;
    if (!((month == 4 || month == 10) && !migrationDay) && whaleMonth && hour >= 3 && hour <= 5 &&
        !(m_MonthWords[month - 1] & kWhaleCameBit)) {
        // The bit is set only when Appear succeeds, so a failed try at 3 o'clock is repeated at 4
        // and 5, while a success stops further tries as long as the month's bit stays set.
        CAmbientObject* whale = FindIdleObject(AMBIENT_WHALE);
        if (whale && whale->Appear(m_iNextId)) {
            m_MonthWords[month - 1] = int16_t(m_MonthWords[month - 1] | kWhaleCameBit);
            AddToActiveList(whale);
        }
    }
    if (month == 12 && day == 24 && hour == 19)
        StartPlanned(this, AMBIENT_SANTA, -1);
    if (day == m_iAppearanceDay && hour == 12 && month >= 1 && month <= 12) {
        // By month % 3: 3, 6, 9, 12 the airship; 1, 4, 7, 10 the UFO; 2, 5, 8, 11 the helicopter.
        static const int kVisitor[3][2] = {{AMBIENT_AIRSHIP, 0}, {AMBIENT_UFO, 1}, {AMBIENT_HELICOPTER, 2}};
        const int* visitor = kVisitor[month % 3];
        StartPlanned(this, visitor[0], visitor[1]);
    }
    if (!m_Airports.empty() && m_iCurrentAirportId != -1) {
        auto it = std::find_if(m_Airports.begin(), m_Airports.end(),
                               [&](const AmbientAirport& a) { return a.id == m_iCurrentAirportId; });
        // Only the current airport can send a jet, and only once its countdown is 0; the hour of
        // the day does not matter. If the start fails, the turn passes to the next airport for the
        // following call. If no jet is idle, the airport keeps its turn.
        if (it != m_Airports.end() && it->hours == 0) {
            if (CAmbientObject* jet = FindIdleObject(AMBIENT_JET)) {
                if (jet->StartAtAirport(m_iNextId, *it))
                    AddToActiveList(jet);
                else
                    NextAirport();
            }
        }
    }
    // The countdown moves only from 7 to 21 o'clock and stands still overnight. It runs after the
    // departure check, so an airport that goes from 1 to 0 in this call can send a jet in the next
    // one at the earliest.
    if (hour >= 7 && hour <= 21)
        for (AmbientAirport& a : m_Airports) {
            if (a.hours > 0)
                --a.hours;
            BookStructureFee(1, a.x, a.y, a.layer);
        }
}

// ---- Airports ----

void CAmbientManager::AddAirport(int x, int y, int layer, int direction)
{
    AmbientAirport entry{};
    entry.x = int16_t(x);
    entry.y = int16_t(y);
    entry.layer = int16_t(layer);
    entry.id = m_iNextAirportId;
    entry.direction = uint8_t(direction);
    entry.hours = 0;
    // The first airport of an empty list takes the turn at once, replacing an id left over from a
    // removed airport.
    if (m_Airports.empty())
        m_iCurrentAirportId = entry.id;
    m_Airports.push_back(entry);
    // The sum is done unsigned because signed overflow is undefined. The id -1 is skipped, since
    // OnHour and GetCurrentAirport use it for no airport.
    m_iNextAirportId = int32_t(uint32_t(m_iNextAirportId) + 1u);
    if (m_iNextAirportId == -1)
        m_iNextAirportId = 0;
}

void CAmbientManager::RemoveAirport(int x, int y, int layer)
{
    auto it = std::find_if(m_Airports.begin(), m_Airports.end(),
                           [&](const AmbientAirport& a) { return a.x == x && a.y == y && a.layer == layer; });
    if (it == m_Airports.end())
        return;
    const int32_t id = it->id;
    // A jet bound to this airport is stopped while the entry still exists; the loop ends after the
    // first match.
    for (CAmbientObject* object : m_Active)
        if (object->m_iKind == AMBIENT_JET && static_cast<CAmbientJet*>(object)->m_iAirportId == id) {
            object->Stop();
            break;
        }
    // The turn must move on before the erase, because NextAirport finds the successor from the
    // current entry. With ids 3, 5, 8 and 5 current it picks 8; after the erase it would fall back
    // to 3.
    if (m_iCurrentAirportId == id)
        NextAirport();
    // The entry is looked up again by id, so the erase does not depend on an iterator held across
    // Stop and NextAirport.
    it = std::find_if(m_Airports.begin(), m_Airports.end(), [&](const AmbientAirport& a) { return a.id == id; });
    if (it != m_Airports.end())
        m_Airports.erase(it);
}

void CAmbientManager::NextAirport()
{
    if (m_Airports.empty())
        return;
    auto it = std::find_if(m_Airports.begin(), m_Airports.end(),
                           [&](const AmbientAirport& a) { return a.id == m_iCurrentAirportId; });
    // A current id that is no longer in the list restarts the round at the front.
    if (it == m_Airports.end()) {
        m_iCurrentAirportId = m_Airports.front().id;
        return;
    }
    ++it;
    m_iCurrentAirportId = (it == m_Airports.end() ? m_Airports.front() : *it).id;
}

const AmbientAirport* CAmbientManager::FindAirport(int id) const
{
    for (const AmbientAirport& a : m_Airports)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Removing the sole airport leaves its id stored, because NextAirport wraps round to the same
// entry. The test for an empty list is what turns that into -1.
int CAmbientManager::GetCurrentAirport() const { return m_Airports.empty() ? -1 : m_iCurrentAirportId; }

// ---- The jet ----

void CAmbientJet::Init()
{
    CAmbientKindObject::Init();
    m_iAirportState = 0;
    m_iAirportX = m_iAirportY = 0;
    m_iAirportLayer = 0;
    m_iAirportId = 0;
    m_iDirection = 0;
    m_iSpare = 0;
    m_fPictureScale = 1.0f;
    m_fPitch = 0.0f;
}

// Plans the flight from the runway end and places the jet on its first waypoint. The airport
// fields must be set beforehand. On a return of 0 the position and waypoints are unchanged, so the
// caller can try again.
int CAmbientJet::PlanClimbOut()
{
    const int d = m_iDirection & 3;
    const int ex = m_iAirportX + kRunway[R5_RUNWAY_END][d][0], ey = m_iAirportY + kRunway[R5_RUNWAY_END][d][1];
    if (!InMap254(ex, ey) || m_iAirportLayer < 0 || m_iAirportLayer > 15)
        return 0;
    int distance = 0;
    AmbientPathPoint edge{int16_t(ex), int16_t(ey), int16_t(m_iAirportLayer)};
    switch (d) {
    case 0: distance = ex; edge.x = 0; break;
    case 1: distance = 255 - ey; edge.y = 255; break;
    case 2: distance = 255 - ex; edge.x = 255; break;
    default: distance = ey; edge.y = 0; break;
    }
    // Only directions 0 and 3 can give 0 here, with the runway end on cell 0. In the other two
    // InMap254 caps the coordinate at 254, which leaves at least 1.
    if (distance <= 0)
        return 0;
    const AmbientPathPoint end{int16_t(ex), int16_t(ey), int16_t(m_iAirportLayer)};
    AmbientPath path;
    if (distance < kStraightClimbOut) {
        path = {end, edge};
        BuildAmbientWaypoints(path, m_Waypoints, 0, nullptr, 0.9f);
    } else {
        // Far from the edge the jet flies 40 cells ahead and then 80 to the side. In direction 0
        // from (120, 100) the path is (120, 100), (80, 100), (80, 180).
        const int ax = ex + kClimbAlong * kAhead[d][0], ay = ey + kClimbAlong * kAhead[d][1];
        int sx = ax, sy = ay;
        // The limit of 176 keeps the side leg on the map: 175 + 80 = 255 is the highest result,
        // and 176 - 80 = 96 the lowest on the other branch.
        if (kAhead[d][0] != 0)
            sy += ey < 176 ? kClimbSideways : -kClimbSideways;
        else
            sx += ex < 176 ? kClimbSideways : -kClimbSideways;
        path = {end, {int16_t(ax), int16_t(ay), end.level}, {int16_t(sx), int16_t(sy), end.level}};
        BuildAmbientWaypoints(path, m_Waypoints, 1, nullptr, 0.9f);
    }
    MoveTo(m_Waypoints[0]);
    m_iSegment = 0;
    m_fT = 0.0f;
    return 1;
}

int CAmbientJet::StartAtAirport(int id, const AmbientAirport& entry)
{
    // PlanClimbOut reads these fields, so they are filled before it is called, and they keep the
    // new values even if the start fails. A successful start puts the jet at the runway end,
    // already climbing, without a ground run.
    m_iAirportX = entry.x;
    m_iAirportY = entry.y;
    m_iAirportLayer = entry.layer;
    m_iAirportId = entry.id;
    m_iDirection = entry.direction;
    m_iSpare = 1;
    const int d = m_iDirection & 3;
    const int sx = entry.x + kRunway[R1_TAKEOFF][d][0], sy = entry.y + kRunway[R1_TAKEOFF][d][1];
    if (!InMap254(sx, sy) || !PlanClimbOut())
        return 0;
    m_iSpare = 0;
    m_iState = AMBIENT_MOVING;
    m_iId = id;
    StartObjectSound(Info().soundChannel);
    return 1;
}

void CAmbientJet::RenderPitched(float heading)
{
    if (!m_pRenderer || !m_pSurface)
        return;
    D3DXMATRIX pitch, turn, world;
    D3DXMatrixRotationX(&pitch, m_fPitch);
    D3DXMatrixRotationY(&turn, heading + kPi);
    // Direct3D multiplies row vectors from the left, so the pitch acts first and tilts the model
    // about its own axis before the heading turns it. Swapping the two would tilt it about a fixed
    // world axis.
    D3DXMatrixMultiply(&world, &pitch, &turn);
    // Only the 3 x 3 rotation part is scaled; the translation row stays untouched.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            world.m[row][col] *= m_fPictureScale;
    m_matWorld = world;
    RenderPicture(world);
}

void CAmbientJet::SetHeading(float angle)
{
    m_fModelScale = m_fPictureScale;
    CAmbientKindObject::SetHeading(angle);
}

void CAmbientJet::SetViewRotation(int rotation) { RenderPitched(m_Heading[rotation & 3]); }

void CAmbientJet::RefreshHeading() { RenderPitched(m_Heading[CurrentRotation()]); }

void CAmbientJet::MoveAlongFirstSegment()
{
    float pos[3], screen[4][2];
    SegmentPoint(0, m_fT, pos, screen);
    // Only x and z are taken from the segment; the height in m_Position[1] stays as it was.
    m_Position[0] = pos[0];
    m_Position[2] = pos[2];
    std::memcpy(m_Screen, screen, sizeof m_Screen);
    // A cell is 32 world units wide and map y runs along negative z, so z = -320 gives cell y 10.
    m_iCellX = int16_t(m_Position[0] / 32.0f);
    m_iCellY = int16_t(-m_Position[2] / 32.0f);
}

// Moves the jet n steps along one straight leg and derives speed, scale and pitch from the
// progress m_fT. Returns 1 once the leg's end is reached, and again on further calls for the same
// leg, because m_fT stays at 1.
int CAmbientJet::RollAlongRunway(int n, int fromPoint, int toPoint, float speedFrom, float speedTo, float scaleFrom,
                                 float scaleTo)
{
    const int d = m_iDirection & 3;
    const AmbientPath path = {
        {int16_t(m_iAirportX + kRunway[fromPoint][d][0]), int16_t(m_iAirportY + kRunway[fromPoint][d][1]),
         int16_t(m_iAirportLayer)},
        {int16_t(m_iAirportX + kRunway[toPoint][d][0]), int16_t(m_iAirportY + kRunway[toPoint][d][1]),
         int16_t(m_iAirportLayer)}};
    // The leg is rebuilt only when the waypoints do not already end at this target. This lets
    // callers switch legs just by passing other points, and keeps m_fT from being reset on each
    // call.
    if (m_Waypoints.size() != 2 || m_Waypoints[1].cellX != path[1].x || m_Waypoints[1].cellY != path[1].y) {
        BuildAmbientWaypoints(path, m_Waypoints, 0, nullptr, 0.0f);
        m_iSegment = 0;
        m_fT = 0.0f;
    }
    // The floor of 1 prevents a division by zero on a leg without length.
    const float length = std::max(SegmentLength(0), 1.0f);
    m_fSpeed = speedFrom + (speedTo - speedFrom) * m_fT;
    m_fT = std::min(m_fT + float(n) * m_fSpeed / length, 1.0f);
    MoveAlongFirstSegment();
    m_fPictureScale = scaleFrom + (scaleTo - scaleFrom) * m_fT;
    // The pitch is 0 at the start, 20 degrees at the halfway point and back to 0 at the end.
    m_fPitch = kFullPitch * std::sin(kPi * m_fT);
    return m_fT >= 1.0f ? 1 : 0;
}

int CAmbientJet::Land(int n, int last)
{
    int done = 0;
    switch (m_iAirportState) {
    case 0:
    case 1:
        done = RollAlongRunway(n, R2_APPROACH, R3_TOUCHDOWN, 6.0f, 3.0f, 1.0f, 0.7f);
        // Reaching the touchdown point ends only the first leg, so done is cleared and the next
        // call starts the roll-out. Its starting speed 3.0 and scale 0.7 match the end of the
        // approach; changing one side alone would cause a visible jump.
        if (done)
            m_iAirportState = 2;
        done = 0;
        break;
    default:
        done = RollAlongRunway(n, R3_TOUCHDOWN, R5_RUNWAY_END, 3.0f, 0.6f, 0.7f, kGroundScale);
        break;
    }
    if (!UpdateObjectSound())
        StartObjectSound(Info().soundChannel);
    if (done) {
        m_fPitch = 0.0f;
        m_fPictureScale = kGroundScale;
        m_iState = 6;
        m_iCounter = kParkSteps;
        int32_t w = NearbyDemand(m_iAirportX, m_iAirportY) / 100;
        if (w & (1 << 25))
            w = 0;
        // The income is limited to 30,000,000: a demand of 12,000 gives w = 120 and pays
        // 12,000,000. The widening to 64 bits comes before the multiplication.
        AddFunds(int64_t(std::clamp(w, 0, 300)) * 100000);
    }
    const int r = CurrentRotation();
    if (last && IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetViewRotation(r);
    return 1;
}

// Looks for occupied cells four to seven levels above the airport's layer. For direction 0 and an
// airport at (100, 100), box A covers x 69..80 and y 93..103. A set m_iFlag skips box A, and
// without a manager the answer is 0.
int CAmbientJet::IsRunwayFree() const
{
    if (!m_pManager)
        return 0;
    const int d = m_iDirection & 3;
    for (int box = m_iFlag ? 1 : 0; box < 2; ++box) {
        const int8_t* b = box == 0 ? kBoxA[d] : kBoxB[d];
        for (int level = m_iAirportLayer + 4; level <= m_iAirportLayer + 7; ++level)
            for (int y = m_iAirportY + b[1]; y < m_iAirportY + b[1] + b[3]; ++y)
                for (int x = m_iAirportX + b[0]; x < m_iAirportX + b[0] + b[2]; ++x)
                    if (!m_pManager->IsCellFree(level, y, x))
                        return 0;
    }
    return 1;
}

int CAmbientJet::Park(int n, int)
{
    m_iCounter -= n;
    // A counter of exactly 0 still waits; the jet goes on only when it drops below.
    if (m_iCounter >= 0)
        return 1;
    m_iCounter = 0;
    const int hour = g_Calendar.hour;
    // The hour is looked at only when the wait runs out. In another hour, or with the airspace
    // occupied, a full wait of 720 steps begins again.
    if ((hour == 8 || hour == 12 || hour == 16 || hour == 20) && IsRunwayFree()) {
        m_iAirportState = 3;
        m_iState = 5;
    } else {
        m_iCounter = kParkSteps;
    }
    return 1;
}

int CAmbientJet::RunAndLiftOff(int n, int last, bool toListEnd)
{
    const int done = RollAlongRunway(n, R4_RUN_START, R5_RUNWAY_END, 0.6f, 6.0f, kGroundScale, 1.0f);
    if (!UpdateObjectSound())
        StartObjectSound(Info().soundChannel);
    // If no climb-out can be planned, the jet stays at the runway end. The finished leg still
    // matches its waypoints, so the next call reports done again and repeats the attempt.
    if (done && PlanClimbOut()) {
        m_fPitch = 0.0f;
        m_fPictureScale = 1.0f;
        m_fSpeed = Info().speed;
        m_iState = AMBIENT_MOVING;
        if (toListEnd && m_pManager)
            m_pManager->MoveInActiveList(this, 0);
    }
    const int r = CurrentRotation();
    if (last && IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetViewRotation(r);
    return 1;
}

int CAmbientJet::TakeOffRun(int n, int last)
{
    // The thirds of the run give states 3, 4 and 5, using the progress left by the previous call:
    // 0.5 gives 4. The cap keeps a progress of 1 from giving 6, which Taxi uses for its own leg.
    m_iAirportState = 3 + std::min(2, int(m_fT * 3.0f));
    return RunAndLiftOff(n, last, true);
}

int CAmbientJet::Taxi(int n, int last)
{
    if (m_iAirportState == 7)
        return RunAndLiftOff(n, last, false);
    // The taxi leg is built once, from the jet's present cell to the start of the run. State 6
    // marks it as built, and the size test builds it again if the waypoints do not form a
    // two-point leg.
    if (m_iAirportState != 6 || m_Waypoints.size() != 2) {
        const int d = m_iDirection & 3;
        // The current waypoint is copied before the build, which refills the list it comes from.
        const AmbientWaypoint here = CurrentWaypoint();
        const AmbientPath path = {{m_iCellX, m_iCellY, m_iLevel},
                                  {int16_t(m_iAirportX + kRunway[R4_RUN_START][d][0]),
                                   int16_t(m_iAirportY + kRunway[R4_RUN_START][d][1]), int16_t(m_iAirportLayer)}};
        BuildAmbientWaypoints(path, m_Waypoints, 0, &here, 0.0f);
        m_iSegment = 0;
        m_fT = 0.0f;
        m_iAirportState = 6;
    }
    m_fSpeed = 0.6f;
    m_fT = std::min(m_fT + float(n) * m_fSpeed / std::max(SegmentLength(0), 1.0f), 1.0f);
    MoveAlongFirstSegment();
    if (m_fT >= 1.0f) {
        m_iAirportState = 7;  // on the runway: the take-off run follows
        m_fT = 0.0f;
        // The empty list makes RollAlongRunway build the take-off leg on the next call.
        m_Waypoints.clear();
    }
    if (!UpdateObjectSound())
        StartObjectSound(Info().soundChannel);
    const int r = CurrentRotation();
    if (last && IsOnScreen(m_Screen[r][0], m_Screen[r][1]))
        SetViewRotation(r);
    return 1;
}

void CAmbientJet::WriteKindFields(BYTE* header) const
{
    // Packs x into the low and y into the high 16 bits: (100, 50) becomes 0x00320064. The casts to
    // uint16_t stop a negative x from spreading its sign into y.
    const int32_t cell = int32_t(uint32_t(uint16_t(m_iAirportX)) | (uint32_t(uint16_t(m_iAirportY)) << 16));
    const int32_t values[6] = {cell, m_iAirportLayer, m_iAirportId, m_iDirection, m_iAirportState, m_iSpare};
    // The six values fill bytes 32 to 55 and the two floats bytes 60 to 67, so the header needs at
    // least 68 bytes. ReadKindFields relies on the same offsets and order.
    std::memcpy(header + 32, values, sizeof values);
    std::memcpy(header + 60, &m_fPictureScale, sizeof m_fPictureScale);
    std::memcpy(header + 64, &m_fPitch, sizeof m_fPitch);
}

void CAmbientJet::ReadKindFields(const BYTE* header)
{
    int32_t values[6];
    std::memcpy(values, header + 32, sizeof values);
    // The cast to int16_t restores the sign of each half.
    m_iAirportX = int16_t(values[0] & 0xFFFF);
    m_iAirportY = int16_t((values[0] >> 16) & 0xFFFF);
    m_iAirportLayer = values[1];
    m_iAirportId = values[2];
    m_iDirection = values[3] & 0xFF;
    m_iAirportState = values[4];
    m_iSpare = values[5];
    std::memcpy(&m_fPictureScale, header + 60, sizeof m_fPictureScale);
    std::memcpy(&m_fPitch, header + 64, sizeof m_fPitch);
    // A scale that is not finite, not positive or above 4 becomes 1, so that a bad stored value
    // does not reach the world matrix.
    if (!std::isfinite(m_fPictureScale) || m_fPictureScale <= 0.0f || m_fPictureScale > 4.0f)
        m_fPictureScale = 1.0f;
    if (!std::isfinite(m_fPitch))
        m_fPitch = 0.0f;
}
