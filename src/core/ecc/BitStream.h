// Bit buffer written and read most significant bit first, with separate read and write
// positions. Bit i lives in byte i / 8 under the mask 0x80 >> (i % 8).
//
// Ends are exclusive throughout: a stream allocated for `capacity` bits accepts writes at
// positions 0 .. capacity - 1, and `readableEnd` is the number of readable bits, one past the
// highest bit written so far (or `capacity` after MarkAllReadable). So w bits written are
// exactly w bits readable, and GetBitsLeft() is the number of written bits not yet read; the
// readers rely on that count to detect the end of their data.
#pragma once

#include <cstdint>
#include <memory>

class BitStream {
public:
    BitStream();
    explicit BitStream(int bits);
    virtual ~BitStream();

    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Replaces the buffer by a zeroed one for `bits` bits (plus a spare byte) and resets every
    // position; 1, or 0 with no buffer when bits < 0 or the allocation fails.
    int Allocate(int bits);
    // Allocate unless the stream already has exactly that many readable bits; 0 for < 1 bit.
    int ReserveBits(int bits);
    int ReserveBytes(int bytes);

    int GetByteCount() const { return capacity / 8; }
    int GetReadableEnd() const { return readableEnd; }
    int GetReadPos() const { return readPos > 0 ? readPos : 0; }
    int GetBitsLeft() const;
    // Byte i when all its 8 bits are readable.
    int GetByte(int i, uint8_t* out) const;
    // The buffer, for callers that fill it directly and then call MarkAllReadable.
    uint8_t* GetData() { return data.get(); }
    const uint8_t* GetData() const { return data.get(); }
    void MarkAllReadable() { readableEnd = capacity; }

    // Moves both positions; 1 only when pos fits both windows (a window that accepts pos is
    // moved even when the other refuses it).
    int Seek(int pos);
    int SetWritePos(int pos);
    int SetReadPos(int pos);

    // n (0 .. 32) bits at the read position, the first bit read ending up as bit n-1 of *out;
    // 0 and *out untouched when fewer than n readable bits remain.
    int ReadBits(int n, uint32_t* out);
    int PeekBits(int n, uint32_t* out) const;
    int ReadBitsAdvance(int n, uint32_t* out, int advance);

    int WriteBit(int bit);
    // The n low bits of value, most significant first (bits above 31 are written as 0);
    // stops with 0 at the first refused bit.
    int WriteBits(int n, uint32_t value);
    int WriteBitAt(int pos, int bit);
    int WriteBitsAt(int pos, int n, uint32_t value);
    int WriteByteAt(int byteIndex, uint8_t value);

private:
    void PutBit(int pos, int bit);

    std::unique_ptr<uint8_t[]> data;
    int32_t readPos;
    int32_t writePos;
    int32_t writeStart;
    int32_t readStart;
    int32_t capacity;
    int32_t readableEnd;
};
