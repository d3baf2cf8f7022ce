// Integer rectangle of the GS1 DataBar reader: origin and size in pixels.
#pragma once

#include <cstdint>

namespace veltro {

struct Rectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace veltro
