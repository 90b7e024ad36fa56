/*
 * Answers questions about one train type by finding its record in the catalogue and reading a
 * single value from it. Every lookup goes through Record, which turns a missing catalogue into a
 * missing record, so the callers have one null to handle. Nothing is cached or changed here.
 */
#include "ui/train_type_lookups.h"

#include <cstring>

#include "sim/train_catalogue.h"

namespace {

const TrainTypeRecord* Record(int typeId, const CTrainCatalogue* catalogue)
{
    return catalogue ? catalogue->GetTypeRecord(typeId) : nullptr;
}

}  // namespace

int LookupTypeTableValue(int typeId, const CTrainCatalogue* catalogue)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    return r ? r->m_iMaxCars : -1;
}

int LookupTrainTypeKind(int typeId, const CTrainCatalogue* catalogue)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    return r ? r->m_iCategory : -1;
}

int LookupTrainTypeSpeed(int typeId, const CTrainCatalogue* catalogue)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    return r ? r->m_iTopSpeed : -1;
}

int LookupTrainTypeMinCars(int typeId, const CTrainCatalogue* catalogue)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    return r ? r->m_iMinCars : -1;
}

// The record is passed on without a check, so the -1 for an unknown type has to come out of
// SumFormationCapacity.
int32_t LookupFormationValue56(int typeId, const CTrainCatalogue* catalogue, int cars)
{
    return SumFormationCapacity(cars, Record(typeId, catalogue));
}

int32_t LookupFormationValue112(int typeId, const CTrainCatalogue* catalogue, int cars)
{
    return SumFormationPrice(cars, Record(typeId, catalogue));
}

const char* LookupTrainTypeCompanyName(int typeId, const CTrainCatalogue* catalogue, int language)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    // A found record implies a catalogue, so the catalogue needs no null check of its own.
    return r ? catalogue->GetCompanyName(language, r->m_iCompany) : "";
}

const char* LookupTrainTypeKindName(int typeId, const CTrainCatalogue* catalogue, int language)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    return r ? catalogue->GetCategoryName(language, r->m_iCategory) : "";
}

std::string LookupTrainTypeTitle(int typeId, const CTrainCatalogue* catalogue, int language)
{
    const TrainTypeRecord* r = Record(typeId, catalogue);
    if (!r || (language != 0 && language != 1)) return {};
    const char* name = r->m_szName[language];
    // A name may fill all 32 bytes with no terminator; strnlen stops at the field's end.
    return std::string(name, strnlen(name, sizeof(r->m_szName[language])));
}
