// GS1 DataBar reader: construction, line and segment profiles, edge splitting, edge-end
// refinement and the final result filter. The passes and the scan of a direction, which
// drive the decoders, are in BarReaderScan.cpp.
#include "databar/BarReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace veltro {

BarReader::BarReader(const Bitmap* image)
    : width(BitmapWidth(image)),
      height(BitmapHeight(image)),
      histogram(std::make_unique<Rainbow>()),
      firstSource(std::make_unique<IntenseDefault>(*image)),
      secondSource(std::make_unique<IntenseDefault>(*image)) {
    source = secondSource.get();
}

BarReader::~BarReader() { ReleaseResources(); }

void BarReader::ReleaseResources() {
    mask.reset();
    inverse.reset();
    histogram.reset();
    firstSource.reset();
    secondSource.reset();
    source = nullptr;
}

BarReader::DirectionGeometry BarReader::GeometryOf(int code) const {
    switch (code) {
        case 0:
        case 90: return {height, width, 0, true};
        case 270: return {height, width, width - 1, true};
        case 540:
        case 180: return {width, height, 0, false};
        case 360: return {width, height, height - 1, false};
        default: return {0, 0, 0, true};  // an unknown code scans nothing
    }
}

void BarReader::StripeBounds(int span, int n, int i, int* first, int* end) {
    if (n < 1) n = 1;
    const int s = span / n;
    *first = i * s;
    *end = i == n - 1 ? span : i * s + s;
}

int BarReader::AdvanceStep(int minWidth, int interval, StepState* state) {
    int hint = minWidth / 8;
    if (hint == 0) hint = 1;
    if (hint < interval) {
        state->step = std::min(hint, state->step);
        state->countdown = 8;
    } else if (state->countdown > 0) {
        if (--state->countdown == 0) state->step = interval;
    }
    return state->step;
}

int BarReader::ReadLine(int lineX, int lineY, int* runs, int threshold, int code, int* samples,
                        Rainbow* stripeHistogram, int* ends, bool* endsWritten) {
    if (endsWritten != nullptr) *endsWritten = false;
    runs[0] = 0;
    const bool rows = code == 90 || code == 270;
    const int length = rows ? width : height;
    if (length < 1 || source == nullptr) {
        runs[1] = 0;
        return 1;
    }
    const bool backward = code == 270 || code == 360;
    const int index = rows ? lineY : lineX;
    int count = 0;
    // The reader's own sources give 0 for ink and 255 for paper, so at any threshold of
    // 1..255 the light runs are the paper runs: a forward line is then read from the bits.
    if (!backward && !mask && (source == firstSource.get() || source == secondSource.get()) && threshold >= 1 &&
        threshold <= 255 && index >= 0 && index < (rows ? height : width)) {
        int64_t ink = 0;
        // The ends are the profile's sums only while no runs are merged below.
        int* const sums = mergeRuns || endsWritten == nullptr ? nullptr : ends;
        count = static_cast<const IntenseDefault*>(source)->ForwardRuns(index, rows, runs, &ink, sums);
        if (sums != nullptr) *endsWritten = true;
        if (stripeHistogram != nullptr && !stripeHistogram->IsFinalised()) {
            stripeHistogram->CountInkAndPaper(ink, length - ink);
        }
    } else {
        if (rows) {
            source->GetRow(lineY, samples);
            if (mask) mask->MaskRow(lineY, samples, source->GetWidth());
        } else {
            source->GetColumn(lineX, samples);
            if (mask) mask->MaskColumn(lineX, samples, source->GetHeight());
        }
        // A histogram counts levels whatever their order.
        if (stripeHistogram != nullptr && !stripeHistogram->IsFinalised()) {
            stripeHistogram->CountAll(samples, length);
        }
        // Runs are built without a branch per pixel (noisy lines change colour at random): a
        // change of colour starts the next run, any other pixel lengthens the current one.
        int n = 0;
        bool light = true;
        const int last = length - 1;
        for (int k = 0; k < length; ++k) {
            const bool sampleLight = samples[backward ? last - k : k] >= threshold;
            const int changed = sampleLight != light ? 1 : 0;
            n += changed;
            runs[n] = changed ? 1 : runs[n] + 1;
            light = sampleLight;
        }
        count = n + 1;
        runs[count] = 0;
    }
    if (mergeRuns) {
        int written = 0;
        for (int i = 0; i < count;) {
            if (i + 1 < count && runs[i + 1] == 1) {
                runs[written++] = runs[i] + 1 + runs[i + 2];
                i += 3;
            } else {
                runs[written++] = runs[i];
                ++i;
            }
        }
        count = written;
        runs[count] = 0;
    }
    return count;
}

