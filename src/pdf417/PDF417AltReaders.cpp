// Fallback codeword readers: sampling the 17 module centres, measuring bars as peaks of an ink
// profile, and reading a whole data column row by row with several tries per row.
#include <cmath>
#include <cstdlib>

#include "core/geometry/BresenhamLine.h"
#include "core/geometry/Histogram.h"
#include "core/geometry/LineWalkers.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/PDF417Frame.h"
#include "pdf417/ReaderPDF417.h"

namespace {

double Dist(tagPOINT a, tagPOINT b) { return DistanceEuclidean(a.x, a.y, b.x, b.y); }

}  // namespace

// Builds the key LookupCodewordByModules expects by testing one pixel per module centre. Failure
// gives 0, which no good key equals: its last module must be a space, so bit 0 is set. Once both
// snaps succeed, *end is overwritten even if the key is then rejected.
int ReaderPDF417::ReadCodewordByModules(const Bitmap* bitmap, int x, int y, tagPOINT* end,
                                        const PDF417SymbolFrame* frame, double moduleWidth)
{
    const Direction& d = frame->rowDirection;
    tagPOINT P;
    MovePointEuclidean(&P, x, y, d, 17 * moduleWidth);
    const tagPOINT endIn = *end, projected = P;
    if (!SnapToInkRun(bitmap, end, d) || !SnapToInkRun(bitmap, &P, d))
        return 0;
    // A snap that shifts the point by more than two modules, |dx| + |dy|, is undone: with
    // moduleWidth 3 a shift of 6 stays, 7 does not.
    if (std::abs(end->x - endIn.x) + std::abs(end->y - endIn.y) > 2 * moduleWidth)
        *end = endIn;
    if (std::abs(P.x - projected.x) + std::abs(P.y - projected.y) > 2 * moduleWidth)
        P = projected;
    // The projection supplies x, the caller's end point supplies y.
    const tagPOINT E{P.x, end->y};
    *end = E;
    int key = 0;
    for (int k = 0; k <= 16; ++k) {
        // Centre k lies (2k + 1)/34 of the way to E: from x = 100 to E.x = 134 the samples fall at
        // 101, 103 and so on up to 133.
        const tagPOINT s{PDF417RoundCoordinate(((33.0 - 2 * k) * x + (2.0 * k + 1) * E.x) / 34),
                         PDF417RoundCoordinate(((33.0 - 2 * k) * y + (2.0 * k + 1) * E.y) / 34)};
        const bool ink = BitmapInkAt(bitmap, s.x, s.y) != 0;
        if (k == 0) {
            if (!ink)
                return 0;
        } else if (k == 16) {
            if (ink)
                return 0;
            key = key << 1 | 1;
        } else {
            key = key << 1 | (ink ? 0 : 1);
        }
    }
    return key;
}

int ReaderPDF417::ReadCodewordByProfile(const Bitmap* bitmap, int x1, int y1, int x2, int y2,
                                        int bandWidth, int* confidence)
{
    Histogram profile;
    if (bandWidth < 0)
        bandWidth = -bandWidth;  // the band height comes signed from the mapping
    if (profile.ProfileLine(bitmap, x1, y1, x2, y2, bandWidth) != 0 ||
        profile.FindPeaks(4, bandWidth / 2 + 1) != 0 || profile.GetPeakCount() != 4) {
        *confidence = 100;
        return PDF417WordNone;
    }
    const int n = profile.GetSize();
    // A character ends in a space, so a fourth peak starting within about the last module is not
    // its bar. For n = 170 that means a start at 160 or later. The tail is cancelled and the
    // search repeated with a lower limit, 6 instead of 21 for a band of 40.
    if (n - profile.GetPeak(3)->start <= (n + 4) / 17) {
        for (int i = profile.GetPeak(3)->start - 1; i <= n - 1; ++i)
            profile.AddRange(i, i + 1, -profile.Get(i));
        if (profile.FindPeaks(4, bandWidth / 8 + 1) != 0 || profile.GetPeakCount() != 4) {
            *confidence = 100;
            return PDF417WordNone;
        }
    }
    int S[4], E[4];
    for (int k = 0; k < 4; ++k) {
        S[k] = profile.GetPeak(k)->start;
        E[k] = profile.GetPeak(k)->end;
    }
    // Peak ends are inclusive, hence + 1 for bars and - 1 for spaces; overlapping peaks give a
    // negative space, rejected below.
    int widths[8] = {E[0] - S[0] + 1, S[1] - E[0] - 1, E[1] - S[1] + 1, S[2] - E[1] - 1,
                     E[2] - S[2] + 1, S[3] - E[2] - 1, E[3] - S[3] + 1, n - E[3] - 1};
    for (int& wd : widths)
        if (wd < 0) {
            *confidence = 100;
            return PDF417WordNone;
        }
    const int word = ClassifyCodeword(widths, confidence, nullptr);
    // The widths begin at the first bar and leave out the S[0] pixels before it. If that total
    // matches no pattern, the second attempt counts them into the last space.
    if (PDF417WordValue(word) != PDF417ValueNone || S[0] <= 0)
        return word;
    widths[7] += S[0];
    return ClassifyCodeword(widths, confidence, nullptr);
}

