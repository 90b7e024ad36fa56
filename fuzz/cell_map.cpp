// The cell map's stored image (8 MB): an empty map changed by the input's
// patch records, then validated and loaded as the save section is.
#include "support/fuzz_support.h"

#include "world/cell_map.h"
#include "world/piece_type_table.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.made = [](const fuzz::fs::path&) {
        // Cell (x 40, y 41) on level 3 becomes a lit hotel; a tree at (7, 7).
        auto at = [](int layer, int x, int y) { return uint32_t(((layer * 256 + y) * 256 + x) * CELL_BYTES); };
        fuzz::Bytes two = fuzz::Patch(at(3, 40, 41), {15, 0});
        fuzz::Bytes tree = fuzz::Patch(at(0, 7, 7), {1, 0});
        two.insert(two.end(), tree.begin(), tree.end());
        return std::vector<fuzz::Bytes>{two, fuzz::Patch(at(0, 1, 1), {40, 1, 0, 0, 2, 2, 0xFF, 0xFF})};
    };
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CCellMap* map = [] {
        auto* m = new CCellMap;
        AllocCellMap(m);
        return m;
    }();
    static CPieceTypeTable* types = new CPieceTypeTable;
    static const fuzz::Bytes empty(map->m_pCells, map->m_pCells + CELLMAP_BYTES);
    static fuzz::Bytes image;
    image = empty;
    fuzz::ApplyPatches(image, data, size);
    LoadCellMapSection(image.data(), image.size(), map, types);
    return 0;
}
