// The train manager's slots: construction and release, freeing a slot, and
// the small per-slot operations and queries that the step, the windows, the
// sounds and the map view use.
#include "sim/train_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/engine.h"
#include "mapview/map_view.h"
#include "sim/train_model_table.h"
#include "sim/train_catalogue.h"
#include "world/cell_map.h"

namespace {

// Operated slots only (0..59); render slots 60..73 fail this test, so the per-slot arrays sized
// TRAIN_SLOTS are not indexed past their end.
bool SlotInRange(int slot) { return slot >= 0 && slot < TRAIN_SLOTS; }

// Deletes both arrays but leaves the holder itself to the caller. Nulling the pointers makes a
// second call harmless, and a half-filled holder is accepted because delete[] ignores null.
void FreeScreenArrays(TrainCarScreen* screen)
{
    delete[] screen->x;
    delete[] screen->y;
    screen->x = nullptr;
    screen->y = nullptr;
}

// Goes through the type id, not the raw byte, because the two differ for types past the system
// count. Callers test the result for null before reading it.
const TrainTypeRecord* SlotTypeRecord(const CTrainManager& m, int slot)
{
    return FindTrainTypeRecord(m.GetSlotTypeId(slot));
}

// Capacity of car position `car` of a train of `cars` cars: position by
// position, or through the formation table when the type's first capacity
// is 1.
int CarCapacity(const TrainTypeRecord& type, int cars, int car)
{
    int position = car;
    // The table row is the train length less one, so `cars` must be at least 1. Car 1 of a 3-car
    // train reads row 2, column 1, and the entry found there is the capacity position to use.
    if (type.m_aiCarCapacity[0] == 1)
        position = g_FormationCarTable[cars - 1][car];
    // Guards the capacity array against a table entry outside it; such a car counts as carrying
    // nothing.
    if (position < 0 || position >= TRAIN_MAX_CARS)
        return 0;
    return type.m_aiCarCapacity[position];
}

}  // namespace

int TrainTypeIdOfByte(int typeByte)
{
    // Without a catalogue the count is 0, so a byte from 0 up is then mapped into the user id
    // range. With a count of 90, byte 89 stays 89 and byte 90 becomes 90 + TRAIN_USER_ID_BASE.
    const int systemCount = g_TrainCatalogue ? g_TrainCatalogue->GetSystemCount() : 0;
    return typeByte < systemCount ? typeByte : typeByte + TRAIN_USER_ID_BASE;
}

TrainCar* GetTrainCarRecord(CTrainManager* manager, int slot, int car)
{
    if (!manager || slot < 0 || slot >= TRAIN_SLOTS || car < 0 || car >= TRAIN_SLOT_CARS)
        return nullptr;
    return &manager->m_Cars[slot][car];
}

// Gives the cell of the car's middle point, in cells and layers, not in the 1/32 units of the
// other coordinates.
void GetCarPosition(const TrainCar& car, int32_t* x, int32_t* y, int32_t* layer)
{
    *x = car.cellX;
    *y = car.cellY;
    *layer = car.level;
}

CTrainManager::CTrainManager()
{
    // memset works for these non-zero values because the arrays hold single bytes.
    std::memset(m_byType, TRAIN_TYPE_FREE, sizeof(m_byType));
    std::memset(m_byInService, 0, sizeof(m_byInService));
    std::memset(m_byCarsMode, 0, sizeof(m_byCarsMode));
    std::memset(m_byLeadCar, 0, sizeof(m_byLeadCar));
    std::memset(m_byStatus, TRAIN_STOPPED, sizeof(m_byStatus));
    std::memset(m_byRampStep, 0, sizeof(m_byRampStep));
    std::memset(m_CarPointFlags, 0, sizeof(m_CarPointFlags));
    std::memset(m_i64TimeBudget, 0, sizeof(m_i64TimeBudget));
    std::memset(m_i64FrameBudget, 0, sizeof(m_i64FrameBudget));
    std::memset(m_Cars, 0, sizeof(m_Cars));
    // Zero would be a valid route index, so the cleared cars need -1 to count as having no route.
    for (auto& cars : m_Cars)
        for (TrainCar& car : cars)
            car.route = -1;
    std::memset(m_Runs, 0, sizeof(m_Runs));
    std::memset(m_Trips, 0, sizeof(m_Trips));
    std::memset(m_SpeedRamp, 0, sizeof(m_SpeedRamp));
    std::memset(m_Jobs, 0, sizeof(m_Jobs));
    std::memset(m_byCarOut, 0, sizeof(m_byCarOut));
    std::memset(m_i64OutTime, 0, sizeof(m_i64OutTime));
    std::memset(m_byAwayState, 0, sizeof(m_byAwayState));
    std::memset(m_byEntrySteps, 0, sizeof(m_byEntrySteps));
    std::memset(m_byAway, 0, sizeof(m_byAway));
    // Every render slot starts empty, the map-edge ones as well: they are
    // set up by the edge lines, but never read uninitialised before that.
    for (int s = 0; s < TRAIN_RENDER_SLOTS; ++s)
        ClearRenderSlot(s);
}

