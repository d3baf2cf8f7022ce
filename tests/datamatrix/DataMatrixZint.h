// Test helpers over libzint DataMatrix symbols: encoding, reading the codewords back out of
// the module matrix through the reader's own placement map, and rendering to a bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/ZintSymbol.h"

namespace dmtest {

std::optional<testsupport::ZintSymbol> EncodeDataMatrix(const std::string& data, int size = 0,
                                                        int inputMode = 0);

// Codewords in placement order (data then check words); empty when the size is unknown.
std::vector<uint8_t> CodewordsOf(const testsupport::ZintSymbol& symbol);

} // namespace dmtest

namespace dmtest {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height grey
};

struct RenderOptions {
    double moduleSize = 4.0;
    double angleDegrees = 0.0;
    int quietModules = 4;
    double blur = 0.0;   // box blur radius in pixels, 0 = sharp (4 x 4 supersampling only)
    double noise = 0.0;  // Gaussian noise standard deviation in grey levels
    uint32_t seed = 1;
};

// The module matrix rotated about its centre and rendered with area sampling.
Frame RenderSymbol(const testsupport::ZintSymbol& symbol, const RenderOptions& options);

// The text the reader reports for a frame through the engine with the DataMatrix mask only,
// or nothing when no result was recognised.
std::optional<std::string> ReadFrame(const Frame& frame);

} // namespace dmtest
