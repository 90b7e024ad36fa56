// A small ARGB raster for authoring the demo pictures: filled and blended
// shapes with soft edges, bevelled frames, gradients, and text drawn through
// the GDI stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Canvas {
    Canvas(int w, int h, uint32_t argb = 0);

    int width;
    int height;
    std::vector<uint32_t> pixels;  // ARGB, top row first

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Source-over blend of one colour with a coverage 0..1.
    void Blend(int x, int y, uint32_t argb, float coverage = 1.0f);
    void Clear(uint32_t argb);
    void FillRect(int x, int y, int w, int h, uint32_t argb);
    void GradientRect(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
    void HGradientRect(int x, int y, int w, int h, uint32_t left, uint32_t right);
    void Outline(int x, int y, int w, int h, uint32_t argb, int thickness = 1);
    // A raised (or sunken) bevel: light on the top and left edges, dark on
    // the bottom and right.
    void Bevel(int x, int y, int w, int h, uint32_t light, uint32_t dark, int thickness = 2);
    void RoundRect(float x, float y, float w, float h, float radius, uint32_t argb);
    void Disc(float cx, float cy, float r, uint32_t argb);
    void Ring(float cx, float cy, float r, float thickness, uint32_t argb);
    void Line(float x0, float y0, float x1, float y1, float width, uint32_t argb);
    void Polygon(const std::vector<std::pair<float, float>>& points, uint32_t argb);
    // Text in UTF-8, drawn with the installed face that the named face maps
    // to. Smooth text is drawn four times larger and reduced.
    enum Align { Left, Centre, Right };
    void Text(int x, int y, const std::string& utf8, const char* face, int pixelHeight, bool bold, uint32_t argb,
              Align align = Left, bool smooth = true);
    int TextWidth(const std::string& utf8, const char* face, int pixelHeight, bool bold, bool smooth = true);
    // Copies another canvas in with blending.
    void Draw(const Canvas& src, int x, int y);

    // 32-bit true-colour TGA with alpha.
    bool SaveTga(const std::string& path) const;
};

// Face names as the program spells them (cp932 inside the stand-in).
extern const char* const kFaceGothic;   // monospaced Japanese Gothic
extern const char* const kFacePGothic;  // proportional Japanese Gothic
extern const char* const kFaceSans;

// Writes a colour-mapped 8-bit TGA with up to 256 32-bit map entries.
bool SaveIndexedTga(const std::string& path, int width, int height, const std::vector<uint8_t>& topDownIndices,
                    const std::vector<uint32_t>& mapArgb);
// Makes the folders of a file path.
void MakeParentFolders(const std::string& path);
