// Edges of the GS1 DataBar reader: growth line by line, least-squares fit with outlier
// removal, partner test and the profile check of edge-end refinement.
#include "databar/Edge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace veltro {

// Feeds the first rectangle through AddRectangle, so the list and the least-squares sums agree
// from the start and MeanWidth has a width to return.
Edge::Edge(int edgeAngle, int edgePattern, const Rectangle& first, uint8_t edgeOrientation, double edgeOffset,
           int elements, int grey)
    : pattern(edgePattern),
      angle(edgeAngle),
      threshold(grey),
      orientation(edgeOrientation),
      offset(edgeOffset),
      elementCount(elements) {
    AddRectangle(first);
}

Edge::Edge(const Edge& other)
    : pattern(other.pattern),
      angle(other.angle),
      threshold(other.threshold),
      orientation(other.orientation),
      offset(other.offset),
      elementCount(other.elementCount) {
    rectangles = other.rectangles;
}

Edge::~Edge() = default;

// Picks the corner that stands for a rectangle in the line fit, c being an x and d a y coordinate.
// Orientation chooses the near or far end along the scan, with 270 and 360 mirroring 90 and 180.
// Far ends are inclusive: x 10 and width 20 at angle 90 with orientation 0 give c = 29.
void Edge::ReferencePoint(const Rectangle& r, double* c, double* d) const {
    const int right = r.x + r.width - 1;
    const int bottom = r.y + r.height - 1;
    switch (angle) {
        case 90:
        case 45:
        case 135:
        case 225:
        case 315:
            *c = orientation ? r.x : right;
            *d = r.y;
            return;
        case 270:
            *c = orientation ? right : r.x;
            *d = r.y;
            return;
        case 180:
            *c = r.x;
            *d = orientation ? r.y : bottom;
            return;
        case 360:
            *c = r.x;
            *d = orientation ? bottom : r.y;
            return;
        default:
            *c = 0;
            *d = 0;
            return;
    }
}

// A sign of 1 enters a rectangle into the sums and -1 takes it out again, which lets Fit drop an
// outlier without summing the rest anew.
void Edge::AddToSums(const Rectangle& r, int sign) {
    double c = 0.0;
    double d = 0.0;
    ReferencePoint(r, &c, &d);
    sumC += sign * c;
    sumD += sign * d;
    sumCD += sign * c * d;
    sumCC += sign * c * c;
    sumDD += sign * d * d;
    widthSum += sign * (IsRowAngle(angle) ? r.width : r.height);
}

// The list stores a copy, so the caller's rectangle is not needed afterwards.
void Edge::AddRectangle(Rectangle* r, bool owned) {
    if (r == nullptr) return;
    // Takes over an owned rectangle before the duplicate test, so the early return below frees it
    // too.
    std::unique_ptr<Rectangle> holder(owned ? r : nullptr);
    if (!rectangles.empty() && rectangles.back().x == r->x && rectangles.back().y == r->y) return;
    AddToSums(*r, 1);
    rectangles.push_back(*r);
    // The cached bounding rectangle no longer covers the list; GetBoundingRectangle rebuilds it on
    // demand.
    bounds.reset();
}

void Edge::AddRectangle(const Rectangle& r) {
    Rectangle copy = r;
    // The pointer refers to a local, so it must be passed as not owned or it would be deleted.
    AddRectangle(&copy, false);
}

void Edge::FreezeMeanWidth() {
    // MeanWidth returns a frozen value as long as it is not -1, so the old one has to go before
    // the mean can be computed afresh.
    frozenMeanWidth = -1;
    frozenMeanWidth = MeanWidth();
}

