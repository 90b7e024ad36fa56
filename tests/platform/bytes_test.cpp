/*
 * Checks the byte writer and reader against each other and against fixed byte positions. Values
 * carry no tags, so they must be read back in the order and widths they were written. The other
 * tests cover the limits: a read past the end fails for good, and a patch may not reach beyond the
 * bytes already written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/bytes.h"

TEST(Bytes, WriterAndReaderAgreeOnLittleEndianLayout)
{
    std::vector<uint8_t> buf;
    ByteWriter w(buf);
    w.U8(0xAB);
    w.U16(0x1234);
    w.U32(0xDEADBEEF);
    w.U64(0x0102030405060708ull);
    w.I32(-2);
    w.I64(-3);
    w.F32(1.5f);
    w.F64(-0.25);
    w.FixedString("KSBD", 6);
    // The fields start at 0, 1, 3, 7, 15, 19, 27, 31 and 39. This is an ASSERT because the lines
    // below index into the buffer.
    ASSERT_EQ(w.Size(), 1u + 2 + 4 + 8 + 4 + 8 + 4 + 8 + 6);
    // Spot-check the byte order on the wire.
    EXPECT_EQ(buf[1], 0x34);
    EXPECT_EQ(buf[2], 0x12);
    EXPECT_EQ(buf[3], 0xEF);
    EXPECT_EQ(buf[6], 0xDE);
    EXPECT_EQ(buf[7], 0x08);
    EXPECT_EQ(buf[14], 0x01);
    // 1.5f is 0x3FC00000.
    EXPECT_EQ(buf[27 + 3], 0x3F);
    EXPECT_EQ(buf[27 + 2], 0xC0);

    ByteReader r(buf.data(), buf.size());
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.U32(), 0xDEADBEEFu);
    EXPECT_EQ(r.U64(), 0x0102030405060708ull);
    EXPECT_EQ(r.I32(), -2);
    EXPECT_EQ(r.I64(), -3);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), -0.25);
    EXPECT_EQ(r.FixedString(6), "KSBD");
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(Bytes, OverReadSetsAStickyErrorAndReadsZero)
{
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    ByteReader r(data, sizeof(data));
    EXPECT_EQ(r.U32(), 0x04030201u);
    EXPECT_EQ(r.U32(), 0u); // only 2 bytes left
    EXPECT_TRUE(r.Failed());
    // A failed read doesn't move the position.
    EXPECT_EQ(r.Position(), 4u);
    // Sticky: even a read that would fit now fails.
    EXPECT_EQ(r.U8(), 0u);
    EXPECT_EQ(r.U16(), 0u);

    uint8_t block[8];
    // The filler makes both the zeroing and any write past the request visible. Seven bytes are
    // asked of six, and not even the available ones are delivered.
    std::memset(block, 0xCC, sizeof(block));
    ByteReader r2(data, sizeof(data));
    EXPECT_FALSE(r2.Bytes(block, 7));
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(block[i], 0) << "zero-filled";
    EXPECT_EQ(block[7], 0xCC) << "nothing written past the request";
    EXPECT_TRUE(r2.View(1).empty());

    // Huge counts do not wrap the position around.
    ByteReader r3(data, sizeof(data));
    EXPECT_TRUE(r3.Skip(2));
    // 2 + SIZE_MAX wraps to 1, which would look like a valid position.
    EXPECT_FALSE(r3.Skip(SIZE_MAX));
    EXPECT_EQ(r3.Position(), 2u);
    ByteReader r4(data, sizeof(data));
    EXPECT_FALSE(r4.Seek(7));
    EXPECT_TRUE(r4.Failed());

    // An empty or null source fails on the first read.
    ByteReader none(nullptr, 100);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.U8(), 0u);
    EXPECT_TRUE(none.Failed());
}

TEST(Bytes, WriterPatchStaysInsideWhatWasWritten)
{
    std::vector<uint8_t> buf;
    ByteWriter w(buf);
    w.U32(0);
    w.Zeros(2);
    EXPECT_TRUE(w.PatchU32(0, 0x11223344));
    EXPECT_EQ(buf[0], 0x44);
    // Bytes 2 to 5 are the last four of the six written; starting at 3 would need a seventh.
    EXPECT_TRUE(w.PatchU32(2, 0xAABBCCDD));
    EXPECT_FALSE(w.PatchU32(3, 1));
    EXPECT_FALSE(w.PatchU32(SIZE_MAX, 1));
    EXPECT_EQ(buf.size(), 6u);
    w.FixedString("longer than field", 4);
    EXPECT_EQ(buf.size(), 10u);
    // The text is cut to "long", filling the field with no room for a terminator.
    EXPECT_EQ(buf[9], 'g');
}
