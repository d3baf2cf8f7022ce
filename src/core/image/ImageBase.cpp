// Shared image layout, pixel walks and the loading paths that repack caller rows.
#include "core/image/ImageBase.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/util/StatusCodes.h"

// Keeps an image in one malloc'ed block and turns caller pixels, packed DIBs and other images into
// the row form that a subclass's LoadDib accepts. LoadPixels and LoadPackedDib check sizes and
// locate the top row, CopyFrom takes both from an existing image, and rows from all three pass
// through LoadStridedRows, which repacks them where needed and calls the virtual LoadDib. LoadDib
// hands its finished block to AdoptBlock, which derives depth, stride and the rows pointer from
// the stored header. The pixel readers rely on those derived fields, so they must be refreshed
// whenever the block is replaced.
ImageBase::ImageBase()
    : stride(0), bitsPerPixel(0), bytesPerPixel(0), rows(nullptr), block(nullptr), reserved(0)
{
}

ImageBase::ImageBase(const ImageBase& other)
    : stride(other.stride),
      bitsPerPixel(other.bitsPerPixel),
      bytesPerPixel(other.bytesPerPixel),
      rows(nullptr),
      block(nullptr),
      reserved(other.reserved)
{
    if (!other.block)
        return;
    const DibHeader header = other.Header();
    // The block does not record its own length, so the size is added up again from header, palette
    // and rows; a negative height counts as no rows.
    const size_t size = header.headerSize + DibPaletteSize(other.block) +
                        size_t(header.height > 0 ? header.height : 0) * size_t(other.stride);
    block = static_cast<uint8_t*>(std::malloc(size));
    if (!block)
        return; // the copy is empty; the factory reports it
    std::memcpy(block, other.block, size);
    // Carried over as an offset, because the source's pointer leads into the other image's block.
    rows = other.rows ? block + (other.rows - other.block) : nullptr;
}

ImageBase::~ImageBase() { std::free(block); }

void ImageBase::FreeBlock()
{
    std::free(block);
    block = nullptr;
    rows = nullptr;
}

// Takes ownership of newBlock, which must come from malloc or calloc since it is later released
// with free. Its header must already be written, because the layout is read from it at once.
void ImageBase::AdoptBlock(uint8_t* newBlock)
{
    std::free(block);
    block = newBlock;
    rows = nullptr;
    UpdateLayout();
}

void ImageBase::UpdateLayout()
{
    const DibHeader header = Header();
    bitsPerPixel = header.bitsPerPixel;
    stride = DibRowBytes(header.bitsPerPixel, header.width);
    // Rounds up to whole bytes: depth 1 gives (1 + 7) / 8 = 1 and depth 24 gives 3.
    bytesPerPixel = (bitsPerPixel + 7) / 8;
    // With 2 colours the rows start 40 + 8 = 48 bytes into the block, with 256 at 40 + 1024 =
    // 1064. The stored count must therefore equal the palette entries really present; a 0 meaning
    // "default" would place the rows on top of the palette.
    rows = block + kDibHeaderSize + 4 * size_t(header.coloursUsed);
}

int32_t ImageBase::Width() const { return block ? Header().width : 0; }

int32_t ImageBase::Height() const { return block ? Header().height : 0; }

RGBQUAD* ImageBase::Palette() const
{
    return block ? reinterpret_cast<RGBQUAD*>(block + kDibHeaderSize) : nullptr;
}

