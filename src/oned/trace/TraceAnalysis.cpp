// Second stage of the 1D reader: candidates of the trace core are re-read on the source
// image with sub-pixel widths. Weakly decoded ones are confirmed (or improved) from refined
// corners, IATA 2 of 5 is retried as Interleaved 2 of 5, undecoded ones get a refined region
// and a second try, duplicates and weak leftovers are dropped, and collinear halves of one
// symbol are merged and read as a whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/util/BitWords.h"
#include "core/util/StatusCodes.h"
#include "oned/codecs/Decoder1D.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/RegionRefiner.h"

namespace {

constexpr int32_t kTypeIata2of5 = 1 << 2;
constexpr int32_t kTypeInterleaved2of5 = 1 << 1;

void CornersOf(const BarcodeResult& r, tagPOINT c[4])
{
    r.GetCorners(&c[0], &c[1], &c[2], &c[3]);
}

bool SameCorners(const tagPOINT a[4], const tagPOINT b[4])
{
    for (int k = 0; k < 4; ++k)
        if (a[k].x != b[k].x || a[k].y != b[k].y)
            return false;
    return true;
}

void SetLineCorners(ScanlineWidths& line, tagPOINT a, tagPOINT b, tagPOINT c, tagPOINT d)
{
    const tagPOINT p[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        line.corners[2 * k] = p[k].x;
        line.corners[2 * k + 1] = p[k].y;
    }
}

const char* TextOf(const BarcodeResult& r)
{
    return r.GetData() ? reinterpret_cast<const char*>(r.GetData()) : "";
}

bool SameText(const BarcodeResult& a, const BarcodeResult& b)
{
    return std::strcmp(TextOf(a), TextOf(b)) == 0;
}

// The corners in the order the inside test expects: clockwise on the screen, the first
// edge the top one, so that Q4-Q1 is the left edge, Q2-Q3 the right and Q3-Q4 the bottom.
void CornersForInsideTest(const BarcodeResult& r, tagPOINT q[4])
{
    tagPOINT c[4];
    CornersOf(r, c);
    int64_t area = 0;
    for (int k = 0; k < 4; ++k)
        area += int64_t{c[k].x} * c[(k + 1) % 4].y - int64_t{c[(k + 1) % 4].x} * c[k].y;
    if (area < 0) // counter-clockwise on the screen (y grows downwards)
        std::swap(c[1], c[3]);
    int top = 0;
    for (int k = 1; k < 4; ++k) {
        const int64_t ySum = int64_t{c[k].y} + c[(k + 1) % 4].y;
        const int64_t bestY = int64_t{c[top].y} + c[(top + 1) % 4].y;
        const int64_t xSum = int64_t{c[k].x} + c[(k + 1) % 4].x;
        const int64_t bestX = int64_t{c[top].x} + c[(top + 1) % 4].x;
        if (ySum < bestY || (ySum == bestY && xSum < bestX))
            top = k;
    }
    for (int k = 0; k < 4; ++k)
        q[k] = c[(top + k) % 4];
}

int64_t L1(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    return std::llabs(ax - bx) + std::llabs(ay - by);
}

int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy)
{
    return ux * vy - uy * vx;
}

// Removes every node holding r; other iterators of the list stay valid.
void RemoveAll(BarcodeResultList& list, BarcodeResult* r)
{
    list.remove(r);
}

} // namespace

