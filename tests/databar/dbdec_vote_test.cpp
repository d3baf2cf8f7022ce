// Character reading beside a pattern on pixel lines: alignment, run measuring with its
// bounds, the step directions and the vote over the lines between two end points.
#include <gtest/gtest.h>
#include <zint.h>

#include <vector>

#include "databar/CharacterVote.h"
#include "databar/CodeRSS14.h"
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
