// One located Aztec bull's-eye: its core corners, the refined square around the core, the
// fitted side lines, module sizes, the kind and layout of the symbol and its mode message.
#pragma once

#include <cstdint>
#include <memory>

#include "core/geometry/FPixel.h"
#include "core/geometry/Geometry.h"
#include "core/geometry/LineFit.h"
#include "core/image/Bitmap.h"
#include "core/result/RecognizerOptions.h"

// The fits kept per side; only the third holds the side line on the reading path.
struct AztecAxisFits {
    LineFit fits[3];
};

// Cells of the mode-message ring: 4 (core size - 1) + 1 at most.
constexpr int kAztecRingCells = 57;

class AztecCandidate {
public:
    explicit AztecCandidate(const tagPOINT corners[4]);
    ~AztecCandidate();
    AztecCandidate(const AztecCandidate&) = delete;
    AztecCandidate& operator=(const AztecCandidate&) = delete;

    // 1 when the core is a compact or full-range bull's-eye whose mode message was read.
    int VerifyBullseye(const RecognizerOptions* options, const Bitmap* bitmap);
    int RefineCentre(const RecognizerOptions* options, const Bitmap* bitmap);
    int ReadModeMessage(const RecognizerOptions* options, const Bitmap* bitmap);
    int ModeMessageToWords();
    // 0 when the words are (or were corrected into) a codeword; sets the confidence.
    int CorrectModeMessage();
    int ApplyOrientation(int rotation, bool mirrored);
    void RestoreModuleSizes();
    // Sets the kind (1 compact, 2 full range) with its mode-message layout and core size.
    void SetLayout(int kind);
    // Layers, data codewords or rune value from the corrected mode words.
    void ApplyModeWords();

    LineFit& SideLine(int side) { return axisFits[side]->fits[2]; }
    const LineFit& SideLine(int side) const { return axisFits[side]->fits[2]; }

    FPixel refined[4] = {};
    std::unique_ptr<AztecAxisFits> axisFits[4];
    int32_t centreX = 0, centreY = 0;
    double subX = 0.0, subY = 0.0;
    tagPOINT core[4] = {};
    double moduleSize = -1.0, moduleSizeA = -1.0, moduleSizeB = -1.0;
    double savedModuleSize = -1.0, savedModuleSizeA = -1.0, savedModuleSizeB = -1.0;
    int32_t layers = -1;
    int32_t dataCodewords = 0;
    int32_t coreSize = -1;
    int32_t kind = 0;  // 0 none, 1 compact, 2 full range, 3 rune
    int32_t wordCount = 0, bitsPerWord = 0, dataWords = 0, checkWords = 0;
    int32_t confidence = 0;
    int32_t runeValue = -1;
    int32_t words[10] = {};
    int32_t ring[kAztecRingCells] = {};
};

// Ring count of the segment a -> b: runs less an outer run of the background at either end;
// 0 when the scan fails or more than 11 runs remain after merging short ones.
int CountRingsAlongLine(const AztecCandidate* candidate, const RecognizerOptions* options,
                        const Bitmap* bitmap, tagPOINT a, tagPOINT b);

// Light fraction (0..1) of the one-pixel square centred at p.
double LightCoverageAt(FPixel p, const Bitmap* bitmap);

// start moved by `distance` along a line of the given slope (steep: x = slope y + c), in the
// sense that leads from a towards b.
FPixel StepAlongSlope(double distance, double slope, int steep, FPixel start, FPixel a, FPixel b);

// Corner code of a ring corner from its previous, own and next cell (1 ink, 2 background).
int CornerCodeOf(int previous, int corner, int next);
// 1 and the rotation and mirrored flag when the four corner codes show an orientation.
int FindOrientation(const int codes[4], int* rotation, bool* mirrored);
// Reverses the ring samples of a ring of n cells per side.
void MirrorRing(int32_t* ring, int n);