bool Reader1D::AnalysisReadHolds(const Bitmap* source, const ScanlineWidths& measured, int32_t mask,
                                 const BarcodeResult& read) const
{
    switch (WeakReadVerdict(read)) {
    case WeakVerdict::Take:
        return true;
    case WeakVerdict::Refuse:
        return false;
    case WeakVerdict::Confirm:
        break;
    }
    // The line integrates the whole region; each half of it along the bars is a scan line
    // of its own. One of them must bring the same type and text.
    const int32_t* c = measured.corners;
    const int32_t mid14x = (c[0] + c[6]) / 2, mid14y = (c[1] + c[7]) / 2;
    const int32_t mid23x = (c[2] + c[4]) / 2, mid23y = (c[3] + c[5]) / 2;
    const int32_t halves[2][8] = {
        {c[0], c[1], c[2], c[3], mid23x, mid23y, mid14x, mid14y},
        {mid14x, mid14y, mid23x, mid23y, c[4], c[5], c[6], c[7]},
    };
    auto line = std::make_unique<ScanlineWidths>();
    for (const auto& half : halves) {
        std::copy(half, half + 8, line->corners);
        if (!MeasureScanline(source, line.get()))
            continue;
        BarcodeResult t;
        Decoder1D decoder;
        decoder.SetTypes(mask, outputOptions);
        if (decoder.DecodeScanline(*line, t) == StatusOk && t.IsRecognized() && t.GetType() == read.GetType() &&
            SameText(t, read))
            return true;
    }
    return false;
}

int Reader1D::MeasureScanline(const Bitmap* image, ScanlineWidths* line)
{
    return ::MeasureScanline(image, line);
}

void Reader1D::FillIsolatedWhitePixels(Bitmap* image)
{
    if (!image || !image->rows || image->stride <= 4 || image->height <= 2)
        return;
    // All bits of stride / 4 32-bit words count, taken eight bytes at a time (the first pixel
    // in the top bit) and a last four bytes on their own; past the last byte every pixel is
    // clear.
    const int bytes = image->stride / 4 * 4;
    for (int y = 1; y + 1 < image->height; ++y) {
        uint8_t* row = image->rows + intptr_t{y} * image->stride;
        const uint8_t* above = row - image->stride;
        const uint8_t* below = row + image->stride;
        // A bit cleared here had no set neighbour, so updating in place (this row's earlier
        // bytes, the row above) cannot change the test of any other bit.
        uint64_t previous = 0; // the pixel before the bytes taken, in the low bit
        // Bytes b .. b + count - 1 (count 1 to 8).
        const auto fill = [&](int b, int count) {
            const uint64_t word = LoadBitWord(row + b, count);
            const uint64_t next = b + count < bytes ? row[b + count] >> 7 : 0;
            // The first pixel after the taken bytes sits just below them.
            const uint64_t right = word << 1 | next << (64 - 8 * count);
            const uint64_t left = word >> 1 | previous << 63;
            const uint64_t kept = word & (left | right | LoadBitWord(above + b, count) | LoadBitWord(below + b, count));
            StoreBitWord(row + b, count, kept);
            previous = kept >> (64 - 8 * count) & 1;
        };
        int b = 0;
        for (; b + 8 <= bytes; b += 8)
            fill(b, 8);
        if (b < bytes)
            fill(b, bytes - b);
    }
}

bool Reader1D::ResultsOverlap(BarcodeResult& a, BarcodeResult& b) const
{
    int32_t ax, ay, aw, ah, bx, by, bw, bh;
    a.GetBoundsXYWH(&ax, &ay, &aw, &ah);
    b.GetBoundsXYWH(&bx, &by, &bw, &bh);
    if (int64_t{bx} >= int64_t{ax} + aw || int64_t{ax} >= int64_t{bx} + bw ||
        int64_t{by} >= int64_t{ay} + ah || int64_t{ay} >= int64_t{by} + bh)
        return false;
    const auto centreInside = [this](int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t w,
                                     int32_t h, const BarcodeResult& r) {
        if (!(x < cx && int64_t{cx} < int64_t{x} + w && y < cy && int64_t{cy} < int64_t{y} + h))
            return false;
        tagPOINT q[4];
        CornersForInsideTest(r, q);
        return PointInQuadrilateralOnImage(this, cx, cy, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x,
                                           q[2].y, q[3].x, q[3].y);
    };
    if (centreInside(bx + bw / 2, by + bh / 2, ax, ay, aw, ah, a))
        return true;
    return centreInside(ax + aw / 2, ay + ah / 2, bx, by, bw, bh, b);
}

