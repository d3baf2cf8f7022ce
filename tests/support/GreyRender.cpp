// Grey frame renderer for tests.
#include "GreyRender.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "ZintSymbol.h"

namespace testsupport {

GreyFrame RenderGrey(int rows, int columns, const std::vector<uint8_t>& modules,
                     const GreyRenderOptions& options)
{
    GreyFrame frame;
    frame.moduleWidth = options.moduleWidth;
    frame.moduleHeight = options.moduleHeight;
    frame.originX = options.quietZone * options.moduleWidth;
    frame.originY = options.quietZone * options.moduleHeight;
    frame.width = (columns + 2 * options.quietZone) * options.moduleWidth + options.extraWidth;
    frame.height = (rows + 2 * options.quietZone) * options.moduleHeight + options.extraHeight;
    frame.stride = frame.width + options.stridePadding;
    frame.pixels.assign(static_cast<size_t>(frame.height) * frame.stride, options.paddingValue);

    std::mt19937 rng(options.seed);
    std::normal_distribution<double> gauss(0.0, options.noise > 0 ? options.noise : 1.0);
    const double span = double(frame.width + frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int column = (x - frame.originX) / options.moduleWidth;
            const int row = (y - frame.originY) / options.moduleHeight;
            const bool inside = x >= frame.originX && y >= frame.originY && column < columns && row < rows;
            const bool dark = inside && modules[static_cast<size_t>(row) * columns + column] != 0;
            double level = (dark != options.inverted) ? options.dark : options.light;
            level *= 1.0 - options.gradient * (x + y) / span;
            if (options.noise > 0)
                level += gauss(rng);
            frame.pixels[static_cast<size_t>(y) * frame.stride + x] =
                static_cast<uint8_t>(std::clamp(std::lround(level), 0L, 255L));
        }
    }
    return frame;
}

GreyFrame RenderGrey(const ZintSymbol& symbol, const GreyRenderOptions& options)
{
    return RenderGrey(symbol.rows, symbol.width, symbol.modules, options);
}

} // namespace testsupport
