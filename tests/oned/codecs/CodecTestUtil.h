// Helpers of the codec tests: width strings from libzint symbols, reversal, and the
// "forward, else reversed" decode that Decoder1D performs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "oned/codecs/Barcodes.h"
#include "support/ZintSymbol.h"

namespace codectest {

// Width string of row 0 of a linear zint symbol. Two-width symbologies map every run
// wider than one module to '2' (zint draws wide elements 2 or 3 modules wide).
inline std::optional<std::string> ZintWidths(int symbology, const std::string& data, bool twoWidth,
                                             const testsupport::ZintOptions& options = {})
{
    std::string error;
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options, &error);
    if (!symbol)
        return std::nullopt;
    std::string widths;
    for (int run : symbol->RowRuns(0)) {
        if (twoWidth)
            widths.push_back(run > 1 ? '2' : '1');
        else
            widths.push_back(static_cast<char>('0' + std::min(run, 9)));
    }
    return widths;
}

inline std::string Reverse(std::string s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

inline std::string TextOf(Barcodes& codec)
{
    return std::string(codec.Text(), static_cast<size_t>(codec.TextLength() - 1));
}

// Decodes as Decoder1D does: the string as given, else reversed. Returns the text, or
// nothing when neither direction decodes; *forward tells which one did.
inline std::optional<std::string> DecodeEitherWay(Barcodes& codec, const std::string& widths,
                                                  bool* forward = nullptr)
{
    if (codec.Decode(widths.c_str()) > 0) {
        if (forward)
            *forward = true;
        return TextOf(codec);
    }
    const std::string reversed = Reverse(widths);
    if (codec.Decode(reversed.c_str()) > 0) {
        if (forward)
            *forward = false;
        return TextOf(codec);
    }
    return std::nullopt;
}

inline std::string RandomText(std::mt19937& rng, const std::string& alphabet, int minLength, int maxLength)
{
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n)
        s.push_back(alphabet[pick(rng)]);
    return s;
}

} // namespace codectest
