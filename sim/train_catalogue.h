// The train catalogue: every train type of the city as a fixed 3,660-byte
// record read from "Train\TrainData.dat", with the railroad company and
// train category names of both languages from the two language .ini files.
// Read once at world creation, never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct IDirect3DTexture9;

constexpr int TRAIN_TYPE_RECORD_SIZE = 3660;
constexpr int TRAIN_MAX_CARS = 7;
constexpr int TRAIN_MODEL_ROWS = 32;
constexpr int TRAIN_USER_ID_BASE = 1000;
constexpr int32_t TRAIN_DATA_MAGIC = 0x54445254;  // "TRDT"
constexpr int TRAIN_FREIGHT_CATEGORY_A = 6;
constexpr int TRAIN_FREIGHT_CATEGORY_B = 7;
constexpr int TRAIN_CAR_KIND_CONTAINER = 1;
constexpr int TRAIN_RECORD_NAME_SIZE = 24;  // folder and model file names

// The type file, the names of language 0 (Japanese) and 1 (English), and a
// type's icons of size 0, 1 and 2 in its folder; read here, written by the
// data generator.
constexpr char TRAIN_DATA_FILE[] = "Train\\TrainData.dat";
constexpr const char* TRAIN_INI_FILES[2] = {"Train\\TrainDataJ.ini", "Train\\TrainDataE.ini"};
constexpr const char* TRAIN_ICON_FILES[3] = {"tricons.tga", "triconm.tga", "triconl.tga"};
// Sections of the .ini files.
constexpr char TRAIN_INI_COMPANY_SECTION[] = "Railroad Company";
constexpr char TRAIN_INI_CATEGORY_SECTION[] = "Train Type";

#pragma pack(push, 1)
// One model row of a type: the row drawn instead for a mirrored car image,
// and three model file names (body, lit part, extra part).
struct TrainModelRow {
    uint8_t m_byMirrorRow;
    char m_aszModel[3][TRAIN_RECORD_NAME_SIZE];
    uint8_t m_abyRest[3];
};
static_assert(sizeof(TrainModelRow) == 76);

// One formation row: the model row of each car image and its mirror flag.
struct TrainFormationRow {
    uint8_t m_abCarModel[TRAIN_MAX_CARS];
    uint8_t m_abMirror[TRAIN_MAX_CARS];
};
static_assert(sizeof(TrainFormationRow) == 14);

// A train type as stored in the type file (little-endian, 3,660 bytes).
struct TrainTypeRecord {
    int32_t m_iDefined;  // 1 describes a type
    int32_t m_iReserved04;
    int32_t m_iCategory;  // category name index; 6 and 7 are freight
    int32_t m_iCompany;   // system company name index
    int32_t m_iOrderKey;  // order among the types of one company
    int32_t m_iReserved14;
    int32_t m_iSoundSet;  // running-sound set 0..4
    int32_t m_iHornType;  // the horn the ambience sounds: 0..3
    int32_t m_iReserved20;
    int32_t m_iMinCars;
    int32_t m_iMaxCars;  // 1..7
    int32_t m_iStdCars;
    int32_t m_iTopSpeed;  // km/h
    int32_t m_iUpkeepBase;
    int32_t m_aiCarCapacity[TRAIN_MAX_CARS];  // first element 1: formation-table mode
    int32_t m_aiCarRunCost[TRAIN_MAX_CARS];
    int32_t m_aiCarPrice[TRAIN_MAX_CARS];
    char m_szName[2][32];  // [0] Japanese (cp932), [1] English
    char m_szShortText[2][32];
    char m_szLongText[2][416];
    char m_szFolder[TRAIN_RECORD_NAME_SIZE];  // model folder below "train"
    int32_t m_iModelCount;
    TrainFormationRow m_aFormation[TRAIN_MAX_CARS];  // row n - 1 for n cars
    TrainModelRow m_aModelRow[TRAIN_MODEL_ROWS];
    uint8_t m_abyTail[2];
};
#pragma pack(pop)
static_assert(sizeof(TrainTypeRecord) == TRAIN_TYPE_RECORD_SIZE);
static_assert(offsetof(TrainTypeRecord, m_iSoundSet) == 24);
static_assert(offsetof(TrainTypeRecord, m_iHornType) == 28);
static_assert(offsetof(TrainTypeRecord, m_iMinCars) == 36);
static_assert(offsetof(TrainTypeRecord, m_iTopSpeed) == 48);
static_assert(offsetof(TrainTypeRecord, m_aiCarCapacity) == 56);
static_assert(offsetof(TrainTypeRecord, m_aiCarRunCost) == 84);
static_assert(offsetof(TrainTypeRecord, m_aiCarPrice) == 112);
static_assert(offsetof(TrainTypeRecord, m_szName) == 140);
static_assert(offsetof(TrainTypeRecord, m_szShortText) == 204);
static_assert(offsetof(TrainTypeRecord, m_szLongText) == 268);
static_assert(offsetof(TrainTypeRecord, m_szFolder) == 1100);
static_assert(offsetof(TrainTypeRecord, m_iModelCount) == 1124);
static_assert(offsetof(TrainTypeRecord, m_aFormation) == 1128);
static_assert(offsetof(TrainTypeRecord, m_aModelRow) == 1226);

