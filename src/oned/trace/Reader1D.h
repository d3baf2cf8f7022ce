// The 1D reader: the first reader the dispatch runs. It lives for one run: built,
// handed the recogniser's reserved words, Read once, destroyed (its result list with it).
// Its fields carry the run's settings to every stage of the trace core; the stages are
// members so they can read them and append to the run's result list.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "oned/trace/LineRuns.h"
#include "oned/trace/TraceRecords.h"

struct ConsensusEntry;
struct ScanlineWidths;

// Statistics of the lines the candidate verification walks across the symbol.
struct LineRunStats {
    int32_t firstX = 0;
    int32_t firstY = 0;
    int32_t lastX = 0;
    int32_t lastY = 0;
    int32_t gapCount = 0;  // lines rejected since the last accepted one
    int32_t count = 0;     // accepted lines
    double mean = 0;       // running mean of the entries per line
    double m2 = 0;         // running sum of squared deviations
};

// Width statistics of one element position over the verification lines.
struct ElementRunStats {
    int32_t count = 0;
    double mean = 0;
    double m2 = 0;
};

constexpr int kElementRunStatsSize = 20;

class Reader1D {
public:
    Reader1D();

    void SetRecogniserValues(int32_t first, int32_t second);
    // Locates and decodes 1D symbols and moves them to the end of engineResults;
    // 0 or a status code.
    int32_t Read(const RecognizerOptions* options, const Bitmap* image,
                 BarcodeResultList* engineResults);

    // Trace analysis: the trace core on the despeckled private copy, then the re-reading of
    // its candidates on the unchanged source; 0, or 9000 when memory ran out.
    int32_t ReadAndAnalyse(const RecognizerOptions* options, const Bitmap* source, Bitmap* copy);
    // The second stage alone, on the candidates already in `results`.
    int32_t AnalyseResults(const RecognizerOptions* options, const Bitmap* source);
    // Clears every set bit none of whose four neighbours is set (rows 1 .. height - 2).
    static void FillIsolatedWhitePixels(Bitmap* image);
    // The centre of one result's box lies inside the other's quadrilateral.
    bool ResultsOverlap(BarcodeResult& a, BarcodeResult& b) const;
    // Two results look like the two halves of one symbol (a before b in the list).
    static bool ResultsCollinear(BarcodeResult& a, BarcodeResult& b);
    // Sub-pixel element widths of the quadrilateral in line->corners; 1 or 0.
    static int MeasureScanline(const Bitmap* image, ScanlineWidths* line);

    // Trace core entry: searches, traces and decodes the image (which it erases candidate
    // by candidate) and appends its results to `results`. Always 0.
    int32_t LocateAndDecode(const RecognizerOptions* options, Bitmap* image);

    // Bar-pattern search.
    int32_t SearchBarPattern(const Bitmap* image, TraceRecord* record, const TraceParams* params);
    int32_t ProbeRuns(const Bitmap* image, WidthSequence* probe, TraceRecord* record,
                      const TraceParams* params);
    int32_t ProbeRunsAt(const Bitmap* image, TraceRecord* record, const TraceParams* params,
                        WidthSequence* probe);
    int32_t ProbeRunsFromRaster(const Bitmap* image, TraceRecord* record,
                                const TraceParams* params, WidthSequence* first);
    int32_t PlaceSecondProbe(const WidthSequence* first, WidthSequence* second, int32_t* dx,
                             int32_t* dy, const TraceParams* params, int32_t direction,
                             int32_t* alongOffset);
    int32_t EstimateSkew(TraceRecord* record, const TraceParams* params, double shift,
                         int32_t lastLine);
    // pixelOffset: widths of the second probe in front of the aligned element.
    void PlaceScanStart(const Bitmap* image, TraceRecord* record, const WidthSequence* second,
                        int32_t pixelOffset, const TraceParams* params);

    // Scan-line tracing, extent and verification.
    int32_t MeasureWidths(const Bitmap* image, TraceRecord* record, const TraceParams* params,
                          WidthSequence* sequence);
    int32_t MeasureWidthsToEnd(const Bitmap* image, TraceRecord* record,
                               const TraceParams* params, WidthSequence* sequence);
    int32_t FindSymbolExtent(const Bitmap* image, TraceRecord* record, const TraceParams* params);
    int32_t VerifyCandidate(const Bitmap* image, TraceRecord* record, const TraceParams* params);
    void CollectLineRuns(const Bitmap* image, TraceRecord* record, const TraceParams* params,
                         LineRunStats* lineStats, ElementRunStats* elementStats, int32_t x,
                         int32_t y);
    int32_t AdvanceScanStart(TraceRecord* record, const TraceParams* params);
    int32_t SkipBarAtStart(const Bitmap* image, TraceRecord* record, const TraceParams* params,
                           WidthSequence* sequence);

