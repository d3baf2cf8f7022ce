// Scan-line tracing: width measurement along a candidate's scan line, the symbol's extent
// and corners, the verification over its height, and the start points of stacked scans.
#include "oned/trace/Reader1D.h"

namespace {

constexpr int32_t kChainDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kChainDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

} // namespace

void StepChainCode(const char* pattern, int32_t* index, int32_t* x, int32_t* y) {
    const int code = pattern[*index];
    if (code >= 0 && code < 8) {
        *x += kChainDx[code];
        *y += kChainDy[code];
    }
    *index = (*index + 1) % kChainPatternLength;
}
