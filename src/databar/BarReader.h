// The GS1 DataBar reader: reads omnidirectional, Limited and Expanded symbols from the
// 1-bit bitmap with its own ReadOptions and hands out BarCode objects the caller owns.
// Lines are scanned in stripes into run-length profiles, the decoders chain their pattern
// hits into edges, edges are split, fitted and paired, and results are filtered.
// Bad options are reported by throwing a message text as a std::string.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"
#include "databar/BarCode.h"
#include "databar/Edge.h"
#include "databar/ImageMask.h"
#include "databar/Intensity.h"
#include "databar/Rainbow.h"
#include "databar/ReadOptions.h"

namespace veltro {

class CodeAbstract;

class BarReader {
public:
    // The bitmap must outlive the reader.
    explicit BarReader(const Bitmap* bitmap);
    ~BarReader();
    BarReader(const BarReader&) = delete;
    BarReader& operator=(const BarReader&) = delete;

    // One complete read; the caller deletes every returned result.
    std::vector<BarCode*> Read(const ReadOptions& options);

    // Profile of one row (codes 90, 270; the row is lineY) or column (180, 360; the column
    // is lineX), starting with a light run; runs needs line length + 2 ints, samples line
    // length ints. Answers the run count; runs[count] is 0. Where the profile is read from
    // the bitmap's bits as it stands, the reading finds each run's end on its way: then, when
    // `ends` (line length + 2 ints, apart from runs) and `endsWritten` are given, ends[k]
    // receives the pixels of runs[0..k) for k = 0..count and *endsWritten is set; else
    // *endsWritten is cleared.
    int ReadLine(int lineX, int lineY, int* runs, int threshold, int code, int* samples, Rainbow* stripeHistogram,
                 int* ends = nullptr, bool* endsWritten = nullptr);
    // Closes one-pixel light gaps inside bars; out needs count + 1 ints.
    static int MergeSinglePixelRuns(const int* runs, int count, int* out);
    // Profile along the segment, end point included, starting with a dark run. At most
    // capacity - 1 runs are written (runs[count] is 0); a longer profile is cut short.
    int ReadSegmentProfile(int x0, int y0, int x1, int y1, int* runs, int capacity, int t0, int t1) const;
    bool IsIsolatedPixel(int x, int y, int threshold) const;
    // Splits an edge where the scan lines between two hits are clearly lighter than the
    // pattern; empty when it is not split. The caller owns the pieces.
    std::vector<Edge*> SplitEdge(Edge* edge) const;
    int DarkPercentage(const Edge* edge, int x, int y, int length, bool horizontal) const;
    // Moves the ends of the edge's segment outward to where the pattern really ends.
    void RefineEdgeEnds(Edge* edge, int* runBuffer, int bufferLength) const;
    // Keeps results with edges, rectangle and outline, and of overlapping results the
    // better read ones; deletes the others.
    static std::vector<BarCode*> FilterResults(std::vector<BarCode*> results);

    const BarImageable* GetSource() const { return source; }
    const Rainbow& GetHistogram() const { return *histogram; }
    void SetMask(std::unique_ptr<ImageMask> newMask) { mask = std::move(newMask); }

    // Line geometry of a direction code: number of lines, line length, start position on
    // each line and whether the lines are rows.
    struct DirectionGeometry {
        int span;
        int lineLength;
        int start;
        bool rows;
    };
    DirectionGeometry GeometryOf(int code) const;
    // First line and end line (exclusive) of stripe i of n over span lines.
    static void StripeBounds(int span, int n, int i, int* first, int* end);
    // Step to the next line after a line whose narrowest recorded pattern was minWidth.
    struct StepState {
        int step;
        int countdown;
    };
    static int AdvanceStep(int minWidth, int interval, StepState* state);

    int ScanDirection(const std::vector<CodeAbstract*>& decoders, int* runBuffer, int bufferLength, int threshold,
                      int code, int interval, int stripeCount);
    void AssembleEdges(CodeAbstract* decoder, int orientation, int angle, int threshold);
    void FinishEdge(CodeAbstract* decoder, int orientation, Edge* edge);
    void PairEdges(CodeAbstract* decoder, int pass, int* runBuffer, int bufferLength);

private:
    class Thread1D;
    class ParseEdgeEdgeTask;

    std::vector<BarCode*> ReadPass(const std::vector<CodeAbstract*>& decoders, const ReadOptions& options, int pass,
                                   int stripeCount);
    void RescanThresholds(const std::vector<CodeAbstract*>& decoders, int* runBuffer, int bufferLength, int code,
                          int interval, int stripeCount);
    void ReleaseDecoders(std::vector<CodeAbstract*>& decoders);
    void ReleaseResources();
    void DecodeEdges(CodeAbstract* decoder, int pass);
    int Intensity(int x, int y) const { return source->GetIntensity(x, y); }

    const std::string noSymbology = "No symbology specified.";
    const std::string noDirection = "No read direction specified.";
    const std::string badInterval = "ReadOptions.scanInterval out of allowed range (>=1).";
    int width;
    int height;
    std::unique_ptr<Rainbow> histogram;
    std::unique_ptr<ImageMask> mask;
    uint8_t mergeRuns = 0;
    std::string filterText;
    const BarImageable* source = nullptr;
    std::unique_ptr<IntenseDefault> firstSource;
    std::unique_ptr<IntenseDefault> secondSource;
    std::unique_ptr<IntenseInverse> inverse;
    int forcedDirection = -1;
};

}  // namespace veltro
