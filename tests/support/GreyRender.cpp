// Grey frame renderer for tests.
#include "GreyRender.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "ZintSymbol.h"

namespace testsupport {

// Paints symbols into 8-bit grey frames, either aligned to the pixel grid (RenderGrey) or placed
// through a projective map (RenderScene). The grid path divides pixel positions by the module size
// and looks the module up directly. The scene path takes PlacedSymbol corners, usually filled by
// PlaceSymbol, solves a homography from them in each direction, and samples module coordinates for
// the pixels near the symbol. Both finish by applying the lighting gradient, then noise, then
// rounding and clamping to a byte. Noise comes from a generator seeded from the options and drawn
// in row order, so equal input and options repeat the same frame.
GreyFrame RenderGrey(int rows, int columns, const std::vector<uint8_t>& modules,
                     const GreyRenderOptions& options)
{
    GreyFrame frame;
    frame.moduleWidth = options.moduleWidth;
    frame.moduleHeight = options.moduleHeight;
    frame.originX = options.quietZone * options.moduleWidth;
    frame.originY = options.quietZone * options.moduleHeight;
    // With 21 columns, a quiet zone of 4 and modules 4 pixels wide, this is (21 + 8) * 4 = 116
    // pixels plus extraWidth.
    frame.width = (columns + 2 * options.quietZone) * options.moduleWidth + options.extraWidth;
    frame.height = (rows + 2 * options.quietZone) * options.moduleHeight + options.extraHeight;
    frame.stride = frame.width + options.stridePadding;
    // Everything starts as paddingValue and the loop below writes only x < width, so the bytes
    // after each row keep that value.
    frame.pixels.assign(static_cast<size_t>(frame.height) * frame.stride, options.paddingValue);

    std::mt19937 rng(options.seed);
    // A normal distribution needs a positive deviation, so 1.0 stands in when noise is off;
    // nothing is drawn from it then.
    std::normal_distribution<double> gauss(0.0, options.noise > 0 ? options.noise : 1.0);
    const double span = double(frame.width + frame.height);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int column = (x - frame.originX) / options.moduleWidth;
            const int row = (y - frame.originY) / options.moduleHeight;
            // Integer division truncates towards zero, so a pixel just left of the origin would
            // also give column 0. The comparisons with the origin keep the quiet zone out, and the
            // test on inside must come before the modules lookup.
            const bool inside = x >= frame.originX && y >= frame.originY && column < columns && row < rows;
            const bool dark = inside && modules[static_cast<size_t>(row) * columns + column] != 0;
            // Polarity is an exclusive or: background pixels count as not dark, so with inverted
            // set they take the dark grey along with the light modules.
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

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Homography {
    double h[9];
};

// The homography that maps the four source points onto the four destination points, from the
// 8 x 8 linear system (h8 = 1), solved by Gaussian elimination with partial pivoting.
Homography Solve(const double src[4][2], const double dst[4][2])
{
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = src[i][0], y = src[i][1], u = dst[i][0], v = dst[i][1];
        double* r1 = a[2 * i];
        double* r2 = a[2 * i + 1];
        // Each point pair gives two rows. Multiplying u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1)
        // by its denominator makes it linear in the eight unknowns; the row for v has the same
        // form.
        r1[0] = x; r1[1] = y; r1[2] = 1; r1[6] = -u * x; r1[7] = -u * y; r1[8] = u;
        r2[3] = x; r2[4] = y; r2[5] = 1; r2[6] = -v * x; r2[7] = -v * y; r2[8] = v;
    }
    for (int c = 0; c < 8; ++c) {
        int pivot = c;
        // Row exchange is needed even for ordinary input: a source point at (0, 0) gives a first
        // row with 0 in column 0, which could not serve as the pivot.
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        for (int k = 0; k < 9; ++k)
            std::swap(a[c][k], a[pivot][k]);
        // Clearing the column above the pivot as well as below leaves a diagonal system, so each
        // unknown is read off with one division and no back substitution.
        for (int r = 0; r < 8; ++r) {
            if (r == c || a[c][c] == 0)
                continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    Homography m;
    for (int i = 0; i < 8; ++i)
        m.h[i] = a[i][i] != 0 ? a[i][8] / a[i][i] : 0.0;
    m.h[8] = 1.0;
    return m;
}

// The division by w is what gives perspective; when h6 and h7 are 0, w is 1 and the map is affine.
void Apply(const Homography& m, double x, double y, double* u, double* v)
{
    const double w = m.h[6] * x + m.h[7] * y + m.h[8];
    *u = (m.h[0] * x + m.h[1] * y + m.h[2]) / w;
    *v = (m.h[3] * x + m.h[4] * y + m.h[5]) / w;
}

// Source corners must be listed in the same order as PlacedSymbol::corners. Coordinates are in
// modules, with whole numbers on module edges, so u = 2.5 is the middle of column 2.
Homography ModulesToFrame(const PlacedSymbol& s)
{
    const double src[4][2] = {{0, 0}, {double(s.columns), 0}, {double(s.columns), double(s.rows)}, {0, double(s.rows)}};
    return Solve(src, s.corners);
}

// The inverse map comes from solving with the two point sets exchanged, not from inverting the
// matrix of ModulesToFrame.
Homography FrameToModules(const PlacedSymbol& s)
{
    const double dst[4][2] = {{0, 0}, {double(s.columns), 0}, {double(s.columns), double(s.rows)}, {0, double(s.rows)}};
    return Solve(s.corners, dst);
}

// A two-dimensional Gaussian separates into a pass along rows and one along columns, which costs
// two short sums per pixel instead of a square window. Sigma must be above 0 because the kernel
// divides by its square; RenderScene checks this before calling.
void GaussianBlur(std::vector<double>& image, int width, int height, double sigma)
{
    // Three deviations hold nearly all the weight: sigma 0.8 gives radius 3 and a kernel of 7
    // entries.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-0.5 * i * i / (sigma * sigma));
    // Scaling the weights to a sum of 1 keeps flat areas at their grey level.
    for (double& k : kernel)
        k /= sum;
    // The row pass needs its own output buffer, since writing in place would feed already blurred
    // pixels to their neighbours. Clamped indices repeat the border pixel beyond the edges.
    std::vector<double> tmp(image.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double acc = 0;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[i + radius] * image[static_cast<size_t>(y) * width + std::clamp(x + i, 0, width - 1)];
            tmp[static_cast<size_t>(y) * width + x] = acc;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double acc = 0;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[i + radius] * tmp[static_cast<size_t>(std::clamp(y + i, 0, height - 1)) * width + x];
            image[static_cast<size_t>(y) * width + x] = acc;
        }
}

} // namespace

void PlacedPoint(const PlacedSymbol& symbol, double u, double v, double* x, double* y)
{
    Apply(ModulesToFrame(symbol), u, v, x, y);
}

PlacedSymbol PlaceSymbol(int rows, int columns, const std::vector<uint8_t>& modules, double centreX,
                         double centreY, double moduleSize, double rotationDegrees, double tiltDegrees,
                         double tiltAxisDegrees, bool mirrored, double viewDistance)
{
    PlacedSymbol s;
    s.rows = rows;
    s.columns = columns;
    s.modules = modules;
    // Mirroring reverses the stored matrix and leaves the corners alone, so module coordinates
    // follow the stored order: in 21 columns, original column 0 is found at column 20.
    if (mirrored)
        for (int r = 0; r < rows; ++r)
            std::reverse(s.modules.begin() + static_cast<ptrdiff_t>(r) * columns,
                         s.modules.begin() + static_cast<ptrdiff_t>(r + 1) * columns);
    const double halfW = columns * moduleSize / 2, halfH = rows * moduleSize / 2;
    const double local[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
    const double rot = rotationDegrees * kPi / 180;  // counterclockwise on screen (y down)
    const double axis = tiltAxisDegrees * kPi / 180;
    const double tilt = tiltDegrees * kPi / 180;
    // The eye distance scales with the longer side: 20 x 20 modules of 5 pixels with viewDistance
    // 2.5 give 2.5 * 100 = 250 pixels.
    const double distance = viewDistance * 2 * std::max(halfW, halfH);
    for (int i = 0; i < 4; ++i) {
        // At 90 degrees the point (50, 0) goes to (0, -50), which is up on the screen.
        const double x = local[i][0] * std::cos(rot) + local[i][1] * std::sin(rot);
        const double y = -local[i][0] * std::sin(rot) + local[i][1] * std::cos(rot);
        // Tilt: coordinates across the axis shrink by cos and move in depth by sin.
        const double ax = std::cos(axis), ay = std::sin(axis);
        const double along = x * ax + y * ay;
        const double across = -x * ay + y * ax;
        const double depth = across * std::sin(tilt);
        const double acrossFlat = across * std::cos(tilt);
        // Positive depth lies farther away and shrinks. With distance 250 and a tilt of 30
        // degrees, across = 50 has depth 25 and scale 250 / 275, landing near 39.4, while across =
        // -50 has scale 250 / 225 and lands near -48.1.
        const double scale = distance / (distance + depth);
        const double px = (along * ax - acrossFlat * ay) * scale;
        const double py = (along * ay + acrossFlat * ax) * scale;
        s.corners[i][0] = centreX + px;
        s.corners[i][1] = centreY + py;
    }
    return s;
}

PlacedSymbol PlaceSymbol(const ZintSymbol& symbol, double centreX, double centreY, double moduleSize,
                         double rotationDegrees, double tiltDegrees, double tiltAxisDegrees, bool mirrored,
                         double viewDistance)
{
    return PlaceSymbol(symbol.rows, symbol.width, symbol.modules, centreX, centreY, moduleSize, rotationDegrees,
                       tiltDegrees, tiltAxisDegrees, mirrored, viewDistance);
}

GreyFrame RenderScene(const std::vector<PlacedSymbol>& symbols, const SceneOptions& options)
{
    GreyFrame frame;
    frame.width = options.width;
    frame.height = options.height;
    frame.stride = options.width + options.stridePadding;
    const int background = options.background >= 0 ? options.background : options.light;
    // Levels stay in double, in rows without padding, until the last loop, so blending, blur,
    // lighting and noise add no rounding of their own.
    std::vector<double> level(static_cast<size_t>(frame.width) * frame.height, background);
    const int ss = std::max(1, options.supersample);
    // Symbols are painted in list order, so a later one covers an earlier one where they overlap,
    // quiet zone included.
    for (const PlacedSymbol& s : symbols) {
        const Homography toModules = FrameToModules(s);
        double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
        const Homography toFrame = ModulesToFrame(s);
        const double q = s.quietZone;
        const double outline[4][2] = {{-q, -q}, {s.columns + q, -q}, {s.columns + q, s.rows + q}, {-q, s.rows + q}};
        for (const auto& p : outline) {
            double x, y;
            Apply(toFrame, p[0], p[1], &x, &y);
            minX = std::min(minX, x); maxX = std::max(maxX, x);
            minY = std::min(minY, y); maxY = std::max(maxY, y);
        }
        // The box has a pixel to spare on each side and is clipped to the frame; a symbol wholly
        // outside gives an empty range and draws nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
        const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(maxX)) + 1);
        const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(maxY)) + 1);
        const double lightGrey = s.inverted ? options.dark : options.light;
        const double darkGrey = s.inverted ? options.light : options.dark;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                double acc = 0;
                int inside = 0;
                for (int sy = 0; sy < ss; ++sy) {
                    for (int sx = 0; sx < ss; ++sx) {
                        double u, v;
                        // Samples sit at the centres of equal subcells: with ss = 3 the offsets
                        // are 1/6, 1/2 and 5/6 of a pixel.
                        Apply(toModules, x + (sx + 0.5) / ss, y + (sy + 0.5) / ss, &u, &v);
                        // Written as a negated conjunction so that a NaN coordinate, which fails
                        // every comparison, is skipped as well.
                        if (!(u >= -q && v >= -q && u < s.columns + q && v < s.rows + q))
                            continue;
                        ++inside;
                        // Floor is needed because a cast alone would turn -0.5 into 0 and draw the
                        // first module into the quiet zone.
                        const int c = static_cast<int>(std::floor(u)), r = static_cast<int>(std::floor(v));
                        const bool dark = c >= 0 && r >= 0 && c < s.columns && r < s.rows &&
                                          s.modules[static_cast<size_t>(r) * s.columns + c] != 0;
                        acc += dark ? darkGrey : lightGrey;
                    }
                }
                double& out = level[static_cast<size_t>(y) * frame.width + x];
                // Samples that miss the symbol keep what was there before. With 9 samples, 6 of
                // them on dark 40 over a level of 210, the result is (240 + 3 * 210) / 9, about
                // 96.7.
                out = (acc + (ss * ss - inside) * out) / (ss * ss);
            }
        }
    }
    if (options.blurSigma > 0)
        GaussianBlur(level, frame.width, frame.height, options.blurSigma);
    std::mt19937 rng(options.seed);
    std::normal_distribution<double> gauss(0.0, options.noise > 0 ? options.noise : 1.0);
    frame.pixels.assign(static_cast<size_t>(frame.height) * frame.stride, 0x5a);
    const double span = double(frame.width + frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            double v = level[static_cast<size_t>(y) * frame.width + x] * (1.0 - options.gradient * (x + y) / span);
            if (options.noise > 0)
                v += gauss(rng);
            frame.pixels[static_cast<size_t>(y) * frame.stride + x] =
                static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        }
    return frame;
}

} // namespace testsupport
