#include "graphics/piece_groups.h"

namespace {

// Group -> piece code.
constexpr int kGroupPieces[16] = {1, 3, 63, 120, 4, 5, 6, 7, 52, 53, 54, 55, 56, 57, 121, 122};

}  // namespace

int GetPieceGroup(int piece)
{
    for (int g = 0; g < 16; ++g)
        if (kGroupPieces[g] == piece)
            return g;
    return 0;
}

int GetPieceGroupCode(int group) { return group >= 0 && group < 16 ? kGroupPieces[group] : 0; }
