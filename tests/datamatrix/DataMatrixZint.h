// Test helpers over libzint DataMatrix symbols: encoding, reading the codewords back out of
// the module matrix through the reader's own placement map, and rendering to a bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/ZintSymbol.h"

namespace dmtest {

std::optional<testsupport::ZintSymbol> EncodeDataMatrix(const std::string& data, int size = 0,
                                                        int inputMode = 0);

// Codewords in placement order (data then check words); empty when the size is unknown.
std::vector<uint8_t> CodewordsOf(const testsupport::ZintSymbol& symbol);

} // namespace dmtest
