/*
 * Turns the textures that BuildPieceTextures supplies into run-length encoded TGA files below a
 * root folder. Each texture gets its path built and its folders made, is encoded in memory and
 * then goes out in one write. The first file that fails ends the run, and the files written before
 * it stay on disk.
 */
#include "datagen/gen_pieces.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "datagen/canvas.h"
#include "datagen/datagen.h"
#include "datagen/piece_art.h"

namespace {

// The atlases are mostly empty: they are stored run-length encoded (TGA
// type 10, 32-bit, top row first), packets kept within a row.
bool SaveRleTga(const std::string& path, const ArgbImage& img)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 10;
    out[12] = uint8_t(img.width & 255);
    out[13] = uint8_t(img.width >> 8);
    out[14] = uint8_t(img.height & 255);
    out[15] = uint8_t(img.height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, top-left origin
    auto put = [&](uint32_t p) {
        out.push_back(uint8_t(p));
        out.push_back(uint8_t(p >> 8));
        out.push_back(uint8_t(p >> 16));
        out.push_back(uint8_t(p >> 24));
    };
    for (int y = 0; y < img.height; ++y) {
        const uint32_t* row = img.pixels.data() + size_t(y) * size_t(img.width);
        int x = 0;
        while (x < img.width) {
            // A run is capped at 128 because the packet header keeps its length less one in seven
            // bits. A row A A A B C C becomes 0x82 A, 0x00 B, 0x81 C.
            int run = 1;
            while (x + run < img.width && run < 128 && row[x + run] == row[x]) ++run;
            if (run >= 2) {
                out.push_back(uint8_t(0x80 | (run - 1)));
                put(row[x]);
                x += run;
                continue;
            }
            // Here row[x] differs from its right neighbour or ends the row, so one raw pixel is
            // certain. The packet stops before a pixel that starts an equal pair, leaving that
            // pair to a run packet.
            int raw = 1;
            while (x + raw < img.width && raw < 128 &&
                   !(x + raw + 1 < img.width && row[x + raw] == row[x + raw + 1]))
                ++raw;
            out.push_back(uint8_t(raw - 1));
            for (int i = 0; i < raw; ++i) put(row[x + i]);
            x += raw;
        }
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
}

}  // namespace

bool GeneratePieceGraphics(const std::string& root)
{
    for (const PieceTexture& t : BuildPieceTextures()) {
        std::string path = root;
        if (!path.empty() && path.back() != '/') path += '/';
        for (char ch : t.path) path += ch == '\\' ? '/' : ch;
        MakeParentFolders(path);
        if (!SaveRleTga(path, t.image)) {
            std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool WritePieceGraphics(const DataTree& tree) { return GeneratePieceGraphics(tree.root.string()); }
