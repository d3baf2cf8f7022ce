// Symbol-level decoding of GS1 DataBar omnidirectional, Limited and Expanded symbols from
// libzint: element widths of row 0, scaled to pixels with jitter, are decoded character by
// character, checked and expanded, and must give zint's input as a GS1 element string.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/ZintSymbol.h"
#include "databar/CodeRSS14.h"
#include "databar/CodeRSSExpanded.h"
#include "databar/CodeRSSLimited.h"

using namespace veltro;
using testsupport::ZintSymbol;

namespace {

std::string WithoutParentheses(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != '(' && c != ')' && c != '[' && c != ']')
            out += c;
    return out;
}

// Module widths to pixels: `scale` pixels per module, every edge between two elements
// moved by up to `jitter` pixels (edge noise keeps the character's total width).
std::vector<int> ToPixels(const std::vector<int>& modules, int scale, int jitter, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-jitter, jitter);
    std::vector<int> pixels;
    int position = 0, previousEdge = 0;
    for (size_t i = 0; i < modules.size(); ++i) {
        position += modules[i] * scale;
        const int edge = i + 1 == modules.size() ? position : position + d(rng);
        pixels.push_back(std::max(1, edge - previousEdge));
        previousEdge = edge;
    }
    return pixels;
}

std::vector<int> Slice(const std::vector<int>& runs, int first, int count, bool reversed)
{
    std::vector<int> out(runs.begin() + first, runs.begin() + first + count);
    if (reversed)
        std::reverse(out.begin(), out.end());
    return out;
}

// Decodes one omnidirectional row (bar first): guard, outer 1, finder, inner 2, inner 4,
// finder, outer 3, guard. Empty when any check fails.
std::string DecodeOmniRow(const std::vector<int>& r)
{
    if (r.size() != 45)
        return {};
    const int c1 = CodeRSS14::DecodeCharacter(16, 1, Slice(r, 1, 8, false).data());
    const int c2 = CodeRSS14::DecodeCharacter(15, 2, Slice(r, 14, 8, true).data());
    const int c4 = CodeRSS14::DecodeCharacter(15, 4, Slice(r, 22, 8, false).data());
    const int c3 = CodeRSS14::DecodeCharacter(16, 3, Slice(r, 35, 8, true).data());
    if (c1 < 0 || c2 < 0 || c3 < 0 || c4 < 0)
        return {};
    const int leftFinder = CodeRSS14::MatchFinder(r.data(), 9, 1);
    const int rightFinder = CodeRSS14::MatchFinder(r.data(), 32, 0);
    const int a = (c1 / 100) * 1597 + c2 / 100, aCheck = (c1 % 100 + c2 % 100) % 79;
    const int b = (c3 / 100) * 1597 + c4 / 100, bCheck = (c3 % 100 + c4 % 100) % 79;
    int left = -1, right = -1;
    CodeRSS14::FinderPairOfChecksum((aCheck + bCheck) % 79, &left, &right);
    if (left != leftFinder || right != rightFinder)
        return {};
    bool linkage = false;
    const int64_t v = CodeRSS14::CombineValues(a, b, &linkage);
    return CodeRSS14::GtinText(std::to_string(v), linkage);
}

// Limited row (bar first): guard, left character, check character, right character, guard.
std::string DecodeLimitedRow(const std::vector<int>& r)
{
    if (r.size() != 45)
        return {};
    const int left = CodeRSSLimited::DecodeCharacter(26, 1, Slice(r, 1, 14, false).data());
    const int right = CodeRSSLimited::DecodeCharacter(26, 0, Slice(r, 29, 14, false).data());
    const int check = CodeRSSLimited::MatchCheck(r.data(), 15);
    if (left < 0 || right < 0 || check < 0 || (left % 100 + right % 100) % 89 != check)
        return {};
    bool linkage = false;
    const int64_t v = CodeRSSLimited::CombineValues(left / 100, right / 100, &linkage);
    return CodeRSS14::GtinText(std::to_string(v), linkage);
}