    // Parallel-line sampling.
    int32_t MergeParallelLines(const Bitmap* image, TraceRecord* record,
                               const TraceParams* params, WidthSequence* work, int32_t count);

    // Bartype thresholds and width classes.
    int32_t EstimateBartypeThresholds(TraceRecord& record, WidthSequence& sequence);
    void MergePatchWidthPeaks(WidthSequence& sequence, TraceRecord& record);
    int32_t StoreScanSample(TraceRecord& record, WidthSequence& sequence, ScanSampleList& list,
                            uint16_t directionFlag, int32_t copyCount);
    void RefineBartypeThresholds(TraceRecord& record, WidthSequence& sequence);
    void RefineTwoBartypeThresholds(TraceRecord& record, WidthSequence& sequence);
    int32_t QuantiseWidths(TraceRecord& record, WidthSequence& sequence);
    void UpdateWidthExtremes(WidthSequence& sequence);
    int32_t DetectBartypes(TraceRecord& record, const TraceParams& params, WidthSequence& sequence);
    int32_t DetectBartypesTolerant(TraceRecord& record, const TraceParams& params,
                                   WidthSequence& sequence);

    // Code 128 from raw widths.
    int32_t DecodeCode128Widths(TraceRecord& record, WidthSequence& sequence);
    int32_t ValidateCode128(TraceRecord& record, const char* text);
    int32_t VoteCode128Lines(const Bitmap& image, TraceRecord& record, const TraceParams& params,
                             WidthSequence& sequence, int32_t lineCount);
    int32_t ReadCode128ByVoting(const Bitmap& image, TraceRecord& record,
                                const TraceParams& params, WidthSequence* sequence);

    // Hand-off to the codecs.
    // The width classes a bartype string was built from: the element widths and, per side,
    // the upper bounds of classes 1 to 3 (w <= t[0] is class 1, and so on; 0xffff unset).
    struct WidthClasses {
        const uint16_t* widths;
        int32_t count;
        std::array<uint16_t, 3> bars, spaces;
    };
    // classes, when given, are those widthText was built from: a two-width read is taken only
    // when its narrow and its wide elements each keep to at most two adjacent classes.
    int32_t DecodeWithDecoder1D(TraceRecord& record, int32_t mask, const char* widthText,
                                const char* alternativesText, uint8_t forward,
                                const WidthClasses* classes = nullptr);
    int32_t DecodeBartypes(TraceRecord& record, const TraceParams& params,
                           WidthSequence& sequence, uint8_t forward);
    int32_t DecodePatchCode(TraceRecord& record, const WidthSequence& sequence);
    // How DecodeWithDecoder1D treats a read that no check vouches for (see WeakRead): the
    // stacked scans and their consensus take one when a second scan line brings the same
    // type and text; the consensus fallback, which swaps doubtful elements, refuses them.
    enum class WeakReads { Confirm, Reject };
    // A read whose text no check vouches for: Datalogic 2 of 5, BCD Matrix and the 2-digit
    // add-on always; a 2 of 5 read without a verified check or with one or two data
    // characters; Code 128, EAN-128, EAN/UPC with a character restored from the check,
    // which the restore satisfies by construction; a 5-digit add-on failing its parity.
    bool WeakRead(const BarcodeResult& result) const;
    enum class WeakVerdict { Take, Confirm, Refuse };
    // Take a read that is not weak; refuse a weak one that a second scan cannot make good
    // (a restored Code 128 read, one or two characters); the others need a second scan.
    WeakVerdict WeakReadVerdict(const BarcodeResult& result) const;

    // The weak-read rule for a read of the trace analysis from the line measured over
    // measured.corners: a weak read holds when a line over one half of that region, decoded
    // with the same mask, brings the same type and text.
    bool AnalysisReadHolds(const Bitmap* source, const ScanlineWidths& measured, int32_t mask,
                           const BarcodeResult& read) const;

    // Consensus of stacked scans.
    void FreeConsensus(WidthSequence** sequences, ConsensusEntry** entries, int32_t groupCount);

    // Candidate bookkeeping.
    void EraseSymbol(Bitmap* image, const TraceRecord* record);
    void EraseAndRenewRecord(Bitmap* image, TraceRecord** record, const TraceParams* params);

    // Settings of the run, shared by every stage of the trace core.
    int32_t recogniserValues[2];  // stored, never read
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t symbologies;
    int32_t orientationMode;
    float maxSkew;              // largest accepted skew of the scan lines, degrees
    BarcodeResultList results;  // candidates of this run until handed to the engine
    DecodeOutputOptions outputOptions;
    // Set by the driver per stage and per scan line of a candidate.
    WeakReads weakReads = WeakReads::Confirm;
    int32_t weakScan = 0;         // the scan line being decoded
    std::string pendingWeakRead;  // type and text of the unconfirmed weak read of this candidate
    int32_t pendingWeakScan = -1; // the scan line that gave it
    // Runs of the working image's rows and columns while LocateAndDecode searches it.
    LineRuns lineRuns;
    // Start value and symbol values, in reading order, of the last line DecodeCode128Widths
    // matched symbol by symbol (whether or not its check held); empty when it matched none.
    std::vector<uint8_t> code128Symbols;
};

