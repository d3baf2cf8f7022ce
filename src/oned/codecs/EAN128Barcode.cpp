// EAN-128 decoder: a Code 128 decode that demands FNC1 as the first data symbol and drops
// the mark it leaves at the front of the text; plus its encoder side.
#include "oned/codecs/EAN128Barcode.h"

#include <cstring>
#include <string>

namespace {
// Both decode entry points share one path that settles the frame first (length, start, stop, FNC1
// right after the start) and only then runs the inherited symbol decoding. Encoding takes a
// finished Code 128 string apart, inserts FNC1 after the start symbol and computes a new check
// symbol.
constexpr char kFnc1Pattern[] = "411131";
}

int EAN128Barcode::DecodeChecked(const char* widths, const char* alternatives)
{
    confidence = 100;
    if (!widths)
        return Fail();
    const int length = static_cast<int>(std::strlen(widths));
    if (alternatives && static_cast<int>(std::strlen(alternatives)) != length)
        return Fail();
    // Start, FNC1, check and stop alone take 6 + 6 + 6 + 7 = 25 widths; one more symbol makes 31,
    // the shortest length that passes.
    if (length <= 28)
        return Fail();
    const int start = StartValue(widths);
    int n = 0;
    if (start < 0 || !FindStop(widths, length, true, &n))
        return Fail();
    if (std::memcmp(widths + 6, kFnc1Pattern, 6) != 0)
        return 0; // a plain Code 128 symbol; the guard confidence stays
    const int result = DecodeSymbols(widths + 6, alternatives ? alternatives + 6 : nullptr, n, start);
    if (result <= 0)
        return result;
    // Moving textLength bytes from text + 1 takes the terminator along with the remaining
    // characters.
    std::memmove(text, text + 1, static_cast<size_t>(textLength));
    --textLength;
    return result;
}

int EAN128Barcode::Decode(const char* widths) { return DecodeChecked(widths, nullptr); }

int EAN128Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    // DecodeChecked reads null as "no alternatives", so it has to be refused here.
    if (!alternatives)
        return Fail();
    return DecodeChecked(widths, alternatives);
}

TextString EAN128Barcode::Encode(TextString text)
{
    const TextString plain = Code128Barcode::Encode(text);
    const int dataLength = plain.Length() - 6 - 6 - 7;
    if (dataLength < 0 || dataLength % 6 != 0)
        return TextString();
    const Code128Row* table = CharacterTable();
    auto valueOf = [&](const char* pattern) {
        for (int v = 0; v < kSymbolCount; ++v)
            if (std::memcmp(table[v].pattern, pattern, 6) == 0)
                return v;
        return -1;
    };
    const int start = StartValue(plain.CStr());
    if (start < 0)
        return TextString();
    // FNC1 has value 102 and weight 1, which moves the data symbols up to weights 2, 3 and so on:
    // value 10 at p = 0 adds 20.
    int check = (start + 102) % 103;
    TextString out(plain.Left(6));
    out.Append(kFnc1Pattern);
    for (int p = 0; p < dataLength / 6; ++p) {
        const std::string symbol(plain.CStr() + 6 + 6 * p, 6);
        const int v = valueOf(symbol.c_str());
        if (v < 0)
            return TextString();
        check = (check + (p + 2) % 103 * v) % 103;
        out.Append(symbol.c_str());
    }
    out.Append(table[check].pattern);
    out.Append("2331112");
    return out;
}