int BarReader::MergeSinglePixelRuns(const int* runs, int count, int* out) {
    int written = 0;
    int i = 0;
    if (count > 0) {
        out[written++] = runs[0];
        i = 1;
    }
    // From each dark run (odd index) the profile goes on either with a one-pixel light run,
    // which joins the dark runs on both sides into one followed by the next light run, or
    // with a light run kept as it is: two runs are written either way, and the next dark run
    // lies four or two runs on. The choice is made by arithmetic rather than by a branch, as
    // on noisy lines the one-pixel runs come at random; the last runs, where the four would
    // pass the end, take the plain loop below.
    // Two dark runs are taken a round: the second lies two or four runs after the first, and
    // both places are read before the first choice is known, so that a round waits for one
    // comparison rather than for a load that depends on the one before.
    while (i + 7 < count) {
        const int firstMerge = runs[i + 1] == 1;
        const int r2 = runs[i + 2], r3 = runs[i + 3], r4 = runs[i + 4], r5 = runs[i + 5], r6 = runs[i + 6],
                  r7 = runs[i + 7];
        // Choices by arithmetic, a + m * (b - a) for m of 0 or 1, which the compiler keeps
        // free of branches.
        out[written] = runs[i] + firstMerge * (1 + r2);
        out[written + 1] = runs[i + 1] + firstMerge * (r3 - runs[i + 1]);
        // The second dark run j = i + 2 + 2 * firstMerge and the runs after it.
        const int dark = r2 + firstMerge * (r4 - r2);
        const int gap = r3 + firstMerge * (r5 - r3);
        const int next = r4 + firstMerge * (r6 - r4);
        const int light = r5 + firstMerge * (r7 - r5);
        const int secondMerge = gap == 1;
        out[written + 2] = dark + secondMerge * (1 + next);
        out[written + 3] = gap + secondMerge * (light - gap);
        written += 4;
        i += 4 + 2 * firstMerge + 2 * secondMerge;
    }
    while (i + 3 < count) {
        const int merge = runs[i + 1] == 1;
        out[written] = runs[i] + merge * (1 + runs[i + 2]);
        out[written + 1] = runs[i + 1 + 2 * merge];
        written += 2;
        i += 2 + 2 * merge;
    }
    while (i < count) {
        if (i % 2 == 1 && i + 1 < count && runs[i + 1] == 1) {
            out[written++] = runs[i] + 1 + runs[i + 2];
            i += 3;
        } else {
            out[written++] = runs[i];
            ++i;
        }
    }
    out[written] = 0;
    return written;
}

bool BarReader::IsIsolatedPixel(int x, int y, int threshold) const {
    const int v = source->GetIntensityWithThreshold(x, y, threshold);
    static constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& d : kNeighbours) {
        if (source->GetIntensityWithThreshold(x + d[0], y + d[1], threshold) == v) return false;
    }
    return true;
}

int BarReader::ReadSegmentProfile(int x0, int y0, int x1, int y1, int* runs, int capacity, int t0, int t1) const {
    if (runs == nullptr || capacity < 2) return 0;
    runs[0] = 0;
    int n = 0;
    int previous = 0;
    int prevX = 0;
    int prevY = 0;
    const int sumDelta = (x1 - x0) + (y1 - y0);
    auto thresholdAt = [&](int x, int y) {
        if (t0 == t1 || sumDelta == 0) return t0;
        return t1 + (t0 - t1) * ((x1 - x) + (y1 - y)) / sumDelta;
    };
    bool full = false;
    auto sample = [&](int x, int y) {
        if (full) return;
        const int t = thresholdAt(x, y);
        const int v = (x < 0 || y < 0 || x >= width || y >= height) ? 1 : source->GetIntensityWithThreshold(x, y, t);
        if (v == previous) {
            ++runs[n];
        } else if (runs[n] == 1 && n > 0 && prevX > 0 && prevX < width - 1 && prevY > 0 && prevY < height - 1 &&
                   IsIsolatedPixel(prevX, prevY, thresholdAt(prevX, prevY))) {
            // A lone pixel unlike all its neighbours is noise: it joins the run before it.
            --n;
            runs[n] += 2;
            previous = v;
        } else if (n + 2 < capacity) {
            runs[++n] = 1;
            previous = v;
        } else {
            full = true;  // no room for another run and its terminator: the profile ends here
        }
        prevX = x;
        prevY = y;
    };
    const int ax = std::abs(x1 - x0);
    const int ay = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    const bool majorX = ax > ay;
    const int major = majorX ? ax : ay;
    const int minor = majorX ? ay : ax;
    int x = x0;
    int y = y0;
    int error = major / 2;
    sample(x, y);
    for (int k = 0; k < major && !full; ++k) {
        error -= minor;
        if (majorX) x += sx; else y += sy;
        sample(x, y);
        if (error < 0) {
            error += major;
            if (majorX) y += sy; else x += sx;
            sample(x, y);
        }
    }
    runs[n + 1] = 0;
    return n + 1;
}

