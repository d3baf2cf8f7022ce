// Base codec: defaults of the virtual operations, the guard check, the pattern-tree lookups
// and the full-ASCII / UPC-E expansions shared by the 1D codecs.
#include "oned/codecs/Barcodes.h"

#include <cstring>

namespace {

// True when the len digits of pattern equal widths[pos .. pos + len) inside a string of
// length total; a window that leaves the string is a mismatch, never a read past its end.
bool DigitsMatch(const char* widths, int total, int pos, const char* pattern, int len)
{
    if (len < 0 || pos < 0 || pos + len > total)
        return false;
    return std::memcmp(widths + pos, pattern, static_cast<size_t>(len)) == 0;
}

// Counts characters up to limit without needing a terminating zero inside that range. A result
// equal to limit means that no zero was met, so the string may be longer.
int BoundedLength(const char* s, int limit)
{
    int n = 0;
    while (n < limit && s[n] != 0)
        ++n;
    return n;
}

} // namespace

// The output options are set to their defaults only here. ClearResult leaves them alone, so what a
// caller sets survives from one decode to the next.
Barcodes::Barcodes() : checkVerified(0), text{}, confidence(0), checkCharacterCount(0)
{
    outputOptions.Reset();
}

Barcodes::~Barcodes() = default;

int Barcodes::ReservedPredicate() { return 0; }
int Barcodes::Decode(const char*) { return 0; }
int Barcodes::DecodeWithAlternatives(char*, char*) { return 0; }
int Barcodes::IsCheckVerified() { return checkVerified; }
int Barcodes::CheckCharacterCount() { return 0; }
int Barcodes::IsCheckMandatory() { return 1; }
int Barcodes::TypeCode() { return 0; }
int Barcodes::Confidence() { return confidence; }
const char* Barcodes::Name() { return ""; }
char* Barcodes::Text() { return text; }
// The count includes the terminating zero: "AB" gives 3 and an empty text gives 1. It stops at the
// first NUL, so a text with a NUL inside is measured only up to that byte.
int Barcodes::TextLength() { return BoundedLength(text, kTextCapacity - 1) + 1; }
int Barcodes::WidthClassCount() { return 0; }
TextString Barcodes::CharacterPattern(int) { return TextString(); }
TextString Barcodes::ParityPattern(int, int, int) { return TextString(); }
TextString Barcodes::Encode(TextString) { return TextString(); }
TextString Barcodes::StartPattern() { return TextString(); }
TextString Barcodes::CentrePattern() { return TextString(); }
TextString Barcodes::StopPattern() { return TextString(); }
// The three lengths follow from the virtual patterns, so a codec that overrides a pattern gets the
// matching length without a second override.
int Barcodes::StartPatternLength() { return StartPattern().Length(); }
int Barcodes::CentrePatternLength() { return CentrePattern().Length(); }
int Barcodes::StopPatternLength() { return StopPattern().Length(); }
// The compare length may be smaller than the pattern length. With a start of 6 elements and a
// compare length of 5, the sixth element may have any width but still counts in the length
// arithmetic of MatchGuards.
int Barcodes::StartCompareLength(int) { return StartPatternLength(); }
int Barcodes::CentreCompareLength() { return CentrePatternLength(); }
int Barcodes::StopCompareLength(int) { return StopPatternLength(); }
int Barcodes::AllowsGuardSearch() { return 0; }
int Barcodes::CharacterIndex(int) { return 0; }
int Barcodes::TableSize() { return 0; }
int Barcodes::ReservedValue() { return 0; }
int Barcodes::ValidateText(TextString, int*) { return 0; }
int Barcodes::BeginCheckSum(int) { return 0; }
int Barcodes::AddToCheckSum(int, int) { return 0; }
int Barcodes::EanCheckDigit(TextString, int, int) { return 0; }
int Barcodes::FinishCheckSum(int accumulator) { return accumulator; }
int Barcodes::CheckCharacterText(int) { return 0; }
int Barcodes::MinimumLength() { return 0; }
// MatchGuards divides by this number, so a codec must return at least 1; zero or less makes the
// guard check fail.
int Barcodes::ElementsPerCharacter() { return 1; }
int Barcodes::CharacterCompareLength() { return 1; }

