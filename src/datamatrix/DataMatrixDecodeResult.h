// What the decoding of one ECC 200 symbol yields: result corners, the message bytes and the
// structured-append and FNC1 indications that stay with the reader.
#pragma once

#include <cstdint>
#include <memory>

#include "core/geometry/Geometry.h"

struct DataMatrixDecodeResult {
    tagPOINT points[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int32_t textLength = 0;
    std::unique_ptr<uint8_t[]> text;
    int32_t textCapacity = 0;
    int64_t appendMarker = 0;
    int64_t appendPosition = 0;
    int64_t appendFileId = 0;
    int64_t appendCount = 0;
    uint8_t irregular = 0;
    uint8_t gs1 = 0;
    uint8_t aim = 0;
    uint8_t structuredAppend = 0;

    void ReleaseText()
    {
        text.reset();
        textCapacity = 0;
        textLength = 0;
    }
};
