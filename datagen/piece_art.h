// The piece pictures: every piece type drawn as a small isometric scene
// (boxes, roofs, windows, trees, track along its routes) into the places of
// its textures that the type records give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first

    void Resize(int w, int h)
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h), 0u);
    }
    // Copies `src` with its top-left corner at (x, y), clipped.
    void Blit(const ArgbImage& src, int x, int y);
};

// One picture: variant `variant` of type (code, subtype), by day or the lit
// windows and lamps of the evening (black elsewhere). Sized as the record
// says; empty for an unknown type.
ArgbImage RenderPiecePicture(int code, int subtype, int variant, bool night);

struct PieceTexture {
    std::string path;  // "Graphics\...\name.tga"
    ArgbImage image;
};

// Every texture of the piece types: the alternative groups (with their lit
// groups) and the variant and second textures of the main groups.
std::vector<PieceTexture> BuildPieceTextures();

// A sheet of every type's pictures (all variants side by side), labelled by
// rows of code, for looking at.
ArgbImage BuildPieceContactSheet(bool night);