void Barcodes::ClearResult()
{
    std::memset(text, 0, sizeof(text));
    checkVerified = 0;
    checkCharacterCount = 0;
    confidence = 0;
}

// At most 999 bytes fit, since one of the 1000 is kept for the terminator. The length is given
// explicitly, so NUL bytes inside the text are copied like others.
int Barcodes::SetText(const char* bytes, int length)
{
    if (length < 0 || length >= kTextCapacity)
        return 0;
    if (length > 0)
        std::memcpy(text, bytes, static_cast<size_t>(length));
    // Zeroing the whole tail terminates the text and also removes what a longer earlier result
    // left behind.
    std::memset(text + length, 0, static_cast<size_t>(kTextCapacity - length));
    return 1;
}

// Returns the number of characters between the guards, or 0 on failure, by solving length = start
// + centre + stop + k * n. With guards of 6 and 5 elements and four elements per character, 19
// widths hold (19 - 11) / 4 = 2 characters. dataStart receives the position of the start guard,
// not of the first character, so callers must skip the guard themselves.
int Barcodes::MatchGuards(const char* widths, const char** dataStart)
{
    confidence = 100;
    if (dataStart)
        *dataStart = widths;
    // Confidence was set to 100 in advance, so each failing exit has to take it back. dataStart
    // may already be filled in by then; only a nonzero return makes it meaningful.
    auto fail = [this]() {
        confidence = 0;
        return 0;
    };
    if (!widths)
        return fail();
    int total = static_cast<int>(std::strlen(widths));
    const TextString startPattern = StartPattern();
    const TextString centrePattern = CentrePattern();
    const TextString stopPattern = StopPattern();
    const int s = StartPatternLength();
    const int c = CentrePatternLength();
    const int e = StopPatternLength();
    const int k = ElementsPerCharacter();
    if (total < MinimumLength() || k <= 0)
        return fail();
    int length = total;
    // The division drops a remainder. It is caught later, either by the exact length test at the
    // end or by the stop search, which treats it as junk.
    int n = (length - s - c - e) / k;
    if (n <= 0)
        return fail();

    int start = 0;
    const int startCompare = StartCompareLength(s);
    if (!DigitsMatch(widths, total, 0, startPattern.CStr(), startCompare)) {
        if (!AllowsGuardSearch() || !DigitsMatch(widths, total, 2, startPattern.CStr(), startCompare))
            return fail();
        // A stray bar and space in front of the start guard.
        start = 2;
        // The length shrinks by as much as the start moves, so start + length still equals total
        // and the stop can still be looked for at the end of the string. The character count must
        // be worked out again from the shorter length.
        length -= 2;
        confidence = 70;
        n = (length - s - c - e) / k;
        if (n <= 0)
            return fail();
    }
    if (dataStart)
        *dataStart = widths + start;

    if (c > 0) {
        // Half of the data elements lie before the centre guard. For EAN-13 with 59 elements and
        // guards of 3, 5 and 3, the data take 48, so the centre is expected at 3 + 24 = 27.
        int centre = start + s + (length - s - c - e) / 2;
        if (!DigitsMatch(widths, total, centre, centrePattern.CStr(), c))
            return fail();
    }

    if (e > 0) {
        const int t = StopCompareLength(e);
        if (!DigitsMatch(widths, total, total - t, stopPattern.CStr(), t)) {
            if (!AllowsGuardSearch())
                return fail();
            // Tolerant stop search: walk the stop back one character at a time over junk
            // that reads as space characters.
            const int expected = k * n + s + c + e;
            // p is where the stop would begin if the symbol had n characters, and excess is the
            // number of elements left over behind that stop. At first excess is below k, because
            // it is just the remainder of the division.
            int p = start + expected - t;
            int excess = length - expected;
            const int m = CharacterCompareLength();
            const TextString space = CharacterPattern(' ');
            while (true) {
                // Once a full character lies behind the candidate stop, its last m elements must
                // read as a space. A codec without a space pattern fails here, so for it the
                // search cannot go past the first candidate.
                if (excess >= k) {
                    if (space.Length() < m || !DigitsMatch(widths, total, p + t + k - m, space.CStr(), m))
                        return fail();
                }
                if (DigitsMatch(widths, total, p, stopPattern.CStr(), t)) {
                    confidence = 70;
                    return n;
                }
                if (--n <= 0)
                    return fail();
                // One character moves from the data to the junk. Excess and p must change together
                // with n, or the next junk test would look at the wrong elements.
                excess += k;
                p -= k;
            }
        }
    }

    // A stop at the very end is not enough; the data must also divide evenly. With 11 guard
    // elements and k = 4, 21 widths give n = 2, but 2 * 4 + 11 is 19, so the string is refused.
    if (length == k * n + s + c + e)
        return n;
    return fail();
}

