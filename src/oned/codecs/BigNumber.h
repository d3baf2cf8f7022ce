// Unsigned integer of 16-bit words, least significant word first, with the few operations
// the Intelligent Mail arithmetic needs (multiply-add and division by small numbers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class BigNumber {
public:
    // A zero value of at least `bits` bits. When the words cannot be had, WordCount() is 0
    // and every operation leaves the value at zero.
    explicit BigNumber(int bits);

    BigNumber(const BigNumber&) = delete;
    BigNumber& operator=(const BigNumber&) = delete;

    int WordCount() const { return wordCount; }
    int BitCount() const { return bitCount; }

    // value = value * factor + addend; false when the product leaves the words.
    bool MultiplyAdd(uint32_t factor, uint32_t addend);
    // value = value / divisor; returns the remainder (0 for a divisor of 0, value unchanged).
    uint32_t Divide(uint32_t divisor);
    void Clear();
    bool IsZero() const;
    // Upper-case hexadecimal without leading zeros ("0" for zero).
    std::string ToHex() const;
    // The low `bits` bits as (bits + 7) / 8 bytes, least significant byte first, or most
    // significant first when asked; bits of the top byte above `bits` are zero. `out` must
    // hold (bits + 7) / 8 bytes.
    void ToBytes(int bits, uint8_t* out, bool mostSignificantFirst) const;

private:
    int32_t wordCount;
    int32_t bitCount;
    std::unique_ptr<uint16_t[]> words;
};