// False outside the reader's image, else PointInQuadrilateral.
bool PointInQuadrilateralOnImage(const Reader1D* reader, int32_t x, int32_t y, int32_t q1x,
                                 int32_t q1y, int32_t q2x, int32_t q2y, int32_t q3x, int32_t q3y,
                                 int32_t q4x, int32_t q4y);

// One step of a chain-code walk: moves (x, y) by the unit step of pattern[*index] (a code
// outside 0..7 stays put) and advances the index cyclically.
void StepChainCode(const char* pattern, int32_t* index, int32_t* x, int32_t* y);

// The corners P1..P4 in the order PointInQuadrilateral expects.
void CornersForInsideTest(const TraceRecord* record, int32_t* x1, int32_t* y1, int32_t* x2,
                          int32_t* y2, int32_t* x3, int32_t* y3, int32_t* x4, int32_t* y4);
// The alignment test of the bar-pattern search: whether each of the n widths of first differs
// from the width at the same place of a stretch of the second probe's widths by at most the
// tolerance. Where the first four widths (or all, when fewer) are below 0x4000 and the
// tolerance is 0 to 0x3FFF, those are compared at once as 16-bit lanes of a word, in which
// each lane's sums keep clear of the next lane; the others, and all where that does not hold
// or the stretch holds a wider width among them, one by one.
class WidthAlignment {
public:
    // firstRoom: the widths readable from first; room: those readable from every stretch given
    // to Holds (n of each are compared).
    WidthAlignment(const uint16_t* first, size_t firstRoom, int32_t n, int32_t tolerance, size_t room);
    bool Holds(const uint16_t* stretch) const
    {
        if (!packed_)
            return HoldsFrom(0, stretch);
        uint64_t b;
        std::memcpy(&b, stretch, sizeof b);
        // Per compared lane, with a the first probe's width, t the tolerance and b below
        // 0x4000: 0x8000 + a + t - b and 0x8000 + b + t - a, whose high bits tell b <= a + t
        // and a <= b + t. Lanes past n may borrow or carry only into lanes past n.
        const uint64_t atMost = plus_ - b;
        const uint64_t atLeast = (b | kHigh) + minus_;
        const uint64_t wide = b & wide_;
        if ((wide | ((atMost & atLeast & high_) ^ high_)) != 0)
            return wide != 0 && HoldsFrom(0, stretch);
        if (!packedSecond_)
            return HoldsFrom(4, stretch);
        // The widths 4 .. 7 the same way.
        std::memcpy(&b, stretch + 4, sizeof b);
        const uint64_t atMostSecond = plusSecond_ - b;
        const uint64_t atLeastSecond = (b | kHigh) + minusSecond_;
        const uint64_t wideSecond = b & wideSecond_;
        if ((wideSecond | ((atMostSecond & atLeastSecond & highSecond_) ^ highSecond_)) != 0)
            return wideSecond != 0 && HoldsFrom(4, stretch);
        return HoldsFrom(8, stretch);
    }
    // The widths from the j-th on, one by one.
    bool HoldsFrom(int32_t j, const uint16_t* stretch) const;

private:
    static constexpr uint64_t kHigh = 0x8000800080008000ull;
    const uint16_t* first_;
    int32_t n_;
    int32_t tolerance_;
    bool packed_ = false;
    uint64_t plus_ = 0;  // per lane 0x8000 + a + t
    uint64_t minus_ = 0; // per lane t - a, as one number
    uint64_t high_ = 0;  // the high bits of the compared lanes
    uint64_t wide_ = 0;  // the bits of the compared lanes that make a width 0x4000 or more
    // The same for the widths 4 .. 7, when n is above 4 and there is room for them.
    bool packedSecond_ = false;
    uint64_t plusSecond_ = 0;
    uint64_t minusSecond_ = 0;
    uint64_t highSecond_ = 0;
    uint64_t wideSecond_ = 0;
};

// Width tolerance of the parallel probe lines: widthTolerance, or a third of the width range
// the two first probes share when that is smaller; negative when they share none.
int32_t ParallelLineTolerance(const WidthSequence& first, const WidthSequence& second,
                              int32_t widthTolerance);
// Line through (x, y) with the given slope entered into the search area: at x = x0, or else
// at y = yLimit; false when there is no entry.
bool ClipLineToArea(int32_t x, int32_t y, int32_t slope, int32_t* outX, int32_t* outY,
                    int32_t x0, int32_t yLimit, const TraceParams* params);