// Walks the tree one element at a time. A nonzero entry is the offset of the next node, and after
// the last element it is the value plus 1, because 0 is reserved for a missing branch. On failure
// the caller's value stays unchanged.
int Barcodes::LookupPattern(const char* widths, const uint16_t* tree, int count, int16_t* value)
{
    // An empty pattern counts as found but yields -1, so a caller that uses the value as a table
    // index must ask for at least one element.
    if (count <= 0) {
        *value = -1;
        return 100;
    }
    const char maxDigit = static_cast<char>('0' + WidthClassCount());
    unsigned node = 0;
    for (int i = 0; i < count; ++i) {
        const char digit = widths[i];
        // This range test keeps the index inside the node's row. It also stops at the terminating
        // zero of a string shorter than count.
        if (digit < '1' || digit > maxDigit)
            return 0;
        const uint16_t entry = tree[node + static_cast<unsigned>(digit - '1')];
        if (entry == 0)
            return 0;
        node = entry;
    }
    *value = static_cast<int16_t>(node - 1);
    return 100;
}

// Depth-first search with backtracking: each element is tried as read first, then with its one
// alternative. Code 1 allows one step narrower and code 3 one step wider; 2 and 4 mark those
// changes as made. The result is the first match in this order, which need not be the one with the
// fewest changes.
int Barcodes::LookupPatternWithAlternatives(char* widths, const uint16_t* tree, int count,
                                            char* alternatives, int16_t* value)
{
    *value = 0;
    if (count <= 0) {
        *value = -1;
        return 100;
    }
    if (count > kMaxLookupElements)
        return 0;

    // The search runs on private copies, so the caller's strings stay as they were.
    char digit[kMaxLookupElements];
    char code[kMaxLookupElements];
    unsigned node[kMaxLookupElements];
    bool alternativesEnded = false;
    for (int i = 0; i < count; ++i) {
        if (widths[i] == 0)
            return 0; // shorter than count: no combination can match
        digit[i] = widths[i];
        // The flag stays set once the alternatives end, so nothing behind their terminator is
        // read. The remaining elements get code 6, which is neither 1 nor 3 and so keeps them as
        // read.
        if (!alternativesEnded && alternatives[i] == 0)
            alternativesEnded = true;
        code[i] = alternativesEnded ? 6 : alternatives[i];
    }

    const char maxDigit = static_cast<char>('0' + WidthClassCount());
    int changes = 0;
    // A '1' cannot be made narrower; that one change is ruled out and the search goes on.
    auto changeable = [&](int j) { return (code[j] == 1 && digit[j] > '1') || code[j] == 3; };
    auto change = [&](int j) {
        if (code[j] == 1) {
            --digit[j];
            code[j] = 2;
        } else {
            // Widening can lift the digit above maxDigit. The range test in the main loop then
            // treats it as a missing branch.
            ++digit[j];
            code[j] = 4;
        }
        ++changes;
    };
    // Undoing a change makes the alternative available again, which is needed because the same
    // element may be reached later through a different earlier element.
    auto restore = [&](int j) {
        if (code[j] == 2) {
            ++digit[j];
            code[j] = 1;
            --changes;
        } else if (code[j] == 4) {
            --digit[j];
            code[j] = 3;
            --changes;
        }
    };

    int i = 0;
    // node[i] keeps the tree offset at which element i is looked up, so the search can resume at
    // an earlier element without walking from the root again.
    node[0] = 0;
    while (true) {
        uint16_t entry = 0;
        if (digit[i] >= '1' && digit[i] <= maxDigit)
            entry = tree[node[i] + static_cast<unsigned>(digit[i] - '1')];
        if (entry != 0) {
            if (i == count - 1) {
                *value = static_cast<int16_t>(entry - 1);
                // Each change costs one point, so two altered elements give 98. With at most 20
                // elements the result stays at 80 or more and cannot be confused with the 0 for
                // failure.
                return 100 - changes;
            }
            node[++i] = entry;
            continue;
        }
        if (changeable(i)) {
            change(i);
            continue;
        }
        // Back up to the nearest earlier element that still has an untried alternative.
        int j = i;
        while (true) {
            restore(j);
            if (j == 0)
                return 0;
            --j;
            if (changeable(j)) {
                change(j);
                // The deeper elements were restored on the way back, and node[j] is still valid,
                // so the walk continues from j with their digits as read.
                i = j;
                break;
            }
        }
    }
}

