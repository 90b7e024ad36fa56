// The train figures the world's money operations read, taken from the
// train manager's slots and their catalogue records: the type's upkeep base
// as the base fare, its category as the train kind, and the formation sums
// of the slot's car count (running cost, price in currency units, capacity
// as the fare rate).
#pragma once

struct TrainSlotEconomy;

// False for a free slot or a type the catalogue does not know.
bool GetTrainSlotEconomy(int slot, TrainSlotEconomy* out);
// Sets the world hooks that read the train slots.
void InstallWorldTrainHooks();
