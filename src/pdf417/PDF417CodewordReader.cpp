// Reading one PDF417 symbol character: measuring its eight element widths along a line and
// classifying them through the edge-to-edge distances.
#include <cmath>
#include <cstdlib>

#include "core/geometry/Geometry.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/ReaderPDF417.h"

namespace {

// Steps one pixel along the major axis of a direction, the minor coordinate accumulated as
// a real number and truncated.
class ElementWalker {
public:
    ElementWalker(const Bitmap* bitmap, tagPOINT start, Direction d) : bitmap(bitmap), current(start)
    {
        xMajor = std::abs(d.dx) >= std::abs(d.dy);
        const int major = xMajor ? d.dx : d.dy;
        const int minor = xMajor ? d.dy : d.dx;
        majorStep = major > 0 ? 1 : -1;
        minorStep = double(minor) / std::abs(major);
        minorAcc = (xMajor ? start.y : start.x) + 0.5;
    }

    // False when the step lands on the border columns/rows or outside.
    bool Step()
    {
        minorAcc += minorStep;
        if (xMajor) {
            current.x += majorStep;
            current.y = static_cast<int>(minorAcc);
        } else {
            current.y += majorStep;
            current.x = static_cast<int>(minorAcc);
        }
        // x > 0 && x < width as one unsigned comparison (width is at least 1, as the walk
        // starts inside), and the same for y.
        return uint32_t(current.x) - 1u < uint32_t(bitmap->width) - 1u &&
               uint32_t(current.y) - 1u < uint32_t(bitmap->height) - 1u;
    }

    // Read only at the start, which lies inside, and after a step that stayed inside, so the
    // pixel is read without another bounds test.
    int Ink() const { return BitmapInkInside(bitmap, current.x, current.y); }
    tagPOINT Position() const { return current; }

private:
    const Bitmap* bitmap;
    tagPOINT current;
    bool xMajor = true;
    int majorStep = 1;
    double minorStep = 0;
    double minorAcc = 0;
};

// The sum of one edge-to-edge distance in modules, rounded and limited to 2..9, from
// a34 = 34 x the sum in pixels and m the total width in pixels.
int QuantiseEdge(int64_t a34, int64_t m)
{
    for (int e = 2; e <= 8; ++e) {
        if (a34 < (2 * e + 1) * m)
            return e;
    }
    return 9;
}

uint32_t PackEdgeKey(const int e[7])
{
    uint32_t key = 0;
    for (int i = 0; i < 6; ++i)
        key = key << 4 | static_cast<uint32_t>(e[i]);
    return key;
}

// Module counts from the widths, divided out from one end; PDF417WordNone when an edge sum
// cannot be a pattern's (the counts must not spill into a neighbouring key nibble).
int LookupRequantised(const int w[8], int m, bool forward, uint32_t* keyOut)
{
    int c[8] = {};
    int remaining = m;
    int r = 17;
    for (int step = 0; step < 7; ++step) {
        const int i = forward ? step : 7 - step;
        int ci;
        if (step == 0)
            ci = RoundToInt(17.0 * w[i] / m);
        else
            ci = remaining > 0 ? RoundToInt(double(r) * w[i] / remaining) : 1;
        if (ci == 0)
            ci = 1;
        c[i] = ci;
        r -= ci;
        if (r == 0)
            r = 1;
        remaining -= w[i];
    }
    int e[7];
    for (int i = 0; i < 6; ++i) {
        e[i] = c[i] + c[i + 1];
        if (e[i] < 2 || e[i] > 9)
            return PDF417WordNone;
    }
    *keyOut = PackEdgeKey(e);
    return LookupCodewordByEdgeSums(*keyOut);
}

double KeyQuality(uint32_t key, const int t[7], int m)
{
    const double u = m / 17.0;
    double quality = 0;
    for (int i = 0; i < 6; ++i) {
        const int e = static_cast<int>((key >> (4 * (5 - i))) & 0xf);
        const double d = e - t[i] / u;
        quality += d * d;
    }
    return quality;
}

} // namespace

bool ReaderPDF417::MeasureElementWidths(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                                        int maxLength, int widths[8], int minLength, bool firstIsBar)
{
    // A zero direction would never leave the first pixel.
    if (!bitmap || !point || !widths || !direction.IsNonZero() || !BitmapContains(bitmap, *point))
        return false;

    const int firstInk = firstIsBar ? 1 : 0;
    ElementWalker walk(bitmap, *point, direction);
    while (walk.Ink() != firstInk) {
        if (!walk.Step())
            return false;
    }
    const tagPOINT start = walk.Position();

    for (int element = 0; element < 8; ++element) {
        const int ink = (element % 2 == 0) ? firstInk : 1 - firstInk;
        int count = 0;
        bool inside = true;
        do {
            inside = walk.Step();
            ++count;
        } while (inside && walk.Ink() == ink);
        if (!inside) {
            if (element != 7)
                return false;
            // The last element running into the image edge ends the measurement.
            widths[7] = 0;
            break;
        }
        widths[element] = count;
    }

    const tagPOINT end = walk.Position();
    const double length = DistanceEuclidean(start.x, start.y, end.x, end.y);
    if (length > maxLength) {
        MovePointEuclidean(point, point->x, point->y, direction, maxLength * 17 / 18 - 1);
        return false;
    }
    if (length < minLength) {
        MovePointEuclidean(point, point->x, point->y, direction, (maxLength + minLength) / 2 - 1);
        return false;
    }
    *point = end;
    return true;
}

