// libzint DataMatrix fixtures for the reader tests.
#include "DataMatrixZint.h"

#include <zint.h>

#include "datamatrix/DataMatrixSymbol.h"

namespace dmtest {

std::optional<testsupport::ZintSymbol> EncodeDataMatrix(const std::string& data, int size,
                                                        int inputMode)
{
    testsupport::ZintOptions options;
    options.option2 = size;
    options.inputMode = inputMode;
    return testsupport::ZintSymbol::Encode(BARCODE_DATAMATRIX, data, options);
}

std::vector<uint8_t> CodewordsOf(const testsupport::ZintSymbol& symbol)
{
    DataMatrixSymbol geometry;
    if (!geometry.BuildModuleMap(symbol.rows, symbol.width))
        return {};
    std::vector<uint8_t> codewords(size_t(geometry.size->TotalCodewords()), 0);
    const int inner = symbol.width - 2;
    for (int r = 0; r < symbol.rows - 2; ++r) {
        for (int c = 0; c < inner; ++c) {
            const int32_t e = geometry.moduleMap[size_t(r) * inner + c];
            if (e != 0 && symbol.At(r + 1, c + 1))
                codewords[size_t(e >> 8)] |= uint8_t(e & 0xFF);
        }
    }
    return codewords;
}

} // namespace dmtest
