// DataBar line scanning and edge handling on small hand-made bitmaps: line and segment
// profiles with their one-pixel merges, stripes and the adaptive step, the grey histogram,
// the grey sources, the found-symbol mask, edge splitting, the final filter and the option
// checks of a read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"
#include "databar/BarReader.h"

namespace veltro {
namespace {

// A 1-bit canvas with ink stored as 1 bits; Set marks ink.
struct Canvas {
    Canvas(int w, int h) : stride((w + 7) / 8), bytes(static_cast<size_t>(stride * h), 0) {
        bitmap = Bitmap{0, w, h, stride, 1, 1, bytes.data()};
    }
    void Set(int x, int y) { bytes[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
    void Row(int y, const char* pattern) {  // '#' ink, anything else paper
        for (int x = 0; pattern[x] != 0; ++x) {
            if (pattern[x] == '#') Set(x, y);
        }
    }
    int stride;
    std::vector<uint8_t> bytes;
    Bitmap bitmap;
};

std::vector<int> Runs(const int* runs, int count) { return std::vector<int>(runs, runs + count); }

TEST(DbscanLine, RowProfilesStartLightAndMergeOnePixelGaps) {
    struct Case {
        const char* row;
        int code;
        std::vector<int> runs;
        std::vector<int> merged;
    };
    const Case cases[] = {
        {"..##.#.", 90, {2, 2, 1, 1, 1}, {2, 4, 1}},
        {"##..", 90, {0, 2, 2}, {0, 2, 2}},
        {"..##.#.", 270, {1, 1, 1, 2, 2}, {1, 4, 2}},
        {"#.#.#..", 90, {0, 1, 1, 1, 1, 1, 2}, {0, 3, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(std::string(c.row).size());
        Canvas canvas(w, 1);
        canvas.Row(0, c.row);
        BarReader reader(&canvas.bitmap);
        std::vector<int> runs(static_cast<size_t>(w + 3), -1);
        std::vector<int> samples(static_cast<size_t>(w), 0);
        Rainbow histogram;
        const int count = reader.ReadLine(0, 0, runs.data(), 128, c.code, samples.data(), &histogram);
        EXPECT_EQ(Runs(runs.data(), count), c.runs) << c.row << " code " << c.code;
        EXPECT_EQ(runs[static_cast<size_t>(count)], 0);
        std::vector<int> merged(static_cast<size_t>(w + 3), -1);
        const int m = BarReader::MergeSinglePixelRuns(runs.data(), count, merged.data());
        EXPECT_EQ(Runs(merged.data(), m), c.merged) << c.row;
        EXPECT_EQ(histogram.CountAt(0) + histogram.CountAt(255), w);
    }
}

// The merge of one-pixel light gaps, run by run: a dark run (odd index) followed by a light
// run of one pixel is joined with that run and the dark run after it.
std::vector<int> PlainMerge(const std::vector<int>& runs) {
    std::vector<int> out;
    const size_t n = runs.size();
    for (size_t i = 0; i < n;) {
        if (i % 2 == 1 && i + 1 < n && runs[i + 1] == 1) {
            out.push_back(runs[i] + 1 + (i + 2 < n ? runs[i + 2] : 0));
            i += 3;
        } else {
            out.push_back(runs[i]);
            ++i;
        }
    }
    return out;
}

// Profiles of every length up to 40 (the last runs included, where a gap may close the
// profile), with one-pixel runs common and in chains, each in an exactly sized buffer
// holding the profile's terminating 0.
TEST(DbscanLine, OnePixelGapMergeOfRandomProfilesIsThePlainMerge) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> run(1, 3);
    for (int trial = 0; trial < 20000; ++trial) {
        const int count = trial % 41;
        std::vector<int> runs(static_cast<size_t>(count) + 1, 0);
        for (int k = 0; k < count; ++k)
            runs[static_cast<size_t>(k)] = k == 0 && trial % 3 == 0 ? 0 : run(rng);
        const std::vector<int> profile(runs.begin(), runs.begin() + count);
        std::vector<int> merged(static_cast<size_t>(count) + 1, -1);
        const int m = BarReader::MergeSinglePixelRuns(runs.data(), count, merged.data());
        ASSERT_EQ(Runs(merged.data(), m), PlainMerge(profile)) << "trial " << trial;
        ASSERT_EQ(merged[static_cast<size_t>(m)], 0) << "trial " << trial;
    }
}

TEST(DbscanLine, ColumnProfileReadsTopToBottomOrBack) {
    Canvas canvas(2, 5);
    canvas.Set(1, 0);
    canvas.Set(1, 1);
    canvas.Set(1, 3);
    BarReader reader(&canvas.bitmap);
    int runs[8];
    int samples[5];
    int count = reader.ReadLine(1, 0, runs, 128, 180, samples, nullptr);
    EXPECT_EQ(Runs(runs, count), (std::vector<int>{0, 2, 1, 1, 1}));
    count = reader.ReadLine(1, 0, runs, 128, 360, samples, nullptr);
    EXPECT_EQ(Runs(runs, count), (std::vector<int>{1, 1, 1, 2}));
}

// The run ends a forward reading from the bits hands out are the pixel sums of the very
// profile it answers (the same runs as a reading without them), up to the profile's end, on
// random rows and columns of widths about the 64-pixel words; a backward reading, made from
// samples, writes none.
TEST(DbscanLine, ForwardRunEndsAreTheProfileSums) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 200), h = 1 + static_cast<int>(rng() % 140);
        Canvas canvas(w, h);
        const unsigned density = 1 + rng() % 7;  // ink one pixel in `density` or more
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rng() % (density + 1) == 0) canvas.Set(x, y);
        BarReader reader(&canvas.bitmap);
        const int longest = std::max(w, h);
        std::vector<int> samples(static_cast<size_t>(longest), 0);
        for (const int code : {90, 180, 270, 360}) {
            const bool rows = code == 90 || code == 270;
            const int line = static_cast<int>(rng() % static_cast<unsigned>(rows ? h : w));
            const int x = rows ? 0 : line, y = rows ? line : 0;
            std::vector<int> plain(static_cast<size_t>(longest + 3), -1), runs(plain.size(), -1), ends(plain.size(), -1);
            const int count = reader.ReadLine(x, y, plain.data(), 128, code, samples.data(), nullptr);
            bool written = !(code == 90 || code == 180);
            ASSERT_EQ(reader.ReadLine(x, y, runs.data(), 128, code, samples.data(), nullptr, ends.data(), &written),
                      count);
            ASSERT_EQ(Runs(runs.data(), count + 1), Runs(plain.data(), count + 1)) << "trial " << trial << " code " << code;
            ASSERT_EQ(written, code == 90 || code == 180) << "trial " << trial << " code " << code;
            if (!written)
                continue;
            int sum = 0;
            for (int k = 0; k <= count; ++k) {
                ASSERT_EQ(ends[static_cast<size_t>(k)], sum) << "trial " << trial << " code " << code << " run " << k;
                if (k < count) sum += runs[static_cast<size_t>(k)];
            }
            ASSERT_EQ(sum, rows ? w : h) << "trial " << trial << " code " << code;
        }
    }
}

TEST(DbscanSegment, FourConnectedPathAndIsolatedPixels) {
    Canvas canvas(9, 9);
    canvas.Set(2, 0);  // only (2, 0) is ink on the path (0,0) (1,0) (2,0) (2,1) (3,1)
    BarReader reader(&canvas.bitmap);
    int runs[16];
    int count = reader.ReadSegmentProfile(0, 0, 3, 1, runs, 16, 128, 128);
    EXPECT_EQ(Runs(runs, count), (std::vector<int>{0, 2, 1, 2}));

    Canvas inner(9, 9);
    inner.Set(4, 4);  // ink with eight paper neighbours, inside the image: noise
    BarReader innerReader(&inner.bitmap);
    count = innerReader.ReadSegmentProfile(1, 4, 7, 4, runs, 16, 128, 128);
    EXPECT_EQ(Runs(runs, count), (std::vector<int>{0, 7}));
    Canvas border(9, 9);
    border.Set(4, 0);  // the same pixel on the border splits the stretch
    BarReader borderReader(&border.bitmap);
    count = borderReader.ReadSegmentProfile(1, 0, 7, 0, runs, 16, 128, 128);
    EXPECT_EQ(Runs(runs, count), (std::vector<int>{0, 3, 1, 3}));
    // Points outside the image form runs of their own.
    count = borderReader.ReadSegmentProfile(-2, 2, 1, 2, runs, 16, 128, 128);
    EXPECT_EQ(Runs(runs, count), (std::vector<int>{0, 2, 2}));
}

TEST(DbscanSegment, LongProfileIsCutToTheBuffer) {
    Canvas canvas(64, 3);
    for (int x = 0; x < 64; x += 2) canvas.Set(x, 1);
    canvas.Set(0, 0);
    BarReader reader(&canvas.bitmap);
    std::vector<int> runs(12, -7);
    runs.push_back(12345);  // sentinel just past the buffer handed over
    const int count = reader.ReadSegmentProfile(0, 1, 63, 1, runs.data(), 12, 128, 128);
    EXPECT_LE(count, 11);
    EXPECT_EQ(runs[static_cast<size_t>(count)], 0);
    EXPECT_EQ(runs[12], 12345);
}

TEST(DbscanStripes, BoundsAndAdaptiveStep) {
    struct Case {
        int span, n;
        std::vector<int> firsts, ends;
    };
    const Case cases[] = {{10, 3, {0, 3, 6}, {3, 6, 10}}, {10, 4, {0, 2, 4, 6}, {2, 4, 6, 10}}, {2, 3, {0, 0, 0}, {0, 0, 2}}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.n; ++i) {
            int first = -1;
            int end = -1;
            BarReader::StripeBounds(c.span, c.n, i, &first, &end);
            EXPECT_EQ(first, c.firsts[static_cast<size_t>(i)]) << c.span << "/" << c.n << " stripe " << i;
            EXPECT_EQ(end, c.ends[static_cast<size_t>(i)]) << c.span << "/" << c.n << " stripe " << i;
        }
    }
    BarReader::StepState state{5, 0};
    EXPECT_EQ(BarReader::AdvanceStep(24, 5, &state), 3);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(BarReader::AdvanceStep(INT32_MAX, 5, &state), 3) << k;
    EXPECT_EQ(BarReader::AdvanceStep(INT32_MAX, 5, &state), 5);
    EXPECT_EQ(BarReader::AdvanceStep(4, 5, &state), 1);
    EXPECT_EQ(BarReader::AdvanceStep(24, 5, &state), 1);  // a wider pattern never widens the step
}

