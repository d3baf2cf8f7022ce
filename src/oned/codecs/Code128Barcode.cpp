// Code 128 decoder (and its encoder side): guard and stop handling, symbol lookup, the
// one-symbol restore through the modulo-103 check, and the code-set state machine.
#include "oned/codecs/Code128Barcode.h"

#include <array>
#include <cstring>
#include <string>

#include "core/util/StatusCodes.h"
#include "oned/codecs/PatternTree.h"

namespace {

// Converts element widths to text and text to element widths through tables indexed by symbol
// value. Both decode entries demand an exact start, let FindStop locate the end, and pass the
// symbol count, check symbol included, to DecodeSymbols. That method works in a fixed order: look
// up the values, restore at most one unreadable symbol, test the check sum, and only then
// interpret the values as text. Encode goes the other way, choosing code sets first and adding
// start, check and stop at the end. Failed decodes leave through Fail, which clears the previous
// result.
constexpr const char* kPatterns[Code128Barcode::kSymbolCount] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131",
};
constexpr const char* kStartPatterns[3] = {"211412", "211214", "211232"};
constexpr char kStop[] = "2331112";
// Rows are the values 96 to 102 and columns the sets A, B and C.
constexpr const char* kSpecialTexts[7][3] = {
    {"FN3", "FN3", "96"}, {"FN2", "FN2", "97"}, {"SHF", "SHF", "98"}, {"CDC", "CDC", "99"},
    {"CDB", "FN4", "CDB"}, {"FN4", "CDA", "CDA"}, {"FN1", "FN1", "FN1"},
};

// At most three characters are copied into a zeroed array of four, so the text stays terminated.
constexpr void CopyText(char (&out)[4], const char* in)
{
    for (int i = 0; i < 3 && in[i]; ++i)
        out[i] = in[i];
}

constexpr std::array<Code128Row, Code128Barcode::kSymbolCount> BuildTable()
{
    std::array<Code128Row, Code128Barcode::kSymbolCount> table{};
    for (int v = 0; v < Code128Barcode::kSymbolCount; ++v) {
        Code128Row& row = table[v];
        int modules = 0;
        for (int i = 0; i < 6; ++i) {
            row.pattern[i] = kPatterns[v][i];
            modules += kPatterns[v][i] - '0';
        }
        // The table is built during compilation, so reaching this throw stops the build and a
        // mistyped pattern with the wrong width sum cannot get into the program.
        if (modules != 11)
            throw "every Code 128 symbol is 11 modules wide";
        row.value = v;
        if (v < 96) {
            // Set A: space .. '_' for 0-63, NUL for 64 (left empty), controls 1-31 for 65-95.
            if (v < 64)
                row.textA[0] = static_cast<char>(32 + v);
            else if (v > 64)
                row.textA[0] = static_cast<char>(v - 64);
            // Below 64 the two sets agree, so value 33 is 'A' in both; from 64 on they differ, and
            // value 65 is control character 1 in set A but 'a' in set B.
            row.textB[0] = static_cast<char>(32 + v);
        } else {
            CopyText(row.textA, kSpecialTexts[v - 96][0]);
            CopyText(row.textB, kSpecialTexts[v - 96][1]);
        }
        // Values below 100 are digit pairs in set C, with a leading zero where needed: 7 becomes
        // "07".
        if (v < 100) {
            row.textC[0] = static_cast<char>('0' + v / 10);
            row.textC[1] = static_cast<char>('0' + v % 10);
        } else {
            CopyText(row.textC, kSpecialTexts[v - 96][2]);
        }
    }
    return table;
}

constexpr auto kTable = BuildTable();
constexpr auto kTree = patterntree::Build<patterntree::Capacity(Code128Barcode::kSymbolCount, 6, 4)>(kTable, 6, 4);

// Multiplicative inverses modulo 103 (entry 0 is unused: 0 has none).
constexpr std::array<int, 103> BuildInverses()
{
    // Since 103 is prime, each k from 1 to 102 has exactly one inverse. For k = 2 it is 52,
    // because 104 % 103 is 1.
    std::array<int, 103> inv{};
    for (int k = 1; k < 103; ++k)
        for (int x = 1; x < 103; ++x)
            if (k * x % 103 == 1)
                inv[k] = x;
    return inv;
}
constexpr auto kInverse = BuildInverses();

