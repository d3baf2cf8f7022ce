// Start and stop pattern search: window classification, hits on scan lines in both reading
// directions, and rays in the eight directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "pdf417/ReaderPDF417.h"

namespace {

// A bitmap of `height` rows, each drawn from the same runs (bar first) starting at x0.
struct RowBitmap {
    std::vector<uint8_t> pixels;
    Bitmap bitmap{};

    RowBitmap(int width, int height, int x0, const std::vector<int>& runs, bool mirrored = false)
    {
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = (width + 7) / 8;
        bitmap.bitsPerPixel = 1;
        bitmap.planes = 1;
        pixels.assign(size_t(bitmap.stride) * height, 0);
        bitmap.rows = pixels.data();
        int x = x0;
        for (size_t i = 0; i < runs.size(); ++i)
            for (int k = 0; k < runs[i]; ++k, ++x)
                if (i % 2 == 0)
                    for (int y = 0; y < height; ++y)
                        Set(mirrored ? width - 1 - x : x, y);
    }
    void Set(int x, int y) { pixels[size_t(y) * bitmap.stride + x / 8] |= uint8_t(0x80 >> (x % 8)); }
};

std::vector<int> Scaled(std::vector<int> modules, int scale)
{
    for (int& m : modules)
        m *= scale;
    return modules;
}

struct WindowCase {
    std::vector<int> widths;
    int expected;
};

TEST(Pdf417ClassifyWindow, StartStopOrNeither)
{
    const WindowCase cases[] = {
        {{8, 1, 1, 1, 1, 1, 1, 3}, 998},
        {{32, 4, 4, 4, 4, 4, 4, 12}, 998},
        {{7, 1, 1, 3, 1, 1, 1, 2}, 999},
        {{21, 3, 3, 9, 3, 3, 3, 6}, 999},
        {{80, 10, 10, 10, 10, 10, 10, 40}, 0},  // last space one module too wide
        {{35, 1, 7, 1, 7, 1, 7, 9}, 998},       // bars 3 px too wide, spaces 3 px too narrow
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{3, 1, 1, 1, 1, 1, 3, 6}, 0},          // a symbol character, not a guard
    };
    for (const WindowCase& c : cases) {
        _TRANSITIONS runs[8] = {};
        for (int i = 0; i < 8; ++i)
            runs[i].length = c.widths[i];
        EXPECT_EQ(ClassifyStartStopWindow(runs), c.expected) << c.widths[0] << " " << c.widths[7];
    }
}

// The four tests of the window classification written out plainly, without the bound on the
// first run that lets the classifier stop early.
int PlainClassification(const int w[8])
{
    int64_t m = 0;
    for (int i = 0; i < 8; ++i)
        m += w[i];
    if (m == 0)
        return 0;
    auto band = [m](int64_t x, int lo, int hi) { return lo * m <= 34 * x && 34 * x < hi * m; };
    auto pairs = [&](const int (&bands)[7]) {
        for (int i = 0; i < 7; ++i)
            if (!band(w[i] + w[i + 1], bands[i], bands[i] + 2))
                return false;
        return true;
    };
    auto singles = [&](const int (&bands)[7]) {
        for (int i = 0; i < 7; ++i)
            if (!band(w[i + 1], bands[i], bands[i] + 2))
                return false;
        return true;
    };
    if (pairs({17, 3, 3, 3, 3, 3, 7}) || singles({1, 1, 1, 1, 1, 1, 5}))
        return 998;
    if (pairs({15, 3, 7, 7, 3, 3, 5}) || singles({1, 1, 5, 1, 1, 1, 3}))
        return 999;
    return 0;
}

