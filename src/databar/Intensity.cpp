// Grey-level sources over the 1-bit bitmap and their inverted view.
#include "databar/Intensity.h"

namespace veltro {

void IntenseAbstract::GetColumn(int x, int* values) const {
    for (int i = 0; i < GetHeight(); ++i) values[i] = GetIntensity(x, i);
}

void IntenseAbstract::GetRow(int y, int* values) const {
    for (int i = 0; i < GetWidth(); ++i) values[i] = GetIntensity(i, y);
}

IntenseDefault::IntenseDefault(const Bitmap& source)
    : IntenseAbstract(BitmapWidth(&source), BitmapHeight(&source), &source), bitmap(&source) {}

int IntenseDefault::GetIntensity(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 255;
    return BitmapInkAt(bitmap, x, y) ? 0 : 255;
}

int IntenseDefault::GetIntensityWithThreshold(int x, int y, int /*threshold*/) const { return GetIntensity(x, y); }

IntenseInverse::IntenseInverse(const BarImageable* wrapped)
    : source(wrapped), width(wrapped->GetWidth()), height(wrapped->GetHeight()) {}

int IntenseInverse::GetIntensity(int x, int y) const {
    return Outside(x, y) ? 255 : 255 - source->GetIntensity(x, y);
}

int IntenseInverse::GetIntensityWithThreshold(int x, int y, int threshold) const {
    return Outside(x, y) ? 255 : 255 - source->GetIntensityWithThreshold(x, y, threshold);
}

void IntenseInverse::GetColumn(int x, int* values) const {
    source->GetColumn(x, values);
    for (int i = 0; i < height; ++i) values[i] = 255 - values[i];
}

void IntenseInverse::GetRow(int y, int* values) const {
    source->GetRow(y, values);
    for (int i = 0; i < width; ++i) values[i] = 255 - values[i];
}

}  // namespace veltro
