// Format information (level and mask, with mirrored symbols), data masks, the placement of
// codeword bits in the grid and the extraction of the unmasked codewords.
#include "qr/QRMatrix.h"

#include <cstring>
#include <utility>

namespace {

QRFormatReading ReadingFromWord(uint32_t word)
{
    QRFormatReading reading;
    const QRFormatMatch match = MatchFormatInfo(word);
    if (!match.found)
        return reading;
    reading.found = true;
    // The standard XORs the format word with 101010000010010, so 2 and 5 undo its top two and next
    // three bits. The fields come from the matched word rather than the one read: top bits 10 101
    // give level 0 and mask 0.
    reading.ecLevel = ((match.word >> 13) & 3) ^ 2;
    reading.mask = ((match.word >> 10) & 7) ^ 5;
    reading.distance = match.distance;
    return reading;
}

}  // namespace

QRFormatReading QRMatrix::ReadFormatBitsTopLeft(bool reversed) { return ReadFormatCopy(0, reversed); }

QRFormatReading QRMatrix::ReadFormatBitsSplit(bool reversed) { return ReadFormatCopy(1, reversed); }

QRFormatReading QRMatrix::ReadFormatCopy(int copy, bool reversed)
{
    uint32_t word = 0;
    for (int k = 0; k < 15; ++k) {
        const QRModule* m = formatModules[k][copy];
        // In a mirrored symbol bit 7 of the split copy stands where an ordinary symbol has its
        // dark module; the module of bit 7 then holds the dark module.
        if (copy == 1 && reversed && k == 7 && rows >= 21)
            m = &modules[rows - 8][8];
        // An absent module counts as a set bit. A reversed reading stores module k at bit 14 - k,
        // so module 0 supplies the top bit.
        if (m == nullptr || m->value == 1)
            word |= 1u << (reversed ? 14 - k : k);
    }
    QRFormatReading reading = ReadingFromWord(word);
    // Every successful reading overwrites these members, so after several readings they hold the
    // last one found until ReadFormatInfo sets them from its winner.
    if (reading.found) {
        ecLevel = reading.ecLevel;
        mask = reading.mask;
    }
    return reading;
}

bool QRMatrix::ReadFormatInfo(int32_t& outEcLevel, int32_t& outMask)
{
    // The order matters: indices 0 and 1 are the ordinary readings, 2 and 3 the reversed ones. The
    // strict comparison below lets the earlier reading win a tie, so distances 2, 1, 1, 3 select
    // index 1 and leave the symbol unmirrored.
    const QRFormatReading readings[4] = {ReadFormatBitsTopLeft(false), ReadFormatBitsSplit(false),
                                         ReadFormatBitsTopLeft(true), ReadFormatBitsSplit(true)};
    int winner = -1;
    for (int i = 0; i < 4; ++i)
        if (readings[i].found && (winner < 0 || readings[i].distance < readings[winner].distance))
            winner = i;
    // On failure the outputs and the stored other orientation keep their previous values.
    if (winner < 0)
        return false;

    // Keep the best reading of the other orientation for a retry when this one fails
    // correction (on equal distances the earlier reading is the better one).
    const int otherFirst = winner >= 2 ? 0 : 2;
    const QRFormatReading& a = readings[otherFirst];
    const QRFormatReading& b = readings[otherFirst + 1];
    // When neither reading of the other orientation was found, this stores one whose found is
    // false, so a retry has to test that first.
    otherOrientation_ = b.found && (!a.found || b.distance < a.distance) ? b : a;
    if (winner >= 2) {  // a reversed reading: the symbol is mirrored
        MirrorCorners();
        Transpose();
    }
    ecLevel = outEcLevel = readings[winner].ecLevel;
    mask = outMask = readings[winner].mask;
    return true;
}

bool QRMatrix::Transpose()
{
    if (QRVersionRow(version) == nullptr)
        return false;
    // Visiting only j > i swaps each pair once; covering both triangles would undo the work. Whole
    // modules move, including kind and placement, and a second call restores the grid.
    for (int i = 0; i < rows; ++i)
        for (int j = i + 1; j < columns; ++j)
            std::swap(modules[i][j], modules[j][i]);
    return true;
}

// Here i is the row and j the column, and the divisions in mask 4 truncate. For row 1, column 2
// the product is 2, so mask 5 gets 0 + 2 and leaves the module alone, while mask 6 takes that sum
// as even and inverts it. An unknown mask inverts nothing.
bool QRMatrix::IsMaskedModule(int i, int j) const
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default: return false;
    }
}

