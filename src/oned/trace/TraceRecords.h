// Records the stages of the 1D trace core pass between them: the parameter block, the
// candidate record, the run-width sequence, the stored stacked scans, the status codes, and
// the small shared helpers (chain codes, bartype and Code 128 pattern strings, comparators,
// the point-in-quadrilateral test).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"
#include "core/image/IntRect.h"

// Every stage of the trace core returns one of these. The values are fixed: stages compare
// them numerically.
enum TraceStatus : int32_t {
    TraceOk = 0,
    TraceDirectionDone = -1,
    TraceOutOfArea = -2,
    TraceOutsideBitmap = -3,
    TraceTooFewRuns = -4,
    TraceNotDecoded = -7,
    TraceNoRun = -9,
    TraceAtAreaEdge = -10,
    TraceNoGap = -12,
    TraceStartMoved = -14,
    TraceTooManyClasses = -16,
    TraceLineRejected = -17,
    TraceCapacityReached = -18,
    TraceNoExtent = -20,
    TraceNotVerified = -22,
    TraceDecoded = -25,
    TraceSkewTooLarge = -28,
    TraceCode128Found = 12345678,
};

// Results of Reader1D::DecodeCode128Widths besides 0.
enum Code128WidthStatus : int32_t {
    Code128NotFound = -1,
    Code128Unreadable = -2,
};

// Angles of the trace core: radians, with pi taken to this precision everywhere.
constexpr double kTracePi = 3.14159265359;
constexpr double kTracePiQuarter = 0.7853981633975;
constexpr double kTracePiHalf = 1.570796326795;
constexpr double kTraceThreePiQuarters = 2.3561944901925;
constexpr double kTraceThreePiHalves = 4.712388980385;
constexpr double kTraceTwoPi = 6.28318530718;
constexpr double kTraceDegreesPerRadian = 57.2957795131;

// Length of every chain-code pattern; walks continue cyclically after the last entry.
constexpr int kChainPatternLength = 200;
// "Unset" value of a width-class threshold: no width exceeds it.
constexpr uint16_t kThresholdUnset = 0xFFFF;
// Symbology mask of patch-code-only mode.
constexpr int32_t kPatchCodeOnlyMask = 0x80000;

struct TracePoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Parameter block of one trace-core call.
struct TraceParams {
    TraceParams();

    // Stores value clamped to 1..10 and copies it into lineSpacing; returns 0.
    int32_t SetRasterStep(int32_t value);
    // 9001 for a null out, else 0.
    int32_t GetRasterStep(int32_t* out) const;

    IntRect roi;                // search area, inclusive bounds
    uint16_t widthTolerance;    // largest width difference between matching probe lines
    uint16_t rasterStep;        // distance between raster lines of the search
    uint16_t minMatchingLines;  // probe lines that must match
    uint16_t parallelLines;     // probe lines per candidate; entries of TraceRecord::lines
    uint16_t stackedScans;      // stacked scans per candidate, less one
    int32_t maxResults;         // recognised results after which the driver stops
    int32_t widthCapacity;      // capacity of a WidthSequence, elements
    uint16_t longRunElements;   // elements before a long run may end a scan
    uint16_t polarity;          // 1 = ink pixels are 1 bits, 2 = ink pixels are 0 bits
    int32_t offsetLine;         // offset of the second probe line from the first
    int32_t lineSpacing;        // distance between parallel probe lines
};

// The search area of a request: left/top <= 0 become 1, right/bottom <= 0 reach to the
// image edge (w-2, h-2), values at or past the last pixel become w-2 / h-2.
void ClampTraceArea(IntRect* out, const Bitmap* bitmap, const IntRect* in);

// The alternating bar and space runs of one line; element 0 is a bar.
class WidthSequence {
public:
    WidthSequence() = default;
    WidthSequence(const WidthSequence& other) { CopyFrom(other); }
    WidthSequence& operator=(const WidthSequence& other) {
        CopyFrom(other);
        return *this;
    }
    ~WidthSequence() { Release(); }

    // Fresh zero-filled widths of widthCapacity values, extremes cleared, no histograms.
    int32_t Reset(const TraceParams* params);
    // Reset, but the widths keep whatever values they hold: for a probe, which writes each
    // width before it reads it.
    void ResetKeepingWidths(const TraceParams* params);
    // Histograms of bars (even indexes) and spaces (odd) below count, sized max + 1.
    int32_t BuildHistograms();
    void UpdateMinMax();
    void CopyFrom(const WidthSequence& other);
    void Release();

