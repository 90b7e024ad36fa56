// The built-in rows of the structure price table: names, demand weight and
// category, revenue factor, figures and price of every priced piece type.
// One source for the table and for whatever else reports these values.
//
// Figures: f0 commerce, f1 industry, f2 tourism, f3 culture, f4 business,
// f5 greenery, f6 residents, f7 material units needed to build. The two
// small figures are the storeys and the building time in days.
#pragma once

#include <cstdint>

// One row covers the subtypes first..last of a code. A '%d' in the English
// name is replaced by the number (subtype - first + 1); a Japanese name of
// nullptr takes the piece type's name, otherwise the number is appended in
// full-width digits when the English name is numbered. The price grows by
// priceStep for every subtype after the first.
struct StructurePriceRow {
    int code;
    int first;
    int last;
    const char* nameE;
    const char* nameJ;  // cp932
    int32_t weight;
    int8_t category;  // demand category 0..20, -1 none
    int32_t revenueFactor;
    int32_t figures[8];
    uint8_t smallFigures[2];
    int64_t price;
    int64_t priceStep;
};

// The rows, in code order; `count` receives their number.
const StructurePriceRow* GetStructurePriceRows(int* count);

// Railway cells (codes 5..8) are listed by this name and carry no price.
constexpr const char* RAILWAY_PRICE_NAME = "-----";
