// The bitmap fonts' glyph atlases (colour-mapped TGA): the packed 4-bit
// reader and the atlas texture of a bitmap font.
#include "support/fuzz_support.h"

#include "graphics/text_renderer.h"

fuzz::Seeds FuzzSeeds()
{
    fuzz::Seeds s;
    s.dataFiles = {"Font/*.tga"};
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PutFile("Font\\atlas.tga", data, size);
    PackedIndexImage packed;
    if (ReadPackedIndexTga("Font\\atlas.tga", &packed) &&
        packed.buffer.size() != size_t(packed.bytesPerRow) * size_t(packed.height))
        std::abort();
    static CBitmapFont* font = new CBitmapFont(fuzz::Device(), 3);
    font->LoadAtlas("Font\\atlas.tga");
    font->Reset();
    return 0;
}