constexpr int kFnc1 = 102;

bool DigitsMatch(const char* widths, int total, int pos, const char* pattern, int len)
{
    if (pos < 0 || pos + len > total)
        return false;
    return std::memcmp(widths + pos, pattern, static_cast<size_t>(len)) == 0;
}

} // namespace

Code128Barcode::Code128Barcode() : textLength(0) {}

const Code128Row* Code128Barcode::CharacterTable() { return kTable.data(); }

int Code128Barcode::Fail()
{
    ClearResult();
    textLength = 0;
    return 0;
}

// The start patterns are listed in the order A, B, C, so the index can be added to kStartA. At
// least six widths must be present, which the callers ensure through their length test.
int Code128Barcode::StartValue(const char* widths)
{
    for (int s = 0; s < 3; ++s)
        if (std::memcmp(widths, kStartPatterns[s], 6) == 0)
            return kStartA + s;
    return -1;
}

// The start takes 6 elements and the stop 7, so a whole symbol string has 6n + 13 elements, where
// n includes the check symbol. Strict mode, used with alternatives, gives up where the plain
// decoder may still fall back to a partly compared stop.
int Code128Barcode::FindStop(const char* widths, int length, bool strict, int* count)
{
    int n = (length - 13) / 6;
    if (!DigitsMatch(widths, length, length - 7, kStop, 7)) {
        // Junk after the stop: walk the expected stop back one symbol at a time while the
        // junk reads as space symbols.
        int rem = (length - 13) - 6 * n;
        // e is the end of the symbol string if it had n symbols, and rem is the number of elements
        // behind it. Both move by 6 whenever n drops by 1.
        int e = 6 * n + 13;
        bool found = false;
        while (n > 0) {
            // The stop ends with a bar, so element e is a space and a junk symbol can begin only
            // at e + 1. The five digits are the beginning of the space symbol; its last element is
            // not compared.
            if (rem > 5 && !DigitsMatch(widths, length, e + 1, "21222", 5)) {
                if (strict)
                    return 0;
                break;
            }
            if (DigitsMatch(widths, length, e - 7, kStop, 7)) {
                confidence = 70;
                // Cutting the length to the end of the stop that was found makes the divisibility
                // test at the end hold for the shortened string.
                length = e;
                n = (length - 13) / 6;
                found = true;
                break;
            }
            --n;
            rem += 6;
            e -= 6;
        }
        if (!found) {
            // A stop whose last bar was lost is accepted only by the plain decoder.
            if (strict || !DigitsMatch(widths, length, length - 7, kStop, 6))
                return 0;
            // The walk above has counted n down, so it must be derived from the full length again.
            n = (length - 13) / 6;
        }
    }
    // A remainder would mean that the symbols do not start at multiples of six, so the lookups
    // would read across their borders.
    if (6 * n != length - 13)
        return 0;
    *count = n;
    return 1;
}

int Code128Barcode::Decode(const char* widths)
{
    // Confidence must be set before FindStop runs, because that may lower it to 70, and
    // DecodeSymbols carries the value into the result.
    confidence = 100;
    const int length = widths ? static_cast<int>(std::strlen(widths)) : 0;
    // The shortest accepted string has 25 elements: start, one data symbol, check symbol and stop.
    if (length <= 24)
        return Fail();
    const int start = StartValue(widths);
    int n = 0;
    if (start < 0 || !FindStop(widths, length, false, &n))
        return Fail();
    return DecodeSymbols(widths + 6, nullptr, n, start);
}

int Code128Barcode::DecodeWithAlternatives(char* widths, char* alternatives)
{
    confidence = 100;
    if (!widths || !alternatives)
        return Fail();
    const int length = static_cast<int>(std::strlen(widths));
    // Both strings are read at the same offsets, so their lengths must agree.
    if (length != static_cast<int>(std::strlen(alternatives)) || length <= 24)
        return Fail();
    const int start = StartValue(widths);
    int n = 0;
    if (start < 0 || !FindStop(widths, length, true, &n))
        return Fail();
    return DecodeSymbols(widths + 6, alternatives + 6, n, start);
}

