// Bar group geometry: box, centre line, thickness, fit and merges of a group of blobs.
#include "postal/BlobGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Process-wide and unguarded: requests run one at a time. Unsigned, so it wraps instead of
// overflowing in a long-lived process.
uint32_t gNextGroupId = 0;

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Takes a 64-bit value so that a result beyond 32 bits is limited before it is narrowed, not
// wrapped by the cast.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, lo), hi));
}

int64_t L1(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return std::llabs(ax - bx) + std::llabs(ay - by);
}
} // namespace

uint32_t BlobGroup::NextId() { return gNextGroupId; }

// Without a row direction the centre line is a point, the box centre, and the thickness is the
// mean of width and height. SetDirection with a zero direction restores the same state.
BlobGroup::BlobGroup(Blob* blob) : id(gNextGroupId++)
{
    top = blob->top;
    bottom = blob->bottom;
    left = blob->left;
    right = blob->right;
    blobs.Append(blob);
    x1 = x2 = (left + right) / 2;
    y1 = y2 = (top + bottom) / 2;
    thickness = (Width() + Height()) / 2;
}

BlobGroup::~BlobGroup() { DeleteBlobs(); }


// A slanted row gets a mean of the box sides weighted by the direction: d = (3, 1) on a 40 by 10
// box gives (1 * 40 + 3 * 10) / 4 = 17. The row runs mostly along x, so the height counts three
// times as much as the width. Blobs and drift are left alone.
void BlobGroup::SetDirection(const Direction& d)
{
    if (!d.IsNonZero()) {
        x1 = x2 = (left + right) / 2;
        y1 = y2 = (top + bottom) / 2;
        thickness = (Width() + Height()) / 2;
        return;
    }
    if (d.dx == 0)
        thickness = Width();
    else if (d.dy == 0)
        thickness = Height();
    else
        thickness = static_cast<int32_t>(
            (std::llabs(int64_t{d.dy} * Width()) + std::llabs(int64_t{d.dx} * Height())) /
            (Abs(d.dx) + Abs(d.dy)));
    SetCentreLine((left + right) / 2, (top + bottom) / 2, d.dx, d.dy);
}

// The box fields must be up to date before the call, because both ends are placed on box edges.
// The line is extended along its major axis, so the division is by the larger component and cannot
// be by zero.
void BlobGroup::SetCentreLine(int32_t px, int32_t py, int32_t dx, int32_t dy)
{
    x1 = x2 = px;
    y1 = y2 = py;
    const int64_t ldx = dx, ldy = dy;
    if (dx == 0) {
        y1 = dy > 0 ? bottom : top;
        y2 = dy > 0 ? top : bottom;
    } else if (dy == 0) {
        x1 = left;
        x2 = right;
    } else if (Abs(dx) > Abs(dy)) {
        x1 = left;
        x2 = right;
        const int64_t ly1 = py + (ldx + 2 * ldy * (px - left)) / (-2 * ldx);
        // The second end is stepped from the unclamped first end across the whole box, so limiting
        // y1 to 32 bits does not shift y2.
        const int64_t ly2 = ly1 + (ldx + 2 * ldy * (int64_t{left} - right)) / (-2 * ldx);
        y1 = Clamp(ly1, INT32_MIN, INT32_MAX);
        y2 = Clamp(ly2, INT32_MIN, INT32_MAX);
    } else {
        y1 = top;
        y2 = bottom;
        const int64_t lx1 = px + (ldy + 2 * ldx * (py - top)) / (-2 * ldy);
        const int64_t lx2 = lx1 + (ldy + 2 * ldx * (int64_t{top} - bottom)) / (-2 * ldy);
        x1 = Clamp(lx1, INT32_MIN, INT32_MAX);
        x2 = Clamp(lx2, INT32_MIN, INT32_MAX);
    }
    ClipCentreLine(px, py, dx, dy);
}

