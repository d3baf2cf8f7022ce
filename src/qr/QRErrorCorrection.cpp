// Reed-Solomon correction of every block of a QR Code symbol and the symbol's confidence.
#include "core/ecc/DecodeConfidence.h"
#include "core/ecc/ReedSolomon.h"
#include "qr/QRMatrix.h"

#include <cstring>

int32_t QRMatrix::CorrectErrors()
{
    const QRErrorLevelInfo* level = LevelInfo();
    if (QRVersionRow(version) == nullptr)
        return -1;
    if (level == nullptr)
        return 30;
    ReedSolomon8Bit decoder(256, 0x11D);
    const int d = level->dataPerBlock;
    const int e = level->ecPerBlock;
    const int blocks = level->blocksGroup1 + level->blocksGroup2;
    uint8_t block[256];
    int dataOffset = 0;
    int ecOffset = 0;
    int corrected = 0;
    for (int b = 0; b < blocks; ++b) {
        const int dataLength = b < level->blocksGroup1 ? d : d + 1;
        std::memcpy(block, dataCodewords_ + dataOffset, static_cast<size_t>(dataLength));
        std::memcpy(block + dataLength, ecCodewords + ecOffset, static_cast<size_t>(e));
        // The check words have the roots alpha^0 .. alpha^(E-1): all E syndromes are used,
        // and no block is corrected beyond the standard's count for it (which keeps part of
        // the capacity of the smallest symbols for misdecode protection).
        if (decoder.Decode(block, dataLength + e, e, 0, level->correctable) != 0)
            return 30;
        std::memcpy(dataCodewords_ + dataOffset, block, static_cast<size_t>(dataLength));
        std::memcpy(ecCodewords + ecOffset, block + dataLength, static_cast<size_t>(e));
        corrected += decoder.GetCorrectedCount();
        dataOffset += dataLength;
        ecOffset += e;
    }
    FillStream();
    return DecodeConfidence(corrected, 0, blocks * e).GetConfidence();
}
