// Grey-level sources of the GS1 DataBar reader: the reader never reads the Bitmap
// directly but asks a source for values 0 (black) .. 255 (white). Points outside the
// image are always white.
#pragma once

#include <cstdint>
#include <vector>

#include "core/image/Bitmap.h"

namespace veltro {

class BarImageable {
public:
    virtual ~BarImageable() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetIntensity(int x, int y) const = 0;
    virtual int GetIntensityWithThreshold(int x, int y, int threshold) const = 0;
    // values must hold GetHeight() ints.
    virtual void GetColumn(int x, int* values) const = 0;
    // values must hold GetWidth() ints.
    virtual void GetRow(int y, int* values) const = 0;
    // Sum of GetIntensityWithThreshold over length points from (x, y), along the row when
    // horizontal, else down the column.
    virtual long long SumWithThreshold(int x, int y, int length, bool horizontal, int threshold) const;
};

class IntenseAbstract : public BarImageable {
public:
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void GetColumn(int x, int* values) const override;
    void GetRow(int y, int* values) const override;

protected:
    IntenseAbstract(int w, int h, const void* source) : width(w), height(h), image(source) {}

    int width;
    int height;
    const void* image;
};

// The 1-bit bitmap as grey: ink 0, paper 255.
class IntenseDefault : public IntenseAbstract {
public:
    explicit IntenseDefault(const Bitmap& source);
    int GetIntensity(int x, int y) const override;
    int GetIntensityWithThreshold(int x, int y, int threshold) const override;
    // The bitmap read directly rather than through a call per pixel.
    void GetColumn(int x, int* values) const override;
    void GetRow(int y, int* values) const override;
    long long SumWithThreshold(int x, int y, int length, bool horizontal, int threshold) const override;
    // Run lengths of row `index` (horizontal) or column `index` read forward from the bits,
    // as a profile at any threshold of 1..255 is made: paper (light) first, runs[0] 0 when
    // the line starts with ink, runs[count] = 0; answers the run count. The line must lie
    // inside the bitmap; runs needs line length + 2 ints. *ink receives its ink pixels.
    // When `ends` (line length + 2 ints, apart from runs) is given, ends[k] receives the
    // pixels of runs[0..k) for k = 0..count, which the reading finds on its way.
    int ForwardRuns(int index, bool horizontal, int* runs, int64_t* ink, int* ends = nullptr) const;

private:
    // The bitmap turned on its side, ink as 1 bits: column x is the bit row at
    // x * columnStride, so columns are read 64 pixels at a time as rows are. Built by the
    // first column read; the bitmap does not change while a reader holds this source.
    void BuildColumns() const;

    const Bitmap* bitmap;
    mutable std::vector<uint8_t> columns;
    mutable int columnStride = 0;
};

// 255 - the wrapped source's value inside the image; outside stays white.
class IntenseInverse : public BarImageable {
public:
    explicit IntenseInverse(const BarImageable* wrapped);
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetIntensity(int x, int y) const override;
    int GetIntensityWithThreshold(int x, int y, int threshold) const override;
    void GetColumn(int x, int* values) const override;
    void GetRow(int y, int* values) const override;

private:
    bool Outside(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= height; }

    const BarImageable* source;
    int width;
    int height;
};

}  // namespace veltro
