// Small text helpers of the GS1 DataBar decoders: a one-character string of a byte value
// and the plain decimal text of a non-negative number.
#pragma once

#include <cstdint>
#include <string>

namespace veltro {

// The character of a value 0..255; the empty string for any other value.
std::string CharString(int value);

// Decimal digits without leading zeros ("0" for 0); the empty string for negative values.
std::string DecimalString(int64_t value);

}  // namespace veltro