// Writing into the same buffer works because a pair shrinks to one character, so out never passes
// the read position. The return value is 0 in each case; the outcome is in *count.
int Barcodes::ExpandFullAscii(char* text, int* count)
{
    const int n = *count;
    int out = 0;
    for (int i = 0; i < n; ++i) {
        const char ch = text[i];
        const bool shift = ch == '$' || ch == '%' || ch == '+' || ch == '/';
        // A shift character in the last position has no partner and is kept as an ordinary
        // character.
        if (i == n - 1 || !shift) {
            text[out++] = ch;
            continue;
        }
        const char next = text[i + 1];
        // -1 stands for no mapping, since 0 is a valid result: "%U" becomes NUL.
        int mapped = -1;
        switch (ch) {
        case '$':
            if (next >= 'A' && next <= 'Z')
                mapped = next - 64;
            break;
        case '%':
            // Each range has its own offset: 'A' gives 65 - 38 = 27, 'F' gives 59 (';'), 'K' gives
            // 91 ('[') and 'P' gives 123 ('{').
            if (next >= 'A' && next <= 'E')
                mapped = next - 38;
            else if (next >= 'F' && next <= 'J')
                mapped = next - 11;
            else if (next >= 'K' && next <= 'O')
                mapped = next + 16;
            else if (next >= 'P' && next <= 'S')
                mapped = next + 43;
            else if (next == 'U')
                mapped = 0;
            else if (next == 'V')
                mapped = 64;
            else if (next == 'W')
                mapped = '`';
            else if (next == 'T' || (next >= 'X' && next <= 'Z'))
                mapped = 127;
            break;
        case '+':
            if (next >= 'A' && next <= 'Z')
                mapped = next + 32;
            break;
        case '/':
            if (next >= 'A' && next <= 'L')
                mapped = next - 32;
            else if (next == 'O')
                mapped = '/';
            else if (next == 'Z')
                mapped = ':';
            break;
        }
        // The partner is not consumed, so "$5" leaves "5", and in "$+A" the plus sign still acts
        // as a shift and gives "a".
        if (mapped < 0)
            continue; // the shift is dropped; the next character is handled on its own
        text[out++] = static_cast<char>(mapped);
        ++i;
    }
    *count = out;
    return 0;
}

