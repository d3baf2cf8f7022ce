// Bit stream: round trips against a plain bit-vector model, window bounds, positions.
#include "core/ecc/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Appends the n low bits of value to a model, most significant first.
void AppendBits(std::vector<int>& model, int n, uint32_t value)
{
    // Pushing from bit n - 1 down makes the model's order the stream's order: n = 3 with value 5
    // appends 1, 0, 1. A width of 0 appends nothing, and n must not exceed 32, the width of the
    // shifted value.
    for (int i = n - 1; i >= 0; --i)
        model.push_back(int((value >> i) & 1u));
}

// Inverse of AppendBits: each step shifts the bits gathered so far up by one, so the bit at from
// ends up highest. The caller keeps from + n within the model, as the indexing is unchecked.
uint32_t ModelBits(const std::vector<int>& model, size_t from, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 1) | uint32_t(model[from + i]);
    return v;
}

TEST(BitStreamRoundTrip, RandomFieldsReadBackToTheLastBit)
{
    // The fixed seed repeats the same trials on every run, so the trial number printed on a
    // failure is enough to find the case again.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 200; ++trial) {
        // Field widths 0 .. 32, written in one sequence, then read back in another
        // random split so that reads cross the write boundaries and byte boundaries.
        std::vector<int> model;
        std::vector<std::pair<int, uint32_t>> fields;
        const int count = 1 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            const int width = int(rng() % 33);
            // Shifting a 32-bit 1 by 32 is undefined, so the full width takes the raw draw.
            // Otherwise the mask keeps the low bits: width 5 gives 31, width 0 gives 0.
            const uint32_t value = width == 32 ? rng() : rng() & ((1u << width) - 1u);
            fields.push_back({width, value});
            AppendBits(model, width, value);
        }
        const int total = int(model.size());
        // The total is 0 when every drawn width is 0. The stream then gets one bit of capacity,
        // and the readable end must still be 0, because it follows the written bits and not the
        // capacity.
        BitStream stream(total > 0 ? total : 1);
        for (const auto& f : fields)
            ASSERT_EQ(stream.WriteBits(f.first, f.second), 1);
        ASSERT_EQ(stream.GetReadableEnd(), total);
        ASSERT_EQ(stream.GetBitsLeft(), total);

        size_t pos = 0;
        while (pos < model.size()) {
            int n = 1 + int(rng() % 32);
            // Cuts the last read to what remains, so the loop ends exactly at the model's end:
            // with 70 bits and pos 60, a draw of 32 becomes 10.
            if (pos + n > model.size())
                n = int(model.size() - pos);
            uint32_t peeked = 0, read = 0;
            // The peek must leave the read position alone; otherwise the read after it would
            // return the following bits and differ from both the peek and the model.
            ASSERT_EQ(stream.PeekBits(n, &peeked), 1);
            ASSERT_EQ(stream.ReadBits(n, &read), 1);
            ASSERT_EQ(read, peeked);
            ASSERT_EQ(read, ModelBits(model, pos, n)) << "trial " << trial << " at bit " << pos;
            pos += n;
            ASSERT_EQ(stream.GetReadPos(), int(pos));
            ASSERT_EQ(stream.GetBitsLeft(), total - int(pos));
        }
        uint32_t out = 0xDEADBEEF;
        EXPECT_EQ(stream.ReadBits(1, &out), 0) << "read past the written bits";
        EXPECT_EQ(out, 0xDEADBEEFu) << "a refused read leaves the output unwritten";
    }
}

TEST(BitStreamRoundTrip, WrittenFieldsAndReadableCounts)
{
    BitStream stream;
    ASSERT_EQ(stream.Allocate(16), 1);
    ASSERT_EQ(stream.WriteBits(12, 0xABC), 1);
    EXPECT_EQ(stream.GetReadableEnd(), 12);
    uint32_t v = 0;
    ASSERT_EQ(stream.ReadBits(4, &v), 1);
    EXPECT_EQ(v, 0xAu);
    EXPECT_EQ(stream.GetBitsLeft(), 8);
    ASSERT_EQ(stream.ReadBits(8, &v), 1);
    EXPECT_EQ(v, 0xBCu);
    EXPECT_EQ(stream.GetBitsLeft(), 0);
    // Four of the 16 allocated bits are still free, but they were never written, so they cannot be
    // read.
    EXPECT_EQ(stream.ReadBits(1, &v), 0);
    // Zero bits can always be read and give 0.
    v = 7;
    EXPECT_EQ(stream.ReadBits(0, &v), 1);
    EXPECT_EQ(v, 0u);
}