// Expanded rows (each bar first, read in its own direction): guard, then (character,
// finder, character) groups; the characters of all rows run on in one sequence.
std::string DecodeExpandedRows(const std::vector<std::vector<int>>& rows, std::string* why)
{
    std::vector<int> values;
    for (const std::vector<int>& r : rows) {
        // The right guard is one or two runs, by the parity of the last character.
        for (size_t first = 1; first + 8 <= r.size() - 1;) {
            const bool reversed = values.size() % 2 == 1;
            const int v = CodeRSSExpanded::DecodeCharacter(Slice(r, static_cast<int>(first), 8, reversed).data());
            if (v < 0) {
                *why = "character " + std::to_string(values.size());
                return {};
            }
            values.push_back(v);
            first += 8;
            if (values.size() % 2 == 1 && first + 5 <= r.size() - 1)
                first += 5;
        }
    }
    if (values.size() < 4) {
        *why = "too few characters";
        return {};
    }
    const int check = values[0];
    const int characters = check / 211 + 4;
    if (check / 211 >= 19 || characters != static_cast<int>(values.size())) {
        *why = "character count " + std::to_string(check) + " " + std::to_string(values.size());
        return {};
    }
    const int n = characters - 1;
    if (!CodeRSSExpanded::VerifyChecksum(values.data() + 1, n, check % 211)) {
        *why = "checksum";
        return {};
    }
    std::vector<int> bits;
    for (int j = 1; j <= n; ++j)
        for (int b = 11; b >= 0; --b)
            bits.push_back((values[j] >> b) & 1);
    const std::string text = CodeRSSExpanded::DecodeGS1Data(bits.data(), static_cast<int>(bits.size()));
    if (text.empty())
        *why = "data";
    return text;
}

// Finders of an Expanded row from its run count: guard, c characters, ceil(c/2) finders, guard.
int FinderCount(const std::vector<int>& runs)
{
    const int n = static_cast<int>(runs.size());
    for (int c = 1; c <= 22; ++c) {
        const int f = (c + 1) / 2;
        for (int guard = 1; guard <= 2; ++guard)
            if (1 + 8 * c + 5 * f + guard == n)
                return f;
    }
    return 0;
}

std::string DecodeExpandedRow(const std::vector<int>& r, std::string* why) { return DecodeExpandedRows({r}, why); }

struct Jitter {
    int scale;
    int jitter;
};
constexpr Jitter kJitters[] = {{1, 0}, {3, 0}, {6, 1}, {12, 2}};

}  // namespace

TEST(DataBarSymbol, OmnidirectionalFromZint)
{
    const char* inputs[] = {"0123456789012", "0000000000000", "9999999999999", "2001234567890", "0000000000001",
                            "1234567890123", "0950110153000", "4512345678901"};
    for (const char* input : inputs) {
        auto symbol = ZintSymbol::Encode(BARCODE_DBAR_OMN, input);
        ASSERT_TRUE(symbol) << input;
        const std::string expected = WithoutParentheses(symbol->text);
        for (const Jitter& j : kJitters) {
            const auto pixels = ToPixels(symbol->RowRuns(0), j.scale, j.jitter, 7);
            EXPECT_EQ(DecodeOmniRow(pixels), expected) << input << " scale " << j.scale;
        }
    }
}

TEST(DataBarSymbol, LimitedFromZint)
{
    const char* inputs[] = {"0123456789012", "0000000000000", "1999999999999", "1500000000000", "0000000000007",
                            "1234567890123", "0950110153000", "1012345678901"};
    for (const char* input : inputs) {
        auto symbol = ZintSymbol::Encode(BARCODE_DBAR_LTD, input);
        ASSERT_TRUE(symbol) << input;
        const std::string expected = WithoutParentheses(symbol->text);
        for (const Jitter& j : kJitters) {
            const auto pixels = ToPixels(symbol->RowRuns(0), j.scale, j.jitter, 11);
            EXPECT_EQ(DecodeLimitedRow(pixels), expected) << input << " scale " << j.scale;
        }
    }
}

TEST(DataBarSymbol, ExpandedFromZint)
{
    // One input per encodation method, and general-purpose data in all three modes.
    const char* inputs[] = {
        "[01]98898765432106",                         // method 1, GTIN only
        "[01]98898765432106[10]ABC123",               // method 1 + alphanumeric
        "[01]90012345678908[3103]001750",             // 0100
        "[01]90012345678908[3202]004995",             // 0101, below 10000
        "[01]90012345678908[3203]012345",             // 0101, 10000 and above
        "[01]90012345678908[3922]795",                // 0110x without currency
        "[01]90012345678908[3932]0401234",            // 0110x with currency
        "[01]90012345678908[3103]012233[15]991231",   // 0111xyz with a date
        "[01]90012345678908[3203]001750[11]100312",   // 0111xyz, 320x and identifier 11
        "[10]12A",                                    // method 00
        "[21]abc-def/GHI%x",                          // ISO/IEC 646 characters
        "[90]123456789012345678901234567890",  // long numeric data
        "[01]98898765432106[3202]012345[15]991231",
    };
    for (const char* input : inputs) {
        auto symbol = ZintSymbol::Encode(BARCODE_DBAR_EXP, input, {-1, 0, 0, GS1_MODE, 0, 0, 0, {}, {}});
        ASSERT_TRUE(symbol) << input;
        ASSERT_EQ(symbol->rows, 1) << input;
        const std::string expected = WithoutParentheses(input);
        for (const Jitter& j : kJitters) {
            std::string why;
            const auto pixels = ToPixels(symbol->RowRuns(0), j.scale, j.jitter, 3);
            EXPECT_EQ(DecodeExpandedRow(pixels, &why), expected) << input << " scale " << j.scale << " " << why;
        }
    }
}

