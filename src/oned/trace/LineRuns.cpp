// Run-length form of the working image's rows and columns for the bar-pattern search.
#include "oned/trace/LineRuns.h"

#include <algorithm>

void LineRuns::Attach(const Bitmap* bitmap)
{
    image = bitmap;
    rows.assign(static_cast<size_t>(std::max(bitmap->height, 0)), Line{});
    columns.assign(static_cast<size_t>(std::max(bitmap->width, 0)), Line{});
}

void LineRuns::Detach()
{
    image = nullptr;
    rows.clear();
    columns.clear();
}

const LineRuns::Line* LineRuns::RunsThrough(const Bitmap* bitmap, int32_t direction, int32_t x, int32_t y)
{
    if (!image || bitmap != image || (direction != 0 && direction != 1) || x < 0 || y < 0 ||
        x >= image->width || y >= image->height)
        return nullptr;
    Line& line = direction == 0 ? rows[static_cast<size_t>(y)] : columns[static_cast<size_t>(x)];
    if (line.built)
        return &line;
    const int32_t length = direction == 0 ? image->width : image->height;
    const uint8_t* base = direction == 0 ? image->rows + static_cast<intptr_t>(y) * image->stride
                                         : image->rows + (x >> 3);
    // Every position is written as a candidate end; only the colour changes advance the
    // count, so the walk has no branch that depends on the pixels.
    line.ends.resize(static_cast<size_t>(length) + 1);
    line.runOf.resize(static_cast<size_t>(length));
    int32_t* ends = line.ends.data();
    int32_t* runOf = line.runOf.data();
    size_t count = 0;
    bool first;
    if (direction == 0) {
        first = (base[0] & 0x80) != 0;
        bool previous = first;
        for (int32_t position = 0; position < length;) {
            const uint8_t byte = base[position >> 3];
            // A whole byte of the last pixel's value changes nothing but the run table.
            if ((position & 7) == 0 && position + 8 <= length && byte == (previous ? 0xFF : 0x00)) {
                std::fill(runOf + position, runOf + position + 8, static_cast<int32_t>(count));
                position += 8;
                continue;
            }
            const bool bit = ((byte >> (7 - (position & 7))) & 1) != 0;
            ends[count] = position;
            count += bit != previous ? 1 : 0;
            runOf[position] = static_cast<int32_t>(count);
            previous = bit;
            ++position;
        }
    } else {
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        const intptr_t stride = image->stride;
        first = (base[0] & mask) != 0;
        bool previous = first;
        for (int32_t position = 0; position < length; ++position) {
            const bool bit = (base[position * stride] & mask) != 0;
            ends[count] = position;
            count += bit != previous ? 1 : 0;
            runOf[position] = static_cast<int32_t>(count);
            previous = bit;
        }
    }
    ends[count++] = length;
    line.ends.resize(count);
    line.firstBit = first;
    line.built = true;
    return &line;
}

void LineRuns::Invalidate(const IntRect& rect)
{
    if (!image)
        return;
    const int64_t firstColumn = std::max<int64_t>(rect.left, 0) / 8 * 8;
    const int64_t endColumn = std::min<int64_t>(int64_t(rect.right) / 8 * 8 + 8, int64_t(columns.size()));
    const int64_t firstRow = std::max<int64_t>(rect.top, 0);
    const int64_t endRow = std::min<int64_t>(int64_t(rect.bottom) + 1, int64_t(rows.size()));
    for (int64_t y = firstRow; y < endRow; ++y)
        rows[static_cast<size_t>(y)].built = false;
    for (int64_t x = firstColumn; x < endColumn; ++x)
        columns[static_cast<size_t>(x)].built = false;
}
