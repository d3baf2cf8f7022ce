// Helpers of the postal codec tests: bar-state strings from libzint symbols, the
// orientations the 4-state reader tries, and its "keep the most confident read" choice.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "oned/codecs/PostalBarcode.h"
#include "support/ZintSymbol.h"

namespace postaltest {

// One letter per bar of a zint 4-state symbol (rows: ascender, tracker, descender):
// 'F' full, 'A' ascender, 'D' descender, 'T' tracker. Empty when zint refuses the input.
inline std::string ZintFourStateBars(int symbology, const std::string& data)
{
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data);
    if (!symbol || symbol->rows != 3)
        return {};
    std::string bars;
    for (int col = 0; col < symbol->width; ++col) {
        if (!symbol->At(1, col))
            continue;
        const bool top = symbol->At(0, col);
        const bool bottom = symbol->At(2, col);
        bars += top && bottom ? 'F' : top ? 'A' : bottom ? 'D' : 'T';
    }
    return bars;
}

// One letter per bar of a zint PostNet symbol (rows: tall part, common part): 'F' full,
// 'H' half.
inline std::string ZintPostNetBars(const std::string& digits)
{
    auto symbol = testsupport::ZintSymbol::Encode(40 /* BARCODE_POSTNET */, digits);
    if (!symbol || symbol->rows != 2)
        return {};
    std::string bars;
    for (int col = 0; col < symbol->width; ++col)
        if (symbol->At(1, col))
            bars += symbol->At(0, col) ? 'F' : 'H';
    return bars;
}

inline std::string Reversed(std::string bars)
{
    std::reverse(bars.begin(), bars.end());
    return bars;
}

// Ascenders and descenders exchanged (a symbol seen mirrored top to bottom).
inline std::string Swapped(std::string bars)
{
    for (char& c : bars)
        c = c == 'A' ? 'D' : c == 'D' ? 'A' : c;
    return bars;
}

// The symbol turned by 180 degrees.
inline std::string UpsideDown(const std::string& bars) { return Swapped(Reversed(bars)); }

inline std::string TextOf(Barcodes& codec)
{
    return std::string(codec.Text(), static_cast<size_t>(codec.TextLength() - 1));
}

struct Read {
    std::string text;
    int confidence = 0;
    int checkVerified = 0;
};

// Decodes the string as given, reversed, swapped and turned, each with a fresh codec, and
// keeps the decoded attempt of highest confidence, as the 4-state reader does.
inline std::optional<Read> BestRead(const std::function<std::unique_ptr<PostalBarcode>()>& make,
                                    const std::string& bars, const DecodeOutputOptions& options = {})
{
    std::optional<Read> best;
    for (const std::string& attempt : {bars, Reversed(bars), Swapped(bars), UpsideDown(bars)}) {
        std::unique_ptr<PostalBarcode> codec = make();
        codec->outputOptions = options;
        if (codec->Decode(attempt.c_str()) <= 0)
            continue;
        if (!best || codec->Confidence() > best->confidence)
            best = Read{TextOf(*codec), codec->Confidence(), codec->IsCheckVerified()};
    }
    return best;
}

} // namespace postaltest