// Produces the ten-digit body without number system and check digit; body must hold 11 bytes. It
// has to be a separate buffer from upcE, because it is cleared before the input is measured.
// numberSystem is written only for inputs of 11 or 12 characters, so callers must preset it for
// the shorter forms.
int Barcodes::ExpandUpcE(const char* upcE, char* body, int* numberSystem)
{
    body[0] = 0;
    const int length = BoundedLength(upcE, 13);
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (length == 6) {
        const char x = upcE[5];
        if (!isDigit(x))
            return 0;
        const char* d = upcE;
        char out[11] = {};
        int o = 0;
        auto put = [&](const char* s) {
            while (*s)
                out[o++] = *s++;
        };
        auto putc = [&](char ch) { out[o++] = ch; };
        // The last digit tells where the dropped zeros belong. "123452" becomes "1220000345",
        // "123453" becomes "1230000045", "123454" becomes "1234000005" and "123457" becomes
        // "1234500007".
        if (x <= '2') {
            putc(d[0]); putc(d[1]); putc(x); put("0000"); putc(d[2]); putc(d[3]); putc(d[4]);
        } else if (x == '3') {
            putc(d[0]); putc(d[1]); putc(d[2]); put("00000"); putc(d[3]); putc(d[4]);
        } else if (x == '4') {
            putc(d[0]); putc(d[1]); putc(d[2]); putc(d[3]); put("00000"); putc(d[4]);
        } else {
            putc(d[0]); putc(d[1]); putc(d[2]); putc(d[3]); putc(d[4]); put("0000"); putc(x);
        }
        std::memcpy(body, out, 11);
    } else if (length == 10) {
        std::memcpy(body, upcE, 10);
        body[10] = 0;
    } else if (length == 11 || length == 12) {
        // The first character is the number system and the next ten are the body; the twelfth, the
        // check digit, is ignored.
        if (numberSystem)
            *numberSystem = upcE[0] - '0';
        std::memcpy(body, upcE + 1, 10);
        body[10] = 0;
    } else {
        return 0;
    }
    return BoundedLength(body, 11) == 10 ? 1 : 0;
}

// Only the first byte of a row's text is compared and the first matching row wins, so texts of
// several characters are told apart only by how they begin.
int Barcodes::FindText(const CharacterRow* table, int rows, char character)
{
    for (int r = 0; r < rows; ++r)
        if (table[r].text[0] == character)
            return r;
    return -1;
}

int Barcodes::FindExtendedText(const ExtendedRow* table, int rows, char character)
{
    for (int r = 0; r < rows; ++r)
        if (table[r].character == character)
            return r;
    return -1;
}

char Barcodes::RowCharacter(const CharacterRow& row) { return row.text[0]; }

TextString Barcodes::RowPattern(const CharacterRow& row) { return TextString(row.pattern); }

// An empty text passes as all digits, so a caller that needs at least one must test the length as
// well.
int Barcodes::IsAllDigits(const TextString& text)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text.CharAt(i) < '0' || text.CharAt(i) > '9')
            return 0;
    return 1;
}

TextString Barcodes::Reversed(const TextString& text)
{
    TextString copy(text);
    copy.Reverse();
    return copy;
}

// A narrow gap follows each element, the last one included: "212" becomes "211121".
TextString Barcodes::WithNarrowSpaces(const TextString& widths)
{
    TextString out;
    for (int i = 0; i < widths.Length(); ++i) {
        out.Append(widths.CharAt(i));
        out.Append('1');
    }
    return out;
}

// Cuts the pattern in the middle and compares each half with the beginning of the row patterns, so
// rows may be longer than a half. When only one half is found the result is 0, although that
// half's row number has been stored.
int Barcodes::SplitExtendedCode(const ExtendedRow& code, const CharacterRow* table, int rows,
                                int* first, int* second)
{
    const int half = static_cast<int>(std::strlen(code.pattern)) / 2;
    *first = -1;
    *second = -1;
    for (int r = 0; r < rows; ++r) {
        if (static_cast<int>(std::strlen(table[r].pattern)) < half)
            continue;
        if (*first < 0 && std::memcmp(table[r].pattern, code.pattern, static_cast<size_t>(half)) == 0)
            *first = r;
        if (*second < 0 && std::memcmp(table[r].pattern, code.pattern + half, static_cast<size_t>(half)) == 0)
            *second = r;
    }
    return *first >= 0 && *second >= 0 ? 1 : 0;
}