int32_t ImageBase::PixelAtChecked(int32_t x, int32_t y) const
{
    if (!HasPixels() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    return PixelAt(x, y);
}

int32_t ImageBase::PixelAtReal(double x, double y) const
{
    // Written as negated comparisons so that NaN is refused too. The upper limits keep the
    // truncation below in range: with width 10, x = 9.9 reads column 9.
    if (!HasPixels() || !(x >= 0) || !(y >= 0) || x >= Width() || y >= Height())
        return 0;
    return PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

int32_t ImageBase::ReadableCount(int32_t x, int32_t y, const uint8_t* out, int32_t n, bool alongRow) const
{
    if (n <= 0 || !out || !HasPixels())
        return 0;
    const int32_t width = Width(), height = Height();
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // In a row of width 10, a read of 5 pixels from x = 7 is cut to 3.
    return std::min(n, alongRow ? width - x : height - y);
}

int32_t ImageBase::ReadColumn(int32_t x, int32_t y, uint8_t* out, int32_t n) const
{
    const int32_t count = ReadableCount(x, y, out, n, false);
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(PixelAt(x, y + i));
    return count;
}

int32_t ImageBase::ReadLine(int32_t x, int32_t y, Direction direction, uint8_t* out, int32_t n) const
{
    if (!HasPixels() || !out || n <= 0)
        return 0;
    const int32_t width = Width(), height = Height();
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const int32_t dx = direction.dx, dy = direction.dy;
    if (dx == 0 && dy == 0)
        return 0;
    if (dy == 0 && dx > 0)
        return ReadRow(x, y, out, n);
    if (dx == 0 && dy > 0)
        return ReadColumn(x, y, out, n);
    const int32_t stepX = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int32_t stepY = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // Widened before negating, because the negative of INT32_MIN does not fit 32 bits.
    const int64_t absX = dx < 0 ? -int64_t(dx) : dx, absY = dy < 0 ? -int64_t(dy) : dy;
    // On a tie y becomes the major axis; minor then equals major, so each step moves both
    // coordinates and the line is a true diagonal.
    const bool majorIsX = absX > absY;
    const int64_t major = majorIsX ? absX : absY, minor = majorIsX ? absY : absX;
    int64_t error = 0;
    int32_t count = 0;
    while (count < n && x >= 0 && y >= 0 && x < width && y < height) {
        out[count++] = static_cast<uint8_t>(PixelAt(x, y));
        if (majorIsX)
            x += stepX;
        else
            y += stepY;
        // The minor coordinate moves once the accumulated error reaches half of major. For
        // direction (5, 2) the error runs 2, 4 (step y, leaving -1), 1, 3 (step y, leaving -2), 0,
        // so y advances twice in five x steps.
        error += minor;
        if (2 * error >= major) {
            if (majorIsX)
                y += stepY;
            else
                x += stepX;
            error -= major;
        }
    }
    return count;
}

// A null source, or one without a block, returns 0 and leaves this image as it was. A block
// without rows is passed on with null rows, which LoadDib answers with an error.
int32_t ImageBase::CopyFrom(const ImageBase* source)
{
    if (!source || !source->block)
        return 0;
    const DibHeader header = source->Header();
    const RGBQUAD* palette = header.coloursUsed != 0 ? source->Palette() : nullptr;
    if (!source->rows)
        return LoadDib(&header, palette, nullptr);
    // The source's rows are padded to its stride; LoadDib wants 8- and 24-bit rows packed.
    return LoadStridedRows(header, palette, source->rows, source->stride);
}

namespace {

// Bytes of one row of pixels at a depth, without padding.
int64_t PackedRowBytes(int32_t bitsPerPixel, int32_t width)
{
    return (int64_t(width) * bitsPerPixel + 7) / 8;
}

// The row size LoadDib expects; 0 for depths it does not binarise or copy.
int64_t LoadDibRowBytes(int32_t bitsPerPixel, int32_t width)
{
    switch (bitsPerPixel) {
    case 1: return DibRowBytesWide(1, width);
    case 8: return width;
    case 24: return 3 * int64_t(width);
    default: return 0;
    }
}

} // namespace

int32_t ImageBase::LoadStridedRows(const DibHeader& header, const RGBQUAD* palette,
                                   const uint8_t* topRow, int64_t rowStep)
{
    // Depth 1 wants rows padded to 4 bytes, depths 8 and 24 want them tight. A 24-bit image 5
    // pixels wide with a stride of 16 is therefore repacked to 15 bytes per row.
    const int64_t expected = LoadDibRowBytes(header.bitsPerPixel, header.width);
    if (expected == 0)
        return LoadDib(&header, palette, topRow); // unsupported depth: reported there
    const int64_t available = rowStep < 0 ? -rowStep : rowStep;
    const int64_t needed = PackedRowBytes(header.bitsPerPixel, header.width);
    if (available < needed)
        return ErrorInvalidArgument;
    // Rows already in LoadDib's layout are loaded in place, unless that layout pads them: the
    // caller's last row need not carry the padding, so such rows are repacked.
    if (rowStep == expected && needed == expected)
        return LoadDib(&header, palette, topRow);
    const int64_t height = header.height;
    std::vector<uint8_t> packed;
    try {
        // Zero-filled because fewer bytes than a full row may be copied: at depth 1, width 10 has
        // 2 bytes of pixels in a row of 4.
        packed.assign(static_cast<size_t>(height * expected), 0);
    } catch (const std::bad_alloc&) {
        FreeBlock();
        return ErrorOutOfMemory;
    }
    const size_t copyBytes = static_cast<size_t>(std::min(needed, expected));
    // A negative rowStep walks backwards through memory, so bottom-up rows come out top row first;
    // with a step of -16, row 2 is read 32 bytes before topRow.
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(packed.data() + y * expected, topRow + y * rowStep, copyBytes);
    return LoadDib(&header, palette, packed.data());
}

int32_t ImageBase::LoadPixels(int32_t height, int32_t width, int32_t stride, int32_t bitsPerPixel,
                              int32_t planes, const uint8_t* pixels, int32_t coloursUsed,
                              const RGBQUAD* palette)
{
    if (!pixels) {
        FreeBlock();
        return ErrorInvalidImage;
    }
    const int64_t rowStep = stride;
    const int64_t absStride = rowStep < 0 ? -rowStep : rowStep;
    // The positive width is established before the row sizes are computed from it. Two totals must
    // fit 32 bits: the caller's layout and the 1-bit block, whose padding can make it the larger
    // one, since a width of 1 takes 4 bytes per row there.
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || coloursUsed < 0 ||
        absStride < PackedRowBytes(bitsPerPixel, width) || int64_t(height) * absStride > INT32_MAX ||
        int64_t(height) * DibRowBytesWide(1, width) > INT32_MAX) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    DibHeader header{};
    header.headerSize = kDibHeaderSize;
    header.width = width;
    header.height = height;
    header.planes = static_cast<uint16_t>(planes);
    header.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    header.imageSize = static_cast<uint32_t>(int64_t(height) * absStride);
    header.coloursUsed = static_cast<uint32_t>(coloursUsed);
    header.importantColours = static_cast<uint32_t>(coloursUsed);
    // A negative stride still has the top row at pixels, the next one |stride| bytes lower.
    return LoadStridedRows(header, palette, pixels, rowStep);
}

int32_t ImageBase::LoadPackedDib(const uint8_t* packed)
{
    if (!packed) {
        FreeBlock();
        return ErrorInvalidImage;
    }
    // Read into a local header: the caller's buffer is never written.
    DibHeader header = DibReadHeader(packed);
    // Smaller core headers and compressed rows are not read.
    if (header.headerSize < uint32_t(kDibHeaderSize) || header.compression != 0) {
        FreeBlock();
        return ErrorImageUnreadable;
    }
    const int32_t depth = header.bitsPerPixel;
    // INT32_MIN is refused because a negative height is negated below and this one has no positive
    // 32-bit counterpart.
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN || header.coloursUsed > 256) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    const RGBQUAD* palette = nullptr;
    size_t paletteEntries = 0;
    if (depth >= 1 && depth <= 8) {
        palette = reinterpret_cast<const RGBQUAD*>(packed + header.headerSize);
        // A count of 0 stands for the full palette of the depth, so at depth 8 the rows begin 4 *
        // 256 = 1024 bytes after the header.
        paletteEntries = header.coloursUsed != 0 ? header.coloursUsed : size_t(1) << depth;
    }
    const int64_t dibStride = DibRowBytesWide(depth, header.width);
    const int64_t rowCount = header.height < 0 ? -int64_t(header.height) : header.height;
    if (rowCount * dibStride > INT32_MAX || rowCount * DibRowBytesWide(1, header.width) > INT32_MAX) {
        FreeBlock();
        return ErrorInvalidArgument;
    }
    const uint8_t* dibRows = packed + header.headerSize + 4 * paletteEntries;
    try {
        if (header.height < 0) { // top-down rows, loaded as they are
            header.height = -header.height;
            return LoadStridedRows(header, palette, dibRows, dibStride);
        }
        // Bottom-up storage puts the top row last: with 3 rows of 8 bytes it starts 16 bytes in,
        // and a step of -8 then leads back to the first stored row.
        const uint8_t* topRow = dibRows + (int64_t(header.height) - 1) * dibStride;
        return LoadStridedRows(header, palette, topRow, -dibStride);
    } catch (...) {
        FreeBlock();
        return ErrorInvalidImage;
    }
}