TEST(BitStreamRoundTrip, SingleLastBitIsCountedAndReadable)
{
    BitStream stream(8);
    ASSERT_EQ(stream.WriteBits(3, 0x5), 1);
    uint32_t v = 0;
    ASSERT_EQ(stream.ReadBits(2, &v), 1);
    EXPECT_EQ(v, 0x2u);
    EXPECT_EQ(stream.GetBitsLeft(), 1);
    ASSERT_EQ(stream.ReadBits(1, &v), 1);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(stream.GetBitsLeft(), 0);
}

TEST(BitStreamRoundTrip, ThirtyTwoBitsAcrossFiveBytes)
{
    BitStream stream(48);
    // Three leading bits push the 32-bit field to bits 3 to 34: five bits in byte 0, three whole
    // bytes, and three bits in byte 4.
    ASSERT_EQ(stream.WriteBits(3, 0x0), 1);
    ASSERT_EQ(stream.WriteBits(32, 0x89ABCDEF), 1);
    ASSERT_EQ(stream.WriteBits(5, 0x1F), 1);
    uint32_t v = 0;
    ASSERT_EQ(stream.SetReadPos(3), 1);
    ASSERT_EQ(stream.ReadBits(32, &v), 1);
    EXPECT_EQ(v, 0x89ABCDEFu);
    EXPECT_EQ(stream.ReadBits(33, &v), 0);
    EXPECT_EQ(stream.ReadBits(-1, &v), 0);
}

TEST(BitStreamDirectFill, MarkAllReadableExposesExactlyTheBuffer)
{
    BitStream stream;
    ASSERT_EQ(stream.ReserveBytes(3), 1);
    const uint8_t bytes[3] = {0x12, 0x34, 0xFF};
    std::memcpy(stream.GetData(), bytes, 3);
    // Filling the buffer through GetData() moves no position, so the bytes become readable only
    // with this call.
    stream.MarkAllReadable();
    EXPECT_EQ(stream.GetByteCount(), 3);
    EXPECT_EQ(stream.GetBitsLeft(), 24);
    uint8_t b = 0;
    ASSERT_EQ(stream.GetByte(2, &b), 1);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(stream.GetByte(3, &b), 0);
    EXPECT_EQ(stream.GetByte(-1, &b), 0);

    uint32_t v = 0;
    // Takes 0x12, 0x34 and the upper half of 0xFF, which leaves exactly four bits for the next
    // read.
    ASSERT_EQ(stream.ReadBits(20, &v), 1);
    EXPECT_EQ(v, 0x1234Fu);
    ASSERT_EQ(stream.ReadBits(4, &v), 1);
    EXPECT_EQ(v, 0xFu);
    EXPECT_EQ(stream.ReadBits(1, &v), 0) << "no phantom bit after the last byte";
}

TEST(BitStreamDirectFill, GetByteNeedsTheWholeByteReadable)
{
    BitStream stream(24);
    // Fifteen ones fill byte 0 and seven bits of byte 1, so byte 1 is refused until the sixteenth
    // bit, a 0, completes it as 0xFE.
    ASSERT_EQ(stream.WriteBits(15, 0x7FFF), 1);
    uint8_t b = 0;
    EXPECT_EQ(stream.GetByte(0, &b), 1);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(stream.GetByte(1, &b), 0);
    ASSERT_EQ(stream.WriteBit(0), 1);
    EXPECT_EQ(stream.GetByte(1, &b), 1);
    EXPECT_EQ(b, 0xFE);
}

