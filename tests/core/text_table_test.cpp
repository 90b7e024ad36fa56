/*
 * Checks a CSV table and a bit-level reader and writer against small inputs whose results can be
 * worked out by hand. The table tests first write their text to a temporary file, since Load takes
 * a path, and remove it at the end. The bit tests run on local byte arrays; reads, writes and
 * seeks share one position, so most expectations depend on the calls before them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/text_table.h"

namespace {

std::string WriteTempFile(const std::string& contents)
{
    // mkstemp overwrites the six X characters in place, so the name has to be a writable array.
    // The caller removes the file.
    char name[] = "/tmp/tb_csv_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);
    return name;
}

TEST(CsvTable, CellsRowsAndColumns)
{
    // The last row has four cells, yet three columns are expected, so the widest row does not set
    // the count.
    const std::string path = WriteTempFile("name,speed,price\r\na,,c\nexpress,120,3.5,extra\n");
    CCsvTable table;
    ASSERT_TRUE(table.Load(path.c_str()));
    EXPECT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetColumnCount(), 3);

    char buf[64];
    EXPECT_STREQ(table.GetCell(0, 2, buf, sizeof buf), "price");  // ends at the carriage return
    EXPECT_STREQ(table.GetCell(1, 0, buf, sizeof buf), "a");
    EXPECT_STREQ(table.GetCell(1, 1, buf, sizeof buf), "");
    EXPECT_STREQ(table.GetCell(1, 2, buf, sizeof buf), "c");
    EXPECT_EQ(table.GetCell(1, 3, buf, sizeof buf), nullptr);
    EXPECT_EQ(table.GetCell(3, 0, buf, sizeof buf), nullptr);
    EXPECT_EQ(table.GetCell(-1, 0, buf, sizeof buf), nullptr);
    EXPECT_STREQ(table.GetCell(2, 3, buf, sizeof buf), "extra");  // beyond the counted columns
    // Four bytes hold three characters and the terminating zero.
    EXPECT_STREQ(table.GetCell(2, 0, buf, 4), "exp");              // cut to the buffer

    int speed = 0;
    double price = 0;
    EXPECT_TRUE(table.GetCellInt(2, 1, &speed));
    EXPECT_EQ(speed, 120);
    EXPECT_TRUE(table.GetCellDouble(2, 2, &price));
    EXPECT_DOUBLE_EQ(price, 3.5);
    EXPECT_FALSE(table.GetCellInt(1, 3, &speed));
    EXPECT_TRUE(table.CellEquals(1, 2, "c"));
    EXPECT_FALSE(table.CellEquals(1, 2, "c "));

    int row = -1, col = -1;
    EXPECT_TRUE(table.FindCell("c", &row, &col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    EXPECT_FALSE(table.FindCell("extra", &row, &col));  // only columns 0..2 are searched
    std::remove(path.c_str());
}

TEST(CsvTable, LongLinesSplitAndEmptyOrMissingFilesFail)
{
    std::string line(1500, 'x');
    line += '\n';
    const std::string path = WriteTempFile(line);
    CCsvTable table;
    ASSERT_TRUE(table.Load(path.c_str()));
    EXPECT_EQ(table.GetRowCount(), 2);  // 1,023 characters, then the rest
    char buf[1024];
    EXPECT_EQ(std::string(table.GetCell(0, 0, buf, sizeof buf)).size(), 1023u);
    EXPECT_EQ(std::string(table.GetCell(1, 0, buf, sizeof buf)).size(), 1500u - 1023u);
    std::remove(path.c_str());

    const std::string empty = WriteTempFile("");
    // The same table held two rows a moment ago, so a count of 0 shows that a failed load drops
    // them.
    EXPECT_FALSE(table.Load(empty.c_str()));
    EXPECT_EQ(table.GetRowCount(), 0);
    std::remove(empty.c_str());
    EXPECT_FALSE(table.Load("/nonexistent/none.csv"));
}

TEST(BitReader, ReadsMostSignificantBitFirst)
{
    BYTE data[] = {0xAB, 0xCD, 0xEF};
    CBitReader reader(data, sizeof data);
    // Twelve bits take all of 0xAB and the upper half of 0xCD. The next bit is then bit 3 of byte
    // 1, mask 0x08.
    EXPECT_EQ(reader.ReadBits(12), 0xABCu);
    EXPECT_EQ(reader.GetBytePosition(), 1);
    EXPECT_EQ(reader.GetBitMask(), 0x08);
    EXPECT_EQ(reader.ReadBit(), 1);  // 0xCD = 1100 1101: bit 4 is 1
    EXPECT_EQ(reader.SeekBit(0, 1), 13);

    CBitReader bytes(data, sizeof data);
    bytes.ReadBits(3);
    BYTE out = 0;
    bytes.ReadBytes(&out, 1);  // skips the rest of the first byte
    EXPECT_EQ(out, 0xCD);
    EXPECT_EQ(bytes.GetBytePosition(), 2);
}

TEST(BitReader, WritesAndSeeks)
{
    BYTE data[4] = {};
    CBitReader writer(data, sizeof data);
    writer.WriteBits(0x5, 3);     // 101
    writer.WriteBit(0);
    writer.WriteBits(0xFFF, 12);  // fills the rest of byte 0 and byte 1
    // 101, then 0, then four of the twelve ones give 1010 1111 = 0xAF.
    EXPECT_EQ(data[0], 0xAF);
    EXPECT_EQ(data[1], 0xFF);
    // Origin 2 counts from the end: 4 - 1 is byte 3.
    writer.SeekByte(-1, 2);
    BYTE in = 0x3C;
    writer.WriteBytes(&in, 1);
    EXPECT_EQ(data[3], 0x3C);
    // SeekBit returns the position held before the move, here the end at bit 32. Bit 9 is then
    // byte 1, mask 0x40.
    EXPECT_EQ(writer.SeekBit(9, 0), 32);
    EXPECT_EQ(writer.GetBytePosition(), 1);
    EXPECT_EQ(writer.GetBitMask(), 0x40);
    writer.SeekByte(1, 7);  // unknown origin counts as the start
    EXPECT_EQ(writer.GetBytePosition(), 1);

    // Out of the buffer: reads give 0 and writes change nothing.
    writer.SeekByte(0, 2);
    EXPECT_EQ(writer.ReadBits(8), 0u);
    writer.SeekByte(0, 2);
    writer.WriteBits(0xFF, 8);
    EXPECT_EQ(data[3], 0x3C);
}

TEST(BitReader, PackedArrays)
{
    BYTE packed[8] = {};
    CBitReader reader;
    // Ten elements of 5 bits fill 50 of the 64 bits, so some straddle two bytes: element 1 takes
    // bits 5 to 9.
    for (int i = 0; i < 10; ++i)
        reader.WriteBitsAt(packed, i, static_cast<DWORD>(i * 3 % 32), 5);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(reader.ReadBitsAt(packed, i, 5), static_cast<DWORD>(i * 3 % 32)) << i;
    EXPECT_EQ(packed[0] >> 3, 0);     // element 0 is 0
    EXPECT_EQ(packed[0] & 0x07, 0);   // element 1 is 3 = 00011: top three bits 000
    EXPECT_EQ(packed[1] >> 6, 3);     // ... low two bits 11
}

} // namespace
