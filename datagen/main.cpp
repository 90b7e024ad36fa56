// Writes the demo data tree into the folder named on the command line.
#include <cstdio>

#include "datagen/datagen.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: datagen <output folder>\n");
        return 1;
    }
    return GenerateDataTree(argv[1]) ? 0 : 1;
}
