// First attempt at a QR symbol's grid: the corners from the locator triple, module rows
// sampled along straight lines between the left and right edges, and the version blocks read
// beside the top-right and bottom-left finder patterns.
#include "qr/QRMatrix.h"

#include <algorithm>
#include <vector>

#include "core/geometry/BresenhamLine.h"
#include "qr/QRRingColour.h"

namespace {

bool Inside(const Bitmap* bitmap, tagPOINT p)
{
    return p.x >= 0 && p.x < bitmap->width && p.y >= 0 && p.y < bitmap->height;
}

size_t ClampIndex(long long index, size_t size)
{
    if (index < 0)
        return 0;
    return std::min(static_cast<size_t>(index), size - 1);
}

} // namespace

void QRMatrix::ComputeCorners()
{
    corners[0] = locators[0].corners[0];
    corners[1] = locators[1].corners[1];
    corners[3] = locators[2].corners[3];
    corners[2] = tagPOINT{corners[1].x + corners[3].x - corners[0].x,
                          corners[1].y + corners[3].y - corners[0].y};
}

bool QRMatrix::SampleModules(const Bitmap* bitmap)
{
    const int n = rows;
    if (n <= 0 || n > QRMaxGridSize)
        return false;
    const QRRingColour ring(bitmap, polarity);
    std::vector<tagPOINT> left, right, segment;
    BresenhamLine::LinePoints(corners[0], corners[3], &left);
    BresenhamLine::LinePoints(corners[1], corners[2], &right);
    const double sL = static_cast<double>(left.size()) / n;
    const double sR = static_cast<double>(right.size()) / n;
    double pL = sL > 0 ? sL * 0.5 : 0.0;
    double pR = sR > 0 ? sR * 0.5 : 0.0;
    for (int i = 0; i < n; ++i) {
        const tagPOINT a = left[ClampIndex(static_cast<long long>(pL), left.size())];
        const tagPOINT b = right[ClampIndex(static_cast<long long>(pR), right.size())];
        BresenhamLine::LinePoints(a, b, &segment);
        // A row that never enters the bitmap has no runs at all: give up, as the run scan
        // would. Pixels outside the bitmap elsewhere on the row are background, and positions
        // along the row count from its first pixel, inside or not.
        if (std::none_of(segment.begin(), segment.end(), [&](tagPOINT p) { return Inside(bitmap, p); }))
            return false;
        const double w = static_cast<double>(segment.size()) / n;
        double c = w * 0.5;
        for (int k = 0; k < n; ++k) {
            const tagPOINT p = segment[ClampIndex(static_cast<long long>(c), segment.size())];
            modules[i][k].value = ring.At(p.x, p.y) ? 1 : 0;
            c += w;
        }
        pL += sL;
        pR += sR;
    }
    return true;
}

namespace {

// One version block: six lines of three modules beside a finder pattern. `edge` runs along the
// pattern's inner edge (positions by `along`), the modules lie `across` module sizes from it
// in `direction`; value of line i, module j goes to bit 3i + j.
uint32_t ReadVersionBlock(const QRRingColour& ring, tagPOINT edgeFrom,
                          tagPOINT edgeTo, tagPOINT towards, double along, double across,
                          QRModule* const blockModules[18][2], int copy)
{
    std::vector<tagPOINT> edge, steps;
    BresenhamLine::LinePoints(edgeFrom, edgeTo, &edge);
    Direction direction;
    direction.SetFromPoints(edgeFrom, towards);
    const double stepCount = across * 8.0;
    const unsigned count = stepCount >= 1.0 && stepCount < kMaxLinePoints ? static_cast<unsigned>(stepCount) : 1u;
    uint32_t word = 0;
    for (int i = 0; i < 6; ++i) {
        const tagPOINT start = edge[ClampIndex(static_cast<long long>(i * along + along * 0.5 + 0.5), edge.size())];
        BresenhamLine::StepPoints(start, direction, count, &steps);
        for (int j = 0; j < 3; ++j) {
            const double at = (3 - j) * across + 0.5 * across + 0.5;
            const tagPOINT p = steps[ClampIndex(static_cast<long long>(at), steps.size())];
            const uint8_t value = ring.At(p.x, p.y) ? 1 : 0;
            const int bit = 3 * i + j;
            if (QRModule* m = blockModules[bit][copy])
                m->value = value;
            word |= static_cast<uint32_t>(value) << bit;
        }
    }
    return word;
}

} // namespace

int32_t QRMatrix::ReadVersionTopRight(const Bitmap* bitmap)
{
    const QRPositionLocator& a = locators[0];
    const QRPositionLocator& b = locators[1];
    const QRRingColour ring(bitmap, polarity);
    const uint32_t word = ReadVersionBlock(ring, b.corners[0], b.corners[3], a.corners[0],
                                           b.moduleSize2, b.moduleSize1, versionModules, 0);
    version = MatchVersionInfo(word);
    return version >= 7 ? version : -1;
}

int32_t QRMatrix::ReadVersionBottomLeft(const Bitmap* bitmap)
{
    const QRPositionLocator& a = locators[0];
    const QRPositionLocator& c = locators[2];
    const QRRingColour ring(bitmap, polarity);
    const uint32_t word = ReadVersionBlock(ring, c.corners[0], c.corners[1], a.corners[0],
                                           c.moduleSize1, c.moduleSize2, versionModules, 1);
    version = MatchVersionInfo(word);
    return version >= 7 ? version : -1;
}
