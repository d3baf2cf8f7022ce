// One module of a QR Code grid: what it is used for, its sampled value and, for codeword
// modules, which bit of which codeword it carries.
#pragma once

#include <cstdint>

enum QRModuleKind : int32_t {
    QRModuleFree = 0,
    QRModuleData = 1,
    QRModuleErrorCorrection = 2,
    QRModuleFunction = 3,  // finder, separator, timing, alignment, dark module
    QRModuleVersion = 4,
    QRModuleFormat = 5,
};

struct QRModule {
    int32_t kind = QRModuleFree;
    uint8_t value = 0;          // 1 = the colour of the finder patterns' outer rings
    uint8_t bitIndex = 255;     // 7 = most significant bit; for format/version modules the bit of the word
    int32_t codewordIndex = -1; // de-interleaved codeword index; for format/version modules the copy (0, 1)

    void Reset() { *this = QRModule(); }
};