// A character swapped for another valid one (two odd elements exchanged: same group, other
// value) must fail the symbol's check: the row then gives no text at all.
TEST(DataBarSymbol, AnotherValidCharacterFailsTheCheck)
{
    struct Case {
        int symbology;
        const char* input;
        int firstRun;  // first run of the character that is altered
        int count;     // its elements
    };
    const Case cases[] = {
        {BARCODE_DBAR_OMN, "0123456789012", 1, 8},   {BARCODE_DBAR_OMN, "0123456789012", 35, 8},
        {BARCODE_DBAR_OMN, "4512345678901", 22, 8},  {BARCODE_DBAR_LTD, "0123456789012", 1, 14},
        {BARCODE_DBAR_LTD, "1234567890123", 29, 14}, {BARCODE_DBAR_EXP, "[01]98898765432106", 14, 8},
        {BARCODE_DBAR_EXP, "[01]98898765432106", 22, 8},
    };
    for (const Case& c : cases) {
        auto symbol = ZintSymbol::Encode(c.symbology, c.input, {-1, 0, 0, c.symbology == BARCODE_DBAR_EXP ? GS1_MODE : 0, 0, 0, 0, {}, {}});
        ASSERT_TRUE(symbol) << c.input;
        std::vector<int> runs = symbol->RowRuns(0);
        // Exchange the first two odd elements that differ.
        bool swapped = false;
        for (int i = 0; i + 2 < c.count && !swapped; i += 2)
            for (int j = i + 2; j < c.count && !swapped; j += 2)
                if (runs[c.firstRun + i] != runs[c.firstRun + j]) {
                    std::swap(runs[c.firstRun + i], runs[c.firstRun + j]);
                    swapped = true;
                }
        ASSERT_TRUE(swapped) << c.input << " " << c.firstRun;
        std::string why, text;
        if (c.symbology == BARCODE_DBAR_OMN)
            text = DecodeOmniRow(runs);
        else if (c.symbology == BARCODE_DBAR_LTD)
            text = DecodeLimitedRow(runs);
        else
            text = DecodeExpandedRow(runs, &why);
        EXPECT_EQ(text, "") << c.input << " character at run " << c.firstRun;
    }
}

// Stacked Expanded: the data rows (every second one read right to left) continue one
// character sequence; the separator rows between them are skipped.
TEST(DataBarSymbol, StackedExpandedFromZint)
{
    struct Case {
        const char* input;
        int segmentsPerRow;
    };
    const Case cases[] = {
        {"[01]98898765432106[3202]012345[15]991231", 2},
        {"[01]98898765432106[3202]012345[15]991231", 4},
        {"[01]90012345678908[3103]001750", 2},
        {"[90]123456789012345678901234567890", 2},
        {"[90]123456789012345678901234567890", 6},
        {"[21]abc-def/GHI%x", 4},
    };
    for (const Case& c : cases) {
        testsupport::ZintOptions options;
        options.option2 = c.segmentsPerRow;
        options.inputMode = GS1_MODE;
        auto symbol = ZintSymbol::Encode(BARCODE_DBAR_EXPSTK, c.input, options);
        ASSERT_TRUE(symbol) << c.input;
        std::vector<std::vector<int>> rows;
        for (int row = 0; row < symbol->rows; ++row) {
            // Separator rows are one module high; zint leaves the data rows' height open.
            if (symbol->rowHeights[static_cast<size_t>(row)] == 1.0f)
                continue;
            rows.push_back(symbol->RowRuns(row));
        }
        // Every second row runs right to left, except a last such row with a single finder.
        for (size_t k = 1; k < rows.size(); k += 2) {
            const bool last = k + 1 == rows.size();
            if (!(last && FinderCount(rows[k]) == 1))
                std::reverse(rows[k].begin(), rows[k].end());
        }
        ASSERT_GE(rows.size(), 1u) << c.input;
        std::string why;
        EXPECT_EQ(DecodeExpandedRows(rows, &why), WithoutParentheses(c.input))
            << c.input << " " << c.segmentsPerRow << " per row, " << rows.size() << " rows: " << why;
    }
}
