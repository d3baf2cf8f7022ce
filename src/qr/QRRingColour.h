// The colour test every QR sampling uses: does a pixel have the colour of the finder
// patterns' outer rings? Locator polarities code the stored bit (colour 1 = 0 bit, colour 2 =
// 1 bit), whatever the bitmap's ink flag says. A pixel outside the bitmap is background, so
// lines that leave the image near a border keep their module positions.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"

class QRRingColour {
public:
    QRRingColour(const Bitmap* bitmap, int32_t polarity)
        : bitmap_(bitmap), ringBit_(polarity == 2 ? 1 : 0),
          outsideBit_((bitmap->flags & kBitmapInkIsZero) ? 1 : 0)
    {
    }

    bool At(int32_t x, int32_t y) const
    {
        if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(bitmap_->width) ||
            static_cast<uint32_t>(y) >= static_cast<uint32_t>(bitmap_->height))
            return outsideBit_ == ringBit_;
        const uint8_t byte = bitmap_->rows[static_cast<intptr_t>(y) * bitmap_->stride + (x >> 3)];
        return ((byte >> (7 - (x & 7))) & 1) == ringBit_;
    }

    // The colour a point outside the bitmap has.
    bool Outside() const { return outsideBit_ == ringBit_; }

private:
    const Bitmap* bitmap_;
    int ringBit_;
    int outsideBit_;
};