// Walks the two-column zigzag from the bottom right and assigns the next eight free modules to one
// codeword, highest bit first. States 0 and 1 are the right and left column going up, 2 and 3 the
// same going down. Row, column and state carry over to the next call, so the order of calls
// decides which modules a codeword gets. On false, modules already taken stay marked.
bool QRMatrix::NextCodewordModule(int codeword, int& row, int& column, int& state, int32_t kind)
{
    for (int bit = 7; bit >= 0;) {
        if (column < 0 || row < 0 || row >= rows)
            return false;
        QRModule& m = modules[row][column];
        // Tested before the step below changes row and column; m still refers to the module just
        // visited.
        const bool take = m.kind == QRModuleFree;
        switch (state) {
        case 0: column -= 1; state = 1; break;
        case 1: column += 1; row -= 1; state = 0; break;
        case 2: column -= 1; state = 3; break;
        default: column += 1; row += 1; state = 2; break;
        }
        // The step has already returned to the pair's right column, so subtracting 2 reaches the
        // next pair's right column: from row 0, column 19 in state 1 the walk goes on at row 0,
        // column 18, downwards.
        if (row < 0) {
            row = 0;
            column -= 2;
            state = 2;
        } else if (row >= rows) {
            row = rows - 1;
            column -= 2;
            state = 0;
        }
        if (column == 6)
            column = 5;  // the vertical timing pattern takes no data
        if (take) {
            m.kind = kind;
            m.codewordIndex = codeword;
            m.bitIndex = static_cast<uint8_t>(bit);
            --bit;
        }
    }
    return true;
}

// Undoes the interleaving: the walk follows transmission order, while the indices lay the blocks
// end to end, as CorrectErrors reads them. With d = 15 and two blocks in each group, the first
// four codewords get indices 0, 15, 30 and 46. Only free modules are taken, so ClearPlacement has
// to come before a repeated placement.
bool QRMatrix::PlaceCodewords()
{
    const QRErrorLevelInfo* level = LevelInfo();
    if (level == nullptr || rows <= 0 || columns <= 0)
        return false;
    const int d = level->dataPerBlock;
    const int b1 = level->blocksGroup1;
    const int b2 = level->blocksGroup2;
    const int e = level->ecPerBlock;
    int row = rows - 1;
    int column = columns - 1;
    int state = 0;
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < b1; ++j)
            if (!NextCodewordModule(j * d + i, row, column, state, QRModuleData))
                return false;
        for (int j = 0; j < b2; ++j)
            if (!NextCodewordModule(b1 * d + j * (d + 1) + i, row, column, state, QRModuleData))
                return false;
    }
    // Blocks of the second group hold one codeword more, sent after all the shared positions; in
    // the example above these are indices 45 and 61.
    for (int j = 0; j < b2; ++j)
        if (!NextCodewordModule(b1 * d + j * (d + 1) + d, row, column, state, QRModuleData))
            return false;
    for (int i = 0; i < e; ++i)
        for (int j = 0; j < b1 + b2; ++j)
            if (!NextCodewordModule(j * e + i, row, column, state, QRModuleErrorCorrection))
                return false;
    return true;
}

void QRMatrix::ClearPlacement()
{
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QRModule& m = modules[r][c];
            // Other kinds and all module values stay as they are, so the same grid can be placed
            // again for another level.
            if (m.kind == QRModuleData || m.kind == QRModuleErrorCorrection) {
                m.kind = QRModuleFree;
                m.bitIndex = 255;
                m.codewordIndex = -1;
            }
        }
    }
}

bool QRMatrix::ExtractCodewords()
{
    const QRErrorLevelInfo* level = LevelInfo();
    if (level == nullptr)
        return false;
    const int dataCount = DataCodewordCount();
    const int ecCount = level->totalEcCodewords;
    // Bits are only ORed in below, so leftovers of an earlier extraction would survive without
    // this.
    std::memset(dataCodewords_, 0, static_cast<size_t>(dataCount));
    std::memset(ecCodewords, 0, static_cast<size_t>(ecCount));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRModule& m = modules[r][c];
            if (m.kind != QRModuleData && m.kind != QRModuleErrorCorrection)
                continue;
            const int limit = m.kind == QRModuleData ? dataCount : ecCount;
            if (m.codewordIndex < 0 || m.codewordIndex >= limit || m.bitIndex > 7)
                continue;
            // The data bit is the module value XOR the mask, so equal values mean a 0, which the
            // cleared buffer already holds. This uses the current mask member, which must be set
            // beforehand.
            if ((m.value != 0) == IsMaskedModule(r, c))
                continue;
            uint8_t* target = m.kind == QRModuleData ? dataCodewords_ : ecCodewords;
            target[m.codewordIndex] |= static_cast<uint8_t>(1u << m.bitIndex);
        }
    }
    FillStream();
    return true;
}

// The stream holds exactly the data codewords: writing them sets the readable end to the last
// data bit, so the segment reader neither stops before the data nor reads past it.
void QRMatrix::FillStream()
{
    // The stream receives its own bytes, so a later change to the codewords needs another call, as
    // CorrectErrors makes after its last block.
    const int dataCount = DataCodewordCount();
    stream.Allocate(dataCount * 8);
    for (int i = 0; i < dataCount; ++i)
        stream.WriteByteAt(i, dataCodewords_[i]);
}
