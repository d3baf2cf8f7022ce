// The model of one QR Code symbol being decoded: version and level, the module grid with its
// function-pattern map, the locator triple and corners, the two samplings of the grid (straight
// grid lines, then projective cells between alignment patterns), format and version
// information, codeword placement, per-block error correction and the data segments.
#pragma once

#include "core/ecc/BitStream.h"
#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "qr/QRModule.h"
#include "qr/QRPositionLocator.h"
#include "qr/QRTables.h"

#include <cstdint>
#include <vector>

// Mode codes of the ModeTransition records, one per data segment.
enum QRModeCode : int32_t {
    QRModeNumeric = 0,
    QRModeAlphanumeric = 1,
    QRModeByte = 2,
    QRModeKanji = 3,
    QRModeEci = 4,
    QRModeFnc1First = 5,
    QRModeFnc1Second = 6,
    QRModeStructuredAppend = 7,
};

constexpr int QRMaxTextLength = 7100;

// The outcome of reading one format-information copy.
struct QRFormatReading {
    bool found = false;
    int32_t ecLevel = QRLevelUnknown;
    int32_t mask = 0;
    int32_t distance = 15;
};

class QRMatrix {
public:
    QRMatrix();
    virtual ~QRMatrix() = default;

    QRMatrix(const QRMatrix&) = delete;
    QRMatrix& operator=(const QRMatrix&) = delete;

    // Decodes one ordered locator triple (A the corner pattern, B clockwise next, C): module
    // counts, version, then the straight-line sampling and, when that fails, the projective
    // one. True when the symbol decoded with a confidence of at least 31; otherwise
    // GetVersion tells whether the symbol was at least located.
    bool Decode(const Bitmap* bitmap, const QRPositionLocator& a, const QRPositionLocator& b,
                const QRPositionLocator& c);

    bool GetVersion(int32_t& out) const;
    bool SetVersion(int32_t newVersion);
    int32_t ComputeAngle();
    // Exchanges corners 2 and 4, as a mirrored symbol's reading direction asks, and takes the
    // angle from the corners as they now stand.
    void MirrorCorners();

    // First attempt: corners from the locators, modules sampled along straight lines between
    // the symbol's left and right edges, version blocks read beside B and C.
    void ComputeCorners();
    bool SampleModules(const Bitmap* bitmap);
    int32_t ReadVersionTopRight(const Bitmap* bitmap);
    int32_t ReadVersionBottomLeft(const Bitmap* bitmap);

    // Second attempt: a rectified square of SampleResolution() pixels, finder patterns
    // re-located by template, the far corner refined from the edges, alignment patterns
    // located, and every module sampled through the projective map of its cell.
    int32_t SampleResolution() const;
    bool RefineFinderCorners(const Bitmap* bitmap);
    bool RefineWithAlignmentPatterns(const Bitmap* bitmap);
    bool SampleWithAlignment(const Bitmap* bitmap);

    void MarkFunctionPatterns();
    void MarkFinderPattern(int row, int column);
    void MarkAlignmentPatterns();
    void MarkInfoAreas();

    // Format information, masks and codeword placement.
    QRFormatReading ReadFormatBitsTopLeft(bool reversed);
    QRFormatReading ReadFormatBitsSplit(bool reversed);
    // The format word of one copy (0 top-left, 1 split), adopted when it decodes.
    QRFormatReading ReadFormatCopy(int copy, bool reversed);
    bool ReadFormatInfo(int32_t& outEcLevel, int32_t& outMask);
    bool Transpose();
    bool IsMaskedModule(int row, int column) const;
    bool PlaceCodewords();
    bool NextCodewordModule(int codeword, int& row, int& column, int& state, int32_t kind);
    bool ExtractCodewords();

    // Error correction and data segments.
    int32_t CorrectErrors();
    bool DecodeSegments();
    bool DecodeNumeric();
    bool DecodeAlphanumeric();
    bool DecodeByte();
    bool DecodeKanji();
    bool ReadEciDesignator();
    bool ReadStructuredAppend();
    void AppendDataChar(char c, bool& pendingPercent);

    // Format, placement, extraction, correction and segments over the sampled module values;
    // true when the symbol decoded with a confidence of at least 31. A mirrored symbol whose
    // reversed format reading fails correction is retried in the normal orientation.
    bool ReadCodewordsAndData();

    // Decodes a sampled module grid: `size` x `size` values (non-zero = the colour of the
    // finder rings), row i at grid[i * rowStride]. The size gives the version. True when the
    // symbol decoded; text, textLength, confidence, corners and modeTransitions hold the result
    // (corners in module units).
    bool DecodeModuleGrid(const uint8_t* grid, int size, int rowStride);
    // The first half of DecodeModuleGrid: sets the version from the size and the module values
    // from the grid; false for a null grid, a size that is no QR grid size or a short stride.
    bool LoadModuleGrid(const uint8_t* grid, int size, int rowStride);

    QRModule& ModuleAt(int row, int column) { return modules[row][column]; }
    const QRModule& ModuleAt(int row, int column) const { return modules[row][column]; }
    const QRErrorLevelInfo* LevelInfo() const;
    int DataCodewordCount() const;

    int32_t version = -1;
    int32_t ecLevel = QRLevelUnknown;
    int32_t rows = -1;
    int32_t columns = -1;
    int32_t polarity = 1;
    int32_t confidence = 0;
    char text[QRMaxTextLength] = {};
    int32_t textLength = 0;
    int32_t mask = 0;
    QRModule modules[QRMaxGridSize][QRMaxGridSize];
    QRModule* formatModules[15][2] = {};
    QRModule* versionModules[18][2] = {};
    QRPositionLocator locators[3];  // A, B, C of the current triple
    tagPOINT corners[4] = {};  // top-left, top-right, bottom-right, bottom-left
    // Alignment pattern centres of the second attempt: [row index][column index] over the
    // version's alignment coordinates, as image points.
    std::vector<std::vector<tagPOINT>> alignmentCentres;
    int32_t angle = 0;
    int32_t secondAttempt = 0;
    BitStream stream;
    uint8_t ecCodewords[QRMaxEcCodewords + 2] = {};

    // Segment state, reset for every decode.
    int32_t eci = 0;
    uint8_t gs1 = 0;
    int32_t applicationIndicator = 0;
    int32_t structuredAppendPosition = -1;
    int32_t structuredAppendTotal = -1;
    int32_t structuredAppendParity = -1;
    std::vector<ModeTransition> modeTransitions;

private:
    void ResetSegmentState();
    void ClearPlacement();
    bool DecodeWithCurrentFormat(bool& correctionFailed);
    void FillStream();
    bool ReadBitsOrFail(int count, uint32_t& out);
    void AppendByte(uint8_t byte);
    int CharacterCountBits(int mode) const;

    // Data codewords in de-interleaved order, corrected in place; the stream is filled from it.
    uint8_t dataCodewords_[QRMaxDataCodewords + 2] = {};
    // The best reading of the orientation that lost, kept for a retry.
    QRFormatReading otherOrientation_;
};
