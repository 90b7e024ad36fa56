/*
 * Checks that the data tree generator makes its folders, can run twice over one tree and reports
 * failure where a folder cannot be made. It also checks how backslash paths are turned into paths
 * below the tree's root. The folder tests work inside a scratch directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "datagen/datagen.h"
#include "support/scratch_dir.h"

namespace {

TEST(DataTree, SkeletonIsCreatedAndCanBeWrittenAgain)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.Real().empty());
    // The test makes neither of these two levels itself, so the generator has to create the parent
    // as well.
    const std::string out = dir.Real("tree/nested");
    ASSERT_TRUE(GenerateDataTree(out));
    for (const char* f : {"Data", "Data/NEWGAME", "User", "User/Data", "User/Movie", "User/Photo", "Graphics",
                          "Model", "Train", "Font", "SoundData"})
        EXPECT_TRUE(std::filesystem::is_directory(out + "/" + f)) << f;
    EXPECT_TRUE(GenerateDataTree(out)) << "a second run over the same tree";
}

TEST(DataTree, FailsWhereNoFolderCanBeMade)
{
    ScratchDir dir;
    dir.Write("plain", "x");
    // The refusals print to the error stream; the text is captured so that the last check can look
    // for the folder's name in it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GenerateDataTree(dir.Real("plain")));
    EXPECT_FALSE(GenerateDataTree(dir.Real("plain/below")));
    EXPECT_FALSE(GenerateDataTree(""));
    dir.MakeFolder("blocked");
    // A plain file already holds the name of a required folder, so that folder cannot be created.
    dir.Write("blocked/Data", "a file where a folder belongs");
    EXPECT_FALSE(GenerateDataTree(dir.Real("blocked")));
    // Refused before anything was made: no half-written tree left behind.
    EXPECT_FALSE(std::filesystem::exists(dir.Real("blocked") + "/" + DATA_TREE_STAGING));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Data"), std::string::npos) << err;
}

TEST(DataTree, WindowsPathsBecomeFolderSteps)
{
    DataTree tree{"/r"};
    struct Case {
        const char* in;
        const char* out;
    };
    // The last three cases are the edges: a trailing separator is dropped, a doubled one counts as
    // one, and an empty path gives the root itself.
    const Case cases[] = {{"Data\\NEWGAME", "/r/Data/NEWGAME"},
                          {"Graphics\\opening\\logo_b01.tga", "/r/Graphics/opening/logo_b01.tga"},
                          {"SoundData\\Whip 06b.wav", "/r/SoundData/Whip 06b.wav"},
                          {"Data\\", "/r/Data"},
                          {"a/b\\\\c", "/r/a/b/c"},
                          {"", "/r"}};
    for (const Case& c : cases)
        EXPECT_EQ(tree.Path(c.in).generic_string(), c.out) << c.in;
}

}  // namespace