// A line counted at once tallies every level as the samples counted one by one do,
// out-of-range values included (they count nowhere).
TEST(DbscanRainbow, LineCountsMatchSampleCounts) {
    const std::vector<int> line = {0, 255, 255, 128, 0, -3, 300, 255, 1, 254, 0};
    Rainbow byLine, bySample;
    byLine.CountAll(line.data(), static_cast<int>(line.size()));
    for (int v : line) bySample.Count(v);
    for (int level = 0; level < 256; ++level) EXPECT_EQ(byLine.CountAt(level), bySample.CountAt(level)) << level;
}

TEST(DbscanRainbow, LevelsMeanAndCandidates) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> levels;
        int mean;
        bool twoLevel;
        std::vector<int> candidates;
    };
    const Case cases[] = {
        {"bitonal", {{0, 900}, {255, 100}}, 25, true, {}},
        {"mostly 200", {{200, 1000}, {100, 1}}, 199, true, {96, 208}},
        {"blank", {{255, 50}}, 255, false, {255}},
        {"all ink", {{0, 50}}, 0, false, {0}},
        {"150 and 100", {{150, 10}, {100, 10}}, 125, true, {160, 96}},
        {"empty", {}, 128, false, {}},
    };
    for (const Case& c : cases) {
        Rainbow r;
        for (const auto& [level, n] : c.levels) {
            for (int k = 0; k < n; ++k) r.Count(level);
        }
        EXPECT_EQ(r.CandidateThresholds(), c.candidates) << c.name;
        EXPECT_EQ(r.Mean(), c.mean) << c.name;
        EXPECT_EQ(r.IsTwoLevel(), c.twoLevel) << c.name;
    }
    Rainbow bitonal;
    bitonal.Count(0);
    bitonal.Count(255);
    bitonal.Count(-4);  // out-of-range samples are not counted
    bitonal.Count(256);
    bitonal.Finalise();
    EXPECT_EQ(bitonal.FirstLevel(), 0);
    EXPECT_EQ(bitonal.SecondLevel(), 255);
    EXPECT_EQ(bitonal.AdjustThreshold(128), 128);
    EXPECT_EQ(bitonal.AdjustThreshold(0), 127);
    EXPECT_EQ(bitonal.AdjustThreshold(255), 127);
    Rainbow one;
    one.Count(40);
    one.Finalise();
    EXPECT_EQ(one.AdjustThreshold(0), 0);
}

