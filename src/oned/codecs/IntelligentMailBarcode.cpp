// Intelligent Mail decoding: bars to ten 13-bit characters, characters to codewords through
// the 5-of-13 and 2-of-13 tables, codewords to a 102-bit value, the value to the tracking
// and routing digits. The frame check is mandatory: a mismatch, a codeword outside its range
// or a routing value beyond the 11-digit range is not delivered.
#include "oned/codecs/IntelligentMailBarcode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "oned/codecs/BigNumber.h"

namespace {

// Entry i belongs to bars[i]. Two entries for each of 65 bars address 130 bits, as many as ten
// 13-bit characters hold.
constexpr IntelligentMailBarBits kBarTable[IntelligentMailBarcode::kBarCount] = {
    {7, 2, 4, 3},   {1, 10, 0, 0},  {9, 12, 2, 8},  {5, 5, 6, 11},  {8, 9, 3, 1},
    {0, 1, 5, 12},  {2, 5, 1, 8},   {4, 4, 9, 11},  {6, 3, 8, 10},  {3, 9, 7, 6},
    {5, 11, 1, 4},  {8, 5, 2, 12},  {9, 10, 0, 2},  {7, 1, 6, 7},   {3, 6, 4, 9},
    {0, 3, 8, 6},   {6, 4, 2, 7},   {1, 1, 9, 9},   {7, 10, 5, 2},  {4, 0, 3, 8},
    {6, 2, 0, 4},   {8, 11, 1, 0},  {9, 8, 3, 12},  {2, 6, 7, 7},   {5, 1, 4, 10},
    {1, 12, 6, 9},  {7, 3, 8, 0},   {5, 8, 9, 7},   {4, 6, 2, 10},  {3, 4, 0, 5},
    {8, 4, 5, 7},   {7, 11, 1, 9},  {6, 0, 9, 6},   {0, 6, 4, 8},   {2, 1, 3, 2},
    {5, 9, 8, 12},  {4, 11, 6, 1},  {9, 5, 7, 4},   {3, 3, 1, 2},   {0, 7, 2, 0},
    {1, 3, 4, 1},   {6, 10, 3, 5},  {8, 7, 9, 4},   {2, 11, 5, 6},  {0, 8, 7, 12},
    {4, 2, 8, 1},   {5, 10, 3, 0},  {9, 3, 0, 9},   {6, 5, 2, 4},   {7, 8, 1, 7},
    {5, 0, 4, 5},   {2, 3, 0, 10},  {6, 12, 9, 2},  {3, 11, 1, 6},  {8, 8, 7, 9},
    {5, 4, 0, 11},  {1, 5, 2, 2},   {9, 1, 4, 12},  {8, 3, 6, 6},   {7, 0, 3, 7},
    {4, 7, 7, 5},   {0, 12, 1, 11}, {2, 9, 9, 0},   {6, 8, 5, 3},   {3, 10, 8, 2},
};

// The counts are the ways to choose 5 or 2 bits out of 13. Together they make 1365, the multiplier
// used for the middle codewords in Decode and SelfTest.
constexpr int kFiveOf13Count = 1287;
constexpr int kTwoOf13Count = 78;
constexpr int kCharacterMask = 0x1FFF;

struct CharacterCodeword {
    uint16_t character;
    uint16_t codeword;
};

// The loop clears the lowest set bit on each turn, so it runs once per set bit: 10100 becomes
// 10000, then 0, giving 2.
constexpr int BitCount(int value)
{
    int count = 0;
    for (; value; value &= value - 1)
        ++count;
    return count;
}

// Bit 0 trades places with bit 12, so 0x0003 becomes 0x1800. A value equal to its own reversal is
// a palindrome for BuildTable.
constexpr int Reverse13(int value)
{
    int reversed = 0;
    for (int bit = 0; bit < 13; ++bit)
        reversed |= ((value >> bit) & 1) << (12 - bit);
    return reversed;
}

// The standard's order: ascending values, each value followed by its bit reversal, the
// palindromes filled in from the end. The result is kept sorted by character so that a
// lookup can bisect.
template <size_t N>
constexpr std::array<CharacterCodeword, N> BuildTable(int bitsSet, int firstCodeword)
{
    // N must equal the number of 13-bit values with bitsSet bits, or the two fill positions would
    // not meet exactly. For five bits, 0x001F and its reversal 0x1F00 take codewords 0 and 1. For
    // two bits, the smallest palindrome, 0x00A0, takes the last one, 1364.
    std::array<uint16_t, N> byCodeword{};
    int lower = 0;
    int upper = static_cast<int>(N) - 1;
    for (int value = 0; value <= kCharacterMask; ++value) {
        if (BitCount(value) != bitsSet)
            continue;
        const int reversed = Reverse13(value);
        // The smaller value of the pair has already entered both, so taking the larger one again
        // would duplicate them.
        if (reversed < value)
            continue;
        if (reversed == value) {
            byCodeword[upper--] = static_cast<uint16_t>(value);
        } else {
            byCodeword[lower++] = static_cast<uint16_t>(value);
            byCodeword[lower++] = static_cast<uint16_t>(reversed);
        }
    }
    std::array<uint16_t, kCharacterMask + 1> positionOf{};  // codeword position + 1, 0 = absent
    for (size_t i = 0; i < N; ++i)
        positionOf[byCodeword[i]] = static_cast<uint16_t>(i + 1);
    std::array<CharacterCodeword, N> sorted{};
    size_t next = 0;
    // Walking the values upwards puts the entries in ascending character order without a separate
    // sort, which Find depends on.
    for (int value = 0; value <= kCharacterMask; ++value)
        if (positionOf[value] != 0)
            sorted[next++] = {static_cast<uint16_t>(value),
                              static_cast<uint16_t>(firstCodeword + positionOf[value] - 1)};
    return sorted;
}

constexpr std::array<CharacterCodeword, kFiveOf13Count> kFiveOf13 =
    BuildTable<kFiveOf13Count>(5, 0);
constexpr std::array<CharacterCodeword, kTwoOf13Count> kTwoOf13 =
    BuildTable<kTwoOf13Count>(2, kFiveOf13Count);

template <size_t N>
int Find(const std::array<CharacterCodeword, N>& table, int character)
{
    // The search yields the first entry not below the character, which may be a larger one or the
    // end, so equality is still tested.
    auto it = std::lower_bound(table.begin(), table.end(), character,
                               [](const CharacterCodeword& e, int c) { return e.character < c; });
    return it != table.end() && it->character == character ? it->codeword : -1;
}

constexpr int kMaxFirstCodeword = 658;     // A after its frame-check bit is removed
constexpr int kMaxLastCodeword = 635;      // J after its orientation bit is removed
constexpr unsigned long long kMaxRoutingValue = 101000100000ULL;  // 1000100001 + 99999999999
constexpr int kValueBits = 102;
constexpr int kValueBytes = 13;

} // namespace

