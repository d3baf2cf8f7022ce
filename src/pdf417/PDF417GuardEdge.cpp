// Measuring tools of the framings: tracing the start or stop pattern along the symbol's edge,
// dark-ray and ink-run tests, the walk to the stop pattern or quiet zone, and the start and
// stop template matchers.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/geometry/LineWalkers.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/PDF417FramingCommon.h"
#include "pdf417/ReaderPDF417.h"

namespace {

// One-pixel steps along the major axis of d with the minor coordinate carried as a real from
// start + 0.5 and truncated, as the ray tests of this reader walk.
struct MajorWalk {
    bool steep;
    int majorSign;
    double ratio;
    tagPOINT start;

    explicit MajorWalk(tagPOINT s, Direction d) : start(s)
    {
        steep = std::abs(d.dx) < std::abs(d.dy);
        const int major = steep ? d.dy : d.dx;
        const int minor = steep ? d.dx : d.dy;
        majorSign = major > 0 ? 1 : -1;
        ratio = major != 0 ? double(minor) / std::abs(major) : 0.0;
    }
    tagPOINT At(long i) const
    {
        if (steep)
            return tagPOINT{int(start.x + 0.5 + i * ratio), int(start.y + i * majorSign)};
        return tagPOINT{int(start.x + i * majorSign), int(start.y + 0.5 + i * ratio)};
    }
    // The first step i > 0 at which the walk lies outside [1, width) x [1, height), the start
    // lying inside. Both coordinates of At(i) are monotonic in i (a product with a fixed
    // ratio, a constant added and the truncation are each monotonic), so the steps inside
    // are those before it; the major coordinate leaves within width + height steps.
    long FirstStepOutside(int width, int height) const
    {
        const auto inside = [&](long i) {
            const tagPOINT q = At(i);
            return q.x >= 1 && q.x < width && q.y >= 1 && q.y < height;
        };
        long in = 0, out = long(width) + height + 1;
        while (out - in > 1) {
            const long mid = in + (out - in) / 2;
            if (inside(mid))
                in = mid;
            else
                out = mid;
        }
        return out;
    }
};

constexpr uint8_t StartTemplate[20] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
constexpr uint8_t StopTemplate[20] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0};

}  // namespace

int ScoreTemplateAlongLine(const Bitmap* bitmap, tagPOINT start, int size, Direction direction,
                           const uint8_t* pattern, int length, int* score)
{
    *score = 0;
    if (!BitmapContains(bitmap, start) || size < length || length <= 0)
        return -1;
    std::vector<uint8_t> samples(size);
    if (SampleAlongLine(bitmap, &start, &direction, size, samples.data()) < size)
        return -1;
    int best = -1, bestMatches = 0;
    for (int k = 0; k < size - length; ++k) {
        int matches = length;
        for (int i = 0; i < length; ++i)
            matches -= samples[k + i] ^ pattern[i];
        if (matches > bestMatches) {
            bestMatches = matches;
            best = k;
        }
    }
    if (best < 0)
        return -1;
    *score = bestMatches * 100 / length;
    return best;
}