TEST(DbscanSources, InverseKeepsOutsideWhite) {
    Canvas canvas(4, 3);
    canvas.Set(1, 1);
    const IntenseDefault plain(canvas.bitmap);
    const IntenseInverse inverse(&plain);
    EXPECT_EQ(plain.GetIntensity(1, 1), 0);
    EXPECT_EQ(plain.GetIntensity(0, 0), 255);
    EXPECT_EQ(plain.GetIntensity(4, 0), 255);
    EXPECT_EQ(inverse.GetIntensity(0, 0), 0);
    EXPECT_EQ(inverse.GetIntensity(1, 1), 255);
    EXPECT_EQ(inverse.GetIntensity(-1, 0), 255);
    EXPECT_EQ(inverse.GetIntensityWithThreshold(2, 3, 7), 255);
    int row[4];
    inverse.GetRow(1, row);
    EXPECT_EQ((std::vector<int>(row, row + 4)), (std::vector<int>{0, 255, 0, 0}));
    int column[3];
    inverse.GetColumn(1, column);
    EXPECT_EQ((std::vector<int>(column, column + 3)), (std::vector<int>{0, 255, 0}));
}

// The bitmap source reads whole rows and sums stretches of pixels from the stored bytes;
// every row and column and every stretch, in or partly out of the image, in either
// polarity, must give what the pixels give one by one.
TEST(DbscanSources, LinesAndStretchSumsMatchThePixels) {
    Canvas canvas(37, 5);
    uint32_t seed = 12345;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) & 1) canvas.Set(x, y);
        }
    for (int flags : {0, 2}) {
        canvas.bitmap.flags = flags;
        const IntenseDefault source(canvas.bitmap);
        for (int y = -1; y <= 5; ++y) {
            std::vector<int> row(37);
            source.GetRow(y, row.data());
            for (int x = 0; x < 37; ++x) ASSERT_EQ(row[x], source.GetIntensity(x, y)) << "row " << y << " x " << x;
        }
        for (int x = -1; x <= 37; ++x) {
            std::vector<int> column(5);
            source.GetColumn(x, column.data());
            for (int y = 0; y < 5; ++y) ASSERT_EQ(column[y], source.GetIntensity(x, y)) << "column " << x << " y " << y;
        }
        for (bool horizontal : {true, false})
            for (int y = -1; y <= 5; ++y)
                for (int x = -10; x <= 45; ++x)
                    for (int length = 1; length <= 50; length += 7) {
                        ASSERT_EQ(source.SumWithThreshold(x, y, length, horizontal, 128),
                                  source.BarImageable::SumWithThreshold(x, y, length, horizontal, 128))
                            << "flags " << flags << " horizontal " << horizontal << " at " << x << "," << y
                            << " length " << length;
                    }
    }
}

