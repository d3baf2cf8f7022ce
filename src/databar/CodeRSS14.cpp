// GS1 DataBar omnidirectional decoder: finder hits on scan lines, the pairing of a left and
// a right finder edge into a result, the result text and the outward shift of the edges
// that outline a confirmed result.
#include "databar/CodeRSS14.h"

#include "databar/CharacterRank.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "databar/BarCode.h"
#include "databar/Edge.h"

namespace veltro {

CodeRSS14::CodeRSS14() : CodeAbstract(1) {}

CodeRSS14::CodeRSS14(int stripeCount) : CodeAbstract(stripeCount) {}

CodeRSS14::~CodeRSS14() = default;

int CodeRSS14::ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold, int stripe)
{
    return ScanWithOwnFinders(lineX, lineY, runCount, runs, angle, threshold, stripe);
}

int CodeRSS14::ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs,
                                   const FinderWindows::View& finders, int angle, int threshold, int stripe)
{
    int smallest = INT_MAX;
    if (runs == nullptr || runCount < 5)
        return smallest;
    // A window starting at a light run is a finder in pattern order, one starting at a dark
    // run a mirrored finder (its match read from i + 2 backwards).
    const int from = runs[0] == 0 ? 1 : 0;
    // On a noisy line most coded windows are the finder of no symbol, at random: they are
    // sorted out without a branch per window (FinderOfCode answers -1 for the code -1 of a
    // window coded only the other way), and the finders recorded in line order.
    const FinderCodeIndex& finderOf = FinderIndex();
    finders.SortCoded(
        from,
        [&](int i, int* noted) {
            // The code in pattern order from a light run, the mirrored one from a dark run.
            const int inOrder = finders.InOrder(i), mirrored = finders.Mirrored(i);
            noted[0] = finderOf(inOrder + (mirrored - inOrder) * (i & 1));
            return noted[0] >= 0;
        },
        [&](int i, const int* noted) {
            const int* q = runs + i;
            AddDetection(lineX, lineY, runs, i, finders.Offset(i), 5, angle, noted[0], i % 2 == 0 ? 1 : 0, threshold,
                         stripe);
            smallest = std::min(smallest, q[0] + q[1] + q[2] + q[3] + q[4]);
        });
    return smallest;
}

int CodeRSS14::CombineEdges(int, int, Edge* a, Edge* b, std::vector<Edge*>&, std::map<int, int>&)
{
    const int va = a->GetFirstValue(), vb = b->GetFirstValue();
    if (va < 0 || vb < 0)
        return 0;
    int left = -1, right = -1;
    FinderPairOfChecksum((va % 100 + vb % 100) % 79, &left, &right);
    if (a->GetPattern() != left || b->GetPattern() != right)
        return 0;
    bool linked = false;
    const int64_t v = CombineValues(va / 100, vb / 100, &linked);
    if (v < 0)
        return 0;
    if (linked)
        linkage = 1;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    results.push_back(new BarCode(text, 15, -1, a, b, 18, 0, 0.0, 2));
    return 1;
}

std::string CodeRSS14::FormatText(const std::string& value) { return GtinText(value, linkage != 0); }

void CodeRSS14::ValidateResults()
{
    CodeAbstract::ValidateResults();
    ExtendAndShiftResultEdges(20, 15);
}


}  // namespace veltro