TEST(Pdf417ClassifyWindow, EarlyRejectKeepsEveryMatch)
{
    // Windows built to pass one of the four tests with the other runs anywhere in their bands
    // and the first run taking up the rest of the total, so that the wide bar comes as narrow
    // as each test allows; windows near the two patterns with every run off by up to two
    // pixels; random windows. The classifier agrees with the plain tests on each, so a bound
    // on the wide bar that is too tight shows.
    const int bands[4][7] = {{17, 3, 3, 3, 3, 3, 7}, {1, 1, 1, 1, 1, 1, 5}, {15, 3, 7, 7, 3, 3, 5}, {1, 1, 5, 1, 1, 1, 3}};
    const int patterns[2][8] = {{8, 1, 1, 1, 1, 1, 1, 3}, {7, 1, 1, 3, 1, 1, 1, 2}};
    std::mt19937 rng(17);
    auto within = [&rng](int64_t m, int lo) {  // x with lo * m <= 34 x < (lo + 2) m
        const int64_t first = (lo * m + 33) / 34, last = ((lo + 2) * m - 1) / 34;
        return first > last ? int64_t(-1) : first + int64_t(rng() % uint64_t(last - first + 1));
    };
    int matches[4] = {0, 0, 0, 0};
    for (int round = 0; round < 200000; ++round) {
        int w[8];
        const int kind = round % 6;
        if (kind < 4) {
            // Test `kind` (start pairs, start singles, stop pairs, stop singles) passed by construction.
            const int64_t m = 17 + int64_t(rng() % 600);
            bool ok = true;
            int64_t rest = 0;
            if (kind % 2 == 1) {
                for (int i = 1; i < 8 && ok; ++i) {
                    const int64_t x = within(m, bands[kind][i - 1]);
                    ok = x >= 0;
                    w[i] = int(x);
                    rest += x;
                }
            } else {
                w[1] = int(rng() % uint64_t((5 * m + 33) / 34));
                rest = w[1];
                for (int i = 1; i < 7 && ok; ++i) {
                    const int64_t x = within(m, bands[kind][i]) - w[i];
                    ok = x >= 0;
                    w[i + 1] = int(x);
                    rest += x;
                }
            }
            if (!ok || rest > m)
                continue;
            w[0] = int(m - rest);
        } else if (kind == 4) {
            const int* p = patterns[rng() % 2];
            const int scale = 1 + int(rng() % 6);
            for (int i = 0; i < 8; ++i)
                w[i] = std::max(0, p[i] * scale + int(rng() % 5) - 2);
        } else {
            for (int& x : w)
                x = int(rng() % 12);
        }
        _TRANSITIONS runs[8] = {};
        for (int i = 0; i < 8; ++i)
            runs[i].length = w[i];
        const int expected = PlainClassification(w);
        ASSERT_EQ(ClassifyStartStopWindow(runs), expected) << w[0] << " " << w[1] << " " << w[2] << " " << w[3]
                                                            << " " << w[4] << " " << w[5] << " " << w[6] << " " << w[7];
        if (kind < 4 && expected)
            ++matches[kind];
    }
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(matches[kind], 1000) << kind;
}

