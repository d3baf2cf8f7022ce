// Expansion of GS1 DataBar Expanded data bits into the GS1 element string: the compressed
// GTIN methods with weights, prices and dates, and the general-purpose field with its
// numeric, alphanumeric and ISO/IEC 646 modes. Every FNC1 that separates two element
// strings is written as the GS byte (0x1D), none at the end; a linked symbol's text starts
// with the byte 254. Values no encoder writes reject the data.
#include <string>

#include "databar/CodeRSSExpanded.h"
#include "databar/DataBarText.h"

namespace veltro {
namespace {

constexpr char kFnc1 = static_cast<char>(253);
constexpr char kGroupSeparator = '\x1d';

// Field of `width` bits at `position`, most significant first; nothing (-1) when the field
// would end beyond the data.
int64_t Field(const int* bits, int length, int position, int width)
{
    if (position < 0 || width < 0 || position + width > length)
        return -1;
    int64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 1) | (bits[position + i] ? 1 : 0);
    return value;
}

// Decimal text of exactly `width` digits; false when the value needs more (an encoding
// outside the method's range, which must not shift the following digits) and for a field
// that ran past the data (-1): a fixed-length field is read whole or not at all.
bool Digits(int64_t value, int width, std::string& out)
{
    if (value < 0)
        return false;
    std::string text = CodeRSSExpanded::PaddedDecimal(value, width);
    if (static_cast<int>(text.size()) != width)
        return false;
    out += text;
    return true;
}

bool TwelveDigits(const int* bits, int length, int start, std::string& out)
{
    for (int i = 0; i < 4; ++i)
        if (!Digits(Field(bits, length, start + 10 * i, 10), 3, out))
            return false;
    return true;
}

// The general-purpose field; false when it holds a value no encoder writes. Every FNC1 is
// written as kFnc1 whatever the mode it was read in.
bool GeneralPurpose(const int* bits, int length, int start, std::string& out)
{
    enum Mode { Numeric, Alphanumeric, Iso646 } mode = Numeric;
    // Set by an FNC1 that ended the alphanumeric or ISO/IEC 646 mode. An element string
    // begins with the digits of its identifier, so no encoder latches back to alphanumeric
    // (0000) right there; some encoders, not knowing that FNC1 ends those modes, write
    // their own latch to numeric (000) after it, and when that latch and the next bit read
    // as 0000 it is skipped. Any other bits after the FNC1 are read as the rule has them
    // (0001 starts the digits 0x of an identifier such as 01).
    bool afterModeFnc1 = false;
    int a = start;
    for (;;) {
        const int left = length - a;
        if (mode == Numeric) {
            if (left < 4)
                return true;
            if (afterModeFnc1) {
                afterModeFnc1 = false;
                if (left >= 3 + 4 && Field(bits, length, a, 4) == 0) {
                    a += 3;
                    continue;
                }
            }
            const int64_t four = Field(bits, length, a, 4);
            if (four == 0) {
                mode = Alphanumeric;
                a += 4;
                continue;
            }
            if (left < 7) {
                // A last single digit in 4 bits: 1..10 stand for 0..9.
                if (four > 10)
                    return false;
                out += DecimalString(four - 1);
                a += 4;
                continue;
            }
            const int64_t v = Field(bits, length, a, 7) - 8;
            a += 7;
            const int64_t first = v / 11, second = v % 11;
            out += first == 10 ? std::string(1, kFnc1) : DecimalString(first);
            out += second == 10 ? std::string(1, kFnc1) : DecimalString(second);
            continue;
        }
        if (left < 3)
            return true;
        if (Field(bits, length, a, 3) == 0) {
            mode = Numeric;
            a += 3;
            continue;
        }
        if (left < 5)
            return true;
        const int64_t five = Field(bits, length, a, 5);
        if (five < 16) {
            // Shared by both modes: 4 switches between them, 5..14 are digits, 15 is FNC1.
            a += 5;
            if (five == 4) {
                mode = mode == Alphanumeric ? Iso646 : Alphanumeric;
            } else if (five >= 5 && five <= 14) {
                out += static_cast<char>('0' + (five - 5));
            } else {
                out += kFnc1;
                mode = Numeric;
                afterModeFnc1 = true;
            }
            continue;
        }
        if (mode == Alphanumeric) {
            if (left == 5)
                return true;
            const int64_t f = Field(bits, length, a, 6);
            a += 6;
            if (f < 58)
                out += static_cast<char>(f + 33);
            else if (f <= 62)
                out += "*,-./"[f - 58];
            else
                return false;  // 63 is not assigned
            continue;
        }
        // ISO/IEC 646 mode.
        if (five <= 28) {
            const int64_t g = Field(bits, length, a, 7);
            if (g < 0)
                return true;
            a += 7;
            out += static_cast<char>(g < 90 ? g + 1 : g + 7);
            continue;
        }
        const int64_t g = Field(bits, length, a, 8);
        if (g < 0)
            return true;
        a += 8;
        static constexpr char kPunctuation[] = "!\"%&'()*+,-./:;<=>?_ ";
        if (g > 252)
            return false;  // 253..255 are not assigned
        out += kPunctuation[g - 232];
    }
}

// Variable-length indication (p, q) against the symbol's character count.
bool LengthMatches(int p, int q, int length)
{
    const int characters = length / 12 + 1;
    return p == (characters % 2 == 1 ? 1 : 0) && q == (characters > 14 ? 1 : 0);
}

bool Decode(const int* bits, int length, std::string& text)
{
    // The method bits and the fixed fields must lie inside the data; Field answers -1 for
    // any that does not, which no comparison below accepts.
    const int64_t b1 = Field(bits, length, 1, 1), b2 = Field(bits, length, 2, 1), b3 = Field(bits, length, 3, 1),
                  b4 = Field(bits, length, 4, 1);
    if (b1 == 1) {
        if (!LengthMatches(static_cast<int>(b2), static_cast<int>(b3), length))
            return false;
        text = "01";
        if (!Digits(Field(bits, length, 4, 4), 1, text) || !TwelveDigits(bits, length, 8, text))
            return false;
        text += CodeRSSExpanded::GTINCheckDigit(text);
        return GeneralPurpose(bits, length, 48, text);
    }
    if (b2 == 0) {
        if (!LengthMatches(static_cast<int>(b3), static_cast<int>(b4), length))
            return false;
        return GeneralPurpose(bits, length, 5, text);
    }
    if (b3 == 0) {
        // 0100 and 0101: GTIN with a net weight in kilograms or pounds.
        text = "019";
        if (!TwelveDigits(bits, length, 5, text))
            return false;
        text += CodeRSSExpanded::GTINCheckDigit(text);
        const int64_t weight = Field(bits, length, 45, 15);
        if (weight < 0)
            return false;
        if (b4 == 0) {
            text += "3103";
            return Digits(weight, 6, text);
        }
        if (weight <= 9999) {
            text += "3202";
            return Digits(weight, 6, text);
        }
        text += "3203";
        return Digits(weight - 10000, 6, text);
    }
    const int64_t b5 = Field(bits, length, 5, 1), b6 = Field(bits, length, 6, 1), b7 = Field(bits, length, 7, 1);
    if (b5 < 0 || b6 < 0 || b7 < 0)
        return false;
    if (b4 == 0) {
        // 0110x: GTIN with a price, without (392x) or with (393x) its currency.
        if (!LengthMatches(static_cast<int>(b6), static_cast<int>(b7), length))
            return false;
        text = "019";
        if (!TwelveDigits(bits, length, 8, text))
            return false;
        text += CodeRSSExpanded::GTINCheckDigit(text);
        text += b5 ? "393" : "392";
        if (!Digits(Field(bits, length, 48, 2), 1, text))
            return false;
        if (b5 && !Digits(Field(bits, length, 50, 10), 3, text))
            return false;
        return GeneralPurpose(bits, length, b5 ? 60 : 50, text);
    }
    // 0111xyz: GTIN with a weight (310x or 320x) and a date, 38400 standing for none.
    text = "019";
    if (!TwelveDigits(bits, length, 8, text))
        return false;
    text += CodeRSSExpanded::GTINCheckDigit(text);
    text += b7 ? "320" : "310";
    std::string weight;
    if (!Digits(Field(bits, length, 48, 20), 6, weight))
        return false;
    weight.insert(1, "0");
    text += weight;
    const int64_t date = Field(bits, length, 68, 16);
    if (date < 0)
        return false;
    if (date != 38400) {
        const int64_t yy = (date / 32) / 12, mm = (date / 32) % 12 + 1, dd = date % 32;
        // Dates beyond year 99 are not encodable; they must not become a three-digit year.
        if (yy > 99)
            return false;
        text += DecimalString((b5 * 2 + b6) * 2 + 11);
        Digits(yy, 2, text);
        Digits(mm, 2, text);
        Digits(dd, 2, text);
    }
    return true;
}

}  // namespace

