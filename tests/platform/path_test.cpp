/*
 * Checks a Windows-style file interface that runs on a POSIX system: backslash paths in any letter
 * case have to reach the names really on disk. Most tests build a small tree in a ScratchDir, pass
 * dir.Win(...) paths to the function under test, and compare the outcome with dir.Real(...),
 * dir.Read or dir.Exists. Failures are told apart by GetLastError, read straight after the failing
 * call because a later call may overwrite it. The current directory, the environment, the folder
 * settle time and the program path override belong to the whole process, so a test that changes
 * one has to restore it for the tests after it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/path.h"
#include "support/scratch_dir.h"

namespace {

// Lists the names a search yields, in the order it yields them. The attributes vector is filled in
// step, so attributes[i] belongs to names[i] as long as the caller passes it in empty. A search
// that cannot start gives an empty list.
std::vector<std::string> FindAll(const std::string& pattern, std::vector<DWORD>* attributes = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled data with the first match, so the entry is taken before
    // the next one is fetched; a plain while loop would drop it.
    do {
        names.emplace_back(data.cFileName);
        if (attributes)
            attributes->push_back(data.dwFileAttributes);
    } while (FindNextFileA(search, &data));
    // The loop ends on any failure, and only this code tells the normal end from a real error. It
    // is read before FindClose, which may set a code of its own.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

} // namespace

// Each case is resolved twice, relative to the scratch folder and as an absolute path.
// "data\\OPTION.DAT" must give "Data/option.dat": the separators turn and each component takes its
// spelling from the disk.
TEST(PathResolver, MapsWindowsPathsOntoTheNamesOnDisk)
{
    ScratchDir dir;
    dir.Write("Data/option.dat", "x");
    dir.Write("Graphics/Menu/Title.tga", "x");
    // Two names that differ only in case need a case-sensitive file system. They let the cases
    // tell an exact match from a case variant: "MIXED\\Abc" fits neither exactly and gets "ABC".
    dir.Write("mixed/abc", "lower");
    dir.Write("mixed/ABC", "upper");

    struct Case {
        const char* written;
        const char* expected; // relative to the scratch folder
    } cases[] = {
        {"data\\OPTION.DAT", "Data/option.dat"},
        {"DATA\\option.dat", "Data/option.dat"},
        {"Graphics\\MENU\\title.TGA", "Graphics/Menu/Title.tga"},
        {"graphics/menu/Title.tga", "Graphics/Menu/Title.tga"},
        {".\\data\\.\\Option.dat", "Data/option.dat"},
        {"GRAPHICS\\menu\\", "Graphics/Menu/"},
        // A missing tail is kept as written below the resolved prefix.
        {"graphics\\menu\\New.tga", "Graphics/Menu/New.tga"},
        {"graphics\\NoSuch\\Deep\\x.TGA", "Graphics/NoSuch/Deep/x.TGA"},
        // ".." stays a component; the names after it are still matched.
        {"Graphics\\MENU\\..\\menu\\TITLE.tga", "Graphics/Menu/../Menu/Title.tga"},
        // An exact name wins over a case variant; otherwise upper-case order.
        {"mixed\\abc", "mixed/abc"},
        {"mixed\\ABC", "mixed/ABC"},
        {"MIXED\\Abc", "mixed/ABC"},
    };

    // Declared after dir, so it is destroyed first, while the scratch folder object still exists.
    CurrentDirectoryGuard restore;
    ASSERT_EQ(chdir(dir.Real().c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(ResolvePath(c.written), c.expected);
        // The same path written absolute, in backslash form.
        EXPECT_EQ(ResolvePath(dir.Win(c.written)), dir.Real(c.expected));
    }
    // These inputs hold no name to look up, so only the separator may change.
    EXPECT_EQ(ResolvePath(""), "");
    EXPECT_EQ(ResolvePath("."), ".");
    EXPECT_EQ(ResolvePath("\\"), "/");
}

// Paths shown to a person use the machine's separator; the rest of the text
// stays as written, a name in UTF-8 among it.
TEST(PathResolver, ShowsPathsTheWayTheMachineNamesThem)
{
    // None of these paths is created on disk. The expected text differs from the kept one only in
    // its separators, so "Data\\Sound.Dat" keeps its capitals whatever the disk holds.
    struct Case {
        const char* kept;
        const char* shown;
    } cases[] = {
        {"\\home\\me\\build\\Data\\NEWGAME\\QZ-NewGame02.qzd", "/home/me/build/Data/NEWGAME/QZ-NewGame02.qzd"},
        {"Data\\Sound.Dat", "Data/Sound.Dat"},
        {".\\SaveLoad", "./SaveLoad"},
        {"\\tmp\\", "/tmp/"},
        {"\\tmp/mixed\\x.png", "/tmp/mixed/x.png"},
        {"/tmp/tb/shot.png", "/tmp/tb/shot.png"},
        // A UTF-8 name ending in a byte that would lead a double-byte pair
        // keeps the separator after it.
        {"\\home\\\xE3\x81\x81\\Data", "/home/\xE3\x81\x81/Data"},
        {"\\", "/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        EXPECT_EQ(ShownPath(c.kept), c.shown);
    }
    // The program's own path, kept in backslash form, shows as the system
    // names it.
    char own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    // On Linux this link names the running executable, which gives the expected path independently
    // of GetModuleFileNameA.
    EXPECT_EQ(ShownPath(own), std::filesystem::read_symlink("/proc/self/exe").string());
}

// Folder listings are kept between calls at once, and every folder's times
// are set a minute back after each change, so that the next change shows in
// its times even within the same tick of the file system's clock.
class FolderChanges : public ::testing::Test {
protected:
    // The setter hands back the earlier value, which TearDown passes in again, so the zero does
    // not reach other tests in the same process.
    void SetUp() override { savedSettle = SetFolderSettleSeconds(0); }
    void TearDown() override { SetFolderSettleSeconds(savedSettle); }
    // Moves the modification time of root and of every folder below it into the past; files keep
    // theirs. Call it after the last change of a step, because adding, renaming or removing an
    // entry sets the containing folder's time to the present again.
    void Backdate(const std::string& root)
    {
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
        // The recursive iterator starts with the entries of root and does not yield root itself,
        // so it is set separately.
        std::filesystem::last_write_time(root, past);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_directory())
                std::filesystem::last_write_time(entry.path(), past);
    }
    // SetUp overwrites this before a test body runs; the 2 stands only until then.
    int savedSettle = 2;
};

// Asks for the same written paths again and again while the disk changes underneath. The changes
// are made without the Windows-style calls, so the resolver has to notice them from the folders
// themselves.
TEST_F(FolderChanges, ResolverSeesChangesToFoldersItHasReadBefore)
{
    ScratchDir dir;
    dir.Write("Graphics/Land/grass.tga", "x");
    dir.Write("one/Data/opt.dat", "x");
    dir.Write("two/Data/OPT.DAT", "x");
    Backdate(dir.Real());

    // The same relative folder names different folders after a change of
    // the current directory.
    {
        CurrentDirectoryGuard restore;
        ASSERT_EQ(chdir(dir.Real("one").c_str()), 0);
        EXPECT_EQ(ResolvePath("DATA\\Opt.dat"), "Data/opt.dat");
        // The relative text is the same as before, only the folder it starts from differs. A
        // listing remembered under the relative name alone would still answer "Data/opt.dat" here.
        ASSERT_EQ(chdir(dir.Real("two").c_str()), 0);
        EXPECT_EQ(ResolvePath("DATA\\Opt.dat"), "Data/OPT.DAT");
    }
    const std::string written = dir.Win("graphics\\LAND\\Water.TGA");
    // No water file exists yet, so the folders are matched and "Water.TGA" stays as written. The
    // call also makes the resolver read Land before it changes.
    EXPECT_EQ(ResolvePath(written), dir.Real("Graphics/Land/Water.TGA"));
    EXPECT_EQ(ResolvePath(dir.Win("GRAPHICS\\land\\GRASS.tga")), dir.Real("Graphics/Land/grass.tga"));

    // A new name, a renamed one, and a folder replaced by another of the
    // same name are each seen at the next call.
    dir.Write("Graphics/Land/water.tga", "x");
    Backdate(dir.Real());
    EXPECT_EQ(ResolvePath(written), dir.Real("Graphics/Land/water.tga"));
    std::filesystem::rename(dir.Real("Graphics/Land/grass.tga"), dir.Real("Graphics/Land/Grass2.tga"));
    Backdate(dir.Real());
    // After the rename nothing matches "GRASS.tga" any more, so it comes back as the caller wrote
    // it; "grass.tga" here would mean an outdated listing was used.
    EXPECT_EQ(ResolvePath(dir.Win("GRAPHICS\\land\\GRASS.tga")), dir.Real("Graphics/Land/GRASS.tga"));
    // No Backdate follows this step: the new Land folder carries the present time, while the one
    // read before was a minute old.
    std::filesystem::remove_all(dir.Real("Graphics/Land"));
    dir.Write("Graphics/Land/WATER.tga", "x");
    EXPECT_EQ(ResolvePath(written), dir.Real("Graphics/Land/WATER.tga"));
}

// The pattern has to cover the whole name. "*a*b" fits "xxAyyB" because the stars take "xx" and
// "yy", but not "xxayybc", where a "c" is left over. "?" takes exactly one character, so "a?c"
// refuses "ac" and "?*" refuses the empty name, while "*.*" also accepts a name without a dot.
TEST(PathResolver, WildcardsIgnoreCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.qzd", "Save1.QZD", true}, {"*.qzd", "Save1.qzdx", false}, {"*.qzd", "qzd", false},
        {"*.*", "noextension", true}, {"*", "anything.at.all", true}, {"a?c", "ABC", true},
        {"a?c", "ac", false},         {"*a*b", "xxAyyB", true},       {"*a*b", "xxayybc", false},
        {"BENCH.ini", "bench.INI", true}, {"bench", "bench2", false}, {"?*", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// Names are compared as if in upper case. "_" (0x5F) comes after "Z" (0x5A), so "_x.qzd" is last,
// and "." (0x2E) comes before "2" (0x32), so "A.QZD" precedes "a2.qzd".
TEST(DirectorySearch, ListsMatchesInUpperCaseOrder)
{
    ScratchDir dir;
    for (const char* name : {"b.qzd", "A.QZD", "_x.qzd", "a2.qzd", "c.txt"})
        dir.Write(std::string("NewGame/") + name, "12345");
    dir.MakeFolder("NewGame/folder.qzd");

    std::vector<DWORD> attributes;
    // Raw byte order would put "_x.qzd" before "b.qzd" and "a2.qzd" after it.
    EXPECT_EQ(FindAll(dir.Win("NEWGAME\\*.QZD"), &attributes),
              (std::vector<std::string>{"A.QZD", "a2.qzd", "b.qzd", "folder.qzd", "_x.qzd"}));
    // Must hold before the indexing below. Entry 0 is the file "A.QZD" and entry 3 is
    // "folder.qzd", since a folder whose name fits the pattern is listed too.
    ASSERT_EQ(attributes.size(), 5u);
    EXPECT_EQ(attributes[0], FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(attributes[3], FILE_ATTRIBUTE_DIRECTORY);

    // One "?" stands for one character, so "a2.qzd" and "_x.qzd" drop out.
    EXPECT_EQ(FindAll(dir.Win("newgame\\?.qzd")), (std::vector<std::string>{"A.QZD", "b.qzd"}));
    // Five files and one folder make six.
    EXPECT_EQ(FindAll(dir.Win("newgame\\*")).size(), 6u); // no "." or ".."

    // A name without wildcards finds the entry under its own spelling.
    WIN32_FIND_DATAA data;
    HANDLE one = FindFirstFileA(dir.Win("NewGame\\B.QZD").c_str(), &data);
    ASSERT_NE(one, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "b.qzd");
    // Every file was written with the five bytes "12345"; the size comes split into a low and a
    // high 32-bit half.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_FALSE(FindNextFileA(one, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(one));
    // The second close must be recognised as one of a handle no longer open and reported as a
    // failure.
    EXPECT_FALSE(FindClose(one));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Two kinds of missing are kept apart. If the folder exists but nothing in it fits, the error is
// ERROR_FILE_NOT_FOUND; if the folder part is absent, or is a file as in "Data\\x.txt\\*", it is
// ERROR_PATH_NOT_FOUND.
TEST(DirectorySearch, ReportsWhatIsMissing)
{
    ScratchDir dir;
    dir.Write("Data/x.txt", "x");
    struct Case {
        // Built at run time from the scratch path, so the case owns its text instead of pointing
        // at it.
        std::string pattern;
        DWORD error;
    } cases[] = {
        {dir.Win("Data\\*.qzd"), ERROR_FILE_NOT_FOUND},
        {dir.Win("Data\\y.txt"), ERROR_FILE_NOT_FOUND},
        {dir.Win("Data\\"), ERROR_FILE_NOT_FOUND},
        {dir.Win("NoFolder\\*.*"), ERROR_PATH_NOT_FOUND},
        {dir.Win("Data\\x.txt\\*"), ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAA data;
        EXPECT_EQ(FindFirstFileA(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
}

// FILE_ATTRIBUTE_NORMAL stands alone: it is what a file with neither flag reports, and setting it
// clears both.
TEST(FileAttributes, ReadOnlyAndHiddenRoundTrip)
{
    ScratchDir dir;
    dir.Write("Save/work.qzd", "data");
    const std::string path = dir.Win("SAVE\\Work.QZD");

    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(dir.Win("Save").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(dir.Win("Save\\none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetFileAttributesA(dir.Win("Save\\none").c_str(), FILE_ATTRIBUTE_HIDDEN));

    // Each state replaces the one before instead of adding to it. HIDDEN after READONLY | HIDDEN
    // must drop the read-only flag, and NORMAL at the end must drop what is left.
    const DWORD states[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN,
                            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN,
                            FILE_ATTRIBUTE_NORMAL};
    for (DWORD state : states) {
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), state));
        // Read back under another spelling than the one used to set it, so the attributes must
        // belong to the file and not to the path text.
        EXPECT_EQ(GetFileAttributesA(dir.Win("save\\work.qzd").c_str()), state);
    }

    // Hidden folders keep their folder bit.
    ASSERT_TRUE(SetFileAttributesA(dir.Win("Save").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA(dir.Win("Save").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

    // Read-only holds even for a process that the file system would let
    // through (such as one running as root).
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // On POSIX the right to remove a file normally depends on its folder and not on the file's own
    // mode, so the refusal needs a check of the attribute before the removal.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(dir.Exists("Save/work.qzd"));
    // Setting HIDDEN alone takes the read-only flag away, which is what makes the next delete
    // succeed.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(dir.Exists("Save/work.qzd"));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A new file of the old name starts without the old attributes.
    dir.Write("Save/work.qzd", "new");
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    // A folder is refused here; removing one is the work of RemoveDirectoryA.
    EXPECT_FALSE(DeleteFileA(dir.Win("Save").c_str()));
}

// The steps build on each other: save.qzd holds "old", then "new one" from tmp1, then "newer" from
// tmp2, so their order matters.
TEST(MoveFile, ReplacesOnlyWhenAskedAndNeverAReadOnlyTarget)
{
    ScratchDir dir;
    const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    dir.Write("User/Data/save.qzd", "old");
    dir.Write("User/Data/tmp1", "new one");

    // Without the replace flag an existing target stays.
    EXPECT_FALSE(MoveFileExA(dir.Win("User\\Data\\tmp1").c_str(), dir.Win("USER\\DATA\\SAVE.QZD").c_str(),
                             MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(dir.Read("User/Data/save.qzd"), "old");
    EXPECT_EQ(dir.Read("User/Data/tmp1"), "new one");

    // The target is matched without case and replaced by the whole new file.
    ASSERT_TRUE(MoveFileExA(dir.Win("User\\Data\\tmp1").c_str(), dir.Win("USER\\DATA\\SAVE.QZD").c_str(), replace));
    EXPECT_EQ(dir.Read("User/Data/save.qzd"), "new one");
    EXPECT_FALSE(dir.Exists("User/Data/tmp1"));
    // Had the target been used as written, a case-sensitive disk would now hold SAVE.QZD beside
    // save.qzd.
    EXPECT_FALSE(dir.Exists("User/Data/SAVE.QZD"));

    // A read-only target refuses the move and both files stay as they were.
    dir.Write("User/Data/tmp2", "newer");
    ASSERT_TRUE(SetFileAttributesA(dir.Win("User\\Data\\save.qzd").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileExA(dir.Win("User\\Data\\tmp2").c_str(), dir.Win("User\\Data\\save.qzd").c_str(), replace));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dir.Read("User/Data/save.qzd"), "new one");
    EXPECT_EQ(dir.Read("User/Data/tmp2"), "newer");

    // A hidden (not read-only) target is replaced; the attributes travel
    // with the moved file.
    ASSERT_TRUE(SetFileAttributesA(dir.Win("User\\Data\\save.qzd").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Only a read-only target stops a move; a read-only source does not.
    ASSERT_TRUE(SetFileAttributesA(dir.Win("User\\Data\\tmp2").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MoveFileExA(dir.Win("User\\Data\\tmp2").c_str(), dir.Win("User\\Data\\save.qzd").c_str(), replace));
    EXPECT_EQ(dir.Read("User/Data/save.qzd"), "newer");
    // The hidden flag of the replaced file is gone and the read-only flag of tmp2 has taken its
    // place.
    EXPECT_EQ(GetFileAttributesA(dir.Win("User\\Data\\save.qzd").c_str()), FILE_ATTRIBUTE_READONLY);

    EXPECT_FALSE(MoveFileExA(dir.Win("User\\Data\\gone").c_str(), dir.Win("User\\Data\\x").c_str(), replace));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder in the target's place is refused even with the replace flag.
    EXPECT_FALSE(MoveFileExA(dir.Win("User\\Data\\save.qzd").c_str(), dir.Win("User").c_str(), replace));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Needs two file systems, since a rename cannot cross from one to another. It is skipped where
// /dev/shm is absent, not writable or on the same device as the scratch folder.
TEST(MoveFile, CopiesAcrossFileSystemsOnlyWhenAllowed)
{
    ScratchDir here;
    // The word struct is required, because the function stat hides the type of the same name.
    struct stat tmpStat, shmStat;
    // The order counts: the device numbers are compared only after both stat calls have succeeded
    // and filled their structures.
    if (stat("/dev/shm", &shmStat) != 0 || access("/dev/shm", W_OK) != 0 || stat(here.Real().c_str(), &tmpStat) != 0 ||
        tmpStat.st_dev == shmStat.st_dev)
        GTEST_SKIP() << "no second writable file system";
    // The process id keeps test runs at the same time apart. This file lies outside the scratch
    // folder, so the test has to delete it itself at the end.
    std::string other = "/dev/shm/tbtest-move-" + std::to_string(getpid());
    here.Write("source.bin", std::string(100000, 'q'));
    ASSERT_TRUE(SetFileAttributesA(here.Win("source.bin").c_str(), FILE_ATTRIBUTE_HIDDEN));

    // Without MOVEFILE_COPY_ALLOWED the move has to fail and leave the source in place.
    EXPECT_FALSE(MoveFileExA(here.Win("source.bin").c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(here.Exists("source.bin"));

    ASSERT_TRUE(MoveFileExA(here.Win("source.bin").c_str(), other.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(here.Exists("source.bin"));
    EXPECT_EQ(std::filesystem::file_size(other), 100000u);
    // The move is a copy followed by a delete here, so the attributes have to be carried over to
    // the new file.
    EXPECT_EQ(GetFileAttributesA(other.c_str()), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA(other.c_str()));
}

TEST(Folders, CreateAndRemove)
{
    ScratchDir dir;
    dir.MakeFolder("User");
    // The existing part of the path takes its spelling from the disk ("User"), the new last name
    // keeps the caller's ("Photo").
    EXPECT_TRUE(CreateDirectoryA(dir.Win("user\\Photo").c_str(), nullptr));
    EXPECT_TRUE(dir.Exists("User/Photo"));
    // The existing folder must be found without regard to case; otherwise "photo" would be created
    // beside "Photo".
    EXPECT_FALSE(CreateDirectoryA(dir.Win("USER\\photo").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last level is created, so a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryA(dir.Win("none\\deeper").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    dir.Write("User/Photo/p.tga", "x");
    EXPECT_FALSE(RemoveDirectoryA(dir.Win("User\\Photo").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(DeleteFileA(dir.Win("User\\Photo\\P.TGA").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(dir.Win("User\\PHOTO").c_str()));
    EXPECT_FALSE(dir.Exists("User/Photo"));
}

// A tool standing in for the program names the program's path; files kept
// beside the program are then found beside it, and clearing the name gives
// the running executable back.
TEST(ProcessPaths, AnOverrideNamesTheStandInProgram)
{
    char own[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    ScratchDir dir;
    dir.Write("Train/names.ini", "[A]\nB=1\n");
    // Given with forward slashes and returned in backslash form below. No file "Program" is
    // created, so the name is taken without one being there.
    SetModuleFileNameOverride(dir.Real("Program"));
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // Cleared before the first check, so no check runs with the override in force.
    SetModuleFileNameOverride("");
    EXPECT_EQ(std::string(path, length), dir.Win("Program"));
    std::string beside(path, length);
    // Keeps everything up to and including the last backslash: "...\\Program" becomes
    // "...\\Train\\names.ini".
    beside = beside.substr(0, beside.rfind('\\') + 1) + "Train\\names.ini";
    EXPECT_EQ(GetFileAttributesA(beside.c_str()), FILE_ATTRIBUTE_NORMAL);
    char after[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, after, MAX_PATH), 0u);
    EXPECT_STREQ(after, own);
}

TEST(ProcessPaths, ComeInBackslashForm)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(path));
    EXPECT_EQ(path[0], '\\');
    EXPECT_EQ(std::strchr(path, '/'), nullptr);
    EXPECT_EQ(GetFileAttributesA(path), FILE_ATTRIBUTE_NORMAL);
    char cut[8];
    // A path that does not fit is cut to seven characters plus the terminating zero, and the
    // result equals the buffer size, 8. A result below the size therefore means the path is whole.
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), sizeof cut);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(cut), std::string(path, 7));

    ScratchDir dir;
    dir.MakeFolder("Work/Here");
    CurrentDirectoryGuard restore;
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Win("WORK\\here").c_str()));
    char current[MAX_PATH];
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, current), dir.Win("Work\\Here").size());
    EXPECT_EQ(std::string(current), dir.Win("Work\\Here"));
    char small[4] = "abc";
    // Unlike the call above, this one leaves a short buffer untouched and returns the size needed,
    // one more than the length for the terminating zero. On success it returns the length alone.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), dir.Win("Work\\Here").size() + 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_FALSE(SetCurrentDirectoryA(dir.Win("Nowhere").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    const char* saved = std::getenv("TMPDIR");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    std::string savedText = saved ? saved : "";
    setenv("TMPDIR", dir.Real("Work").c_str(), 1);
    char temp[MAX_PATH];
    // TMPDIR is set without a closing separator, and the result has to end in one all the same.
    EXPECT_EQ(GetTempPathA(MAX_PATH, temp), dir.Win("Work\\").size());
    EXPECT_EQ(std::string(temp), dir.Win("Work\\"));
    if (saved)
        setenv("TMPDIR", savedText.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    EXPECT_EQ(temp[std::strlen(temp) - 1], '\\');
}

// The user's own data folder follows $XDG_DATA_HOME, else the home's
// ".local/share", and is made only when asked.
TEST(ProcessPaths, TheUsersDataFolderIsTheirOwn)
{
    ScratchDir dir;
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string dataText = savedData ? savedData : "", homeText = savedHome ? savedHome : "";
    char path[MAX_PATH] = "";
    setenv("XDG_DATA_HOME", dir.Real("Mine/data").c_str(), 1);
    // Neither "Mine" nor "Mine/data" exists yet. Without the create flag the call fails; with it
    // both levels are made.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), E_FAIL) << "missing, not made";
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), dir.Win("Mine\\data"));
    EXPECT_EQ(GetFileAttributesA(path), FILE_ATTRIBUTE_DIRECTORY);
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir.Real("Home").c_str(), 1);
    // With XDG_DATA_HOME gone the path comes from HOME, and "Home", ".local" and "share" all have
    // to be made.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), dir.Win("Home\\.local\\share"));
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005, nullptr, 0, path), E_INVALIDARG) << "other folders are not offered";
    unsetenv("HOME");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_INVALIDARG) << "no home";
    setenv("HOME", homeText.c_str(), 1);
    if (savedData)
        setenv("XDG_DATA_HOME", dataText.c_str(), 1);
}

TEST(Guids, AreRandomVersionFourAndPrintInRegistryForm)
{
    GUID a{}, b{};
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
    // The top four bits of Data3 hold the version, 4. The top two bits of Data4[0] hold the
    // variant, binary 10, so that byte lies between 0x80 and 0xBF.
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);

    const std::string text = GuidToString(a);
    // 32 hex digits, four dashes and two braces make 38. The groups of 8, 4, 4, 4 and 12 digits
    // put the dashes at 9, 14, 19 and 24.
    ASSERT_EQ(text.size(), 38u);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 0)
            EXPECT_EQ(c, '{');
        else if (i == 37)
            EXPECT_EQ(c, '}');
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            EXPECT_EQ(c, '-');
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << text;
    }
    // Data1 to Data3 print as numbers with leading zeros kept, Data4 byte by byte, two before the
    // last dash and six after it. The distinct digits would show a swapped byte.
    GUID fixed{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(GuidToString(fixed), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
}
