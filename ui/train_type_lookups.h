// What the train windows read of a train type: a type id (system types
// 0 .. below the catalogue's system count, user types from 1000 below
// 1000 + its user count) looked up in a train catalogue. An id the
// catalogue does not hold, or no catalogue, answers -1 for a number and the
// empty text for a name.
#pragma once

#include <cstdint>
#include <string>

class CTrainCatalogue;

// The largest formation (car count) of the type.
int LookupTypeTableValue(int typeId, const CTrainCatalogue* catalogue);
// The type's kind (its category index).
int LookupTrainTypeKind(int typeId, const CTrainCatalogue* catalogue);
// Top speed in km/h.
int LookupTrainTypeSpeed(int typeId, const CTrainCatalogue* catalogue);
// The smallest car count of a formation.
int LookupTrainTypeMinCars(int typeId, const CTrainCatalogue* catalogue);
// Capacity and purchase price of a formation of `cars` cars (-1 also for a
// car count the type does not run).
int32_t LookupFormationValue56(int typeId, const CTrainCatalogue* catalogue, int cars);
int32_t LookupFormationValue112(int typeId, const CTrainCatalogue* catalogue, int cars);
// Railroad company and kind names in language 0 or 1.
const char* LookupTrainTypeCompanyName(int typeId, const CTrainCatalogue* catalogue, int language);
const char* LookupTrainTypeKindName(int typeId, const CTrainCatalogue* catalogue, int language);
// The type's own name in language 0 or 1 (cut at its 32-byte field); the
// empty text for any other language.
std::string LookupTrainTypeTitle(int typeId, const CTrainCatalogue* catalogue, int language);
