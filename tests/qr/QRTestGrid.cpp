// Helpers of the QR tests (see QRTestGrid.h).
#include "QRTestGrid.h"

#include <zint.h>

namespace qrtest {

// Takes the options by value, so level and version can be written over the caller's copy while its
// input mode, ECI and option3 flags stay in force.
ModuleGrid EncodeQR(const std::string& data, int level, int version, int mask, testsupport::ZintOptions options)
{
    options.option1 = level;
    options.option2 = version;
    // zint reads the mask as mask + 1 from bit 8 up, so mask 3 adds 0x400. ORing keeps flags such
    // as ZINT_FULL_MULTIBYTE, and -1 leaves the field alone.
    if (mask >= 0)
        options.option3 |= (mask + 1) << 8;
    ModuleGrid grid;
    auto symbol = testsupport::ZintSymbol::Encode(BARCODE_QRCODE, data, options);
    if (!symbol || symbol->rows != symbol->width)
        return grid;
    grid.size = symbol->rows;
    grid.modules = symbol->modules;
    return grid;
}

ModuleGrid Transposed(const ModuleGrid& grid)
{
    ModuleGrid out = grid;
    for (int r = 0; r < grid.size; ++r)
        for (int c = 0; c < grid.size; ++c)
            out.At(c, r) = grid.At(r, c);
    return out;
}

std::unique_ptr<QRMatrix> NewMatrix() { return std::make_unique<QRMatrix>(); }

bool DecodeGrid(QRMatrix& matrix, const ModuleGrid& grid)
{
    return matrix.DecodeModuleGrid(grid.modules.data(), grid.size, grid.size);
}

std::string TextOf(const QRMatrix& matrix) { return std::string(matrix.text, static_cast<size_t>(matrix.textLength)); }

std::vector<std::vector<BlockSymbol>> BlockLayout(const QRMatrix& matrix)
{
    std::vector<std::vector<BlockSymbol>> blocks;
    const QRErrorLevelInfo* level = matrix.LevelInfo();
    // Without a known level there is no block structure to list, so the result is empty.
    if (level == nullptr)
        return blocks;
    int dataOffset = 0;
    for (int b = 0; b < level->totalBlocks; ++b) {
        // Group 1 blocks come first and later ones hold one more data codeword. With dataPerBlock
        // 15 and two of four blocks in group 1, the data offsets are 0, 15, 30 and 46.
        const int dataLength = level->dataPerBlock + (b < level->blocksGroup1 ? 0 : 1);
        std::vector<BlockSymbol> block;
        for (int i = 0; i < dataLength; ++i)
            block.push_back({QRModuleData, dataOffset + i});
        for (int i = 0; i < level->ecPerBlock; ++i)
            block.push_back({QRModuleErrorCorrection, b * level->ecPerBlock + i});
        dataOffset += dataLength;
        blocks.push_back(block);
    }
    return blocks;
}

void XorCodeword(ModuleGrid& grid, const QRMatrix& matrix, BlockSymbol symbol, uint8_t pattern)
{
    for (int r = 0; r < grid.size; ++r) {
        for (int c = 0; c < grid.size; ++c) {
            const QRModule& m = matrix.ModuleAt(r, c);
            // The bitIndex test must precede the shift. Bit 0 is the lowest, so pattern 0x05 flips
            // the modules of bits 0 and 2, and a second call with the same pattern restores them.
            if (m.kind == symbol.kind && m.codewordIndex == symbol.index && m.bitIndex < 8 &&
                (pattern >> m.bitIndex) & 1)
                grid.At(r, c) ^= 1;
        }
    }
}

}  // namespace qrtest
