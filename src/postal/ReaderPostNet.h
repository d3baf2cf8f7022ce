// The PostNet reader: decodes PostNet symbols of 32, 52 or 62 bars itself. Built by the dispatch on
// its stack for one run; no destructor work.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "postal/BarGrouping.h"
#include "postal/PostalBar.h"

class BlobGroup;
class Histogram;
struct HistogramPeak;

class ReaderPostNet {
public:
    // The largest bar count read.
    static constexpr int kMaxBars = 62;

    ReaderPostNet();

    // Appends its results to engineList; 0, 9000 or the status of a failing step.
    // Passing the deadline (15 seconds) ends the run quietly with 0. With a share, the
    // groups of the other postal reader of the same call are reused (see PostalGroupShare).
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList, PostalGroupShare* share = nullptr);

    // Band step: *decoded tells that the band gave a result. 0 or ErrorOutOfMemory.
    int32_t ReadBand(const Bitmap* bitmap, const BlobGroup& group, const Histogram& profile,
                     const HistogramPeak& peak, BarcodeResultList* engineList, bool* decoded);
    // Forgets the last empty band, so that the next band is read whatever it repeats.
    void ForgetEmptyBand() { lastEmptyBand_ = EmptyBand{}; }

    // Walks the bar that crosses the P4-P3 edge at bar->end1; (dx, dy) = P2 - P1 of the band.
    static int32_t MeasureBar(PostalBar* bar, const Bitmap* bitmap, int32_t dx, int32_t dy);
    // Turns bars and corners by 180 degrees when the second ends line up better than the first.
    static int32_t FitBarEnds(PostalBar* bars, int32_t count, BarcodeResult* r);
    // Digits of the tall/short bars (barClass 1/0) into r: 1 when they form a PostNet symbol
    // whose check digit holds.
    int32_t DecodeDigits(const PostalBar* bars, int32_t count, BarcodeResult* r) const;

    DecodeOutputOptions outputOptions;
    PostalDeadlineTime deadline{};

private:
    // The last band of a group that gave no result, as it stood before its ends were widened:
    // a band that repeats it gives nothing again.
    struct EmptyBand {
        const BlobGroup* group = nullptr;
        tagPOINT corners[4]{};
    };
    EmptyBand lastEmptyBand_;
};
