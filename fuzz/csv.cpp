// The comma-separated text tables: loaded, then every cell read as text,
// integer and number, and searched.
#include "support/fuzz_support.h"

#include "core/text_table.h"

// Stores the input as a file, because the table loads by name, then queries cells inside and just
// outside the table.
fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"*.csv", "*.CSV"};
    s.made = [](const fuzz::fs::path&) {
        // Covers a comma inside quotes, an all-empty row and a short last row without a line
        // ending.
        const char* text = "name,12,3.5\r\n\"quoted, cell\",-7,x\r\n,,\r\nlast";
        return std::vector<fuzz::Bytes>{fuzz::Bytes(text, text + std::strlen(text))};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile("in.csv", data, size);
    CCsvTable table;
    if (!table.Load("in.csv"))
        return 0;
    char cell[64];
    // Both indices run from -1 to the count itself, so three rows give -1 to 3; 64 caps the work.
    for (int row = -1; row <= table.GetRowCount() && row < 64; ++row)
        for (int column = -1; column <= table.GetColumnCount() && column < 64; ++column) {
            table.GetCell(row, column, cell, sizeof cell);
            int i;
            double d;
            table.GetCellInt(row, column, &i);
            table.GetCellDouble(row, column, &d);
        }
    int row, column;
    table.FindCell("12", &row, &column);
    return 0;
}