// A scan line cut into runs with the cursor skips one run at a time, every window that begins
// with an ink run classified forwards and then backwards: the plain form of the search.
void PlainScanLine(int x, int y, IntRect region, const Bitmap* bitmap, int direction,
                   std::vector<_StartStopPattern>* hits)
{
    const IntRect bounds{std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, bitmap->width),
                         std::min(region.bottom, bitmap->height)};
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
        return;
    RunCursor c;
    c.Setup(bitmap, tagPOINT{x, y});
    std::vector<_TRANSITIONS> runs;
    auto finish = [&c](_TRANSITIONS& r, uint8_t colour) {
        r.x1 = c.x;
        r.y1 = c.y;
        r.length = std::abs(c.x - r.x0) + std::abs(c.y - r.y0);
        r.colour = colour;
    };
    while (true) {
        runs.push_back(_TRANSITIONS{c.x, c.y, 0, c.x, c.y, 1});
        int limit = c.SkipInk(direction, bounds, 0x7fffffff);
        finish(runs.back(), 1);
        if (limit == 1)
            break;
        if (runs.back().length != 0)
            runs.push_back(_TRANSITIONS{});
        runs.back().x0 = c.x;
        runs.back().y0 = c.y;
        limit = c.Ink() ? 0 : c.SkipBackground(direction, bounds, 0x7fffffff);
        finish(runs.back(), 0);
        if (limit == 1)
            break;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int n = int(runs.size());
        for (int s = n > 0 && runs[0].colour ? 0 : 1; s < n - 7; s += 2) {
            const int kind = ClassifyStartStopWindow(&runs[size_t(s)]);
            if (!kind)
                continue;
            int sum = 0;
            for (int j = 0; j < 8; ++j)
                sum += runs[size_t(s + j)].length;
            const _TRANSITIONS& first = runs[size_t(s)];
            const _TRANSITIONS& last = runs[size_t(s + 7)];
            _StartStopPattern hit{first.x0, first.y0, last.x1, last.y1, sum / 17.0, kind, direction};
            if (pass == 1) {
                const int stepX = first.x1 > first.x0 ? -1 : first.x1 < first.x0 ? 1 : 0;
                const int stepY = first.y1 > first.y0 ? -1 : first.y1 < first.y0 ? 1 : 0;
                hit = {first.x1 + stepX, first.y1 + stepY, last.x0 + stepX, last.y0 + stepY, sum / 17.0, kind,
                       (direction + 180) % 360};
            }
            hits->push_back(hit);
        }
        std::reverse(runs.begin(), runs.end());
    }
}

TEST(Pdf417ScanLine, LinesMatchTheCursorSkipsOnRandomStripes)
{
    // Stripes of start and stop patterns at one to three pixels a module, jittered and mixed
    // with random runs, laid across the lines of each direction and speckled with noise; each
    // line of each direction, from rows and from columns and inside a smaller region, gives the
    // hits of the plain search, in the same order.
    std::mt19937 rng(23);
    const int patterns[2][9] = {{8, 1, 1, 1, 1, 1, 1, 3, 1}, {7, 1, 1, 3, 1, 1, 1, 2, 1}};
    size_t total = 0;
    for (int round = 0; round < 24; ++round) {
        const int width = 61 + int(rng() % 70), height = 47 + int(rng() % 50);
        std::vector<int> stripe;  // ink of each stripe coordinate
        while (stripe.size() < size_t(width + height) * 2) {
            if (rng() % 3 == 0) {
                stripe.push_back(int(rng() % 2));
                continue;
            }
            const int* p = patterns[rng() % 2];
            const int scale = 1 + int(rng() % 3);
            const bool mirrored = rng() % 2 != 0;
            for (int k = 0; k < 9; ++k) {
                const int i = mirrored ? 8 - k : k;
                const int n = std::max(1, p[i] * scale + int(rng() % 3) - 1);
                stripe.insert(stripe.end(), size_t(n), i % 2 == 0 ? 1 : 0);
            }
            stripe.insert(stripe.end(), size_t(1 + rng() % 4), 0);
        }
        // Stripes that rows, columns, the 45 and the 315 degree lines cross.
        const int layout = round % 4;
        RowBitmap image(width, height, 0, {});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int u = layout == 0 ? x : layout == 1 ? y : layout == 2 ? x + y : x - y + height;
                if ((stripe[size_t(u)] != 0) != (rng() % 50 == 0))
                    image.Set(x, y);
            }
        image.bitmap.flags = round % 3 == 0 ? kBitmapInkIsZero : 0;
        const IntRect regions[2] = {IntRect{0, 0, width, height},
                                    IntRect{3, 2, width - int(rng() % 9), height - int(rng() % 7)}};
        for (const IntRect& region : regions)
            for (int direction : {0, 45, 90, 315}) {
                std::vector<tagPOINT> starts;
                for (int y = region.top; y < region.bottom; ++y)
                    starts.push_back(tagPOINT{region.left, y});
                for (int x = region.left; x < region.right; ++x)
                    starts.push_back(tagPOINT{x, direction == 315 ? region.bottom - 1 : region.top});
                for (const tagPOINT& p : starts) {
                    std::vector<_StartStopPattern> got, want;
                    auto scan = direction == 0    ? &ReaderPDF417::ScanRowForPatterns
                                : direction == 90 ? &ReaderPDF417::ScanColumnForPatterns
                                : direction == 45 ? &ReaderPDF417::ScanDiagonal45ForPatterns
                                                  : &ReaderPDF417::ScanDiagonal315ForPatterns;
                    scan(p.x, p.y, region, &image.bitmap, &got);
                    PlainScanLine(p.x, p.y, region, &image.bitmap, direction, &want);
                    ASSERT_EQ(got.size(), want.size()) << round << " " << direction << " " << p.x << "," << p.y;
                    for (size_t i = 0; i < want.size(); ++i) {
                        const _StartStopPattern& g = got[i];
                        const _StartStopPattern& e = want[i];
                        EXPECT_EQ(std::make_tuple(g.ax, g.ay, g.bx, g.by, g.moduleWidth, g.kind, g.direction),
                                  std::make_tuple(e.ax, e.ay, e.bx, e.by, e.moduleWidth, e.kind, e.direction))
                            << round << " " << direction << " " << p.x << "," << p.y << " hit " << i;
                    }
                    total += want.size();
                }
            }
    }
    EXPECT_GT(total, 500u);
}

