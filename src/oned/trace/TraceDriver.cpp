// Trace core driver: the candidate loop over the scan directions of the search area. Each
// candidate is measured, bounded, tried on a bundle of parallel lines, verified and then
// read on up to 31 stacked scans, their consensus and a fallback; a finished candidate
// (read or not) is erased from the working image so the search does not find it again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "oned/trace/Consensus.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TracePixels.h"

using trace1d::ChessDistance;


namespace {

constexpr int32_t kCode128Bits = 0x800 | 0x40000;
constexpr int32_t kMergedLines = 20;
// Scan-line number of the first consensus group for the weak-read confirmation (stacked
// scans are numbered from 1 by their line index).
constexpr int32_t kFirstConsensusScan = 1000;

// Scan directions per orientation mode.
struct DirectionOrder {
    int32_t count;
    uint32_t directions[4];
};

DirectionOrder DirectionsFor(int32_t mode) {
    switch (mode) {
    case 0:
        return {2, {0, 1, 0, 0}};
    case 1:
        return {1, {0, 0, 0, 0}};
    case 2:
        return {1, {1, 0, 0, 0}};
    default:
        return {4, {0, 1, 2, 3}};
    }
}

// Direction of the line from b to a in degrees, folded into [0, 180).
double LineDegrees(const TracePoint& a, const TracePoint& b) {
    if (a.x == b.x)
        return 90.0;
    double d = std::atan2(double(a.y - b.y), double(a.x - b.x)) * 180.0 / kTracePi;
    if (d < 0)
        d += 180.0;
    if (d >= 180.0)
        d -= 180.0;
    return d;
}

// Difference of two line directions modulo 180 degrees.
double LineAngleDifference(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 180.0 - d);
}

// Fields of the record that describe one candidate; cleared before each new one so that
// nothing of an abandoned candidate carries over.
void ResetCandidate(TraceRecord* record) {
    record->confidence = 100;
    record->barThresholds.fill(kThresholdUnset);
    record->spaceThresholds.fill(kThresholdUnset);
    record->bartypeCount = record->barClassCount = record->spaceClassCount = 0;
    record->corners = {};
    record->altCorners = {};
    record->height = 0;
    record->length = 0;
    record->elementCount = 0;
    record->resultType = 0;
    record->reversed = 0;
    record->message.clear();
    record->resultText.clear();
    record->bartypes.clear();
}

} // namespace

