// Comparing a drawn frame with its reference picture kept in a test
// folder's "golden" folder. With TB_UPDATE_GOLDEN=1 the reference is written
// again instead; a frame that does not match is written to the working
// folder as "<name>_actual.png".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"

inline void ExpectGoldenPicture(const std::filesystem::path& folder, const std::string& name, const ArgbImage& actual,
                                double meanLimit, double farLimit)
{
    const std::string path = (folder / (name + ".png")).string();
    const char* update = std::getenv("TB_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(WritePngImage(path, actual));
        return;
    }
    ArgbImage expected;
    ASSERT_TRUE(ReadPngImage(path, expected)) << path;
    const ImageDifference d = CompareImages(actual, expected);
    EXPECT_LT(d.meanAbs, meanLimit) << name;
    EXPECT_LT(d.farShare, farLimit) << name;
    if (d.meanAbs >= meanLimit || d.farShare >= farLimit)
        WritePngImage(name + "_actual.png", actual);
}