// The run lengths of a line of pixels, light first, written plainly.
std::vector<int> PlainRuns(const std::vector<bool>& light) {
    std::vector<int> runs{0};
    bool current = true;
    for (bool l : light) {
        if (l != current) runs.push_back(0);
        ++runs.back();
        current = l;
    }
    return runs;
}

// Forward lines of the reader's own source are read straight from the bits, a 64-pixel word
// at a time along rows and down a copy of the bitmap turned on its side: on random bitmaps
// of both polarities, with widths and heights around the byte and word sizes, sparse to dense ink and random padding bits after each row, every row and column
// profile and its histogram counts match the pixels.
TEST(DbscanLine, ProfilesReadFromTheBitsMatchThePixels) {
    std::mt19937 rng(99);
    for (int w : {1, 7, 8, 63, 64, 65, 129, 200})
        for (int h : {1, 5, 8, 64, 70, 129})
            for (int inkPercent : {0, 3, 50, 97, 100})
                for (int flags : {0, 2}) {
                    const int stride = (w + 7) / 8 + static_cast<int>(rng() % 3);
                    std::vector<uint8_t> bytes(static_cast<size_t>(stride * h));
                    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
                    Bitmap bitmap{flags, w, h, stride, 1, 1, bytes.data()};
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const bool ink = static_cast<int>(rng() % 100) < inkPercent;
                            uint8_t& byte = bytes[static_cast<size_t>(y * stride + x / 8)];
                            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                            byte = (ink != (flags == 2)) ? (byte | bit) : (byte & ~bit);
                        }
                    {
                        BarReader reader(&bitmap);
                        std::vector<int> runs(static_cast<size_t>(w + h + 3), -1);
                        std::vector<int> samples(static_cast<size_t>(w + h), 0);
                        for (bool rows : {true, false}) {
                            for (int line = 0; line < (rows ? h : w); ++line) {
                                std::vector<bool> light;
                                for (int k = 0; k < (rows ? w : h); ++k)
                                    light.push_back(!(rows ? BitmapInkAt(&bitmap, k, line) : BitmapInkAt(&bitmap, line, k)));
                                const std::vector<int> expected = PlainRuns(light);
                                for (int threshold : {1, 128, 255}) {
                                    Rainbow histogram;
                                    const int count = reader.ReadLine(rows ? 0 : line, rows ? line : 0, runs.data(),
                                                                      threshold, rows ? 90 : 180, samples.data(), &histogram);
                                    ASSERT_EQ(Runs(runs.data(), count), expected)
                                        << w << "x" << h << " flags " << flags << (rows ? " row " : " column ") << line;
                                    ASSERT_EQ(runs[static_cast<size_t>(count)], 0);
                                    int64_t ink = 0;
                                    for (bool l : light) ink += l ? 0 : 1;
                                    EXPECT_EQ(histogram.CountAt(0), ink);
                                    EXPECT_EQ(histogram.CountAt(255), static_cast<int64_t>(light.size()) - ink);
                                }
                            }
                        }
                    }
                }
}

