// The blur test on single rows: contrast limits, the rising crossing and the edge heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "jni/BlurGate.h"

namespace {

std::vector<unsigned char> Row(int n, const std::function<int(int)>& value)
{
    std::vector<unsigned char> row(n);
    for (int i = 0; i < n; ++i)
        row[i] = static_cast<unsigned char>(value(i));
    return row;
}

// Square wave between low and high, bar pixels wide, starting low.
std::vector<unsigned char> Bars(int n, int bar, int low, int high)
{
    return Row(n, [=](int i) { return (i / bar) % 2 == 0 ? low : high; });
}

struct BlurCase {
    const char* what;
    std::vector<unsigned char> row;
    int expected;
};

TEST(BlurGate, JudgesRows)
{
    const BlurCase cases[] = {
        {"empty row", {}, 1},
        {"three pixels", {0, 255, 0}, 1},
        {"uniform grey", Row(64, [](int) { return 128; }), 1},
        {"uniform black", Row(64, [](int) { return 0; }), 1},
        {"bright under twice the dark level", Bars(64, 4, 120, 230), 1},
        {"contrast below 0.2", Bars(64, 4, 10, 50), 1},
        {"steep full-scale bars", Bars(64, 4, 0, 255), 0},
        {"steep bars, contrast 0.3: provisional answer", Bars(64, 4, 20, 96), 1},
        {"steep bars, contrast 0.5", Bars(64, 4, 20, 148), 0},
        // Steps of 30 two pixels wide: each is steep, but no 4-pixel window spans 15 % of scale.
        {"staircase of small steps", Row(64, [](int i) { return std::min(i / 2, 7) * 30; }), 1},
        {"one full step", Row(64, [](int i) { return i < 16 ? 0 : 210; }), 0},
        {"falling only: no rising crossing", Row(64, [](int i) { return i < 32 ? 255 : 0; }), 1},
        // One rising step at the very end: the crossing sits at n - 3, no edge scan runs.
        {"crossing at n - 3 returns the provisional answer", Row(8, [](int i) { return i < 6 ? 0 : 255; }), 0},
    };
    for (const BlurCase& c : cases)
        EXPECT_EQ(c.expected, IsRowBlurred(c.row.data(), static_cast<int>(c.row.size()))) << c.what;
}

TEST(BlurGate, ExtremesSkipTheFirstAndLastPixel)
{
    // Contrast lives only in pixel 0 and the last pixel: the row counts as uniform.
    std::vector<unsigned char> row(20, 128);
    row.front() = 0;
    row.back() = 255;
    EXPECT_EQ(1, IsRowBlurred(row.data(), static_cast<int>(row.size())));
}

TEST(BlurGate, ReadsOnlyTheRow)
{
    // Exactly n bytes on the heap: the sanitizer build catches any read beyond them.
    for (int n : {4, 5, 6, 7, 33}) {
        std::vector<unsigned char> row = Bars(n, 1, 0, 255);
        IsRowBlurred(row.data(), n);
    }
}

} // namespace
