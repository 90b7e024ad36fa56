/*
 * Checks the train catalogue from its files up to the world steps that create it. The fixture
 * tests write small type and name files to a scratch folder, load them with ReadDat and ReadIni,
 * and look at the records, names and counts that result, including after refused input. The
 * formation tests need no files: they fill one record by hand and choose values whose sums reveal
 * which car positions were added. The last tests load the generated data tree through the
 * catalogue's own constructor and through the world step table, which works on the global
 * pointers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "core/engine.h"
#include "datagen/gen_trains.h"
#include "datagen/train_types.h"
#include "platform/system/text.h"
#include "sim/train_catalogue.h"
#include "sim/train_speed_table.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The catalogue reads its .ini files below the executable's folder; a file
// elsewhere is named by a path relative to that folder.
std::string IniNameFor(const std::string& realPath)
{
    // On Linux this link leads to the running binary, and canonical resolves it to the real path,
    // so the result does not depend on the working folder.
    const fs::path exeFolder = fs::canonical("/proc/self/exe").parent_path();
    std::string rel = fs::relative(realPath, exeFolder).string();
    // The name is handed over in Windows form, with backslashes as separators.
    for (char& c : rel)
        if (c == '/')
            c = '\\';
    return rel;
}

// Zeroing the whole record first gives every field not set here a known value, and it supplies the
// end mark after a folder name that strncpy cuts short.
TrainTypeRecord Record(int32_t defined, const char* folder)
{
    TrainTypeRecord r;
    std::memset(&r, 0, sizeof r);
    r.m_iDefined = defined;
    r.m_iMaxCars = 7;
    std::strncpy(r.m_szFolder, folder, sizeof r.m_szFolder - 1);
    return r;
}

std::string Bytes(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// A catalogue that starts empty whatever the working folder holds.
class EmptyCatalogue : public CTrainCatalogue {
public:
    // The base constructor has already read the type file of the working folder when this body
    // runs, so Clear has records to drop.
    EmptyCatalogue() { Clear(); }
};

// The two files are named differently: ReadDat gets the scratch folder's Windows path, while
// ReadIni gets a name relative to the executable's folder.
class TrainCatalogueFiles : public testing::Test {
protected:
    void WriteDat(const std::string& bytes) { dir.Write("TrainData.dat", bytes); }
    std::string DatPath() const { return dir.Win("TrainData.dat"); }
    void WriteIni(const std::string& text) { dir.Write("names.ini", text); }
    std::string IniName() const { return IniNameFor(dir.Real("names.ini")); }

    ScratchDir dir;
    EmptyCatalogue catalogue;
};

TEST_F(TrainCatalogueFiles, TypeIdsNameSystemRecordsThenUserRecords)
{
    WriteDat(Bytes(BuildTrainDataFile({Record(1, "a"), Record(1, "b"), Record(0, "c")})));
    ASSERT_TRUE(catalogue.ReadDat(DatPath().c_str()));
    ASSERT_EQ(catalogue.GetSystemCount(), 3);
    EXPECT_EQ(catalogue.GetUserCount(), 0);
    // The addresses are compared, so the answer must be the stored record itself and not a copy.
    // Record 2 is marked as not defined, yet it still counts and is still found.
    for (int id = 0; id < 3; ++id)
        ASSERT_EQ(catalogue.GetTypeRecord(id), &catalogue.m_pSystemTypes[id]) << id;
    for (int id : {-1, 3, 500, 999, 1000, 1001, 255 + 1000})
        EXPECT_EQ(catalogue.GetTypeRecord(id), nullptr) << id;
    EXPECT_STREQ(catalogue.GetTypeRecord(1)->m_szFolder, "b");

    // User records answer from 1000 up to their count.
    catalogue.m_pUserTypes = new TrainTypeRecord[2];
    catalogue.m_nUserTypes = 2;
    EXPECT_EQ(catalogue.GetTypeRecord(1000), &catalogue.m_pUserTypes[0]);
    EXPECT_EQ(catalogue.GetTypeRecord(1001), &catalogue.m_pUserTypes[1]);
    EXPECT_EQ(catalogue.GetTypeRecord(1002), nullptr);
    EXPECT_EQ(catalogue.GetTypeRecord(3), nullptr);

    EXPECT_EQ(catalogue.GetTypeFolder(0), "train\\a");
    // An id without a record still yields the bare "train\\" prefix instead of failing.
    EXPECT_EQ(catalogue.GetTypeFolder(3), "train\\");
    EXPECT_EQ(catalogue.GetTypeFolder(-5), "train\\");
    // A folder name that fills its field without an end mark stays within it.
    std::memset(catalogue.m_pSystemTypes[2].m_szFolder, 'x', sizeof catalogue.m_pSystemTypes[2].m_szFolder);
    EXPECT_EQ(catalogue.GetTypeFolder(2), "train\\" + std::string(24, 'x'));

    catalogue.Clear();
    EXPECT_EQ(catalogue.m_pUserTypes, nullptr);
    EXPECT_EQ(catalogue.GetTypeRecord(0), nullptr);
}

TEST_F(TrainCatalogueFiles, IniListsTakeEveryCountedKeyAndErrForMissingOnes)
{
    // System names are numbered from #0000 and user names from #1000. SYSTEM=2 therefore asks for
    // #0000 and #0001; the first is absent, so its place is held by ERR and "Second Line" keeps
    // index 1.
    WriteIni(
        "[Railroad Company]\nSYSTEM=2\nUSER=1\n#0001=Second Line\n#1000=Own Line\n"
        "[Train Type]\nDATA=3\n#0000=Commuter\n#0002=Freight\n");
    catalogue.ReadIni(1, IniName().c_str());
    EXPECT_EQ(catalogue.m_SystemCompanies[1], (std::vector<std::string>{"ERR", "Second Line"}));
    EXPECT_EQ(catalogue.m_UserCompanies[1], (std::vector<std::string>{"Own Line"}));
    EXPECT_EQ(catalogue.m_Categories[1], (std::vector<std::string>{"Commuter", "ERR", "Freight"}));
    EXPECT_TRUE(catalogue.m_SystemCompanies[0].empty()) << "the other language is untouched";

    EXPECT_STREQ(catalogue.GetCompanyName(1, 1), "Second Line");
    EXPECT_STREQ(catalogue.GetCategoryName(1, 2), "Freight");
    struct Case {
        int language, index;
    };
    // Index 2 is one past the two names, language 0 has not been read, and 2 and -1 are not
    // languages. Each gives an empty string rather than null, which EXPECT_STREQ would tell apart.
    for (Case c : {Case{1, 2}, Case{1, -1}, Case{0, 0}, Case{2, 0}, Case{-1, 0}})
        EXPECT_STREQ(catalogue.GetCompanyName(c.language, c.index), "") << c.language << "/" << c.index;
    for (Case c : {Case{1, 3}, Case{1, -1}, Case{0, 0}, Case{2, 0}, Case{-1, 0}})
        EXPECT_STREQ(catalogue.GetCategoryName(c.language, c.index), "") << c.language << "/" << c.index;

    // Reading again replaces the lists; a missing file empties them.
    WriteIni("[Railroad Company]\nSYSTEM=1\n#0000=Only\n");
    catalogue.ReadIni(1, IniName().c_str());
    EXPECT_EQ(catalogue.m_SystemCompanies[1], (std::vector<std::string>{"Only"}));
    // The new file has no [Train Type] section, so its missing count empties the categories read
    // before.
    EXPECT_TRUE(catalogue.m_Categories[1].empty());
    catalogue.ReadIni(1, IniNameFor(dir.Real("missing.ini")).c_str());
    EXPECT_TRUE(catalogue.m_SystemCompanies[1].empty());
    // A negative count takes no names.
    WriteIni("[Railroad Company]\nSYSTEM=-4\n#0000=Only\n");
    catalogue.ReadIni(1, IniName().c_str());
    EXPECT_TRUE(catalogue.m_SystemCompanies[1].empty());
}

TEST_F(TrainCatalogueFiles, IniCountsBeyondTheKeyRangeTakeNoNames)
{
    // Keys have four digits: a count that runs past them cannot come from a
    // well-formed file, and is refused like a missing one instead of filling
    // the lists without end.
    for (const char* count : {"10001", "2000000000", "2147483647"}) {
        SCOPED_TRACE(count);
        const std::string c(count);
        WriteIni("[Railroad Company]\nSYSTEM=" + c + "\nUSER=" + c + "\n#0000=Line\n#1000=Own Line\n" +
                 "[Train Type]\nDATA=" + c + "\n#0000=Kind\n");
        catalogue.ReadIni(0, IniName().c_str());
        EXPECT_TRUE(catalogue.m_SystemCompanies[0].empty());
        EXPECT_TRUE(catalogue.m_UserCompanies[0].empty());
        EXPECT_TRUE(catalogue.m_Categories[0].empty());
    }
    // The largest count still takes every name.
    WriteIni("[Railroad Company]\nSYSTEM=10000\n#0000=Line\n#9999=Last Line\n");
    catalogue.ReadIni(0, IniName().c_str());
    // The 10000 names use keys #0000 to #9999, which is the whole four-digit range. Only two of
    // them are in the file; the gaps must still take their places for "Last Line" to land at index
    // 9999.
    ASSERT_EQ(catalogue.m_SystemCompanies[0].size(), 10000u);
    EXPECT_STREQ(catalogue.GetCompanyName(0, 0), "Line");
    EXPECT_STREQ(catalogue.GetCompanyName(0, 1), "ERR");
    EXPECT_STREQ(catalogue.GetCompanyName(0, 9999), "Last Line");
}

TEST_F(TrainCatalogueFiles, EmptyTypeFileLoadsAndKeepsTheNames)
{
    WriteIni("[Railroad Company]\nSYSTEM=1\n#0000=Line\n[Train Type]\nDATA=1\n#0000=Kind\n");
    catalogue.ReadIni(0, IniName().c_str());
    // A header with a count of zero is a valid file, unlike the file of no bytes that the bad-file
    // test expects to be refused.
    WriteDat(Bytes(BuildTrainDataFile({})));
    EXPECT_TRUE(catalogue.ReadDat(DatPath().c_str()));
    EXPECT_EQ(catalogue.GetSystemCount(), 0);
    EXPECT_EQ(catalogue.GetTypeRecord(0), nullptr);
    EXPECT_STREQ(catalogue.GetCompanyName(0, 0), "Line");
    EXPECT_STREQ(catalogue.GetCategoryName(0, 0), "Kind");

    // A missing file fails and changes nothing.
    WriteDat(Bytes(BuildTrainDataFile({Record(1, "a")})));
    ASSERT_TRUE(catalogue.ReadDat(DatPath().c_str()));
    // Failing to find the file differs from finding a malformed one: here the record and the names
    // loaded earlier both survive.
    EXPECT_FALSE(catalogue.ReadDat(dir.Win("none.dat").c_str()));
    EXPECT_EQ(catalogue.GetSystemCount(), 1);
    EXPECT_STREQ(catalogue.GetCompanyName(0, 0), "Line");
}

// A file that opens but does not hold together must wipe the records and the names as well. Each
// case loads good data first, so that a failed read has something to clear.
TEST_F(TrainCatalogueFiles, BadTypeFilesLeaveNoTypesAndNoNames)
{
    const std::string good = Bytes(BuildTrainDataFile({Record(1, "a"), Record(1, "b")}));
    // Overwrites the four-byte record count at byte 8 in a copy of the good file, leaving the two
    // records as they are.
    auto withCount = [&](int32_t count) {
        std::string s = good;
        std::memcpy(&s[8], &count, 4);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"wrong magic", "TRDX" + good.substr(4)},
        {"short header", good.substr(0, 10)},
        {"empty file", ""},
        {"short records", good.substr(0, good.size() - 1)},
        {"count beyond the records", withCount(3)},
        {"negative count", withCount(-1)},
        {"most negative count", withCount(INT32_MIN)},
        {"huge count", withCount(INT32_MAX)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIni("[Railroad Company]\nSYSTEM=1\n#0000=Line\n[Train Type]\nDATA=1\n#0000=Kind\n");
        catalogue.ReadIni(0, IniName().c_str());
        WriteDat(good);
        ASSERT_TRUE(catalogue.ReadDat(DatPath().c_str()));
        WriteDat(c.bytes);
        EXPECT_FALSE(catalogue.ReadDat(DatPath().c_str()));
        EXPECT_EQ(catalogue.GetSystemCount(), 0);
        EXPECT_EQ(catalogue.m_pSystemTypes, nullptr);
        EXPECT_EQ(catalogue.GetTypeRecord(0), nullptr);
        EXPECT_STREQ(catalogue.GetCompanyName(0, 0), "");
        EXPECT_STREQ(catalogue.GetCategoryName(0, 0), "");
    }
    // Bytes after the last record are not read.
    WriteDat(good + "trailing");
    EXPECT_TRUE(catalogue.ReadDat(DatPath().c_str()));
    EXPECT_EQ(catalogue.GetSystemCount(), 2);
}

// For n cars the sum takes positions 0 to n-2 and then the longest train's last position. With a
// maximum of 7, four cars take 0, 1, 2 and 6, giving 256 + 2 + 4 + 64 = 326; with a maximum of 5,
// two cars take 0 and 4, giving 272.
TEST(TrainFormationSums, NormalModeTakesTheFirstCarsAndTheLastPosition)
{
    // Each position its own bit (position 0: 256, not the table mode), so a
    // sum tells which positions it took.
    TrainTypeRecord r = Record(1, "x");
    // Position 0 cannot use 1 << 0, because a first capacity of 1 switches to the other way of
    // summing. Costs are ten times the capacity and prices ten thousand times, so one expected sum
    // serves all three functions.
    for (int p = 0; p < 7; ++p) {
        r.m_aiCarCapacity[p] = p == 0 ? 256 : 1 << p;
        r.m_aiCarRunCost[p] = 10 * r.m_aiCarCapacity[p];
        r.m_aiCarPrice[p] = 10000 * r.m_aiCarCapacity[p];
    }
    struct Case {
        int maxCars, n, sum;
    };
    const Case cases[] = {
        {7, 7, 256 + 2 + 4 + 8 + 16 + 32 + 64},  // every position once
        {7, 1, 64},                             // only the last position
        {7, 4, 256 + 2 + 4 + 64},
        {5, 5, 256 + 2 + 4 + 8 + 16},
        {5, 2, 256 + 16},
        {1, 1, 256},
    };
    for (const Case& c : cases) {
        r.m_iMaxCars = c.maxCars;
        EXPECT_EQ(SumFormationCapacity(c.n, &r), c.sum) << c.maxCars << "/" << c.n;
        EXPECT_EQ(SumFormationRunCost(c.n, &r), 10 * c.sum) << c.maxCars << "/" << c.n;
        EXPECT_EQ(SumFormationPrice(c.n, &r), c.sum) << c.maxCars << "/" << c.n;
    }
}

// With a first capacity of 1 the positions depend on the car count through a fixed table. Four
// cars take 0, 1, 5 and 6, a sum of 99, whatever the longest train is; the normal rule with a
// maximum of 7 would give 1 + 2 + 4 + 64 = 71.
TEST(TrainFormationSums, FirstCapacityOfOneSelectsTheFormationTable)
{
    TrainTypeRecord r = Record(1, "x");
    for (int p = 0; p < 7; ++p)
        r.m_aiCarRunCost[p] = 1 << p;
    r.m_aiCarCapacity[0] = 1;
    for (int maxCars : {4, 5, 7}) {
        r.m_iMaxCars = maxCars;
        EXPECT_EQ(SumFormationRunCost(4, &r), 1 + 2 + 32 + 64) << "positions 0, 1, 5, 6 with " << maxCars;
    }
    r.m_iMaxCars = 7;
    EXPECT_EQ(SumFormationRunCost(2, &r), 2) << "position 0 twice";
    EXPECT_EQ(SumFormationRunCost(3, &r), 3);
    // Longer trains fill in from the front: position 2 joins at five cars, 3 at six and 4 only at
    // seven.
    EXPECT_EQ(SumFormationRunCost(5, &r), 1 + 2 + 4 + 32 + 64);
    EXPECT_EQ(SumFormationRunCost(6, &r), 1 + 2 + 4 + 8 + 32 + 64);
    EXPECT_EQ(SumFormationRunCost(7, &r), 127);
    EXPECT_EQ(SumFormationCapacity(7, &r), 1) << "capacities beyond the first are zero";
}

TEST(TrainFormationSums, PricesCountInTenThousandsAndBadInputGivesMinusOne)
{
    TrainTypeRecord r = Record(1, "x");
    r.m_iMaxCars = 2;
    r.m_aiCarCapacity[0] = 100;
    r.m_aiCarPrice[0] = 25000;
    r.m_aiCarPrice[1] = -25000;
    // One car takes the last position, here position 1. -25000 / 10000 is -2.5, which becomes -2
    // and not -3.
    EXPECT_EQ(SumFormationPrice(1, &r), -2) << "truncated toward zero";
    EXPECT_EQ(SumFormationPrice(2, &r), 0);
    r.m_aiCarPrice[1] = 29999;
    // Each price is cut to ten thousands before adding: 25000 gives 2 and 29999 gives 2, so the
    // sum is 4. Adding first would give 54999 and so 5.
    EXPECT_EQ(SumFormationPrice(2, &r), 4);

    EXPECT_EQ(SumFormationCapacity(1, nullptr), -1);
    EXPECT_EQ(SumFormationRunCost(1, nullptr), -1);
    EXPECT_EQ(SumFormationPrice(1, nullptr), -1);
    // The longest train is 2 here, so 3 is the first count too large, even though the record has
    // seven positions.
    for (int n : {0, -1, 3, 8})
        EXPECT_EQ(SumFormationCapacity(n, &r), -1) << n;
    // A longest train beyond the seven positions has no last position.
    r.m_iMaxCars = 9;
    EXPECT_EQ(SumFormationCapacity(2, &r), -1);
    // With no cars allowed there is no last position either, so even a count of 1 is refused.
    r.m_iMaxCars = 0;
    EXPECT_EQ(SumFormationCapacity(1, &r), -1);
}

TEST(TrainCatalogueData, GeneratedTreeLoadsTheAuthoredTypesAndNames)
{
    // The program reads the type file relative to the working folder, which
    // holds the generated tree.
    CTrainCatalogue catalogue;
    // No ReadDat call is needed, as the constructor has loaded the type file by itself.
    ASSERT_EQ(catalogue.GetSystemCount(), TRAIN_DATA_RECORDS);
    for (const AuthoredTrainType& t : GetAuthoredTrainTypes()) {
        const TrainTypeRecord* r = catalogue.GetTypeRecord(t.typeId);
        ASSERT_NE(r, nullptr) << t.typeId;
        EXPECT_EQ(r->m_iDefined, t.defined);
        EXPECT_EQ(Cp932ToUtf8(r->m_szName[0]), t.name.japanese);
        EXPECT_STREQ(r->m_szName[1], t.name.english);
        EXPECT_EQ(catalogue.GetTypeFolder(t.typeId), "train\\" + t.folder);
    }
    // The names lie beside the program, one folder above the tests.
    for (int lang = 0; lang < 2; ++lang) {
        // Language 0 reads the Japanese file and 1 the English one. The path is made absolute from
        // the working folder and then relative to the executable, as ReadIni expects.
        catalogue.ReadIni(lang, IniNameFor(fs::absolute(fs::path("Train") / (lang ? "TrainDataE.ini" : "TrainDataJ.ini"))
                                               .string())
                                    .c_str());
        const auto& companies = GetAuthoredCompanies();
        ASSERT_EQ(catalogue.m_SystemCompanies[lang].size(), companies.size());
        // The catalogue holds Japanese names in code page 932 while the authored ones are UTF-8,
        // so the authored name is converted before comparing.
        for (size_t i = 0; i < companies.size(); ++i)
            EXPECT_EQ(catalogue.GetCompanyName(lang, static_cast<int>(i)),
                      lang ? std::string(companies[i].english) : Utf8ToCp932(companies[i].japanese));
        const auto& categories = GetAuthoredCategories();
        ASSERT_EQ(catalogue.m_Categories[lang].size(), categories.size());
        for (size_t i = 0; i < categories.size(); ++i)
            EXPECT_EQ(catalogue.GetCategoryName(lang, static_cast<int>(i)),
                      lang ? std::string(categories[i].english) : Utf8ToCp932(categories[i].japanese));
        EXPECT_TRUE(catalogue.m_UserCompanies[lang].empty());
    }
}

TEST(TrainCatalogueData, WorldStepsMakeTheCatalogueAndSpeedTableAndReleaseFreesThem)
{
    // The steps are picked by fixed index, so the names are checked first; if the table is
    // reordered, the test stops before it runs the wrong step.
    const WorldStep& catalogueStep = g_WorldSteps[1];
    const WorldStep& speedStep = g_WorldSteps[11];
    ASSERT_STREQ(catalogueStep.name, "train catalogue");
    ASSERT_STREQ(speedStep.name, "train speed table");
    ASSERT_NE(catalogueStep.create, nullptr);
    ASSERT_NE(speedStep.create, nullptr);
    // Both globals must start out null, otherwise the later checks could not show that the steps
    // made the objects.
    ASSERT_EQ(g_TrainCatalogue, nullptr);
    ASSERT_EQ(g_TrainSpeedTable, nullptr);

    EXPECT_TRUE(catalogueStep.create());
    ASSERT_NE(g_TrainCatalogue, nullptr);
    EXPECT_EQ(g_TrainCatalogue->GetSystemCount(), TRAIN_DATA_RECORDS);
    EXPECT_TRUE(speedStep.create());
    ASSERT_NE(g_TrainSpeedTable, nullptr);
    EXPECT_EQ(g_TrainSpeedTable->m_iCount, 220);
    EXPECT_EQ(g_TrainSpeedTable->m_pRecords[0].m_llStepTime, 15000);

    // This game object did not run the steps itself. Release acts on the globals, so it frees what
    // the steps created and sets both pointers to null, and a second call must cope with finding
    // them null.
    CGameMain game;
    game.Release();
    EXPECT_EQ(g_TrainCatalogue, nullptr);
    EXPECT_EQ(g_TrainSpeedTable, nullptr);
    game.Release();  // nothing left
}

}  // namespace
