// Recognition entries over an image object and over a platform bitmap handle: each builds
// the Bitmap view of the request's pixels and runs the reader dispatch.
#include <algorithm>
#include <memory>
#include <new>

#include "core/image/Image.h"
#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"

namespace {

// Turns an image object or a platform bitmap handle into a Bitmap descriptor, runs the readers on
// it and reports a capped result count. The two paths differ in ownership: an image lends its rows
// to the descriptor, while a handle's bits are copied into a buffer that must be freed after the
// run. Both fold polarity and inversion into a single flag bit.
constexpr int32_t kInkIsZeroBits = 2;       // Bitmap flags bit: ink stored as 0 bits
constexpr int32_t kPlatformBitmapKind = 7;  // QueryObjectKind of a bitmap object
constexpr int32_t kBitmapRecordBytes = 24;  // the platform's bitmap header record

}  // namespace

// Both argument checks come before the clear, so a refused call leaves the earlier results in
// place. If the readers fail, the count stays 0 although the list may already hold entries.
int32_t BarcodeRecognizer::Recognize(ImageBase* image, int32_t inverted, int32_t* count) {
    if (image == nullptr || dynamic_cast<ImageBitonal*>(image) == nullptr) {
        return ErrorInvalidImage;
    }
    if (count == nullptr) {
        return ErrorInvalidArgument;
    }
    *count = 0;
    results.Clear();
    Bitmap bitmap{};
    DescribeImage(image, inverted, &bitmap);
    const int32_t status = RunReaders(&bitmap);
    if (status != StatusOk) {
        return status;
    }
    *count = ReportedCount();
    return StatusOk;
}

// Five entries with maxResults 3 give 3; with maxResults -1 the minimum is -1 and is raised to 0.
int32_t BarcodeRecognizer::ReportedCount() const {
    // A negative maxResults lets only the first reader run; it never makes a negative count.
    const int64_t entries = static_cast<int64_t>(results.size());
    return static_cast<int32_t>(
        std::max<int64_t>(0, std::min<int64_t>(entries, options.maxResults)));
}

int32_t BarcodeRecognizer::DescribeImage(ImageBase* image, int32_t inverted, Bitmap* out) const {
    if (image == nullptr) {
        return ErrorInvalidImage;
    }
    if (out == nullptr) {
        return ErrorInvalidArgument;
    }
    // Exclusive or: polarity 2 and inversion each flip the meaning. Polarity 1 with inverted 0
    // sets the bit, adding inversion clears it, and polarity 2 with inversion sets it again.
    const bool inkIsZero = (options.polarity != 2) != (inverted != 0);
    *out = Bitmap{};
    out->flags = inkIsZero ? kInkIsZeroBits : 0;
    out->width = image->Width();
    out->height = image->Height();
    out->stride = image->stride;
    out->planes = 1;
    out->bitsPerPixel = static_cast<uint16_t>(image->bitsPerPixel);
    // Borrowed from the image, which must outlive the descriptor; never pass this one to
    // FreeDescriptorBits.
    out->rows = image->rows;
    return StatusOk;
}

// On success the caller owns the rows in out; on failure out is not written.
int32_t BarcodeRecognizer::DescribeBitmapHandle(PlatformHandle handle, int32_t inverted,
                                                Bitmap* out) const {
    if (handle == nullptr || out == nullptr) {
        return ErrorInvalidArgument;
    }
    // A handle of another kind is taken as a pointer to a packed DIB and converted first.
    if (QueryObjectKind(handle) != kPlatformBitmapKind) {
        handle = BitmapFromPackedDib(static_cast<const uint8_t*>(handle));
        if (handle == nullptr) {
            return ErrorInvalidImage;
        }
    }
    Bitmap header{};
    if (QueryBitmapHeader(handle, kBitmapRecordBytes, &header) < kBitmapRecordBytes) {
        return ErrorImageUnreadable;
    }
    if (header.planes != 1 || header.bitsPerPixel != 1) {
        return ErrorInvalidImage;
    }
    const int32_t size = BitmapBitsSize(&header);
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!bits) {
        return ErrorOutOfMemory;
    }
    if (QueryBitmapBits(handle, size, bits.get()) < size) {
        return ErrorImageUnreadable;
    }
    // Two separate toggles on the flags from the header: when both apply they cancel out.
    if (inverted != 0) {
        header.flags ^= kInkIsZeroBits;
    }
    if (options.polarity != 2) {
        header.flags ^= kInkIsZeroBits;
    }
    // Ownership moves only after the last failing return; until then the unique_ptr frees the
    // buffer.
    header.rows = bits.release();
    *out = header;
    return StatusOk;
}

void BarcodeRecognizer::FreeDescriptorBits(Bitmap* bitmap) {
    if (bitmap == nullptr) {
        return;
    }
    delete[] bitmap->rows;
    // Makes a second call harmless, since deleting null does nothing.
    bitmap->rows = nullptr;
}

int32_t BarcodeRecognizer::RecognizeBitmapHandle(PlatformHandle handle, int32_t inverted,
                                                 int32_t* count) {
    if (count == nullptr) {
        return ErrorInvalidArgument;
    }
    *count = 0;
    // Cleared before the handle is examined, so even a bad handle empties the earlier results.
    results.Clear();
    Bitmap bitmap{};
    int32_t status = DescribeBitmapHandle(handle, inverted, &bitmap);
    if (status != StatusOk) {
        return status;
    }
    status = RunReaders(&bitmap);
    // Freed before the status is tested, so a failed run releases the buffer too.
    FreeDescriptorBits(&bitmap);
    if (status != StatusOk) {
        return status;
    }
    *count = ReportedCount();
    return StatusOk;
}
