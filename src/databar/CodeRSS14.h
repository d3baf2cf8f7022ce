// Decoder of GS1 DataBar omnidirectional symbols: finder search on scan lines, the outer
// (16-module) and inner (15-module) data characters, the mod-79 checksum that selects the
// finder pair, and the "01" + GTIN-14 result text.
#pragma once

#include <cstdint>
#include <string>

#include "databar/CodeAbstract.h"

namespace veltro {

class CodeRSS14 : public CodeAbstract {
public:
    CodeRSS14();
    explicit CodeRSS14(int stripeCount);
    ~CodeRSS14() override;

    bool AllowsBestCandidate() const override { return true; }
    int ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                 int stripe) override;
    bool ReadsFinderWindows() const override { return true; }
    int ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs, const FinderWindows::View& finders,
                            int angle, int threshold, int stripe) override;
    int CombineEdges(int, int, Edge* first, Edge* second, std::vector<Edge*>& scratch,
                     std::map<int, int>& scratchMap) override;
    std::string FormatText(const std::string& value) override;
    int SymbologyId() const override { return 18; }
    int MatchSymbologyId(int id) const override { return id == 27 ? 27 : -1; }
    double EdgeOffsetA() const override { return 0.0; }
    double EdgeOffsetB() const override { return 0.0; }
    void ValidateResults() override;

    // Finder index 0..8 of the three runs at `index` (in pattern order for orientation 1,
    // mirrored for 0), or -1.
    static int MatchFinder(const int* runs, int index, uint8_t orientation);
    // Finder index of a FinderCode, or -1.
    static int FinderOfCode(int code);
    // The table FinderOfCode reads, for scans that look up every coded window.
    static const FinderCodeIndex& FinderIndex();
    // value*100 + checksum part of a character of `modules` (16 outer, 15 inner) from its 8
    // pixel widths; variant 1..4 selects the checksum weights. -1 when unreadable.
    static int DecodeCharacter(int modules, int variant, const int* widths);
    static int RSSValue(const int* widths, int widest, bool noNarrow);
    // Finder pair of a checksum: left = c/9 and right = c%9 after the standard's gaps at 8 and 72.
    static void FinderPairOfChecksum(int checksum, int* left, int* right);
    // Combined 13-digit value of the two half values, with the linkage offset removed;
    // -1 past the linked range.
    static int64_t CombineValues(int leftValue, int rightValue, bool* linkage);
    // "01" + the digits padded to 13 + the mod-10 check digit, with the byte 254 in front when linked.
    static std::string GtinText(const std::string& digits, bool linkage);


    int linkage = 0;
};

}  // namespace veltro
