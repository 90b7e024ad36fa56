// Writes the demo data tree into the folder named on the command line, or,
// with --piece-sheet, the contact sheets of the piece pictures (day and
// evening) for looking at what the generator draws.
#include <cstdio>
#include <cstring>

#include "datagen/datagen.h"
#include "datagen/piece_sheet.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--piece-sheet") == 0)
        return WritePieceContactSheets(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: datagen <output folder>\n       datagen --piece-sheet <file.png>\n");
        return 1;
    }
    return GenerateDataTree(argv[1]) ? 0 : 1;
}