    // Histogram count at a width; 0 past the histogram's end.
    uint16_t BarHistAt(int32_t width) const;
    uint16_t SpaceHistAt(int32_t width) const;

    TracePoint start;
    TracePoint end;
    // Byte and bit of the end pixel, so a search can resume there.
    const uint8_t* endByte = nullptr;
    uint8_t endMask = 0;
    uint16_t maxSteps = 0;    // step limit of a probe; 0xFFFF = none
    uint16_t length = 0;      // pixels walked; after a measurement max(|dx|, |dy|)
    uint16_t bestLength = 0;  // the scan length closest to the symbol length so far
    uint16_t lineSlot = 0;    // TraceRecord::lines entry (numbered from 1) of this probe
    uint16_t startsOnBar = 0;
    uint16_t count = 0;       // elements in widths
    int32_t capacity = 0;     // room in widths
    std::vector<uint16_t> spaceHist;  // counts per width, maxSpace + 1 bins
    std::vector<uint16_t> barHist;    // counts per width, maxBar + 1 bins
    uint16_t minSpace = 0xFFFF;
    uint16_t maxSpace = 0;
    uint16_t minBar = 0xFFFF;
    uint16_t maxBar = 0;
    uint16_t flag = 0;        // probes: 1 = start placed; consensus: the direction flag
    std::vector<uint16_t> widths;  // capacity values; bars at even indexes
    // Quality marks of a consensus sequence, one per element plus room for a 0 byte.
    std::vector<char> marks;
};

// In the header, as the bar-pattern search resets its probes before each probe.
inline void WidthSequence::ResetKeepingWidths(const TraceParams* params)
{
    capacity = params->widthCapacity > 0 ? params->widthCapacity : 0;
    minSpace = minBar = 0xFFFF;
    maxSpace = maxBar = 0;
    length = bestLength = maxSteps = count = lineSlot = flag = 0;
    startsOnBar = 0;
    start = TracePoint{};
    end = TracePoint{};
    endByte = nullptr;
    endMask = 0;
    widths.resize(static_cast<size_t>(capacity));
    spaceHist.clear();
    barHist.clear();
    marks.clear();
}

// One stacked scan kept for the consensus.
struct ScanSample {
    uint16_t count = 0;
    uint16_t directionFlag = 0;  // 1 when the scan's lineIndex was even
    std::vector<uint16_t> widths;
    uint16_t maxSpace = 0;
    uint16_t maxBar = 0;
    uint16_t spacePeak = 0;
    std::array<uint16_t, 3> spaceCentres{};  // absent classes 0
    uint16_t barPeak = 0;
    std::array<uint16_t, 3> barCentres{};
};

struct ScanSampleList {
    // Room for capacity + 1 samples.
    explicit ScanSampleList(int32_t capacity);
    void Release();
    int32_t Capacity() const { return static_cast<int32_t>(entries.size()); }

    uint16_t count = 0;
    uint16_t reserved[2] = {0, 0};
    std::vector<ScanSample> entries;
};

// One candidate and the search state of one scan direction.
class TraceRecord {
public:
    TraceRecord();
    TraceRecord(const TraceRecord&) = delete;
    TraceRecord& operator=(const TraceRecord&) = delete;
    ~TraceRecord() { Release(); }

    int32_t Setup(const Bitmap* bitmap, const TraceParams* params);
    void Release();
    // chainBackward = chainForward turned by 180 degrees.
    void ReverseChainPattern();
    void ReverseBartypeString();
    // Puts the corners (the set chosen by inkBit) into reading order; writes both sets.
    void OrderCorners();
    // The lines entry numbered slot (1 = first probe); null when there is no such entry.
    WidthSequence* Line(int32_t slot);
    const WidthSequence* Line(int32_t slot) const;
    // The corner set in use: altCorners when inkBit is set, else corners.
    std::array<TracePoint, 4>& ActiveCorners() { return inkBit ? altCorners : corners; }
    const std::array<TracePoint, 4>& ActiveCorners() const { return inkBit ? altCorners : corners; }

