// Decoder of GS1 DataBar Expanded (and Expanded Stacked) symbols: finder search on scan
// lines, the 17-module data characters, the finder sequences and mod-211 checksum, and
// the expansion of the data bits into the GS1 element string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "databar/CodeAbstract.h"

namespace veltro {

class CodeRSSExpanded : public CodeAbstract {
public:
    struct Finder {
        Edge* edge = nullptr;
        Finder* previous = nullptr;
        int position = 0;
    };

    CodeRSSExpanded();
    explicit CodeRSSExpanded(int stripeCount);
    ~CodeRSSExpanded() override;

    bool AllowsBestCandidate() const override { return true; }
    int ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                 int stripe) override;
    bool ReadsFinderWindows() const override { return true; }
    int ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs, const FinderWindows::View& finders,
                            int angle, int threshold, int stripe) override;
    int CombineEdges(int, int, Edge*, Edge*, std::vector<Edge*>&, std::map<int, int>&) override { return 0; }
    std::string FormatText(const std::string& value) override { return value; }
    int SymbologyId() const override { return 28; }
    int MatchSymbologyId(int id) const override { return id == 27 ? 27 : -1; }
    double EdgeOffsetA() const override { return 5.0; }
    double EdgeOffsetB() const override { return 5.0; }
    void FilterResults() override;

    // Finder value 0..5 (A..F) of the three runs at `index`, or -1.
    static int MatchFinder(const int* runs, int index, uint8_t orientation);
    // Finder index of a FinderCode, or -1.
    static int FinderOfCode(int code);
    // The table FinderOfCode reads, for scans that look up every coded window.
    static const FinderCodeIndex& FinderIndex();
    // Value 0..4095 of a data character from its 8 pixel widths, or -1.
    static int DecodeCharacter(const int* widths);
    static int RSSValue(const int* widths, int widest, bool noNarrow);
    static bool RSSWidths(int value, int modules, int widest, bool noNarrow, int* widths);
    // Does the mod-211 checksum over the n data character values equal `checksum`?
    static bool VerifyChecksum(const int* values, int count, int checksum);
    // Finder value expected at `position` of a chain of `finders` finders (2..11), or -1.
    static int SequenceFinder(int finders, int position);

    // The GS1 element string of the data bits (one int 0/1 per bit); empty when rejected.
    static std::string DecodeGS1Data(const int* bits, int length);
    static std::string DecodeGeneralPurpose(const int* bits, int length, int start);
    static std::string DecodeTwelveDigits(const int* bits, int length, int start);
    static std::string PaddedDecimal(int64_t value, int width);
    static std::string GTINCheckDigit(const std::string& text);

    bool LinkFinder(const Finder* last, Edge* candidate, int pass) const;
    // (x, R): index of the finder that ends the result and finders per row; false when the
    // chain is neither one row nor a stacked layout.
    static bool CheckFinderSequence(const Finder* last, int* x, int* perRow);
    static void SetOutline(const std::vector<Edge*>& edges, int finders, int index, int perRow);
};

}  // namespace veltro
