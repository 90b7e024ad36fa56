/*
 * Builds a sorted list of the defined train types and answers small questions about single types.
 * SortTrainTypeRoster refills the list from the catalogue, then sorts it one key level at a time,
 * while the position map is kept as the exact inverse of the list. GetTrainRosterPos reads that
 * map, so it reports the state of the last sort. The remaining functions go to the type's record
 * and need no roster; only the standard car count is cached between calls.
 */
#include "sim/train_roster.h"

#include <utility>

#include "sim/train_catalogue.h"

int32_t g_TrainRoster[TRAIN_ROSTER_MAX] = {};
std::unordered_map<int32_t, int32_t> g_TrainRosterPos;
int32_t g_TrainRosterCount = 0;
std::unordered_map<int32_t, uint8_t> g_StdCarCache;

namespace {

// The sort key `level` (0 most significant) of a type by the mode; false
// when the mode has no key of that level.
bool SortKey(int mode, int level, const TrainTypeRecord* r, int32_t* key)
{
    // Rows are sort modes, columns key levels from most to least significant. The company mode has
    // only two levels, so its third is null and reports no key.
    static constexpr int32_t TrainTypeRecord::*kKeys[3][3] = {
        {&TrainTypeRecord::m_iCategory, &TrainTypeRecord::m_iCompany, &TrainTypeRecord::m_iOrderKey},
        {&TrainTypeRecord::m_iTopSpeed, &TrainTypeRecord::m_iCompany, &TrainTypeRecord::m_iOrderKey},
        {&TrainTypeRecord::m_iCompany, &TrainTypeRecord::m_iOrderKey, nullptr},
    };
    if (mode < 0 || mode > 2 || level < 0 || level > 2 || !kKeys[mode][level])
        return false;
    *key = r ? r->*kKeys[mode][level] : 0;
    return true;
}

void SwapRosterEntries(int a, int b)
{
    std::swap(g_TrainRoster[a], g_TrainRoster[b]);
    // Both positions are written after the exchange, otherwise GetTrainRosterPos would point at
    // the neighbour.
    g_TrainRosterPos[g_TrainRoster[a]] = a;
    g_TrainRosterPos[g_TrainRoster[b]] = b;
}

// Series of neighbour exchanges for one key level: neighbours equal in every
// more significant key and out of order in this one are exchanged until a
// pass exchanges nothing. Exchanging only neighbours keeps equal entries in
// their order.
void SortLevel(int mode, int level)
{
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int i = 0; i + 1 < g_TrainRosterCount; ++i) {
            const TrainTypeRecord* a = FindTrainTypeRecord(g_TrainRoster[i]);
            const TrainTypeRecord* b = FindTrainTypeRecord(g_TrainRoster[i + 1]);
            bool sameAbove = true;
            for (int upper = 0; upper < level && sameAbove; ++upper) {
                int32_t ka = 0, kb = 0;
                SortKey(mode, upper, a, &ka);
                SortKey(mode, upper, b, &kb);
                sameAbove = ka == kb;
            }
            int32_t ka = 0, kb = 0;
            // Strictly greater: exchanging equal keys would repeat for ever and lose the id order
            // among ties. A mode without this key makes SortKey return false, so nothing moves.
            if (sameAbove && SortKey(mode, level, a, &ka) && SortKey(mode, level, b, &kb) && ka > kb) {
                SwapRosterEntries(i, i + 1);
                exchanged = true;
            }
        }
    }
}

void AppendIfDefined(int typeId)
{
    const TrainTypeRecord* r = FindTrainTypeRecord(typeId);
    if (!r || r->m_iDefined != 1 || g_TrainRosterCount >= TRAIN_ROSTER_MAX)
        return;
    g_TrainRoster[g_TrainRosterCount] = typeId;
    // The position is stored before the count grows, so it equals the index just filled.
    g_TrainRosterPos[typeId] = g_TrainRosterCount;
    ++g_TrainRosterCount;
}

}  // namespace

void SortTrainTypeRoster(int mode)
{
    g_TrainRosterCount = 0;
    g_TrainRosterPos.clear();
    if (g_TrainCatalogue) {
        for (int id = 0; id < g_TrainCatalogue->GetSystemCount() && g_TrainRosterCount < TRAIN_ROSTER_MAX; ++id)
            AppendIfDefined(id);
        for (int i = 0; i < g_TrainCatalogue->GetUserCount() && g_TrainRosterCount < TRAIN_ROSTER_MAX; ++i)
            AppendIfDefined(TRAIN_USER_ID_BASE + i);
    }
    // Most significant key first; each later level only reorders runs that tie in all the levels
    // before it.
    for (int level = 0; level < 3; ++level)
        SortLevel(mode, level);
}

int32_t GetTrainRosterPos(int typeId)
{
    const auto it = g_TrainRosterPos.find(typeId);
    return it == g_TrainRosterPos.end() ? -1 : it->second;
}

int32_t GetSpeedClass(int typeId)
{
    const TrainTypeRecord* r = FindTrainTypeRecord(typeId);
    if (!r)
        return TRAIN_SPEED_CLASS_SLOWEST;
    // Highest speed of each class from 20 (slowest) down to 2; above 700
    // km/h class 1.
    static constexpr int32_t kClassTop[19] = {37, 39, 42, 44, 47, 50, 54, 59, 64, 70,
                                              78, 88, 100, 117, 140, 175, 233, 350, 700};
    const int32_t s = r->m_iTopSpeed;
    // The first limit not below the speed decides: 100 matches index 12 and gives class 20 - 12 =
    // 8, while 300 matches 350 at index 17 and gives class 3.
    for (int i = 0; i < 19; ++i)
        if (s <= kClassTop[i])
            return TRAIN_SPEED_CLASS_SLOWEST - i;
    return 1;
}

int32_t IsOrdinaryCategory(int typeId)
{
    const TrainTypeRecord* r = FindTrainTypeRecord(typeId);
    if (!r)
        return 0;
    const int32_t c = r->m_iCategory;
    return ((c >= 0 && c <= 5) || c == 8) ? 1 : 0;
}

int32_t GetStdCarCount(int typeId)
{
    const auto it = g_StdCarCache.find(typeId);
    if (it != g_StdCarCache.end() && it->second != 0)
        return it->second;
    const TrainTypeRecord* r = FindTrainTypeRecord(typeId);
    // An unknown id is cached as 255 and keeps that answer even if the type is defined later.
    const uint8_t value = r ? static_cast<uint8_t>(r->m_iStdCars & 0xFF) : 255;
    g_StdCarCache[typeId] = value;
    return value;
}