TEST(Pdf417ScanLine, RowsMatchTheCursorSkipsAtEveryWordPhase)
{
    // Rows are read a word at a time: coin-toss noise (a change every pixel or two) with start
    // and stop patterns laid in, scanned from every pixel phase of a byte and to every phase of
    // a word, must give the hits of the plain search, in the same order.
    std::mt19937 rng(41);
    const int patterns[2][9] = {{8, 1, 1, 1, 1, 1, 1, 3, 1}, {7, 1, 1, 3, 1, 1, 1, 2, 1}};
    const int width = 333, height = 12;
    size_t total = 0;
    for (int round = 0; round < 6; ++round) {
        RowBitmap image(width, height, 0, {});
        for (int y = 0; y < height; ++y) {
            int x = 0;
            while (x < width) {
                if (rng() % 4 != 0) {
                    if (rng() % 2 != 0)
                        image.Set(x, y);
                    ++x;
                    continue;
                }
                const int* p = patterns[rng() % 2];
                const int scale = 1 + int(rng() % 3);
                for (int k = 0; k < 9 && x < width; ++k)
                    for (int n = p[k] * scale; n > 0 && x < width; --n, ++x)
                        if (k % 2 == 0)
                            image.Set(x, y);
            }
        }
        image.bitmap.flags = round % 2 != 0 ? kBitmapInkIsZero : 0;
        for (int left = 0; left < 10; ++left)
            for (int right : {left + 1, left + 9, 63, 64, 65, 127, 128, 200, width - 1, width, width + 5}) {
                const IntRect region{left, 0, right, height};
                for (int y = 0; y < height; ++y) {
                    std::vector<_StartStopPattern> got, want;
                    ReaderPDF417::ScanRowForPatterns(left, y, region, &image.bitmap, &got);
                    PlainScanLine(left, y, region, &image.bitmap, 0, &want);
                    ASSERT_EQ(got.size(), want.size()) << round << " " << left << ".." << right << " row " << y;
                    for (size_t i = 0; i < want.size(); ++i) {
                        const _StartStopPattern& g = got[i];
                        const _StartStopPattern& e = want[i];
                        EXPECT_EQ(std::make_tuple(g.ax, g.ay, g.bx, g.by, g.moduleWidth, g.kind, g.direction),
                                  std::make_tuple(e.ax, e.ay, e.bx, e.by, e.moduleWidth, e.kind, e.direction))
                            << round << " " << left << ".." << right << " row " << y << " hit " << i;
                    }
                    total += want.size();
                }
            }
    }
    EXPECT_GT(total, 1000u);
}

