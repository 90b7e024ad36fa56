// The trains' two save sections, beside the data they store. Little-endian
// in-memory images of the manager's arrays and records, per-slot arrays in
// slot order, per-car arrays slot-major.
//
// Operated slots (51,720 bytes):
//   0 type bytes [60], 60 in service, 120 cars and run mode, 180 lead car,
//   240 status, 300 ramp step, 360 time budget int64[60], 840 frame budget
//   int64[60], 1,320 the 420 cars of 120 bytes.
// Stations, jobs and away state (69,376 bytes):
//   0 TrainRun[60] (64 bytes), 3,840 FreightJob[60] (32), 5,760 TrainTrip[60]
//   (28), 7,440 the map-edge lines block (224), 7,664 car out [60][7],
//   8,084 out time int64[60], 8,564 away state, 8,624 entry steps,
//   8,684 away, 8,744 zero to the end.
#include <cstring>

#include "core/engine.h"
#include "mapview/iso_view.h"
#include "sim/edge_lines.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"
#include "sim/train_model_table.h"
#include "sim/train_sound_hooks.h"
#include "sim/train_speed_table.h"
#include "world/track_geometry.h"

namespace {

constexpr size_t kOpsBytes = 51720;
constexpr size_t kStateBytes = 69376;
constexpr size_t kCarsOffset = 1320;
constexpr size_t kJobsOffset = 3840;
constexpr size_t kTripsOffset = 5760;
constexpr size_t kEdgeOffset = 7440;
constexpr size_t kCarOutOffset = 7664;
constexpr size_t kOutTimeOffset = 8084;
constexpr size_t kAwayStateOffset = 8564;
constexpr size_t kEntryStepsOffset = 8624;
constexpr size_t kAwayOffset = 8684;
constexpr size_t kStateUsed = 8744;

static_assert(kCarsOffset + sizeof(TrainCar) * TRAIN_CAR_COUNT == kOpsBytes);
static_assert(sizeof(TrainRun) * TRAIN_SLOTS == kJobsOffset);
static_assert(kJobsOffset + sizeof(FreightJob) * TRAIN_SLOTS == kTripsOffset);
static_assert(kTripsOffset + sizeof(TrainTrip) * TRAIN_SLOTS == kEdgeOffset);
static_assert(kEdgeOffset + sizeof(CEdgeLines) == kCarOutOffset);
static_assert(kAwayOffset + TRAIN_SLOTS == kStateUsed);

template <class T>
void Put(BYTE* dest, size_t offset, const T& field)
{
    std::memcpy(dest + offset, &field, sizeof field);
}

template <class T>
void Take(T& field, const BYTE* src, size_t offset)
{
    std::memcpy(&field, src + offset, sizeof field);
}

// A slot the step can run: its type byte names a speed record (or the slot
// is free), its car count fits the car table, its lead car is one of its
// cars and every car follows a route of the table (or none).
bool SlotIsRunnable(const BYTE* payload, int s)
{
    const int type = payload[s];
    if (type == TRAIN_TYPE_FREE)
        return true;
    if (type >= TRAIN_SPEED_RECORDS)
        return false;
    const int cars = payload[120 + s] & 0x0F;
    if (cars > TRAIN_SLOT_CARS)
        return false;
    if (payload[180 + s] >= (cars > 0 ? cars : 1))
        return false;
    for (int c = 0; c < TRAIN_SLOT_CARS; ++c) {
        TrainCar car;
        std::memcpy(&car, payload + kCarsOffset + sizeof(TrainCar) * size_t(s * TRAIN_SLOT_CARS + c), sizeof car);
        for (int32_t route : {car.route, car.frontRoute, car.rearRoute})
            if (route < -1 || route >= TRACK_ROUTE_RECORDS)
                return false;
    }
    return true;
}

bool EdgeBlockIsRunnable(const BYTE* payload)
{
    CEdgeLines lines;
    std::memcpy(&lines, payload + kEdgeOffset, sizeof lines);
    for (const EdgeLineRecord& l : lines.m_Lines) {
        if (l.m_iProgress < EDGE_LINE_OPEN || l.m_iProgress > EDGE_LINE_BUILD_STEPS + 1)
            return false;
        if (l.m_iFixed < 0 || l.m_iFixed > EDGE_LINE_CELLS - 2)
            return false;
        for (int d = 0; d < 2; ++d)
            for (int e = 0; e < 2; ++e) {
                const int slot = l.m_aiSlot[d][e];
                if (slot < -1 || slot >= TRAIN_RENDER_SLOTS)
                    return false;
                if (l.m_aiCars[d][e] < 0 || l.m_aiCars[d][e] > TRAIN_RENDER_CARS)
                    return false;
            }
    }
    return true;
}

}  // namespace

