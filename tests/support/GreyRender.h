// Test-time renderer: a module matrix to an 8-bit grey frame at a scale, with a lighting
// gradient, Gaussian noise, either polarity, an odd extra width and padded row strides.
// Scenes place one or more symbols anywhere in a frame through a projective map (rotation by
// any angle, perspective tilt, mirroring), anti-aliased, then blurred, lit and noised.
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

// One symbol of a scene: its module matrix and where the corners of its module area land in
// the frame (x, y in pixels; top-left, top-right, bottom-right, bottom-left of the matrix as
// stored). The quiet zone around it is drawn in the light colour (dark when inverted).
struct PlacedSymbol {
    int rows = 0;
    int columns = 0;
    std::vector<uint8_t> modules;  // rows * columns, row-major, non-zero = dark
    double corners[4][2] = {};
    int quietZone = 4;             // modules
    bool inverted = false;
};

struct SceneOptions {
    int width = 640;
    int height = 480;
    int dark = 40;
    int light = 210;
    int background = -1;         // grey outside every symbol; -1 = the light grey
    double gradient = 0.0;       // brightness falls by this fraction from top-left to bottom-right
    double blurSigma = 0.0;      // Gaussian blur in pixels, applied before lighting and noise
    double noise = 0.0;          // standard deviation of Gaussian noise, in grey levels
    int supersample = 3;         // samples per pixel along each axis
    int stridePadding = 0;
    uint32_t seed = 1;
};

// Placement of a rows x columns matrix with its centre at (centreX, centreY): modules of
// moduleSize pixels, turned by rotationDegrees (counterclockwise as seen on the screen), the
// plane tilted by tiltDegrees about an axis through the centre at tiltAxisDegrees (a pinhole
// view at a distance of viewDistance symbol widths), and mirrored (columns reversed) on request.
PlacedSymbol PlaceSymbol(int rows, int columns, const std::vector<uint8_t>& modules, double centreX,
                         double centreY, double moduleSize, double rotationDegrees = 0.0,
                         double tiltDegrees = 0.0, double tiltAxisDegrees = 0.0, bool mirrored = false,
                         double viewDistance = 2.5);
PlacedSymbol PlaceSymbol(const ZintSymbol& symbol, double centreX, double centreY, double moduleSize,
                         double rotationDegrees = 0.0, double tiltDegrees = 0.0,
                         double tiltAxisDegrees = 0.0, bool mirrored = false, double viewDistance = 2.5);

// The frame of a scene; originX/Y and the module sizes of the frame are 0.
GreyFrame RenderScene(const std::vector<PlacedSymbol>& symbols, const SceneOptions& options = {});

// Where module coordinate (u, v) of a placed symbol (0..columns, 0..rows) lands in the frame.
void PlacedPoint(const PlacedSymbol& symbol, double u, double v, double* x, double* y);

} // namespace testsupport
