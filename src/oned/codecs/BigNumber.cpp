// Multi-word unsigned arithmetic of the Intelligent Mail codec.
#include "oned/codecs/BigNumber.h"

#include <new>

// Keeps an unsigned value in 16-bit words and does its arithmetic word by word, with 64-bit
// intermediates for the carry or remainder. If the allocation yields nothing, wordCount stays 0
// and the loops in the other methods do not run, so none of them touches the null pointer.
BigNumber::BigNumber(int bits) : wordCount(0), bitCount(bits > 0 ? bits : 0)
{
    const int count = bits > 0 ? (bits + 15) / 16 : 1;
    words.reset(new (std::nothrow) uint16_t[static_cast<size_t>(count)]());
    if (words)
        wordCount = count;
}

// On overflow the low words have already been replaced by the truncated product, so the old value
// is lost when this returns false.
bool BigNumber::MultiplyAdd(uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (int i = 0; i < wordCount; ++i) {
        const uint64_t product = static_cast<uint64_t>(words[i]) * factor + carry;
        words[i] = static_cast<uint16_t>(product & 0xFFFF);
        carry = product >> 16;
    }
    return carry == 0 && wordCount > 0;
}

// Long division from the top word down. The remainder stays below the divisor, so each quotient
// fits its 16-bit word.
uint32_t BigNumber::Divide(uint32_t divisor)
{
    if (divisor == 0)
        return 0;
    uint64_t remainder = 0;
    for (int i = wordCount - 1; i >= 0; --i) {
        const uint64_t current = (remainder << 16) | words[i];
        words[i] = static_cast<uint16_t>(current / divisor);
        remainder = current % divisor;
    }
    return static_cast<uint32_t>(remainder);
}

void BigNumber::Clear()
{
    for (int i = 0; i < wordCount; ++i)
        words[i] = 0;
}

bool BigNumber::IsZero() const
{
    for (int i = 0; i < wordCount; ++i)
        if (words[i] != 0)
            return false;
    return true;
}

std::string BigNumber::ToHex() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = wordCount - 1; i >= 0; --i)
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int nibble = (words[i] >> shift) & 0xF;
            if (nibble != 0 || !hex.empty())
                hex.push_back(kDigits[nibble]);
        }
    return hex.empty() ? "0" : hex;
}

void BigNumber::ToBytes(int bits, uint8_t* out, bool mostSignificantFirst) const
{
    if (bits <= 0)
        return;
    const int count = (bits + 7) / 8;
    for (int b = 0; b < count; ++b) {
        const int word = b / 2;
        uint8_t value = 0;
        if (word < wordCount)
            value = static_cast<uint8_t>(b % 2 ? words[word] >> 8 : words[word] & 0xFF);
        // For 12 bits the second byte is masked with 0x0F.
        if (b == count - 1 && bits % 8 != 0)
            value &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
        out[mostSignificantFirst ? count - 1 - b : b] = value;
    }
}