// The windows of one reading listed on their own: those that begin with an ink run as read,
// whose first run passes the wide-bar bound, in the order read.
std::vector<int32_t> PlainWindows(const std::vector<int32_t>& change, int count, bool firstInk, bool backwards)
{
    std::vector<int32_t> windows;
    auto at = [&](int k) -> int64_t { return backwards ? -int64_t(change[size_t(count - k)]) : change[size_t(k)]; };
    const bool firstAsRead = backwards ? firstInk != ((count - 1) % 2 != 0) : firstInk;
    for (int s = firstAsRead ? 0 : 1; s < count - 7; s += 2)
        if (PDF417WideBarFits(at(s + 1) - at(s), at(s + 8) - at(s)))
            windows.push_back(s);
    return windows;
}

TEST(Pdf417ScanLine, WindowListsMatchEachReadingListedOnItsOwn)
{
    // Lines of every run count up to 40, of either first colour, with short runs and now and
    // then a wide one (about a fifth of the windows pass the bound), starting at 0 or close to the
    // largest step a line can reach; the one walk lists each reading's windows as listing it
    // alone does, and a list reused for a shorter line keeps nothing from the longer one.
    std::mt19937 rng(57);
    std::vector<int32_t> listed;
    size_t forwardTotal = 0, backwardTotal = 0;
    for (int round = 0; round < 400; ++round) {
        const int count = round % 41;
        const bool firstInk = (round / 41) % 2 == 0;
        std::vector<int32_t> change(size_t(count) + 1);
        int64_t at = (round / 82) % 2 == 0 ? 0 : int64_t(INT32_MAX) - 41 * 40;
        for (int k = 0; k <= count; ++k) {
            change[size_t(k)] = int32_t(at);
            at += rng() % 5 == 0 ? 5 + rng() % 36 : rng() % 5;
        }
        const StartStopWindows got = ListStartStopWindows(change.data(), count, firstInk, &listed);
        const std::vector<int32_t> forward = PlainWindows(change, count, firstInk, false);
        const std::vector<int32_t> backward = PlainWindows(change, count, firstInk, true);
        ASSERT_EQ(std::vector<int32_t>(got.forward, got.forward + got.forwardCount), forward) << round;
        ASSERT_EQ(std::vector<int32_t>(got.backward, got.backward + got.backwardCount), backward) << round;
        forwardTotal += forward.size();
        backwardTotal += backward.size();
    }
    EXPECT_GT(forwardTotal, 300u);
    EXPECT_GT(backwardTotal, 300u);

    // Long runs, on lines whose last step lies below, at or above a 34th of the largest step:
    // 34 times a run from one step more than that on leaves 32 bits, 7 times a window's from a
    // 7th on; the long run opens, closes or lies inside the windows.
    constexpr int32_t kFits = INT32_MAX / 34;
    const int32_t longRuns[] = {kFits / 2, kFits - 30, kFits + 1, 2 * kFits, INT32_MAX / 7 + 1, INT32_MAX - 100};
    for (const int32_t longRun : longRuns)
        for (int place = 0; place < 12; ++place)
            for (const bool firstInk : {true, false}) {
                const int count = 12;
                std::vector<int32_t> change(size_t(count) + 1);
                int64_t at = 0;
                for (int k = 0; k <= count; ++k) {
                    change[size_t(k)] = int32_t(std::min<int64_t>(at, INT32_MAX));
                    at += k == place ? longRun : 1 + (k * 7) % 4;
                }
                const StartStopWindows got = ListStartStopWindows(change.data(), count, firstInk, &listed);
                ASSERT_EQ(std::vector<int32_t>(got.forward, got.forward + got.forwardCount),
                          PlainWindows(change, count, firstInk, false))
                    << longRun << " " << place;
                ASSERT_EQ(std::vector<int32_t>(got.backward, got.backward + got.backwardCount),
                          PlainWindows(change, count, firstInk, true))
                    << longRun << " " << place;
            }
}

