// Writes the demo data tree into the folder named on the command line, or,
// with --piece-sheet, the contact sheets of the piece pictures (day and
// evening) for looking at what the generator draws.
#include <cstdio>
#include <cstring>

#include "datagen/datagen.h"
#include "datagen/piece_sheet.h"

namespace {

constexpr char kUsage[] =
    "usage: datagen <output folder>\n"
    "       datagen --piece-sheet <file.png>\n"
    "Writes the demo data tree into the folder; --piece-sheet writes the contact\n"
    "sheets of the piece pictures.\n";

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--piece-sheet") == 0) {
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "datagen: unknown switch %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--piece-sheet") == 0)
        return WritePieceContactSheets(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return GenerateDataTree(argv[1]) ? 0 : 1;
}