CTrainManager::~CTrainManager()
{
    // The engine's release frees the screen holder; a manager that is
    // destroyed without it does not leak the holder.
    if (m_pCarScreen) {
        FreeScreenArrays(m_pCarScreen);
        delete m_pCarScreen;
        m_pCarScreen = nullptr;
    }
}

// Creates the screen position holder once; later calls keep the existing one and only reset the
// draw nodes. The constructor does not do this, so m_pCarScreen stays null until this call
// succeeds.
BOOL CTrainManager::AllocCarTables()
{
    if (!m_pCarScreen) {
        TrainCarScreen* screen = new (std::nothrow) TrainCarScreen;
        if (!screen)
            return FALSE;
        // The trailing parentheses zero the entries, so a car that has not been placed yet reads
        // as 0, 0.
        screen->x = new (std::nothrow) int32_t[TRAIN_CAR_COUNT]();
        screen->y = new (std::nothrow) int32_t[TRAIN_CAR_COUNT]();
        if (!screen->x || !screen->y) {
            FreeScreenArrays(screen);
            delete screen;
            return FALSE;
        }
        // Stored only once both arrays exist, so a failed allocation leaves the member null.
        m_pCarScreen = screen;
    }
    ResetDrawNodes();
    return TRUE;
}

void CTrainManager::ReleaseDrawNodes()
{
    // The draw lists are emptied before this; the nodes only forget them.
    ResetDrawNodes();
    if (m_pCarScreen)
        FreeScreenArrays(m_pCarScreen);
}

// Returns a slot to the free state of the constructor, but only the route of each car record is
// reset; positions, headings and the speed ramp keep their old values until overwritten. All seven
// cars are handled, not just the train's current count.
BOOL CTrainManager::ResetSlot(int slot)
{
    if (!SlotInRange(slot))
        return FALSE;
    // Its sprites leave the draw lists before the model row (which owns
    // their pictures) is freed.
    for (int c = 0; c < TRAIN_SLOT_CARS; ++c) {
        RemoveCarNodes(slot, c);
        m_Cars[slot][c].route = -1;
    }
    m_byType[slot] = TRAIN_TYPE_FREE;
    m_byInService[slot] = 0;
    m_byCarsMode[slot] = 0;
    m_byLeadCar[slot] = 0;
    m_byStatus[slot] = TRAIN_STOPPED;
    m_byRampStep[slot] = 0;
    std::memset(m_CarPointFlags[slot], 0, sizeof(m_CarPointFlags[slot]));
    m_i64TimeBudget[slot] = 0;
    m_i64FrameBudget[slot] = 0;
    std::memset(&m_Runs[slot], 0, sizeof(m_Runs[slot]));
    std::memset(&m_Trips[slot], 0, sizeof(m_Trips[slot]));
    std::memset(&m_Jobs[slot], 0, sizeof(m_Jobs[slot]));
    std::memset(m_byCarOut[slot], 0, sizeof(m_byCarOut[slot]));
    m_i64OutTime[slot] = 0;
    m_byAwayState[slot] = 0;
    m_byEntrySteps[slot] = 0;
    m_byAway[slot] = 0;
    ClearRenderSlot(slot);
    if (g_TrainModelTable)
        g_TrainModelTable->FreeRow(slot);
    return TRUE;
}

// Accepts all render slots, 0..73, unlike the operated-slot methods. The picture pointers are
// dropped without being released, since the manager does not own them.
void CTrainManager::ClearRenderSlot(int renderSlot)
{
    if (renderSlot < 0 || renderSlot >= TRAIN_RENDER_SLOTS)
        return;
    std::memset(m_RenderCars[renderSlot], 0, sizeof(m_RenderCars[renderSlot]));
    std::memset(m_byImageState[renderSlot], 0, sizeof(m_byImageState[renderSlot]));
    for (IDirect3DTexture9*& image : m_pCarImage[renderSlot])
        image = nullptr;
}

BOOL CTrainManager::IsSlotValid(int slot) const { return SlotInRange(slot) && m_byType[slot] != TRAIN_TYPE_FREE; }

BOOL CTrainManager::IsSlotInUse(int slot) const
{
    return IsSlotValid(slot) && m_byInService[slot] && !m_byAway[slot];
}

