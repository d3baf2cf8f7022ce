// Run-length form of the rows and columns of the trace core's working image. The bar-pattern
// search probes the same few raster rows (or columns) over and over: every first probe walks
// its raster line, and the second and parallel probes of each candidate walk the lines one,
// two, ... raster steps further. Each line is split into runs once, on first use, and the
// probes then step from run to run instead of from pixel to pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/image/Bitmap.h"
#include "core/image/IntRect.h"
#include "core/util/LineRunStarts.h"

class LineRuns {
public:
    // The runs of one line: run k covers the positions Ends()[k - 1] (0 for k = 0) up to
    // Ends()[k] - 1 along the line and holds the bit value firstBit ^ (k & 1); the last end
    // is the line's length.
    struct Line {
        bool built = false;
        bool firstBit = false;
        RunStartList starts;            // the start of every run, then the line's length
        std::vector<LineRunWord> words; // the run starts a word at a time, for RunAt

        const int32_t* Ends() const { return starts.data() + 1; }
        size_t RunCount() const { return starts.size() - 1; }
        // The run holding position, which must lie on the line.
        size_t RunAt(int32_t position) const { return static_cast<size_t>(LineRunAt(words.data(), 0, position)); }
        bool BitOfRun(size_t run) const { return firstBit != ((run & 1) != 0); }
        int32_t Length() const { return starts.empty() ? 0 : starts.back(); }
    };

    // Serves the lines of image until Detach; any lines built before are dropped.
    void Attach(const Bitmap* image);
    void Detach();
    // The image the runs are taken from, or null.
    const Bitmap* Image() const { return image; }
    // The row (direction 0) or column (direction 1) through (x, y) of bitmap when that is
    // the image attached; null for the diagonals, for a point off the image, or another image.
    const Line* RunsThrough(const Bitmap* bitmap, int32_t direction, int32_t x, int32_t y)
    {
        if (!image || bitmap != image || (direction != 0 && direction != 1) || x < 0 || y < 0 ||
            x >= image->width || y >= image->height)
            return nullptr;
        const Line* line = direction == 0 ? rowLines[static_cast<size_t>(y)] : columnLines[static_cast<size_t>(x)];
        return line->built ? line : Build(direction, x, y);
    }
    // The pixels inside rect (inclusive bounds, widened to the whole bytes BitmapEraseRect
    // fills) changed: the lines through them are taken again on their next use.
    void Invalidate(const IntRect& rect);

private:
    // Splits the row (direction 0) or column through (x, y) into runs, in the line already
    // kept for it or a new one.
    const Line* Build(int32_t direction, int32_t x, int32_t y);

    const Bitmap* image = nullptr;
    std::vector<uint8_t> column_; // a column's pixels packed as a row
    // The lines taken so far, and those of the rows and columns (notTaken, never built, for
    // none yet): a search takes few of the image's lines, which are made and dropped as they
    // are taken rather than all at Attach and Detach.
    std::deque<Line> lines;
    Line notTaken;
    std::vector<Line*> rowLines;
    std::vector<Line*> columnLines;
};