const IntelligentMailBarBits* IntelligentMailBarcode::BarTable() { return kBarTable; }

int IntelligentMailBarcode::CodewordOf(int character)
{
    if (character < 0 || character > kCharacterMask)
        return -1;
    // The order of the two lookups does not affect the result: a character has either five or two
    // bits set and cannot be in both tables.
    const int codeword = Find(kFiveOf13, character);
    return codeword >= 0 ? codeword : Find(kTwoOf13, character);
}

int IntelligentMailBarcode::FrameCheck(const uint8_t* bytes)
{
    constexpr int kGenerator = 0x0F35;
    int fcs = 0x07FF;
    auto feed = [&fcs](int data, int bits) {
        for (int bit = 0; bit < bits; ++bit) {
            // Bit 10 of the register and the data decides the step. The generator's bit 11 and any
            // data bits shifted above bit 10 have no effect, because the register is cut to 11
            // bits and the test looks at bit 10 alone.
            fcs = ((fcs ^ data) & 0x400) ? (fcs << 1) ^ kGenerator : fcs << 1;
            fcs &= 0x7FF;
            data <<= 1;
        }
    };
    // 102 bits in 13 bytes: only the low six bits of the first byte belong to the value.
    feed(bytes[0] << 5, 6);
    // Shifting by 3 brings a byte's top bit to bit 10, where the feed tests it; the first byte
    // needs 5 because it starts at its bit 5.
    for (int i = 1; i < kValueBytes; ++i)
        feed(bytes[i] << 3, 8);
    return fcs;
}

