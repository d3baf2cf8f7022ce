// The DataMatrix (ECC 200) reader: built by the dispatch for one image, Read once,
// destroyed (which deletes any results still in its own list). It scans for an edge of the
// solid finder L, traces the L, reads the dashed borders for the size, samples the modules,
// corrects the codewords over GF(256) and decodes the message.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/geometry/LineFit.h"
#include "core/image/Bitmap.h"
#include "datamatrix/DataMatrixDecodeResult.h"
#include "datamatrix/DataMatrixSymbol.h"
#include "datamatrix/FailedCodewordSet.h"
#include "datamatrix/TimingInfo.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"

struct DataMatrixGrid;

// Resumable state of the serpentine candidate scan.
struct DataMatrixScanState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t leftToRight = 1;
};

// Region of interest after clamping to the bitmap; right and bottom exclusive.
struct DataMatrixRegion {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class ReaderDataMatrix {
public:
    ReaderDataMatrix();
    ~ReaderDataMatrix();

    // Finds and decodes DataMatrix symbols and moves them, in order, to the end of
    // engineList; 0 or 9001.
    int32_t Read(const RecognizerOptions* options, const Bitmap* bitmap,
                 BarcodeResultList* engineList);

    // Candidate loop under the wall-clock budget; 0.
    int32_t ScanImage(const RecognizerOptions& options, const Bitmap* bitmap);
    // 1 with the two points of the next candidate edge, 0 when the region is exhausted.
    int32_t FindNextCandidate(const Bitmap* bitmap, DataMatrixScanState* scan, tagPOINT* first,
                              tagPOINT* second) const;
    // 0 decoded and added, -1 not located (or inside a found symbol), else AddLocatedResult's.
    int32_t DecodeCandidate(const RecognizerOptions& options, const Bitmap* bitmap,
                            tagPOINT first, tagPOINT second);
    // 1 when the point lies inside a symbol this run has decoded. Located-only results do not
    // count: a false location must not hide the symbol a later candidate decodes.
    int32_t IsInsideFoundSymbol(int32_t x, int32_t y) const;
    int32_t AddResult(const DataMatrixDecodeResult& decodeResult);
    int32_t AddLocatedResult(const RecognizerOptions& options, const DataMatrixSymbol& symbol);

    // Finder tracing and border fitting. TraceFinderL gives 1 for a traced L and 0 when an
    // arm stays shorter than the minimum; with rejectUnlocatable it gives -1, as soon as that
    // is certain, for an L whose arm lengths and thickness LocateSymbol would reject (of the
    // outputs only iteration and tolerance are then set).
    int32_t TraceFinderL(const Bitmap* bitmap, tagPOINT P, tagPOINT Q, tagPOINT* A, tagPOINT* B,
                         tagPOINT* Dp, tagPOINT* C, double* lengthCD, double* lengthAC,
                         double* thickness, int32_t* iteration, int32_t* tolerance,
                         int32_t variant, bool rejectUnlocatable = false) const;
    // One trace pass up to the thickness measurement: the grown edge P -> Q and the arm ends
    // {a, b, c, dp}; false when the edge stays shorter than the minimum arm.
    bool TraceArmEnds(const Bitmap* bitmap, tagPOINT* P, tagPOINT* Q, int iteration,
                      int tolerance, tagPOINT ends[4]) const;
    LineFit* FitBorderLine(const DataMatrixSymbol& symbol, const Bitmap* bitmap, tagPOINT a,
                           tagPOINT b, tagPOINT c, tagPOINT start, int32_t dashed) const;
    tagPOINT RefineCorner(const DataMatrixSymbol& symbol, const Bitmap* bitmap,
                          int32_t variant) const;

    // Timing-border analysis.
    int32_t LocateSymbol(const Bitmap* bitmap, tagPOINT P, tagPOINT Q, DataMatrixSymbol* symbol,
                         int32_t variant);
    static void BuildTimingInfos(std::vector<TimingInfo>* infos,
                                 const std::vector<double>& columnPositions,
                                 const std::vector<double>& rowPositions, double lengthTop,
                                 double lengthRight, double columnPitch, double rowPitch);

