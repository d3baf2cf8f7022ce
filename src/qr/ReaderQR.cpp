// QR Code reader entry and per-image driver: region and depth checks, the finder search on a
// despeckled private copy of the rows, the locator triples in increasing perimeter order,
// and one result per decoded (or located but unreadable) symbol.
#include "qr/ReaderQR.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "core/util/StatusCodes.h"
#include "qr/QRMatrix.h"
#include "qr/QRTriangles.h"

ReaderQR::ReaderQR() = default;

ReaderQR::~ReaderQR() = default;

int32_t ReaderQR::Read(const RecognizerOptions* options, Bitmap* bitmap, BarcodeResultList* resultsOut)
{
    if (options == nullptr || bitmap == nullptr || resultsOut == nullptr)
        return ErrorInvalidArgument;
    RecognizerOptions copy = *options;
    IntRect& region = copy.region;
    if (region.left == 0 && region.top == 0 && region.right == 0 && region.bottom == 0) {
        region.right = bitmap->width - 1;
        region.bottom = bitmap->height - 1;
    } else {
        if (region.top < 0)
            region.top = 0;
        if (region.bottom >= bitmap->height)
            region.bottom = bitmap->height - 1;
        if (region.left < 0)
            region.left = 0;
        if (region.right >= bitmap->width)
            region.right = bitmap->width - 1;
        if (region.top >= region.bottom || region.left >= region.right)
            return ErrorInvalidArgument;
    }
    results.Clear();
    if (bitmap->bitsPerPixel != 1 && bitmap->bitsPerPixel != 8)
        return ErrorInvalidArgument;
    DecodeImage(&copy, bitmap);
    resultsOut->splice(resultsOut->end(), results);
    return StatusOk;
}

namespace {

std::unique_ptr<BarcodeResult> MakeResult(const QRMatrix& m, bool decoded)
{
    auto r = std::make_unique<BarcodeResult>();
    if (decoded) {
        r->SetName("QR Code");
        r->SetType(0x2000000);
        r->SetData(m.text, m.textLength);
        r->SetConfidence(m.confidence);
    } else {
        r->SetName("");
        r->SetType(0);
        r->SetConfidence(30);
    }
    r->SetAngle(m.angle);
    r->SetCorners(m.corners[0], m.corners[1], m.corners[2], m.corners[3]);
    r->SetCheckCharacterCount(0);
    // Only a symbol whose error correction and data passed has been checked.
    r->SetChecksumVerified(decoded ? 1 : 0);
    if (decoded)
        r->SetModeTransitions(m.modeTransitions);
    return r;
}

} // namespace

int32_t ReaderQR::DecodeImage(RecognizerOptions* optionsCopy, Bitmap* bitmap)
{
    if (bitmap->rows == nullptr || bitmap->width < 24 || bitmap->height < 3 || bitmap->stride < 1)
        return ErrorInvalidImage;
    const size_t rowBytes = bitmap->bitsPerPixel == 8 ? static_cast<size_t>(bitmap->width)
                                                      : (static_cast<size_t>(bitmap->width) + 7) / 8;
    if (static_cast<size_t>(bitmap->stride) < rowBytes)
        return ErrorInvalidImage;  // rows shorter than the width: every scan would overrun
    const size_t size = static_cast<size_t>(bitmap->height) * static_cast<size_t>(bitmap->stride);

    // The finder search reads a despeckled copy through a record of its own, so an exception
    // from it leaves the caller's record pointing at the caller's rows.
    {
        std::vector<uint8_t> copy;
        try {
            copy.assign(bitmap->rows, bitmap->rows + size);
        } catch (const std::bad_alloc&) {
            return ErrorOutOfMemory;
        }
        Bitmap search = *bitmap;
        search.rows = copy.data();
        RemoveIsolatedPixels(&search);
        FindFinderPatterns(optionsCopy, &search);
    }

    const std::vector<QRPositionLocator>& found = locators.accepted;
    if (found.size() < 3)
        return StatusOk;
    try {
        auto matrix = std::make_unique<QRMatrix>();
        std::vector<tagPOINT> centres;
        centres.reserve(found.size());
        for (const QRPositionLocator& l : found)
            centres.push_back(l.centre);
        SortedTriangleList triangles(centres, [&found](int i, int j) { return MayShareSymbol(found[i], found[j]); });
        int32_t i = -1, j = -1, k = -1;
        while (triangles.NextTriangle(i, j, k)) {
            QRPositionLocator a = found[i], b = found[j], c = found[k];
            if (!CheckFinderTriple(a, b, c))
                continue;
            if (matrix->Decode(bitmap, a, b, c)) {
                results.push_back(MakeResult(*matrix, true).release());
                triangles.RemoveLastTriangle();
                continue;
            }
            int32_t version = -1;
            if (matrix->GetVersion(version))
                results.push_back(MakeResult(*matrix, false).release());
        }
    } catch (const std::exception&) {
        return ErrorInternal;
    }
    return StatusOk;
}

void ReaderQR::RemoveIsolatedPixels(Bitmap* bitmap)
{
    const int bytesPerRow = (bitmap->width + 7) / 8;
    const int height = bitmap->height;
    if (height <= 2 || bytesPerRow <= 2)
        return;
    const ptrdiff_t stride = bitmap->stride;
    // Clearing in place gives the same result as working on the original: a bit is cleared
    // only when all its neighbours are 0, so a cleared neighbour never kept a bit alive.
    // Eight bytes are taken at a time as one word, leftmost pixel highest, and the bytes left
    // over one by one; the first and last byte of a row are left as they are.
    const auto load = [](const uint8_t* bytes) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return __builtin_bswap64(word);
    };
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = bitmap->rows + y * stride;
        const uint8_t* above = row - stride;
        const uint8_t* below = row + stride;
        int x = 1;
        for (; x + 8 <= bytesPerRow - 1; x += 8) {
            const uint64_t cur = load(row + x);
            if (cur == 0)
                continue;
            const uint64_t left = (cur >> 1) | (static_cast<uint64_t>(row[x - 1] & 1) << 63);
            const uint64_t right = (cur << 1) | (row[x + 8] >> 7);
            const uint64_t kept = cur & (load(above + x) | load(below + x) | left | right);
            const uint64_t out = __builtin_bswap64(kept);
            std::memcpy(row + x, &out, sizeof out);
        }
        for (; x < bytesPerRow - 1; ++x) {
            const unsigned cur = row[x];
            if (cur == 0)
                continue;
            const unsigned left = ((cur >> 1) | (static_cast<unsigned>(row[x - 1]) << 7)) & 0xff;
            const unsigned right = ((cur << 1) | (static_cast<unsigned>(row[x + 1]) >> 7)) & 0xff;
            const unsigned isolated = cur & ~(above[x] | below[x] | left | right) & 0xff;
            row[x] = static_cast<uint8_t>(cur & ~isolated);
        }
    }
}
