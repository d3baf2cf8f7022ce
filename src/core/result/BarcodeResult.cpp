// BarcodeResult: corners and cached bounds, angle, data ownership, point test, merging
// of two halves and the ranking predicate.
#include "core/result/BarcodeResult.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/util/StatusCodes.h"
#include "core/result/SymbologyMask.h"

namespace {

constexpr double kDegreesPerRadian = 57.2957795131;

// A copy of length bytes followed by a 0 byte, or null for no data.
std::unique_ptr<uint8_t[]> CopyBytes(const void* source, int32_t length) {
    if (source == nullptr || length <= 0) {
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(length) + 1]);
    std::memcpy(copy.get(), source, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

// Sums of two corners, and distances between them, in 64 bits: corner sums of extreme
// coordinates overflow 32 bits.
struct PointSum {
    int64_t x;
    int64_t y;
};

PointSum SumOf(const tagPOINT& a, const tagPOINT& b) { return PointSum{int64_t{a.x} + b.x, int64_t{a.y} + b.y}; }

int64_t DistanceL1(const PointSum& a, const PointSum& b) {
    return (a.x > b.x ? a.x - b.x : b.x - a.x) + (a.y > b.y ? a.y - b.y : b.y - a.y);
}

// Codec symbology codes that differ from the public SymbologyMask bits.
struct SymbologyCodeMapping {
    int32_t codecCode;
    int32_t publicType;
};
constexpr SymbologyCodeMapping kRenumberedCodes[] = {
    {0x80000, SymbologyCode39Extended}, {0x100000, SymbologyCode93Extended},
    {0x200000, SymbologyPatchCode},     {0x400000, SymbologyPostNet},
    {0x800000, SymbologyPDF417},        {0x1000000, SymbologyDataMatrix},
};
// Single bits the codecs share with the public mask: bits 0 to 18 and 25 to 28.
constexpr uint32_t kUnchangedCodeBits = 0x7ffffu | 0x1e000000u;

}  // namespace

BarcodeResult::BarcodeResult() = default;

BarcodeResult::BarcodeResult(const BarcodeResult& other) {
    CopyScalarsFrom(other);
    data = CopyBytes(other.data.get(), other.dataLength);
    dataLength = data ? other.dataLength : 0;
}

BarcodeResult& BarcodeResult::operator=(const BarcodeResult& other) {
    if (this == &other) {
        return *this;
    }
    // Copy the bytes before releasing our own, so a failed allocation leaves this intact.
    std::unique_ptr<uint8_t[]> copy = CopyBytes(other.data.get(), other.dataLength);
    TextString otherName = other.name;
    CopyScalarsFrom(other);
    name = std::move(otherName);
    dataLength = copy ? other.dataLength : 0;
    data = std::move(copy);
    return *this;
}

BarcodeResult::~BarcodeResult() = default;

void BarcodeResult::CopyScalarsFrom(const BarcodeResult& other) {
    corner1 = other.corner1;
    corner2 = other.corner2;
    corner3 = other.corner3;
    corner4 = other.corner4;
    bounds = other.bounds;
    confidence = other.confidence;
    angle = other.angle;
    name = other.name;
    type = other.type;
    checksumVerified = other.checksumVerified;
    checkCharacterCount = other.checkCharacterCount;
}

void BarcodeResult::MakeBoundsStale() { bounds = IntRect{0, 0, 0, 0}; }

void BarcodeResult::SetCorner1(const tagPOINT& p) {
    corner1 = p;
    MakeBoundsStale();
}

void BarcodeResult::SetCorner2(const tagPOINT& p) {
    corner2 = p;
    MakeBoundsStale();
}

void BarcodeResult::SetCorner3(const tagPOINT& p) {
    corner3 = p;
    MakeBoundsStale();
}

void BarcodeResult::SetCorner4(const tagPOINT& p) {
    corner4 = p;
    MakeBoundsStale();
}

void BarcodeResult::SetCorner1XY(int32_t x, int32_t y) { SetCorner1(tagPOINT{x, y}); }
void BarcodeResult::SetCorner2XY(int32_t x, int32_t y) { SetCorner2(tagPOINT{x, y}); }
void BarcodeResult::SetCorner3XY(int32_t x, int32_t y) { SetCorner3(tagPOINT{x, y}); }
void BarcodeResult::SetCorner4XY(int32_t x, int32_t y) { SetCorner4(tagPOINT{x, y}); }

void BarcodeResult::SetCorners(const tagPOINT& p1, const tagPOINT& p2, const tagPOINT& p3,
                               const tagPOINT& p4) {
    corner1 = p1;
    corner2 = p2;
    corner3 = p3;
    corner4 = p4;
    MakeBoundsStale();
}

int32_t BarcodeResult::GetCorners(tagPOINT* p1, tagPOINT* p2, tagPOINT* p3, tagPOINT* p4) const {
    if (p1 == nullptr || p2 == nullptr || p3 == nullptr || p4 == nullptr) {
        return ErrorInvalidArgument;
    }
    *p1 = corner1;
    *p2 = corner2;
    *p3 = corner3;
    *p4 = corner4;
    return StatusOk;
}

int32_t BarcodeResult::GetAngle() {
    if (angle >= 0) {
        return angle;
    }
    // y grows downward, so the y difference is taken upward: left to right reads 0,
    // bottom to top 90, right to left 180, top to bottom 270.
    // Differences in double: corners far apart overflow a 32-bit difference.
    double a = std::atan2(static_cast<double>(corner1.y) - corner2.y,
                          static_cast<double>(corner2.x) - corner1.x) *
               kDegreesPerRadian;
    while (a < 0.0) {
        a += 360.0;
    }
    while (a > 360.0) {
        a -= 360.0;
    }
    angle = static_cast<int32_t>(a);
    return angle;
}

void BarcodeResult::SetAngle(int32_t degrees) {
    // The modulo form of the repeated +-360 steps, so huge values cost nothing.
    if (degrees < 0) {
        degrees %= 360;
        if (degrees < 0) {
            degrees += 360;
        }
    } else if (degrees > 360) {
        degrees %= 360;
        if (degrees == 0) {
            degrees = 360;
        }
    }
    angle = degrees;
}

int32_t BarcodeResult::PublicTypeFromSymbology(int32_t codecCode) {
    for (const SymbologyCodeMapping& m : kRenumberedCodes) {
        if (codecCode == m.codecCode) {
            return m.publicType;
        }
    }
    if (codecCode == 0 || codecCode == 1) {
        return codecCode;
    }
    const uint32_t bits = static_cast<uint32_t>(codecCode);
    const bool singleBit = (bits & (bits - 1)) == 0;
    if (singleBit && (bits & kUnchangedCodeBits) != 0) {
        return codecCode;
    }
    return 0;
}

void BarcodeResult::SetTypeFromSymbology(int32_t codecCode) {
    type = PublicTypeFromSymbology(codecCode);
}

void BarcodeResult::SetData(const void* source, int32_t length) {
    // Copy before releasing the old bytes: the source may point into them.
    std::unique_ptr<uint8_t[]> copy = CopyBytes(source, length);
    dataLength = copy ? length : 0;
    data = std::move(copy);
}

void BarcodeResult::UpdateBounds() {
    bounds.left = std::min({corner1.x, corner2.x, corner3.x, corner4.x});
    bounds.top = std::min({corner1.y, corner2.y, corner3.y, corner4.y});
    bounds.right = std::max({corner1.x, corner2.x, corner3.x, corner4.x});
    bounds.bottom = std::max({corner1.y, corner2.y, corner3.y, corner4.y});
}

const IntRect& BarcodeResult::GetBounds() {
    if (IntRectIsZero(bounds)) {
        UpdateBounds();
    }
    return bounds;
}

int32_t BarcodeResult::GetBoundsXYWH(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) {
        return ErrorInvalidArgument;
    }
    const IntRect& b = GetBounds();
    *x = b.left;
    *y = b.top;
    // Clamped: the span of extreme corners does not fit 32 bits.
    *width = TruncToInt(static_cast<double>(b.right) - b.left);
    *height = TruncToInt(static_cast<double>(b.bottom) - b.top);
    return StatusOk;
}