    // Sampling, correction and decoding.
    int32_t SampleAndDecode(const Bitmap* bitmap, DataMatrixSymbol* symbol);
    int32_t SampleCodewords(const Bitmap* bitmap, DataMatrixSymbol* symbol, uint8_t* codewords);
    bool SolidLUnderGrid(const Bitmap* bitmap, const DataMatrixSymbol& symbol);
    void SampleDataModules(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                           uint8_t* codewords);
    bool SampleFirstBlock(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                          uint8_t* codewords);
    int32_t CorrectBlock(uint8_t* block, int32_t length, int32_t checkCount,
                         int32_t* corrected) const;
    int32_t CorrectBlocks(uint8_t* codewords, int32_t total, const DataMatrixSymbol& symbol,
                          uint8_t order);
    int32_t DecodeCodewords(const DataMatrixSymbol& symbol, DataMatrixDecodeResult* decodeResult,
                            uint8_t* codewords, int32_t total);
    // True when DecodeCodewords would fail on these codewords already at the correction of
    // block 0 (in both orders of the largest size); reads only the codewords of
    // DataMatrixFirstBlockCodewords and changes none.
    bool FirstBlockFails(const uint8_t* codewords, const DataMatrixSizeInfo& info) const;
    int32_t DecodeData(const uint8_t* codewords, int32_t count,
                       DataMatrixDecodeResult* decodeResult) const;
    int32_t HandleFnc1(int32_t position, DataMatrixDecodeResult* decodeResult) const;

    int32_t GetCorrectedErrors() const { return correctedErrors; }
    int32_t GetCheckWords() const { return checkWords; }
    void SetMinimumArm(int32_t value) { minimumArm = value; }
    void SetGapTolerance(int32_t value) { gapTolerance = value; }
    const std::vector<TimingInfo>& GetTimingInfos() const { return timingInfos; }
    void SetTimingInfos(std::vector<TimingInfo> infos) { timingInfos = std::move(infos); }
    BarcodeResultList& OwnResults() { return results; }

private:
    // As above, on the grid of the symbol's corners worked out by the caller.
    bool SolidLUnderGrid(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                         const DataMatrixGrid& grid);
    void SampleDataModules(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                           const DataMatrixGrid& grid, uint8_t* codewords);
    // Samples, as SampleDataModules would, only the codewords that FirstBlockFails reads;
    // the other bytes of codewords are left as they are. False (and nothing sampled) when
    // the symbol's size does not match its rows and columns.
    bool SampleFirstBlock(const Bitmap* bitmap, const DataMatrixSymbol& symbol,
                          const DataMatrixGrid& grid, uint8_t* codewords);

