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

int GetPieceGroupCode(int group)
{
    // The second group of a pair stands for both codes: its first is the
    // pair's first.
    int codes[2];
    return GetPieceGroupCodes(group, codes) ? codes[0] : 0;
}

int GetPieceGroupCodes(int group, int codes[2])
{
    if (group < 0 || group > 15) return 0;
    // The other group of each pair, -1 for a group on its own.
    constexpr int kPartner[16] = {-1, -1, -1, -1, 5, 4, 7, 6, 11, 12, 13, 8, 9, 10, 15, 14};
    const int partner = kPartner[group];
    const int first = partner >= 0 && partner < group ? partner : group;
    codes[0] = kGroupPieces[first];
    if (partner < 0) return 1;
    codes[1] = kGroupPieces[first == group ? partner : group];
    return 2;
}
