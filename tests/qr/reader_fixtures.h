// Helpers of the QR reader tests: symbols from libzint placed in grey scenes, binarised as the
// request path does, the locators a placed symbol's finder patterns give, and recognition
// through the engine with the host's settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"
#include "core/image/ImageBitonal.h"
#include "qr/QRPositionLocator.h"
#include "support/GreyRender.h"

namespace qrtest {

// A grey frame binarised by the request path's image creator, described as the engine's
// Bitmap (ink stored as 0 bits, as the engine's default polarity gives).
struct BinarisedFrame {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};
BinarisedFrame Binarise(const testsupport::GreyFrame& frame);

// The locators of a placed symbol's three finder patterns, corners turned as the triple check
// turns them: A's corner 0, B's corner 1 and C's corner 3 are the symbol's outer corners.
// polarity codes the stored bit of the rings (1 for dark rings on the engine's bitmap).
struct LocatorTriple {
    QRPositionLocator a, b, c;
};
LocatorTriple LocatorsOf(const testsupport::PlacedSymbol& symbol, int32_t polarity = 1);

// The texts the recogniser reports with the host's settings (maxResults, scan step 10, the QR
// mask bit), recognised results only.
std::vector<std::string> RecognizeQR(const testsupport::GreyFrame& frame, int maxResults = 1);

// A placed QR symbol of zint's encoding of `text` at `version` (level M, zint's mask).
testsupport::PlacedSymbol PlaceQR(const std::string& text, int version, double centreX, double centreY,
                                  double moduleSize, double rotation = 0, double tilt = 0,
                                  double tiltAxis = 0, bool mirrored = false);

// Text of a length that needs exactly `version` at level M in byte mode.
std::string TextForVersion(int version, uint32_t seed = 0);

} // namespace qrtest
