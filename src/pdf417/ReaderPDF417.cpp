// PDF417 reader entry: scans four orientations for start and stop patterns, frames, decodes and
// reports one result per symbol, keeping the better of two results for the same symbol.
#include "pdf417/ReaderPDF417.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/util/StatusCodes.h"

namespace {

constexpr int kScanOrientations[4] = {0, 45, 90, 315};
constexpr int32_t kPDF417Type = 0x200000;
constexpr int32_t kModeEci = 4;
// Framings from one pattern kind at a place that has not been read.
constexpr int kFramingsPerPlace = 2;

}  // namespace

ReaderPDF417::ReaderPDF417() = default;

ReaderPDF417::~ReaderPDF417() { results.Clear(); }

int32_t ReaderPDF417::Read(const RecognizerOptions* options, const Bitmap* bitmap,
                           BarcodeResultList* engineList)
{
    if (!options || !bitmap || !engineList)
        return ErrorInvalidArgument;
    RecognizerOptions copy = *options;
    IntRect& r = copy.region;
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) {
        r = IntRect{0, 0, bitmap->width, bitmap->height};
    } else {
        if (r.top < 0)
            r.top = 0;
        if (r.bottom > bitmap->height)
            r.bottom = bitmap->height;
        if (r.left < 0)
            r.left = 0;
        if (r.right > bitmap->width)
            r.right = bitmap->width;
        if (r.top >= r.bottom || r.left >= r.right)
            return ErrorInvalidArgument;
    }
    results.Clear();
    if (bitmap->bitsPerPixel != 1 && bitmap->bitsPerPixel != 8)
        return ErrorInvalidArgument;
    // Rows are read as one bit a pixel: a bitmap without rows or with rows shorter than its width
    // cannot be scanned.
    if (bitmap->width <= 0 || bitmap->height <= 0 || !bitmap->rows ||
        bitmap->stride < (bitmap->width + 7) / 8)
        return ErrorInvalidArgument;
    FindSymbols(&copy, bitmap, copy.region, 0, 8, false);
    engineList->splice(engineList->end(), results);
    return StatusOk;
}

BarcodeResult* ReaderPDF417::FindResultContaining(int x, int y)
{
    for (BarcodeResult* result : results) {
        if (!result)
            continue;
        const tagPOINT c[4] = {*result->GetCorner1(), *result->GetCorner2(), *result->GetCorner3(),
                               *result->GetCorner4()};
        bool inside = true;
        for (int i = 0; i < 4 && inside; ++i) {
            const tagPOINT& p = c[i];
            const tagPOINT& q = c[(i + 1) % 4];
            // 32-bit arithmetic as the corners are image points; wrapped in unsigned so that an
            // extreme corner cannot make the product undefined
            const int32_t cross = int32_t(uint32_t(q.x - p.x) * uint32_t(y - p.y) -
                                          uint32_t(q.y - p.y) * uint32_t(x - p.x));
            inside = cross >= 0;
        }
        if (inside)
            return result;
    }
    return nullptr;
}