// An end that leaves the box across the main axis is moved back along the line to the box
// edge it crosses, then held inside the box.
void BlobGroup::ClipCentreLine(int32_t px, int32_t py, int32_t dx, int32_t dy)
{
    // Example: box x 0..100, y 0..10, line through (50, 5) along (10, 2). The left end comes in at
    // (0, -5); y is set to the top edge 0 and x becomes 50 + (0 - 5) * 10 / 2 = 25, which keeps
    // the slope. Clamping y alone would bend the line.
    auto clip = [&](int32_t& x, int32_t& y) {
        if (dx != 0 && dy != 0) {
            if (Abs(dx) > Abs(dy) && (y < top || y > bottom)) {
                y = y < top ? top : bottom;
                x = Clamp(px + (int64_t{y} - py) * dx / dy, INT32_MIN, INT32_MAX);
            } else if (Abs(dx) <= Abs(dy) && (x < left || x > right)) {
                x = x < left ? left : right;
                y = Clamp(py + (int64_t{x} - px) * dy / dx, INT32_MIN, INT32_MAX);
            }
        }
        // Also covers axis-parallel lines, which skip the step above and may pass through a point
        // outside the box.
        x = Clamp(x, left, right);
        y = Clamp(y, top, bottom);
    };
    clip(x1, y1);
    clip(x2, y2);
}

// Sums use left + right and top + bottom, twice the blob centres, which avoids halves. The factor
// cancels in the slope and is divided out in the intercept.
void BlobGroup::FitCentreLine(int32_t pdx, int32_t pdy)
{
    float sx = 0.0f, sy = 0.0f;
    int64_t wh = 0, ww = 0;
    for (const Blob* b : blobs) {
        const int32_t w = b->right - b->left;
        const int32_t h = b->bottom - b->top;
        sx += static_cast<float>(int64_t{h} * (b->left + b->right));
        sy += static_cast<float>(int64_t{w} * (b->top + b->bottom));
        wh += h;
        ww += w;
    }
    // Blobs with no total width or height carry no weight to divide by, so the current line stays.
    if (wh <= 0 || ww <= 0) {
        drift = 0;
        return;
    }
    const float fwh = static_cast<float>(wh);
    const float fww = static_cast<float>(ww);
    // The across coordinate as a function of the along one, along the group's longer
    // extent: x on y for an upright group, y on x for a flat one.
    const bool xOnY = Abs(x1 - x2) < Abs(y1 - y2);
    const float sumAlong = xOnY ? sy : sx;
    const float sumAcross = xOnY ? sx : sy;
    const float weightAlong = xOnY ? fww : fwh;
    const float weightAcross = xOnY ? fwh : fww;
    const float m = sumAlong / weightAlong;
    int32_t along = xOnY ? pdy : pdx;
    int32_t across = xOnY ? pdx : pdy;
    // Turning both components keeps the prior's slope while its share of the denominator stays
    // non-negative.
    if (along < 0) {
        along = -along;
        across = -across;
    }
    // The prior enters as a starting term of both sums: (1000, 100) pulls the slope towards 0.1,
    // and (0, 0) has no influence.
    float saa = static_cast<float>(along);
    float sab = static_cast<float>(across);
    for (const Blob* b : blobs) {
        const float w = static_cast<float>(xOnY ? b->right - b->left : b->bottom - b->top);
        const float d = static_cast<float>(xOnY ? b->top + b->bottom : b->left + b->right) - m;
        saa += d * d * w;
        // The across value needs no mean subtracted, since the weighted deviations d sum to zero
        // apart from rounding.
        sab += w * (static_cast<float>(xOnY ? b->left + b->right : b->top + b->bottom) * d);
    }
    const float slope = saa != 0.0f ? sab / saa : sab;
    const float intercept = sumAcross / (2.0f * weightAcross) - slope * sumAlong / (2.0f * weightAlong);
    const int32_t from = xOnY ? top : left;
    const int32_t to = xOnY ? bottom : right;
    const int32_t acrossFrom = TruncToInt(static_cast<double>(static_cast<float>(from) * slope + intercept));
    const int32_t acrossTo = TruncToInt(static_cast<double>(static_cast<float>(to) * slope + intercept));
    if (xOnY) {
        x1 = acrossFrom;
        y1 = from;
        x2 = acrossTo;
        y2 = to;
    } else {
        x1 = from;
        y1 = acrossFrom;
        x2 = to;
        y2 = acrossTo;
    }
    // The refitted line replaces the one the drift was gathered against, so the count starts
    // again.
    drift = 0;
}