// Rows and diagonals solve c = slope * d + intercept, columns d = slope * c + intercept. For the
// points (10,0), (12,1), (14,2) in rows the sums are C 36, D 3, CD 40 and DD 5, so den is 6, slope
// (120 - 108) / 6 = 2 and intercept (180 - 120) / 6 = 10.
bool Edge::SolveFit(double* outSlope, double* outIntercept) const {
    const double n = static_cast<double>(rectangles.size());
    if (FitsAlongRows(angle)) {
        const double den = n * sumDD - sumD * sumD;
        if (den == 0.0) return false;
        *outSlope = (n * sumCD - sumC * sumD) / den;
        *outIntercept = (sumC * sumDD - sumCD * sumD) / den;
    } else {
        const double den = n * sumCC - sumC * sumC;
        if (den == 0.0) return false;
        *outSlope = (n * sumCD - sumC * sumD) / den;
        *outIntercept = (sumD * sumCC - sumCD * sumC) / den;
    }
    return true;
}

// Tests whether a hit prolongs this edge: first its distance from the last rectangle, then its
// place against the fitted line, or against the last rectangle while no line can be solved. The
// line comes from the current sums, so slope and intercept stay untouched.
bool Edge::Continues(const Rectangle& r, bool tight, int divisor) const {
    if (rectangles.empty() || divisor == 0) return false;
    const Rectangle& last = rectangles.back();
    const bool rows = FitsAlongRows(angle);
    const int q = GapShare(MeanWidth(), divisor);
    if (!NearLast(last, angle, q, r)) return false;
    double fitSlope = 0.0;
    double fitIntercept = 0.0;
    // Two points are the least that give a line. Once there is one, it decides alone and `tight`
    // has no effect.
    if (rectangles.size() >= 2 && SolveFit(&fitSlope, &fitIntercept)) {
        double predicted = 0.0;
        double point = 0.0;
        if (rows) {
            predicted = fitSlope * r.y + fitIntercept;
            // For 90 and 270 this is the same end that ReferencePoint enters into the sums;
            // comparing the other end would be off by the rectangle's width.
            const bool farEnd = (angle == 90 && orientation == 0) || (angle == 270 && orientation == 1);
            point = farEnd ? r.x + r.width - 1 : r.x;
        } else {
            predicted = fitSlope * r.x + fitIntercept;
            const bool farEnd = (angle == 180 && orientation == 0) || (angle == 360 && orientation == 1);
            point = farEnd ? r.y + r.height - 1 : r.y;
        }
        // The cast drops the fraction, so with q = 10 a deviation of 9.9 counts as 9 and passes,
        // while 10.0 fails.
        return std::abs(static_cast<int>(point - predicted)) < q;
    }
    return MeetsLast(last, angle, q, r, tight);
}

bool Edge::Fit(int /*symbologyId*/) {
    // A fitted edge keeps its line and segment; rectangles added later do not change them.
    if (fitted) return true;
    const bool rows = FitsAlongRows(angle);
    // Each round either succeeds, gives up or removes one rectangle, so the loop ends. With two or
    // fewer left the edge stays unfitted, and the rectangles already removed are not put back.
    while (rectangles.size() > 2) {
        // A zero denominator (every reference point on one line across the scan) has no
        // fitted line; the edge is given up rather than fitted with infinities.
        if (!SolveFit(&slope, &intercept)) return false;
        size_t worst = 0;
        // Starts below zero so that a perfect fit, with residuals of 0, still records a worst
        // rectangle.
        int worstResidual = -1;
        double lo = 0.0;
        double hi = 0.0;
        for (size_t i = 0; i < rectangles.size(); ++i) {
            double c = 0.0;
            double d = 0.0;
            ReferencePoint(rectangles[i], &c, &d);
            const double along = rows ? d : c;
            const int residual = rows ? static_cast<int>(std::fabs(c - (slope * d + intercept)))
                                      : static_cast<int>(std::fabs(d - (slope * c + intercept)));
            if (residual > worstResidual) {
                worstResidual = residual;
                worst = i;
            }
            if (i == 0 || along < lo) lo = along;
            if (i == 0 || along > hi) hi = along;
        }
        // The limit is a sixth of the mean width: at 60 a truncated residual of 10 stays and 11
        // goes. Only the worst is removed per round, because it has bent the line by which the
        // others were judged.
        if (worstResidual > MeanWidth() / 6) {
            // The sums must lose the rectangle while it is still in the list; the next SolveFit
            // relies on both describing the same set.
            AddToSums(rectangles[worst], -1);
            rectangles.erase(worst);
            bounds.reset();
            continue;
        }
        if (rows) {
            // The segment spans the lowest to the highest reference point along the fit, with both
            // ends placed on the fitted line rather than on measured points.
            segment = std::make_unique<Segment>(slope * lo + intercept, lo, slope * hi + intercept, hi);
        } else {
            segment = std::make_unique<Segment>(lo, slope * lo + intercept, hi, slope * hi + intercept);
        }
        fitted = 1;
        return true;
    }
    return false;
}

