// Test-time renderer: a module matrix to an 8-bit grey frame at a scale, with a lighting
// gradient, Gaussian noise, either polarity, an odd extra width and padded row strides.
// Reader tests use it to build camera-like frames from libzint symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class ZintSymbol;

struct GreyRenderOptions {
    int moduleWidth = 4;     // pixels per module across
    int moduleHeight = 4;    // pixels per module row (linear symbols: the bar height)
    int quietZone = 4;       // background modules on every side
    int dark = 40;           // grey of dark modules before lighting and noise
    int light = 210;         // grey of light modules and the background
    double gradient = 0.0;   // brightness falls by this fraction from the top-left to the bottom-right
    double noise = 0.0;      // standard deviation of Gaussian noise, in grey levels
    bool inverted = false;   // light modules on a dark background
    int extraWidth = 0;      // background pixels added at the right (odd frame widths)
    int extraHeight = 0;     // background pixels added at the bottom
    int stridePadding = 0;   // bytes after each row; filled with paddingValue
    uint8_t paddingValue = 0x5a;
    uint32_t seed = 1;
};

struct GreyFrame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels; // height * stride bytes, the last row padded too
    int originX = 0;             // pixel of the first module's top-left corner
    int originY = 0;
    int moduleWidth = 0;
    int moduleHeight = 0;

    int ModuleCentreX(int column) const { return originX + column * moduleWidth + moduleWidth / 2; }
    int ModuleCentreY(int row) const { return originY + row * moduleHeight + moduleHeight / 2; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
};

// modules: rows * columns, row-major, non-zero = dark.
GreyFrame RenderGrey(int rows, int columns, const std::vector<uint8_t>& modules,
                     const GreyRenderOptions& options = {});
GreyFrame RenderGrey(const ZintSymbol& symbol, const GreyRenderOptions& options = {});

} // namespace testsupport
