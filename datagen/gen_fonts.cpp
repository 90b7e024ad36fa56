/*
 * Draws each font's glyphs in white on a transparent canvas, then keeps only the coverage: every
 * pixel's alpha becomes an index into a 256-entry white colour map.
 */
#include "datagen/gen_fonts.h"

#include <algorithm>
#include <cmath>

#include "datagen/canvas.h"

namespace {

struct AtlasFont {
    const char* file;
    const char* face;  // the installed family drawn from
    int pixelHeight;
    bool bold;
};

const AtlasFont kAtlases[] = {
    {"Font\\CenturyGothic01.tga", "URW Gothic", 11, false},
    {"Font\\myriad.tga", "DejaVu Sans Condensed", 10, false},
    {"Font\\Arial.tga", "Arial", 12, false},
};

}  // namespace

bool GenerateFontAtlases(const DataTree& tree)
{
    bool ok = true;
    for (const AtlasFont& f : kAtlases) {
        Canvas atlas(256, 96, 0);
        // Cell 0, the space, stays blank. 'A' (65) gives c = 33: column 1, row 2, drawn at (17,
        // 33), one pixel inside its cell.
        for (int code = 33; code < 127; ++code) {
            const int c = code - 32;
            const std::string ch(1, static_cast<char>(code));
            atlas.Text((c % 16) * 16 + 1, (c / 16) * 16 + 1, ch, f.face, f.pixelHeight, f.bold, 0xFFFFFFFFu);
        }
        // Map: index i is white with alpha i.
        std::vector<uint32_t> map(256);
        for (uint32_t i = 0; i < 256; ++i)
            map[i] = (i << 24) | 0xFFFFFFu;
        std::vector<uint8_t> indices(atlas.pixels.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>(atlas.pixels[i] >> 24);
        // The save comes before `&& ok`, so one failure doesn't skip the remaining fonts.
        ok = SaveIndexedTga(tree.Path(f.file).string(), 256, 96, indices, map) && ok;
    }
    return ok;
}
