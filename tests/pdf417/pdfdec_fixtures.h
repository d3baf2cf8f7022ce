// Shared fixtures of the PDF417 decoding tests: zint symbols as codeword matrices and small
// 1-bit bitmaps drawn from element widths.
#pragma once

#include <zint.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image/Bitmap.h"
#include "pdf417/PDF417Codewords.h"
#include "support/ZintSymbol.h"

namespace pdfdec_test {

// A 1-bit bitmap owning its rows; ink stored as 1 bits.
struct OwnedBitmap {
    std::vector<uint8_t> pixels;
    Bitmap bitmap{};

    OwnedBitmap(int width, int height)
    {
        bitmap.width = width;
        bitmap.height = height;
        bitmap.stride = (width + 7) / 8;
        bitmap.planes = 1;
        bitmap.bitsPerPixel = 1;
        pixels.assign(static_cast<size_t>(bitmap.stride) * height, 0);
        bitmap.rows = pixels.data();
    }
    void SetInk(int x, int y)
    {
        pixels[static_cast<size_t>(y) * bitmap.stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    // Draws alternating bar/space runs (bar first) of `widths` modules at `scale` pixels a
    // module from column x0, over all rows.
    void DrawRuns(int x0, const std::vector<int>& widths, int scale)
    {
        int x = x0;
        for (size_t i = 0; i < widths.size(); ++i) {
            for (int k = 0; k < widths[i] * scale; ++k, ++x) {
                if (i % 2 == 0)
                    for (int y = 0; y < bitmap.height; ++y)
                        SetInk(x, y);
            }
        }
    }
};

// A zint PDF417 symbol split into its codewords, row by row, through the module table.
struct SymbolMatrix {
    testsupport::ZintSymbol symbol;
    int rows = 0;
    int columns = 0;           // data columns
    std::vector<int> words;    // rows x (columns + 2): left indicator, data, right indicator
    std::vector<int> starts;   // the start pattern's word per row
    std::vector<int> stops;    // the stop pattern's word per row (first 17 modules)

    int Word(int row, int col) const { return words[static_cast<size_t>(row) * (columns + 2) + col]; }
    // Module key of the 17 modules from column c of a row, 1 = space.
    int Key(int row, int c) const
    {
        int key = 0;
        for (int i = 0; i < 17; ++i)
            key = key << 1 | (symbol.At(row, c + i) ? 0 : 1);
        return key;
    }
    // The data codewords in symbol order (value bits).
    std::vector<int> Codewords() const
    {
        std::vector<int> out;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                out.push_back(PDF417WordValue(Word(r, c + 1)));
        return out;
    }
};

inline std::optional<SymbolMatrix> EncodeMatrix(const std::string& data, int ecLevel, int columns,
                                                testsupport::ZintOptions options = {})
{
    options.option1 = ecLevel;
    options.option2 = columns;
    auto symbol = testsupport::ZintSymbol::Encode(BARCODE_PDF417, data, options);
    if (!symbol)
        return std::nullopt;
    SymbolMatrix m;
    m.rows = symbol->rows;
    m.columns = (symbol->width - 69) / 17;
    m.symbol = *symbol;
    if (m.columns * 17 + 69 != symbol->width)
        return std::nullopt;
    for (int r = 0; r < m.rows; ++r) {
        m.starts.push_back(LookupCodewordByModules(m.Key(r, 0)) & 0xfff);
        for (int c = 0; c < m.columns + 2; ++c)
            m.words.push_back(LookupCodewordByModules(m.Key(r, 17 + 17 * c)) & 0xfff);
        m.stops.push_back(LookupCodewordByModules(m.Key(r, 34 + 17 * m.columns + 17)) & 0xfff);
    }
    return m;
}

} // namespace pdfdec_test