TEST(Pdf417ScanLine, StartPatternForwardAndReversed)
{
    // start pattern at 4 px a module from x = 20, then a bar that ends the last space
    const std::vector<int> runs = Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 4);
    RowBitmap forward(200, 1, 20, runs);
    std::vector<_StartStopPattern> hits;
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &forward.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 998);
    EXPECT_EQ(hits[0].direction, 0);
    EXPECT_EQ(hits[0].ax, 20);
    EXPECT_EQ(hits[0].bx, 88);
    EXPECT_DOUBLE_EQ(hits[0].moduleWidth, 4.0);

    RowBitmap mirrored(200, 1, 20, runs, true);
    hits.clear();
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &mirrored.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 998);
    EXPECT_EQ(hits[0].direction, 180);
    EXPECT_EQ(hits[0].ax, 200 - 1 - 20);   // the wide bar's first pixel seen from the right
    EXPECT_EQ(hits[0].bx, 200 - 1 - 88);   // the first pixel after the pattern, as forwards

    // without the bar after it the last space runs into the background
    RowBitmap open(200, 1, 20, Scaled({8, 1, 1, 1, 1, 1, 1}, 4));
    hits.clear();
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &open.bitmap, &hits);
    EXPECT_TRUE(hits.empty());
}

TEST(Pdf417ScanLine, StopPatternAndRegionEdge)
{
    RowBitmap stop(200, 1, 10, Scaled({7, 1, 1, 3, 1, 1, 1, 2, 1}, 3));
    std::vector<_StartStopPattern> hits;
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 200, 1}, &stop.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 999);
    EXPECT_EQ(hits[0].bx, 10 + 17 * 3);  // the first pixel of the final bar
    EXPECT_DOUBLE_EQ(hits[0].moduleWidth, 3.0);

    // a final space that ends exactly at the region's right edge is a complete run
    RowBitmap edge(88, 1, 20, Scaled({8, 1, 1, 1, 1, 1, 1, 3}, 4));
    hits.clear();
    ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 88, 1}, &edge.bitmap, &hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].kind, 998);
}

TEST(Pdf417ScanLine, ByteSkipsStopOnEveryEdge)
{
    // runs of lengths that cross byte boundaries at every phase must be measured exactly
    for (int x0 = 0; x0 < 9; ++x0) {
        RowBitmap bmp(300, 1, x0 + 1, Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 5));
        std::vector<_StartStopPattern> hits;
        ReaderPDF417::ScanRowForPatterns(0, 0, IntRect{0, 0, 300, 1}, &bmp.bitmap, &hits);
        ASSERT_EQ(hits.size(), 1u) << x0;
        EXPECT_EQ(hits[0].ax, x0 + 1);
        EXPECT_EQ(hits[0].bx, x0 + 1 + 85);
    }
}