// Asks whether b can be the other half belonging to this edge. The test is directed: this edge has
// to come first in the scan direction of the shared angle, so swapping the two changes the answer.
// Both must have been fitted.
bool Edge::IsPartner(const Edge* b, int /*symbologyId*/, int pass) const {
    if (b == nullptr || angle != b->angle) return false;
    // Pass 1 pairs edges of equal threshold other than 128, pass 2 those of different thresholds;
    // other pass numbers ignore it.
    if (pass == 1 && (threshold != b->threshold || threshold == 128)) return false;
    if (pass == 2 && threshold == b->threshold) return false;
    if (!segment || !b->segment) return false;
    const PointDouble ma = segment->Midpoint();
    const PointDouble mb = b->segment->Midpoint();
    bool ordered = false;
    switch (angle) {
        case 90: ordered = ma.x < mb.x; break;
        case 270: ordered = ma.x > mb.x; break;
        case 180: ordered = ma.y < mb.y; break;
        case 360: ordered = ma.y > mb.y; break;
        case 45: ordered = ma.x < mb.x && ma.y > mb.y; break;
        case 135: ordered = ma.x < mb.x && ma.y < mb.y; break;
        case 225: ordered = ma.x > mb.x && ma.y < mb.y; break;
        case 315: ordered = ma.x > mb.x && ma.y > mb.y; break;
        default: ordered = false; break;
    }
    if (!ordered) return false;
    const int wa = MeanWidth();
    const int wb = b->MeanWidth();
    // Mean widths may differ by about a factor of two: for wb = 21 the range of wa is 10 to 42.
    if (wa < wb / 2 || wa > 2 * wb) return false;
    if (std::fabs(slope - b->slope) > 0.42) return false;
    // Offsets count in mean widths, and 0 in either edge skips the check. With m = 20 and offset 3
    // the expected gap is 60, and the tolerance of 4 * m accepts 0 to 140. Both edges must agree
    // with the gap.
    if (offset != 0.0 && b->offset != 0.0) {
        const PointDouble& p = segment->GetFirst();
        const double at = IsRowAngle(angle) ? p.y : p.x;
        const double gap = (slope * at + intercept) - (b->slope * at + b->intercept);
        const int absGap = static_cast<int>(std::fabs(gap));
        for (const Edge* e : {this, b}) {
            const int m = e->MeanWidth();
            if (std::abs(static_cast<int>(absGap - m * e->offset)) > 4 * m) return false;
        }
    }
    PointDouble foot;
    if (FitsAlongRows(angle)) {
        // Drops a perpendicular to this edge's line from its midpoint and intersects it with b's
        // line. With both slopes 0, t is simply ma.y.
        const double t = (ma.y + slope * (ma.x - b->intercept)) / (1.0 + slope * b->slope);
        foot = PointDouble(b->slope * t + b->intercept, t);
    } else {
        const double t = (ma.x + slope * (ma.y - b->intercept)) / (1.0 + slope * b->slope);
        foot = PointDouble(t, b->slope * t + b->intercept);
    }
    const double length = b->segment->Length();
    const double h1 = foot.Distance(b->segment->GetFirst());
    const double h2 = foot.Distance(b->segment->GetSecond());
    // Both distances below the length put the foot inside b's segment. Beyond an end, the distance
    // to the far end exceeds the length by the overshoot, so with wa = 20 an overshoot below 60
    // still passes.
    if (length > h1 && length > h2) return true;
    return std::abs(static_cast<int>(h1 - length)) < 3 * wa || std::abs(static_cast<int>(h2 - length)) < 3 * wa;
}

