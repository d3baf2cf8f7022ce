// The image class family: an image owns one malloc'ed DIB block (header, palette, rows top
// row first). ImageBase holds the layout and the loading paths shared by the depths.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"
#include "core/image/Dib.h"

class ImageBase {
public:
    ImageBase();
    ImageBase(const ImageBase& other);
    ImageBase& operator=(const ImageBase&) = delete;
    // Images are deleted through ImageBase pointers.
    virtual ~ImageBase();

    // Pixel value without bounds check.
    virtual int32_t PixelAt(int32_t x, int32_t y) const = 0;
    virtual int32_t ReservedQuery() const { return 0; }
    // PixelAt, or 0 outside the image or without block or rows.
    virtual int32_t PixelAtChecked(int32_t x, int32_t y) const;
    // The pixel holding the real-valued point; 0 outside the image or without rows.
    virtual int32_t PixelAtReal(double x, double y) const;
    // Up to n pixel values of row y from x (or of column x from y); returns the count written.
    virtual int32_t ReadRow(int32_t x, int32_t y, uint8_t* out, int32_t n) const = 0;
    // Column reads step one stride per pixel whatever the depth, so one PixelAt loop serves all.
    virtual int32_t ReadColumn(int32_t x, int32_t y, uint8_t* out, int32_t n) const;
    // Up to n pixel values along a Bresenham line from (x, y), stopping at the image edge.
    virtual int32_t ReadLine(int32_t x, int32_t y, Direction direction, uint8_t* out, int32_t n) const;
    // Complements the pixels; 1, or 0 without block or rows.
    virtual int32_t Invert() = 0;
    virtual int32_t CopyFrom(const ImageBase* source);
    // A header, its palette and bottom-up rows (top-down for a negative height) in one buffer.
    virtual int32_t LoadPackedDib(const uint8_t* packed);
    // Loads a source: depth-1 rows are DibRowBytes(1, width) bytes each, depth-8 and depth-24
    // rows are packed (width and 3 * width bytes), top row first.
    virtual int32_t LoadDib(const DibHeader* header, const RGBQUAD* palette, const uint8_t* rows) = 0;
    // Loads caller pixels of any row stride (negative: rows run downwards in memory from the
    // top row at pixels). A stride shorter than one row of pixels is rejected with 9001.
    virtual int32_t LoadPixels(int32_t height, int32_t width, int32_t stride, int32_t bitsPerPixel,
                               int32_t planes, const uint8_t* pixels, int32_t coloursUsed,
                               const RGBQUAD* palette);

    void FreeBlock();
    // Derives depth, stride and rows from the stored header.
    void UpdateLayout();

    bool HasPixels() const { return block != nullptr && rows != nullptr; }
    DibHeader Header() const { return DibReadHeader(block); } // requires a block
    int32_t Width() const;
    int32_t Height() const;
    RGBQUAD* Palette() const;

    int32_t stride;
    int32_t bitsPerPixel;
    int32_t bytesPerPixel;
    uint8_t* rows;
    uint8_t* block;
    int32_t reserved;

protected:
    // Repacks rows lying rowStep bytes apart (top row at topRow) into the row layout LoadDib
    // expects, then loads them; header.height is the positive row count.
    int32_t LoadStridedRows(const DibHeader& header, const RGBQUAD* palette, const uint8_t* topRow,
                            int64_t rowStep);
    // The number of pixels a row (or column) read from (x, y) may write: at most n, up to the
    // image edge; 0 without pixels, output or a start inside the image.
    int32_t ReadableCount(int32_t x, int32_t y, const uint8_t* out, int32_t n, bool alongRow) const;
    // Replaces the block (the old one is freed only now, after the source was read).
    void AdoptBlock(uint8_t* newBlock);
};
