// QR symbol model: version set-up, the function-pattern map, the format and version
// information areas, and the reading direction of the symbol.
#include "qr/QRMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Prepares the symbol model that the reading steps work on. Setting a version fixes the grid size,
// wipes the grid and lays down the fixed patterns, then the format and version areas. Each
// reserved module gets a kind, and the two pointer tables lead from a bit number to the modules
// that carry it. The remaining routines answer questions about version and level, derive the
// reading angle from the corners and clear the per-decode segment values.
constexpr double kPi = 3.14159265359;

}  // namespace

QRMatrix::QRMatrix()
{
    ResetSegmentState();
}

// The number is handed out even when the result is false, so a caller may receive the initial -1.
bool QRMatrix::GetVersion(int32_t& out) const
{
    out = version;
    return version >= QRMinVersion && version <= QRMaxVersion;
}

// Null when the version has no table row or the level lies outside 0 to 3, so callers must test
// the result.
const QRErrorLevelInfo* QRMatrix::LevelInfo() const
{
    const QRVersionInfo* row = QRVersionRow(version);
    if (row == nullptr || ecLevel < 0 || ecLevel > 3)
        return nullptr;
    return &row->levels[ecLevel];
}

// For example, version 1 at level M has 26 codewords, 10 of them for correction, which leaves 16.
// Without a valid level the count is 0.
int QRMatrix::DataCodewordCount() const
{
    const QRErrorLevelInfo* level = LevelInfo();
    return level ? QRVersionRow(version)->totalCodewords - level->totalEcCodewords : 0;
}

// An unknown version returns before anything is changed, so the previous set-up survives a
// failure.
bool QRMatrix::SetVersion(int32_t newVersion)
{
    const QRVersionInfo* row = QRVersionRow(newVersion);
    if (row == nullptr)
        return false;
    version = newVersion;
    ecLevel = QRLevelUnknown;
    rows = columns = row->gridSize;
    for (auto& bit : formatModules)
        bit[0] = bit[1] = nullptr;
    // Below version 7 these stay null, because MarkInfoAreas fills them only from version 7 up.
    for (auto& bit : versionModules)
        bit[0] = bit[1] = nullptr;
    // Only the new size is wiped; modules beyond it keep whatever an earlier, larger symbol left
    // there.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            modules[r][c].Reset();
    // A reading left from an earlier symbol would make ReadCodewordsAndData transpose the grid and
    // retry with a foreign level and mask.
    otherOrientation_ = QRFormatReading();
    MarkFunctionPatterns();
    MarkInfoAreas();
    return true;
}

// Angle of the top edge in whole degrees, counter-clockwise with y pointing down. Corners (0,0)
// and (10,0) give 0; (0,10) and (10,0) give dx = -10, dy = 10, an arc tangent of 135, negated to
// -135 and lifted to 45.
int32_t QRMatrix::ComputeAngle()
{
    const int dx = corners[0].x - corners[1].x;
    const int dy = corners[0].y - corners[1].y;
    // A vertical edge is settled here: 270 when the top-right corner lies below the top-left one,
    // otherwise 90, also when both coincide.
    if (dx == 0)
        return dy < 0 ? 270 : 90;
    double a = -std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / kPi;
    if (dy <= 0)
        a += 180.0;
    while (a < 0.0)
        a += 180.0;
    return static_cast<int32_t>(a);
}

// Corners 0 and 2 lie on the diagonal that a transposition keeps, so only the other two trade
// places.
void QRMatrix::MirrorCorners()
{
    std::swap(corners[1], corners[3]);
    angle = ComputeAngle();
}

void QRMatrix::MarkFunctionPatterns()
{
    if (QRVersionRow(version) == nullptr)
        return;
    const int n = rows;
    MarkFinderPattern(0, 0);
    MarkFinderPattern(0, n - 7);
    MarkFinderPattern(n - 7, 0);
    // The timing lines run between the finders. Both ends, 7 and n - 8, are odd and therefore
    // light, which agrees with the separators already written there.
    for (int i = 7; i <= n - 8; ++i) {
        const uint8_t v = (i % 2 == 0) ? 1 : 0;
        modules[6][i].kind = QRModuleFunction;
        modules[6][i].value = v;
        modules[i][6].kind = QRModuleFunction;
        modules[i][6].value = v;
    }
    MarkAlignmentPatterns();
}

