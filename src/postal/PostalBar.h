// One measured bar of a postal row, shared by the 4-state and PostNet readers.
#pragma once

#include <cstdint>

#include "core/geometry/Geometry.h"

struct PostalBar {
    int32_t profileStart; // first bin of the bar's peak in the row profile
    int32_t profileEnd;   // end bin of that peak
    tagPOINT end1;        // end on the P4-P3 side of the band
    tagPOINT end2;        // end on the P1-P2 side of the band
    int32_t barClass;     // 'F', 'A', 'D' or 'T'; PostNet: 1 tall, 0 short
    int32_t length;       // L1 distance between the ends
    int32_t gap;          // peak extent in bins, also the longest gap bridged when tracing
};