bool Reader1D::ResultsCollinear(BarcodeResult& a, BarcodeResult& b)
{
    int d = a.GetAngle() - b.GetAngle();
    while (d < 0)
        d += 180;
    while (d > 180)
        d -= 180;
    if (!(d <= 8 || d >= 172))
        return false;

    tagPOINT pa[4], pb[4];
    CornersOf(a, pa);
    CornersOf(b, pb);
    // Doubled midpoints of the two end sides of each result.
    const int64_t a1x = int64_t{pa[0].x} + pa[3].x, a1y = int64_t{pa[0].y} + pa[3].y;
    const int64_t a2x = int64_t{pa[1].x} + pa[2].x, a2y = int64_t{pa[1].y} + pa[2].y;
    const int64_t b1x = int64_t{pb[0].x} + pb[3].x, b1y = int64_t{pb[0].y} + pb[3].y;
    const int64_t b2x = int64_t{pb[1].x} + pb[2].x, b2y = int64_t{pb[1].y} + pb[2].y;

    const int64_t lengthA = L1(a1x, a1y, a2x, a2y);
    const int64_t lengthB = L1(b1x, b1y, b2x, b2y);
    const int64_t heightA = L1(pa[0].x, pa[0].y, pa[3].x, pa[3].y);
    const int64_t heightB = L1(pb[0].x, pb[0].y, pb[3].x, pb[3].y);
    const int64_t t = (heightA + heightB) / 16;
    if (std::llabs(heightA - heightB) > t + 2)
        return false;

    const int64_t m = std::max({L1(a1x, a1y, b1x, b1y), L1(a1x, a1y, b2x, b2y),
                                L1(a2x, a2y, b1x, b1y), L1(a2x, a2y, b2x, b2y)});
    const int64_t ux = a2x - a1x, uy = a2y - a1y; // along a
    const int64_t vx = b2x - b1x, vy = b2y - b1y; // along b
    if (m > std::max(lengthA, lengthB)) { // end to end
        if (m - lengthA - lengthB > m / 16)
            return false;
        const int64_t limit = m * (t + 5);
        return std::llabs(Cross(ux, uy, b2x - a1x, b2y - a1y)) < limit &&
               std::llabs(Cross(ux, uy, b1x - a1x, b1y - a1y)) < limit &&
               std::llabs(Cross(vx, vy, a2x - b1x, a2y - b1y)) < limit &&
               std::llabs(Cross(vx, vy, a1x - b1x, a1y - b1y)) < limit;
    }
    if (lengthA > lengthB) { // b lies along a
        const int64_t limit = lengthA * (t + 3);
        return std::llabs(Cross(ux, uy, b2x - a1x, b2y - a1y)) < limit &&
               std::llabs(Cross(ux, uy, b1x - a1x, b1y - a1y)) < limit;
    }
    const int64_t limit = lengthB * (t + 3);
    return std::llabs(Cross(vx, vy, a2x - b1x, a2y - b1y)) < limit &&
           std::llabs(Cross(vx, vy, a1x - b1x, a1y - b1y)) < limit;
}

int32_t Reader1D::ReadAndAnalyse(const RecognizerOptions* options, const Bitmap* source,
                                 Bitmap* copy)
{
    const int32_t status = LocateAndDecode(options, copy);
    if (status != StatusOk)
        return status;
    return AnalyseResults(options, source);
}

