// Options of one GS1 DataBar read: which symbologies, which scan directions, the scan
// spacing and a few switches of the reader's own.
#pragma once

#include <cstdint>
#include <string>

struct ReadOptions {
    ReadOptions();

    uint8_t readRSS14;
    uint8_t readRSSExpanded;
    uint8_t readRSSLimited;
    uint8_t scanRowsForward;
    uint8_t scanColumnsUpward;
    uint8_t scanColumnsDownward;
    uint8_t scanRowsBackward;
    int32_t scanInterval;  // lines between two scan lines, at least 1
    int32_t resultCount;   // later passes run only while fewer results were found
    int32_t threshold;     // grey threshold of the run-length profiles (0..255)
    std::string label;     // no effect on reading
    uint8_t singlePass;
    uint8_t useFirstSource;
    uint8_t mergeSinglePixelRuns;
    uint8_t readInverted;
    char filterChar;      // no effect on reading
    int32_t stripeCount;  // values below 1 count as 1
};

namespace veltro {
using ::ReadOptions;
}