int IntelligentMailBarcode::Decode(const char* bars)
{
    confidence = 0;
    if (!bars || std::strlen(bars) != static_cast<size_t>(kBarCount))
        return 0;
    ClearResult();

    int characters[kCharacterCount] = {};
    for (int i = 0; i < kBarCount; ++i) {
        const IntelligentMailBarBits& entry = kBarTable[i];
        // 'F' sets both of the bar's bits; a letter other than 'D', 'A' or 'F' sets neither.
        if (bars[i] == 'D' || bars[i] == 'F')
            characters[entry.descenderCharacter] |= 1 << entry.descenderBit;
        if (bars[i] == 'A' || bars[i] == 'F')
            characters[entry.ascenderCharacter] |= 1 << entry.ascenderBit;
    }

    int codewords[kCharacterCount];
    int frameCheck = 0;
    for (int i = 0; i < kCharacterCount; ++i) {
        int codeword = CodewordOf(characters[i]);
        if (codeword < 0) {
            // A character with 8 or 11 bits set is the complement of a table character, and the
            // inversion carries one frame check bit. For example 0x1FE0 flips to 0x001F, codeword
            // 0, and sets bit i. Other bit counts fail both lookups and end the read.
            codeword = CodewordOf(characters[i] ^ kCharacterMask);
            if (codeword < 0)
                return 0;
            frameCheck |= 1 << i;
        }
        codewords[i] = codeword;
    }
    // The first codeword carries frame check bit 10 as an added 659: 700 becomes 41 with the bit
    // set. 1317 still reduces to 658, while 1318 leaves 659 and is rejected.
    if (codewords[0] > kMaxFirstCodeword) {
        codewords[0] -= kMaxFirstCodeword + 1;
        frameCheck |= 1 << 10;
        if (codewords[0] > kMaxFirstCodeword)
            return 0;
    }
    if (codewords[9] & 1)  // read upside down
        return 0;
    // The last codeword is even when upright, so halving loses nothing: 34 gives 17. The limit 635
    // keeps it below its multiplier 636.
    codewords[9] /= 2;
    if (codewords[9] > kMaxLastCodeword)
        return 0;

    BigNumber value(104);
    if (value.WordCount() == 0)
        return 0;
    // The codewords are digits of a mixed-radix number, first one most significant. With the
    // ranges checked above, the largest result, 659 x 1365^8 x 636 - 1, stays just below 2^102 and
    // so fits kValueBits.
    value.MultiplyAdd(1, static_cast<uint32_t>(codewords[0]));
    for (int i = 1; i < 9; ++i)
        value.MultiplyAdd(1365, static_cast<uint32_t>(codewords[i]));
    value.MultiplyAdd(636, static_cast<uint32_t>(codewords[9]));

    uint8_t bytes[kValueBytes];
    // The bytes must be taken before the Divide calls below, which consume the value. FrameCheck
    // needs them most significant first.
    value.ToBytes(kValueBits, bytes, true);
    // Compares the sequence computed from the value with the eleven bits gathered from the
    // characters. A mismatch returns 0 like the earlier failures but sets confidence to 30.
    if (FrameCheck(bytes) != frameCheck) {
        confidence = 30;
        return 0;
    }

    char tracking[21] = {};
    // Divide returns the remainder, so the digits come out last first. The second digit has base 5
    // and lies in 0..4: if 47 is left at that point, tracking[1] is '2', tracking[0] is '9' and
    // the routing value is 0.
    for (int d = 19; d >= 2; --d)
        tracking[d] = static_cast<char>('0' + value.Divide(10));
    tracking[1] = static_cast<char>('0' + value.Divide(5));
    tracking[0] = static_cast<char>('0' + value.Divide(10));

    uint8_t low[8];
    // After division by 5 x 10^19 less than 1.02 x 10^11 remains, so 64 bits hold it all. It can
    // still exceed kMaxRoutingValue, hence the test below. This time the least significant byte
    // comes first.
    value.ToBytes(64, low, false);
    unsigned long long routing = 0;
    for (int b = 7; b >= 0; --b)
        routing = (routing << 8) | low[b];
    if (routing > kMaxRoutingValue)
        return 0;

    std::string out = tracking;
    char buffer[16];
    // Each routing length has its own value range, so the offset tells the length and the padding
    // restores leading zeros: 8 gives "00007", 100001 gives "000000000", and 0 means no routing
    // code.
    if (routing >= 1 && routing <= 100000ULL)
        std::snprintf(buffer, sizeof(buffer), "%05llu", routing - 1);
    else if (routing > 100000ULL && routing <= 1000100000ULL)
        std::snprintf(buffer, sizeof(buffer), "%09llu", routing - 100001);
    else if (routing > 1000100000ULL)
        std::snprintf(buffer, sizeof(buffer), "%011llu", routing - 1000100001ULL);
    else
        buffer[0] = 0;
    out += buffer;

    if (outputOptions.appendCheckCharacters) {
        // Eleven bits need at most three hex digits; 81 is written as "051".
        std::snprintf(buffer, sizeof(buffer), "%03X", frameCheck);
        out += buffer;
        checkCharacterCount = 3;
    }
    SetText(out.data(), static_cast<int>(out.size()));
    checkVerified = 1;
    confidence = 100;
    return 100;
}