bool ReaderPDF417::FindSymbols(const RecognizerOptions* options, const Bitmap* bitmap,
                               IntRect region, int lineOffset, int lineStep, bool stopAfterFirst)
{
    bool added = false;
    PDF417FrameRecord frameRecord{};
    PDF417DecodeResult area;
    std::memset(&area, 0, sizeof area);
    std::vector<_StartStopPattern> hits;
    // Places framed without a read, with the number of framings from each pattern kind: every
    // scan line through an undecodable symbol hits it again, and framing and decoding it anew
    // from each hit would cost seconds. A few hits of each kind still get their turn, since the
    // frame differs a little from hit to hit and the stop side may succeed where the start fails.
    struct UnreadPlace {
        const BarcodeResult* result;
        int framings[2];  // start, stop
    };
    std::vector<UnreadPlace> unread;
    auto placeOf = [&unread](const BarcodeResult* result) -> UnreadPlace* {
        for (UnreadPlace& place : unread) {
            if (place.result == result)
                return &place;
        }
        return nullptr;
    };
    for (const int orientation : kScanOrientations) {
        hits.clear();
        SearchStartStopPatterns(region, bitmap, &hits, lineOffset, lineStep, orientation);
        for (const _StartStopPattern& hit : hits) {
            BarcodeResult* known = FindResultContaining(hit.ax, hit.ay);
            if (!known)
                known = FindResultContaining(hit.bx, hit.by);
            if (known && known->GetConfidence() > 30)
                continue;
            const bool start = hit.kind == PDF417KindStart;
            const int kindIndex = start ? 0 : 1;
            UnreadPlace tried{nullptr, {0, 0}};
            UnreadPlace* knownPlace = known ? placeOf(known) : nullptr;
            if (knownPlace) {
                if (knownPlace->framings[kindIndex] >= kFramingsPerPlace)
                    continue;
                tried = *knownPlace;
            }
            int framed = 0;
            if (start)
                framed = FrameFromStartPattern(bitmap, hit.ax, hit.ay, hit.bx, hit.by, hit.direction,
                                               hit.kind, hit.moduleWidth, &frameRecord, 0);
            else
                framed = FrameFromStopPattern(bitmap, hit.ax, hit.ay, hit.bx, hit.by, hit.direction,
                                              hit.moduleWidth, hit.kind, &frameRecord);
            if (!framed)
                continue;
            // A framing that leads to a decode uses up a turn; failed framings cost little.
            ++tried.framings[kindIndex];
            if (knownPlace)
                ++knownPlace->framings[kindIndex];
            PDF417ReleaseDecodeResult(&area);
            std::memset(&area, 0, sizeof area);
            area.status = DecodeSymbol(bitmap, &frameRecord, &area);
            if (start && (!area.data || area.dataLength <= 0 || area.data[0] == 0)) {
                if (!FrameFromStartPattern(bitmap, hit.ax, hit.ay, hit.bx, hit.by, hit.direction,
                                           hit.kind, hit.moduleWidth, &frameRecord, 1)) {
                    PDF417ReleaseDecodeResult(&area);
                    continue;
                }
                std::free(area.data);
                area.data = nullptr;
                area.dataLength = 0;
                area.status = DecodeSymbol(bitmap, &frameRecord, &area);
            }
            const PDF417SymbolFrame& f = frameRecord.frame;
            area.corners[0] = f.corner1;
            area.corners[1] = f.corner2;
            area.corners[2] = f.corner3;
            area.corners[3] = f.corner4;
            area.angle = static_cast<float>(f.rowDirection.AngleDegrees());
            const int cx = int((int64_t(f.corner1.x) + f.corner2.x + f.corner3.x + f.corner4.x) / 4);
            const int cy = int((int64_t(f.corner1.y) + f.corner2.y + f.corner3.y + f.corner4.y) / 4);
            if (BarcodeResult* existing = FindResultContaining(cx, cy)) {
                UnreadPlace* place = placeOf(existing);
                if (existing->GetConfidence() >= area.confidence) {
                    PDF417ReleaseDecodeResult(&area);
                    continue;
                }
                if (place) {
                    for (int i = 0; i < 2; ++i)
                        tried.framings[i] = std::max(tried.framings[i], place->framings[i]);
                    *place = unread.back();
                    unread.pop_back();
                }
                results.remove(existing);
                delete existing;
            }
            auto result = std::make_unique<BarcodeResult>();
            const bool recognised =
                area.confidence > 30 && (area.status >= 0 || options->keepUnrecognized);
            if (recognised) {
                result->SetName(TextString("PDF417"));
                result->SetType(kPDF417Type);
            }
            if (area.status < 0) {
                const uint8_t zero = 0;
                result->SetData(&zero, 1);
            } else {
                if (area.data && area.dataLength > 0)
                    result->SetData(area.data, area.dataLength);
                if (area.eciCount > 0) {
                    std::vector<ModeTransition> transitions;
                    for (int i = 0; i < area.eciCount; ++i)
                        transitions.push_back({area.ecis[i].position, kModeEci, area.ecis[i].number});
                    result->SetModeTransitions(transitions);
                }
            }
            // Only a symbol that passed its error correction and decoding is checked.
            result->SetChecksumVerified(area.status >= 0 ? 1 : 0);
            PDF417ReleaseDecodeResult(&area);
            result->SetConfidence(area.confidence);
            result->SetCorners(area.corners[0], area.corners[1], area.corners[2], area.corners[3]);
            result->SetAngle(static_cast<int32_t>(area.angle));
            if (area.status < 0)
                unread.push_back({result.get(), {tried.framings[0], tried.framings[1]}});
            results.push_back(result.release());
            added = true;
            if (stopAfterFirst)
                return true;
        }
    }
    PDF417ReleaseDecodeResult(&area);
    return added;
}
