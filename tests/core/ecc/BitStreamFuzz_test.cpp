// Random sequences of every BitStream operation with wild positions and widths: the buffer is
// never read or written outside, the positions stay in their windows, and the readable end
// never passes the capacity.
#include "core/ecc/BitStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace {

int WildPosition(std::mt19937& rng, int capacity)
{
    switch (rng() % 10) {
    case 0: return INT_MIN;
    case 1: return INT_MAX;
    case 2: return -1;
    default: return static_cast<int>(rng() % static_cast<unsigned>(capacity + 20)) - 4;
    }
}

int WildWidth(std::mt19937& rng)
{
    switch (rng() % 12) {
    case 0: return -1;
    case 1: return 33;
    case 2: return INT_MAX;
    default: return static_cast<int>(rng() % 33);
    }
}

TEST(BitStreamFuzz, RandomOperationsStayInsideTheBuffer)
{
    std::mt19937 rng(1116);
    for (int trial = 0; trial < 400; ++trial) {
        const int bits = static_cast<int>(rng() % 200);
        BitStream stream(bits);
        for (int step = 0; step < 200; ++step) {
            const int capacity = stream.GetByteCount() * 8 + 8;
            uint32_t value = static_cast<uint32_t>(rng());
            uint8_t byte = 0;
            switch (rng() % 14) {
            case 0: stream.ReadBits(WildWidth(rng), &value); break;
            case 1: stream.PeekBits(WildWidth(rng), &value); break;
            case 2:
                stream.ReadBitsAdvance(WildWidth(rng), &value, static_cast<int>(rng() % 3) - 1);
                break;
            case 3: stream.WriteBit(static_cast<int>(rng() % 2)); break;
            case 4: stream.WriteBits(WildWidth(rng), value); break;
            case 5: stream.WriteBitAt(WildPosition(rng, capacity), static_cast<int>(rng() % 2)); break;
            case 6: stream.WriteBitsAt(WildPosition(rng, capacity), WildWidth(rng), value); break;
            case 7:
                stream.WriteByteAt(WildPosition(rng, capacity / 8), static_cast<uint8_t>(value));
                break;
            case 8: stream.GetByte(WildPosition(rng, capacity / 8), &byte); break;
            case 9: stream.Seek(WildPosition(rng, capacity)); break;
            case 10: stream.SetWritePos(WildPosition(rng, capacity)); break;
            case 11: stream.SetReadPos(WildPosition(rng, capacity)); break;
            case 12: stream.MarkAllReadable(); break;
            default:
                if (rng() % 8 == 0)
                    stream.ReserveBits(static_cast<int>(rng() % 200));
                break;
            }
            ASSERT_GE(stream.GetBitsLeft(), 0);
            // A stream without a buffer has the readable end -1.
            ASSERT_LE(stream.GetBitsLeft(), std::max(stream.GetReadableEnd(), 0));
            // The capacity is GetByteCount() whole bytes and fewer than 8 bits more.
            ASSERT_LT(stream.GetReadableEnd(), stream.GetByteCount() * 8 + 8);
            ASSERT_GE(stream.GetReadPos(), 0);
        }
    }
}

} // namespace
