// The train type roster: the ordered list of train types that the train-type
// windows page through, and the per-type classifications derived from the
// catalogue records (speed class, ordinary category, standard length).
#pragma once

#include <cstdint>
#include <unordered_map>

constexpr int TRAIN_ROSTER_MAX = 220;
constexpr int TRAIN_SPEED_CLASS_SLOWEST = 20;

// Roster sort modes; any other value keeps the id order.
constexpr int TRAIN_ROSTER_BY_CATEGORY = 0;
constexpr int TRAIN_ROSTER_BY_SPEED = 1;
constexpr int TRAIN_ROSTER_BY_COMPANY = 2;

// Type ids in display order; the first g_TrainRosterCount are valid.
extern int32_t g_TrainRoster[TRAIN_ROSTER_MAX];
// Position in g_TrainRoster of every type id in the roster (system and user
// ids).
extern std::unordered_map<int32_t, int32_t> g_TrainRosterPos;
extern int32_t g_TrainRosterCount;
// Low byte of each looked-up type's standard length; kept for the life of
// the process. A type id not in the map (or kept as 0) is looked up again.
extern std::unordered_map<int32_t, uint8_t> g_StdCarCache;

// Rebuilds the roster from g_TrainCatalogue (types with m_iDefined exactly
// 1, system ids before user ids, at most 220) and sorts it by the mode.
void SortTrainTypeRoster(int mode);
// Position of a type id in the roster, or -1.
int32_t GetTrainRosterPos(int typeId);

// 1..20 from the type's top speed (a higher class is slower); 20 for an id
// that names no type.
int32_t GetSpeedClass(int typeId);
// 1 for an existing type of category 0..5 or 8, else 0 (freight 6 and 7,
// other values, no type).
int32_t IsOrdinaryCategory(int typeId);
// Low byte of the type's standard length; 255 for an id that names no type.
int32_t GetStdCarCount(int typeId);
