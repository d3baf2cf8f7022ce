// libzint DataMatrix fixtures for the reader tests.
#include "DataMatrixZint.h"

#include <zint.h>

#include "datamatrix/DataMatrixSymbol.h"

namespace dmtest {

// Turns text into a libzint DataMatrix symbol, recovers the codewords from its modules, and
// renders it to a grey frame that the engine reads back. A test encodes first, then passes the
// symbol either to CodewordsOf or through RenderSymbol to ReadFrame. Nothing is shared between
// calls, and failures come back as an empty optional or vector.
std::optional<testsupport::ZintSymbol> EncodeDataMatrix(const std::string& data, int size,
                                                        int inputMode)
{
    testsupport::ZintOptions options;
    options.option2 = size;
    options.inputMode = inputMode;
    return testsupport::ZintSymbol::Encode(BARCODE_DATAMATRIX, data, options);
}

// Inverts the placement: the map says which codeword bit a module carries, so OR-ing in the dark
// modules rebuilds the words.
std::vector<uint8_t> CodewordsOf(const testsupport::ZintSymbol& symbol)
{
    DataMatrixSymbol geometry;
    if (!geometry.BuildModuleMap(symbol.rows, symbol.width))
        return {};
    std::vector<uint8_t> codewords(size_t(geometry.size->TotalCodewords()), 0);
    // The outer one-module border is skipped, so the map is indexed by inner rows and columns and
    // the symbol by the same position plus one.
    const int inner = symbol.width - 2;
    for (int r = 0; r < symbol.rows - 2; ++r) {
        for (int c = 0; c < inner; ++c) {
            const int32_t e = geometry.moduleMap[size_t(r) * inner + c];
            // An entry holds the codeword index above bit 7 and the bit mask in the low byte:
            // 0x0380 sets the top bit of codeword 3. Zero marks a module that carries no codeword
            // bit.
            if (e != 0 && symbol.At(r + 1, c + 1))
                codewords[size_t(e >> 8)] |= uint8_t(e & 0xFF);
        }
    }
    return codewords;
}

} // namespace dmtest

#include <cmath>
#include <memory>
#include <random>

#include "core/image/Image.h"
#include "engine/BarcodeRecognizer.h"

namespace dmtest {

Frame RenderSymbol(const testsupport::ZintSymbol& symbol, const RenderOptions& o)
{
    const double pi = 3.14159265358979323846;
    const double a = o.angleDegrees * pi / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const double symbolW = (symbol.width + 2 * o.quietModules) * o.moduleSize;
    const double symbolH = (symbol.rows + 2 * o.quietModules) * o.moduleSize;
    Frame frame;
    // Bounding box of the rotated symbol with its quiet zone. For 10 x 10 modules and default
    // options the side is 72 pixels, giving a frame of 74 at 0 degrees and 104 at 45.
    frame.width = int(std::ceil(std::fabs(symbolW * cs) + std::fabs(symbolH * sn))) + 2;
    frame.height = int(std::ceil(std::fabs(symbolW * sn) + std::fabs(symbolH * cs))) + 2;
    // Whole-pixel centre: axis-parallel renders keep module edges on pixel edges.
    const double cx = std::floor(frame.width / 2.0), cy = std::floor(frame.height / 2.0);
    auto darkAt = [&](double x, double y) {
        // Frame point back into module coordinates.
        const double dx = x - cx, dy = y - cy;
        const double u = (dx * cs + dy * sn) / o.moduleSize + symbol.width / 2.0;
        const double v = (-dx * sn + dy * cs) / o.moduleSize + symbol.rows / 2.0;
        // floor, not a plain cast: -0.5 must become column -1 and read as light, where truncation
        // would give column 0.
        const int column = int(std::floor(u)), row = int(std::floor(v));
        return column >= 0 && row >= 0 && column < symbol.width && row < symbol.rows &&
               symbol.At(row, column);
    };
    std::vector<double> level(size_t(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Sixteen samples per pixel at offsets 0.125 to 0.875. The dark count scales the grey
            // from 210 (none) to 40 (all); 8 dark samples give 125.
            int dark = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    dark += darkAt(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            level[size_t(y) * frame.width + x] = 210.0 - (210.0 - 40.0) * dark / 16.0;
        }
    // The radius is rounded to whole pixels: 0.4 leaves the image sharp, 0.5 already averages 3 x
    // 3.
    const int r = int(o.blur + 0.5);
    std::mt19937 rng(o.seed);
    // The distribution needs a positive deviation, so 1.0 fills in when noise is off and no value
    // is drawn.
    std::normal_distribution<double> gauss(0.0, o.noise > 0 ? o.noise : 1.0);
    frame.pixels.resize(level.size());
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            double sum = 0;
            int n = 0;
            for (int yy = y - r; yy <= y + r; ++yy)
                for (int xx = x - r; xx <= x + r; ++xx) {
                    // Near the frame edge the mean covers just the pixels inside; the centre pixel
                    // always counts, so n is never 0.
                    if (xx < 0 || yy < 0 || xx >= frame.width || yy >= frame.height)
                        continue;
                    sum += level[size_t(yy) * frame.width + xx];
                    ++n;
                }
            double v = sum / n;
            if (o.noise > 0)
                v += gauss(rng);
            // Noise can leave the byte range, so the value is clamped before the cast, which would
            // otherwise wrap.
            frame.pixels[size_t(y) * frame.width + x] =
                uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
        }
    return frame;
}

std::optional<std::string> ReadFrame(const Frame& frame)
{
    std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromPixels(
        frame.height, frame.width, frame.width, 8, frame.pixels.data(), 2, nullptr));
    if (!image)
        return std::nullopt;
    BarcodeRecognizer recognizer;
    recognizer.SetSymbologies(0x400000);
    recognizer.SetMaxResults(1);
    int32_t count = 0;
    if (recognizer.Recognize(image.get(), 0, &count) != 0 || count < 1)
        return std::nullopt;
    const BarcodeResult* result = recognizer.GetResult(0);
    if (result == nullptr || result->GetType() != 0x400000)
        return std::nullopt;
    // Built from pointer and length so that zero bytes in the text survive, and copied before the
    // recognizer is destroyed.
    return std::string(reinterpret_cast<const char*>(result->GetData()),
                       size_t(result->GetDataLength()));
}

} // namespace dmtest
