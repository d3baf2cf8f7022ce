// Helpers of the QR tests: module grids from libzint, their mirror image, and corruption of
// chosen codewords through the placement a decoded matrix recorded.
#pragma once

#include "qr/QRMatrix.h"
#include "support/ZintSymbol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrtest {

struct ModuleGrid {
    int size = 0;
    std::vector<uint8_t> modules;  // row-major, 1 = dark

    uint8_t& At(int r, int c) { return modules[static_cast<size_t>(r) * size + c]; }
    uint8_t At(int r, int c) const { return modules[static_cast<size_t>(r) * size + c]; }
};

// zint's QR symbol for `data`; level 1..4 (L, M, Q, H), version 1..40 or 0 for automatic,
// mask 0..7 or -1 for zint's choice. An empty grid when zint refuses.
ModuleGrid EncodeQR(const std::string& data, int level, int version, int mask,
                    testsupport::ZintOptions options = {});

ModuleGrid Transposed(const ModuleGrid& grid);

std::unique_ptr<QRMatrix> NewMatrix();

// Decodes through the grid entry; the decoded bytes as a string (empty on failure).
bool DecodeGrid(QRMatrix& matrix, const ModuleGrid& grid);
std::string TextOf(const QRMatrix& matrix);

// One symbol of a Reed-Solomon block: the module kind and codeword index that carry it.
struct BlockSymbol {
    int32_t kind;
    int index;
};

// The symbols of every block, data codewords first, in the order the block's polynomial has
// them (first symbol = highest coefficient). Needs a matrix whose level is known.
std::vector<std::vector<BlockSymbol>> BlockLayout(const QRMatrix& matrix);

// XORs `pattern` into the codeword that `symbol` names by flipping its modules in `grid`,
// using the placement recorded in `matrix` (which must be in the grid's orientation).
void XorCodeword(ModuleGrid& grid, const QRMatrix& matrix, BlockSymbol symbol, uint8_t pattern);

}  // namespace qrtest