bool BarcodeResult::ContainsPoint(const tagPOINT& p) {
    if (!IntRectContains(GetBounds(), p.x, p.y)) {
        return false;
    }
    const tagPOINT* corners[] = {&corner1, &corner2, &corner3, &corner4};
    for (int i = 0; i < 4; ++i) {
        const tagPOINT& a = *corners[i];
        const tagPOINT& b = *corners[(i + 1) % 4];
        // 64-bit products: image-sized coordinates overflow 32 bits.
        const int64_t lhs = (int64_t{b.x} - a.x) * (int64_t{p.y} - a.y);
        const int64_t rhs = (int64_t{b.y} - a.y) * (int64_t{p.x} - a.x);
        if (lhs < rhs) {
            return false;
        }
    }
    return true;
}

int32_t BarcodeResult::MergeWith(const BarcodeResult* other) {
    if (other == nullptr) {
        return ErrorInvalidArgument;
    }
    // Work on copies: other may be this result.
    const tagPOINT t1 = corner1, t2 = corner2, t3 = corner3, t4 = corner4;
    const tagPOINT o1 = other->corner1, o2 = other->corner2, o3 = other->corner3,
                   o4 = other->corner4;
    const PointSum tStart = SumOf(t1, t4), tFar = SumOf(t2, t3);
    const PointSum oStart = SumOf(o1, o4), oFar = SumOf(o2, o3);

    // The new start end is the end farthest from this result's far end.
    PointSum start;
    tagPOINT a, b;
    if (DistanceL1(tFar, tStart) >= std::max(DistanceL1(tFar, oStart), DistanceL1(tFar, oFar))) {
        start = tStart;
        a = t1;
        b = t4;
    } else if (DistanceL1(tFar, oFar) < DistanceL1(tFar, oStart)) {
        start = oStart;
        a = o1;
        b = o4;
    } else {
        start = oFar;
        a = o3;
        b = o2;
    }

    // The new far end is the end farthest from the new start end.
    const int64_t otherMax = std::max(DistanceL1(start, oStart), DistanceL1(start, oFar));
    const int64_t thisMax = std::max(DistanceL1(start, tStart), DistanceL1(start, tFar));
    tagPOINT far2 = t2, far3 = t3;
    if (otherMax > thisMax) {
        if (DistanceL1(start, oStart) >= DistanceL1(start, oFar)) {
            far2 = o4;
            far3 = o1;
        } else {
            far2 = o2;
            far3 = o3;
        }
    } else if (DistanceL1(start, tStart) >= DistanceL1(start, tFar)) {
        far2 = t4;
        far3 = t1;
    }
    corner1 = a;
    corner2 = far2;
    corner3 = far3;
    corner4 = b;

    MakeBoundsStale();
    angle = -1;
    confidence = 0;
    name = TextString();
    type = 0;
    checksumVerified = 0;
    checkCharacterCount = 0;
    data.reset();
    dataLength = 0;
    return StatusOk;
}

bool BarcodeResult::RanksBelow(BarcodeResult* other) {
    if (other == nullptr || other == this) {
        return false;
    }
    if (IsRecognized() != other->IsRecognized()) {
        return !IsRecognized();
    }
    if (confidence != other->confidence) {
        return confidence < other->confidence;
    }
    const IntRect& mine = GetBounds();
    const IntRect& theirs = other->GetBounds();
    if (mine.top != theirs.top) {
        return mine.top > theirs.top;
    }
    if (mine.left != theirs.left) {
        return mine.left > theirs.left;
    }
    if (mine.right != theirs.right) {
        return mine.right < theirs.right;
    }
    if (mine.bottom != theirs.bottom) {
        return mine.bottom < theirs.bottom;
    }
    if (type != other->type) {
        return type < other->type;
    }
    return false;
}
