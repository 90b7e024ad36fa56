// Whole frames compared with reference pictures kept in the "golden" folder
// beside the map view's tests. The references were made by the drawing and
// checked by eye; set TB_UPDATE_GOLDEN=1 to write them again. A frame that
// does not match is written to the working folder as "<name>_actual.png".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"

namespace golden {

inline std::filesystem::path Folder() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

struct Difference {
    double meanAbs = 0;   // over all channels of all pixels
    double farShare = 0;  // share of pixels with a channel off by more than 32
};

inline Difference Compare(const ArgbImage& a, const ArgbImage& b)
{
    Difference d;
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        d.meanAbs = d.farShare = 1e9;
        return d;
    }
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16}) {
            const int diff = std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 32;
    }
    d.meanAbs = sum / (3.0 * double(a.pixels.size()));
    d.farShare = double(far) / double(a.pixels.size());
    return d;
}

// Checks `actual` against the reference `name` (mean channel difference
// below 2, fewer than 1 % of pixels far off).
inline void Check(const std::string& name, const ArgbImage& actual)
{
    const std::string path = (Folder() / (name + ".png")).string();
    const char* update = std::getenv("TB_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePngImage(path, actual));
        return;
    }
    ArgbImage expected;
    ASSERT_TRUE(ReadPngImage(path, expected)) << path;
    const Difference d = Compare(actual, expected);
    EXPECT_LT(d.meanAbs, 2.0) << name;
    EXPECT_LT(d.farShare, 0.01) << name;
    if (d.meanAbs >= 2.0 || d.farShare >= 0.01)
        WritePngImage(name + "_actual.png", actual);
}

}  // namespace golden
