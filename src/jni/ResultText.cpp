// Data bytes to modified UTF-8. Readers deliver text in whatever encoding the symbol carried
// (ISO 8859-1 for most 1D symbologies, UTF-8 for some 2D ones), while NewStringUTF takes
// only modified UTF-8 (CheckJNI aborts on anything else; without it the text comes out
// garbled), so anything that is not well-formed UTF-8 is taken as Latin-1.
#include "jni/ResultText.h"

#include <cstdint>

namespace {

void AppendThreeBytes(std::string& out, unsigned codeUnit)
{
    out += static_cast<char>(0xE0 | (codeUnit >> 12));
    out += static_cast<char>(0x80 | ((codeUnit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codeUnit & 0x3F));
}

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at p (of at most n bytes), 0 when there is none.
// Overlong forms, UTF-16 surrogates and values above U+10FFFF are not well-formed.
int SequenceLength(const unsigned char* p, int n)
{
    const unsigned char b = p[0];
    if (b >= 0xC2 && b <= 0xDF)
        return n >= 2 && IsContinuation(p[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (n < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]))
            return 0;
        if (b == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (b == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (n < 4 || !IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3]))
            return 0;
        if (b == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (b == 0xF4 && p[1] >= 0x90)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::string ModifiedUtf8FromData(const unsigned char* data, int length)
{
    std::string out;
    if (!data || length <= 0)
        return out;
    int end = 0;
    while (end < length && data[end] != 0)
        ++end;
    out.reserve(static_cast<size_t>(end) + static_cast<size_t>(end) / 2);
    int i = 0;
    while (i < end) {
        const unsigned char b = data[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const int n = SequenceLength(data + i, end - i);
        if (n == 2 || n == 3) {
            out.append(reinterpret_cast<const char*>(data + i), static_cast<size_t>(n));
        } else if (n == 4) {
            const uint32_t cp = (uint32_t(b & 0x07) << 18) | (uint32_t(data[i + 1] & 0x3F) << 12) |
                                (uint32_t(data[i + 2] & 0x3F) << 6) | uint32_t(data[i + 3] & 0x3F);
            const uint32_t v = cp - 0x10000;
            AppendThreeBytes(out, 0xD800 | (v >> 10));
            AppendThreeBytes(out, 0xDC00 | (v & 0x3FF));
        } else {
            // A lone byte of 0x80 .. 0xFF: its ISO 8859-1 character, U+0080 .. U+00FF.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}