std::string CodeRSSExpanded::PaddedDecimal(int64_t value, int width)
{
    std::string text = DecimalString(value);
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), '0');
    return text;
}

std::string CodeRSSExpanded::GTINCheckDigit(const std::string& text)
{
    if (text.size() < 15)
        return std::string();
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const int digit = text[2 + i] - '0';
        sum += (i % 2 == 0) ? 3 * digit : digit;
    }
    return DecimalString((10 - sum % 10) % 10);
}

std::string CodeRSSExpanded::DecodeTwelveDigits(const int* bits, int length, int start)
{
    std::string text;
    if (!TwelveDigits(bits, length, start, text))
        return std::string();
    return text;
}

std::string CodeRSSExpanded::DecodeGeneralPurpose(const int* bits, int length, int start)
{
    std::string text;
    if (!GeneralPurpose(bits, length, start, text))
        return std::string();
    return text;
}

std::string CodeRSSExpanded::DecodeGS1Data(const int* bits, int length)
{
    if (bits == nullptr || length < 5)
        return std::string();
    std::string text;
    if (!Decode(bits, length, text))
        return std::string();
    // An FNC1 at the end (the pad after an odd last digit) separates nothing.
    while (!text.empty() && text.back() == kFnc1)
        text.pop_back();
    for (char& c : text)
        if (c == kFnc1)
            c = kGroupSeparator;
    if (bits[0])
        text.insert(text.begin(), static_cast<char>(254));
    return text;
}

}  // namespace veltro
