// Template search of the second attempt. The window is sampled once into a grid of dark
// flags; each candidate column then counts its mismatches row by row, and prefix sums over
// the rows give every candidate's score in constant time.
#include "qr/QRPatternSearch.h"

#include <climits>
#include <cstddef>
#include <vector>

QRPatternMatch FloodFillPattern(const QRRingColour& dark, const QuadTransform& toImage,
                                const QRPatternTemplate& pattern, int32_t x0, int32_t y0, int32_t r)
{
    QRPatternMatch match;
    const int size = pattern.size;
    if (size <= 0 || r < 0)
        return match;
    const int f = size >= 30 ? size / 15 : 1;
    const int xCount = 2 * r / f + 1;             // candidate columns
    const int samplesPerRow = (size + f - 1) / f; // samples of one window row
    const int gridColumns = xCount + samplesPerRow - 1;
    const int gridRows = 2 * r + size;
    const int64_t left = int64_t{x0} - r;
    const int64_t top = int64_t{y0} - r;

    std::vector<uint8_t> grid(static_cast<size_t>(gridRows) * gridColumns);
    for (int gy = 0; gy < gridRows; ++gy) {
        for (int gx = 0; gx < gridColumns; ++gx) {
            const QuadPointD p = QuadTransform::MapPoint(toImage, double(left + int64_t{gx} * f), double(top + gy));
            tagPOINT pixel;
            const bool isDark = QuadImagePoint(p, true, &pixel) ? dark.At(pixel.x, pixel.y) : dark.Outside();
            grid[static_cast<size_t>(gy) * gridColumns + gx] = isDark ? 1 : 0;
        }
    }

    // Per sample of a window row: its band (0 outer, 1 light, 2 centre, 3 inner light).
    std::vector<int> band(samplesPerRow);
    for (int t = 0; t < samplesPerRow; ++t) {
        const int o = t * f;
        band[t] = o < pattern.b1 ? 0 : o < pattern.b2 ? 1 : o < pattern.b3 ? 2 : o < pattern.b4 ? 3 : 0;
    }
    // Which of the three counts scores a window row at offset o.
    auto rowKind = [&](int o) { return o < pattern.b1 ? 0 : o < pattern.b2 ? 1 : o < pattern.b3 ? 2 : o < pattern.b4 ? 1 : 0; };

    std::vector<int32_t> sums[3];
    for (auto& s : sums)
        s.assign(static_cast<size_t>(gridRows) + 1, 0);
    std::vector<int32_t> scores(static_cast<size_t>(xCount) * (2 * r + 1));
    for (int ix = 0; ix < xCount; ++ix) {
        for (int gy = 0; gy < gridRows; ++gy) {
            const uint8_t* row = &grid[static_cast<size_t>(gy) * gridColumns + ix];
            PatternPixel counts{0, 0, 0};
            for (int t = 0; t < samplesPerRow; ++t) {
                const bool d = row[t] != 0;
                switch (band[t]) {
                case 0: counts.allDark += !d; counts.ring += !d; counts.centre += !d; break;
                case 1: counts.allDark += !d; counts.ring += d; counts.centre += d; break;
                case 2: counts.allDark += !d; counts.ring += d; counts.centre += !d; break;
                default: counts.allDark += !d; counts.ring += d; counts.centre += d; break;
                }
            }
            sums[0][gy + 1] = sums[0][gy] + counts.allDark;
            sums[1][gy + 1] = sums[1][gy] + counts.ring;
            sums[2][gy + 1] = sums[2][gy] + counts.centre;
        }
        for (int iy = 0; iy <= 2 * r; ++iy) {
            // Rows of the window fall into runs of one kind: sum each run from the prefixes.
            int32_t score = 0;
            int o = 0;
            while (o < size) {
                const int kind = rowKind(o);
                int end = o + 1;
                while (end < size && rowKind(end) == kind)
                    ++end;
                const std::vector<int32_t>& s = sums[kind == 0 ? 0 : kind == 1 ? 1 : 2];
                score += s[iy + end] - s[iy + o];
                o = end;
            }
            scores[static_cast<size_t>(iy) * xCount + ix] = score;
        }
    }

    match.smallest = INT32_MAX;
    match.largest = INT32_MIN;
    for (int iy = 0; iy <= 2 * r; ++iy) {
        for (int ix = 0; ix < xCount; ++ix) {
            const int32_t score = scores[static_cast<size_t>(iy) * xCount + ix];
            const tagPOINT at{static_cast<int32_t>(left + int64_t{ix} * f), static_cast<int32_t>(top + iy)};
            if (score < match.smallest) {
                match.smallest = score;
                match.smallestAt = at;
            }
            if (score > match.largest) {
                match.largest = score;
                match.largestAt = at;
            }
        }
    }
    return match;
}
