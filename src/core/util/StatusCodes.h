// Status codes returned by every operation of the library that can fail: 0 is success.
#pragma once

#include <cstdint>

enum StatusCode : int32_t {
    StatusOk = 0,
    ErrorOutOfMemory = 9000,        // an allocation failed
    ErrorInvalidArgument = 9001,    // null out-pointer, empty region, bad parameter
    ErrorValueOutOfRange = 9002,    // option value outside its range
    ErrorInvalidImage = 9003,       // missing image or rows, not bitonal, wrong depth
    ErrorImageUnreadable = 9004,    // header or rows unreadable, unsupported source depth
    ErrorInvalidCharacter = 9007,   // text cannot be encoded
    ErrorNotCompressible = 9010,    // UPC-A text cannot be zero-suppressed to UPC-E
    ErrorTimeLimit = 9012,          // postal bar grouping passed its time limit
    ErrorInternal = 9014,           // exception caught or internal bound check failed
    ErrorRegionOutsideImage = 9015, // region of interest lies outside the image
};
