// Australia Post 4-state decoding. The bars from the start pair to the stop pair form 6-bit
// symbols, three bars each, of which the last four are Reed-Solomon parity; a symbol that
// cannot be corrected, or whose format control code or sorting code is not made of digits,
// is not delivered.
#include "oned/codecs/AustralianPostBarcode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/ecc/ReedSolomon.h"

namespace {

constexpr int kParitySymbols = 4;
constexpr int kFieldSize = 64;
constexpr int kPrimitivePolynomial = 0x43;  // x^6 + x + 1
constexpr int kCustomerStart = 22;
constexpr int kSortingCodeStart = 6;
constexpr int kSortingCodeDigits = 8;
constexpr char kBarLetters[4] = {'F', 'A', 'D', 'T'};

// Customer-information renderings chosen by DecodeOutputOptions::australiaPostCustomerInfo.
constexpr int kCustomerAsDigits = 1;
constexpr int kCustomerAsCharacters = 2;
constexpr int kCustomerOmitted = 3;

// The three-bar table of the customer field, in character order.
struct TripleRow {
    const char bars[4];
    char character;
};

constexpr TripleRow kTriples[] = {
    {"DDD", '0'}, {"TFF", '1'}, {"TFA", '2'}, {"TFD", '3'}, {"TAF", '4'}, {"TAA", '5'},
    {"TAD", '6'}, {"TDF", '7'}, {"TDA", '8'}, {"TDD", '9'}, {"FFF", 'A'}, {"FFA", 'B'},
    {"FFD", 'C'}, {"FAF", 'D'}, {"FAA", 'E'}, {"FAD", 'F'}, {"FDF", 'G'}, {"FDA", 'H'},
    {"FDD", 'I'}, {"AFF", 'J'}, {"AFA", 'K'}, {"AFD", 'L'}, {"AAF", 'M'}, {"AAA", 'N'},
    {"AAD", 'O'}, {"ADF", 'P'}, {"ADA", 'Q'}, {"ADD", 'R'}, {"DFF", 'S'}, {"DFA", 'T'},
    {"DFD", 'U'}, {"DAF", 'V'}, {"DAA", 'W'}, {"DAD", 'X'}, {"DDF", 'Y'}, {"DDA", 'Z'},
    {"FDT", 'a'}, {"FTF", 'b'}, {"FTA", 'c'}, {"FTD", 'd'}, {"FTT", 'e'}, {"AFT", 'f'},
    {"AAT", 'g'}, {"ADT", 'h'}, {"ATF", 'i'}, {"ATA", 'j'}, {"ATD", 'k'}, {"ATT", 'l'},
    {"DFT", 'm'}, {"DAT", 'n'}, {"DDT", 'o'}, {"DTF", 'p'}, {"DTA", 'q'}, {"DTD", 'r'},
    {"DTT", 's'}, {"TFT", 't'}, {"TAT", 'u'}, {"TDT", 'v'}, {"TTF", 'w'}, {"TTA", 'x'},
    {"TTD", 'y'}, {"TTT", 'z'}, {"FFT", ' '}, {"FAT", '#'},
};

bool IsSymbolLength(size_t length) { return length == 37 || length == 52 || length == 67; }

} // namespace

int AustralianPostBarcode::BarValue(char bar)
{
    switch (bar) {
    case 'F': return 0;
    case 'A': return 1;
    case 'D': return 2;
    case 'T': return 3;
    default: return -1;
    }
}

int AustralianPostBarcode::PairDigit(const char* bars)
{
    const int a = BarValue(bars[0]);
    const int b = BarValue(bars[1]);
    if (a >= 0 && a <= 2 && b >= 0 && b <= 2)
        return 3 * a + b;
    return a == 3 && b == 0 ? 9 : -1;
}

char AustralianPostBarcode::TripleCharacter(const char* bars)
{
    for (const TripleRow& row : kTriples)
        if (std::memcmp(row.bars, bars, 3) == 0)
            return row.character;
    return 0;
}