// The ray search as plainly stated: back up over the ink under the start, then skip one run
// at a time with the cursor until 24 runs, a run that reaches the limit or the bound; the
// first window of eight runs from an ink run that classifies wins.
int PlainRay(const Bitmap* bitmap, tagPOINT start, int angle, double maxLength, tagPOINT* outA, tagPOINT* outB,
             int* runCount, double* moduleWidth)
{
    const int steps[8][3] = {{0, 1, 0}, {45, 1, 1}, {90, 0, 1}, {135, -1, 1}, {180, -1, 0}, {225, -1, -1},
                             {270, 0, -1}, {315, 1, -1}};
    int dx = 0, dy = 0;
    bool known = false;
    for (const auto& st : steps)
        if (st[0] == angle) {
            dx = st[1];
            dy = st[2];
            known = true;
        }
    if (!known)
        return 0;
    *runCount = 0;
    if (start.x < 0 || start.y < 0 || start.x >= bitmap->width || start.y >= bitmap->height)
        return 0;
    const IntRect bounds{0, 0, bitmap->width, bitmap->height};
    const int limit = maxLength == 0.0 ? bitmap->width + bitmap->height
                                       : static_cast<int>(std::min(maxLength, double(INT_MAX)));
    RunCursor c;
    c.Setup(bitmap, start);
    if (c.Ink()) {
        c.SkipInk((angle + 180) % 360, bounds, INT_MAX);
        if (c.x != start.x || c.y != start.y)
            c.Setup(bitmap, tagPOINT{c.x + dx, c.y + dy});
    }
    std::vector<std::tuple<tagPOINT, tagPOINT, int>> runs;
    while (runs.size() < 24) {
        const tagPOINT inkStart{c.x, c.y};
        if (c.SkipInk(angle, bounds, limit) == 1)
            break;
        runs.emplace_back(inkStart, tagPOINT{c.x, c.y}, std::abs(c.x - inkStart.x) + std::abs(c.y - inkStart.y));
        if (runs.size() >= 24)
            break;
        const tagPOINT background{c.x, c.y};
        if (!c.Ink() && c.SkipBackground(angle, bounds, limit) == 1)
            break;
        runs.emplace_back(background, tagPOINT{c.x, c.y},
                          std::abs(c.x - background.x) + std::abs(c.y - background.y));
    }
    *runCount = int(runs.size());
    for (size_t i = 0; i + 8 <= runs.size(); i += 2) {
        _TRANSITIONS t[8] = {};
        int sum = 0;
        for (int j = 0; j < 8; ++j) {
            t[j].length = std::get<2>(runs[i + j]);
            sum += t[j].length;
        }
        if (const int kind = ClassifyStartStopWindow(t)) {
            *outA = std::get<0>(runs[i]);
            *outB = std::get<1>(runs[i + 7]);
            *moduleWidth = sum / 17.0;
            return kind;
        }
    }
    return 0;
}

// Rays in all eight directions over rows striped with start and stop patterns of one to three
// pixels a module and speckled with noise, from points inside and on every border, with
// limits from none to a pixel: the runs read without a branch per pixel give the plain search's
// outcome, points, run count and module width.
TEST(Pdf417Ray, RunsMatchTheCursorSkips)
{
    std::mt19937 rng(31);
    const int patterns[2][9] = {{8, 1, 1, 1, 1, 1, 1, 3, 1}, {7, 1, 1, 3, 1, 1, 1, 2, 1}};
    const double limits[] = {0.0, 0.5, 1.0, 2.5, 6.0, 17.0, 40.0, 1e12};
    int found = 0, compared = 0;
    for (int round = 0; round < 12; ++round) {
        const int width = 40 + int(rng() % 90), height = 30 + int(rng() % 60);
        std::vector<int> stripe;
        while (stripe.size() < size_t(width)) {
            if (rng() % 3 == 0) {
                stripe.push_back(int(rng() % 2));
                continue;
            }
            const int* p = patterns[rng() % 2];
            const int scale = 1 + int(rng() % 3);
            for (int r = 0; r < 9; ++r)
                for (int k = 0; k < p[r] * scale; ++k)
                    stripe.push_back(r % 2 == 0 ? 1 : 0);
        }
        RowBitmap bmp(width, height, 0, {});
        const int speckle = 4 + int(rng() % 40);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((stripe[size_t(x)] != 0) != (int(rng() % speckle) == 0))
                    bmp.Set(x, y);
        if (round % 3 == 2)
            bmp.bitmap.flags |= kBitmapInkIsZero;
        for (int k = 0; k < 300; ++k) {
            tagPOINT p{int(rng() % uint32_t(width)), int(rng() % uint32_t(height))};
            if (k % 4 == 1)
                p.x = k % 8 == 1 ? 0 : width - 1;
            if (k % 4 == 2)
                p.y = k % 8 == 2 ? 0 : height - 1;
            for (int angle = 0; angle < 360; angle += 45)
                for (double limit : limits) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " at " << p.x << "," << p.y << " angle "
                                                    << angle << " limit " << limit);
                    tagPOINT a{-7, -7}, b{-7, -7}, pa{-7, -7}, pb{-7, -7};
                    int count = -3, plainCount = -3;
                    double width17 = -1, plainWidth17 = -1;
                    const int kind = FindStartStopAlongRay(&bmp.bitmap, p, angle, limit, &a, &b, &count, &width17);
                    const int plain = PlainRay(&bmp.bitmap, p, angle, limit, &pa, &pb, &plainCount, &plainWidth17);
                    ASSERT_EQ(kind, plain);
                    ASSERT_EQ(count, plainCount);
                    ASSERT_TRUE(a.x == pa.x && a.y == pa.y && b.x == pb.x && b.y == pb.y);
                    ASSERT_EQ(width17, plainWidth17);
                    found += kind != 0 ? 1 : 0;
                    ++compared;
                }
        }
    }
    EXPECT_GT(found, 500);
    EXPECT_GT(compared, 100000);
}

