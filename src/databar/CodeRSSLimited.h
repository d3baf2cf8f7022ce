// Decoder of GS1 DataBar Limited symbols: check-character search on scan lines (each hit
// makes two partner edges), the 26-module data characters, the mod-89 checksum and the
// "01" + GTIN-14 result text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "databar/CodeAbstract.h"

namespace veltro {

class CodeRSSLimited : public CodeAbstract {
public:
    CodeRSSLimited();
    explicit CodeRSSLimited(int stripeCount);
    ~CodeRSSLimited() override;

    bool AllowsBestCandidate() const override { return true; }
    int ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                 int stripe) override;
    // ScanLine taking the profile's pixel sums from its finder windows when the reader has
    // coded them for the finder decoders anyway (Limited reads no finder windows itself).
    int ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs, const FinderWindows::View& finders,
                            int angle, int threshold, int stripe) override;
    int CombineEdges(int, int, Edge* first, Edge* second, std::vector<Edge*>& scratch,
                     std::map<int, int>& scratchMap) override;
    std::string FormatText(const std::string& value) override;
    int SymbologyId() const override { return 19; }
    int MatchSymbologyId(int id) const override { return id == 27 ? 27 : -1; }
    double EdgeOffsetA() const override { return 0.0; }
    double EdgeOffsetB() const override { return 0.0; }
    void PairEdges(int pass) override;
    void ValidateResults() override;

    // Check index 0..88 of the 14 runs at `index`, or -1.
    static int MatchCheck(const int* runs, int index);
    // The same with the 14 runs' total already known (the line scan slides it along).
    static int MatchCheck(const int* runs, int index, int total);
    // MatchCheck of up to kMatchBatch windows at once, window k starting at run starts[k]
    // with total totals[k]: lists the windows that match, in their order, in matched[] with
    // their check indices in checks[], and answers how many. A batch holds the windows of a
    // noisy 640-pixel line, so that each of its rounds ends once per line.
    static constexpr int kMatchBatch = 128;
    static int MatchChecks(const int* runs, int count, const int* starts, const int* totals, int* matched,
                           int* checks);
    // value*100 + checksum part of a 26-module data character from its 14 pixel widths
    // (side 1: left character weights, side 0: right). -1 when unreadable.
    static int DecodeCharacter(int modules, uint8_t side, const int* widths);
    static int RSSValue(const int* widths, int widest, bool noNarrow);
    // Combined 13-digit value of the two character values, with the linkage offset removed;
    // -1 above 1999999999999.
    static int64_t CombineValues(int leftValue, int rightValue, bool* linkage);


    int linkage = 0;

private:
    // The line scan with sums[k] the pixels of runs[0..k), or, kBackward, of the profile
    // the runs were reversed from, whose sums the scan then reads from the far end.
    template <bool kBackward>
    int ScanWindows(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold, int stripe,
                    const int* sums);

    std::vector<int> lineSums;  // the line scan's running sums, kept for the next line
};

}  // namespace veltro
