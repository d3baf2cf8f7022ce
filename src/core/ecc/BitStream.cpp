// Most-significant-bit-first bit buffer with bounded read and write windows.
#include "core/ecc/BitStream.h"

#include <new>

namespace {

// kLowMask[k] keeps the k + 1 lowest bits of a byte.
constexpr uint8_t kLowMask[8] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};

} // namespace

// The -1 marks a stream without a buffer; GetBitsLeft() and GetByteCount() both give 0 in this
// state.
BitStream::BitStream()
    : readPos(0), writePos(0), writeStart(-1), readStart(-1), capacity(-1), readableEnd(-1)
{
}

// A failed allocation is not reported here; it shows as a null GetData().
BitStream::BitStream(int bits) : BitStream()
{
    if (bits > 0)
        Allocate(bits);
}

BitStream::~BitStream() = default;

int BitStream::Allocate(int bits)
{
    // The old buffer goes before the size is checked, so a refused request also loses the previous
    // contents.
    data.reset();
    readPos = writePos = 0;
    writeStart = readStart = capacity = readableEnd = -1;
    if (bits < 0)
        return 0;
    // Rounds up and adds the spare byte: 13 bits take 1 + 1 + 1 = 3 bytes, 16 bits take 2 + 0 + 1
    // = 3.
    const int bytes = bits / 8 + (bits % 8 != 0) + 1;
    data.reset(new (std::nothrow) uint8_t[bytes]());
    if (!data)
        return 0;
    writeStart = readStart = readableEnd = 0;
    capacity = bits;
    return 1;
}

int BitStream::ReserveBits(int bits)
{
    if (bits < 1)
        return 0;
    // The comparison is with the readable bits, not the capacity, and a match keeps contents and
    // positions. With 40 of 100 bits written, a request for 40 changes nothing, while one for 100
    // starts a new zeroed buffer.
    if (bits == readableEnd)
        return 1;
    return Allocate(bits);
}

int BitStream::ReserveBytes(int bytes)
{
    // The limit keeps bytes * 8 within int.
    if (bytes < 1 || bytes > INT32_MAX / 8)
        return 0;
    return ReserveBits(bytes * 8);
}

int BitStream::GetBitsLeft() const
{
    if (readableEnd >= 0 && readPos < readableEnd)
        return readableEnd - readPos;
    return 0;
}

int BitStream::GetByte(int i, uint8_t* out) const
{
    // Division rounds down: with 13 readable bits only byte 0 can be fetched.
    if (!data || !out || i < 0 || i >= readableEnd / 8)
        return 0;
    *out = data[i];
    return 1;
}

int BitStream::Seek(int pos)
{
    if (!data)
        return 0;
    // Both calls run before the results are combined, so one refusal does not prevent the other
    // move. With capacity 100 and 40 readable bits, Seek(60) moves the write position alone and
    // returns 0.
    const bool writeSet = SetWritePos(pos) != 0;
    const bool readSet = SetReadPos(pos) != 0;
    return writeSet && readSet ? 1 : 0;
}

int BitStream::SetWritePos(int pos)
{
    // pos == capacity is accepted as the end position, though the next WriteBit there is refused.
    if (!data || pos < writeStart || pos > capacity)
        return 0;
    writePos = pos;
    return 1;
}

int BitStream::SetReadPos(int pos)
{
    if (!data || pos < readStart || pos > readableEnd)
        return 0;
    readPos = pos;
    return 1;
}

int BitStream::PeekBits(int n, uint32_t* out) const
{
    if (n < 0 || n > 32 || !data || !out || readPos < readStart || n > readableEnd - readPos)
        return 0;
    uint32_t value = 0;
    int pos = readPos;
    int remaining = n;
    // Five bits from position 6 take two rounds: the 2 low bits of byte 0, then the 3 high bits of
    // byte 1, shifted down by 5.
    while (remaining > 0) {
        // Take the bits from pos down to the byte's least significant bit at once.
        const int bitInByte = pos % 8;
        const int available = 8 - bitInByte;
        const int take = remaining < available ? remaining : available;
        const uint32_t bits = data[pos / 8] & kLowMask[available - 1];
        value = (value << take) | (bits >> (available - take));
        pos += take;
        remaining -= take;
    }
    *out = value;
    return 1;
}

int BitStream::ReadBits(int n, uint32_t* out)
{
    if (!PeekBits(n, out))
        return 0;
    readPos += n;
    return 1;
}

int BitStream::ReadBitsAdvance(int n, uint32_t* out, int advance)
{
    return advance != 0 ? ReadBits(n, out) : PeekBits(n, out);
}

// Does no bounds check; callers test buffer and window first.
void BitStream::PutBit(int pos, int bit)
{
    const uint8_t mask = uint8_t(0x80 >> (pos % 8));
    if (bit != 0)
        data[pos / 8] |= mask;
    else
        data[pos / 8] &= uint8_t(~mask);
    // Overwriting earlier bits never shrinks the readable range.
    if (pos + 1 > readableEnd)
        readableEnd = pos + 1;
    // Positional writes come through here as well, so a WriteBit after WriteBitAt(20, 1) continues
    // at 21.
    writePos = pos + 1;
}

int BitStream::WriteBit(int bit)
{
    if (!data || writePos < writeStart || writePos >= capacity)
        return 0;
    PutBit(writePos, bit);
    return 1;
}

int BitStream::WriteBits(int n, uint32_t value)
{
    // Bits written before a refusal stay in the buffer. The i < 32 test avoids an undefined shift
    // when n exceeds 32.
    for (int i = n - 1; i >= 0; --i) {
        if (!WriteBit(i < 32 ? int((value >> i) & 1u) : 0))
            return 0;
    }
    return 1;
}

int BitStream::WriteBitAt(int pos, int bit)
{
    if (!data || pos < writeStart || pos >= capacity)
        return 0;
    PutBit(pos, bit);
    return 1;
}

int BitStream::WriteBitsAt(int pos, int n, uint32_t value)
{
    for (int i = n - 1, at = pos; i >= 0; --i, ++at) {
        // A refusal at the end of the window stops the loop before `at` could overflow.
        if (!WriteBitAt(at, i < 32 ? int((value >> i) & 1u) : 0))
            return 0;
    }
    return 1;
}

int BitStream::WriteByteAt(int byteIndex, uint8_t value)
{
    // Keeps the position of the byte's last bit, byteIndex * 8 + 7, within int; the capacity is
    // checked bit by bit in WriteBitAt.
    if (byteIndex < 0 || byteIndex > INT32_MAX / 8 - 1)
        return 0;
    return WriteBitsAt(byteIndex * 8, 8, value);
}