BOOL CTrainManager::GetOpsSectionSize(int64_t* size)
{
    if (size)
        *size = int64_t(kOpsBytes);
    return TRUE;
}

int64_t CTrainManager::GetStateSectionSize() { return int64_t(kStateBytes); }

BOOL CTrainManager::SaveOpsSection(BYTE* buffer, size_t size) const
{
    if (!buffer || size != kOpsBytes)
        return FALSE;
    Put(buffer, 0, m_byType);
    Put(buffer, 60, m_byInService);
    Put(buffer, 120, m_byCarsMode);
    Put(buffer, 180, m_byLeadCar);
    Put(buffer, 240, m_byStatus);
    Put(buffer, 300, m_byRampStep);
    Put(buffer, 360, m_i64TimeBudget);
    Put(buffer, 840, m_i64FrameBudget);
    Put(buffer, kCarsOffset, m_Cars);
    return TRUE;
}

BOOL CTrainManager::SaveStateSection(BYTE* buffer, size_t size) const
{
    if (!buffer || size != kStateBytes)
        return FALSE;
    std::memset(buffer, 0, kStateBytes);
    Put(buffer, 0, m_Runs);
    Put(buffer, kJobsOffset, m_Jobs);
    Put(buffer, kTripsOffset, m_Trips);
    if (g_EdgeLines)
        std::memcpy(buffer + kEdgeOffset, g_EdgeLines, sizeof(CEdgeLines));
    Put(buffer, kCarOutOffset, m_byCarOut);
    Put(buffer, kOutTimeOffset, m_i64OutTime);
    Put(buffer, kAwayStateOffset, m_byAwayState);
    Put(buffer, kEntryStepsOffset, m_byEntrySteps);
    Put(buffer, kAwayOffset, m_byAway);
    return TRUE;
}

BOOL CTrainManager::LoadOpsSection(const BYTE* payload, size_t size)
{
    if (!payload || size != kOpsBytes)
        return FALSE;
    for (int s = 0; s < TRAIN_SLOTS; ++s)
        if (!SlotIsRunnable(payload, s))
            return FALSE;

    // The sprites of the trains loaded before leave the draw lists.
    ResetDrawNodes();
    if (g_IsoView)
        g_IsoView->ClearDrawLists();
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (m_byType[s] == TRAIN_TYPE_FREE)
            continue;
        if (g_TrainModelTable)
            g_TrainModelTable->FreeRow(s);
        ClearRenderSlot(s);
    }
    const TrainSoundHooks& sound = GetTrainSoundHooks();
    for (const TrainCellKey& key : m_CrossingsHeld)
        if (sound.removeCrossing)
            sound.removeCrossing(key.x, key.y, key.layer);
    m_CrossingsHeld.clear();

    Take(m_byType, payload, 0);
    Take(m_byInService, payload, 60);
    Take(m_byCarsMode, payload, 120);
    Take(m_byLeadCar, payload, 180);
    Take(m_byStatus, payload, 240);
    Take(m_byRampStep, payload, 300);
    Take(m_i64TimeBudget, payload, 360);
    Take(m_i64FrameBudget, payload, 840);
    for (int s = 0; s < TRAIN_SLOTS; ++s)
        if (m_byType[s] != TRAIN_TYPE_FREE && g_TrainModelTable)
            g_TrainModelTable->LoadRow(s, TrainTypeIdOfByte(m_byType[s]), GetCarCount(s));
    Take(m_Cars, payload, kCarsOffset);
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (m_byType[s] == TRAIN_TYPE_FREE)
            continue;
        if (m_byInService[s])
            for (int c = 0; c < GetTableCarCount(s); ++c)
                ReplaceCar(s, c);
        BuildSpeedRamp(s);
    }
    return TRUE;
}

BOOL CTrainManager::LoadStateSection(const BYTE* payload, size_t size)
{
    if (!payload || size != kStateBytes || !EdgeBlockIsRunnable(payload))
        return FALSE;
    for (int s = 0; s < TRAIN_SLOTS; ++s)
        if (payload[kAwayStateOffset + size_t(s)] > GetTableCarCount(s) + 3)
            return FALSE;
    Take(m_Runs, payload, 0);
    for (int s = 0; s < TRAIN_SLOTS; ++s)
        DistributeLoad(s);
    Take(m_Jobs, payload, kJobsOffset);
    Take(m_Trips, payload, kTripsOffset);
    if (g_EdgeLines)
        std::memcpy(g_EdgeLines, payload + kEdgeOffset, sizeof(CEdgeLines));
    Take(m_byCarOut, payload, kCarOutOffset);
    Take(m_i64OutTime, payload, kOutTimeOffset);
    Take(m_byAwayState, payload, kAwayStateOffset);
    Take(m_byEntrySteps, payload, kEntryStepsOffset);
    Take(m_byAway, payload, kAwayOffset);
    return TRUE;
}
