// Times the QR finder search (row and column groups, tracing, locators) and the triple
// enumeration on fixed frames: a symbol-like pattern, text-like clutter, a plaid of
// finder-proportioned stripes and a hundred finder-like squares.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "qr/QRTriangles.h"
#include "qr/ReaderQR.h"

namespace {

// The values travel through the benchmark arguments as plain integers and are cast back, so the
// order fixes the kind numbers 0 to 3 seen in the benchmark names.
enum FrameKind { kSymbol, kText, kPlaid, kHundredFinders };

// A one-bit image that owns its pixels, while bitmap holds a raw pointer into rows. Moving a Frame
// keeps the vector's buffer and so the pointer; a copy would have its own rows but a bitmap still
// pointing at the source's.
struct Frame {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> rows;  // ink stored as 0 bits
    Bitmap bitmap{};

    // The most significant bit is the leftmost pixel: x = 10 clears mask 0x20 in byte 1 of the
    // row. Pixels outside the frame are ignored, so shapes may hang over an edge.
    void Ink(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            rows[size_t(y) * stride + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
    void Block(int x0, int y0, int w, int h)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Ink(x, y);
    }
    // The ring number is the distance to the nearest edge of the 7x7 square. Ring 1 is skipped and
    // rings 2 and 3 form the 3x3 core, so the middle row reads 1:1:3:1:1. The skipped ring is not
    // cleared and shows whatever was there before.
    void Finder(int x0, int y0, int module)
    {
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                const int ring = std::min({r, c, 6 - r, 6 - c});
                if (ring != 1)
                    Block(x0 + c * module, y0 + r * module, module, module);
            }
    }
};

Frame MakeFrame(int width, int height, FrameKind kind)
{
    Frame f;
    f.width = width;
    f.height = height;
    f.stride = (width + 7) / 8;
    f.rows.assign(size_t(f.stride) * height, 0xff);
    std::mt19937 rng(11);
    switch (kind) {
    case kSymbol: {
        // A 57-module symbol layout of 4-pixel modules: three finders, random modules between.
        const int module = 4, size = 57, x0 = width / 2 - size * module / 2, y0 = height / 2 - size * module / 2;
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                // Eight modules rather than seven are kept free at each finder, which leaves a
                // light separator of one module between finder and random data.
                const bool finderArea = (r < 8 && c < 8) || (r < 8 && c >= size - 8) || (r >= size - 8 && c < 8);
                if (!finderArea && rng() % 2)
                    f.Block(x0 + c * module, y0 + r * module, module, module);
            }
        f.Finder(x0, y0, module);
        f.Finder(x0 + (size - 7) * module, y0, module);
        f.Finder(x0, y0 + (size - 7) * module, module);
        break;
    }
    case kText:
        for (int y = 8; y + 12 < height; y += 15)
            for (int x = 8; x + 8 < width; x += 9) {
                const unsigned shape = rng();
                if (shape & 1) f.Block(x, y, 2, 12);
                if (shape & 2) f.Block(x + 6, y, 2, 12);
                if (shape & 4) f.Block(x, y, 8, 2);
                if (shape & 8) f.Block(x, y + 10, 8, 2);
                if (shape & 16) f.Block(x, y + 5, 8, 2);
            }
        break;
    case kPlaid: {
        // Stripes 1:1:3:1:1 of mixed module sizes in both directions, XOR-ed: every row and
        // column is full of finder groups.
        std::vector<uint8_t> stripes(std::max(width, height));
        for (size_t p = 0; p < stripes.size();) {
            // Each group is 8 * m pixels long, 16 to 40, and its sixth stripe is the light gap
            // before the next group. The inner loop's bound cuts the last group off at the end of
            // the array.
            const int m = 2 + int(rng() % 4);
            const int widths[] = {m, m, 3 * m, m, m, m};
            for (int s = 0; s < 6; ++s)
                for (int i = 0; i < widths[s] && p < stripes.size(); ++i)
                    stripes[p++] = s % 2 == 0 ? 1 : 0;
        }
        // Rows where stripes[y] is 0 show the stripe sequence itself, and rows where it is 1 show
        // its inverse.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (stripes[x] ^ stripes[y])
                    f.Ink(x, y);
        break;
    }
    case kHundredFinders:
        for (int gy = 0; gy < 10; ++gy)
            for (int gx = 0; gx < 10; ++gx)
                f.Finder(8 + gx * (width / 10), 8 + gy * (height / 10), 3);
        break;
    }
    // The pointer is taken after assign has given rows its final size; resizing rows later could
    // leave it dangling.
    f.bitmap = Bitmap{kBitmapInkIsZero, width, height, f.stride, 1, 1, f.rows.data()};
    return f;
}

void BM_FinderSearch(benchmark::State& state)
{
    Frame frame = MakeFrame(int(state.range(0)), int(state.range(1)), FrameKind(state.range(2)));
    size_t locators = 0, triples = 0;
    for (auto _ : state) {
        // A fresh reader for each iteration keeps locators from one search out of the next, at the
        // price of timing its construction too.
        ReaderQR reader;
        RecognizerOptions options{};
        options.region = {0, 0, frame.width - 1, frame.height - 1};
        options.polarity = 1;
        reader.FindFinderPatterns(&options, &frame.bitmap);
        std::vector<tagPOINT> centres;
        for (const QRPositionLocator& l : reader.locators.accepted)
            centres.push_back(l.centre);
        SortedTriangleList list(centres);
        int i, j, k;
        triples = 0;
        // The indices refer to centres, which was filled in the order of the accepted list, so
        // they select the matching locators. The triple is checked on copies, leaving the list
        // itself unchanged for later triples.
        while (list.NextTriangle(i, j, k)) {
            QRPositionLocator a = reader.locators.accepted[i], b = reader.locators.accepted[j],
                              c = reader.locators.accepted[k];
            triples += ReaderQR::CheckFinderTriple(a, b, c) ? 1 : 0;
        }
        locators = reader.locators.accepted.size();
    }
    state.counters["locators"] = double(locators);
    state.counters["triples"] = double(triples);
}

// Two products are used so that widths and heights stay paired; a single one over both sizes would
// also run 640x720 and 1280x480.
BENCHMARK(BM_FinderSearch)
    ->ArgNames({"w", "h", "kind"})
    ->ArgsProduct({{640}, {480}, {kSymbol, kText, kPlaid, kHundredFinders}})
    ->ArgsProduct({{1280}, {720}, {kSymbol, kText, kPlaid, kHundredFinders}})
    ->Unit(benchmark::kMillisecond);

} // namespace
