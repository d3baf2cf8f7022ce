// Decoding of one ordered locator triple: the symbol's size in modules along its top and left
// edges, the version (from the version blocks for large symbols), a module-size check, then
// the straight-line sampling and, when that does not read, the projective one.
#include "qr/QRMatrix.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/geometry/BresenhamLine.h"

namespace {

// The version a count of modules along one edge suggests, rounding to the nearest size.
int VersionFromModuleCount(int count)
{
    const int q = (count - 21) / 4;
    const int r = (count - 21) % 4;
    return q + 1 + (r >= 2 ? 1 : 0);
}

size_t LinePixelCount(tagPOINT a, tagPOINT b)
{
    const int64_t dx = std::llabs(int64_t{b.x} - a.x);
    const int64_t dy = std::llabs(int64_t{b.y} - a.y);
    return static_cast<size_t>(std::max(dx, dy) + 1);
}

} // namespace

bool QRMatrix::Decode(const Bitmap* bitmap, const QRPositionLocator& a, const QRPositionLocator& b,
                      const QRPositionLocator& c)
{
    locators[0] = a;
    locators[1] = b;
    locators[2] = c;
    ResetSegmentState();
    version = -1;
    textLength = 0;
    confidence = 0;
    secondAttempt = 0;
    polarity = a.polarity;  // the version blocks below are read in the rings' colour too
    alignmentCentres.clear();
    ComputeCorners();

    // The top edge from A's outer corner to B's, the left edge from A's to C's.
    const double nTop = static_cast<double>(LinePixelCount(a.corners[0], b.corners[1]));
    const double nLeft = static_cast<double>(LinePixelCount(a.corners[0], c.corners[3]));
    const double topModule = (a.moduleSize1 + b.moduleSize1) * 0.5;
    const double leftModule = (a.moduleSize2 + c.moduleSize2) * 0.5;
    if (!(topModule > 0.0) || !(leftModule > 0.0))
        return false;
    const double countTop = nTop / topModule + 0.5;
    const double countLeft = nLeft / leftModule + 0.5;
    if (countTop > 10000.0 || countLeft > 10000.0)
        return false;  // far beyond any symbol; also keeps the conversion to int defined
    const int d = static_cast<int>(countTop);
    const int k = static_cast<int>(countLeft);
    if (std::abs(d - k) > 10)
        return false;
    const int vD = VersionFromModuleCount(d);
    const int vK = VersionFromModuleCount(k);
    int estimate = (vD + vK) / 2;

    if (vD >= 7 && vK >= 7) {
        // The module counts of a large symbol can overshoot by one version, past the largest
        // one; its version blocks still tell the size, and they sit at the same place for
        // every version from 7 up, so the grid is set for the largest version while they are
        // read. Only a version read from them, or an estimate, outside 1..40 fails below.
        SetVersion(std::min(std::max(vD, vK), QRMaxVersion));
        int32_t read = ReadVersionTopRight(bitmap);
        if (read < 7)
            read = ReadVersionBottomLeft(bitmap);
        estimate = read >= 7 ? read : estimate;
    }
    version = -1;
    if (estimate < QRMinVersion || estimate > QRMaxVersion)
        return false;
    const int n = QRGridSizeOf(estimate);
    const double topPerModule = nTop / n;
    const double leftPerModule = nLeft / n;
    if (topPerModule < 0.5 * a.moduleSize1 || topPerModule > 2.0 * a.moduleSize1 ||
        leftPerModule < 0.5 * a.moduleSize2 || leftPerModule > 2.0 * a.moduleSize2)
        return false;

    tagPOINT kept[4];
    std::copy(corners, corners + 4, kept);

    // First attempt: straight grid lines between the left and right edges.
    SetVersion(estimate);
    polarity = a.polarity;
    angle = ComputeAngle();
    SampleModules(bitmap);
    if (ReadCodewordsAndData())
        return true;

    // Second attempt: refined corners, alignment patterns and projective cells.
    // The angle follows the corners this attempt starts from, not those a mirrored reading
    // of the first attempt left behind.
    ResetSegmentState();
    SetVersion(estimate);
    polarity = a.polarity;
    secondAttempt = 1;
    std::copy(kept, kept + 4, corners);
    angle = ComputeAngle();
    RefineFinderCorners(bitmap);
    RefineWithAlignmentPatterns(bitmap);
    SampleWithAlignment(bitmap);
    const bool decoded = ReadCodewordsAndData();
    secondAttempt = 0;
    if (decoded)
        return true;
    if (ecLevel == QRLevelUnknown && version <= 7)
        version = -1;  // no format information: too little evidence of a symbol this small
    return false;
}