// The raw type byte, or -1 when free; GetSlotTypeId gives the catalogue id instead.
int CTrainManager::GetSlotType(int slot) const { return IsSlotValid(slot) ? m_byType[slot] : -1; }

int CTrainManager::GetSlotTypeId(int slot) const
{
    return IsSlotValid(slot) ? TrainTypeIdOfByte(m_byType[slot]) : -1;
}

// Decides whether a train's load is cargo or passengers for the load methods below. A free slot or
// an unknown type has no record and gives FALSE.
BOOL CTrainManager::IsSpecialKindType(int slot) const
{
    const TrainTypeRecord* type = SlotTypeRecord(*this, slot);
    return type && (type->m_iCategory == TRAIN_FREIGHT_CATEGORY_A || type->m_iCategory == TRAIN_FREIGHT_CATEGORY_B);
}

int CTrainManager::GetTrainShortValue(int slot) const
{
    if (!SlotInRange(slot))
        return 0;
    return IsSpecialKindType(slot) ? m_Runs[slot].cargo : m_Runs[slot].passengers;
}

int CTrainManager::GetCargoCapacity(int slot) const
{
    if (!IsSpecialKindType(slot))
        return 0;
    // Not null here: IsSpecialKindType has just found the same record.
    const TrainTypeRecord* type = SlotTypeRecord(*this, slot);
    const int cars = GetTableCarCount(slot);
    int sum = 0;
    for (int c = 0; c < cars; ++c)
        sum += CarCapacity(*type, cars, c);
    return sum;
}

// Fills the cars in order from car 0 until the train's load is used up. A load of 100 over
// capacities 80, 0 and 80 gives 80, skips the second car, and gives 20. Load beyond the total
// capacity is not assigned to any car.
void CTrainManager::DistributeLoad(int slot)
{
    const TrainTypeRecord* type = SlotTypeRecord(*this, slot);
    if (!type)
        return;
    const int cars = GetTableCarCount(slot);
    int left = IsSpecialKindType(slot) ? m_Runs[slot].cargo : m_Runs[slot].passengers;
    for (int c = 0; c < cars; ++c) {
        const int capacity = CarCapacity(*type, cars, c);
        if (capacity <= 0)
            continue;
        // The lower bound keeps a negative total from reaching a car; each car then gets 0.
        const int load = std::max(0, std::min(capacity, left));
        left -= load;
        if (g_TrainModelTable)
            g_TrainModelTable->SetCarLoad(slot, c, load);
        // State 1 requests a new picture, as the load may change how the car looks. Cars without
        // capacity keep their state.
        m_byImageState[slot][c] = 1;
    }
}

// Finds the outermost end of the train in its direction of travel. With several cars that is the
// front of car 0, or the rear of the last car when any other car leads. A single car is its own
// first and last, so the sign of its travel decides.
BOOL CTrainManager::GetLeadPoint(int slot, int32_t* x, int32_t* y, int32_t* z) const
{
    if (!SlotInRange(slot))
        return FALSE;
    const int cars = GetTableCarCount(slot);
    const TrainCar* car;
    bool front;
    if (cars <= 1) {
        car = &m_Cars[slot][0];
        front = car->travel >= 0;
    } else if (m_byLeadCar[slot] == 0) {
        car = &m_Cars[slot][0];
        front = true;
    } else {
        car = &m_Cars[slot][cars - 1];
        front = false;
    }
    *x = front ? car->frontX : car->rearX;
    *y = front ? car->frontY : car->rearY;
    *z = front ? car->frontZ : car->rearZ;
    return TRUE;
}

BOOL CTrainManager::GetLeadMidPoint(int slot, int32_t* x, int32_t* y, int32_t* z) const
{
    if (!SlotInRange(slot))
        return FALSE;
    // The lead car is a stored byte that could exceed the table, so it is held at the last column.
    const TrainCar& car = m_Cars[slot][std::min<int>(m_byLeadCar[slot], TRAIN_SLOT_CARS - 1)];
    *x = car.midX;
    *y = car.midY;
    *z = car.midZ;
    return TRUE;
}

int CTrainManager::GetTravelQuadrant(int slot) const
{
    if (!SlotInRange(slot))
        return 0;
    const int cars = GetTableCarCount(slot);
    const int lead = std::min<int>(m_byLeadCar[slot], TRAIN_SLOT_CARS - 1);
    const TrainCar& car = m_Cars[slot][lead];
    // Cars keep their own heading when the train runs the other way, so travel against it must be
    // detected: by the sign of travel for one car, by a non-zero lead car for more.
    const bool backwards = cars <= 1 ? car.travel < 0 : lead != 0;
    // Half a turn is 32 of 64, and the mask wraps the sum. Heading 40 running backwards gives 72,
    // wrapped to 8, quadrant 0; running forwards it is quadrant 2.
    const int heading = (car.heading + (backwards ? 32 : 0)) & 63;
    return heading / 16;
}

