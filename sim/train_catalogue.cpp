/*
 * Loads the train types and the company and category names, and answers lookups and per-train sums
 * from them. Load drops the old records, fills the name lists from both .ini files and reads the
 * type file last, because a damaged type file makes ReadDat clear the names as well. Lookups hand
 * out pointers into the catalogue's own arrays and strings, so these last only until the next Load
 * or Clear. The formation functions work on a record alone and need no catalogue.
 */
#include "sim/train_catalogue.h"

#include <cstdio>
#include <new>

#include "core/profile.h"
#include "graphics/texture_cache.h"
#include "platform/system/file.h"

// The rows for one to three cars hold only zeros, so such trains count the first car's value n
// times. A four-car train takes positions 0, 1, 5 and 6.
const uint8_t g_FormationCarTable[TRAIN_MAX_CARS][TRAIN_MAX_CARS] = {
    {0},
    {0, 0},
    {0, 0, 0},
    {0, 1, 5, 6},
    {0, 1, 2, 5, 6},
    {0, 1, 2, 3, 5, 6},
    {0, 1, 2, 3, 4, 5, 6},
};

namespace {

// Stands in for a missing key, so that later names keep their index in the list.
constexpr const char kMissingName[] = "ERR";

// Most names a list takes: the keys have four digits. A larger count cannot
// come from a well-formed file and takes no names, like a missing one.
constexpr int kMaxNames = 10000;

void AppendNames(const CProfile& profile, const char* section, int count, int firstKey,
                 std::vector<std::string>& list)
{
    // Cleared before the count is checked, so a refused, zero or negative count leaves an empty
    // list and no names from an earlier load.
    list.clear();
    if (count > kMaxNames)
        return;
    for (int i = 0; i < count; ++i) {
        char key[16];
        // The key number includes firstKey but the list index does not: with firstKey 1000,
        // "#1000" becomes entry 0.
        std::snprintf(key, sizeof key, "#%04d", i + firstKey);
        list.emplace_back(profile.GetString(section, key, kMissingName).GetString());
    }
}

const char* NameAt(const std::vector<std::string>* lists, int language, int index)
{
    if (language < 0 || language > 1)
        return "";
    const std::vector<std::string>& list = lists[language];
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return "";
    return list[static_cast<size_t>(index)].c_str();
}

// Sum of one per-car array over a train of n cars.
int32_t SumFormation(int n, const TrainTypeRecord* record, const int32_t (TrainTypeRecord::*values)[TRAIN_MAX_CARS],
                     int32_t divisor)
{
    // A record whose longest train exceeds the seven car positions names a
    // last position outside the arrays: it has no sums.
    if (!record || n < 1 || n > record->m_iMaxCars || record->m_iMaxCars > TRAIN_MAX_CARS)
        return -1;
    const int32_t* v = record->*values;
    // Summed with wrap-around, as 32-bit money sums of the accounts are.
    uint32_t sum = 0;
    // The first capacity selects the mode for all three sums, whichever array is being added up.
    if (record->m_aiCarCapacity[0] == 1) {
        for (int i = 0; i < n; ++i)
            sum += static_cast<uint32_t>(v[g_FormationCarTable[n - 1][i]] / divisor);
    } else {
        // Without the table, the first n - 1 cars are followed by the type's last car: n = 4 with
        // a maximum of 6 adds positions 0, 1, 2 and 5. A single car takes the last position.
        // Division comes before adding, so with divisor 10000 two cars at 15,000 give 2, not 3.
        for (int i = 0; i < n - 1; ++i)
            sum += static_cast<uint32_t>(v[i] / divisor);
        sum += static_cast<uint32_t>(v[record->m_iMaxCars - 1] / divisor);
    }
    return static_cast<int32_t>(sum);
}

// Pointers and counts are reset together, since GetTypeRecord relies on the counts to bound its
// index.
void FreeTypeRecords(CTrainCatalogue& c)
{
    delete[] c.m_pSystemTypes;
    delete[] c.m_pUserTypes;
    c.m_pSystemTypes = nullptr;
    c.m_pUserTypes = nullptr;
    c.m_nSystemTypes = 0;
    c.m_nUserTypes = 0;
}

}  // namespace

