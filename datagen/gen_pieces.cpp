#include "datagen/gen_pieces.h"

#include <cstdio>

#include "datagen/canvas.h"
#include "datagen/piece_art.h"

bool GeneratePieceGraphics(const std::string& root)
{
    for (const PieceTexture& t : BuildPieceTextures()) {
        std::string path = root;
        if (!path.empty() && path.back() != '/') path += '/';
        for (char ch : t.path) path += ch == '\\' ? '/' : ch;
        MakeParentFolders(path);
        Canvas c(t.image.width, t.image.height);
        c.pixels = t.image.pixels;
        if (!c.SaveTga(path)) {
            std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