namespace {

int MatchTemplate(const Bitmap* bitmap, tagPOINT start, Direction scan, Direction cross,
                  double span, double margin, double w, int* score, tagPOINT* pointA,
                  tagPOINT* pointB, bool stop)
{
    const int modules = stop ? 19 : 20;
    const uint8_t* table = stop ? StopTemplate : StartTemplate;
    const double len = std::ceil(modules * w);
    if (!(len >= 1.0) || len > 1e6)
        return -1;
    const int length = int(len);
    std::vector<uint8_t> pattern(length);
    for (int i = 0; i < length; ++i)
        pattern[i] = table[int64_t(i) * modules / length];
    pattern[length - 1] = 0;
    int lead = 0;
    for (int i = 0; i < length; ++i)
        if (pattern[i] == 0) {
            lead = i;
            break;
        }
    const int size = length + int(std::ceil(7 * w));

    // Phase A, near the start point.
    int s = int(margin - 0.5);
    tagPOINT first;
    while (s > 0) {
        MovePointEuclidean(&first, start.x, start.y, cross, -double(s));
        if (BitmapContains(bitmap, first))
            break;
        s >>= 1;
    }
    if (s <= 0)
        first = start;
    const int nA = int(stop ? span / 4 : span / 3);
    int posA = -1, scoreA = 0;
    *pointA = start;
    for (int j = 0; j < nA; ++j) {
        tagPOINT line;
        MovePointEuclidean(&line, first.x, first.y, cross, double(j));
        int sc = 0;
        const int offset = ScoreTemplateAlongLine(bitmap, line, size, scan, pattern.data(), length,
                                                  &sc);
        if (offset >= 0 && sc > 66) {
            posA = lead + offset;
            scoreA = sc;
            MovePointEuclidean(pointA, line.x, line.y, scan, double(posA));
            break;
        }
    }
    // Phase B, span pixels away along the cross direction.
    s = int(margin + 0.5);
    while (s > 0) {
        MovePointEuclidean(&first, start.x, start.y, cross, span + s);
        if (BitmapContains(bitmap, first))
            break;
        s >>= 1;
    }
    if (s <= 0)
        MovePointEuclidean(&first, start.x, start.y, cross, span + 0.5);
    const int nB = int(span / 4);
    int posB = -1, scoreB = 0;
    MovePointEuclidean(pointB, start.x, start.y, cross, span + 0.5);
    for (int j = 0; j < nB; ++j) {
        tagPOINT line;
        MovePointEuclidean(&line, first.x, first.y, cross, -double(j));
        int sc = 0;
        const int offset = ScoreTemplateAlongLine(bitmap, line, size, scan, pattern.data(), length,
                                                  &sc);
        if (offset >= 0 && sc > 66) {
            posB = lead + offset;
            scoreB = sc;
            MovePointEuclidean(pointB, line.x, line.y, scan, double(posB));
            break;
        }
    }
    *score = (scoreA + scoreB) / 2;
    if (posA >= 0 && posB >= 0)
        return (posA + posB) >> 1;
    return -1;
}

}  // namespace

int ReaderPDF417::MatchStartTemplate(const Bitmap* bitmap, tagPOINT start, Direction scanDirection,
                                     Direction crossDirection, double span, double margin,
                                     double w, int* score, tagPOINT* pointA, tagPOINT* pointB)
{
    return MatchTemplate(bitmap, start, scanDirection, crossDirection, span, margin, w, score,
                         pointA, pointB, false);
}

int ReaderPDF417::MatchStopTemplate(const Bitmap* bitmap, tagPOINT start, Direction scanDirection,
                                    Direction crossDirection, double span, double margin, double w,
                                    int* score, tagPOINT* pointA, tagPOINT* pointB)
{
    return MatchTemplate(bitmap, start, scanDirection, crossDirection, span, margin, w, score,
                         pointA, pointB, true);
}

int ReaderPDF417::IsDarkRay(const Bitmap* bitmap, int x0, int y0, int x1, int y1)
{
    Direction d;
    d.SetFromPoints(tagPOINT{x0, y0}, tagPOINT{x1, y1});
    if (!d.IsNonZero())
        return 1;
    const MajorWalk walk(tagPOINT{x0, y0}, d);
    const long steps = std::labs(walk.steep ? long(y1) - y0 : long(x1) - x0);
    int background = 0;
    for (long i = 1; i <= steps; ++i) {
        const tagPOINT p = walk.At(i);
        // BitmapInkAt is bounds-safe, so a ray leaving the bitmap reads as background
        if (BitmapInkAt(bitmap, p.x, p.y))
            background = 0;
        else if (++background > 3)
            return 0;
    }
    return 1;
}

bool ReaderPDF417::SnapToInkRun(const Bitmap* bitmap, tagPOINT* p, Direction direction)
{
    if (!BitmapContains(bitmap, *p) || !direction.IsNonZero())
        return false;
    const MajorWalk walk(*p, direction);
    long i = 0;
    while (BitmapInkAt(bitmap, walk.At(i).x, walk.At(i).y)) {
        if (!BitmapContains(bitmap, walk.At(i - 1)))
            break;
        --i;
    }
    while (true) {
        const tagPOINT q = walk.At(i);
        if (!BitmapContains(bitmap, q))
            return false;
        if (BitmapInkAt(bitmap, q.x, q.y)) {
            *p = q;
            return true;
        }
        ++i;
    }
}