    std::vector<double> columnPositions;
    std::vector<double> rowPositions;
    std::vector<TimingInfo> timingInfos;
    // Scratch of SampleCodewords, kept to spare an allocation per attempt: the band rows
    // whose re-measured column positions replace the located ones (and those), the located
    // ones once a band has replaced them, and the column parts of the sample points.
    std::vector<double> locatedColumns;
    std::vector<std::pair<int, std::vector<double>>> bandPositions; // the first bandCount
    size_t bandCount = 0;
    std::vector<double> measured;
    std::vector<double> columnX;
    std::vector<double> columnY;
    std::vector<uint8_t> moduleInk; // the ink of each module of one sampling
    // Scratch of SampleFirstBlock: for each row the row part of its sample points, its
    // column parts and whether the whole row lies inside the bitmap's margin; and the
    // extremes of each set of column parts.
    struct SampleRow {
        double x;
        double y;
        const double* columnX;
        const double* columnY;
        bool inside;
    };
    std::vector<SampleRow> rowParts;
    std::vector<double> columnLimits;
    // The codeword buffer of one sampling, allocated on first use; each sampling clears the
    // bytes of its size.
    std::unique_ptr<uint8_t[]> codewordBuffer;
    std::vector<uint8_t> sampledCodewords; // the buffer as sampled, while it is corrected
    int32_t minimumArm = 16;
    BarcodeResultList results;
    int32_t checkWords = 0;
    int32_t erasures = 0;
    int32_t correctedErrors = 0;
    int64_t deadline = 0;  // steady-clock nanoseconds after which no candidate starts
    int32_t timeBudget = 3; // seconds
    int32_t gapTolerance = 1;
    DataMatrixRegion region;
    std::vector<std::array<tagPOINT, 4>> decodedQuads;
    std::vector<BarcodeResult*> locatedOnly; // owned by results
    // Locations whose whole attempt ladder failed. Other edges of the same symbol often
    // locate it again exactly (same corners, pitches, size candidates and walk tolerance),
    // and then every attempt would repeat one already made; a location that differs in
    // anything runs its own ladder, so a false location hides nothing found later.
    struct FailedPlace {
        tagPOINT corners[4];
        double rowPitch;
        double columnPitch;
        int32_t gapTolerance;
        std::vector<TimingInfo> timingInfos;
    };
    std::vector<FailedPlace> failedPlaces;
    // The arm traces of the candidate in progress, one per trace pass, kept while
    // DecodeCandidate runs so that the second thickness variant does not repeat them.
    struct ArmTrace {
        bool used = false;
        tagPOINT p{0, 0};
        tagPOINT q{0, 0};
        int iteration = 0;
        int tolerance = 0;
        bool grown = false;
        tagPOINT grownP{0, 0};
        tagPOINT grownQ{0, 0};
        tagPOINT ends[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    };
    // What a finder trace gave: corners A, B, Dp, C, the arm lengths, the thickness and the
    // pass; locating goes on from these alone.
    struct TracedL {
        tagPOINT corners[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
        double lengthCD = 0.0;
        double lengthAC = 0.0;
        double thickness = 0.0;
        int32_t iteration = 0;
        int32_t tolerance = 0;
        bool operator==(const TracedL& other) const;
    };
    struct TracedLHash {
        size_t operator()(const TracedL& traced) const;
    };
    struct ArmTraces {
        bool active = false;
        std::array<ArmTrace, 2> entries;
    };
    // Traced Ls of this scan that failed to locate, for the bitmap they were traced on.
    std::unordered_set<TracedL, TracedLHash> unlocatedTraces;
    const Bitmap* unlocatedBitmap = nullptr;
    int32_t LocateFromTrace(const Bitmap* bitmap, const TracedL& traced, DataMatrixSymbol* symbol);
    mutable ArmTraces armTraces;
    bool IsFailedPlace(const FailedPlace& place) const;
    // Codewords (with their size) that failed correction or decoding in this run.
    FailedCodewordSet failedCodewords;
    bool IsFailedPlace(const DataMatrixSymbol& symbol) const;
};

// Writes corners, angle and check flag of a result from the decode result; only a decoded
// symbol passed its error correction, so a located-only result carries the flag 0.
void SetResultGeometry(BarcodeResult* result, const DataMatrixDecodeResult& decodeResult,
                       int32_t checksumVerified);
// The symbol's corners moved 3 pixels outwards along the diagonals.
void ExpandCorners(const DataMatrixSymbol& symbol, DataMatrixDecodeResult* out);

// The GF(256) tables of the correction (built on first use): alpha^i for 0 <= i < 511 and
// the logarithm of 0 <= v < 256; -1 outside those ranges.
int DataMatrixGFExp(int i);
// The indices of the codewords that the correction reads for block 0 of a size in the given
// order (0 plain, 1 the largest size's other placement of the check words), data first.
std::vector<int> DataMatrixFirstBlockCodewords(const DataMatrixSizeInfo& info, uint8_t order);
int DataMatrixGFLog(int v);
// The syndromes S_1 .. S_n of a block (first byte the highest power) into syndromes[0 ..
// n - 1], as the correction works them out for n check words; true when all are zero.
bool DataMatrixSyndromes(const uint8_t* block, int length, int checkWords, int* syndromes);
