// The Australia Post 4-state code through the byte decoder, with bars from libzint: the
// symbol layout (6-bit symbols, highest coefficient first, roots alpha^1 .. alpha^4 in GF(64)
// with x^6 + x + 1) must accept an independent encoder's output and restore damaged bars.
#include "core/ecc/ReedSolomon.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Bar letters of a 4-state symbol: F full, A ascender, D descender, T tracker.
std::string ZintAustraliaPostBars(const std::string& input)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_AUSPOST;
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                        int(input.size())) >= ZINT_ERROR)
        return {};
    auto module = [&](int row, int col) {
        return (symbol->encoded_data[row][col >> 3] >> (col & 7)) & 1;
    };
    std::string bars;
    for (int col = 0; col < symbol->width; col += 2) {
        const int top = module(0, col);
        const int bottom = module(2, col);
        bars += top && bottom ? 'F' : top ? 'A' : bottom ? 'D' : 'T';
    }
    return bars;
}

// Bars between the start and stop pairs, three to a 6-bit symbol.
std::vector<uint8_t> BarSymbols(const std::string& bars)
{
    auto value = [](char c) { return c == 'F' ? 0 : c == 'A' ? 1 : c == 'D' ? 2 : 3; };
    std::vector<uint8_t> symbols;
    for (size_t i = 2; i + 3 <= bars.size() - 2; i += 3)
        symbols.push_back(uint8_t(16 * value(bars[i]) + 4 * value(bars[i + 1]) + value(bars[i + 2])));
    return symbols;
}

TEST(ReedSolomonAustraliaPost, ZintSymbolsAreCodewordsAndDamageIsRepaired)
{
    const struct {
        const char* input;
        size_t bars;
    } table[] = {
        {"39987520", 37},
        {"59564391", 37},
        {"3998752012345", 52},
        {"39987520ABA9z", 52},
        {"3998752012345678", 52},
        {"39987520AbCdEfGhIj", 67},
    };
    std::mt19937 rng(64);
    for (const auto& row : table) {
        SCOPED_TRACE(row.input);
        const std::string bars = ZintAustraliaPostBars(row.input);
        ASSERT_EQ(bars.size(), row.bars);
        const std::vector<uint8_t> codeword = BarSymbols(bars);
        const int n = int(codeword.size());
        ASSERT_EQ(n, int(row.bars - 4) / 3);

        ReedSolomon8Bit rs(64, 0x43);
        std::vector<uint8_t> clean = codeword;
        EXPECT_EQ(rs.Decode(clean.data(), n, 4), 0);
        EXPECT_EQ(rs.GetCorrectedCount(), 0);

        // Every single and double damaged triple, with random wrong values.
        for (int p1 = 0; p1 < n; ++p1) {
            for (int p2 = p1; p2 < n; ++p2) {
                std::vector<uint8_t> damaged = codeword;
                damaged[p1] ^= uint8_t(1 + rng() % 63);
                if (p2 != p1)
                    damaged[p2] ^= uint8_t(1 + rng() % 63);
                ASSERT_EQ(rs.Decode(damaged.data(), n, 4), 0) << p1 << " " << p2;
                ASSERT_EQ(damaged, codeword);
                ASSERT_EQ(rs.GetCorrectedCount(), p1 == p2 ? 1 : 2);
            }
        }
    }
}

} // namespace
