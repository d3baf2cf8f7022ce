// Runs of packed 1-bit lines for the finder search: the run starts of a stretch of one row
// (core/util/LineRunStarts.h), and the columns of a rectangle turned into rows so that they
// are scanned the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/util/BitWords.h"
#include "core/util/LineRunStarts.h"

// The pixels left .. right of rows top .. bottom of a packed bitmap, column by column: column
// c (pixel x = left + c) is a row of BytesPerColumn() bytes in which bit k, most significant
// first, is pixel (x, top + k).
class TransposedColumns {
public:
    // rows points at row 0 of the bitmap; the rectangle must lie inside it.
    void Build(const uint8_t* rows, int stride, int left, int top, int right, int bottom);

    const uint8_t* Column(int c) const { return bits_.data() + static_cast<size_t>(c + shift_) * bytesPerColumn_; }
    int BytesPerColumn() const { return bytesPerColumn_; }

private:
    std::vector<uint8_t> bits_;
    int bytesPerColumn_ = 0;
    int shift_ = 0;  // left % 8: the built columns start at the byte holding pixel left
};