// Expects data to point behind the start symbol and to hold 6 * n elements, the last six being the
// check symbol.
int Code128Barcode::DecodeSymbols(const char* data, const char* alternatives, int n, int startValue)
{
    enum CodeSet { SetA, SetB, SetC };
    CodeSet set;
    switch (startValue) {
    case kStartA: set = SetA; break;
    case kStartB: set = SetB; break;
    case kStartC: set = SetC; break;
    default: return Fail();
    }
    if (n < 2)
        return Fail();

    std::string values(static_cast<size_t>(n), 0);
    int unreadable = -1;
    for (int i = 0; i < n; ++i) {
        int16_t value = -1;
        int found;
        if (alternatives)
            found = LookupPatternWithAlternatives(const_cast<char*>(data + 6 * i), kTree.data(), 6,
                                                  const_cast<char*>(alternatives + 6 * i), &value);
        else
            found = LookupPattern(data + 6 * i, kTree.data(), 6, &value);
        // The first unreadable symbol is only noted, with 0 as a placeholder value. One unknown
        // can be solved from the check sum, but two cannot.
        if (found <= 0) {
            confidence = 0;
            if (unreadable >= 0)
                return Fail(); // a second unreadable symbol
            unreadable = i;
            value = 0;
        }
        values[static_cast<size_t>(i)] = static_cast<char>(value);
    }
    auto valueAt = [&](int i) { return static_cast<int>(static_cast<unsigned char>(values[static_cast<size_t>(i)])); };
    const int check = valueAt(n - 1);

    bool restored = false;
    if (unreadable >= 0) {
        // The check symbol itself cannot be restored; nor can a symbol whose weight is 0
        // modulo 103, since it does not enter the check.
        const int weight = (unreadable + 1) % 103;
        if (unreadable == n - 1 || weight == 0)
            return Fail();
        // Sums the readable symbols with the same weights as the full check below, leaving out the
        // unknown one.
        int sum = startValue;
        for (int i = 0; i < n - 1; ++i)
            if (i != unreadable)
                sum = (sum + (i + 1) % 103 * valueAt(i)) % 103;
        // Solves sum + weight * value = check modulo 103. With sum 10, check 50 and weight 2, r is
        // -40 and value is 143 * 52 % 103 = 20; indeed 10 + 2 * 20 is 50. A negative r does no
        // harm, since 103 - r is then just larger before the final reduction.
        const int r = (sum - check) % 103;
        const int value = r == 0 ? 0 : ((103 - r) * kInverse[weight]) % 103;
        values[static_cast<size_t>(unreadable)] = static_cast<char>(value);
        confidence = 50;
        restored = true;
    }

    // The check is mandatory: a symbol string that fails it is no read.
    int sum = startValue;
    // The start value enters once and the data symbols count 1, 2, 3 and so on from the left.
    // Reducing the weight first keeps the products small in long symbols.
    for (int i = 0; i < n - 1; ++i)
        sum = (sum + (i + 1) % 103 * valueAt(i)) % 103;
    if (sum != check)
        return Fail();

    std::string out;
    bool shifted = false;
    int fnc4 = 0; // 0 none, 1 next character extended, 2 extended latch, 3 one character not extended
    // Adds one ordinary character and settles the pending FNC4 and SHIFT states. shiftBack is the
    // set to return to, and it is used only when a SHIFT brought the decoder here.
    auto appendCharacter = [&](const char* setText, CodeSet shiftBack) {
        unsigned char byte = static_cast<unsigned char>(setText[0]);
        // Flipping the top bit moves a character into the upper half: 'A' (0x41) becomes 0xC1.
        if (fnc4 == 1 || fnc4 == 2)
            byte ^= 0x80;
        // In state 3 a single FNC4 exempted one character from the latch, so the latch resumes at
        // 2; in state 1 the extension covered just this character.
        if (fnc4 == 3)
            fnc4 = 2;
        else if (fnc4 == 1)
            fnc4 = 0;
        out.push_back(static_cast<char>(byte));
        if (shifted) {
            set = shiftBack;
            shifted = false;
        }
    };
    auto onFnc4 = [&]() {
        // Two FNC4 in a row latch extended characters on, two more latch them off again;
        // after the latch-off the counter starts afresh so a single FNC4 still counts.
        fnc4 = fnc4 == 3 ? 0 : fnc4 + 1;
    };
    // The last value is the check symbol and is not interpreted as data.
    for (int i = 0; i < n - 1; ++i) {
        const int v = valueAt(i);
        const Code128Row& row = kTable[static_cast<size_t>(v)];
        // Handled ahead of the switch because FNC1 means the same in each set. It leaves a pending
        // SHIFT or FNC4 waiting for the next character. In the first two positions it is marked by
        // 0x02, further on by the group separator 0x1D.
        if (v == kFnc1) {
            out.push_back(i < 2 ? '\x02' : '\x1d');
            continue;
        }
        switch (set) {
        case SetC:
            // In set C only 100 and 101 change the set; the values up to 99 are digit pairs.
            if (v == 100)
                set = SetB;
            else if (v == 101)
                set = SetA;
            else
                out.append(row.textC, 2);
            break;
        case SetA:
            if (v == 98) {
                shifted = true;
                set = SetB;
            } else if (v == 99) {
                set = SetC;
            } else if (v == 100) {
                set = SetB;
            } else if (v == 101) {
                // FNC4 is 101 in set A but 100 in set B, because in each set the other number
                // selects the opposite set.
                onFnc4();
            } else if (v == 96 || v == 97) {
                // FNC3 and FNC2 appear in the text as three-letter names and use up neither a
                // SHIFT nor an FNC4.
                out.append(row.textA);
            } else {
                // A SHIFT can lead into set A only from set B, so B is the set to go back to.
                appendCharacter(row.textA, SetB);
            }
            break;
        case SetB:
            if (v == 98) {
                shifted = true;
                set = SetA;
            } else if (v == 99) {
                set = SetC;
            } else if (v == 100) {
                onFnc4();
            } else if (v == 101) {
                set = SetA;
            } else if (v == 96 || v == 97) {
                out.append(row.textB);
            } else {
                appendCharacter(row.textB, SetA);
            }
            break;
        }
    }

    checkCharacterCount = 0;
    if (outputOptions.appendCheckCharacters) {
        const Code128Row& row = kTable[static_cast<size_t>(check)];
        // The check value has no text of its own, so it is shown as the set in force at the end of
        // the data would read it.
        const char* checkText = set == SetB ? row.textB : set == SetC ? row.textC : row.textA;
        out.append(checkText);
        checkCharacterCount = static_cast<int32_t>(std::strlen(checkText));
    }

    const int resultConfidence = restored ? 50 : confidence;
    const int appended = checkCharacterCount;
    if (!SetText(out.data(), static_cast<int>(out.size())))
        return Fail();
    // The length is kept separately because set A can put NUL bytes into the text, where a search
    // for the terminator would stop too early.
    textLength = static_cast<int32_t>(out.size());
    checkCharacterCount = appended;
    // A restored symbol satisfies the check by construction, so the check proves nothing.
    checkVerified = restored ? 0 : 1;
    confidence = resultConfidence;
    return confidence;
}

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool FitsSetA(unsigned char c) { return c < 96; }
bool FitsSetB(unsigned char c) { return c >= 32 && c < 128; }
// Control characters follow the printable ones in set A: TAB (9) gives 73, while 'A' (65) gives
// 33.
int ValueInSetA(unsigned char c) { return c < 32 ? c + 64 : c - 32; }
int ValueInSetB(unsigned char c) { return c - 32; }

} // namespace