// The reference taken here is given back by ClearPartners.
void Edge::LinkPartner(Edge* other) {
    if (other == nullptr) return;
    other->AddReference();
    partners.push_back(other);
}

void Edge::ClearPartners() {
    for (Edge* p : partners) p->ReleaseReference();
    partners.clear();
}

void Edge::ClearRectangles() {
    rectangles.clear();
    partners.clear();
    bounds.reset();
}

// Computed on first use and cached. The reference holds until the rectangles change; an edge
// without rectangles gives a default rectangle.
const Rectangle& Edge::GetBoundingRectangle() {
    if (!bounds) {
        Rectangle u;
        // The first rectangle is assigned, not united, so the default one does not stretch the
        // result.
        for (size_t i = 0; i < rectangles.size(); ++i) u = i == 0 ? rectangles[i] : u.Union(rectangles[i]);
        bounds = std::make_unique<Rectangle>(u);
    }
    return *bounds;
}

void Edge::Translate(int dx, int dy) {
    if (segment) segment->Translate(dx, dy);
    intercept += IsRowAngle(angle) ? dx : dy;
}

std::vector<Rectangle> Edge::GetRectangles() const {
    return rectangles.ToVector();
}

// Checks a line of run lengths against the edge's pattern. Mode 0 tests the layout alone, a
// negative mode also adds the element widths to sums, and a positive mode compares them with those
// sums. The caller supplies elementCount - 3 sums, zeroed before the first negative call.
bool Edge::MatchesProfile(int mode, double* sums, int runCount, const int* runs, int width) const {
    if (runs == nullptr || runCount <= 0) return false;
    const int target = 3 * width / 4;
    int sum = 0;
    int k = -1;
    for (int i = 0; i < runCount; ++i) {
        sum += runs[i];
        if (sum >= target) {
            k = i;
            break;
        }
    }
    if (k <= 0) return false;  // a first run already that long, or never reached
    // The run that reaches three quarters of the width must have an odd index and be at least half
    // the width. For width 40 the runs 4, 36 stop at index 1 and pass; 5, 3, 32 stop at index 2
    // and fail.
    if ((k - 1) % 2 != 0 || runs[k] < width / 2) return false;
    const int remaining = runCount - k - 1;
    if (remaining < elementCount - 2 || remaining > elementCount + 2) return false;
    if (mode == 0) return true;
    if (mode < 0) {
        if (sums == nullptr) return false;
        for (int j = 0; j < elementCount - 3; ++j) {
            if (k + 1 + j >= runCount) return false;
            sums[j] += runs[k + 1 + j];
        }
        return true;
    }
    if (elementCount <= 3) return true;
    if (sums == nullptr) return false;
    for (int j = 0; j <= elementCount - 4; ++j) {
        if (k + 1 + j >= runCount) return false;
        // Halving gives an average only when exactly two profiles have been added with a negative
        // mode.
        const double avg = sums[j] / 2.0;
        const int v = runs[k + 1 + j];
        // A run may be up to 2 below the average but as much as four times it above: a sum of 12
        // gives an average of 6 and accepts 4 to 24.
        if (std::abs(static_cast<int>(v - avg)) > 2 && (v < avg || v > 2 * sums[j])) return false;
    }
    return true;
}

}  // namespace veltro