int BarReader::DarkPercentage(const Edge* edge, int x, int y, int length, bool horizontal) const {
    if (length < 1) return 0;
    const long long s = source->SumWithThreshold(x, y, length, horizontal, edge->GetThreshold());
    return static_cast<int>(100 * (length - s) / length);
}

std::vector<Edge*> BarReader::SplitEdge(Edge* edge) const {
    const bool rows = Edge::IsRowAngle(edge->GetAngle());
    const int n = edge->RectangleCount();
    auto line = [&](const Rectangle& r) { return rows ? r.y : r.x; };
    auto pos = [&](const Rectangle& r) { return rows ? r.x : r.y; };
    auto len = [&](const Rectangle& r) { return rows ? r.width : r.height; };
    std::vector<std::unique_ptr<Edge>> pieces;
    auto makePiece = [&](int from, int to) {
        auto piece = std::make_unique<Edge>(edge->GetAngle(), edge->GetPattern(), *edge->RectangleAt(from),
                                            edge->GetOrientation(), edge->GetOffset(), edge->GetElementCount(),
                                            edge->GetThreshold());
        for (int k = from; k < to; ++k) piece->AddRectangle(*edge->RectangleAt(k));
        pieces.push_back(std::move(piece));
    };
    int start = 0;
    bool haveReference = false;
    int reference = 0;
    const int quarter = edge->MeanWidth() / 4;
    for (int i = 1; i < n; ++i) {
        const Rectangle& a = *edge->RectangleAt(i - 1);
        const Rectangle& b = *edge->RectangleAt(i);
        const int gap = line(b) - line(a);
        if (std::abs(gap) <= quarter) continue;
        const int step = gap > 0 ? 1 : -1;
        const int length = std::max(1, (len(a) + len(b)) / 2);
        long long darkness = 0;
        int samples = 0;
        for (int k = line(a) + step; k != line(b); k += step) {
            const int p = pos(a) + (k - line(a)) * (pos(b) - pos(a)) / gap;
            darkness += rows ? DarkPercentage(edge, p, k, length, true) : DarkPercentage(edge, k, p, length, false);
            ++samples;
        }
        if (samples == 0) continue;  // adjacent lines: nothing between them to judge
        const long long gapDarkness = darkness / samples;
        // The reference is at most 100 (an all-dark pattern), so a gap at least 66 dark cuts
        // nothing whatever the reference; it is measured, over every rectangle, only when needed.
        if (gapDarkness >= 66) continue;
        if (!haveReference) {
            long long sum = 0;
            for (int k = 0; k < n; ++k) {
                const Rectangle& r = *edge->RectangleAt(k);
                sum += DarkPercentage(edge, r.x, r.y, len(r), rows);
            }
            reference = static_cast<int>(sum / n);
            haveReference = true;
        }
        if (gapDarkness < (2 * reference) / 3) {
            makePiece(start, i);
            start = i;
        }
    }
    if (!pieces.empty()) makePiece(start, n);
    std::vector<Edge*> out;
    out.reserve(pieces.size());
    for (auto& p : pieces) out.push_back(p.release());
    return out;
}