int ReaderPDF417::ClassifyCodeword(int widths[8], int* confidence, double* quality)
{
    int localConfidence = 0;
    if (!confidence)
        confidence = &localConfidence;
    *confidence = 0;
    if (!widths)
        return PDF417WordNone;

    // The stop pattern's first seven elements span 15 modules; a missing last space is 2.
    if (widths[7] == 0) {
        int s7 = 0;
        for (int i = 0; i < 7; ++i)
            s7 += widths[i];
        if (s7 > 0) {
            const double u = s7 / 15.0;
            const double ratio = widths[0] / u;
            if (ratio >= 6.5 && ratio <= 7.5)
                widths[7] = static_cast<int>(2 * u + 0.5);
        }
    }

    int m = 0;
    for (int i = 0; i < 8; ++i) {
        if (widths[i] < 0)
            return PDF417WordNone;
        m += widths[i];
    }
    if (m <= 0)
        return PDF417WordNone;

    int t[7];
    int64_t a[7];
    int e[7];
    for (int i = 0; i < 7; ++i) {
        t[i] = widths[i] + widths[i + 1];
        a[i] = 34 * int64_t(t[i]);
        e[i] = QuantiseEdge(a[i], m);
    }
    uint32_t key = PackEdgeKey(e);

    int64_t residual[7];
    int64_t sum = 0;
    for (int i = 0; i < 7; ++i) {
        residual[i] = a[i] - 2 * int64_t(e[i]) * m;
        sum += residual[i];
    }
    if (std::llabs(sum) < m) {
        *confidence = 100;
    } else {
        // Push the sum that deviates most further out of its band and quantise again.
        int g = 0;
        const bool allSums = e[0] + e[2] + e[4] + e[6] == 17;
        for (int i = 1; i < 7; ++i) {
            if (!allSums && i % 2 == 1)
                continue;
            if (std::llabs(residual[i]) > std::llabs(residual[g]))
                g = i;
        }
        a[g] += residual[g];
        int e2[7];
        for (int i = 0; i < 7; ++i)
            e2[i] = QuantiseEdge(a[i], m);
        if (e2[0] + e2[2] + e2[4] + e2[6] != 17) {
            *confidence = 50;
        } else {
            key = PackEdgeKey(e2);
            int64_t sum2 = 0;
            for (int i = 0; i < 7; ++i)
                sum2 += a[i] - 2 * int64_t(e2[i]) * m;
            const int64_t drop = std::llabs(sum2) / (34 * int64_t(m));
            *confidence = drop >= 25 ? 75 : static_cast<int>(100 - drop);
        }
    }

    const int word = LookupCodewordByEdgeSums(key);
    if (word != PDF417WordNone) {
        if (quality)
            *quality = KeyQuality(key, t, m);
        return word;
    }

    uint32_t keyA = 0, keyB = 0;
    const int first = LookupRequantised(widths, m, true, &keyA);
    const int second = LookupRequantised(widths, m, false, &keyB);
    if (first != PDF417WordNone) {
        *confidence = PDF417WordValue(second) == PDF417WordValue(first) ? 66 : 33;
        if (quality)
            *quality = KeyQuality(keyA, t, m);
        return first;
    }
    if (second != PDF417WordNone) {
        *confidence = 33;
        if (quality)
            *quality = KeyQuality(keyB, t, m);
        return second;
    }
    *confidence = 0;
    return PDF417WordNone;
}

int ReaderPDF417::ReadCodeword(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                               int maxLength, int* confidence, int minLength, double* quality)
{
    if (!point)
        return PDF417WordNone;
    int widths[8] = {};
    if (MeasureElementWidths(bitmap, point, direction, maxLength, widths, minLength, true))
        return ClassifyCodeword(widths, confidence, quality);
    if (widths[6] == 0)
        return PDF417WordNone;
    // All eight elements measured but too long or short: only a stop pattern whose last
    // space ran on into the background is taken.
    widths[7] = 0;
    const int word = ClassifyCodeword(widths, confidence, quality);
    return PDF417WordValue(word) == PDF417ValueStop ? word : PDF417WordNone;
}

int ReaderPDF417::ReadCodewordReversed(const Bitmap* bitmap, tagPOINT* point, Direction direction,
                                       int maxLength, int* confidence, int minLength,
                                       double* quality)
{
    if (!point)
        return PDF417WordNone;
    tagPOINT p = *point;
    int widths[8] = {};
    if (!MeasureElementWidths(bitmap, &p, direction, maxLength, widths, minLength, false))
        return PDF417WordNone;
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        widths[i] = widths[7 - i];
        widths[7 - i] = w;
    }
    const int word = ClassifyCodeword(widths, confidence, quality);
    *point = p;
    return word;
}
