// Small text helpers of the GS1 DataBar decoders.
#include "databar/DataBarText.h"

namespace veltro {

std::string CharString(int value)
{
    if (value < 0 || value > 255)
        return std::string();
    return std::string(1, static_cast<char>(static_cast<unsigned char>(value)));
}

std::string DecimalString(int64_t value)
{
    if (value < 0)
        return std::string();
    return std::to_string(value);
}

}  // namespace veltro