int32_t Reader1D::AnalyseResults(const RecognizerOptions* options, const Bitmap* source)
{
    if (!options || !source)
        return ErrorInvalidArgument;
    const DecodeOutputOptions outputs = options->outputOptions;
    outputOptions = outputs;  // the weak-read rule reads it
    const int32_t maxResults = options->maxResults;
    RegionRefiner refiner;
    auto line = std::make_unique<ScanlineWidths>();

    // Results to delete. They stay in `results` until the clean-up, which runs on every
    // way out (also when an exception passes), so nothing is deleted twice or left behind.
    std::vector<BarcodeResult*> discard;
    struct Cleanup {
        BarcodeResultList& results;
        std::vector<BarcodeResult*>& discard;
        void Run()
        {
            std::sort(discard.begin(), discard.end());
            discard.erase(std::unique(discard.begin(), discard.end()), discard.end());
            for (BarcodeResult* r : discard) {
                RemoveAll(results, r);
                delete r;
            }
            discard.clear();
        }
        ~Cleanup() { Run(); }
    } cleanup{results, discard};

    // Refines corners in place. A refinement that fails for this candidate alone leaves
    // the corners as they were; only a failed allocation ends the analysis.
    const auto refine = [&](tagPOINT c[4], int32_t* fatal) {
        tagPOINT before[4] = {c[0], c[1], c[2], c[3]};
        refiner.Reset();
        const int status = refiner.Refine(source, c);
        if (status == ErrorOutOfMemory)
            *fatal = status;
        else if (status != StatusOk)
            std::copy(before, before + 4, c);
    };

    // First pass. Removing other nodes of a std::list keeps the iterator of R valid.
    for (auto it = results.begin(); it != results.end(); ++it) {
        BarcodeResult* r = *it;
        int32_t fatal = StatusOk;
        tagPOINT original[4];
        CornersOf(*r, original);

        if (r->IsRecognized() && r->GetConfidence() <= 99) {
            // Step A: confirm, or improve, from refined corners.
            tagPOINT c[4] = {original[0], original[1], original[2], original[3]};
            refine(c, &fatal);
            if (fatal != StatusOk)
                return fatal;
            const bool changed = !SameCorners(c, original);
            SetLineCorners(*line, c[0], c[1], c[2], c[3]);
            if (!MeasureScanline(source, line.get()))
                continue;
            BarcodeResult t;
            Decoder1D decoder;
            decoder.SetTypes(r->GetType(), outputs);
            // A line the decoder refuses leaves the result as it was (not improved).
            const bool decoded = decoder.DecodeScanline(*line, t) == StatusOk;
            if (decoded && t.IsRecognized() && t.GetConfidence() >= r->GetConfidence()) {
                if (SameText(t, *r)) {
                    if (changed) {
                        tagPOINT tc[4];
                        CornersOf(t, tc);
                        r->SetCorners(tc[0], tc[1], tc[2], tc[3]);
                        r->SetAngle(t.GetAngle());
                    }
                    if (t.GetConfidence() > r->GetConfidence())
                        r->SetConfidence(t.GetConfidence());
                } else if (((t.GetChecksumVerified() && !r->GetChecksumVerified()) ||
                            t.GetConfidence() > r->GetConfidence()) &&
                           AnalysisReadHolds(source, *line, r->GetType(), t)) {
                    *r = t;
                }
            }
        }

        if (r->IsRecognized() && r->GetType() == kTypeIata2of5 &&
            (options->symbologies & kTypeInterleaved2of5)) {
            // Step B: the same bars read as Interleaved 2 of 5. The decode goes into a
            // temporary, so a failed try leaves the IATA result as it was.
            tagPOINT c[4];
            CornersOf(*r, c);
            SetLineCorners(*line, c[0], c[1], c[2], c[3]);
            if (!MeasureScanline(source, line.get()))
                continue;
            if (line->count <= 9) {
                SetLineCorners(*line, c[1], c[2], c[3], c[0]);
                if (!MeasureScanline(source, line.get()))
                    continue;
            }
            BarcodeResult t(*r);
            t.SetConfidence(100);
            Decoder1D decoder;
            decoder.SetTypes(kTypeInterleaved2of5, outputs);
            if (decoder.DecodeScanline(*line, t) == StatusOk && t.IsRecognized() &&
                t.GetType() == kTypeInterleaved2of5 && AnalysisReadHolds(source, *line, kTypeInterleaved2of5, t))
                *r = t;
        }

        if (!r->IsRecognized()) {
            // Step C: a second try from a refined region.
            r->SetConfidence(30);
            tagPOINT c[4] = {original[0], original[1], original[2], original[3]};
            refine(c, &fatal);
            if (fatal != StatusOk)
                return fatal;
            const bool changed = !SameCorners(c, original);
            SetLineCorners(*line, c[0], c[1], c[2], c[3]);
            if (!MeasureScanline(source, line.get()))
                continue;
            if (line->count <= 9) {
                SetLineCorners(*line, original[1], original[2], original[3], original[0]);
                if (!MeasureScanline(source, line.get()))
                    continue;
            }
            BarcodeResult t(*r);
            Decoder1D decoder;
            decoder.SetTypes(options->symbologies, outputs);
            if (decoder.DecodeScanline(*line, t) == StatusOk) {
                // Recognised, or with the confidence the failed decode left; a weak read
                // that a second line does not bring again counts as no read.
                if (t.IsRecognized() && !AnalysisReadHolds(source, *line, options->symbologies, t))
                    r->SetConfidence(t.GetConfidence());
                else
                    *r = t;
            }

            if (r->IsRecognized()) {
                if (changed) {
                    // Drop what the refined region shows to be this same symbol.
                    bool removed = true;
                    while (removed) {
                        removed = false;
                        for (BarcodeResult* x : results) {
                            if (x == r || (x->IsRecognized() && !SameText(*x, *r)))
                                continue;
                            if (ResultsOverlap(*r, *x)) {
                                discard.push_back(x);
                                RemoveAll(results, x);
                                removed = true;
                                break; // the list changed: search again from its head
                            }
                        }
                    }
                }
                if (results.CountRecognized() >= maxResults)
                    return StatusOk;
            } else {
                r->SetCorners(c[0], c[1], c[2], c[3]);
                const int n = line->count;
                const int limit = n > 67 ? 0 : 34 - n / 2;
                if (limit >= r->GetConfidence())
                    discard.push_back(r);
            }
        }
    }
    cleanup.Run();

    // The halves' angles are compared as computed from their current corners.
    for (BarcodeResult* r : results)
        if (!r->IsRecognized())
            r->ClearAngle();

    // Second pass: merge collinear unrecognised halves and read them as one.
    for (auto it = results.begin(); it != results.end(); ++it) {
        BarcodeResult* a = *it;
        if (a->IsRecognized())
            continue;
        bool merged = false;
        for (auto j = std::next(it); j != results.end();) {
            BarcodeResult* b = *j;
            if (b == a || b->IsRecognized() || !ResultsCollinear(*a, *b)) {
                ++j;
                continue;
            }
            if (a->MergeWith(b) != StatusOk) { // not merged: this pair is left as it is
                ++j;
                continue;
            }
            RemoveAll(results, b);
            delete b;
            merged = true;
            j = std::next(it);
        }
        if (!merged)
            continue;
        tagPOINT c[4];
        CornersOf(*a, c);
        int32_t fatal = StatusOk;
        refine(c, &fatal);
        if (fatal != StatusOk)
            return fatal;
        a->SetCorners(c[0], c[1], c[2], c[3]);
        SetLineCorners(*line, c[0], c[1], c[2], c[3]);
        if (!MeasureScanline(source, line.get()))
            continue;
        BarcodeResult t(*a);
        Decoder1D decoder;
        decoder.SetTypes(options->symbologies, outputs);
        if (decoder.DecodeScanline(*line, t) == StatusOk &&
            (!t.IsRecognized() || AnalysisReadHolds(source, *line, options->symbologies, t)))
            *a = t;
        if (a->IsRecognized() && results.CountRecognized() >= maxResults)
            return StatusOk;
    }
    return StatusOk;
}
