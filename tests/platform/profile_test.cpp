/*
 * Checks the reading and writing of INI files through the Windows private profile calls, and
 * registry calls that find no keys. Each profile test works on a small file in a ScratchDir, calls
 * with a dir.Win(...) path, and compares the returned text and count or the exact bytes of the
 * file. ReadString and ReadList fill their buffers with '#' first, so a zero found there was
 * written by the call. In the writing tests each step starts from the file the step before left,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/system/path.h"
#include "platform/system/profile.h"
#include "support/scratch_dir.h"

namespace {

// Holds the awkward forms on purpose: a repeated section in another case, a line without "=",
// blanks around a section name and a value ending in a backslash. The expected lists and the count
// of 17 below depend on this text.
const char* const kSample =
    "; settings\r\n"
    "[Window]\r\n"
    "PosX = 120\r\n"
    "posy=-5\r\n"
    "SizeX=12abc\r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[ SAVE LOAD ]\r\n"
    "DIR=C:\\Games\\Save\\\r\n"
    "FILE=game one.qzd\r\n"
    "[window]\r\n"
    "PosX=999\r\n"
    "Extra=1\r\n";

// Reads one value and also checks that the returned count points at the terminating zero.
std::string ReadString(const std::string& file, const char* section, const char* key, const char* fallback,
                       DWORD size = 4096, DWORD* count = nullptr)
{
    // One character more than the call is told about, so buffer[n] stays in range even for a count
    // equal to size.
    std::vector<char> buffer(size + 1, '#');
    DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file.c_str());
    if (count)
        *count = n;
    EXPECT_EQ(buffer[n], '\0');
    return std::string(buffer.data(), n);
}

// A null key asks for the key names of the section, and a null section for the section names.
std::vector<std::string> ReadList(const std::string& file, const char* section, DWORD size, DWORD* count)
{
    std::vector<char> buffer(size, '#');
    *count = GetPrivateProfileStringA(section, nullptr, "unused", buffer.data(), size, file.c_str());
    std::vector<std::string> names;
    // Each name ends in a zero and an empty name ends the list. For "Window" and "SAVE LOAD" the
    // position goes 0, 7, 17 and stops at the second zero.
    for (size_t at = 0; at < size && buffer[at] != '\0'; at += names.back().size() + 1)
        names.emplace_back(buffer.data() + at);
    return names;
}

} // namespace

TEST(PrivateProfile, ReadsValuesWithWindowsRules)
{
    ScratchDir dir;
    dir.Write("TessaronBench.ini", kSample);
    // Another spelling than the one on disk, so the file name is matched without case as well.
    const std::string file = dir.Win("tessaronbench.INI");

    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        // Room in the buffer with the terminating zero included. It limits the default too: size 4
        // leaves "def" of "default".
        DWORD size;
        const char* expected;
    } cases[] = {
        {"WINDOW", "posx", "", 4096, "120"},               // any case; first section wins
        {"window", "EXTRA", "none", 4096, "none"},          // keys of a repeated section are not seen
        {"Window", "Quoted", "", 4096, "  spaced  "},       // one pair of quotes removed
        {"Window", "Empty", "dflt", 4096, ""},              // present but empty is not missing
        {"Window", "NoEquals", "dflt", 4096, "dflt"},
        {"SAVE LOAD", "Dir", "", 4096, "C:\\Games\\Save\\"}, // blanks around the section name
        {"SAVE LOAD", "FILE", "", 5, "game"},               // cut to size - 1
        {"SAVE LOAD", "FILE", "", 1, ""},
        {"FONT", "FIXED", "default  ", 4096, "default"},    // trailing blanks of the default go
        {"FONT", "FIXED", "default", 4, "def"},
        {"FONT", "FIXED", nullptr, 4096, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        DWORD count = 0;
        EXPECT_EQ(ReadString(file, c.section, c.key, c.fallback, c.size, &count), c.expected);
        // The count is the length actually stored, not the full length of a cut value.
        EXPECT_EQ(count, std::string(c.expected).size());
    }
    // A missing file acts like a missing key and gives the default.
    EXPECT_EQ(ReadString(dir.Win("missing.ini"), "WINDOW", "PosX", "x"), "x");
    EXPECT_EQ(GetPrivateProfileStringA("Window", "PosX", "", nullptr, 0, file.c_str()), 0u);
}

TEST(PrivateProfile, ListsSectionAndKeyNames)
{
    ScratchDir dir;
    dir.Write("a.ini", kSample);
    const std::string file = dir.Win("a.ini");
    DWORD count = 0;

    // The repeated section is listed once, under its first spelling.
    EXPECT_EQ(ReadList(file, nullptr, 256, &count), (std::vector<std::string>{"Window", "SAVE LOAD"}));
    EXPECT_EQ(count, 17u); // "Window\0SAVE LOAD\0" without the final zero
    // "NoEquals" is no key, and the keys under the second [window] do not appear.
    EXPECT_EQ(ReadList(file, "window", 256, &count),
              (std::vector<std::string>{"PosX", "posy", "SizeX", "Empty", "Quoted"}));
    // A missing section gives an empty list, not the default text that ReadList passes.
    EXPECT_EQ(ReadList(file, "FONT", 256, &count), std::vector<std::string>{});
    EXPECT_EQ(count, 0u);

    // A cut list ends in two zeros and reports size - 2.
    std::vector<char> buffer(10, '#');
    // Two of the ten bytes go to the closing zeros. The other eight hold "Window", its zero and
    // the "S" of "SAVE LOAD".
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer.data(), 10, file.c_str()), 8u);
    // The length is given because the literal contains zeros, which would otherwise end the string
    // early.
    EXPECT_EQ(std::string(buffer.data(), 10), std::string("Window\0SA\0\0", 10).substr(0, 8) + std::string(2, '\0'));
}

// A value is read up to the first character that does not fit: "12abc" gives 12 and "0x1F" gives
// 31. Text without a number gives 0, while an empty value or a missing key gives the default, 99.
// 4294967295 is 2^32 - 1, which becomes -1 as a 32-bit int.
TEST(PrivateProfile, IntegersUseTheLeadingNumber)
{
    ScratchDir dir;
    dir.Write("n.ini", "[N]\nplain=42\nsuffix=12abc\nneg=-5\nplus=+3\nhex=0x1F\nword=abc\nempty=\nbig=4294967295\n"
                       "quoted=\"77\"\n");
    const std::string file = dir.Win("n.ini");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"plain", 42}, {"suffix", 12}, {"neg", -5}, {"plus", 3},  {"hex", 31},     {"word", 0},
        {"empty", 99}, {"big", -1},    {"missing", 99}, {"QUOTED", 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("n", c.key, 99, file.c_str())), c.expected) << c.key;
    // The call returns an unsigned number, so a negative default shows again only after the cast.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", "plain", -7, dir.Win("none.ini").c_str())), -7);
}

TEST(PrivateProfile, WritesKeepTheRestOfTheFile)
{
    ScratchDir dir;
    const std::string file = dir.Win("Settings.ini");

    // Deleting from a file that does not exist creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("WINDOW", "PosX", nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("WINDOW", nullptr, nullptr, file.c_str()));
    EXPECT_FALSE(dir.Exists("Settings.ini"));

    // The first write creates the file.
    ASSERT_TRUE(WritePrivateProfileStringA("WINDOW", "PosX", "10", file.c_str()));
    EXPECT_EQ(dir.Read("Settings.ini"), "[WINDOW]\r\nPosX=10\r\n");

    ASSERT_TRUE(WritePrivateProfileStringA("FONT", "FIXED", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("window", "POSY", "20", file.c_str())); // joins the section
    ASSERT_TRUE(WritePrivateProfileStringA("Window", "posx", "-3", file.c_str())); // keeps the key's case
    // An empty value is stored as "DIR="; only a null value deletes.
    ASSERT_TRUE(WritePrivateProfileStringA("SAVE LOAD", "DIR", "", file.c_str()));
    EXPECT_EQ(dir.Read("Settings.ini"), "[WINDOW]\r\nPosX=-3\r\nPOSY=20\r\n[FONT]\r\nFIXED=1\r\n[SAVE LOAD]\r\nDIR=\r\n");
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("WINDOW", "PosX", 0, file.c_str())), -3);

    // A null value removes one key, a null key the whole section, both found without regard to
    // case.
    ASSERT_TRUE(WritePrivateProfileStringA("WINDOW", "PosX", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("font", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(dir.Read("Settings.ini"), "[WINDOW]\r\nPOSY=20\r\n[SAVE LOAD]\r\nDIR=\r\n");

    // A hand-edited file keeps its comments, blank lines and line endings.
    dir.Write("hand.ini", "; mine\n[A]\nx=1\n\n[B]\ny=2\n[a]\nx=3\n");
    const std::string hand = dir.Win("hand.ini");
    // The new line goes into the first [A], after its last entry and before the blank line, and
    // ends in "\n" like the rest of the file.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "z", "9", hand.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("B", "Y", "two", hand.c_str()));
    EXPECT_EQ(dir.Read("hand.ini"), "; mine\n[A]\nx=1\nz=9\n\n[B]\ny=two\n[a]\nx=3\n");
    ASSERT_TRUE(WritePrivateProfileStringA("a", nullptr, nullptr, hand.c_str())); // every copy goes
    // The blank line that followed "z=9" went with its section, while the comment above the
    // section stayed.
    EXPECT_EQ(dir.Read("hand.ini"), "; mine\n[B]\ny=two\n");
}

// Names given with leading or trailing blanks or tabs find the same section
// and key as the trimmed names in the file, on reading and on writing:
// rewriting never adds a second section or entry.
TEST(PrivateProfile, CallerNamesAreTrimmedLikeTheFilesNames)
{
    ScratchDir dir;
    const std::string file = dir.Win("Trim.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } writes[] = {
        {" WINDOW", "PosX", "1"},
        {"WINDOW\t", " PosX ", "2"},
        {"\t WINDOW \t", "\tPosX", "3"},
    };
    // The first write settles the spelling in the file; the later ones must replace that entry,
    // leaving one section and one key.
    for (const Case& w : writes) {
        SCOPED_TRACE(w.value);
        ASSERT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.value, file.c_str()));
        EXPECT_EQ(dir.Read("Trim.ini"), std::string("[WINDOW]\r\nPosX=") + w.value + "\r\n");
    }
    for (const Case& r : writes) {
        SCOPED_TRACE(std::string("[") + r.section + "] " + r.key);
        // Every spelling reads "3", the value written last, whatever value stands in its own row.
        EXPECT_EQ(ReadString(file, r.section, r.key, "none"), "3");
        EXPECT_EQ(GetPrivateProfileIntA(r.section, r.key, 0, file.c_str()), 3u);
    }
    DWORD count = 0;
    EXPECT_EQ(ReadList(file, " WINDOW\t", 64, &count), (std::vector<std::string>{"PosX"}));
    ASSERT_TRUE(WritePrivateProfileStringA(" WINDOW ", " PosX\t", nullptr, file.c_str()));
    // Deleting the last key leaves the section header; it goes only when the section itself is
    // deleted.
    EXPECT_EQ(dir.Read("Trim.ini"), "[WINDOW]\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("\tWINDOW", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(dir.Read("Trim.ini"), "");
}

// A line break in the value would start new lines, "]" would end the section name early, and "="
// would split the key in the wrong place, so each is refused.
TEST(PrivateProfile, RefusedWritesChangeNothing)
{
    ScratchDir dir;
    dir.Write("s.ini", "[WINDOW]\r\nPosX=1\r\n");
    const std::string file = dir.Win("s.ini");

    // Text that would add or break lines of the file.
    EXPECT_FALSE(WritePrivateProfileStringA("WINDOW", "PosX", "1\r\n[EVIL]\r\nk=v", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("WIN]DOW", "PosX", "1", file.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("WINDOW", "a=b", "1", file.c_str()));
    // A write may create the file but not its folder.
    EXPECT_FALSE(WritePrivateProfileStringA("WINDOW", "PosX", "1", dir.Win("NoFolder\\s.ini").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(WritePrivateProfileStringA("WINDOW", "PosX", "2", file.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Covers the refusals above as well: the file still holds its first bytes.
    EXPECT_EQ(dir.Read("s.ini"), "[WINDOW]\r\nPosX=1\r\n");

    // Once writable, a write keeps the hidden attribute and the permissions.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    chmod(dir.Real("s.ini").c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileStringA("WINDOW", "PosX", "2", file.c_str()));
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_HIDDEN);
    struct stat st;
    ASSERT_EQ(stat(dir.Real("s.ini").c_str(), &st), 0);
    // The mask leaves out the bits for the file type.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Read("s.ini"), "[WINDOW]\r\nPosX=2\r\n");
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Real()), std::filesystem::directory_iterator()),
              1);
}

// A write changes one key but has to keep the rest of the file. If two writes overlapped, the
// later could put back a text without the other's key, so all 40 keys must be there at the end.
TEST(PrivateProfile, ConcurrentWritersLoseNothing)
{
    ScratchDir dir;
    const std::string file = dir.Win("c.ini");
    // Captures file by reference, so both threads have to be joined before the test returns.
    auto writer = [&](const char* section) {
        for (int i = 0; i < 20; ++i)
            WritePrivateProfileStringA(section, ("k" + std::to_string(i)).c_str(), std::to_string(i).c_str(),
                                       file.c_str());
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    for (const char* section : {"A", "B"})
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA(section, ("K" + std::to_string(i)).c_str(), -1,
                                                             file.c_str())),
                      i);
}

TEST(Registry, ReportsEveryKeyAsMissing)
{
    // Preset to a value that is not null, so the check below proves that the failed call cleared
    // it.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "Directory", nullptr, &type, nullptr, &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_NE(RegQueryValueExA(nullptr, "Directory", nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_SUCCESS));
    DWORD disposition = 7;
    key = reinterpret_cast<HKEY>(1);
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                              nullptr, &key, &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(key, nullptr);
    // Closing a predefined root succeeds, while a null key is refused.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(RegCloseKey(nullptr), static_cast<LONG>(ERROR_INVALID_HANDLE));
}