int32_t Reader1D::LocateAndDecode(const RecognizerOptions* options, Bitmap* image) {
    symbologies = options->symbologies;
    outputOptions = options->outputOptions;

    TraceParams params;
    params.roi = options->region;
    params.widthTolerance = 2;
    params.minMatchingLines = 4;
    params.parallelLines = 10;
    params.stackedScans = 30;
    params.maxResults = options->maxResults;
    params.widthCapacity = 1000;
    params.longRunElements = 12;
    params.polarity = 2;
    params.offsetLine = -15;
    params.SetRasterStep(options->scanStep);
    ClampTraceArea(&params.roi, image, &options->region);
    if (params.roi.right < params.roi.left || params.roi.bottom < params.roi.top)
        return 0;

    // The search reads the image's rows and columns as runs while this call lasts; the
    // candidates it erases are dropped from them as they go.
    lineRuns.Attach(image);
    struct RunsGuard {
        LineRuns& runs;
        ~RunsGuard() { runs.Detach(); }
    } runsGuard{lineRuns};

    WidthSequence work;
    work.Reset(&params);
    TraceRecord* record = new TraceRecord();
    // The record is replaced after every erased candidate; this keeps the current one owned.
    struct RecordGuard {
        TraceRecord** record;
        ~RecordGuard() { delete *record; }
    } guard{&record};
    record->Setup(image, &params);

    const DirectionOrder order = DirectionsFor(orientationMode);
    int32_t directionIndex = 0;
    record->direction = orientationMode == 2 ? 1 : 0;

    const bool code128 = (symbologies & kCode128Bits) != 0;
    const int32_t scans = params.stackedScans + 1;

    for (;;) {
        if (results.CountRecognized() >= params.maxResults)
            break;
        int32_t status = SearchBarPattern(image, record, &params);
        if (status == TraceDirectionDone) {
            if (++directionIndex >= order.count)
                break;
            record->direction = order.directions[directionIndex];
            record->searchPos = record->direction == 3
                                    ? TracePoint{params.roi.right, params.roi.top}
                                    : TracePoint{params.roi.left, params.roi.top};
            continue;
        }
        if (status == TraceOutOfArea)
            break;

        // A candidate: first measurement along its scan line.
        ResetCandidate(record);
        // Weak reads of this candidate need a second scan line: the parallel-line merge is
        // scan 0, stacked scans count from 1, consensus groups from kFirstConsensusScan.
        weakReads = WeakReads::Confirm;
        pendingWeakRead.clear();
        pendingWeakScan = -1;
        weakScan = 0;
        work.Reset(&params);
        work.start = record->scanStart;
        record->lineIndex = 1;
        status = MeasureWidths(image, record, &params, &work);
        if (status == TraceOk) {
            status = MeasureWidthsToEnd(image, record, &params, &work);
            if (status != TraceNoRun && status != TraceCapacityReached) {
                if (code128 && DecodeCode128Widths(*record, work) == 0) {
                    record->bartypeCount = 4;
                    status = TraceCode128Found;
                } else if (status == TraceOk || status == TraceStartMoved) {
                    work.BuildHistograms();
                    const int32_t detected = DetectBartypes(*record, params, work);
                    if (detected != 0)
                        status = detected;
                    else
                        BuildBartypeString(record, &work);
                }
            }
        }
        if (status == TraceTooManyClasses || status == TraceLineRejected ||
            status == TraceCapacityReached)
            continue;
        if (FindSymbolExtent(image, record, &params) == TraceNoExtent)
            continue;
        bool finished = false;  // ends with a result: erase and renew
        if (MergeParallelLines(image, record, &params, &work, kMergedLines) == TraceDecoded) {
            finished = true;
        } else if (VerifyCandidate(image, record, &params) == TraceNotVerified) {
            continue;
        }

        if (!finished) {
            // Stacked scans across the symbol's height.
            ScanSampleList samples(params.stackedScans + 1);
            record->lineIndex = 0;
            const uint32_t savedDirection = record->direction;
            record->oddLineStart = {record->topLine.startX, record->topLine.startY};
            record->evenLineStart = {record->topLine.endX, record->topLine.endY};
            record->stackSpacing = static_cast<int16_t>(record->height / (params.stackedScans + 1));
            uint16_t savedConfidence = record->confidence;
            int32_t penalty = 0;
            bool decoded = false;
            for (int32_t k = 0; k < scans && !decoded; ++k) {
                record->direction = savedDirection;
                record->resultText.clear();
                work.Reset(&params);
                record->lineIndex = static_cast<uint16_t>(record->lineIndex + 1);
                AdvanceScanStart(record, &params);
                SkipBarAtStart(image, record, &params, &work);
                AdvanceScanStart(record, &params);
                SkipBarAtStart(image, record, &params, &work);

                bool readyToDecode = false;
                if (MeasureWidths(image, record, &params, &work) == TraceOk) {
                    // Length check against the symbol side most nearly parallel to the scan.
                    const auto& c = record->ActiveCorners();
                    const double side12 = LineDegrees(c[0], c[1]);
                    const double side14 = LineDegrees(c[0], c[3]);
                    const double scan = LineDegrees(work.start, work.end);
                    const bool use12 =
                        LineAngleDifference(side12, scan) < LineAngleDifference(side14, scan);
                    const int32_t extent = use12 ? ChessDistance(c[0], c[1]) : ChessDistance(c[0], c[3]);
                    if (3 * extent / 4 <= work.length) {
                        if (code128) {
                            const int32_t r = DecodeCode128Widths(*record, work);
                            if ((r == 0 || r == Code128Unreadable) &&
                                ReadCode128ByVoting(*image, *record, params, &work) == 0) {
                                record->bartypeCount = 4;
                                readyToDecode = true;
                            }
                        }
                        if (!readyToDecode) {
                            work.BuildHistograms();
                            if (EstimateBartypeThresholds(*record, work) == 0) {
                                // Patch codes are decoded only when they are the whole
                                // request; merging the space widths would garble any
                                // other symbol's spaces.
                                if (symbologies == kPatchCodeOnlyMask)
                                    MergePatchWidthPeaks(work, *record);
                                if (samples.count < samples.Capacity())
                                    StoreScanSample(*record, work, samples,
                                                    record->lineIndex % 2 == 0 ? 1 : 0,
                                                    params.widthCapacity);
                                if (record->bartypeCount == 2)
                                    RefineTwoBartypeThresholds(*record, work);
                                else
                                    RefineBartypeThresholds(*record, work);
                                QuantiseWidths(*record, work);
                                if (DetectBartypes(*record, params, work) == 0) {
                                    BuildBartypeString(record, work.widths.data(), work.count);
                                    readyToDecode = true;
                                }
                            }
                        }
                    }
                }
                if (readyToDecode) {
                    weakScan = record->lineIndex;
                    savedConfidence = record->confidence;
                    if (record->confidence == 100)
                        record->confidence =
                            static_cast<uint16_t>(100 + penalty / params.stackedScans);
                    if (DecodeBartypes(*record, params, work, record->lineIndex % 2 == 1 ? 1 : 0) == 0)
                        decoded = true;
                }
                if (!decoded)
                    penalty -= 5;
            }

            if (decoded) {
                record->direction = savedDirection;
                const double s = work.length, e = record->length;
                if (s < 0.9 * e && !results.empty() && WeakRead(*results.back())) {
                    // A read without a check from a scan well short of the symbol is most
                    // likely a fragment whose inner bars pass for a start guard.
                    delete results.back();
                    results.pop_back();
                    continue;
                }
                if (!(0.9 * e <= s && s <= 1.1 * e)) {
                    // The decoding scan disagrees with the extent: measure it again from there.
                    if (record->lineIndex % 2 == 0) {
                        record->scanStart = work.end;
                        record->scanEnd = work.start;
                    } else {
                        record->scanStart = work.start;
                        record->scanEnd = work.end;
                    }
                    record->elementCount =
                        static_cast<uint16_t>(record->barCount + record->spaceCount);
                    if (FindSymbolExtent(image, record, &params) == TraceNoExtent) {
                        if (!results.empty()) {
                            delete results.back();
                            results.pop_back();
                        }
                        continue;
                    }
                }
                finished = true;
            } else {
                bool read = false;
                if (samples.count > 0) {
                    if (record->confidence > 50)
                        record->confidence = static_cast<uint16_t>(std::max(savedConfidence - 10, 0));
                    WidthSequence* sequences = nullptr;
                    ConsensusEntry* entries = nullptr;
                    uint16_t groups = 0;
                    BuildConsensus(samples, &sequences, &entries, &groups);
                    for (int32_t i = 0; i < groups && !read; ++i) {
                        WidthSequence& seq = sequences[i];
                        seq.UpdateMinMax();
                        bool built = false;
                        // A consensus read as Code 128 already holds its pattern string.
                        if (code128 && DecodeCode128Widths(*record, seq) == 0) {
                            record->bartypeCount = 4;
                            built = true;
                        } else {
                            seq.BuildHistograms();
                            if (DetectBartypes(*record, params, seq) == 0) {
                                BuildBartypeString(record, &seq);
                                built = true;
                            }
                        }
                        weakScan = kFirstConsensusScan + i;
                        if (built && DecodeBartypes(*record, params, seq, seq.flag == 0 ? 1 : 0) == 0)
                            read = true;
                    }
                    if (!read) {
                        // Fallback through the decoder with the quality marks; the marks
                        // let the codecs swap doubtful elements until a string decodes, so
                        // only a read that a check vouches for is taken.
                        weakReads = WeakReads::Reject;
                        if (record->confidence > 50)
                            record->confidence = static_cast<uint16_t>(std::max(savedConfidence - 15, 0));
                        for (int32_t i = 0; i < groups && !read; ++i) {
                            WidthSequence& seq = sequences[i];
                            UpdateWidthExtremes(seq);
                            seq.BuildHistograms();
                            if (DetectBartypes(*record, params, seq) != 0)
                                continue;
                            BuildBartypeString(record, seq.widths.data(), seq.count);
                            const size_t end = record->bartypes.size();
                            if (seq.marks.size() < end + 1)
                                seq.marks.resize(end + 1, 6);
                            seq.marks[end] = 0;
                            const uint8_t forward = seq.flag == 0 ? 1 : 0;
                            const std::string pattern = record->bartypes;
                            const WidthClasses classes{
                                seq.widths.data(), std::min<int32_t>(seq.count, static_cast<int32_t>(seq.widths.size())),
                                record->barThresholds, record->spaceThresholds};
                            if (DecodeWithDecoder1D(*record, symbologies, pattern.c_str(), seq.marks.data(),
                                                    forward, &classes) == 0 ||
                                DecodeWithDecoder1D(*record, symbologies, entries[i].averagedPattern.c_str(),
                                                    entries[i].averagedMarks.c_str(), forward, &classes) == 0)
                                read = true;
                        }
                    }
                    FreeConsensus(&sequences, &entries, groups);
                }
                record->direction = savedDirection;
                if (!read) {
                    // Located but not read: an unrecognised result with the symbol's corners,
                    // in the corner order the decoders use.
                    const auto& c = record->ActiveCorners();
                    double a = (std::atan2(double(c[1].y - c[0].y), double(c[1].x - c[0].x)) +
                                record->skew) *
                               kTraceDegreesPerRadian;
                    while (a < 0)
                        a += 180;
                    while (a > 180)
                        a -= 180;
                    auto* result = new BarcodeResult();
                    if (a < 45 || a > 135) {
                        result->SetCorner1XY(c[0].x, c[0].y);
                        result->SetCorner2XY(c[1].x, c[1].y);
                        result->SetCorner3XY(c[2].x, c[2].y);
                        result->SetCorner4XY(c[3].x, c[3].y);
                    } else {
                        result->SetCorner1XY(c[3].x, c[3].y);
                        result->SetCorner2XY(c[0].x, c[0].y);
                        result->SetCorner3XY(c[1].x, c[1].y);
                        result->SetCorner4XY(c[2].x, c[2].y);
                    }
                    result->SetType(0);
                    result->SetConfidence(30);
                    result->SetAngle(0);
                    results.push_back(result);
                }
                finished = true;
            }
        }

        weakReads = WeakReads::Confirm;
        if (finished) {
            EraseAndRenewRecord(image, &record, &params);
            work.Reset(&params);
        }
    }
    return 0;
}