void QRMatrix::MarkFinderPattern(int row, int column)
{
    const int n = rows;
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const int ring = std::max(std::abs(r - 3), std::abs(c - 3));  // 3 outer, 2 light, <=1 centre
            QRModule& m = modules[row + r][column + c];
            m.kind = QRModuleFunction;
            m.value = ring == 2 ? 0 : 1;
        }
    }
    // The separator runs along the sides that face the symbol's inside: below or above the
    // pattern and beside it, 8 modules each including the shared corner.
    const int sepRow = row == 0 ? 7 : row - 1;
    const int sepColumn = column == 0 ? 7 : column - 1;
    const int rowStart = row == 0 ? 0 : n - 8;
    const int columnStart = column == 0 ? 0 : n - 8;
    for (int i = 0; i < 8; ++i) {
        QRModule& horizontal = modules[sepRow][columnStart + i];
        horizontal.kind = QRModuleFunction;
        horizontal.value = 0;
        QRModule& vertical = modules[rowStart + i][sepColumn];
        vertical.kind = QRModuleFunction;
        vertical.value = 0;
    }
}

void QRMatrix::MarkAlignmentPatterns()
{
    const QRVersionInfo* row = QRVersionRow(version);
    if (row == nullptr)
        return;
    const int n = rows;
    const QRAlignmentInfo& info = QRAlignmentTable[version - 1];
    for (int i = 0; i < info.count; ++i) {
        for (int j = 0; j < info.count; ++j) {
            const int cr = info.centres[i];
            const int cc = info.centres[j];
            // In version 7, with n = 45 and centres 6, 22 and 38, this drops (6, 6), (6, 38) and
            // (38, 6) and keeps the other six.
            if ((cr <= 9 && cc <= 9) || (cr <= 9 && cc > n - 10) || (cc <= 9 && cr > n - 10))
                continue;  // these centres fall on finder patterns
            for (int r = -2; r <= 2; ++r) {
                for (int c = -2; c <= 2; ++c) {
                    QRModule& m = modules[cr + r][cc + c];
                    m.kind = QRModuleFunction;
                    m.value = std::max(std::abs(r), std::abs(c)) == 1 ? 0 : 1;
                }
            }
        }
    }
}

void QRMatrix::MarkInfoAreas()
{
    const int n = rows;
    if (n < 21 || n > QRMaxGridSize)
        return;
    // The value is cleared until sampling, while bitIndex and codewordIndex hold the bit number
    // and copy. The returned pointer aims into this object's own grid.
    auto mark = [this](int r, int c, int32_t kind, int bit, int copy) -> QRModule* {
        QRModule& m = modules[r][c];
        m.kind = kind;
        m.value = 0;
        m.bitIndex = static_cast<uint8_t>(bit);
        m.codewordIndex = copy;
        return &m;
    };
    // Bit k of the first copy, as row and column: down column 8, then left along row 8, stepping
    // over the timing lines at index 6.
    static constexpr int kCopy0[15][2] = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8}, {7, 8}, {8, 8},
                                          {8, 7}, {8, 5}, {8, 4}, {8, 3}, {8, 2}, {8, 1}, {8, 0}};
    for (int k = 0; k < 15; ++k)
        formatModules[k][0] = mark(kCopy0[k][0], kCopy0[k][1], QRModuleFormat, k, 0);
    // The second copy is split: bits 0 to 7 run inward from the right edge of row 8, and bits 8 to
    // 14 run down column 8 from row n - 7 to the last row.
    for (int k = 0; k < 8; ++k)
        formatModules[k][1] = mark(8, n - 1 - k, QRModuleFormat, k, 1);
    for (int k = 8; k < 15; ++k)
        formatModules[k][1] = mark(n - 15 + k, 8, QRModuleFormat, k, 1);

    // This module sits directly above the lower format strip and is dark in every symbol, so it
    // carries no format bit.
    QRModule& dark = modules[n - 8][8];
    dark.kind = QRModuleFunction;
    dark.value = 1;

    // The two blocks are transposes of each other. With n = 45, bit 17 (i = 5, j = 2) lies at (5,
    // 36) and (36, 5).
    if (version >= 7) {
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 3; ++j) {
                const int bit = 3 * i + j;
                versionModules[bit][0] = mark(i, n - 11 + j, QRModuleVersion, bit, 0);
                versionModules[bit][1] = mark(n - 11 + j, i, QRModuleVersion, bit, 1);
            }
        }
    }
}

// The value -1 marks structured append as absent, since 0 is a valid position. The text buffer is
// not wiped; textLength alone says how much of it counts.
void QRMatrix::ResetSegmentState()
{
    eci = 0;
    gs1 = 0;
    applicationIndicator = 0;
    structuredAppendPosition = -1;
    structuredAppendTotal = -1;
    structuredAppendParity = -1;
    textLength = 0;
    modeTransitions.clear();
}