int ReaderPDF417::FindStopOrQuietZone(const Bitmap* bitmap, tagPOINT* p, Direction direction,
                                      double w, uint8_t* quiet)
{
    const int minWidth = TruncToInt(16 * w - 0.5);
    const int maxWidth = TruncToInt(18 * w + 0.5);
    int s = StepsAlongDirection(direction, 6.5 * w) - 1;
    if (s < 1)
        s = 1;
    if (!(p->x > 0 && p->x < bitmap->width && p->y > 0 && p->y < bitmap->height) ||
        !direction.IsNonZero())
        return 0;
    const MajorWalk walk(*p, direction);
    bool ink = BitmapInkAt(bitmap, p->x, p->y) != 0;
    long runStart = 0;  // the step of the current run's first pixel: walk.At(0) is p itself
    bool runRead = false;
    // The walk ends without a find at the first step outside; the steps before it are read
    // without a test of their own.
    const long outside = walk.FirstStepOutside(bitmap->width, bitmap->height);
    for (long i = 1; i < outside; ++i) {
        const tagPOINT q = walk.At(i);
        // A new run starts where the colour changes; kept without a branch on the colour,
        // since through noise it changes every pixel or two and only a long run matters.
        const bool qInk = BitmapInkInside(bitmap, q.x, q.y) != 0;
        const bool same = qInk == ink;
        ink = qInk;
        runStart = same ? runStart : i;
        runRead = same & runRead;
        const long run = i - runStart + 1;
        if (!((ink & !runRead & (run >= s)) | (!ink & (run >= 2 * s))))
            continue;
        const tagPOINT r = walk.At(runStart);
        if (ink) {
            runRead = true;
            tagPOINT at = r;
            int confidence = 0;
            const int word = ReadCodeword(bitmap, &at, direction, maxWidth, &confidence, minWidth,
                                          nullptr);
            if (PDF417WordValue(word) == PDF417ValueStop) {
                MovePointEuclidean(p, at.x, at.y, direction, 0.5 * w);
                *quiet = 0;
                return 1;
            }
        } else {
            MovePointEuclidean(p, r.x, r.y, direction, -0.5 * w);
            *quiet = 1;
            return 1;
        }
    }
    return 0;
}

int ReaderPDF417::TraceGuardEdge(const Bitmap* bitmap, tagPOINT a, tagPOINT b, int angle, int kind,
                                 double w, double* meanWidth, Direction* guardDirection)
{
    const double dist = DistanceEuclidean(a, b);
    const double step = std::sqrt(w * w + 9 * w * w);
    Direction d0;
    d0.SetFromAngle(unsigned(angle % 360));
    Direction back = d0;
    back.Reverse();
    Direction side;
    side.SetRotated90(d0);
    std::vector<tagPOINT> ends[2];
    double widthSum = 0;
    int widthCount = 0;
    if (!(step > 0))
        return *meanWidth = 0.0, 0;
    for (int pass = 0; pass < 2; ++pass) {
        Direction sd = side;
        if (pass == 1)
            sd.Reverse();
        tagPOINT base = a;
        int k = 1;
        double limit = dist;
        int previous = 8, current = 8;
        tagPOINT lastS = a, lastE = b;
        for (int guard = 0; guard < 100000; ++guard) {
            double t = k * step;
            tagPOINT P, Q;
            MovePointEuclidean(&P, base.x, base.y, sd, t);
            if (!BitmapContains(bitmap, P))
                break;
            Q = P;
            t = pdf417_framing::PullBackInside(bitmap, Q, back, t, &P);
            if (t > 2 * dist)
                break;
            Direction seek = d0;
            SeekInkRun(bitmap, &P, &seek, 0);
            if (!BitmapContains(bitmap, P))
                break;
            limit += 2 * step;
            tagPOINT S = lastS, E = lastE;
            double mw = 0;
            const int found = FindStartStopAlongRay(bitmap, P, angle, limit, &S, &E, &current, &mw);
            if (found == kind) {
                const int m = TruncToInt(k * step * 1.42 + 0.5);
                if (TruncToInt(DistanceEuclidean(E, lastE) + 0.5) <= m && TruncToInt(DistanceEuclidean(S, lastS) + 0.5) <= m) {
                    lastS = S;
                    lastE = E;
                    ends[pass].push_back(E);
                    widthSum += mw;
                    ++widthCount;
                    base = S;
                    k = 1;
                    limit = dist;
                } else {
                    ++k;
                }
                previous = current;
            } else if (found == 0) {
                ++k;
                if (double(current) / double(previous) > 0.5)
                    previous = current;
                else
                    break;
            } else {
                break;
            }
        }
    }
    if (widthCount == 0) {
        *meanWidth = 0.0;
        return 0;
    }
    *meanWidth = widthSum / widthCount;
    std::vector<tagPOINT> fit(ends[0].rbegin(), ends[0].rend());
    // One far end alone has no direction; the hit's own far end, which lies between the two
    // sides, gives it the second point.
    if (widthCount == 1)
        fit.push_back(b);
    fit.insert(fit.end(), ends[1].begin(), ends[1].end());
    guardDirection->FitToPoints(fit);
    return 1;
}
