// Frame building and recognition for the postal reader tests.
#include "PostalFrames.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "engine/BarcodeRecognizer.h"
#include "support/GreyRender.h"
#include "support/ImageFile.h"
#include "support/ZintSymbol.h"

namespace postaltest {

// Makes grey test frames, either rendered from zint symbols or loaded from PNG files, and reads
// them back through the recogniser. RenderSymbol pads the symbol, turns it and then adds noise;
// Recognise binarises a frame and copies the first result into a ReadResult. Pixels lie row after
// row without padding, so width is also the stride. Grey 210 is the background of both the margin
// and the corners a turn uncovers, so the two must stay equal.
GreyImage BlankImage(int width, int height, uint8_t grey)
{
    GreyImage out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, grey);
    return out;
}

std::optional<GreyImage> RenderSymbol(int zintSymbology, const std::string& data, const FrameSpec& spec)
{
    auto symbol = testsupport::ZintSymbol::Encode(zintSymbology, data);
    if (!symbol)
        return std::nullopt;
    testsupport::GreyRenderOptions options;
    options.moduleWidth = spec.modulePx;
    // With the default modulePx of 3 and rowHeightPx of 0, a matrix row is 9 pixels high.
    options.moduleHeight = spec.rowHeightPx > 0 ? spec.rowHeightPx : 3 * spec.modulePx;
    // Quiet zone and noise are off here because the margin and the seeded noise are added below.
    options.quietZone = 0;
    options.noise = 0.0;
    const testsupport::GreyFrame frame = testsupport::RenderGrey(*symbol, options);
    GreyImage image = BlankImage(frame.width + 2 * spec.margin, frame.height + 2 * spec.margin, 210);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            image.pixels[static_cast<size_t>(y + spec.margin) * image.width + x + spec.margin] = frame.At(x, y);
    if (spec.degrees != 0.0)
        image = Turned(image, spec.degrees);
    // Noise comes after the turn, so interpolation does not smooth it and the uncovered corners
    // get it too.
    if (spec.noise > 0.0) {
        std::mt19937 random(spec.seed);
        std::normal_distribution<double> gauss(0.0, spec.noise);
        // Clamping must precede the cast, as converting an out-of-range double to uint8_t is
        // undefined.
        for (uint8_t& p : image.pixels)
            p = static_cast<uint8_t>(std::min(255.0, std::max(0.0, p + gauss(random))));
    }
    return image;
}

// Bilinear turn about the centre into a frame large enough for the turned image.
GreyImage Turned(const GreyImage& image, double degrees)
{
    const double a = degrees * 3.14159265358979 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Bounding box of the turned frame: 100 x 40 at 30 degrees needs 86.6 + 20 = 106.6, so 107
    // wide, and 50 + 34.6 = 84.6, so 85 high.
    const int width = static_cast<int>(std::ceil(std::fabs(image.width * c) + std::fabs(image.height * s)));
    const int height = static_cast<int>(std::ceil(std::fabs(image.width * s) + std::fabs(image.height * c)));
    GreyImage out = BlankImage(width, height, 210);
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    const double ox = width / 2.0, oy = height / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each output pixel centre is turned back into the source, which leaves no holes; a
            // positive angle turns clockwise on screen, since y runs down.
            const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
            const double sx = c * dx + s * dy + cx - 0.5;
            const double sy = -s * dx + c * dy + cy - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            // Interpolation needs all four neighbours. Pixels without them stay 210, so even a
            // turn by 0 degrees blanks the last column and row.
            if (x0 < 0 || y0 < 0 || x0 + 1 >= image.width || y0 + 1 >= image.height)
                continue;
            const double fx = sx - x0, fy = sy - y0;
            auto at = [&](int px, int py) { return static_cast<double>(image.pixels[static_cast<size_t>(py) * image.width + px]); };
            const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                             fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            out.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v + 0.5);
        }
    return out;
}

std::unique_ptr<ImageBitonal> Binarise(const GreyImage& image)
{
    // The factory gets a mutable pointer, which the const image cannot give.
    std::vector<uint8_t> grey = image.pixels;
    return std::unique_ptr<ImageBitonal>(ImageFactory::CreateBitonalFromPixels(
        image.height, image.width, image.width, 8, grey.data(), 2, nullptr));
}

ReadResult Recognise(const GreyImage& image, int32_t mask, bool appendCheck, int32_t direction,
                     int32_t customerInfo)
{
    ReadResult out;
    // Without a bitmap the result keeps its defaults, status -1 and count 0.
    std::unique_ptr<ImageBitonal> bitonal = Binarise(image);
    if (!bitonal)
        return out;
    BarcodeRecognizer recognizer;
    recognizer.SetSymbologies(mask);
    recognizer.SetMaxResults(1);
    recognizer.SetAppendCheckCharacters(appendCheck ? 1 : 0);
    recognizer.SetDirection(direction);
    recognizer.SetAustraliaPostCustomerInfo(customerInfo);
    int32_t count = 0;
    out.status = recognizer.Recognize(bitonal.get(), 0, &count);
    out.count = count;
    if (BarcodeResult* r = recognizer.GetResult(0)) {
        // The length counts the terminating zero: 6 bytes give 5 characters. The guard keeps a
        // length of 0 from becoming a huge size_t.
        if (r->GetDataLength() > 0)
            out.text.assign(reinterpret_cast<const char*>(r->GetData()),
                            static_cast<size_t>(r->GetDataLength() - 1));
        out.type = r->GetType();
        out.confidence = r->GetConfidence();
        out.checkCount = r->GetCheckCharacterCount();
        out.angle = r->GetAngle();
        out.name = r->GetName().CStr();
    }
    return out;
}

std::optional<GreyImage> LoadPng(const std::string& path)
{
    testsupport::GreyFrame frame;
    if (!testsupport::LoadGreyImage(path, &frame))
        return std::nullopt;
    GreyImage out = BlankImage(frame.width, frame.height, 0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            out.pixels[static_cast<size_t>(y) * frame.width + x] = frame.At(x, y);
    return out;
}

} // namespace postaltest
