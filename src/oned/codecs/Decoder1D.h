// Bridge between the 1D locating code and the codecs: owns one codec of every enabled linear
// symbology, decodes ready-made module-width strings, and turns measured scan lines (sub-pixel
// element widths and profile levels) into module-width strings through width-class models
// built from histograms of the widths. Every codec is tried forward and reversed; the first
// one that decodes fills a BarcodeResult.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/TextString.h"
#include "core/result/BarcodeResult.h"
#include "core/result/RecognizerOptions.h"
#include "oned/codecs/Barcodes.h"

class Histogram;

// One width-class model of bars or of spaces: class bounds in pixels and the module count an
// element of each class is given. Classes not in use have bounds 32767 and module count -1.
struct DecoderBarWidths {
    float lower[4];
    float centre[4];
    float upper[4];
    int32_t moduleCount[4];
    int32_t classCount;
};

// The models of one side (bars or spaces) of a scan line, in the order they were built.
class DecoderBarWidthsList : public std::vector<DecoderBarWidths> {
public:
    virtual ~DecoderBarWidthsList() = default;
};

// One measured scan line. corners holds P1..P4 as x, y pairs: P1 to P2 is the reading
// direction along one edge, P4 to P3 along the other. widths are element widths in pixels,
// bar first, alternating; levels the profile level of each element (high for bars, low for
// spaces).
struct ScanlineWidths {
    static constexpr int kCapacity = 1000;
    int32_t corners[8];
    float widths[kCapacity];
    int32_t levels[kCapacity];
    int32_t maxLevel;
    int32_t count;  // elements in use, at most kCapacity - 1
};

// A finished module-width string (and optional alternatives string) with its corners.
struct PatternStrings {
    int32_t corners[8];
    TextString widths;
    TextString alternatives;  // empty, or as long as widths
};

class Decoder1D {
public:
    static constexpr int kMaxCodecs = 20;
    static constexpr int kMaxElements = 1000;
    // Longest width string any codec list is given.
    static constexpr int kMaxStringLength = 999;
    // A scan line needs more elements than this to be tried.
    static constexpr int kMinElements = 11;
    // Width models kept per side and model pairs tried per pass: the enumeration over up to
    // eight histogram peaks can produce hundreds of models, and every pair runs all codecs.
    static constexpr int kMaxModelsPerSide = 16;
    static constexpr int kMaxModelPairs = 64;
    // Codec-list tries of one DecodeScanline call. Back-tracking doubles its tries with every
    // doubtful element; this bounds a hostile line and leaves every real one untouched.
    static constexpr int kMaxListTries = 2048;
    // Widths above this many pixels are no measurement (and would overflow the bin arithmetic).
    static constexpr float kMaxWidth = 1.0e6f;

    Decoder1D();
    Decoder1D(const Decoder1D&) = delete;
    Decoder1D& operator=(const Decoder1D&) = delete;
    virtual ~Decoder1D();

    // Rebuilds the codecs when the (reduced) mask changed; always refreshes their options.
    void SetTypes(int mask, DecodeOutputOptions options);
    // Always 0; success shows in the result (type and confidence set).
    int DecodePatterns(PatternStrings& patterns, BarcodeResult& result);
    // 0, or 9001 for a malformed line (count outside 0..999, a width that is no finite
    // non-negative number) or a failed model build. The line itself is never changed.
    int DecodeScanline(const ScanlineWidths& line, BarcodeResult& result);

    // Codec tries over one list: forward, then reversed, codec by codec; the codec that
    // decoded, or null.
    Barcodes* DecodeTwoWidth(const std::string& widths);
    Barcodes* DecodeMultiWidth(const std::string& widths);
    Barcodes* DecodeTwoWidthWithAlternatives(const std::string& widths, const std::string& alternatives);
    Barcodes* DecodeMultiWidthWithAlternatives(const std::string& widths, const std::string& alternatives);
    void FillResult(Barcodes* codec, BarcodeResult& result);

    // Scan-line model building and classification; they work on the line being decoded.
    int BuildWidthModels(const ScanlineWidths& line, int* quality);
    int BuildClassModels(Histogram& histogram, float scale, DecoderBarWidthsList& list);
    int EnumerateClassModels(Histogram& histogram, float scale, int index, DecoderBarWidths& model,
                             DecoderBarWidthsList& list);
    Barcodes* TryWidthModels(const ScanlineWidths& line);
    void RelaxWidthBounds(const ScanlineWidths& line);
    Barcodes* ClassifyTwoWidth(const ScanlineWidths& line, int from);
    Barcodes* ClassifyMultiWidth(const ScanlineWidths& line, int from);

    // Module counts to a width string: 1..4 give '1'..'4'; a merge code -k replaces the digit
    // written last by k and skips the next element; anything else gives '0'.
    static std::string ModuleCountsToString(const int32_t* counts, int n);

    Barcodes* twoWidthCodecs[kMaxCodecs];
    Barcodes* multiWidthCodecs[kMaxCodecs];
    int32_t twoWidthCount;
    int32_t multiWidthCount;
    int32_t moduleCounts[kMaxElements];
    DecoderBarWidthsList barModels;
    DecoderBarWidthsList spaceModels;
    DecoderBarWidths currentBar;
    DecoderBarWidths currentSpace;
    uint8_t forward;
    int32_t cachedMask;

private:
    void DeleteCodecs();
    Barcodes* DecodeList(Barcodes* const* codecs, int count, const std::string& widths);
    Barcodes* DecodeListWithAlternatives(Barcodes* const* codecs, int count, const std::string& widths,
                                         const std::string& alternatives);
    Barcodes* Classify(const ScanlineWidths& line, int from, bool twoWidth);
    void EmitModel(const DecoderBarWidths& model, float scale, DecoderBarWidthsList& list);
    void SetCornersFrom(const int32_t* corners, BarcodeResult& result) const;

    // Codec-list tries left for the current scan line; DecodeScanline renews it.
    int32_t listTriesLeft_ = kMaxListTries;
};