int AustralianPostBarcode::TwoDigitNumber(const char* bars)
{
    const int high = PairDigit(bars);
    const int low = PairDigit(bars + 2);
    return high < 0 || low < 0 ? -1 : 10 * high + low;
}

int AustralianPostBarcode::Decode(const char* bars)
{
    if (!bars)
        return 0;
    const size_t length = std::strlen(bars);
    if (!IsSymbolLength(length))
        return 0;
    ClearResult();
    // Only the ascenders of the start and stop pairs are compared; their trackers are not.
    if (bars[0] != 'A' || bars[length - 2] != 'A') {
        confidence = 30;
        return 0;
    }

    const int symbolCount = static_cast<int>((length - 4) / 3);
    uint8_t symbols[21] = {};
    for (int s = 0; s < symbolCount; ++s) {
        int value = 0;
        for (int k = 0; k < 3; ++k) {
            const int bar = BarValue(bars[2 + 3 * s + k]);
            if (bar < 0) {  // a bar of no state makes the whole triple symbol 0
                value = 0;
                break;
            }
            value = 4 * value + bar;
        }
        symbols[s] = static_cast<uint8_t>(value);
    }
    ReedSolomon8Bit reedSolomon(kFieldSize, kPrimitivePolynomial);
    if (reedSolomon.Decode(symbols, symbolCount, kParitySymbols) != 0) {
        confidence = 30;
        return 0;
    }

    char corrected[68] = {'A', 'T'};
    for (int s = 0; s < symbolCount; ++s) {
        corrected[2 + 3 * s] = kBarLetters[(symbols[s] >> 4) & 3];
        corrected[3 + 3 * s] = kBarLetters[(symbols[s] >> 2) & 3];
        corrected[4 + 3 * s] = kBarLetters[symbols[s] & 3];
    }
    corrected[length - 2] = 'A';
    corrected[length - 1] = 'T';
    corrected[length] = 0;

    // The format control code and the sorting code are digits in every valid symbol; bars
    // that are no digit mean the correction landed on a wrong codeword.
    const int formatCode = TwoDigitNumber(corrected + 2);
    if (formatCode < 0)
        return 0;
    char digits[kSortingCodeDigits + 1] = {};
    for (int d = 0; d < kSortingCodeDigits; ++d) {
        const int digit = PairDigit(corrected + kSortingCodeStart + 2 * d);
        if (digit < 0)
            return 0;
        digits[d] = static_cast<char>('0' + digit);
    }

    // Standard customer, reply paid and the two customer barcodes; routing (87),
    // redirection (92) and any other code are delivered with lower confidence.
    int result = 100;
    if (formatCode != 11 && formatCode != 45 && formatCode != 59 && formatCode != 62)
        result = 90;

    char formatText[12];
    std::snprintf(formatText, sizeof(formatText), "%02d", formatCode);
    std::string out = formatText;
    out += digits;

    const int customerBars = length > 37 ? static_cast<int>(length) - 36 : 0;
    const char* customer = corrected + kCustomerStart;
    switch (outputOptions.australiaPostCustomerInfo) {
    case kCustomerAsDigits:
        for (int i = 0; i + 2 <= customerBars; i += 2) {
            const int digit = PairDigit(customer + i);
            out += digit < 0 ? '?' : static_cast<char>('0' + digit);
        }
        break;
    case kCustomerAsCharacters:
        for (int i = 0; i + 3 <= customerBars; i += 3) {
            const char c = TripleCharacter(customer + i);
            out += c ? c : '?';
        }
        break;
    case kCustomerOmitted:
        break;
    default:
        out.append(customer, static_cast<size_t>(customerBars));
        break;
    }

    SetText(out.data(), static_cast<int>(out.size()));
    checkVerified = 1;
    confidence = result;
    return result;
}

int AustralianPostBarcode::DecodeWithAlternatives(char* first, char* second)
{
    const int result = Decode(first);
    return result ? result : Decode(second);
}