TEST(BitStreamWindows, WritesStopAtCapacity)
{
    BitStream stream(10);
    // A write at a position extends the readable end to just past that bit, here from 0 to 10,
    // although bits 0 to 8 were never written.
    EXPECT_EQ(stream.WriteBitAt(9, 1), 1);
    EXPECT_EQ(stream.WriteBitAt(10, 1), 0);
    EXPECT_EQ(stream.WriteBitAt(-1, 1), 0);
    EXPECT_EQ(stream.GetReadableEnd(), 10);

    // A field that does not fit is written up to the end and then refused.
    BitStream partial(10);
    ASSERT_EQ(partial.WriteBits(6, 0x3F), 1);
    // A result of 0 does not mean that nothing changed: the four bits that fit are stored and
    // become readable.
    EXPECT_EQ(partial.WriteBits(6, 0x2A), 0);
    EXPECT_EQ(partial.GetReadableEnd(), 10);
    uint32_t v = 0;
    ASSERT_EQ(partial.ReadBits(10, &v), 1);
    EXPECT_EQ(v, (0x3Fu << 4) | 0xAu);  // the four high bits of 101010

    // Writing the whole capacity fills exactly the requested bits.
    BitStream exact(13);
    ASSERT_EQ(exact.WriteBits(13, 0x1ABC), 1);
    EXPECT_EQ(exact.WriteBit(1), 0);
    ASSERT_EQ(exact.ReadBits(13, &v), 1);
    EXPECT_EQ(v, 0x1ABCu);
}

TEST(BitStreamWindows, WriteAtOverwritesAndMovesTheWritePosition)
{
    BitStream stream(16);
    ASSERT_EQ(stream.WriteBits(16, 0xFFFF), 1);
    ASSERT_EQ(stream.WriteBitsAt(4, 4, 0x0), 1);
    // After the full 16 bits a further write would be refused, so success here shows that
    // WriteBitsAt moved the write position back.
    ASSERT_EQ(stream.WriteBit(0), 1);  // continues at bit 8
    ASSERT_EQ(stream.WriteByteAt(1, 0xA5), 1);
    EXPECT_EQ(stream.WriteByteAt(2, 0x00), 0);
    EXPECT_EQ(stream.WriteByteAt(-1, 0x00), 0);
    uint32_t v = 0;
    ASSERT_EQ(stream.ReadBits(16, &v), 1);
    EXPECT_EQ(v, 0xF0A5u);
}

