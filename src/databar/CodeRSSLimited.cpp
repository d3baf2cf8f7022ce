// GS1 DataBar Limited decoder: check-character hits on scan lines (two partner edges per
// hit), the combination of the two data characters into a result, and the result text.
#include "databar/CodeRSSLimited.h"


#include <algorithm>
#include <climits>
#include <cstdio>

#include "databar/BarCode.h"
#include "databar/CodeRSS14.h"
#include "databar/Edge.h"

namespace veltro {


CodeRSSLimited::CodeRSSLimited() : CodeAbstract(1) {}

CodeRSSLimited::CodeRSSLimited(int stripeCount) : CodeAbstract(stripeCount) {}

CodeRSSLimited::~CodeRSSLimited() = default;

int CodeRSSLimited::ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                             int stripe)
{
    int smallest = INT_MAX;
    if (runs == nullptr || runCount < 1)
        return smallest;
    const int start = runs[0] == 0 ? 2 : 0;
    if (runCount <= start + 13)
        return smallest;
    for (int i = start; i + 14 <= runCount; i += 2) {
        int f = 0;
        for (int k = 0; k < 14; ++k)
            f += runs[i + k];
        const int low = f / 24, high = f / 12;
        if (runs[i + 12] < low || runs[i + 12] > high || runs[i + 13] < low || runs[i + 13] > high)
            continue;
        const int check = MatchCheck(runs, i);
        if (check < 0)
            continue;
        Edge* ea = AddDetection(lineX, lineY, runs, i, 14, angle, check, 1, threshold, stripe);
        Edge* eb = AddDetection(lineX, lineY, runs, i, 14, angle, check, 0, threshold, stripe);
        if (ea != nullptr && eb != nullptr) {
            const auto partnersA = ea->GetPartners();
            if (std::find(partnersA.begin(), partnersA.end(), eb) == partnersA.end())
                ea->LinkPartner(eb);
            const auto partnersB = eb->GetPartners();
            if (std::find(partnersB.begin(), partnersB.end(), ea) == partnersB.end())
                eb->LinkPartner(ea);
        }
        smallest = std::min(smallest, f);
    }
    return smallest;
}

int CodeRSSLimited::CombineEdges(int, int, Edge* a, Edge* b, std::vector<Edge*>&, std::map<int, int>&)
{
    const int va = a->GetFirstValue(), vb = b->GetFirstValue();
    if (va < 0 || vb < 0)
        return 0;
    const int c = (va % 100 + vb % 100) % 89;
    if (a->GetPattern() != c || b->GetPattern() != c)
        return 0;
    bool linked = false;
    const int64_t v = CombineValues(va / 100, vb / 100, &linked);
    if (v < 0)
        return 0;
    if (linked)
        linkage = 254;
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    results.push_back(new BarCode(text, 15, -1, a, b, 19, 0, 0.0, 2));
    return 1;
}

std::string CodeRSSLimited::FormatText(const std::string& value) { return CodeRSS14::GtinText(value, linkage != 0); }

void CodeRSSLimited::ValidateResults()
{
    CodeAbstract::ValidateResults();
    ExtendAndShiftResultEdges(28, 18);
}


}  // namespace veltro

