/*
 * Expands the built-in price rows into a fixed table with one record per code and subtype, and
 * answers lookups in it. The table is filled once, by the initialiser of a file-level constant:
 * railway names go in first, then the price rows. The piece type records tell which railway cells
 * exist and supply the Japanese name where a row has none. The category lookup does not use the
 * table; it maps the building code directly.
 */
#include "world/structure_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "world/piece_type_data.h"
#include "world/structure_price_data.h"

StructurePriceRecord g_StructurePriceTable[STRUCTURE_PRICE_CODES][STRUCTURE_PRICE_SUBTYPES];

namespace {

void CopyName(char (&dest)[32], const char* src)
{
    // Clearing all 32 bytes supplies the terminator, since at most 31 bytes are copied. A null
    // source leaves an empty name.
    std::memset(dest, 0, sizeof dest);
    if (!src) return;
    const size_t len = std::min(std::strlen(src), sizeof dest - 1);
    std::memcpy(dest, src, len);
}

// Appends a number in full-width digits (two bytes each) while it fits.
void AppendWideNumber(char (&dest)[32], int number)
{
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", number);
    size_t len = std::strlen(dest);
    // Each digit is the pair 0x82, 0x4F + digit, so 7 becomes 0x82 0x56. The test leaves room for
    // the terminator and never writes half a digit.
    for (int i = 0; i < n && len + 2 < sizeof dest; ++i) {
        dest[len++] = char(0x82);
        dest[len++] = char(0x4F + (digits[i] - '0'));
    }
    dest[len] = 0;
}

const char* PieceTypeName(int code, int subtype)
{
    const PieceTypeRecord* records = GetPieceTypeRecords();
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i)
        if (records[i].code == code && records[i].subtype == subtype) return records[i].name;
    return nullptr;
}

bool FillStructurePriceTable()
{
    std::memset(g_StructurePriceTable, 0, sizeof g_StructurePriceTable);

    // Railway cells are listed by name only.
    const PieceTypeRecord* records = GetPieceTypeRecords();
    for (int i = 0; i < PIECE_TYPE_COUNT; ++i) {
        const PieceTypeRecord& t = records[i];
        if (t.code < 5 || t.code > 8 || t.subtype >= STRUCTURE_PRICE_SUBTYPES) continue;
        StructurePriceRecord& r = g_StructurePriceTable[t.code][t.subtype];
        CopyName(r.nameJ, RAILWAY_PRICE_NAME);
        CopyName(r.nameE, RAILWAY_PRICE_NAME);
    }

    int count = 0;
    const StructurePriceRow* rows = GetStructurePriceRows(&count);
    for (int k = 0; k < count; ++k) {
        const StructurePriceRow& row = rows[k];
        if (row.code < 0 || row.code >= STRUCTURE_PRICE_CODES) continue;
        const bool numbered = std::strstr(row.nameE, "%d") != nullptr;
        // Subtypes beyond the table are cut off and negative ones skipped. Where two rows cover
        // the same subtype, the later row overwrites the earlier one.
        for (int s = row.first; s <= row.last && s < STRUCTURE_PRICE_SUBTYPES; ++s) {
            if (s < 0) continue;
            StructurePriceRecord& r = g_StructurePriceTable[row.code][s];
            // Counts from the row's own first subtype: with first = 4, subtype 6 is number 3 and
            // costs price + 2 * priceStep.
            const int number = s - row.first + 1;
            r.weight = row.weight;
            r.category = row.category;
            r.revenueFactor = row.revenueFactor;
            std::memcpy(r.figures, row.figures, sizeof r.figures);
            std::memcpy(r.smallFigures, row.smallFigures, sizeof r.smallFigures);
            r.price = row.price + row.priceStep * (s - row.first);
            if (numbered) {
                char name[64];
                std::snprintf(name, sizeof name, row.nameE, number);
                CopyName(r.nameE, name);
            } else {
                CopyName(r.nameE, row.nameE);
            }
            if (row.nameJ) {
                CopyName(r.nameJ, row.nameJ);
                if (numbered) AppendWideNumber(r.nameJ, number);
            } else {
                CopyName(r.nameJ, PieceTypeName(row.code, s));
            }
        }
    }
    return true;
}

const bool kPriceTableFilled = FillStructurePriceTable();

}  // namespace

const StructurePriceRecord* GetStructurePriceRecord(int code, int subtype)
{
    (void)kPriceTableFilled;
    if (code < 0 || code >= STRUCTURE_PRICE_CODES || subtype < 0 || subtype >= STRUCTURE_PRICE_SUBTYPES)
        return nullptr;
    // An unpriced pair inside the table gives a zeroed record, not nullptr, so a non-null result
    // does not mean that a price exists.
    return &g_StructurePriceTable[code][subtype];
}

int GetStructureCategory(int code)
{
    switch (code) {
    case 13:
        return 3;
    case 14:
    case 15:
    case 16:
        return 2;
    case 17:
    case 18:
    case 19:
    case 42:
        return 4;
    case 20:
        return 5;
    case 21:
    case 22:
    case 23:
        return 1;
    case 24:
    case 25:
    case 27:
        return 7;
    case 26:
    case 31:
    case 32:
    case 33:
    case 35:
        return 6;
    case 28:
    case 29:
    case 34:
    case 41:
        return 9;
    case 30:
        return 8;
    case 36:
    case 38:
        return 0;
    default:
        // 0 is a real category, so codes without a business need a value outside 0..9.
        return -1;
    }
}