TEST(BitStreamWindows, WidthsAboveThirtyTwoWriteLeadingZeros)
{
    BitStream stream(40);
    // The value supplies only 32 bits, so the first eight of the 40 are zeros. Reading takes two
    // steps because a single read is limited to 32 bits.
    ASSERT_EQ(stream.WriteBits(40, 0xFFFFFFFF), 1);
    uint32_t v = 0;
    ASSERT_EQ(stream.ReadBits(8, &v), 1);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(stream.ReadBits(32, &v), 1);
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST(BitStreamPositions, SeekSetsEachWindowItAccepts)
{
    BitStream stream(32);
    ASSERT_EQ(stream.WriteBits(8, 0xC3), 1);
    // Inside both windows.
    EXPECT_EQ(stream.Seek(4), 1);
    EXPECT_EQ(stream.GetReadPos(), 4);
    EXPECT_EQ(stream.GetBitsLeft(), 4);
    // Beyond the readable end but inside the write window: only the write position moves.
    EXPECT_EQ(stream.Seek(20), 0);
    EXPECT_EQ(stream.GetReadPos(), 4);
    // The bit lands at position 20, which makes the readable end 21 and brings the unwritten bits
    // 8 to 19 into the readable range.
    ASSERT_EQ(stream.WriteBit(1), 1);
    EXPECT_EQ(stream.GetReadableEnd(), 21);
    // The read end itself is a valid read position with nothing left.
    EXPECT_EQ(stream.SetReadPos(21), 1);
    EXPECT_EQ(stream.GetBitsLeft(), 0);
    EXPECT_EQ(stream.SetReadPos(22), 0);
    // The capacity itself is a valid write position, just as the readable end is a valid read
    // position; only one step further is refused.
    EXPECT_EQ(stream.SetWritePos(32), 1);
    EXPECT_EQ(stream.SetWritePos(33), 0);
    EXPECT_EQ(stream.SetWritePos(-1), 0);
    EXPECT_EQ(stream.Seek(-1), 0);
}

TEST(BitStreamPositions, ReadBitsAdvanceChoosesPeekOrRead)
{
    BitStream stream(8);
    ASSERT_EQ(stream.WriteBits(8, 0x9C), 1);
    uint32_t v = 0;
    // With 0 as the last argument the call only peeks, so the next call returns the same upper
    // half of 0x9C before moving on.
    ASSERT_EQ(stream.ReadBitsAdvance(4, &v, 0), 1);
    EXPECT_EQ(v, 0x9u);
    EXPECT_EQ(stream.GetReadPos(), 0);
    ASSERT_EQ(stream.ReadBitsAdvance(4, &v, 1), 1);
    EXPECT_EQ(v, 0x9u);
    EXPECT_EQ(stream.GetReadPos(), 4);
    ASSERT_EQ(stream.ReadBitsAdvance(4, &v, 1), 1);
    EXPECT_EQ(v, 0xCu);
}

TEST(BitStreamAllocation, StreamWithoutBufferRefusesEverything)
{
    BitStream stream;
    uint32_t v = 0;
    uint8_t b = 0;
    // The value -1 tells a stream without a buffer from an empty one, whose readable end is 0.
    // Even a read of zero bits fails here, though it succeeds on an exhausted stream that has a
    // buffer.
    EXPECT_EQ(stream.GetReadableEnd(), -1);
    EXPECT_EQ(stream.GetBitsLeft(), 0);
    EXPECT_EQ(stream.ReadBits(0, &v), 0);
    EXPECT_EQ(stream.WriteBit(1), 0);
    EXPECT_EQ(stream.WriteBitAt(0, 1), 0);
    EXPECT_EQ(stream.GetByte(0, &b), 0);
    EXPECT_EQ(stream.Seek(0), 0);
    EXPECT_EQ(stream.SetReadPos(0), 0);
    stream.MarkAllReadable();
    EXPECT_EQ(stream.ReadBits(1, &v), 0);

    BitStream negative;
    EXPECT_EQ(negative.Allocate(-5), 0);
    EXPECT_EQ(negative.WriteBit(1), 0);
    EXPECT_EQ(negative.GetReadableEnd(), -1);
}

TEST(BitStreamAllocation, ReserveKeepsAStreamOfTheSameReadableSize)
{
    BitStream stream;
    EXPECT_EQ(stream.ReserveBits(0), 0);
    EXPECT_EQ(stream.ReserveBytes(0), 0);
    // INT32_MAX / 4 is 536870911 bytes, or 4294967288 bits, more than a 32-bit signed bit count
    // can hold. The refusal leaves the stream usable for the next reservation.
    EXPECT_EQ(stream.ReserveBytes(INT32_MAX / 4), 0);
    ASSERT_EQ(stream.ReserveBytes(2), 1);
    stream.GetData()[0] = 0xAB;
    // Raises the readable size from 0 to 16 bits, the size the next ReserveBytes(2) asks for,
    // which is the condition for keeping the contents.
    stream.MarkAllReadable();
    // Same readable size: contents kept.
    ASSERT_EQ(stream.ReserveBytes(2), 1);
    EXPECT_EQ(stream.GetData()[0], 0xAB);
    // Another size: a fresh zeroed buffer with reset positions.
    ASSERT_EQ(stream.ReserveBits(12), 1);
    EXPECT_EQ(stream.GetData()[0], 0x00);
    EXPECT_EQ(stream.GetReadableEnd(), 0);
    // Only whole bytes are counted: 12 bits give 1, and the remaining four bits do not show in
    // this number.
    EXPECT_EQ(stream.GetByteCount(), 1);
    EXPECT_EQ(stream.GetReadPos(), 0);
}

} // namespace
