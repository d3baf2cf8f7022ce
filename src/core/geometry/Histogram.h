// Integer histograms: ink profiles across lines and rectangles of a bitmap, plain counters,
// smoothing, rebinning, and peak finding by prominence or by absolute height.
#pragma once

#include <cstdint>
#include <memory>

#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/image/IntRect.h"

struct HistogramPeak {
    int32_t start;         // first bin of the peak's extent
    int32_t firstMaxIndex; // first bin holding the maximum
    int32_t maxIndex;      // bin of the maximum
    int32_t plateauEnd;    // last bin of the plateau at the maximum
    int32_t end;           // last bin of the peak's extent
    int32_t leftValley;
    int32_t peakValue;
    int32_t rightValley;
};

class Histogram {
public:
    Histogram() = default;
    Histogram(const Histogram&) = delete;
    Histogram& operator=(const Histogram&) = delete;
    virtual ~Histogram() = default;

    // Replaces the bins by n zeroed ones. 9001 for n < 1 and 9000 when the allocation fails,
    // both leaving no bins (and binCount 0, so a caller that reads the fields never indexes
    // a missing array).
    virtual int Create(int n);

    // Ink profile across the segment (x0, y0) - (x1, y1): one bin per major-axis step, each
    // the ink count of a walk of width pixels turned 90 degrees from the line.
    virtual int ProfileLine(const Bitmap* bitmap, int x0, int y0, int x1, int y1, int width);
    // The same walk for n bins from (x, y) along d.
    virtual int ProfileAlong(const Bitmap* bitmap, int x, int y, Direction d, int n, int width);
    // ProfileLine on units of 8 pixels: byte columns across, 8-row groups down.
    virtual int ProfileLineBytes(const Bitmap* bitmap, int x0, int y0, int x1, int y1, int width);

    virtual void AddRange(int from, int to, int value);
    virtual void Add(int i, int value);
    // Splits weight between the bins on either side of a fractional position.
    virtual void AddInterpolated(float x, int weight);
    virtual int Get(int i) const;
    virtual int GetSize() const;
    virtual int GetSum() const;
    virtual int GetMax() const;
    virtual void Invert();
    virtual int Convolve(int k, const int* kernel);
    virtual int Rebin(int factor);

    virtual int GetPeakCount() const;
    virtual HistogramPeak* GetPeak(int i);
    virtual int FindPeaks(int maxPeaks, int minRise);
    virtual int FindPeaksAbove(int maxPeaks, int minHeight);
    virtual void MergePeakWithNext(int i);
    virtual void RemovePeak(int i);
    virtual float PeakCentroid(const HistogramPeak* p) const;
    virtual int GetScale() const;

    // Row and column projections of a rectangle; binCount must be set by the caller.
    int CountRowInk(const Bitmap* bitmap, const IntRect* r, int reverse);
    int CountColumnInk(const Bitmap* bitmap, const IntRect* r, int reverse);
    int CountRowInkBytes(const Bitmap* bitmap, const IntRect* r, int reverse);
    int CountColumnInkBytes(const Bitmap* bitmap, const IntRect* r, int reverse);
    void ComputePeakExtent(HistogramPeak* p);

    int32_t binCount = 0;
    std::unique_ptr<int32_t[]> bins;
    int32_t scale = 1;
    int32_t peakCount = 0;
    std::unique_ptr<HistogramPeak[]> peaks;

private:
    // The prominences a limited peak finder ranks, kept from one full-array rise to the next.
    struct PeakRanking;
    int AllocatePeaks(int capacity, PeakRanking* ranking);
    int GrowPeaks();
    bool MakeRoomForPeak(int64_t rise, int* threshold, PeakRanking* ranking);
    void AppendPeak(int i, int value, int valley);
    void ErasePeak(int i);
    void WalkProfile(const Bitmap* bitmap, int x, int y, int sx, int sy, int major, int minor,
                     bool steep, int width);

    int32_t peakCapacity_ = 0; // peaks usable by the finders; the array holds one more
};

// Projection of the rows of a rectangle, one bin per row from the top down.
class VertHistogram : public Histogram {
public:
    ~VertHistogram() override = default;
    virtual int ProjectRect(const Bitmap* bitmap, const IntRect* r);
    virtual int ProjectRectBytes(const Bitmap* bitmap, const IntRect* r);
};

// Projection of the columns of a rectangle, one bin per column from left to right.
class HorzHistogram : public Histogram {
public:
    ~HorzHistogram() override = default;
    virtual int ProjectRect(const Bitmap* bitmap, const IntRect* r);
    virtual int ProjectRectBytes(const Bitmap* bitmap, const IntRect* r);
};