// Chooses the sets greedily from left to right: set C for digit runs, otherwise A or B, with a
// SHIFT for a single outsider and a switch for several. The values are collected without the start
// symbol, and the widths are written once the check is known.
TextString Code128Barcode::Encode(TextString text)
{
    const int n = text.Length();
    auto byteAt = [&](int i) { return static_cast<unsigned char>(text.CharAt(i)); };
    auto digitRun = [&](int i) {
        int run = 0;
        while (i + run < n && IsDigit(byteAt(i + run)))
            ++run;
        return run;
    };
    // Characters from 128 on travel as FNC4 plus the character less 128.
    auto baseOf = [&](int i) { return static_cast<unsigned char>(byteAt(i) & 0x7f); };
    auto needsA = [&](int i) { return baseOf(i) < 32; };
    // Characters 91 to 95 exist in both sets, but here they speak for set B. This affects only the
    // choice of the first set; pushCharacter tests the real ranges.
    auto needsB = [&](int i) { return baseOf(i) > 90; };

    enum { SetA, SetB, SetC } set;
    int startValue;
    const int leadingDigits = digitRun(0);
    // Set C packs two digits into a symbol. A lead of exactly three would leave one over at once,
    // so it starts in A or B instead.
    if (leadingDigits == 2 || leadingDigits >= 4) {
        set = SetC;
        startValue = kStartC;
    } else {
        set = SetB;
        startValue = kStartB;
        // The first character that settles the matter decides: a control character before any one
        // above 90 selects set A, and otherwise B stays.
        for (int i = 0; i < n; ++i) {
            if (needsA(i)) {
                set = SetA;
                startValue = kStartA;
                break;
            }
            if (needsB(i))
                break;
        }
    }

    std::string values;
    auto push = [&](int v) { values.push_back(static_cast<char>(v)); };
    auto pushCharacter = [&](int i) {
        const unsigned char c = baseOf(i);
        // FNC4 is sent in the current set, before a possible SHIFT or switch. The decoder keeps it
        // pending across those until the next ordinary character.
        if (byteAt(i) >= 128)
            push(set == SetA ? 101 : 100);
        const bool fits = set == SetA ? FitsSetA(c) : FitsSetB(c);
        if (fits) {
            push(set == SetA ? ValueInSetA(c) : ValueInSetB(c));
            return;
        }
        // When the next character would not fit the current set either, a lasting switch saves
        // repeating the SHIFT.
        const bool nextNeedsOther = i + 1 < n &&
            (set == SetA ? !FitsSetA(baseOf(i + 1)) : !FitsSetB(baseOf(i + 1)));
        if (!nextNeedsOther) {
            push(98); // SHIFT for one character of the other set
            push(set == SetA ? ValueInSetB(c) : ValueInSetA(c));
            return;
        }
        push(set == SetA ? 100 : 101);
        set = set == SetA ? SetB : SetA;
        push(set == SetA ? ValueInSetA(c) : ValueInSetB(c));
    };

    for (int i = 0; i < n;) {
        if (set == SetC) {
            if (digitRun(i) >= 2) {
                push((byteAt(i) - '0') * 10 + (byteAt(i + 1) - '0'));
                i += 2;
                continue;
            }
            const bool toA = needsA(i);
            // Nothing is consumed here; the same character is handled in the next round under the
            // new set.
            push(toA ? 101 : 100);
            set = toA ? SetA : SetB;
            continue;
        }
        const int run = digitRun(i);
        if (run >= 4) {
            // Sending one digit of an odd run in the current set leaves full pairs for set C: in
            // "A12345" the 1 stays in set B, followed by 99, 23 and 45.
            if (run % 2 == 1)
                pushCharacter(i++);
            push(99);
            set = SetC;
            continue;
        }
        pushCharacter(i++);
    }

    int check = startValue;
    // Uses the same weights as DecodeSymbols, so the position starts at 1 for the first value
    // behind the start symbol.
    for (size_t p = 0; p < values.size(); ++p)
        check = (check + static_cast<int>((p + 1) % 103) * values[p]) % 103;
    TextString out(kStartPatterns[startValue - kStartA]);
    for (char v : values)
        out.Append(kPatterns[static_cast<int>(v)]);
    out.Append(kPatterns[check]);
    out.Append(kStop);
    return out;
}

int Code128Barcode::ValidateText(TextString text, int* characterCount)
{
    *characterCount = text.Length();
    for (int i = 0; i < text.Length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.CharAt(i));
        bool known = IsDigit(c);
        for (int v = 0; v < kSymbolCount && !known; ++v) {
            const unsigned char a = static_cast<unsigned char>(kTable[v].textA[0]);
            const unsigned char b = static_cast<unsigned char>(kTable[v].textB[0]);
            // Bytes with 128 added are accepted as well, because Encode can send them as FNC4 and
            // the base character.
            known = c == a || c == b || c == a + 128 || c == b + 128;
        }
        if (!known)
            return ErrorInvalidCharacter;
    }
    return 0;
}
