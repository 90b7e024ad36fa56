// A train manager made the current one, with a catalogue of test types in
// place of the data file's; both pointers restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"

// A passenger type whose cars all hold `capacity`.
inline TrainTypeRecord MakeTrainType(int category, std::vector<int> capacities, int maxCars = 7)
{
    TrainTypeRecord t;
    std::memset(&t, 0, sizeof t);
    t.m_iDefined = 1;
    t.m_iCategory = category;
    t.m_iMinCars = 1;
    t.m_iMaxCars = maxCars;
    for (size_t i = 0; i < capacities.size() && i < TRAIN_MAX_CARS; ++i)
        t.m_aiCarCapacity[i] = capacities[i];
    return t;
}

class TrainFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedManager = g_TrainManager;
        savedCatalogue = g_TrainCatalogue;
        manager = std::make_unique<CTrainManager>();
        g_TrainManager = manager.get();
        catalogue = std::make_unique<CTrainCatalogue>();
        catalogue->Clear();
        g_TrainCatalogue = catalogue.get();
    }
    void TearDown() override
    {
        // The records belong to the test, not to the catalogue.
        catalogue->m_pSystemTypes = nullptr;
        catalogue->m_nSystemTypes = 0;
        g_TrainCatalogue = savedCatalogue;
        g_TrainManager = savedManager;
    }
    void SetTypes(std::vector<TrainTypeRecord> list)
    {
        types = std::move(list);
        catalogue->m_pSystemTypes = types.data();
        catalogue->m_nSystemTypes = int32_t(types.size());
    }
    // A train of `cars` cars of type byte `type` in service in `slot`.
    void PutTrain(int slot, int type, int cars)
    {
        manager->m_byType[slot] = uint8_t(type);
        manager->m_byInService[slot] = 1;
        manager->m_byCarsMode[slot] = uint8_t(cars);
    }

    std::unique_ptr<CTrainManager> manager;
    std::unique_ptr<CTrainCatalogue> catalogue;
    std::vector<TrainTypeRecord> types;
    CTrainManager* savedManager = nullptr;
    CTrainCatalogue* savedCatalogue = nullptr;
};