// The name is stored before it is judged, so the caller has it even when the result is FALSE;
// GetTypeFolder depends on that. An empty name passes.
BOOL ReadRecordName(const char (&field)[TRAIN_RECORD_NAME_SIZE], std::string* out)
{
    size_t n = 0;
    while (n < sizeof field && field[n])
        ++n;
    out->assign(field, n);
    if (*out == "." || *out == "..")
        return FALSE;
    return out->find_first_of("\\/:") == std::string::npos;
}

BOOL GetTrainTypeFolder(const TrainTypeRecord* record, std::string* out)
{
    std::string name;
    const BOOL ok = record ? ReadRecordName(record->m_szFolder, &name) : TRUE;
    *out = "train\\" + name;
    return ok;
}

const TrainTypeRecord* FindTrainTypeRecord(int typeId)
{
    return g_TrainCatalogue ? g_TrainCatalogue->GetTypeRecord(typeId) : nullptr;
}

CTrainCatalogue::CTrainCatalogue()
{
    Load();
}

CTrainCatalogue::~CTrainCatalogue()
{
    CTrainCatalogue::Clear();
}

// The result speaks for the type file alone; missing names do not make it fail. Freeing the
// records first means that a type file that cannot be opened leaves no old types behind.
BOOL CTrainCatalogue::Load()
{
    FreeTypeRecords(*this);
    ReadIni(0, TRAIN_INI_FILES[0]);
    ReadIni(1, TRAIN_INI_FILES[1]);
    return ReadDat(TRAIN_DATA_FILE);
}

void CTrainCatalogue::Clear()
{
    FreeTypeRecords(*this);
    for (int lang = 0; lang < 2; ++lang) {
        m_SystemCompanies[lang].clear();
        m_UserCompanies[lang].clear();
        m_Categories[lang].clear();
    }
}

void CTrainCatalogue::ReadIni(int language, const char* fileName)
{
    if (language < 0 || language > 1 || !fileName)
        return;
    // Beside the executable: its folder, then the file name.
    CProfile profile;
    profile.UseIniBesideModule(fileName);

    // A missing count reads as 0 and gives an empty list.
    const int systemCount = profile.GetInt(TRAIN_INI_COMPANY_SECTION, "SYSTEM", 0);
    const int userCount = profile.GetInt(TRAIN_INI_COMPANY_SECTION, "USER", 0);
    AppendNames(profile, TRAIN_INI_COMPANY_SECTION, systemCount, 0, m_SystemCompanies[language]);
    AppendNames(profile, TRAIN_INI_COMPANY_SECTION, userCount, TRAIN_USER_ID_BASE, m_UserCompanies[language]);
    const int categoryCount = profile.GetInt(TRAIN_INI_CATEGORY_SECTION, "DATA", 0);
    AppendNames(profile, TRAIN_INI_CATEGORY_SECTION, categoryCount, 0, m_Categories[language]);
}

