// Run-length form of the working image's rows and columns for the bar-pattern search.
#include "oned/trace/LineRuns.h"

#include <algorithm>

void LineRuns::Attach(const Bitmap* bitmap)
{
    image = bitmap;
    lines.clear();
    rowLines.assign(static_cast<size_t>(std::max(bitmap->height, 0)), &notTaken);
    columnLines.assign(static_cast<size_t>(std::max(bitmap->width, 0)), &notTaken);
}

void LineRuns::Detach()
{
    image = nullptr;
    lines.clear();
    rowLines.clear();
    columnLines.clear();
}

const LineRuns::Line* LineRuns::Build(int32_t direction, int32_t x, int32_t y)
{
    Line*& kept = direction == 0 ? rowLines[static_cast<size_t>(y)] : columnLines[static_cast<size_t>(x)];
    if (kept == &notTaken)
        kept = &lines.emplace_back();
    Line& line = *kept;
    const int32_t length = direction == 0 ? image->width : image->height;
    const uint8_t* bits = nullptr;
    if (direction == 0) {
        bits = image->rows + static_cast<intptr_t>(y) * image->stride;
    } else {
        // The column's pixels packed like a row, so that its runs are found a word at a time.
        column_.resize(static_cast<size_t>(length + 7) / 8);
        const uint8_t* pixel = image->rows + (x >> 3);
        const int shift = 7 - (x & 7);
        const intptr_t stride = image->stride;
        int32_t position = 0;
        // Eight rows at a time: their bytes side by side in a word, row k in byte k, the
        // column's bit of each moved to the byte's lowest bit, and the eight bits gathered
        // into the top byte by one product, row k at bit 63 - k (each bit of the product
        // comes from one pair of factor bits, so no sum carries).
        for (; position + 8 <= length; position += 8) {
            uint64_t rows8 = 0;
            for (int32_t k = 0; k < 8; ++k)
                rows8 |= static_cast<uint64_t>(pixel[k * stride]) << (8 * k);
            const uint64_t columnBits = (rows8 >> shift) & 0x0101010101010101ull;
            column_[static_cast<size_t>(position >> 3)] =
                static_cast<uint8_t>((columnBits * 0x8040201008040201ull) >> 56);
            pixel += 8 * stride;
        }
        if (position < length) {
            const int32_t count = length - position;
            uint32_t byte = 0;
            for (int32_t k = 0; k < 8; ++k) {
                byte <<= 1;
                if (k < count)
                    byte |= (pixel[k * stride] >> shift) & 1u;
            }
            column_[static_cast<size_t>(position >> 3)] = static_cast<uint8_t>(byte);
        }
        bits = column_.data();
    }
    line.starts.clear();
    line.words.clear();
    // Room for every start and the length, and for the scan's words, one per 64 pixels, so
    // that neither list grows step by step.
    line.starts.reserve(static_cast<size_t>(length) + 1);
    line.words.reserve(static_cast<size_t>((length - 1) >> 6) + 1);
    line.firstBit = AppendLineRunStarts(bits, 0, length - 1, &line.starts, &line.words) != 0;
    line.starts.push_back(length);
    line.built = true;
    return &line;
}

void LineRuns::Invalidate(const IntRect& rect)
{
    if (!image)
        return;
    const int64_t firstColumn = std::max<int64_t>(rect.left, 0) / 8 * 8;
    const int64_t endColumn = std::min<int64_t>(int64_t(rect.right) / 8 * 8 + 8, int64_t(columnLines.size()));
    const int64_t firstRow = std::max<int64_t>(rect.top, 0);
    const int64_t endRow = std::min<int64_t>(int64_t(rect.bottom) + 1, int64_t(rowLines.size()));
    for (int64_t y = firstRow; y < endRow; ++y)
        rowLines[static_cast<size_t>(y)]->built = false;
    for (int64_t x = firstColumn; x < endColumn; ++x)
        columnLines[static_cast<size_t>(x)]->built = false;
}
