/*
 * Checks CFile, CFileStatus and the two read helpers, ReadFileStart and ReadWholeFile, against
 * real files. Each test works in a ScratchDir of its own, which sets up files by forward-slash
 * names and turns backslash names into the paths handed to the code under test. Many of those
 * paths differ in letter case from the names on disk, so lookup has to ignore case. Refusals are
 * tested as closely as successes: the return value, the reported cause, and the file or caller's
 * data left as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/file.h"
#include "platform/system/readfile.h"
#include "support/scratch_dir.h"

TEST(CFileTest, WriteSeekResizeAndReadBack)
{
    ScratchDir dir;
    dir.MakeFolder("Data");
    // The folder was made as "Data" but is asked for as "DATA". The Exists check after the close
    // shows that the file landed in the folder already there.
    const std::string path = dir.Win("DATA\\guidedata.dat");

    CFile out;
    ASSERT_TRUE(out.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
    EXPECT_NE(out.m_hFile, CFile::hFileNull);
    EXPECT_EQ(out.GetFilePath(), path);
    EXPECT_EQ(out.GetFileName(), "guidedata.dat");
    EXPECT_EQ(out.GetFileTitle(), "guidedata");
    const int32_t version = 34;
    ASSERT_TRUE(out.Write(&version, sizeof version));
    ASSERT_TRUE(out.Write("abcdefgh", 8));
    // Four bytes of version and eight letters make 12, and the position has moved along with the
    // writes.
    EXPECT_EQ(out.GetLength(), 12u);
    EXPECT_EQ(out.GetPosition(), 12u);
    EXPECT_EQ(out.Read(nullptr, 0), 0u);
    char none[4];
    EXPECT_EQ(out.Read(none, sizeof none), 0u); // opened for writing only
    ASSERT_TRUE(out.Flush());
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(out.m_hFile, CFile::hFileNull);
    EXPECT_TRUE(dir.Exists("Data/guidedata.dat"));

    CFile file;
    ASSERT_TRUE(file.Open(dir.Win("data\\GUIDEDATA.DAT").c_str(), CFile::modeReadWrite | CFile::shareDenyWrite));
    int32_t readVersion = 0;
    ASSERT_EQ(file.Read(&readVersion, sizeof readVersion), sizeof readVersion);
    EXPECT_EQ(readVersion, 34);

    // The end is at 12, so -3 lands on 9 and a request for 8 bytes yields only "fgh". The zeroed
    // buffer supplies the terminator that the string comparison needs.
    EXPECT_EQ(file.Seek(-3, CFile::end), 9u);
    char tail[8] = {};
    EXPECT_EQ(file.Read(tail, sizeof tail), 3u); // a short read at the end
    EXPECT_STREQ(tail, "fgh");
    // The short read left the position at 12, so -5 gives 7. From there -8 would be -1: the call
    // returns all ones, sets the error and leaves the position at 7.
    EXPECT_EQ(file.Seek(-5, CFile::current), 7u);
    EXPECT_EQ(file.Seek(-8, CFile::current), ~0ULL);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(file.GetPosition(), 7u);
    EXPECT_EQ(file.Seek(20, CFile::begin), 20u); // beyond the end is allowed
    // Seeking to 20 did not lengthen the file, as its end is still 12.
    EXPECT_EQ(file.SeekToEnd(), 12u);

    // Shrink and grow; the position stays where it was.
    file.SeekToBegin();
    // Cutting to 6 keeps the version and "ab"; growing to 10 must add four zero bytes, not bring
    // back the old "cdef". The comparison uses memcmp because a string comparison would stop at
    // the first zero.
    ASSERT_TRUE(file.SetLength(6));
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(file.GetPosition(), 0u);
    ASSERT_TRUE(file.SetLength(10));
    char all[16] = {};
    ASSERT_EQ(file.Read(all, sizeof all), 10u);
    EXPECT_EQ(std::memcmp(all + 4, "ab\0\0\0\0", 6), 0);
    file.Close();

    // modeNoTruncate keeps the contents, modeCreate alone empties the file.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 10u);
    // The object is still open from the step before; Open must succeed on it again without a Close
    // between.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u);
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_FALSE(file.Write("x", 1)); // opened for reading only
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CFileTest, OpenFailuresReturnFalseWithTheirCause)
{
    ScratchDir dir;
    dir.Write("Data/locked.dat", "locked");
    dir.Write("Data/hidden.dat", "hidden");
    dir.MakeFolder("Data/Folder");
    // The attributes go onto files that already have contents, so the reads at the end can tell
    // whether a refused open damaged them.
    ASSERT_TRUE(SetFileAttributesA(dir.Win("Data\\locked.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA(dir.Win("Data\\hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));

    // A read-only file refuses both ways of writing but can be read. A hidden file refuses only
    // the open that would empty it: with modeNoTruncate, or without modeCreate, it opens for
    // writing.
    struct Case {
        const char* name;
        UINT flags;
        int cause; // CFileException::none when the open succeeds
    } cases[] = {
        {"Data\\missing.dat", CFile::modeRead, CFileException::fileNotFound},
        {"Data\\missing.dat", CFile::modeReadWrite, CFileException::fileNotFound},
        {"NoFolder\\new.dat", CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {"Data\\Folder", CFile::modeRead, CFileException::accessDenied},
        {"Data\\locked.dat", CFile::modeWrite, CFileException::accessDenied},
        {"Data\\locked.dat", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
        {"Data\\locked.dat", CFile::modeRead, CFileException::none},
        {"Data\\hidden.dat", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
        {"Data\\hidden.dat", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, CFileException::none},
        {"Data\\hidden.dat", CFile::modeReadWrite, CFileException::none},
    };
    for (const Case& c : cases) {
        // Names repeat in the table, so the flags are needed to tell which row failed.
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        CFile file;
        CFileException error;
        BOOL opened = file.Open(dir.Win(c.name).c_str(), c.flags, &error);
        EXPECT_EQ(opened, c.cause == CFileException::none ? TRUE : FALSE);
        if (c.cause != CFileException::none) {
            // The record names the full path as it was passed in, and the object holds no handle
            // after a failed open.
            EXPECT_EQ(error.m_cause, c.cause);
            EXPECT_EQ(error.m_strFileName, dir.Win(c.name));
            EXPECT_EQ(file.m_hFile, CFile::hFileNull);
            // Without an exception record the result is the same.
            EXPECT_FALSE(file.Open(dir.Win(c.name).c_str(), c.flags));
        }
    }
    // The modeCreate rows would have emptied these files if truncation came before the refusal.
    // The missing file must not appear either, since modeReadWrite alone does not create.
    EXPECT_EQ(dir.Read("Data/locked.dat"), "locked");
    EXPECT_EQ(dir.Read("Data/hidden.dat"), "hidden");
    EXPECT_FALSE(dir.Exists("Data/missing.dat"));
}

TEST(CFileTest, StatusCarriesReadOnlyAndHiddenBits)
{
    ScratchDir dir;
    dir.Write("Data/option.dat", std::string(2160, '\0'));
    const std::string path = dir.Win("data\\Option.dat");

    CFileStatus status;
    EXPECT_FALSE(CFile::GetStatus(dir.Win("data\\none.dat").c_str(), status));
    EXPECT_FALSE(CFile::SetStatus(dir.Win("data\\none.dat").c_str(), status));
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_attribute, CFile::normal);
    EXPECT_EQ(status.m_size, 2160u);
    // The name comes back in the caller's spelling, "Option.dat", not in the spelling on disk.
    EXPECT_STREQ(status.m_szFullName, path.c_str());

    // Mark read-only and hidden, with a chosen write time.
    status.m_attribute |= CFile::readOnly | CFile::hidden;
    status.m_mtime = 1000000000;
    ASSERT_TRUE(CFile::SetStatus(path.c_str(), status));
    CFileStatus again;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), again));
    EXPECT_EQ(again.m_attribute, CFile::readOnly | CFile::hidden);
    EXPECT_EQ(again.m_mtime, 1000000000);
    CFile file;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));

    // What every data-file writer does first: clear the two lowest bits.
    again.m_attribute &= static_cast<BYTE>(~(CFile::readOnly | CFile::hidden));
    ASSERT_TRUE(CFile::SetStatus(path.c_str(), again));
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CFileStatus open;
    // The member form asks about the open file; modeCreate has already cut its 2160 bytes to 0.
    ASSERT_TRUE(file.GetStatus(open));
    EXPECT_EQ(open.m_attribute, CFile::normal);
    EXPECT_EQ(open.m_size, 0u);

    ASSERT_TRUE(CFile::GetStatus(dir.Win("DATA").c_str(), status));
    EXPECT_EQ(status.m_attribute, CFile::directory);
}

// A file's start is read as its whole is: the same file found, the same
// refusals, the whole size told beside the bytes; a start longer than the
// file is the whole file.
TEST(ReadFileTest, TheStartOfAFileIsFoundAndRefusedAsTheWholeFileIs)
{
    ScratchDir dir;
    std::string text(300, '\0');
    // The step 7 shares no factor with 256, so no byte value repeats within 256 positions and a
    // read from a wrong offset shows up.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7 + 1);
    dir.Write("Data/picture.dat", text);
    dir.Write("Data/empty.dat", "");
    dir.MakeFolder("Data/Folder");
    // The limit is held against the file's size, not the count asked for: 128 bytes of a 300-byte
    // file pass with a limit of 300 and are refused with 299. A folder counts as not found.
    struct Case {
        const char* name;
        size_t count, maxBytes;
        ReadFileResult result;
        size_t bytes, size;  // what a successful read gives
    } cases[] = {
        {"Data\\picture.dat", 128, 1000, ReadFileResult::Ok, 128, 300},
        {"Data\\picture.dat", 299, 1000, ReadFileResult::Ok, 299, 300},
        {"Data\\picture.dat", 301, 1000, ReadFileResult::Ok, 300, 300},
        {"Data\\picture.dat", 0, 1000, ReadFileResult::Ok, 0, 300},
        {"Data\\picture.dat", 128, 300, ReadFileResult::Ok, 128, 300},
        {"Data\\picture.dat", 128, 299, ReadFileResult::TooLarge, 0, 0},
        {"Data\\empty.dat", 128, 1000, ReadFileResult::Ok, 0, 0},
        {"Data\\missing.dat", 128, 1000, ReadFileResult::NotFound, 0, 0},
        {"Data\\Folder", 128, 1000, ReadFileResult::NotFound, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count) + " of at most " +
                     std::to_string(c.maxBytes));
        const std::string path = dir.Win(c.name);
        // Both vectors start with marker bytes: a success must replace them, even with nothing for
        // the empty file, and a refusal must keep them.
        std::vector<uint8_t> start = {1, 2, 3}, whole = {1, 2, 3};
        size_t size = 12345;
        EXPECT_EQ(ReadFileStart(path.c_str(), c.count, start, size, c.maxBytes), c.result);
        EXPECT_EQ(ReadWholeFile(path.c_str(), whole, c.maxBytes), c.result);
        if (c.result != ReadFileResult::Ok) {
            // A refused read leaves the caller's bytes and size as they were.
            EXPECT_EQ(start, (std::vector<uint8_t>{1, 2, 3}));
            EXPECT_EQ(size, 12345u);
            continue;
        }
        EXPECT_EQ(size, c.size);
        ASSERT_EQ(whole.size(), c.size);
        // The sizes are asserted first because std::equal walks the whole file's bytes for as long
        // as the start lasts.
        ASSERT_EQ(start.size(), c.bytes);
        EXPECT_TRUE(std::equal(start.begin(), start.end(), whole.begin()));
    }
    std::vector<uint8_t> none;
    size_t size = 0;
    EXPECT_EQ(ReadFileStart(nullptr, 128, none, size), ReadFileResult::NotFound);
}