// Row-scan edge with one rectangle per listed row.
std::unique_ptr<Edge> EdgeOnRows(const std::vector<int>& rows, int x, int width) {
    auto e = std::make_unique<Edge>(90, 1, Rectangle(x, rows[0], width, 1), 1, 0.0, 5, 128);
    for (size_t i = 1; i < rows.size(); ++i) e->AddRectangle(Rectangle(x, rows[i], width, 1));
    return e;
}

TEST(DbscanSplit, LightGapsCutTheEdgeDarkOnesDoNot) {
    struct Case {
        const char* name;
        const char* gapRow;
        size_t pieces;
    };
    const Case cases[] = {
        {"paper gap", "........................................", 2},
        {"gap as mixed as the pattern", "..........#####.........................", 2},
        {"ink gap", "########################################", 0},
    };
    const char* pattern = "..........#####.........................";
    for (const Case& c : cases) {
        Canvas canvas(40, 14);
        for (int y = 0; y < 14; ++y) canvas.Row(y, (y == 6 || y == 7) ? c.gapRow : pattern);
        BarReader reader(&canvas.bitmap);
        auto edge = EdgeOnRows({0, 1, 2, 3, 4, 5, 8, 9, 10, 11}, 10, 10);
        EXPECT_EQ(reader.DarkPercentage(edge.get(), 10, 0, 10, true), -12650);
        std::vector<std::unique_ptr<Edge>> pieces;
        for (Edge* p : reader.SplitEdge(edge.get())) pieces.emplace_back(p);
        ASSERT_EQ(pieces.size(), c.pieces) << c.name;
        if (c.pieces == 2) {
            EXPECT_EQ(pieces[0]->RectangleCount(), 6) << c.name;
            EXPECT_EQ(pieces[1]->RectangleCount(), 4) << c.name;
            EXPECT_EQ(pieces[1]->RectangleAt(0)->y, 8) << c.name;
        }
    }
    // Rectangles a quarter of the mean width apart or closer are never examined.
    Canvas paper(40, 30);
    BarReader reader(&paper.bitmap);
    auto dense = EdgeOnRows({0, 2, 4, 6}, 10, 10);
    EXPECT_TRUE(reader.SplitEdge(dense.get()).empty());
}