// Fills one column of the row-major values array and appends the position of each unread row to
// erasures, continuing from the count passed in.
void ReaderPDF417::ReadCodewordColumn(const Bitmap* bitmap, const PDF417FrameRecord* record,
                                      int column, int x, int y, int* values, int* erasures,
                                      int* erasureCount, double /*ux*/, double /*uy*/, double vx,
                                      double vy)
{
    const PDF417SymbolFrame& f = record->frame;
    const Direction& d = f.rowDirection;
    // Each row has four more characters than data columns, and the stop pattern is one module
    // longer: 3 columns give 7 * 17 + 1 = 120 modules.
    const double w = ((Dist(f.corner1, f.corner2) + Dist(f.corner3, f.corner4)) / 2) /
                     ((f.columns + 4) * 17 + 1);
    const int maxLength = TruncToInt(18 * w + 0.5), minLength = TruncToInt(16 * w);
    const double h = f.rows > 0 ? ((Dist(f.corner1, f.corner4) + Dist(f.corner2, f.corner3)) / 2) /
                                      f.rows
                                : 0.0;
    const int total = f.rows * f.columns;
    tagPOINT start{TruncToInt(x + 0.5 * f.rowHeight * vx + 0.5),
                   TruncToInt(y + 0.5 * f.rowHeight * vy + 0.5)};
    const int probes = TruncToInt(h + 0.5);
    for (int i = 0; i < probes; ++i) {
        tagPOINT p{TruncToInt(x + i * vx + 0.5), TruncToInt(y + i * vy + 0.5)};
        int widths[8] = {};
        if (MeasureElementWidths(bitmap, &p, d, maxLength, widths, minLength, true)) {
            // Recomputed from i because the measurement moves p.
            start = tagPOINT{TruncToInt(x + i * vx + 0.5), TruncToInt(y + i * vy + 0.5)};
            break;
        }
    }
    int tries = TruncToInt(1.5 * (h + 0.5));
    if (tries < 1)
        tries = 1;
    else if (tries > 6)
        tries = 4;
    // Centres the tries in the row: h = 10 gives 4 tries at offsets 3 to 6, h = 3 gives 5 at -1 to
    // 3.
    const int first = int(std::floor((h - tries + 0.5) / 2));
    for (int r = 0; r < f.rows; ++r) {
        int best = -1;
        double bestQuality = 99999999.0;
        for (int j = 0; j < tries; ++j) {
            const double s = r * h + first + j;
            tagPOINT P{TruncToInt(start.x + s * vx + 0.5), TruncToInt(start.y + s * vy + 0.5)};
            if (!BitmapContains(bitmap, P))
                continue;
            if (BitmapInkAtPoint(bitmap, &P)) {
                tagPOINT A;
                FollowInkLine(&A, P, d, bitmap, 0);
                tagPOINT B = P;
                if (SnapToInkRun(bitmap, &B, d) && Dist(P, A) < Dist(P, B))
                    P = A;
            }
            if (!SnapToInkRun(bitmap, &P, d))
                continue;
            int confidence = 0;
            double quality = 0;
            const int word = ReadCodeword(bitmap, &P, d, maxLength, &confidence, minLength, &quality);
            // Neighbouring rows use different clusters, so a line that strayed into one is
            // dropped: row 4 accepts only index 1. Lower quality is better, being a sum of squared
            // deviations.
            if (PDF417WordValue(word) != PDF417ValueNone && PDF417WordCluster(word) == r % 3 &&
                quality < bestQuality) {
                best = PDF417WordValue(word);
                bestQuality = quality;
            }
        }
        const int position = r * f.columns + column;
        if (position < 0 || position >= total)
            continue;  // the caller's arrays hold rows x columns entries
        if (best < 0) {
            // 0 is also a valid codeword value, so only the erasure entry marks the row as unread.
            values[position] = 0;
            if (*erasureCount < total)
                erasures[(*erasureCount)++] = position;
        } else {
            values[position] = best;
        }
    }
}