// TRUE only for a real change. Setting the current status again leaves the ramp step alone, so a
// repeated call does not restart a speed change.
BOOL CTrainManager::SetStatus(int slot, int status)
{
    if (!SlotInRange(slot) || m_byStatus[slot] == status)
        return FALSE;
    m_byStatus[slot] = uint8_t(status);
    // These states are not speed changes, so the next ramp starts from step 0. The accelerating
    // and braking states keep the step, letting one take over from another midway.
    if (status == TRAIN_STOPPED || status == TRAIN_RUNNING || status == TRAIN_AT_STATION || status == TRAIN_HALTED)
        m_byRampStep[slot] = 0;
    return TRUE;
}

// Point 0 is the front, 2 the rear and any other value the middle. The result is the track piece
// under it, or -1 when the slot, car, map or cell does not give one.
int CTrainManager::GetCarPointPiece(int slot, int car, int point) const
{
    if (!SlotInRange(slot) || car < 0 || car >= GetTableCarCount(slot) || !g_pCellMap || !g_pCellMap->m_pCells)
        return -1;
    const TrainCar& c = m_Cars[slot][car];
    int x, y, z;
    if (point == 0) {
        x = c.frontX, y = c.frontY, z = c.frontZ;
    } else if (point == 2) {
        x = c.rearX, y = c.rearY, z = c.rearZ;
    } else {
        x = c.midX, y = c.midY, z = c.midZ;
    }
    // Units to cells and layers: x = 100 lies in cell 3.
    x /= TRAIN_UNITS_PER_CELL;
    y /= TRAIN_UNITS_PER_CELL;
    z /= TRAIN_UNITS_PER_CELL;
    if (x < 0 || x >= CELLMAP_SIZE || y < 0 || y >= CELLMAP_SIZE || z < 0 || z >= CELLMAP_LEVELS)
        return -1;
    // The layer comes first in this call. Byte 0 of the cell is its kind, and byte 1 is read as a
    // piece only for rail.
    const BYTE* cell = g_pCellMap->Cell(z, x, y);
    return cell[0] == CELL_RAIL ? cell[1] : -1;
}

// ---- Follow camera ----

namespace {

// The lookup registered before this one; FollowTrain hands it the modes it does not serve.
CMapView::FollowTargetFn s_pfnOtherFollowTarget = nullptr;

BOOL FollowTrain(int mode, int index, int rotation, float* px, float* py, int* level)
{
    if (mode != SUBVIEW_FOLLOW_TRAIN)
        return s_pfnOtherFollowTarget ? s_pfnOtherFollowTarget(mode, index, rotation, px, py, level) : FALSE;
    const CTrainManager* m = g_TrainManager;
    // The arrays are tested as well as the holder, because ReleaseDrawNodes nulls them while the
    // holder stays.
    if (!m || !m->IsSlotValid(index) || m->m_byInService[index] != 1 || !m->m_pCarScreen || !m->m_pCarScreen->x)
        return FALSE;
    // The screen positions were taken in the current rotation when the cars
    // were placed; the middle of the lead and the trailing car.
    const int cars = std::max(1, m->GetTableCarCount(index));
    const int lead = std::min<int>(m->m_byLeadCar[index], cars - 1);
    // The opposite end of the train from the lead. In slot 2 with 4 cars led by car 0, the entries
    // are 14 and 17; led by car 3, they swap. A single car pairs with itself, so the average is
    // its own position.
    const int trailing = lead == cars - 1 ? 0 : cars - 1;
    const int a = index * TRAIN_SLOT_CARS + lead, b = index * TRAIN_SLOT_CARS + trailing;
    *px = float(m->m_pCarScreen->x[a] + m->m_pCarScreen->x[b]) * 0.5f;
    *py = float(m->m_pCarScreen->y[a] + m->m_pCarScreen->y[b]) * 0.5f;
    *level = m->m_Cars[index][lead].level;
    return TRUE;
}

}  // namespace

void RegisterTrainFollowTarget()
{
    // Registering twice would save FollowTrain as its own fallback, and any other follow mode
    // would then recurse without end.
    if (CMapView::s_pfnFollowTarget == &FollowTrain)
        return;
    s_pfnOtherFollowTarget = CMapView::s_pfnFollowTarget;
    CMapView::s_pfnFollowTarget = &FollowTrain;
}
