/*
 * Holds the authored train types to the rules of the binary type file. Most checks turn an
 * authored entry into a record with MakeTrainTypeRecord and look at its ranges, text fields, model
 * rows and formation rows; others count the variety of the roster or compare the whole record
 * array with the authored ids. A formation row names model rows by index, and a model row names
 * its mirror row the same way, so much of the checking is that these indices stay inside the rows
 * in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "datagen/train_types.h"
#include "platform/system/text.h"

namespace {

// The length of a NUL-terminated field, or the field size when the NUL is
// missing.
size_t FieldLength(const char* text, size_t size)
{
    // The search stops at the field's size, so a field without a NUL is not read past its end.
    // Callers see that case as a length equal to the size.
    const void* nul = std::memchr(text, 0, size);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
}

TEST(AuthoredTrainTypes, RecordsKeepTheRulesOfTheTypeFile)
{
    const auto& types = GetAuthoredTrainTypes();
    const int companies = static_cast<int>(GetAuthoredCompanies().size());
    const int categories = static_cast<int>(GetAuthoredCategories().size());
    ASSERT_GE(categories, 9) << "categories 0..8 are named";
    std::set<int> ids;
    // Starting below zero lets a first id of 0 pass. As each id must exceed the one before, a
    // repeated id fails as well.
    int previousId = -1;
    for (const AuthoredTrainType& t : types) {
        SCOPED_TRACE(t.name.english);
        EXPECT_GT(t.typeId, previousId) << "type-id order, no id twice";
        previousId = t.typeId;
        EXPECT_LT(t.typeId, TRAIN_DATA_RECORDS);
        ids.insert(t.typeId);
        const TrainTypeRecord r = MakeTrainTypeRecord(t);
        EXPECT_TRUE(r.m_iDefined == 1 || r.m_iDefined == 2);
        EXPECT_GE(r.m_iCategory, 0);
        EXPECT_LT(r.m_iCategory, categories);
        EXPECT_GE(r.m_iCompany, 0);
        EXPECT_LT(r.m_iCompany, companies);
        EXPECT_GE(r.m_iSoundSet, 0);
        EXPECT_LE(r.m_iSoundSet, 4);
        EXPECT_GE(r.m_iMaxCars, 1);
        EXPECT_LE(r.m_iMaxCars, TRAIN_MAX_CARS);
        EXPECT_GE(r.m_iMinCars, 1);
        EXPECT_LE(r.m_iMinCars, r.m_iStdCars);
        EXPECT_LE(r.m_iStdCars, r.m_iMaxCars);
        EXPECT_GT(r.m_iTopSpeed, 0);
        EXPECT_GT(r.m_iUpkeepBase, 0);
        const bool freight = r.m_iCategory == TRAIN_FREIGHT_CATEGORY_A || r.m_iCategory == TRAIN_FREIGHT_CATEGORY_B;
        for (int p = 0; p < TRAIN_MAX_CARS; ++p) {
            // Positions past the longest train must hold no capacity. Price and running cost are
            // not looked at there, since no car can stand in them.
            if (p >= r.m_iMaxCars) {
                EXPECT_EQ(r.m_aiCarCapacity[p], 0) << "position " << p << " lies beyond the longest train";
                continue;
            }
            EXPECT_GT(r.m_aiCarPrice[p], 1000000) << p;
            EXPECT_GT(r.m_aiCarRunCost[p], 0) << p;
            // Freight types are exempt because their capacity entries need not be passenger
            // numbers: the roster test below reads them as a car kind for container trains.
            if (!freight && p == r.m_iMaxCars - 1) {
                EXPECT_GE(r.m_aiCarCapacity[p], 50) << "the last car carries passengers";
            }
        }

        // Names fit their fields in cp932 and survive the round trip.
        for (int lang = 0; lang < 2; ++lang) {
            // Index 0 is the Japanese text and 1 the English. A length below the field size proves
            // that the closing NUL is there, which the string conversions below depend on.
            const size_t len = FieldLength(r.m_szName[lang], sizeof r.m_szName[lang]);
            EXPECT_GT(len, 0u);
            EXPECT_LT(len, sizeof r.m_szName[lang]);
        }
        EXPECT_EQ(Cp932ToUtf8(r.m_szName[0]), t.name.japanese);
        EXPECT_EQ(std::string(r.m_szName[1]), t.name.english);
        EXPECT_EQ(Cp932ToUtf8(r.m_szShortText[0]), t.description.japanese);
        EXPECT_EQ(std::string(r.m_szShortText[1]), t.description.english);
        EXPECT_EQ(std::string(r.m_szFolder), t.folder);

        // Models: every formation image and mirror row names a row in use,
        // every row has a body, every name fits its field.
        ASSERT_GE(r.m_iModelCount, 1);
        // The count is asserted, not just expected, because the loop below uses it to index the
        // fixed array of rows.
        ASSERT_LE(r.m_iModelCount, TRAIN_MODEL_ROWS);
        for (int k = 0; k < r.m_iModelCount; ++k) {
            // A mirror row outside the rows in use would send a turned car to an unfilled row.
            EXPECT_LT(r.m_aModelRow[k].m_byMirrorRow, r.m_iModelCount);
            EXPECT_NE(r.m_aModelRow[k].m_aszModel[0][0], 0) << "row " << k;
            for (int part = 0; part < 3; ++part)
                EXPECT_LT(FieldLength(r.m_aModelRow[k].m_aszModel[part], 24), 24u);
        }
        for (int n = 1; n <= TRAIN_MAX_CARS; ++n) {
            for (int m = 0; m < TRAIN_MAX_CARS; ++m) {
                // This covers all TRAIN_MAX_CARS positions of all formation lengths, including
                // lengths the type cannot reach, so any entry can be used as an index.
                EXPECT_LT(r.m_aFormation[n - 1].m_abCarModel[m], r.m_iModelCount) << n << "/" << m;
                EXPECT_LE(r.m_aFormation[n - 1].m_abMirror[m], 1);
            }
            // The last car position shows the same car as the last car.
            const TrainFormationRow& row = r.m_aFormation[n - 1];
            // In the row for n cars, the entry at the type's last position must repeat car n. With
            // seven cars at most and n = 2, entry 6 must equal entry 1, in both model and mirror
            // flag.
            if (n <= r.m_iMaxCars) {
                EXPECT_EQ(row.m_abCarModel[n - 1], row.m_abCarModel[r.m_iMaxCars - 1]) << n;
                EXPECT_EQ(row.m_abMirror[n - 1], row.m_abMirror[r.m_iMaxCars - 1]) << n;
            }
            EXPECT_EQ(row.m_abMirror[0], 0) << "the leading car faces ahead";
        }
    }
    EXPECT_GE(ids.size(), 12u);
}

TEST(AuthoredTrainTypes, RosterCoversTheKindsOfACityRailway)
{
    std::set<TrainLook> looks;
    std::set<int> companies, speeds, horns;
    int defined2 = 0, containerTypes = 0, bulkTypes = 0;
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes()) {
        // The record carries the horn the ambience sounds for the type; a
        // steam train blows its whistle.
        const int horn = MakeTrainTypeRecord(t).m_iHornType;
        EXPECT_EQ(horn, t.hornType) << t.name.english;
        // Holds in both directions: a steam train without horn 2 fails, and so does another train
        // with it.
        EXPECT_EQ(horn == 2, t.look == TrainLook::Steam) << t.name.english;
        horns.insert(horn);
        // Types with defined 2 have already added their horn above, but they count for none of the
        // looks, companies, speeds or freight kinds below.
        if (t.defined == 2) {
            ++defined2;
            continue;
        }
        looks.insert(t.look);
        companies.insert(t.company);
        speeds.insert(t.topSpeed);
        // The first car's entry picks out the container type; the loop then requires the same kind
        // in the whole train.
        if (t.category == TRAIN_FREIGHT_CATEGORY_A && t.capacity[0] == 1) {
            ++containerTypes;
            for (int p = 0; p < t.maxCars; ++p)
                EXPECT_EQ(t.capacity[p], TRAIN_CAR_KIND_CONTAINER) << "container car kind at " << p;
        }
        if (t.category == TRAIN_FREIGHT_CATEGORY_B)
            ++bulkTypes;
    }
    EXPECT_EQ(looks.size(), 11u) << "every look has a type for sale";
    EXPECT_EQ(horns, (std::set<int>{0, 1, 2, 3})) << "each of the four horns is some type's";
    EXPECT_GE(companies.size(), 5u);
    EXPECT_GE(speeds.size(), 9u);
    // The set is sorted, so rbegin is the highest speed and begin the lowest.
    EXPECT_GE(*speeds.rbegin(), 234) << "a type of the fastest classes";
    EXPECT_LE(*speeds.begin(), 42) << "a type of the slowest classes";
    EXPECT_GE(defined2, 1) << "a type that the roster leaves out";
    EXPECT_EQ(containerTypes, 1);
    EXPECT_GE(bulkTypes, 1);
}

TEST(AuthoredTrainTypes, MultipleUnitsEndWithTheCabTurnedRound)
{
    const auto& types = GetAuthoredTrainTypes();
    const auto it = std::find_if(types.begin(), types.end(), [](const AuthoredTrainType& t) {
        return t.look == TrainLook::Commuter && t.maxCars == 7;
    });
    ASSERT_NE(it, types.end());
    const TrainTypeRecord r = MakeTrainTypeRecord(*it);
    // Four cars: cab, two middle cars, cab turned round.
    const TrainFormationRow& four = r.m_aFormation[3];
    EXPECT_EQ(four.m_abCarModel[0], 0);
    EXPECT_EQ(four.m_abCarModel[1], 1);
    EXPECT_EQ(four.m_abCarModel[2], 1);
    EXPECT_EQ(four.m_abCarModel[3], 0);
    EXPECT_EQ(four.m_abMirror[3], 1);
    EXPECT_EQ(four.m_abMirror[2], 0);
    // The cab's mirror row carries the tail lamps and points back.
    const TrainModelRow& cab = r.m_aModelRow[0];
    // Following the mirror link from the cab gives the tail row, and following it again must lead
    // back to row 0. Both rows share one body model and differ in the third part.
    const TrainModelRow& tail = r.m_aModelRow[cab.m_byMirrorRow];
    EXPECT_STREQ(tail.m_aszModel[0], cab.m_aszModel[0]);
    EXPECT_STREQ(tail.m_aszModel[2], (it->folder + "_tailx").c_str());
    EXPECT_EQ(tail.m_byMirrorRow, 0);
    // A single car is the cab alone.
    EXPECT_EQ(r.m_aFormation[0].m_abMirror[0], 0);

    const std::vector<std::string> names = GetTrainModelNames(*it);
    // The tail row uses the head body again, yet that name is listed once; only its _tailx part is
    // new.
    EXPECT_EQ(names, (std::vector<std::string>{it->folder + "_head", it->folder + "_headl", it->folder + "_headx",
                                                it->folder + "_mid", it->folder + "_midl", it->folder + "_tailx"}));
}

TEST(AuthoredTrainTypes, TypeFileImageHasEmptyRecordsBetweenTheTypes)
{
    const std::vector<TrainTypeRecord> records = MakeTrainDataRecords();
    ASSERT_EQ(records.size(), static_cast<size_t>(TRAIN_DATA_RECORDS));
    std::set<int> authored;
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes())
        authored.insert(t.typeId);
    const TrainTypeRecord zero{};
    for (int id = 0; id < TRAIN_DATA_RECORDS; ++id) {
        // The position in the array is the type id. An id nobody authored must be zero in every
        // byte, so a single stray field fails.
        if (authored.count(id))
            EXPECT_NE(records[id].m_iDefined, 0) << id;
        else
            EXPECT_EQ(std::memcmp(&records[id], &zero, sizeof zero), 0) << id;
    }
    // The ids the map-edge lines run.
    for (int id : {32, 33, 34, 37, 41, 42, 43, 44, 50, 52, 66, 69, 99})
        EXPECT_EQ(records[id].m_iDefined, 2) << id;
}

}  // namespace
