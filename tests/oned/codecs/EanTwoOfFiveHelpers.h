// Shared helpers of the EAN/UPC, add-on and 2 of 5 codec tests: module-width strings from
// zint symbols, decoding in both reading directions the way the 1D decoder does, and the
// mutations the tests apply to width strings.
#pragma once

#include "oned/codecs/Barcodes.h"
#include "support/ZintSymbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace eantest {

// Module widths of row 0 of a zint symbol, bar first, one digit per element.
inline std::optional<std::string> ZintWidths(int symbology, const std::string& data,
                                             const testsupport::ZintOptions& options = {},
                                             std::string* zintText = nullptr)
{
    std::string error;
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options, &error);
    if (!symbol)
        return std::nullopt;
    if (zintText)
        *zintText = symbol->text;
    return symbol->RowWidthString(0);
}

// Two-width symbologies: zint draws wide elements 2 or 3 modules (Matrix guards 4); the
// codecs read narrow '1' and wide '2'.
inline std::string ToNarrowWide(const std::string& modules)
{
    std::string out(modules);
    for (char& c : out)
        c = c == '1' ? '1' : '2';
    return out;
}

inline std::string Reversed(const std::string& s)
{
    return std::string(s.rbegin(), s.rend());
}

struct Reading {
    int result = 0;
    bool forward = true;
    std::string text;
    int confidence = 0;
    int checkVerified = 0;
    int checkCharacterCount = 0;
};

inline Reading ReadFields(Barcodes& codec, int result, bool forward)
{
    Reading r;
    r.result = result;
    r.forward = forward;
    r.text = std::string(codec.Text(), static_cast<size_t>(codec.TextLength() - 1));
    r.confidence = codec.Confidence();
    r.checkVerified = codec.IsCheckVerified();
    r.checkCharacterCount = codec.checkCharacterCount;
    return r;
}

// Forward first, then reversed, as the 1D decoder tries a codec.
inline Reading DecodeEitherWay(Barcodes& codec, const std::string& widths)
{
    int result = codec.Decode(widths.c_str());
    if (result > 0)
        return ReadFields(codec, result, true);
    const std::string back = Reversed(widths);
    result = codec.Decode(back.c_str());
    return ReadFields(codec, result, false);
}

// The same with an alternatives string; both strings are checked to come back unchanged.
inline Reading DecodeEitherWayWithAlternatives(Barcodes& codec, const std::string& widths,
                                               const std::string& alternatives)
{
    std::string w(widths), a(alternatives);
    int result = codec.DecodeWithAlternatives(w.data(), a.data());
    EXPECT_EQ(w, widths);
    EXPECT_EQ(a, alternatives);
    if (result > 0)
        return ReadFields(codec, result, true);
    std::string rw = Reversed(widths), ra = Reversed(alternatives);
    result = codec.DecodeWithAlternatives(rw.data(), ra.data());
    EXPECT_EQ(rw, Reversed(widths));
    EXPECT_EQ(ra, Reversed(alternatives));
    return ReadFields(codec, result, false);
}

inline std::string RandomDigits(std::mt19937& rng, int count)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (int i = 0; i < count; ++i)
        s.push_back(static_cast<char>('0' + digit(rng)));
    return s;
}

// Alternatives string with no uncertain element.
inline std::string Exact(const std::string& widths)
{
    return std::string(widths.size(), '\x06');
}

// The published digit table, N narrow and W wide.
constexpr const char* kNarrowWide[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                         "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

inline char Width(char nw)
{
    return nw == 'W' ? '2' : '1';
}

// Inverted 2 of 5: start, per digit the five pattern widths in the spaces with a narrow bar
// after each, stop.
inline std::string InvertedWidths(const std::string& digits)
{
    std::string w = "1212111";
    for (char d : digits)
        for (const char* p = kNarrowWide[d - '0']; *p; ++p) {
            w += Width(*p);
            w += '1';
        }
    return w + "211121";
}

// BCD Matrix: start, the first four widths of every digit, stop.
inline std::string BcdWidths(const std::string& digits)
{
    std::string w = "112211";
    for (char d : digits)
        for (int i = 0; i < 4; ++i)
            w += Width(kNarrowWide[d - '0'][i]);
    return w + "11221";
}

}  // namespace eantest