int IntelligentMailBarcode::DecodeWithAlternatives(char* first, char* second)
{
    // Both arguments are complete bar strings here, not widths with per-element codes. The second
    // is tried only if the first gives no result.
    const int result = Decode(first);
    return result ? result : Decode(second);
}

int IntelligentMailBarcode::SelfTest()
{
    constexpr uint8_t kBytes[kValueBytes] = {0, 0, 0, 0, 0, 0x11, 0x22, 0x10, 0x3B, 0x5C, 0x20, 0x04, 0xB1};
    // These are codewords as they stand after Decode's adjustments: the first without its added
    // 659, the last already halved.
    constexpr uint32_t kCodewords[kCharacterCount] = {0, 0, 0, 0, 559, 202, 508, 451, 124, 17};

    BigNumber fromBytes(104);
    BigNumber fromCodewords(104);
    if (fromBytes.WordCount() == 0 || fromCodewords.WordCount() == 0)
        return 0;
    for (uint8_t byte : kBytes)
        fromBytes.MultiplyAdd(256, byte);
    fromCodewords.MultiplyAdd(1, kCodewords[0]);
    for (int i = 1; i < 9; ++i)
        fromCodewords.MultiplyAdd(1365, kCodewords[i]);
    fromCodewords.MultiplyAdd(636, kCodewords[9]);

    uint8_t bytes[kValueBytes];
    fromCodewords.ToBytes(kValueBits, bytes, true);
    // Three independent checks: the value built from bytes in base 256, the frame check of those
    // bytes, and the codeword arithmetic, which must reproduce the same 13 bytes. The expected hex
    // text has no leading zeros.
    const bool hexHolds = fromBytes.ToHex() == "1122103B5C2004B1";
    const bool crcHolds = FrameCheck(kBytes) == 81;
    const bool codewordsHold = std::memcmp(bytes, kBytes, sizeof(bytes)) == 0;
    return hexHolds && crcHolds && codewordsHold ? 1 : 0;
}
