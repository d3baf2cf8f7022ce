// Scene, binarisation, locator and recognition helpers of the QR reader tests.
#include "reader_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "QRTestGrid.h"
#include "core/image/ImageFactory.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"
#include "qr/QRTables.h"

namespace qrtest {

BinarisedFrame Binarise(const testsupport::GreyFrame& frame)
{
    BinarisedFrame out;
    out.image.reset(ImageFactory::CreateBitonalFromPixels(frame.height, frame.width, frame.stride, 8,
                                                          frame.pixels.data(), 2, nullptr));
    if (out.image) {
        BarcodeRecognizer recognizer;
        recognizer.DescribeImage(out.image.get(), 0, &out.bitmap);
    }
    return out;
}

namespace {

tagPOINT PixelAt(const testsupport::PlacedSymbol& s, double u, double v)
{
    double x, y;
    testsupport::PlacedPoint(s, u, v, &x, &y);
    return tagPOINT{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
}

// A finder pattern whose 7 x 7 modules start at module (u0, v0): its outer corner pixels a
// little inside the pattern, in clockwise order from the top-left as stored.
QRPositionLocator Finder(const testsupport::PlacedSymbol& s, double u0, double v0, int32_t polarity)
{
    const double e = 0.1;  // a tenth of a module inside, on the pattern's outer pixels
    QRPositionLocator l;
    l.corners[0] = PixelAt(s, u0 + e, v0 + e);
    l.corners[1] = PixelAt(s, u0 + 7 - e, v0 + e);
    l.corners[2] = PixelAt(s, u0 + 7 - e, v0 + 7 - e);
    l.corners[3] = PixelAt(s, u0 + e, v0 + 7 - e);
    // Module sizes as the crossing checks measure them: in steps of a rasterised line, which
    // counts the pixels along its major axis.
    auto steps = [](tagPOINT p, tagPOINT q) { return std::max(std::abs(q.x - p.x), std::abs(q.y - p.y)) + 1; };
    l.moduleSize1 = steps(l.corners[0], l.corners[1]) / 7.0;
    l.moduleSize2 = steps(l.corners[0], l.corners[3]) / 7.0;
    int sx = 0, sy = 0;
    for (const tagPOINT& p : l.corners) {
        sx += p.x;
        sy += p.y;
    }
    l.centre = tagPOINT{sx / 4, sy / 4};
    l.bounds[0] = l.bounds[2] = l.corners[0].x;
    l.bounds[1] = l.bounds[3] = l.corners[0].y;
    for (const tagPOINT& p : l.corners) {
        l.bounds[0] = std::min(l.bounds[0], p.x);
        l.bounds[1] = std::min(l.bounds[1], p.y);
        l.bounds[2] = std::max(l.bounds[2], p.x);
        l.bounds[3] = std::max(l.bounds[3], p.y);
    }
    l.polarity = polarity;
    return l;
}

} // namespace

LocatorTriple LocatorsOf(const testsupport::PlacedSymbol& s, int32_t polarity)
{
    const double n = s.columns;
    return LocatorTriple{Finder(s, 0, 0, polarity), Finder(s, n - 7, 0, polarity), Finder(s, 0, n - 7, polarity)};
}

std::vector<std::string> RecognizeQR(const testsupport::GreyFrame& frame, int maxResults)
{
    std::vector<std::string> texts;
    BinarisedFrame bin = Binarise(frame);
    if (!bin.image)
        return texts;
    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(maxResults);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(SymbologyQRCode);
    int32_t count = 0;
    if (recognizer.Recognize(bin.image.get(), 0, &count) != 0)
        return texts;
    for (int i = 0; i < recognizer.GetRecognizedCount(); ++i) {
        const BarcodeResult* r = recognizer.GetResult(i);
        if (r && r->IsRecognized())
            texts.emplace_back(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength());
    }
    return texts;
}

testsupport::PlacedSymbol PlaceQR(const std::string& text, int version, double centreX, double centreY,
                                  double moduleSize, double rotation, double tilt, double tiltAxis, bool mirrored)
{
    const ModuleGrid grid = EncodeQR(text, 2, version, -1);
    return testsupport::PlaceSymbol(grid.size, grid.size, grid.modules, centreX, centreY, moduleSize, rotation,
                                    tilt, tiltAxis, mirrored);
}

std::string TextForVersion(int version, uint32_t seed)
{
    // Byte mode at level M: capacity of the version less the mode and count bits, so that
    // zint needs exactly this version.
    const QRVersionInfo& row = *QRVersionRow(version);
    const int data = row.totalCodewords - row.levels[QRLevelM].totalEcCodewords;
    const int length = data - (version < 10 ? 2 : 3) - 1;
    std::string text;
    uint32_t x = seed * 2654435761u + 12345u;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        text.push_back(static_cast<char>('a' + (x >> 16) % 26));
    }
    return text;
}

} // namespace qrtest