// Header of the type file: magic, one unused word, the record count.
#pragma pack(push, 1)
struct TrainDataHeader {
    int32_t m_iMagic;
    int32_t m_iUnused;
    int32_t m_iCount;
};
#pragma pack(pop)
static_assert(sizeof(TrainDataHeader) == 12);

// For a train of n cars (row n - 1), the car positions whose values form it.
extern const uint8_t g_FormationCarTable[TRAIN_MAX_CARS][TRAIN_MAX_CARS];

class CTrainCatalogue {
public:
    // Empty lists, then Load (its result is not looked at).
    CTrainCatalogue();
    virtual ~CTrainCatalogue();
    CTrainCatalogue(const CTrainCatalogue&) = delete;
    CTrainCatalogue& operator=(const CTrainCatalogue&) = delete;

    // Reads both .ini files (languages 0 and 1), then the type file; 1 on
    // success, 0 when the type file could not be read.
    virtual BOOL Load();
    // Frees the records and empties the six name lists.
    virtual void Clear();

    // Fills the three name lists of one language from an .ini file beside
    // the executable.
    void ReadIni(int language, const char* fileName);
    // Reads the type file into the system records.
    BOOL ReadDat(const char* path);

    // The record of a type id (0.. system, 1000.. user), or null.
    const TrainTypeRecord* GetTypeRecord(int typeId) const;
    // The empty string outside the lists or for a language other than 0/1.
    const char* GetCategoryName(int language, int index) const;
    const char* GetCompanyName(int language, int index) const;
    // "train\" + the record's folder ("train\" for an id that names no type).
    std::string GetTypeFolder(int typeId) const;
    // The type's icon of size 0, 1 or 2 ("tricons.tga", "triconm.tga",
    // "triconl.tga"), or null.
    IDirect3DTexture9* LoadTypeIcon(int typeId, int size) const;

    int32_t GetSystemCount() const { return m_nSystemTypes; }
    int32_t GetUserCount() const { return m_nUserTypes; }

    TrainTypeRecord* m_pSystemTypes = nullptr;  // owned
    int32_t m_nSystemTypes = 0;
    TrainTypeRecord* m_pUserTypes = nullptr;  // owned; never filled here
    int32_t m_nUserTypes = 0;
    std::vector<std::string> m_SystemCompanies[2];
    std::vector<std::string> m_UserCompanies[2];
    std::vector<std::string> m_Categories[2];
};

// A folder or model file name of a type record (its end mark may be missing
// when the name fills the field) as a string; FALSE when the name could
// lead out of its folder (a separator, a drive mark, "." or "..").
BOOL ReadRecordName(const char (&field)[TRAIN_RECORD_NAME_SIZE], std::string* out);
// "train\" + the record's folder name as it stands ("train\" for a null
// record); FALSE when that name could lead out of the train folder.
BOOL GetTrainTypeFolder(const TrainTypeRecord* record, std::string* out);

// Formation sums over a train of n cars; -1 for a null record or n outside
// 1..m_iMaxCars.
int32_t SumFormationCapacity(int n, const TrainTypeRecord* record);
int32_t SumFormationRunCost(int n, const TrainTypeRecord* record);
// Each car's price counts in units of 10,000.
int32_t SumFormationPrice(int n, const TrainTypeRecord* record);

// The mirror byte of car image `car` in the formation of `cars` cars; 0 for
// a null record, fewer than 2 or more than 7 cars, or a car outside 0..6.
int GetFormationMirror(const TrainTypeRecord* record, int cars, int car);

// Renders one car image of a train slot through the train model table, with
// the heading and pitch in degrees; a mirrored car image turns the pitch
// round. Returns the car's picture or null.
IDirect3DTexture9* RenderTrainCar(int slot, int carImage, float heading, float pitch, int lights);

class CTrainCatalogue;
extern CTrainCatalogue* g_TrainCatalogue;

// The record of a type id in g_TrainCatalogue; null without a catalogue or
// for an id that names no type.
const TrainTypeRecord* FindTrainTypeRecord(int typeId);
