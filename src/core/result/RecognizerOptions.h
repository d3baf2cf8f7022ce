// Options of one recognition request (RecognizerOptions) and the output options every
// 1D codec and postal reader receives a copy of (DecodeOutputOptions).
#pragma once

#include <cstdint>

#include "core/image/IntRect.h"

struct DecodeOutputOptions {
    uint8_t appendCheckCharacters = 0;      // 1 = the text keeps its check characters
    uint8_t keepCodabarStartStop = 0;       // 1 = Codabar text keeps its start and stop
    int32_t australiaPostCustomerInfo = 0;  // rendering mode of that codec's customer field

    void Reset();
};

struct RecognizerOptions {
    RecognizerOptions();

    IntRect region;            // all zero = the whole image
    int32_t symbologies;       // SymbologyMask; 0 = the default mask
    int32_t polarity;          // 1 dark on light, 2 light on dark, 0 either
    int32_t maxResults;        // recognised results after which later readers are skipped
    int32_t minimumSize;       // minimum side length in pixels; 0 = off
    int32_t direction;         // 1 horizontal, 2 vertical, 0 both, other: all with diagonals
    uint8_t keepUnrecognized;  // 1 = keep located but undecoded results
    DecodeOutputOptions outputOptions;
    uint8_t reservedFlag;  // kept and reported; no reader reads it
    int32_t scanStep;      // 1..10, raster step of the 1D candidate search
};