void BarReader::RefineEdgeEnds(Edge* edge, int* runBuffer, int bufferLength) const {
    if (edge == nullptr || edge->IsRefined()) return;
    const double s = edge->GetSlope();
    const double c = std::sqrt(s * s + 1.0);
    const int m = edge->MeanWidth();
    const int A = static_cast<int>(m * (1.0 / c) * (1.0 / c));
    const int B = static_cast<int>(m * (1.0 / c) * (s / c));
    Segment* segment = edge->GetSegment();
    if (segment == nullptr || runBuffer == nullptr) return;
    int P = 0;
    int Q = 0;
    switch (edge->GetAngle()) {
        case 90: P = A; Q = -B; break;
        case 270: P = -A; Q = B; break;
        case 180: P = -B; Q = A; break;
        case 360: P = B; Q = -A; break;
        default: edge->SetRefined(true); return;  // diagonal codes are never scanned
    }
    if (edge->GetOrientation() == 0) {
        P = -P;
        Q = -Q;
    }
    const bool rows = Edge::IsRowAngle(edge->GetAngle());
    const double intercept = edge->GetIntercept();
    const int t = edge->GetThreshold();
    const int lo = static_cast<int>(rows ? segment->GetY1() : segment->GetX1());
    const int hi = static_cast<int>(rows ? segment->GetY2() : segment->GetX2());
    auto profile = [&](int j) {
        const int along = static_cast<int>(s * j + intercept);
        const int x = rows ? along : j;
        const int y = rows ? j : along;
        return ReadSegmentProfile(x - P, y - Q, x + P, y + Q, runBuffer, bufferLength, t, t);
    };
    const int ec = edge->GetElementCount();
    std::vector<double> sums(static_cast<size_t>(std::max(ec - 3, 0)) + 1, 0.0);
    int matches = 0;
    for (int j = lo; j <= hi; ++j) {
        const int count = profile(j);
        if (edge->MatchesProfile(-1, sums.data(), count, runBuffer, A)) ++matches;
    }
    if (matches > 0) {
        for (double& v : sums) v /= matches;
    }
    // The walks stop where the profiles stop matching, at the latest a pattern's width
    // beyond the image.
    const int lineSpan = rows ? height : width;
    const int lowest = -std::abs(A) - 2;
    const int highest = lineSpan + std::abs(A) + 2;
    const int tol = A / 6;
    StepTracker down(lo, 0);
    for (int j = lo; j >= lowest; --j) {
        const int count = profile(j);
        if (edge->MatchesProfile(matches, sums.data(), count, runBuffer, A)) {
            down.Push(j);
        } else if (down.Value() - j > tol) {
            break;
        }
    }
    const int first = down.Value();
    if (first < lo) {
        if (rows) {
            segment->SetX1(s * first + intercept);
            segment->SetY1(first);
        } else {
            segment->SetX1(first);
            segment->SetY1(s * first + intercept);
        }
    }
    const int tol2 = A / 30;
    int misses = 0;
    StepTracker up(hi, 1);
    for (int j = hi; j <= highest; ++j) {
        const int count = profile(j);
        misses = count < ec - 3 ? misses + 1 : 0;
        if (edge->MatchesProfile(matches, sums.data(), count, runBuffer, A)) {
            up.Push(j);
        } else if (j - up.Value() > tol || misses > tol2) {
            break;
        }
    }
    const int last = up.Value();
    if (last > hi) {
        if (rows) {
            segment->SetX2(s * last + intercept);
            segment->SetY2(last);
        } else {
            segment->SetX2(last);
            segment->SetY2(s * last + intercept);
        }
    }
    edge->SetRefined(true);
}

std::vector<BarCode*> BarReader::FilterResults(std::vector<BarCode*> results) {
    auto area = [](const PolygonDouble* p) {
        const Rectangle b = p->BoundingRectangle();
        return static_cast<long long>(b.width) * b.height;
    };
    std::vector<BarCode*> kept;
    for (BarCode* r : results) {
        bool keep = r != nullptr && r->GetLeftEdge() != nullptr && r->GetRightEdge() != nullptr &&
                    r->GetRectangle() != nullptr && r->GetOutline() != nullptr;
        for (const BarCode* t : results) {
            if (!keep) break;
            if (t == nullptr || t->GetOutline() == nullptr) continue;
            if (!t->GetOutline()->Intersects(*r->GetOutline())) continue;
            const int rc = r->GetReadCount();
            const int tc = t->GetReadCount();
            if (rc != 0 && tc != 0) {
                if (rc < tc) keep = false;
            } else if (area(r->GetOutline()) < area(t->GetOutline())) {
                keep = false;
            }
        }
        if (keep) kept.push_back(r);
    }
    for (BarCode* r : results) {
        if (std::find(kept.begin(), kept.end(), r) == kept.end()) delete r;
    }
    return kept;
}

}  // namespace veltro
