// The reading chain from sampled module values to text, and the entry that decodes a module
// grid handed over as a matrix of dark and light values.
#include "qr/QRMatrix.h"

#include <utility>

bool QRMatrix::DecodeWithCurrentFormat(bool& correctionFailed)
{
    correctionFailed = false;
    if (rows > 0 && columns > 0 && QRVersionRow(version) != nullptr)
        PlaceCodewords();
    if (!ExtractCodewords()) {
        confidence = 30;
        return false;
    }
    confidence = CorrectErrors();
    correctionFailed = confidence < 31;
    if (confidence >= 31) {
        if (!DecodeSegments())
            confidence = 30;
        else if (textLength == 0)
            confidence = 30;  // a symbol that yields no data is not reported as read
    }
    return confidence >= 31;
}

bool QRMatrix::ReadCodewordsAndData()
{
    int32_t level = QRLevelUnknown;
    int32_t pattern = 0;
    if (!ReadFormatInfo(level, pattern)) {
        confidence = 0;
        return false;
    }
    bool correctionFailed = false;
    if (DecodeWithCurrentFormat(correctionFailed))
        return true;
    // A format reading of the wrong orientation can win by chance on a damaged symbol (a
    // reversed reading of an upright one, or the other way round): when it fails correction,
    // undo its orientation and try the best reading of the other one.
    if (correctionFailed && otherOrientation_.found) {
        ClearPlacement();
        Transpose();
        MirrorCorners();
        ecLevel = otherOrientation_.ecLevel;
        mask = otherOrientation_.mask;
        otherOrientation_ = QRFormatReading();
        return DecodeWithCurrentFormat(correctionFailed);
    }
    return false;
}

bool QRMatrix::LoadModuleGrid(const uint8_t* grid, int size, int rowStride)
{
    ResetSegmentState();
    version = -1;
    confidence = 0;
    if (grid == nullptr || size < QRGridSizeOf(QRMinVersion) || size > QRMaxGridSize || (size - 17) % 4 != 0 ||
        rowStride < size)
        return false;
    if (!SetVersion((size - 17) / 4))
        return false;
    polarity = 1;
    corners[0] = tagPOINT{0, 0};
    corners[1] = tagPOINT{size, 0};
    corners[2] = tagPOINT{size, size};
    corners[3] = tagPOINT{0, size};
    angle = ComputeAngle();
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            modules[r][c].value = grid[static_cast<size_t>(r) * rowStride + c] != 0 ? 1 : 0;
    return true;
}

bool QRMatrix::DecodeModuleGrid(const uint8_t* grid, int size, int rowStride)
{
    return LoadModuleGrid(grid, size, rowStride) && ReadCodewordsAndData();
}
