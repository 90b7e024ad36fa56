/*
 * Exercises path lookup and path cleaning on real directories inside a scratch folder. The fixture
 * makes a subfolder the current directory, because relative names and the fallback roots are
 * resolved from there. Root lookups also depend on a registered application callback that supplies
 * the installation directory; it is global state, so it is removed after each test. Results come
 * back through reference arguments, and several tests check that a failed call leaves them
 * unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/folders.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldCwd = fs::current_path();
        fs::create_directories(dir / "cwd");
        fs::current_path(dir / "cwd");
    }
    void TearDown() override
    {
        // The process leaves the scratch folder here, while dir still exists, since members are
        // destroyed only after TearDown. The callback is dropped too, because it may refer to
        // locals of the finished test.
        fs::current_path(oldCwd);
        UnregisterFolderApplication();
    }
    void Touch(const std::string& path) { ScratchDir::WriteAll(dir / path, {1}); }

    ScratchDir dir;
    fs::path oldCwd;
};

TEST_F(FoldersTest, ExistenceTests)
{
    fs::create_directories(dir / "cwd/Sub");
    Touch("cwd/file.bin");
    EXPECT_TRUE(FileExists("file.bin"));
    // Lookup ignores case although the file on disk has a lower-case name.
    EXPECT_TRUE(FileExists("FILE.BIN"));
    EXPECT_FALSE(FileExists("Sub"));
    EXPECT_TRUE(PathExists("Sub"));
    EXPECT_TRUE(DirectoryExists("Sub"));
    EXPECT_TRUE(DirectoryExists("sub\\"));
    EXPECT_FALSE(DirectoryExists("file.bin"));
    EXPECT_FALSE(DirectoryExists("missing\\"));
    EXPECT_FALSE(DirectoryExists("\\"));  // a root with its separator counts as missing
    EXPECT_FALSE(DirectoryExists(""));
    EXPECT_FALSE(FileExists(nullptr));

    CString found;
    // The candidate lists end with nullptr. The path search accepts a file, so it stops at
    // file.bin; the folder search passes over the same file and takes Sub.
    EXPECT_TRUE(FindFirstExistingPath(found, {"missing", "file.bin", "Sub", nullptr}));
    EXPECT_EQ(found, "file.bin");
    EXPECT_TRUE(FindFirstExistingFolder(&found, {"file.bin", "Sub", nullptr}));
    EXPECT_EQ(found, "Sub");
    // Without a place for the result the search fails, even though Sub exists.
    EXPECT_FALSE(FindFirstExistingFolder(nullptr, {"Sub", nullptr}));
    EXPECT_FALSE(FindFirstExistingFolder(&found, {"missing", nullptr}));
}

TEST_F(FoldersTest, ExecutableFolder)
{
    CString module, folder;
    ASSERT_TRUE(GetModulePath(module));
    ASSERT_TRUE(GetExeFolder(folder));
    EXPECT_EQ(module, Win(fs::canonical("/proc/self/exe").string()));
    // The folder keeps its trailing separator, so a file name can be appended directly.
    EXPECT_EQ(folder, Win(fs::canonical("/proc/self/exe").parent_path().string() + "/"));
}

TEST_F(FoldersTest, RootsNeedTheApplicationAndFollowTheBaseOrder)
{
    fs::create_directories(dir / "cwd/Data/NEWGAME");
    fs::create_directories(dir / "cwd/User/Data");
    CString path;
    EXPECT_FALSE(GetDataFolder(path));  // no application object

    bool installValid = false;
    const CString installDir = Win(dir / "inst/");
    // The callback captures installValid by reference, so changing the flag later affects the next
    // lookup without registering again. It fills in the directory even when it returns false,
    // which shows that the return value decides whether the directory is used.
    RegisterFolderApplication([&](CString& directory) {
        directory = installDir;
        return installValid;
    });
    const CString cwd = Win(dir / "cwd");
    ASSERT_TRUE(GetDataFolder(path));
    EXPECT_EQ(path, cwd + "\\Data\\");
    ASSERT_TRUE(GetNewGameFolder(path));
    EXPECT_EQ(path, cwd + "\\Data\\NEWGAME\\");
    ASSERT_TRUE(GetUserDataFolder(path));
    EXPECT_EQ(path, cwd + "\\User\\Data\\");
    EXPECT_FALSE(GetMovieFolder(path));
    fs::create_directories(dir / "cwd/User/Photo");
    ASSERT_TRUE(GetPhotoFolder(path));
    EXPECT_EQ(path, cwd + "\\User\\Photo\\");

    // The installation directory comes first, but only when its info is whole.
    fs::create_directories(dir / "inst/Data");
    ASSERT_TRUE(GetDataFolder(path));
    EXPECT_EQ(path, cwd + "\\Data\\");
    installValid = true;
    ASSERT_TRUE(GetDataFolder(path));
    EXPECT_EQ(path, installDir + "Data\\");
    // NEWGAME is looked for only under the Data folder that was chosen. The one in the current
    // directory still exists but is not a fallback once the installation's Data wins.
    EXPECT_FALSE(GetNewGameFolder(path));  // its Data has no NEWGAME
    ASSERT_TRUE(GetUserFolder(path));      // no User there: the current directory's
    EXPECT_EQ(path, cwd + "\\User\\");

    fs::remove_all(dir / "cwd/User");
    fs::remove_all(dir / "inst");
    EXPECT_FALSE(GetUserFolder(path));
    EXPECT_FALSE(GetUserDataFolder(path));
}

TEST_F(FoldersTest, NewGameFilesAndListings)
{
    RegisterFolderApplication([](CString&) { return false; });
    std::vector<CString> names = {"old"};
    CString folder = "unchanged";
    EXPECT_FALSE(EnumNewGameFiles(folder, names));  // no new-game folder
    EXPECT_EQ(folder, "unchanged");
    fs::create_directories(dir / "cwd/Data/NEWGAME/d.qzd");
    ASSERT_TRUE(EnumNewGameFiles(folder, names));  // a folder matches but is no new-game file
    // Success replaces the list, so the earlier "old" entry is gone, and a folder without usable
    // files still counts as success.
    EXPECT_TRUE(names.empty());
    Touch("cwd/Data/NEWGAME/b.qzd");
    Touch("cwd/Data/NEWGAME/A.QZD");
    Touch("cwd/Data/NEWGAME/c.txt");
    ASSERT_TRUE(EnumNewGameFiles(folder, names));
    EXPECT_EQ(folder, Win(dir / "cwd") + "\\Data\\NEWGAME\\");
    // The extension matches in either case, and c.txt and the directory d.qzd are left out.
    EXPECT_EQ(names, (std::vector<CString>{"A.QZD", "b.qzd"}));

    std::vector<CString> list;
    ASSERT_TRUE(ListFiles("Data\\NEWGAME\\*.qzd", list));
    ASSERT_TRUE(ListFiles("Data\\NEWGAME\\*.qzd", list));  // appends
    // Two files from each of the two calls; the directory d.qzd is not listed here either.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_FALSE(ListFiles("Data\\NEWGAME\\*.none", list));
}

TEST_F(FoldersTest, NormalizeNames)
{
    // Surrounding blanks and everything up to the last slash or backslash are removed. What
    // remains must be non-empty and free of forbidden characters; otherwise the call fails and the
    // string keeps its original content, blanks included.
    struct Case { const char* in; BOOL ok; const char* out; };
    const Case cases[] = {
        {"  saves/my game.qzd  ", TRUE, "my game.qzd"},
        {"plain.qzd", TRUE, "plain.qzd"},
        {"a\\b\\c.qzd", TRUE, "c.qzd"},
        {"dir/c:d.qzd", FALSE, nullptr},
        {"folder\\", FALSE, nullptr},
        {"folder/", FALSE, nullptr},
        {"", FALSE, nullptr},
        {"   ", FALSE, nullptr},
        {"what?.qzd", FALSE, nullptr},
        {"a<b", FALSE, nullptr},
        {"pipe|", FALSE, nullptr},
        {"quote\"", FALSE, nullptr},
        {"star*", FALSE, nullptr},
        {"\x83\x5C.qzd", TRUE, "\x83\x5C.qzd"},  // a double-byte character ending in 0x5C
    };
    for (const Case& c : cases) {
        CString name(c.in);
        EXPECT_EQ(NormalizeFileName(name), c.ok) << c.in;
        EXPECT_EQ(name, c.ok ? c.out : c.in) << c.in;
    }
}

TEST_F(FoldersTest, NormalizeFolders)
{
    fs::create_directories(dir / "cwd/Save/Games");
    const CString base = Win(dir / "cwd");
    // Starts with blanks around it and forward slashes inside; the result has backslashes and one
    // at the end. A second pass must not add another.
    CString path = CString(" ") + (dir / "cwd/Save/Games").c_str() + " ";
    ASSERT_TRUE(NormalizeFolderPath(path));
    EXPECT_EQ(path, base + "\\Save\\Games\\");
    ASSERT_TRUE(NormalizeFolderPath(path));  // already clean: unchanged
    EXPECT_EQ(path, base + "\\Save\\Games\\");
    CString missing = "Save/None";
    EXPECT_FALSE(NormalizeFolderPath(missing));
    EXPECT_EQ(missing, "Save/None");
    CString empty;
    EXPECT_FALSE(NormalizeFolderPath(empty));
}

} // namespace
