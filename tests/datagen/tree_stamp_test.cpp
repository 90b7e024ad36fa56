/*
 * Tests when a generated data tree is written again and what survives a run that fails. Two tiny
 * families stand in for the real generators, steered by globals that say what text to write and
 * whether the second one fails. Each test writes the tree through the fixture's Write, changes
 * something on disk or in those globals, then looks at TreeStaleReason, the run counter and the
 * files. The globals are shared by all the tests, so SetUp puts them back each time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "datagen/datagen.h"
#include "datagen/gen_options.h"
#include "datagen/tree_stamp.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A two-family tree small enough to write many times: what it writes, and
// whether the second family fails, are set by each test.
int g_runs = 0;
std::string g_text = "first";
bool g_secondFails = false;

bool WriteFile(const DataTree& tree, const char* name, const std::string& text)
{
    fs::create_directories(tree.Path(name).parent_path());
    std::ofstream(tree.Path(name), std::ios::binary) << text;
    return true;
}
bool WriteFirst(const DataTree& tree)
{
    // Only the first family counts, so one generation adds exactly one however many families
    // follow.
    ++g_runs;
    // A folder with no file in it, to show that empty folders reach the finished tree too.
    fs::create_directories(tree.Path("User\\Photo"));
    // The second file has a space in its name and twice the text, so the stamp has to cope with
    // both: "first" gives 5 and 10 bytes.
    return WriteFile(tree, "Data\\a.dat", g_text) && WriteFile(tree, "Sound Data\\b c.wav", g_text + g_text);
}
bool WriteSecond(const DataTree& tree)
{
    return !g_secondFails && WriteFile(tree, SETTINGS_FILE_NAME, "[WINDOW]\n");
}
// The order matters: the second family fails after the first has already written its files, which
// leaves half a tree to clean up.
const DataFamily kTinyTree[] = {{"first family", WriteFirst}, {"second family", WriteSecond}};

class TreeStampTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_runs = 0;
        g_text = "first";
        g_secondFails = false;
    }
    void TearDown() override { g_secondFails = false; }

    // Runs one generation with its console output captured. Standard output is dropped; the error
    // text stays in m_err for the tests to search.
    bool Write(const std::string& generator, bool force = false)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = WriteDataTree(m_dir.Real("tree"), kTinyTree, std::size(kTinyTree), generator, force);
        testing::internal::GetCapturedStdout();
        m_err = testing::internal::GetCapturedStderr();
        return ok;
    }

    ScratchDir m_dir;
    std::string m_err;
};

TEST_F(TreeStampTest, TreeIsWrittenOnlyWhenItIsNotCurrent)
{
    struct Case {
        const char* what;
        std::function<void(const ScratchDir&)> change;
        const char* generator;
        bool force;
        bool writes;
    };
    const Case cases[] = {
        {"matching stamp", [](const ScratchDir&) {}, "gen-A", false, false},
        {"changed generator", [](const ScratchDir&) {}, "gen-B", false, true},
        {"file deleted", [](const ScratchDir& d) { fs::remove(d.Real("tree/Data/a.dat")); }, "gen-A", false,
         true},
        {"file truncated", [](const ScratchDir& d) { d.Write("tree/Sound Data/b c.wav", "x"); }, "gen-A", false,
         true},
        {"forced", [](const ScratchDir&) {}, "gen-A", true, true},
        {"stamp missing", [](const ScratchDir& d) { fs::remove(d.Real("tree/datagen.stamp")); }, "gen-A", false,
         true},
        {"stamp cut short",
         [](const ScratchDir& d) { d.Write("tree/datagen.stamp", d.Read("tree/datagen.stamp").substr(0, 60)); },
         "gen-A", false, true},
        {"stamp from another format",
         [](const ScratchDir& d) {
             std::string s = d.Read("tree/datagen.stamp");
             // Replaces "format " and the first character of the number, eight characters in all,
             // and leaves the rest of the stamp as it was.
             s.replace(s.find("format "), 8, "format 0");
             d.Write("tree/datagen.stamp", s);
         },
         "gen-A", false, true},
        {"stamp naming a path outside the tree",
         [](const ScratchDir& d) {
             std::string s = d.Read("tree/datagen.stamp");
             // The line goes in before the end marker, so the stamp is still complete and the path
             // is the one thing wrong with it.
             s.insert(s.find("end\n"), "file 1 ../outside\n");
             d.Write("tree/datagen.stamp", s);
         },
         "gen-A", false, true},
        {"unknown generator", [](const ScratchDir&) {}, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing tree is always written, and then matches its generator.
        fs::remove_all(m_dir.Real("tree"));
        g_runs = 0;
        ASSERT_TRUE(Write("gen-A"));
        ASSERT_EQ(g_runs, 1);
        EXPECT_EQ(TreeStaleReason(m_dir.Real("tree"), "gen-A"), "");
        c.change(m_dir);
        g_runs = 0;
        // The stale check knows nothing of force. The forced case therefore expects no reason
        // although it writes, while a changed generator expects one: false || !true is false.
        EXPECT_EQ(TreeStaleReason(m_dir.Real("tree"), c.generator).empty(), c.force || !c.writes);
        ASSERT_TRUE(Write(c.generator, c.force)) << m_err;
        EXPECT_EQ(g_runs, c.writes ? 1 : 0);
        EXPECT_EQ(m_dir.Read("tree/Sound Data/b c.wav"), "firstfirst");
        EXPECT_TRUE(fs::is_directory(m_dir.Real("tree/User/Photo")));
        if (c.generator[0] != '\0') {
            EXPECT_EQ(TreeStaleReason(m_dir.Real("tree"), c.generator), "") << "the tree written is current";
        }
    }
}

TEST_F(TreeStampTest, FailedGenerationLeavesTheTreeAsItWas)
{
    ASSERT_TRUE(Write("gen-A"));
    // Kept to show that the failed run leaves the old stamp unchanged, character for character.
    const std::string stamp = m_dir.Read("tree/datagen.stamp");
    // A run cut short earlier left its staging folder behind.
    m_dir.Write("tree/" + std::string(DATA_TREE_STAGING) + "/Data/a.dat", "half");

    g_text = "second";
    g_secondFails = true;
    EXPECT_FALSE(Write("gen-B"));
    EXPECT_NE(m_err.find("second family"), std::string::npos) << m_err;
    // The first family has already produced "second" by the time the run fails, so finding "first"
    // proves that nothing moved into the tree early.
    EXPECT_EQ(m_dir.Read("tree/Data/a.dat"), "first");
    EXPECT_EQ(m_dir.Read("tree/datagen.stamp"), stamp);
    // Covers both the leftover planted above and what the failed run staged itself.
    EXPECT_FALSE(m_dir.Exists("tree/" + std::string(DATA_TREE_STAGING)));
    EXPECT_NE(TreeStaleReason(m_dir.Real("tree"), "gen-B"), "") << "the next run still writes it";

    g_secondFails = false;
    ASSERT_TRUE(Write("gen-B"));
    EXPECT_EQ(m_dir.Read("tree/Data/a.dat"), "second");
    EXPECT_EQ(TreeStaleReason(m_dir.Real("tree"), "gen-B"), "");
}

TEST_F(TreeStampTest, UsersSettingsFileIsKeptAndNotStamped)
{
    ASSERT_TRUE(Write("gen-A"));
    EXPECT_EQ(m_dir.Read("tree/" + std::string(SETTINGS_FILE_NAME)), "[WINDOW]\n");
    // The program rewrites its settings: that does not make the tree stale,
    // and a tree written again keeps them.
    m_dir.Write("tree/" + std::string(SETTINGS_FILE_NAME), "[WINDOW]\nPosX=40\n");
    EXPECT_EQ(TreeStaleReason(m_dir.Real("tree"), "gen-A"), "");
    // Forcing makes the second family produce its default "[WINDOW]" text again, and the user's
    // version must still win.
    ASSERT_TRUE(Write("gen-A", true));
    EXPECT_EQ(m_dir.Read("tree/" + std::string(SETTINGS_FILE_NAME)), "[WINDOW]\nPosX=40\n");
}

TEST(TreeStamp, GeneratorIdentityIsStableForTheRunningProgram)
{
    const std::string id = GeneratorIdentity();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id, GeneratorIdentity());
}

}  // namespace
