// GS1 DataBar Limited decoder: check-character hits on scan lines (two partner edges per
// hit), the combination of the two data characters into a result, and the result text.
#include "databar/CodeRSSLimited.h"


#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "databar/BarCode.h"
#include "databar/CodeRSS14.h"
#include "databar/Edge.h"

namespace veltro {


namespace {

// For the passing lanes of a group of four windows, lane j as bit j of the index: the
// places of the passing windows after the group's first (windows start two runs apart),
// in lane order, and how many pass. A row fills 32 bytes, so that the lanes' bits, taken
// as multiples of it, give its place in bytes.
struct alignas(32) PassingLanes {
    int places[4];
    int count;
};
static_assert(sizeof(PassingLanes) == 32, "a row of the passing lanes fills 32 bytes");
constexpr PassingLanes kPassing[16] = {
    {{0, 0, 0, 0}, 0},
    {{0, 0, 0, 0}, 1},
    {{2, 0, 0, 0}, 1},
    {{0, 2, 0, 0}, 2},
    {{4, 0, 0, 0}, 1},
    {{0, 4, 0, 0}, 2},
    {{2, 4, 0, 0}, 2},
    {{0, 2, 4, 0}, 3},
    {{6, 0, 0, 0}, 1},
    {{0, 6, 0, 0}, 2},
    {{2, 6, 0, 0}, 2},
    {{0, 2, 6, 0}, 3},
    {{4, 6, 0, 0}, 2},
    {{0, 4, 6, 0}, 3},
    {{2, 4, 6, 0}, 3},
    {{0, 2, 4, 6}, 4},
};

}  // namespace

CodeRSSLimited::CodeRSSLimited() : CodeAbstract(1) {}

CodeRSSLimited::CodeRSSLimited(int stripeCount) : CodeAbstract(stripeCount) {}

CodeRSSLimited::~CodeRSSLimited() = default;

int CodeRSSLimited::ScanLine(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                             int stripe)
{
    if (runs == nullptr || runCount < 1)
        return INT_MAX;
    // sums[k]: the pixels of runs[0..k), so a window's total and its place on the line are
    // differences of two sums.
    if (lineSums.size() < static_cast<size_t>(runCount) + 1)
        lineSums.resize(static_cast<size_t>(runCount) + 1);
    int* sums = lineSums.data();
    sums[0] = 0;
    for (int k = 0; k < runCount; ++k)
        sums[k + 1] = sums[k] + runs[k];
    return ScanWindows<false>(lineX, lineY, runCount, runs, angle, threshold, stripe, sums);
}

int CodeRSSLimited::ScanLineWithFinders(int lineX, int lineY, int runCount, const int* runs,
                                        const FinderWindows::View& finders, int angle, int threshold, int stripe)
{
    if (runs == nullptr || runCount < 1 || finders.RunCount() != runCount)
        return ScanLine(lineX, lineY, runCount, runs, angle, threshold, stripe);
    // The profile read backwards takes the coded profile's sums as they are, read from the
    // far end (see ScanWindows).
    if (finders.reversed)
        return ScanWindows<true>(lineX, lineY, runCount, runs, angle, threshold, stripe, finders.Sums());
    return ScanWindows<false>(lineX, lineY, runCount, runs, angle, threshold, stripe, finders.Sums());
}

template <bool kBackward>
int CodeRSSLimited::ScanWindows(int lineX, int lineY, int runCount, const int* runs, int angle, int threshold,
                                int stripe, const int* sums)
{
    // The pixels of the runs before run k, P(k), and so a window's total and its place on
    // the line, are differences of two sums. Read forwards P(k) is sums[k]; read backwards
    // the runs before run k are the last k runs of the coded profile, P(k) is
    // sums[runCount] - sums[runCount - k], and P(b) - P(a) is end[-a] - end[-b] with end
    // the last sum: the same values, with no sums laid out afresh for the line.
    const int* const end = sums + runCount;
    int smallest = INT_MAX;
    const int start = runs[0] == 0 ? 2 : 0;
    if (runCount <= start + 13)
        return smallest;
    // Windows start at the light runs from `start`; they are tested a batch at a time for
    // their last two runs, on every window of the batch, four at a time and without a branch
    // (on noise about half pass, at random); the windows that pass are then listed, and
    // those left by the test below matched together, their hits recorded in line order.
    const int windows = (runCount - 14 - start) / 2 + 1;
    int starts[kMatchBatch], totals[kMatchBatch], matched[kMatchBatch], checks[kMatchBatch];
    int listed[kMatchBatch];
    typedef int Lanes __attribute__((vector_size(16)));
    typedef unsigned UnsignedLanes __attribute__((vector_size(16)));
    typedef int Pair __attribute__((vector_size(8)));
    for (int first = 0; first < windows; first += kMatchBatch) {
        const int count = std::min(kMatchBatch, windows - first);
        const int from = start + 2 * first;
        // Each of the last two runs between f/24 and f/12 (integer divisions, ends included),
        // tested without dividing: x >= f/24 exactly when 24 * x >= f - 23, x <= f/12 when
        // 24 * x <= 2 * f, so 24 * x - (f - 23) lies in 0 .. f + 23, one unsigned comparison.
        // Every check pattern has 16 modules before its two last 1-module elements, so a
        // window that matches reaches q12 with the carry 18 * (f - q12 - q13) - 16 * f, and
        // q12 then rounds to one module only when 18 * q13 exceeds MatchCheck's roundUp
        // (f - f / 2 - 1): a window failing that cannot match, and is not walked.
        // f - f / 2 is f / 2 rounded up (the total, a sum of runs, is never negative), so
        // 18 * q13 > f - f / 2 - 1 holds exactly when 18 * q13 >= f / 2, or 36 * q13 >= f.
        // Four windows at a time, one in each lane: their sums and runs are read as pairs of
        // vectors of four and split into even and odd places (windows start two runs
        // apart). The lanes that pass are written to the list in line order at once: their
        // bits index a table of the passing lanes' places, which are stored as one vector,
        // the lanes after the last passing one overwritten by the next group or unread.
        // The sums after the windows are read from i + 13 on, so that the last window's
        // last sum ends the load; the at most three windows left over go one at a time.
        int passing = 0;
        int w = 0;
        {
            const UnsignedLanes bitOf = {1u * sizeof(PassingLanes), 2u * sizeof(PassingLanes),
                                         4u * sizeof(PassingLanes), 8u * sizeof(PassingLanes)};
            // The unsigned comparison x <= y as the signed one of x and y with their top bits
            // turned, here taken into the bounds: x - lowest + 2^31 is x less lowest - 2^31.
            const UnsignedLanes top = {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u};
            Lanes firsts = {from, from, from, from};
            for (; w + 4 <= count; w += 4) {
                const int i = from + 2 * w;
                Lanes s0, s1, e0, e1, r0, r1;
                Lanes f;
                if constexpr (kBackward) {
                    // P(i + 2j + 14) - P(i + 2j) is end[-i - 2j] - end[-i - 2j - 14]: the
                    // first from the eight sums up to end[-i], the second from the eight
                    // from end[-i - 20] on, each read from its top.
                    std::memcpy(&s0, end - i - 7, sizeof s0);
                    std::memcpy(&s1, end - i - 3, sizeof s1);
                    std::memcpy(&e0, end - i - 20, sizeof e0);
                    std::memcpy(&e1, end - i - 16, sizeof e1);
                    f = __builtin_shufflevector(s0, s1, 7, 5, 3, 1) - __builtin_shufflevector(e0, e1, 6, 4, 2, 0);
                } else {
                    std::memcpy(&s0, sums + i, sizeof s0);
                    std::memcpy(&s1, sums + i + 4, sizeof s1);
                    std::memcpy(&e0, sums + i + 13, sizeof e0);
                    std::memcpy(&e1, sums + i + 17, sizeof e1);
                    f = __builtin_shufflevector(e0, e1, 1, 3, 5, 7) - __builtin_shufflevector(s0, s1, 0, 2, 4, 6);
                }
                std::memcpy(&r0, runs + i + 12, sizeof r0);
                std::memcpy(&r1, runs + i + 16, sizeof r1);
                const UnsignedLanes q12 = reinterpret_cast<UnsignedLanes>(__builtin_shufflevector(r0, r1, 0, 2, 4, 6));
                const UnsignedLanes q13 = reinterpret_cast<UnsignedLanes>(__builtin_shufflevector(r0, r1, 1, 3, 5, 7));
                const UnsignedLanes uf = reinterpret_cast<UnsignedLanes>(f);
                const UnsignedLanes lowest = uf - 23u - top;
                const Lanes span = reinterpret_cast<Lanes>(uf + 23u + top);
                // 24 * x as 16 * x + 8 * x and 36 * x as 32 * x + 4 * x: SSE2 has no
                // multiplication of 32-bit lanes. Each lane gathers its reasons to fail.
                const Lanes fails = (reinterpret_cast<Lanes>((q12 << 4) + (q12 << 3) - lowest) > span) |
                                    (reinterpret_cast<Lanes>((q13 << 4) + (q13 << 3) - lowest) > span) |
                                    (f > reinterpret_cast<Lanes>((q13 << 5) + (q13 << 2)));
                const UnsignedLanes bits = ~reinterpret_cast<UnsignedLanes>(fails) & bitOf;
                const UnsignedLanes half = bits | __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
                const unsigned offset = (half | __builtin_shufflevector(half, half, 1, 0, 3, 2))[0];
                const PassingLanes& row =
                    *reinterpret_cast<const PassingLanes*>(reinterpret_cast<const char*>(kPassing) + offset);
                Lanes places;
                std::memcpy(&places, row.places, sizeof places);
                const Lanes listedHere = firsts + places;
                std::memcpy(listed + passing, &listedHere, sizeof listedHere);
                passing += row.count;
                firsts += 8;
            }
        }
        for (; w < count; ++w) {
            const int i = from + 2 * w;
            const int f = kBackward ? end[-i] - end[-i - 14] : sums[i + 14] - sums[i];
            const int q12 = runs[i + 12], q13 = runs[i + 13];
            const unsigned lowest = static_cast<unsigned>(f - 23), span = static_cast<unsigned>(f + 23);
            const bool lastOne = 36 * q13 >= f;
            const bool inside = (24 * static_cast<unsigned>(q12) - lowest <= span) &
                                (24 * static_cast<unsigned>(q13) - lowest <= span) & lastOne;
            listed[passing] = i;
            passing += inside;
        }
        // MatchCheck rounds an element with M modules before it and P pixels up to its end
        // from its scaled width with the carry, which is 18 * P - f * M: to 1 module within
        // (-f, two), to 2 within [two, two + f) and to 3 within [two + f, two + 3 * f),
        // two = f + f / 2 + 1, and any other value fits no pattern. So with Pn the pixels of
        // a window's first n runs, a window matches a pattern only where each of its elements
        // ends within the range that the pattern's modules give it, and a window outside the
        // ranges of all 89 patterns cannot match. The tenth element's range is tested, as it
        // follows from the ninth's modules: a pattern with M modules before the ninth element,
        // m9 in it and m10 in the tenth allows u = 18 * P9 with u - f * M in the range of m9
        // and v = 18 * P10 with v - f * (M + m9) in that of m10: a box of (u, v). The
        // patterns' (M, m9, m10) are (8, 1 to 3, 1 to 3) but for (8, 3, 3); (9, 1, 1 to 3),
        // (9, 2, 1 or 2), (9, 3, 1); (10, 1, 1 or 2), (10, 2, 1); (11, 1, 1). Joined, their
        // boxes leave v in (8 * f, 12 * f + two), or in (8 * f, 13 * f + two) while u lies in
        // (8 * f, 9 * f + two), where the patterns (9, 1, 3) reach. The floor of v rises with
        // u, to 9 * f from u = 8 * f + two, 10 * f from 9 * f + two and 11 * f from
        // 11 * f + two, but each time below u (two > f), and v >= u as P10 >= P9 (no run is
        // negative): only 8 * f is tested. Below, a = u - 8 * f - two and b = v - 8 * f.
        // On noise the test drops over half of the windows left by the test of the last two
        // runs, most of which the walk would have dropped only late; it is made on those
        // windows only, as it costs more. Other ranges, such as u's own (7 * f, 12 * f + two)
        // or the seventh element's (5 * f < 18 * P7 < 9 * f + two), are left to the walk: on
        // noise they would drop some four in a hundred windows more, for more than the walk
        // spends on those.
        // Four windows at a time, one in each lane, and the at most three left over one at a
        // time, with the same sums and comparisons.
        int kept = 0;
        int at = 0;
        for (; at + 4 <= passing; at += 4) {
            const int* in = listed + at;
            // The sums after the ninth and tenth runs lie side by side: one load of a pair each
            // (read backwards, the one after the tenth run comes first).
            Lanes f, p9, p10;
            Pair n0, n1, n2, n3;
            if constexpr (kBackward) {
                const int* const at0 = end - in[0];
                const int* const at1 = end - in[1];
                const int* const at2 = end - in[2];
                const int* const at3 = end - in[3];
                const Lanes base = {at0[0], at1[0], at2[0], at3[0]};
                f = base - Lanes{at0[-14], at1[-14], at2[-14], at3[-14]};
                std::memcpy(&n0, at0 - 10, sizeof n0);
                std::memcpy(&n1, at1 - 10, sizeof n1);
                std::memcpy(&n2, at2 - 10, sizeof n2);
                std::memcpy(&n3, at3 - 10, sizeof n3);
                const Lanes n01 = __builtin_shufflevector(n0, n1, 0, 1, 2, 3);
                const Lanes n23 = __builtin_shufflevector(n2, n3, 0, 1, 2, 3);
                p9 = base - __builtin_shufflevector(n01, n23, 1, 3, 5, 7);
                p10 = base - __builtin_shufflevector(n01, n23, 0, 2, 4, 6);
            } else {
                const Lanes base = {sums[in[0]], sums[in[1]], sums[in[2]], sums[in[3]]};
                f = Lanes{sums[in[0] + 14], sums[in[1] + 14], sums[in[2] + 14], sums[in[3] + 14]} - base;
                std::memcpy(&n0, sums + in[0] + 9, sizeof n0);
                std::memcpy(&n1, sums + in[1] + 9, sizeof n1);
                std::memcpy(&n2, sums + in[2] + 9, sizeof n2);
                std::memcpy(&n3, sums + in[3] + 9, sizeof n3);
                const Lanes n01 = __builtin_shufflevector(n0, n1, 0, 1, 2, 3);
                const Lanes n23 = __builtin_shufflevector(n2, n3, 0, 1, 2, 3);
                p9 = __builtin_shufflevector(n01, n23, 0, 2, 4, 6) - base;
                p10 = __builtin_shufflevector(n01, n23, 1, 3, 5, 7) - base;
            }
            const Lanes two = f + reinterpret_cast<Lanes>(reinterpret_cast<UnsignedLanes>(f) >> 1) + 1;
            // 18 * x as 16 * x + 2 * x: SSE2 has no multiplication of 32-bit lanes.
            const Lanes a = (p9 << 4) + (p9 << 1) - (f << 3) - two;
            const Lanes b = (p10 << 4) + (p10 << 1) - (f << 3);
            // Unsigned comparisons of lanes give all ones where they hold.
            const Lanes mid = reinterpret_cast<UnsignedLanes>(a + two - 1) < reinterpret_cast<UnsignedLanes>(f + two - 1);
            const Lanes fits = reinterpret_cast<UnsignedLanes>(b - 1) <
                               reinterpret_cast<UnsignedLanes>((f << 2) + two - 1 + (f & mid));
            for (int j = 0; j < 4; ++j) {
                starts[kept] = in[j];
                totals[kept] = f[j];
                kept -= fits[j];
            }
        }
        for (; at < passing; ++at) {
            const int i = listed[at];
            const int f = kBackward ? end[-i] - end[-i - 14] : sums[i + 14] - sums[i];
            const int p9 = kBackward ? end[-i] - end[-i - 9] : sums[i + 9] - sums[i];
            const int p10 = kBackward ? end[-i] - end[-i - 10] : sums[i + 10] - sums[i];
            const int two = f + static_cast<int>(static_cast<unsigned>(f) / 2) + 1;
            const int a = 18 * p9 - 8 * f - two;
            const int b = 18 * p10 - 8 * f;
            // All ones while u lies in (8 * f, 9 * f + two), where v may reach 13 * f + two.
            const int mid = -static_cast<int>(static_cast<unsigned>(a + two - 1) < static_cast<unsigned>(f + two - 1));
            const bool fits = static_cast<unsigned>(b - 1) < static_cast<unsigned>(4 * f + two - 1 + (f & mid));
            starts[kept] = i;
            totals[kept] = f;
            kept += fits;
        }
        const int found = MatchChecks(runs, kept, starts, totals, matched, checks);
        for (int k = 0; k < found; ++k) {
            const int i = starts[matched[k]];
            const int f = totals[matched[k]];
            const int check = checks[k];
            const int offset = kBackward ? end[0] - end[-i] : sums[i];
            AddPartnerDetections(lineX, lineY, runs, i, offset, 14, angle, check, threshold, stripe);
            smallest = std::min(smallest, f);
        }
    }
    return smallest;
}

namespace {

bool Listed(const std::vector<Edge*>& list, const Edge* edge)
{
    return std::find(list.begin(), list.end(), edge) != list.end();
}

bool IsPartnerOf(const Edge* edge, const Edge* other)
{
    const std::vector<Edge*>& partners = edge->GetPartners();
    return std::find(partners.begin(), partners.end(), other) != partners.end();
}

// a and b come from one pair of partner edges: they are that pair, or a piece keeps the
// whole edge it was cut from as its partner (a split edge's pieces keep its partners).
bool FromOnePair(const Edge* a, const Edge* b)
{
    if (IsPartnerOf(a, b) || IsPartnerOf(b, a))
        return true;
    for (const Edge* x : b->GetPartners())
        for (const Edge* y : a->GetPartners())
            if (IsPartnerOf(x, y))
                return true;
    return false;
}

}  // namespace

void CodeRSSLimited::PairEdges(int)
{
    // Every hit links its two edges as it is recorded. An edge split where the symbol was
    // interrupted is replaced by pieces whose partner is the whole edge of the other side;
    // here every piece is linked with the pieces (or the whole edge) of that other side,
    // as the omnidirectional pairing links the pieces of its two finders.
    for (Edge* a : edgesA) {
        for (Edge* b : edgesB) {
            if (b->GetPattern() != a->GetPattern() || b->GetAngle() != a->GetAngle() ||
                b->GetThreshold() != a->GetThreshold() || !FromOnePair(a, b))
                continue;
            if (!IsPartnerOf(a, b))
                a->LinkPartner(b);
            if (!IsPartnerOf(b, a))
                b->LinkPartner(a);
        }
    }
}

int CodeRSSLimited::CombineEdges(int, int, Edge* a, Edge* b, std::vector<Edge*>&, std::map<int, int>&)
{
    // Only edges still listed carry a character read in this pass: a partner dropped
    // because its character failed has no value to combine.
    if (!Listed(edgesA, a) || !Listed(edgesB, b))
        return 0;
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