// A file that cannot be opened returns early and leaves the catalogue untouched, while a bad
// header, count or read empties it, names included.
BOOL CTrainCatalogue::ReadDat(const char* path)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary))
        return FALSE;
    TrainDataHeader header{};
    BOOL ok = file.Read(&header, sizeof header) == sizeof header && header.m_iMagic == TRAIN_DATA_MAGIC;
    // The count must be one the file can hold: a negative count or one
    // beyond the file's end is refused before anything is allocated.
    const ULONGLONG fileLength = file.GetLength();
    const ULONGLONG available = fileLength > sizeof header ? fileLength - sizeof header : 0;
    // The product is taken in 64 bits because a large count would overflow 32: 2,000,000 records
    // need 7,320,000,000 bytes. A count of 2 needs 7,320 bytes after the 12-byte header; extra
    // bytes at the end are accepted.
    if (ok && (header.m_iCount < 0 ||
               static_cast<ULONGLONG>(header.m_iCount) * TRAIN_TYPE_RECORD_SIZE > available))
        ok = FALSE;
    if (ok) {
        delete[] m_pSystemTypes;
        m_pSystemTypes = nullptr;
        // Set before the allocation is known to succeed; each failure from here on reaches Clear,
        // which puts the count back to 0.
        m_nSystemTypes = header.m_iCount;
        m_pSystemTypes = new (std::nothrow) TrainTypeRecord[static_cast<size_t>(header.m_iCount)];
        if (!m_pSystemTypes) {
            ok = FALSE;
        } else {
            const ULONGLONG bytes = static_cast<ULONGLONG>(header.m_iCount) * TRAIN_TYPE_RECORD_SIZE;
            // Zero records is a valid file and needs no read. The result is compared with the full
            // 64-bit size, so a short read fails.
            ok = bytes == 0 || file.Read(m_pSystemTypes, static_cast<UINT>(bytes)) == bytes;
        }
    }
    file.Abort();
    if (!ok) {
        Clear();
        return FALSE;
    }
    return TRUE;
}

// Id 1003 is user record 3, but system records are tried first. m_iDefined is not looked at, so a
// returned record need not describe a type.
const TrainTypeRecord* CTrainCatalogue::GetTypeRecord(int typeId) const
{
    if (typeId >= 0 && typeId < m_nSystemTypes)
        return m_pSystemTypes ? &m_pSystemTypes[typeId] : nullptr;
    if (typeId >= TRAIN_USER_ID_BASE && typeId - TRAIN_USER_ID_BASE < m_nUserTypes)
        return m_pUserTypes ? &m_pUserTypes[typeId - TRAIN_USER_ID_BASE] : nullptr;
    return nullptr;
}

const char* CTrainCatalogue::GetCategoryName(int language, int index) const
{
    return NameAt(m_Categories, language, index);
}

// Searches the system companies only; the user companies have their own lists.
const char* CTrainCatalogue::GetCompanyName(int language, int index) const
{
    return NameAt(m_SystemCompanies, language, index);
}

std::string CTrainCatalogue::GetTypeFolder(int typeId) const
{
    std::string folder;
    GetTrainTypeFolder(GetTypeRecord(typeId), &folder);  // the name as it stands, whatever it holds
    return folder;
}

IDirect3DTexture9* CTrainCatalogue::LoadTypeIcon(int typeId, int size) const
{
    if (size < 0 || size > 2)
        return nullptr;
    // The folder comes from the type file: one that leads out of "train"
    // loads nothing.
    std::string folder;
    // An id without a record passes this check with an empty name, so the icon is then sought
    // directly under "train".
    if (!GetTrainTypeFolder(GetTypeRecord(typeId), &folder))
        return nullptr;
    const std::string path = folder + "\\" + TRAIN_ICON_FILES[size];
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(LoadTextureDefault(path.c_str(), &texture, nullptr, nullptr)))
        return nullptr;
    return texture;
}

// Returns the raw byte, which callers compare with 1. A car beyond the train's length but within
// 0..6 still reads its table entry.
int GetFormationMirror(const TrainTypeRecord* record, int cars, int car)
{
    if (!record || cars < 2 || cars > TRAIN_MAX_CARS || car < 0 || car >= TRAIN_MAX_CARS)
        return 0;
    return record->m_aFormation[cars - 1].m_abMirror[car];
}

// In formation-table mode the marker value 1 is itself added, so a three-car train sums to 3.
int32_t SumFormationCapacity(int n, const TrainTypeRecord* record)
{
    return SumFormation(n, record, &TrainTypeRecord::m_aiCarCapacity, 1);
}

int32_t SumFormationRunCost(int n, const TrainTypeRecord* record)
{
    return SumFormation(n, record, &TrainTypeRecord::m_aiCarRunCost, 1);
}

int32_t SumFormationPrice(int n, const TrainTypeRecord* record)
{
    return SumFormation(n, record, &TrainTypeRecord::m_aiCarPrice, 10000);
}
