// Writes the demo data tree into the folder named on the command line when
// the tree there is not current (or always, with --force), or, with
// --piece-sheet, the contact sheets of the piece pictures (day and evening)
// for looking at what the generator draws.
#include <cstdio>
#include <cstring>
#include <string>

#include "datagen/datagen.h"
#include "datagen/piece_sheet.h"

namespace {

constexpr char kUsage[] =
    "usage: datagen [--force] <output folder>\n"
    "       datagen --piece-sheet <file.png>\n"
    "Writes the demo data tree into the folder unless the tree there is current\n"
    "(written by this generator, every file in place); --force writes it anyway.\n"
    "--piece-sheet writes the contact sheets of the piece pictures.\n";

}  // namespace

int main(int argc, char** argv)
{
    bool force = false;
    const char* sheet = nullptr;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(a, "--force") == 0) {
            force = true;
        } else if (std::strcmp(a, "--piece-sheet") == 0 && i + 1 < argc) {
            sheet = argv[++i];
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "datagen: unknown switch %s\n%s", a, kUsage);
            return 2;
        } else if (!folder) {
            folder = a;
        } else {
            std::fprintf(stderr, "datagen: more than one output folder given\n%s", kUsage);
            return 2;
        }
    }
    if (sheet && !folder && !force)
        return WritePieceContactSheets(sheet) ? 0 : 1;
    if (!folder || sheet) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return GenerateDataTree(folder, force) ? 0 : 1;
}
