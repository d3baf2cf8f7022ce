// Helpers of the Aztec reader tests: zint symbols read straight from their module matrix
// through the layout, and grey scenes recognised through the engine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aztec/AztecMatrix.h"
#include "support/GreyRender.h"
#include "support/ZintSymbol.h"

namespace aztectest {

// zint's Aztec symbol of `text`: eccLevel is zint option_1 (1..4), size option_2 (1..36:
// 1..4 compact, 5..36 full range with 1..32 layers); symbology 128 makes a rune.
std::optional<testsupport::ZintSymbol> Encode(const std::string& text, int eccLevel = -1, int size = 0,
                                              int symbology = 92);

// The matrix of the symbol's kind laid out for its layer count, read from the mode message
// cells of the module matrix. Null when the mode message does not describe a valid layout.
struct MatrixRead {
    std::unique_ptr<AztecMatrix> matrix;
    int layers = 0;
    int dataCodewords = 0;
    std::vector<int32_t> words;  // codewords sampled from the modules through the map
};
MatrixRead ReadModules(const testsupport::ZintSymbol& symbol);

// One recognised symbol as the engine reports it.
struct Read {
    std::string data;
    std::vector<ModeTransition> transitions;
    int checksumVerified = 0;
};
// Recognised symbols of a frame through the engine (Aztec mask unless told, maxResults 1).
std::vector<Read> RecognizeReads(const testsupport::GreyFrame& frame, int maxResults = 1,
                                 int32_t symbologies = 0x20000000);
// Their texts only.
std::vector<std::string> Recognize(const testsupport::GreyFrame& frame, int maxResults = 1);

} // namespace aztectest