// A result between two fitted vertical edges at x = left and x = right, rows top..top+20.
struct Fixture {
    Fixture(int left, int right, int top)
        : a(EdgeOnRows({top, top + 10, top + 20}, left, 10)), b(EdgeOnRows({top, top + 10, top + 20}, right, 10)) {
        a->Fit();
        b->Fit();
    }
    BarCode* Make(int reads) {
        auto* r = new BarCode("0123", 15, -1, a.get(), b.get(), 18, 0, 0.0, 2);
        r->BuildOutline();
        r->SetReadCount(reads);
        return r;
    }
    std::unique_ptr<Edge> a, b;
};

TEST(DbscanFilter, OverlappingResultsKeepTheBetterRead) {
    Fixture small(10, 60, 10);
    Fixture large(10, 90, 10);
    Fixture apart(300, 350, 10);
    struct Case {
        const char* name;
        Fixture* first;
        int firstReads;
        Fixture* second;
        int secondReads;
        std::vector<int> kept;  // indexes of the survivors
    };
    const Case cases[] = {
        {"3 and 5", &small, 3, &small, 5, {1}},
        {"4 and 4", &small, 4, &small, 4, {0, 1}},
        {"0 and 7, larger second", &small, 0, &large, 7, {1}},
        {"7 and 0, larger second", &small, 7, &large, 0, {1}},
        {"apart", &small, 3, &apart, 5, {0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<BarCode*> list = {c.first->Make(c.firstReads), c.second->Make(c.secondReads)};
        const std::vector<BarCode*> before = list;
        std::vector<BarCode*> kept = BarReader::FilterResults(list);
        ASSERT_EQ(kept.size(), c.kept.size()) << c.name;
        for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(kept[k], before[static_cast<size_t>(c.kept[k])]) << c.name;
        for (BarCode* r : kept) delete r;
    }
    // A result without an outline never survives.
    Fixture f(10, 60, 10);
    std::vector<BarCode*> bare = {new BarCode("0123", 15, -1, f.a.get(), f.b.get(), 18, 0, 0.0, 2)};
    EXPECT_TRUE(BarReader::FilterResults(bare).empty());
}

// The mask searches a row of the result's rectangle for outline corners; the rectangle
// ends just before its right and bottom lines, so only corners inside it count.
TEST(DbscanMask, OnlyCornersInsideTheRectangleBlankALine) {
    Fixture f(10, 60, 10);
    std::unique_ptr<BarCode> r(f.Make(1));
    ASSERT_NE(r->GetOutline(), nullptr);
    ASSERT_TRUE(r->GetRectangle()->Equals(Rectangle(10, 10, 50, 20)));
    const ImageMask mask({r.get()});
    std::vector<int> row(80, 0);
    mask.MaskRow(10, row.data(), 80);  // corners (10, 10) and (60, 10): the second lies on the far line
    EXPECT_EQ(row, std::vector<int>(80, 0));
    mask.MaskRow(20, row.data(), 80);  // no corner on this row
    EXPECT_EQ(row, std::vector<int>(80, 0));
    std::vector<int> column(40, 0);
    mask.MaskColumn(10, column.data(), 40);
    EXPECT_EQ(column, std::vector<int>(40, 0));
    // An edge whose rectangle covers the whole outline lies inside the symbol; one beside it does not.
    Edge covering(90, 1, Rectangle(0, 0, 100, 50), 1, 0.0, 5, 128);
    EXPECT_TRUE(mask.ContainsEdge(&covering));
    auto far = EdgeOnRows({100, 110, 120}, 200, 10);
    EXPECT_FALSE(mask.ContainsEdge(far.get()));
    EXPECT_FALSE(ImageMask({}).ContainsEdge(&covering));
}

TEST(DbscanRead, OptionChecksThrowTheirTexts) {
    Canvas canvas(20, 20);
    struct Case {
        const char* name;
        ReadOptions options;
        const char* text;
    };
    std::vector<Case> cases;
    ReadOptions none;
    none.readRSS14 = none.readRSSExpanded = none.readRSSLimited = 0;
    none.scanRowsForward = none.scanRowsBackward = none.scanColumnsDownward = none.scanColumnsUpward = 0;
    cases.push_back({"no symbology", none, "No symbology specified."});
    ReadOptions noDirection;
    noDirection.scanRowsForward = noDirection.scanRowsBackward = 0;
    noDirection.scanColumnsDownward = noDirection.scanColumnsUpward = 0;
    cases.push_back({"no direction", noDirection, "No read direction specified."});
    ReadOptions interval;
    interval.scanInterval = 0;
    cases.push_back({"interval 0", interval, "ReadOptions.scanInterval out of allowed range (>=1)."});
    for (const Case& c : cases) {
        BarReader reader(&canvas.bitmap);
        std::string thrown;
        try {
            reader.Read(c.options);
        } catch (const std::string& text) {
            thrown = text;
        }
        EXPECT_EQ(thrown, c.text) << c.name;
    }
    // One-pixel-high and one-pixel-wide images of alternating pixels: a row profile has a run
    // per pixel, more than the pass buffer of width + height holds for such shapes.
    for (const auto& [w, h] : {std::pair<int, int>{301, 1}, std::pair<int, int>{1, 301}, std::pair<int, int>{300, 2}}) {
        Canvas thin(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if ((x + y) % 2 == 0) thin.Set(x, y);
            }
        }
        BarReader reader(&thin.bitmap);
        ReadOptions o;
        o.scanInterval = 1;
        EXPECT_TRUE(reader.Read(o).empty()) << w << "x" << h;
    }
    for (int stripes : {0, -3, 1, 4}) {
        ReadOptions o;
        o.stripeCount = stripes;
        BarReader reader(&canvas.bitmap);
        EXPECT_TRUE(reader.Read(o).empty()) << stripes;
    }
}

}  // namespace
}  // namespace veltro
