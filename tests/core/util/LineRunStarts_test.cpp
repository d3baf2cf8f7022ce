// Run starts of packed lines: a word with many starts is written a byte at a time, one with few
// a start at a time; both against a pixel-by-pixel scan at the edges of that choice.
#include "core/util/LineRunStarts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The starts a pixel-by-pixel scan finds on pixels x0 .. x1 of a row of bits.
std::vector<int32_t> PlainStarts(const std::vector<uint8_t>& bits, int x0, int x1)
{
    std::vector<int32_t> starts = {x0};
    for (int x = x0 + 1; x <= x1; ++x)
        if (bits[size_t(x)] != bits[size_t(x - 1)])
            starts.push_back(x);
    return starts;
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& bits)
{
    std::vector<uint8_t> row((bits.size() + 7) / 8, 0);
    for (size_t x = 0; x < bits.size(); ++x)
        if (bits[x])
            row[x / 8] |= uint8_t(0x80 >> (x % 8));
    return row;
}

TEST(LineRunStarts, WordsAroundTheBytewiseCountAndTheLineEnd)
{
    // One word (pixels 64 .. 127) holds `changes` starts at random pixels, its neighbours a few;
    // the stretch ends 63, 64 or 65 pixels past the word's first pixel, further on, or inside
    // the word after a stretch where every pixel starts a run (the room is then all taken),
    // and starts in the word before or in the word itself. The list is cut to its size first,
    // so that a write past the room the scan makes is caught by the sanitizers.
    struct Case {
        int changes;
        int x0;
        int x1;
    };
    const Case cases[] = {{15, 3, 200},  {16, 3, 200},  {17, 3, 200},  {16, 3, 127}, {16, 3, 128},
                          {16, 3, 129},  {16, 64, 200}, {16, 70, 200}, {17, 64, 128}, {32, 0, 191},
                          {64, 0, 191},  {64, 64, 128}, {64, 1, 127},  {15, 64, 128}, {63, 5, 130},
                          {64, 63, 108}, {64, 60, 120}};
    std::mt19937 rng(71);
    for (const Case& c : cases)
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<uint8_t> bits(201, 0);
            // Pixel 64 + k starts a run when change[k] is set; the pixel before the word is
            // background.
            std::vector<int> change(64, 0);
            for (int placed = 0; placed < c.changes;) {
                const int k = int(rng() % 64);
                if (!change[size_t(k)]) {
                    change[size_t(k)] = 1;
                    ++placed;
                }
            }
            for (int x = 1; x < 64; ++x)
                bits[size_t(x)] = rng() % 9 == 0 ? uint8_t(1 - bits[size_t(x - 1)]) : bits[size_t(x - 1)];
            bits[63] = 0;
            for (int k = 0; k < 64; ++k)
                bits[size_t(64 + k)] = change[size_t(k)] ? uint8_t(1 - bits[size_t(63 + k)]) : bits[size_t(63 + k)];
            for (int x = 128; x <= 200; ++x)
                bits[size_t(x)] = rng() % 9 == 0 ? uint8_t(1 - bits[size_t(x - 1)]) : bits[size_t(x - 1)];
            const std::vector<uint8_t> row = Packed(bits);
            RunStartList starts = {-7};
            starts.shrink_to_fit();
            const int bit = AppendLineRunStarts(row.data(), c.x0, c.x1, &starts);
            EXPECT_EQ(bit, bits[size_t(c.x0)]);
            const std::vector<int32_t> want = PlainStarts(bits, c.x0, c.x1);
            ASSERT_EQ(starts.size(), want.size() + 1) << c.changes << " " << c.x0 << ".." << c.x1;
            EXPECT_EQ(starts[0], -7);
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(starts[i + 1], want[i]) << c.changes << " " << c.x0 << ".." << c.x1 << " start " << i;
        }
}

}  // namespace
