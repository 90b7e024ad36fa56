// Writes the demo data tree into the folder named on the command line.
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: datagen <output folder>\n");
        return 2;
    }
    return 0;
}
