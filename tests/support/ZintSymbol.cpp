// libzint wrapper for the tests.
#include "support/ZintSymbol.h"

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace testsupport {

// Copies the options into a temporary zint symbol, encodes, then unpacks the result into plain
// vectors, so the returned object holds nothing owned by zint. If the symbol can't be created,
// `error` is left untouched.
std::optional<ZintSymbol> ZintSymbol::Encode(int symbology, const std::string& data,
                                             const ZintOptions& options, std::string* error)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return std::nullopt;
    symbol->symbology = symbology;
    symbol->option_1 = options.option1;
    symbol->option_2 = options.option2;
    symbol->option_3 = options.option3;
    symbol->input_mode = options.inputMode;
    symbol->eci = options.eci;
    symbol->show_hrt = 0;
    if (options.structAppCount > 0) {
        symbol->structapp.index = options.structAppIndex;
        symbol->structapp.count = options.structAppCount;
        // Copying at most size - 1 bytes keeps the zero terminator from ZBarcode_Create; longer
        // ids are cut short.
        std::strncpy(symbol->structapp.id, options.structAppId.c_str(), sizeof(symbol->structapp.id) - 1);
    }
    if (!options.primary.empty())
        std::strncpy(symbol->primary, options.primary.c_str(), sizeof(symbol->primary) - 1);

    int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size()));
    // Codes below ZINT_ERROR are warnings: the symbol is still usable and the code ends up in
    // `warning`.
    if (rc >= ZINT_ERROR) {
        if (error)
            *error = symbol->errtxt;
        return std::nullopt;
    }

    ZintSymbol out;
    out.warning = rc;
    out.rows = symbol->rows;
    out.width = symbol->width;
    out.modules.resize(static_cast<size_t>(out.rows) * out.width);
    for (int r = 0; r < out.rows; ++r) {
        // zint packs eight modules per byte, lowest bit first: column 10 is bit 2 of byte 1.
        for (int c = 0; c < out.width; ++c)
            out.modules[static_cast<size_t>(r) * out.width + c] = (symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1;
        out.rowHeights.push_back(symbol->row_height[r]);
    }
    out.text = reinterpret_cast<const char*>(symbol->text);
    return out;
}

// Trims light modules at both ends, then measures alternating runs, so the count is odd: 00110100
// gives first = 2, last = 5 and runs 2, 1, 1. In an all-light row `first` reaches `width`, and the
// result is empty.
std::vector<int> ZintSymbol::RowRuns(int row) const
{
    std::vector<int> runs;
    int first = 0, last = width - 1;
    while (first < width && !At(row, first))
        ++first;
    while (last >= first && !At(row, last))
        --last;
    for (int c = first; c <= last;) {
        bool dark = At(row, c);
        int run = 0;
        while (c <= last && At(row, c) == dark) {
            ++run;
            ++c;
        }
        runs.push_back(run);
    }
    return runs;
}

std::string ZintSymbol::RowWidthString(int row) const
{
    std::string s;
    // Clamping keeps one character per run, so '9' means nine or more: runs 2, 12, 1 give "291".
    for (int run : RowRuns(row))
        s.push_back(static_cast<char>('0' + std::min(run, 9)));
    return s;
}

}  // namespace testsupport
