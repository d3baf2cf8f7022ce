// The engine object of one recognition request: its options, its results, and the
// dispatch that runs the readers over the request's image.
#pragma once

#include <cstdint>

#include "core/image/Bitmap.h"
#include "core/image/IntRect.h"
#include "core/util/PlatformSubstitutes.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"

class ImageBase;

class BarcodeRecognizer {
public:
    BarcodeRecognizer();

    // Results of the last recognition.
    int32_t GetRecognizedCount() const;
    BarcodeResult* GetResult(int32_t index) const;  // null past the end of the list
    void SetReserved(int32_t first, int32_t second);

    // Option getters write the value and return 0, or 9001 for a null pointer.
    int32_t GetRegion(IntRect* out) const;
    int32_t GetSymbologies(int32_t* out) const;
    int32_t GetPolarity(int32_t* out) const;
    int32_t GetMaxResults(int32_t* out) const;
    int32_t GetMinimumSize(int32_t* out) const;
    int32_t GetDirection(int32_t* out) const;
    int32_t GetKeepUnrecognized(int32_t* out) const;
    int32_t GetAppendCheckCharacters(int32_t* out) const;
    int32_t GetKeepCodabarStartStop(int32_t* out) const;
    int32_t GetAustraliaPostCustomerInfo(int32_t* out) const;
    int32_t GetReservedFlag(int32_t* out) const;
    int32_t GetScanStep(int32_t* out) const;

    // Setters store the value (flags as 0 or 1) and return 0; only the scan step is
    // checked (9002 outside 1..10, the old value kept).
    int32_t SetRegion(IntRect region);
    int32_t SetSymbologies(int32_t value);
    int32_t SetPolarity(int32_t value);
    int32_t SetMaxResults(int32_t value);
    int32_t SetMinimumSize(int32_t value);
    int32_t SetDirection(int32_t value);
    int32_t SetKeepUnrecognized(int32_t value);
    int32_t SetAppendCheckCharacters(int32_t value);
    int32_t SetKeepCodabarStartStop(int32_t value);
    int32_t SetAustraliaPostCustomerInfo(int32_t value);
    int32_t SetReservedFlag(int32_t value);
    int32_t SetScanStep(int32_t value);

    // Reads an ImageBitonal: clears the results, describes the image as a Bitmap and runs
    // the readers; *count = the entries left, at most maxResults.
    int32_t Recognize(ImageBase* image, int32_t inverted, int32_t* count);
    // Region check, default mask, the readers in their fixed order, then filters and
    // ranking (only when every reader succeeded).
    int32_t RunReaders(const Bitmap* bitmap);

    // Entries for platform bitmap objects; the platform reports no bitmap data here.
    int32_t RecognizeBitmapHandle(PlatformHandle handle, int32_t inverted, int32_t* count);
    int32_t DescribeImage(ImageBase* image, int32_t inverted, Bitmap* out) const;
    int32_t DescribeBitmapHandle(PlatformHandle handle, int32_t inverted, Bitmap* out) const;
    static void FreeDescriptorBits(Bitmap* bitmap);

private:
    int32_t RunReadersInOrder(const Bitmap* bitmap);
    void DropUnrecognized();
    void DropUndersized();
    int32_t ReportedCount() const;

    int32_t reserved[2];
    RecognizerOptions options;
    BarcodeResultList results;
};
