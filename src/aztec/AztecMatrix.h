// The module grid of one Aztec symbol: the map of what every module carries (data codeword
// bit, mode-message bit, reference grid, finder), the symbol's corners in the image, and the
// corrected, decoded result. Subclasses fix the kind: compact, full range, rune.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/geometry/FPixel.h"
#include "core/geometry/Geometry.h"
#include "core/image/Bitmap.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"

class AztecCandidate;

struct AztecModuleCell {
    enum Kind : int32_t {
        Unassigned = 0,
        DataBit = 1,
        ModeBit = 2,
        GridLight = 3,
        GridDark = 4,
        FinderLight = 5,
        FinderDark = 6,
    };
    int32_t kind;
    uint16_t word;  // codeword or mode word index
    uint16_t bit;   // bit index, counting down from the most significant
    int32_t colour; // 1 dark, 2 light
};

class AztecMatrix {
public:
    explicit AztecMatrix(int32_t kind);
    virtual ~AztecMatrix();
    AztecMatrix(const AztecMatrix&) = delete;
    AztecMatrix& operator=(const AztecMatrix&) = delete;

    // Sampling, correction and decoding; 1 when the symbol decoded.
    virtual int SampleBilinear(const RecognizerOptions* options, const Bitmap* bitmap,
                               AztecCandidate* candidate);
    virtual int SampleRealigned(const RecognizerOptions* options, const Bitmap* bitmap,
                                AztecCandidate* candidate);
    // Lays out the map for a layer count; 0 when the count is not valid for the kind.
    virtual int SetLayers(int layers) = 0;
    virtual int CornersFromCore(const AztecCandidate* candidate) = 0;
    virtual int CornersFromAxes(const AztecCandidate* candidate);
    virtual int PlaceCodewords(int layers);
    virtual int MarkOrientation(int n);
    virtual int PlaceModeMessage(int n);

    void ReestimateModuleSizes(const RecognizerOptions* options, const Bitmap* bitmap,
                               AztecCandidate* candidate);
    int ComputeAngle();

    // Corrects the codeword buffer (codewordCount entries) in place; 1 when the confidence
    // is not 0 afterwards.
    int CorrectCodewords(int32_t* words);
    // Removes stuffed bits and decodes the data codewords; 1 when the bytes are in the matrix.
    int DecodeData(const int32_t* words);
    int SetData(const uint8_t* bytes, int length);

    AztecModuleCell* CellAt(int row, int column);
    const AztecModuleCell* CellAt(int row, int column) const;
    int AllocateModuleMap();
    int AssignCell(AztecModuleCell* cell, int kind, int word, int bit, int colour);
    int DrawSquareRing(int top, int left, int height, int width, int kind, int colour);

    // Data codeword count (from the mode message); it must not exceed the codeword count.
    void SetDataCodewords(int count) { dataCodewords = count; }

    int GetKind() const { return kind; }
    int GetConfidence() const { return confidence; }
    void SetConfidence(int value) { confidence = value; }
    int GetRows() const { return rows; }
    int GetColumns() const { return columns; }
    int GetLayers() const { return layers; }
    int GetCodewordCount() const { return codewordCount; }
    int GetBitsPerCodeword() const { return bitsPerCodeword; }
    int GetDataCodewords() const { return dataCodewords; }
    int GetGridModules() const { return gridModules; }
    int GetFieldSize() const { return fieldSize; }
    int GetPolynomial() const { return polynomial; }
    const uint8_t* GetData() const { return data.get(); }
    int GetDataLength() const { return dataLength; }
    // The decoded data's ECI and structured-append records (see DecoderAztec::Transitions).
    const std::vector<ModeTransition>& GetModeTransitions() const { return transitions; }
    tagPOINT GetCorner(int i) const { return corners[i]; }
    FPixel GetSubCorner(int i) const { return subCorners[i]; }
    int GetAngle() const { return angle; }

protected:
    int SamplingChecks(AztecCandidate* candidate);
    int FinishSampling(int32_t* words);
    int SampleRealignedGrid(const RecognizerOptions* options, const Bitmap* bitmap,
                            AztecCandidate* candidate, int32_t* words);
    int LayoutFromTable(int layers, const struct AztecLayerInfo& info, int coreArea);
    bool IsGridIndex(int index) const;

    tagPOINT corners[4] = {};
    int32_t kind;
    int32_t confidence = 0;
    int32_t angle = 0;
    FPixel subCorners[4] = {};
    int32_t rows = 0, columns = 0;
    int32_t layers = 0;
    std::unique_ptr<AztecModuleCell[]> map;
    int32_t codewordCount = 0, bitsPerCodeword = 0, dataCodewords = 0;
    int32_t totalBits = 0;
    int32_t coreArea = 0, gridModules = 0;
    int32_t fieldSize = 256, polynomial = 301;
    std::unique_ptr<uint8_t[]> data;
    int32_t dataLength = 0;
    std::vector<ModeTransition> transitions;
    // Bit counter of AssignCell.
    int32_t nextWord = 0, nextBit = 0;
};

class AztecMatrixCompact : public AztecMatrix {
public:
    AztecMatrixCompact() : AztecMatrix(1) {}
    int SetLayers(int layers) override;
    int CornersFromCore(const AztecCandidate* candidate) override;
    void DrawFinder();
};

class AztecMatrixFull : public AztecMatrix {
public:
    AztecMatrixFull() : AztecMatrix(2) {}
    int SetLayers(int layers) override;
    int CornersFromCore(const AztecCandidate* candidate) override;
    void DrawFinder();
    void DrawReferenceGrid();
};

class AztecMatrixRune : public AztecMatrix {
public:
    AztecMatrixRune() : AztecMatrix(3) {}
    int SampleBilinear(const RecognizerOptions* options, const Bitmap* bitmap,
                       AztecCandidate* candidate) override;
    int SetLayers(int layers) override;
    int CornersFromCore(const AztecCandidate* candidate) override;
    void DrawFinder();
    int DecodeRune(const RecognizerOptions* options, const Bitmap* bitmap, AztecCandidate* candidate);
};