TEST(Pdf417Ray, BacksUpAndRejectsOddAngles)
{
    RowBitmap bmp(200, 3, 20, Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 4));
    tagPOINT a{-1, -1}, b{-1, -1};
    int runCount = -1;
    double mw = -1;
    // started inside the wide bar: point a is the bar's first pixel
    EXPECT_EQ(FindStartStopAlongRay(&bmp.bitmap, tagPOINT{30, 1}, 0, 0.0, &a, &b, &runCount, &mw), 998);
    EXPECT_EQ(a.x, 20);
    EXPECT_EQ(b.x, 88);
    EXPECT_DOUBLE_EQ(mw, 4.0);
    tagPOINT a2{7, 7}, b2{7, 7};
    int rc2 = 42;
    double mw2 = 9;
    EXPECT_EQ(FindStartStopAlongRay(&bmp.bitmap, tagPOINT{30, 1}, 30, 0.0, &a2, &b2, &rc2, &mw2), 0);
    EXPECT_EQ(a2.x, 7);
    EXPECT_EQ(rc2, 42);
    EXPECT_EQ(mw2, 9);
}

TEST(Pdf417Ray, DiagonalStepsCountTwo)
{
    // a start pattern drawn along the diagonal with 4 diagonal steps a module
    const int scale = 4;
    std::vector<int> runs = Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, scale);
    Bitmap bitmap{};
    std::vector<uint8_t> pixels;
    const int size = 120;
    bitmap.width = bitmap.height = size;
    bitmap.stride = (size + 7) / 8;
    bitmap.bitsPerPixel = 1;
    pixels.assign(size_t(bitmap.stride) * size, 0);
    bitmap.rows = pixels.data();
    int i = 5;
    for (size_t r = 0; r < runs.size(); ++r)
        for (int k = 0; k < runs[r]; ++k, ++i)
            if (r % 2 == 0)
                pixels[size_t(i) * bitmap.stride + i / 8] |= uint8_t(0x80 >> (i % 8));
    tagPOINT a, b;
    int runCount = 0;
    double mw = 0;
    EXPECT_EQ(FindStartStopAlongRay(&bitmap, tagPOINT{2, 2}, 45, 0.0, &a, &b, &runCount, &mw), 998);
    EXPECT_DOUBLE_EQ(mw, 8.0);
}

TEST(Pdf417Search, OrientationsScanTheirLines)
{
    // a blank bitmap scans without hits in every orientation, and an unknown one scans nothing
    RowBitmap blank(64, 64, 0, {});
    for (int orientation : {0, 45, 90, 315, 30}) {
        std::vector<_StartStopPattern> hits;
        ReaderPDF417::SearchStartStopPatterns(IntRect{-5, -5, 100, 100}, &blank.bitmap, &hits, 0, 8,
                                              orientation);
        EXPECT_TRUE(hits.empty());
    }
    // vertical stripes: found by rows in both directions, never by columns
    RowBitmap stripes(128, 16, 20, Scaled({8, 1, 1, 1, 1, 1, 1, 3, 1}, 3));
    std::vector<_StartStopPattern> hits;
    ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, 128, 16}, &stripes.bitmap, &hits, 0, 8, 0);
    EXPECT_EQ(hits.size(), 2u);  // rows 0 and 8
    hits.clear();
    ReaderPDF417::SearchStartStopPatterns(IntRect{0, 0, 128, 16}, &stripes.bitmap, &hits, 0, 8, 90);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