namespace {
// A distance q within 8 thicknesses, weighted by the area ratio of the two groups.
int32_t WeightedDistance(int64_t q, int32_t thickness, const BlobGroup& a, const BlobGroup& b)
{
    if (q > 8 * int64_t{thickness})
        return 0;
    const int64_t ratio = AreaRatio(a, b);
    if (ratio == 0)
        return 0;
    // Unequal areas make a pair look farther apart: q = 10 with ratio 5 gives 10 + 10 * 4 / 8 =
    // 15, and ratio 1 leaves q as it is.
    return static_cast<int32_t>(q + (q * (ratio - 1)) / 8);
}
} // namespace

int32_t BlobGroup::UndirectedLinkDistance(const BlobGroup& b) const
{
    if (thickness <= 0)
        return 0;
    int64_t q;
    if (!LineIsPoint()) {
        const int64_t cx = (int64_t{b.x1} + b.x2) / 2;
        const int64_t cy = (int64_t{b.y1} + b.y2) / 2;
        // The cross product is the line's length times b's offset from it. Line (0, 0) to (40, 0),
        // thickness 10 and centre (60, 5) give 200 / 10 + 1 = 21. Distance along the line does not
        // count, and the added 1 keeps a perfect match apart from 0, which means not linkable.
        q = std::llabs((cx - x1) * (int64_t{y2} - y1) - (int64_t{x2} - x1) * (cy - y1)) /
                thickness +
            1;
    } else {
        q = PointDistance(*this, b);
    }
    return WeightedDistance(q, thickness, *this, b);
}

int32_t BlobGroup::PointLinkDistance(const BlobGroup& b) const
{
    return PointLinkDistanceOf(*this, thickness, AreaPerBlob(), b, b.thickness, b.AreaPerBlob());
}

void BlobGroup::TakeBlobs(BlobGroup& other)
{
    for (Blob* blob : other.blobs)
        blobs.Append(blob);
    // Both lists now point at the same blobs. The other group has to let go of its nodes, as its
    // destructor deletes what its list still holds.
    other.blobs.ReleaseNodes();
}

