/*
 * Tests the file mappings for writing, reading and temporary data on real files, including the
 * ways they can fail. A mapping object owns its view; Duplicate gives a second object a mapping of
 * its own, MoveFrom hands the mapping over and empties the source. Views are compared by address
 * and by content to tell these cases apart. Some tests change process-wide settings, such as the
 * file size limit and TMPDIR, and put them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/mapped_file.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(MappedFile, CreateReplacesWithZerosAndTruncates)
{
    ScratchDir dir;
    const std::string path = dir / "out.bin";
    // The old file is longer than the new size and filled with 0xEE, so both a missing cut to 4096
    // and leftover bytes would be noticed.
    ScratchDir::WriteAll(path, std::vector<unsigned char>(10000, 0xEE));

    CMappedFile file;
    EXPECT_EQ(file.CloseAndTruncate(10), FALSE);  // not open: nothing happens
    BYTE* view = file.Create(path.c_str(), 4096, FALSE);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 4096u);
    EXPECT_EQ(fs::file_size(path), 4096u);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(view[i], 0) << i;
    view[0] = 'K';
    view[99] = 'Z';
    EXPECT_EQ(file.GetPointer(99), view + 99);
    // The file is mapped at 4096 bytes and cut to the 100 really used, a size that need not be a
    // multiple of the page size. Byte 99 is then the last one.
    EXPECT_TRUE(file.CloseAndTruncate(100));
    EXPECT_FALSE(file.IsOpen());
    const auto bytes = ScratchDir::ReadAll(path);
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(bytes[0], 'K');
    EXPECT_EQ(bytes[99], 'Z');
    file.Close();
    file.Destroy();  // closing again is harmless
}

TEST(MappedFile, FailuresLeaveTheObjectAsItWas)
{
    ScratchDir dir;
    CMappedFile file;
    ASSERT_NE(file.Create((dir / "a.bin").c_str(), 64, FALSE), nullptr);
    BYTE* view = file.GetView();
    // The object already has a.bin open. A failed Create must keep that mapping, so the view
    // pointer and the size are compared afterwards.
    EXPECT_EQ(file.Create((dir / "b.bin").c_str(), 0, FALSE), nullptr);  // size 0
    EXPECT_EQ(file.Create((dir / "no/such/folder.bin").c_str(), 64, FALSE), nullptr);
    EXPECT_EQ(file.GetView(), view);
    EXPECT_EQ(file.GetSize(), 64u);

    CReadMappedFile reader;
    EXPECT_EQ(reader.Open((dir / "missing.bin").c_str()), nullptr);
    ScratchDir::WriteAll(dir / "empty.bin", {});
    // An empty file cannot be mapped, so opening it fails just as for a missing one.
    EXPECT_EQ(reader.Open((dir / "empty.bin").c_str()), nullptr);
    EXPECT_EQ(reader.Open(dir.Path().c_str()), nullptr);  // a folder
    EXPECT_FALSE(reader.IsOpen());
}

TEST(MappedFile, FullDiskIsAnErrorNotACrash)
{
    ScratchDir dir;
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, to 1 MiB against a file of 8 MiB. The hard limit stays, so
    // the process may raise the soft one again.
    small.rlim_cur = 1 << 20;
    // By default SIGXFSZ ends the process. Ignored, it lets the system call fail with an error
    // that Create can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CMappedFile file;
    BYTE* view = file.Create((dir / "big.bin").c_str(), 8u << 20, FALSE);
    // Limit and signal are restored before the checks, so a failing check cannot leave them in
    // force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(view, nullptr);
    EXPECT_FALSE(file.IsOpen());
}

TEST(MappedFile, DuplicateOutlivesItsSource)
{
    ScratchDir dir;
    const std::string path = dir / "shared.bin";
    ScratchDir::WriteAll(path, {1, 2, 3, 4, 5});
    CReadMappedFile first;
    ASSERT_NE(first.Open(path.c_str()), nullptr);
    EXPECT_EQ(first.GetSize(), 5u);

    CReadMappedFile second;
    EXPECT_FALSE(second.Duplicate(CReadMappedFile()));  // nothing to share
    ASSERT_TRUE(second.Duplicate(first));
    // Different addresses show two separate mappings, so destroying the first cannot pull the
    // memory away from the second.
    EXPECT_NE(second.GetView(), first.GetView());
    first.Destroy();
    first.Destroy();
    // Removing the name does not remove the data: the system keeps it as long as the file is still
    // open or mapped.
    fs::remove(path);
    EXPECT_EQ(second.GetSize(), 5u);
    EXPECT_EQ(second.GetView()[4], 5);

    CReadMappedFile third;
    third.MoveFrom(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(third.GetView()[0], 1);

    CReadMappedFile* heap = new CReadMappedFile;
    heap->MoveFrom(third);
    DeleteReadMappedFile(heap);
    // The pointer is taken by reference and set to null, which makes the second call harmless.
    EXPECT_EQ(heap, nullptr);
    DeleteReadMappedFile(heap);
}

// Letting go of pages drops them from memory: in the file's view the file
// brings them back, anywhere else their bytes would be lost. A range that
// is not wholly inside the view is refused and touches nothing.
TEST(ReadMappedFile, LetsGoOnlyOfPagesInsideItsOwnView)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    ScratchDir dir;
    const std::string path = dir / "pages.bin";
    std::vector<unsigned char> bytes(4 * page);
    // Only one byte in 256 of this pattern is zero, so a page that came back as zeros would fail
    // the comparison at the end.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    ScratchDir::WriteAll(path, bytes);
    CReadMappedFile file;
    EXPECT_FALSE(file.LetGoOfReadPages(nullptr, nullptr)) << "nothing mapped";
    const BYTE* view = file.Open(path.c_str());
    ASSERT_NE(view, nullptr);
    CReadMappedFile other;
    ASSERT_NE(other.Open(path.c_str()), nullptr);
    const BYTE* otherView = other.GetView();

    // Anonymous pages: letting them go would read them back as zeros.
    void* anon = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anon, MAP_FAILED);
    auto* heap = static_cast<BYTE*>(anon);
    std::memset(heap, 0xAB, 3 * page);

    // A range is judged by its addresses against this object's view. Another view of the same file
    // is therefore refused as well, and so is a range that lies only partly inside.
    struct Case {
        const char* what;
        const BYTE* from;
        const BYTE* to;
    } const refused[] = {
        {"memory of the process's own", heap, heap + 3 * page},
        {"the same file's other view", otherView, otherView + 2 * page},
        {"a start before the view", view - 1, view + 2 * page},
        {"an end one byte past the view", view + page, view + 4 * page + 1},
        {"an end before the start", view + 3 * page, view + page},
        {"no start", nullptr, view + page},
    };
    for (const Case& c : refused) EXPECT_FALSE(file.LetGoOfReadPages(c.from, c.to)) << c.what;
    EXPECT_TRUE(std::all_of(heap, heap + 3 * page, [](BYTE b) { return b == 0xAB; }));
    munmap(anon, 3 * page);

    // The end is exclusive: view + 4 * page is accepted, while one byte more was refused above.
    EXPECT_TRUE(file.LetGoOfReadPages(view, view + 4 * page)) << "the whole view, its end included";
    // Neither address is on a page boundary and nothing lies between them, yet the call succeeds.
    EXPECT_TRUE(file.LetGoOfReadPages(view + page + 5, view + page + 5)) << "an empty range inside";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), view)) << "the file brings the pages back";
}

TEST(TempMappedFile, HasNoNameAndLivesWhileADuplicateIsOpen)
{
    CTempMappedFile temp;
    BYTE* view = temp.Create(8192);
    ASSERT_NE(view, nullptr);
    view[8191] = 0x5A;
    CTempMappedFile copy;
    ASSERT_TRUE(copy.Duplicate(temp));
    temp.Close();
    // The duplicate still sees the byte written through the first object, although that one is
    // closed.
    EXPECT_EQ(copy.GetView()[8191], 0x5A);
    copy.Unmap();
    copy.Close();
    EXPECT_EQ(temp.Create(0), nullptr);
}

TEST(TempMappedFile, NamesAreGuidsInTheTempFolderOrTheCurrentDirectory)
{
    std::string name;
    ASSERT_TRUE(MakeGuidFileName(name));
    // 30 hex digits, a dot and two more make 33 characters, the 32 digits of a GUID in lower case.
    ASSERT_EQ(name.size(), 33u);
    EXPECT_EQ(name[30], '.');
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == 30)
            continue;
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(name[i])) && !std::isupper(name[i])) << name;
    }

    ScratchDir dir;
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // The folder does not exist, so the path has to fall back to the current directory.
    setenv("TMPDIR", (dir / "missing").c_str(), 1);
    std::string path;
    EXPECT_TRUE(MakeUniqueTempPath(path));
    const std::string cwd = fs::current_path().string();
    std::string cwdWin = cwd;
    for (char& c : cwdWin)
        if (c == '/')
            c = '\\';
    // Finding the prefix at position 0 means the path starts with it. Paths come back with
    // backslashes, so the expected prefix is converted first.
    EXPECT_EQ(path.rfind(cwdWin + "\\", 0), 0u) << path;

    setenv("TMPDIR", dir.Path().c_str(), 1);
    EXPECT_TRUE(MakeUniqueTempPath(path));
    std::string dirWin = dir.Path();
    for (char& c : dirWin)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(path.rfind(dirWin, 0), 0u) << path;
    CTempMappedFile temp;
    ASSERT_NE(temp.Create(100), nullptr);
    EXPECT_TRUE(fs::is_empty(dir.Path()));  // the file has no name left
    // A variable that was not set is removed again, since an empty value would not be the same
    // state.
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(MappedFile, SaveHeaderAccessors)
{
    EXPECT_EQ(GetThumbnailImageSize(), 65580u);
    // The first call gets the address of a zero word followed by 7 and must still answer false, so
    // only the word pointed to counts.
    const uint32_t words[2] = {0, 7};
    EXPECT_FALSE(IsRecordFirstWordSet(&words[0]));
    EXPECT_TRUE(IsRecordFirstWordSet(&words[1]));
}

} // namespace