    const uint8_t* areaOrigin = nullptr;  // byte of pixel (roi left, roi top)
    uint8_t areaOriginMask = 0;
    TracePoint scanStart;
    TracePoint scanEnd;
    TracePoint rasterPos;
    TracePoint searchPos;
    TracePoint oddLineStart;
    TracePoint evenLineStart;
    struct {
        int32_t startX = 0;
        int32_t endX = 0;
        int32_t startY = 0;
        int32_t endY = 0;
    } topLine;
    int16_t stackSpacing = 0;
    std::array<TracePoint, 4> corners{};     // P1..P4
    std::array<TracePoint, 4> altCorners{};  // used when inkBit is set
    int16_t height = 0;
    uint16_t length = 0;
    uint16_t elementCount = 0;
    int32_t resultType = 0;
    std::string message;     // text of the last decoding attempt
    uint16_t lineIndex = 0;  // current stacked scan, 1 for the first measurement
    uint16_t quadrant = 0;   // orientation class 0..3
    uint16_t inkBit = 0;     // 1 when ink pixels are 1 bits
    std::string resultText;  // decoded text of the patch-code decoder
    uint16_t bartypeCount = 0;
    uint16_t barClassCount = 0;
    uint16_t spaceClassCount = 0;
    uint16_t maxSpaceWidth = 0;
    uint16_t maxBarWidth = 0;
    std::array<uint16_t, 3> barThresholds{};
    std::array<uint16_t, 3> spaceThresholds{};
    uint16_t confidence = 100;
    std::array<char, kChainPatternLength> chainForward{};
    std::array<char, kChainPatternLength> chainBackward{};
    std::array<char, kChainPatternLength> chainUp{};
    std::array<char, kChainPatternLength> chainDown{};
    float barCount = 0;
    float spaceCount = 0;
    float barSum = 0;
    float spaceSum = 0;
    uint16_t spaceLimit = 0;
    uint16_t barLimit = 0;
    uint16_t probeSpaceLimit = 0;
    uint16_t probeBarLimit = 0;
    int16_t reversed = 0;
    uint32_t direction = 0;     // scan direction 0..3
    double angleDegrees = 0;
    double skew = 0;            // direction of the scan line, 0 <= skew < 2 pi
    std::vector<std::unique_ptr<WidthSequence>> lines;  // parallelLines probe lines
    std::string bartypes;       // '1'..'4' per element
    int32_t serial = 0;
};

// Fills pattern with 200 chain codes approximating the direction angle (radians,
// counter-clockwise with y up); returns 0.
int32_t MakeChainCodePattern(double angle, char pattern[kChainPatternLength], char* octant,
                             int32_t* diagonalCount);

// The bartype string of the sequence under the record's thresholds and bartypeCount.
void BuildBartypeString(TraceRecord* record, const WidthSequence* sequence);
void BuildBartypeString(TraceRecord* record, const uint16_t* widths, int32_t count);

// Module-width patterns of the Code 128 values 0..106 (103..105 the starts, 106 the stop).
extern const std::array<const char*, 107> kCode128Patterns;

// bartypes = start pattern of set startSet (0 = A, 1 = B, 2 = C), the patterns of
// symbolValues[side], [side + 2], ... for symbolCount - 2 symbols, then the stop pattern.
// A start set outside 0..2 or a value above 102 leaves bartypes empty.
void BuildCode128PatternString(TraceRecord* record, int32_t startSet, int32_t symbolCount,
                               const uint8_t* symbolValues, int32_t side);

// Comparators for qsort.
int CompareCountThenIndex(const void* a, const void* b);  // uint16[2]: count desc, index asc
int CompareUint16Ascending(const void* a, const void* b);
int CompareIntDescending(const void* a, const void* b);
int CompareIntAscending(const void* a, const void* b);

// Q1..Q4 clockwise on the screen from the top left; points up to one pixel outside an edge
// are accepted. In a namespace of its own: the geometry library has a strict test of the
// same name.
namespace trace1d {
bool PointInQuadrilateral(int32_t x, int32_t y, int32_t q1x, int32_t q1y, int32_t q2x,
                          int32_t q2y, int32_t q3x, int32_t q3y, int32_t q4x, int32_t q4y);
} // namespace trace1d
