// Character reading beside a pattern on pixel lines: alignment, run measuring with its
// bounds, the step directions and the vote over the lines between two end points.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "databar/CharacterVote.h"
#include "databar/CodeRSS14.h"
#include "databar/CodeRSSLimited.h"
#include "support/ZintSymbol.h"

using namespace veltro;

namespace {

// A symbol row repeated down the image: pixel x is light or dark by the row's modules.
struct RowImage {
    std::vector<bool> lightAt;  // per pixel column
    int quiet;                  // light pixels before the first bar

    RowImage(const std::vector<int>& runs, int scale, int quietPixels) : quiet(quietPixels)
    {
        lightAt.assign(static_cast<size_t>(quietPixels), true);
        bool dark = true;
        for (int r : runs) {
            lightAt.insert(lightAt.end(), static_cast<size_t>(r * scale), !dark);
            dark = !dark;
        }
        lightAt.insert(lightAt.end(), static_cast<size_t>(quietPixels), true);
    }
    bool Light(int x, int) const
    {
        return x < 0 || x >= static_cast<int>(lightAt.size()) || lightAt[static_cast<size_t>(x)];
    }
};

}  // namespace

TEST(DataBarVote, StepDirections)
{
    struct Case {
        int angle;
        bool side, outer;
        int step;
    };
    const Case cases[] = {
        {90, true, true, -1},  {90, true, false, 1},  {90, false, true, 1},  {90, false, false, -1},
        {180, true, true, -1}, {180, false, true, 1}, {270, true, true, 1},  {270, false, false, 1},
        {360, true, false, -1}, {360, false, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterStep(c.angle, c.side, c.outer), c.step) << c.angle << c.side << c.outer;
}

TEST(DataBarVote, OuterCharacterReadBesideTheLeftFinder)
{
    auto symbol = testsupport::ZintSymbol::Encode(BARCODE_DBAR_OMN, "0123456789012");
    ASSERT_TRUE(symbol);
    const std::vector<int> runs = symbol->RowRuns(0);
    const int scale = 4;
    RowImage image(runs, scale, 20);
    const LightTest light = [&](int x, int y) { return image.Light(x, y); };
    // Left outer character: runs 1..8; the finder starts at run 9.
    int finderStart = image.quiet;
    for (int i = 0; i < 9; ++i)
        finderStart += runs[i] * scale;
    std::vector<int> direct(runs.begin() + 1, runs.begin() + 9);
    const int expected = CodeRSS14::DecodeCharacter(16, 1, direct.data());
    ASSERT_GE(expected, 0);

    const int finderWidth = 15 * scale;
    const CharacterRuns outer{8, true, true, finderWidth * 13 / 10, finderWidth * 7 / 10};
    const RunDecoder decode = [](const int* w) { return CodeRSS14::DecodeCharacter(16, 1, w); };
    const int step = CharacterStep(90, true, true);
    // Starting on the character's last bar, or inside the finder's first space (aligns forward).
    EXPECT_EQ(ReadCharacterAt(light, finderStart - 1, step, 5, 0, finderWidth / 8, outer, decode), expected);
    EXPECT_EQ(ReadCharacterAt(light, finderStart - 3, step, 5, 0, finderWidth / 8, outer, decode), expected);
    EXPECT_EQ(ReadCharacterAt(light, finderStart + 1, step, 5, 0, finderWidth / 8, outer, decode), expected);
    // Alignment farther than an eighth of the finder fails.
    EXPECT_EQ(ReadCharacterAt(light, finderStart + finderWidth / 2, step, 5, 0, finderWidth / 8, outer, decode), -1);
    // A walk bound shorter than the character, or a minimum longer than it, fails.
    const CharacterRuns shortWalk{8, true, true, 10 * scale, 0};
    EXPECT_EQ(ReadCharacterAt(light, finderStart - 1, step, 5, 0, finderWidth / 8, shortWalk, decode), -1);
    const CharacterRuns longMinimum{8, true, true, 40 * scale, 17 * scale};
    EXPECT_EQ(ReadCharacterAt(light, finderStart - 1, step, 5, 0, finderWidth / 8, longMinimum, decode), -1);
    // Walking into the quiet zone never completes the runs.
    const int walkOut = ReadCharacterAt(light, image.quiet - 1, -1, 5, 0, 100, CharacterRuns{8, true, true, 200, 0},
                                        decode);
    EXPECT_EQ(walkOut, -1);

    // Twenty lines between the end points: twenty votes for the character.
    int votes = 0, lines = 0;
    const auto read = [&](int x, int dx, int y, int dy) {
        return ReadCharacterAt(light, x, dx, y, dy, finderWidth / 8, outer, decode);
    };
    EXPECT_EQ(VoteAlongSegment(finderStart - 1, 0, finderStart - 1, 20, 90, step, read, &votes, &lines), expected);
    EXPECT_EQ(votes, 20);
    EXPECT_EQ(lines, 20);
    EXPECT_TRUE(VoteIsClear(votes, lines));
    // End points off any image give no line at all.
    EXPECT_EQ(VoteAlongSegment(finderStart - 1, 0, std::nan(""), 20, 90, step, read, &votes, &lines), -1);
    EXPECT_EQ(VoteAlongSegment(finderStart - 1, 0, finderStart - 1, 1e300, 90, step, read, &votes, &lines), -1);
    EXPECT_EQ(lines, 0);
    // End points on one pixel line give no line at all.
    EXPECT_EQ(VoteAlongSegment(finderStart - 1, 3, finderStart + 5, 3.5, 90, step, read, &votes, &lines), -1);
    EXPECT_EQ(lines, 0);
}

TEST(DataBarVote, AcceptanceOfAWinner)
{
    struct Case {
        int votes, lines;
        bool clear;
    };
    const Case cases[] = {{3, 40, false}, {4, 40, true}, {2, 10, false}, {3, 10, true}, {3, 3, true}, {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(VoteIsClear(c.votes, c.lines), c.clear) << c.votes << "/" << c.lines;
}

// Every character beside the patterns of real symbols, read from the pattern's side with the
// colours, directions and storage orders the edge decoding uses, equals its direct decode.
TEST(DataBarVote, CharactersBesidePatternsOfRealSymbols)
{
    struct Case {
        int symbology;
        const char* input;
        int patternFirstRun;  // run index of the finder or check character
        int patternRuns;
        bool side;            // 1: pattern of list A, 0: of list B
        bool outer;
        int modules;          // 16/15 omnidirectional, 26 Limited
        int variant;          // omnidirectional checksum row, or the Limited side
        int characterFirstRun;
        bool reversedInRow;   // the character's elements run right to left in the row
    };
    const Case cases[] = {
        {BARCODE_DBAR_OMN, "0123456789012", 9, 5, true, true, 16, 1, 1, false},
        {BARCODE_DBAR_OMN, "0123456789012", 9, 5, true, false, 15, 2, 14, true},
        {BARCODE_DBAR_OMN, "0123456789012", 30, 5, false, true, 16, 3, 35, true},
        {BARCODE_DBAR_OMN, "0123456789012", 30, 5, false, false, 15, 4, 22, false},
        {BARCODE_DBAR_OMN, "2001234567890", 9, 5, true, true, 16, 1, 1, false},
        {BARCODE_DBAR_OMN, "2001234567890", 30, 5, false, false, 15, 4, 22, false},
        {BARCODE_DBAR_LTD, "0123456789012", 15, 14, true, true, 26, 1, 1, false},
        {BARCODE_DBAR_LTD, "0123456789012", 15, 14, false, true, 26, 0, 29, false},
        {BARCODE_DBAR_LTD, "1500000000000", 15, 14, true, true, 26, 1, 1, false},
        {BARCODE_DBAR_LTD, "1500000000000", 15, 14, false, true, 26, 0, 29, false},
    };
    const int scale = 5;
    for (const Case& c : cases) {
        auto symbol = testsupport::ZintSymbol::Encode(c.symbology, c.input);
        ASSERT_TRUE(symbol);
        const std::vector<int> runs = symbol->RowRuns(0);
        RowImage image(runs, scale, 30);
        const LightTest light = [&](int x, int y) { return image.Light(x, y); };
        const int elements = c.modules == 26 ? 14 : 8;
        std::vector<int> direct(runs.begin() + c.characterFirstRun, runs.begin() + c.characterFirstRun + elements);
        if (c.reversedInRow)
            std::reverse(direct.begin(), direct.end());
        RunDecoder decode;
        if (c.modules == 26)
            decode = [&](const int* w) { return CodeRSSLimited::DecodeCharacter(26, c.variant, w); };
        else
            decode = [&](const int* w) { return CodeRSS14::DecodeCharacter(c.modules, c.variant, w); };
        const int expected = decode(direct.data());
        ASSERT_GE(expected, 0) << c.input << " run " << c.characterFirstRun;

        int patternStart = image.quiet, patternWidth = 0;
        for (int i = 0; i < c.patternFirstRun; ++i)
            patternStart += runs[i] * scale;
        for (int i = 0; i < c.patternRuns; ++i)
            patternWidth += runs[c.patternFirstRun + i] * scale;
        // Reading leftwards starts just left of the pattern, rightwards just right of it.
        const int step = CharacterStep(90, c.side, c.outer);
        const int x = step < 0 ? patternStart - 1 : patternStart + patternWidth;
        const int h = patternWidth;
        CharacterRuns measure = c.modules == 26 ? CharacterRuns{14, c.side, c.side, h * 7 / 4, h * 6 / 5}
                                                : CharacterRuns{8, c.side, true, h * 13 / 10, h * 7 / 10};
        EXPECT_EQ(ReadCharacterAt(light, x, step, 0, 0, h / 8, measure, decode), expected)
            << c.input << " side " << c.side << " outer " << c.outer;
    }
}