void BlobGroup::Merge(BlobGroup& b, const Direction& d)
{
    const int64_t adx = Abs(d.dx), ady = Abs(d.dy);
    const int64_t n = adx + ady;
    if (n == 0) {
        MergeUndirected(b);
        return;
    }
    // Each group weighs by its extent along the row, taken from the boxes before they are joined.
    // Extents 30 and 10 with thicknesses 8 and 4 give (240 + 40) / 40 = 7.
    const int64_t fa = (adx * Width() + ady * Height()) / n;
    const int64_t fb = (adx * b.Width() + ady * b.Height()) / n;
    const int64_t fsum = std::max<int64_t>(1, fa + fb);
    thickness = static_cast<int32_t>((fa * thickness + fb * b.thickness) / fsum);
    drift += b.drift;
    const int64_t cx = (fa * (int64_t{left} + right) + fb * (int64_t{b.left} + b.right)) / (2 * fsum);
    const int64_t cy = (fa * (int64_t{top} + bottom) + fb * (int64_t{b.top} + b.bottom)) / (2 * fsum);

    const tagPOINT ends[4] = {{x1, y1}, {x2, y2}, {b.x1, b.y1}, {b.x2, b.y2}};
    auto distance = [&](int64_t px, int64_t py, int64_t qx, int64_t qy) {
        return adx * std::llabs(px - qx) + ady * std::llabs(py - qy);
    };
    // The end farthest from the joint centre, then the end farthest from that one, stand for the
    // outer ends of the merged row.
    int e1 = 0;
    for (int i = 1; i < 4; ++i)
        if (distance(ends[i].x, ends[i].y, cx, cy) > distance(ends[e1].x, ends[e1].y, cx, cy))
            e1 = i;
    int e2 = 0;
    for (int i = 1; i < 4; ++i)
        if (distance(ends[i].x, ends[i].y, ends[e1].x, ends[e1].y) >
            distance(ends[e2].x, ends[e2].y, ends[e1].x, ends[e1].y))
            e2 = i;

    int64_t vax = int64_t{x2} - x1, vay = int64_t{y2} - y1;
    int64_t vbx = int64_t{b.x2} - b.x1, vby = int64_t{b.y2} - b.y1;
    int64_t ex = int64_t{ends[e2].x} - ends[e1].x, ey = int64_t{ends[e2].y} - ends[e1].y;
    // b's line and the end-to-end vector are turned to run with this group's line, judged on
    // y for an upright group and on x for a flat one.
    const bool upright = adx < ady;
    if ((upright ? vay * vby : vax * vbx) < 0) {
        vbx = -vbx;
        vby = -vby;
    }
    const int64_t sx = vax + vbx;
    const int64_t sy = vay + vby;
    if ((upright ? sy * ey : sx * ex) < 0) {
        ex = -ex;
        ey = -ey;
    }

    top = std::min(top, b.top);
    bottom = std::max(bottom, b.bottom);
    left = std::min(left, b.left);
    right = std::max(right, b.right);
    // Has to precede the blob count test and the refit below, which work on the joined list.
    TakeBlobs(b);

    // The cross product is zero when the end-to-end vector runs parallel to the summed lines and
    // grows as they disagree, so drift gathers misalignment over successive merges.
    drift = Clamp(int64_t{drift} + std::llabs(ey * sx - ex * sy), INT32_MIN, INT32_MAX);
    // With thickness 10, end vector (60, 5) and summed lines (40, 0), drift grows by 200 against a
    // limit of (20 + 65) * 2 = 170, so a group of six or more blobs is refitted.
    if ((2 * int64_t{thickness} + std::llabs(ex) + std::llabs(ey)) * 2 < drift && BlobCount() > 5)
        FitCentreLine(0, 0);
    else
        SetCentreLine(static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                      Clamp(2 * sx + ex, INT32_MIN, INT32_MAX), Clamp(2 * sy + ey, INT32_MIN, INT32_MAX));
}

void BlobGroup::MergeUndirected(BlobGroup& b)
{
    if (BlobCount() == 0) {
        top = b.top;
        bottom = b.bottom;
        left = b.left;
        right = b.right;
    } else if (b.BlobCount() > 0) {
        top = std::min(top, b.top);
        bottom = std::max(bottom, b.bottom);
        left = std::min(left, b.left);
        right = std::max(right, b.right);
    }
    if (LineIsPoint() && b.LineIsPoint()) {
        x2 = b.x1;
        y2 = b.y1;
    } else {
        const int64_t cx = (int64_t{b.x1} + b.x2) / 2;
        const int64_t cy = (int64_t{b.y1} + b.y2) / 2;
        if (L1(x2, y2, cx, cy) > L1(x1, y1, cx, cy)) {
            x1 = x2;
            y1 = y2;
        }
        const int32_t fx = x1, fy = y1;
        if (L1(b.x2, b.y2, fx, fy) > L1(b.x1, b.y1, fx, fy)) {
            x2 = b.x2;
            y2 = b.y2;
            if (L1(b.x1, b.y1, b.x2, b.y2) > L1(fx, fy, b.x2, b.y2)) {
                x1 = b.x1;
                y1 = b.y1;
            }
        } else {
            x2 = b.x1;
            y2 = b.y1;
            if (L1(b.x2, b.y2, b.x1, b.y1) > L1(fx, fy, b.x1, b.y1)) {
                x1 = b.x2;
                y1 = b.y2;
            }
        }
    }
    thickness = (thickness + b.thickness) / 2;
    drift = Clamp(int64_t{drift} + b.drift, INT32_MIN, INT32_MAX);
    TakeBlobs(b);
}
