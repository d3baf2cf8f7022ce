// Character level of the GS1 DataBar Limited decoder: check-character shapes, data
// characters with their checksum parts and the combined value.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "databar/CharacterRank.h"
#include "databar/CodeRSSLimited.h"

namespace veltro {
namespace {

// The 89 check-character patterns (14 module widths as decimal digits, first element
// first); the index is the checksum value.
constexpr uint64_t kCheckPatterns[89] = {
    11111111113311ULL, 11111111123211ULL, 11111111133111ULL, 11111112113211ULL, 11111112123111ULL,
    11111113113111ULL, 11111211113211ULL, 11111211123111ULL, 11111212113111ULL, 11111311113111ULL,
    11121111113211ULL, 11121111123111ULL, 11121112113111ULL, 11121211113111ULL, 11131111113111ULL,
    12111111113211ULL, 12111111123111ULL, 12111112113111ULL, 12111211113111ULL, 12121111113111ULL,
    13111111113111ULL, 11111111212311ULL, 11111111222211ULL, 11111111232111ULL, 11111112212211ULL,
    11111112222111ULL, 11111113212111ULL, 11111211212211ULL, 11111211222111ULL, 11111212212111ULL,
    11111311212111ULL, 11121111212211ULL, 11121111222111ULL, 11121112212111ULL, 11121211212111ULL,
    11131111212111ULL, 12111111212211ULL, 12111111222111ULL, 12111112212111ULL, 12111211212111ULL,
    12121111212111ULL, 13111111212111ULL, 11111111311311ULL, 11111111321211ULL, 11111112311211ULL,
    11121111311211ULL, 12111111311211ULL, 11111121112311ULL, 11111121122211ULL, 11111121132111ULL,
    11111122112211ULL, 11121121112211ULL, 11121121122111ULL, 11121122112111ULL, 11121221112111ULL,
    11131121112111ULL, 12111121112211ULL, 12111121122111ULL, 12121121112111ULL, 11112111112311ULL,
    11112111122211ULL, 11112111132111ULL, 11112112112211ULL, 11112112122111ULL, 11112211112211ULL,
    12112111112211ULL, 12112111122111ULL, 12112112112111ULL, 12112211112111ULL, 12122111112111ULL,
    13112111112111ULL, 11211111112311ULL, 11211111122211ULL, 11211111132111ULL, 11211112112211ULL,
    11211112122111ULL, 11211113112111ULL, 11211211112211ULL, 11211211122111ULL, 11221111112211ULL,
    21111111122211ULL, 21111111132111ULL, 21111112112211ULL, 21111112122111ULL, 21111113112111ULL,
    21111211122111ULL, 21111212112111ULL, 21121111122111ULL, 21111111221211ULL,
};

struct CharacterGroup {
    int oddSum;
    int firstValue;
    int oddWidest;
    int evenWidest;
    int evenCombinations;
};

constexpr CharacterGroup kGroups[7] = {
    {17, 0, 6, 3, 28},       {13, 183064, 5, 4, 728},  {9, 820064, 3, 6, 6454},   {15, 1000776, 5, 4, 203},
    {11, 1491021, 4, 5, 2408}, {19, 1979845, 8, 1, 1}, {7, 1996939, 1, 8, 16632},
};

// Element k of the left character weighs 3^k mod 89, of the right one 3^(14+k) mod 89.
constexpr int kLeftWeights[14] = {1, 3, 9, 27, 81, 65, 17, 51, 64, 14, 42, 37, 22, 66};
constexpr int kRightWeights[14] = {20, 60, 2, 6, 18, 54, 73, 41, 34, 13, 39, 28, 84, 74};

// The 14 module widths of check pattern i, first element first.
void CheckPatternWidths(int i, int* widths)
{
    uint64_t p = kCheckPatterns[i];
    for (int k = 13; k >= 0; --k) {
        widths[k] = static_cast<int>(p % 10);
        p /= 10;
    }
}

// The check patterns as a tree of pairs of module widths (1 to 3 each), one level per two
// elements, so a window leaves the match at the first pair no pattern continues with. A
// node is kept as the start of its row of nine children, so a step adds the pair's place
// to it and reads one entry; the rows are short integers, which keeps the tree within a
// few kilobytes.
struct CheckPairTree {
    static constexpr int kMaxNodes = 89 * 7 + 1;
    // child[row + 3 * (m1 - 1) + (m2 - 1)]: the row of the node after widths m1, m2 at the
    // node of that row, 0 for none; at the last level the pattern's index plus one.
    int16_t child[kMaxNodes * 9] = {};
};

const CheckPairTree& CheckPatternPairTree()
{
    static const CheckPairTree tree = [] {
        CheckPairTree t;
        int rows = 1;
        for (int i = 0; i < 89; ++i) {
            int digits[14];
            CheckPatternWidths(i, digits);
            int row = 0;
            for (int k = 0; k < 12; k += 2) {
                int16_t& next = t.child[row + 3 * (digits[k] - 1) + digits[k + 1] - 1];
                if (next == 0)
                    next = static_cast<int16_t>(9 * rows++);
                row = next;
            }
            t.child[row + 3 * (digits[12] - 1) + digits[13] - 1] = static_cast<int16_t>(i + 1);
        }
        return t;
    }();
    return tree;
}

// The check patterns as a tree of the module widths of four elements at a time, for the
// batched walk: a window goes at most three rounds deep, and a round of four elements costs
// less than two rounds of two, as the window's walk is read and stored, and the list of the
// windows still in the walk kept, once. No two patterns share their first twelve widths, so
// the third level holds the pattern's index plus one; the last two elements take one module
// each in every pattern, which the walk tests with its closing tests.
struct CheckQuadTree {
    static constexpr int kMaxRows = 1 + 2 * 89;
    // child[row + 27 * (m1 - 1) + 9 * (m2 - 1) + 3 * (m3 - 1) + (m4 - 1)]: the row of the node
    // after widths m1 to m4 at the node of that row (kept as the start of its row of 81
    // children), 0 for none; at the third level the pattern's index plus one.
    int16_t child[kMaxRows * 81] = {};
};

const CheckQuadTree& CheckPatternQuadTree()
{
    static const CheckQuadTree tree = [] {
        CheckQuadTree t;
        int rows = 1;
        for (int i = 0; i < 89; ++i) {
            int digits[14];
            CheckPatternWidths(i, digits);
            int row = 0;
            for (int k = 0; k < 12; k += 4) {
                const int place = 27 * (digits[k] - 1) + 9 * (digits[k + 1] - 1) + 3 * (digits[k + 2] - 1) +
                                  digits[k + 3] - 1;
                int16_t& next = t.child[row + place];
                if (k == 8)
                    next = static_cast<int16_t>(i + 1);
                else if (next == 0)
                    next = static_cast<int16_t>(81 * rows++);
                row = next;
            }
        }
        return t;
    }();
    return tree;
}

// The module widths of every check pattern, first element first, for the closing tests of
// the batched walk.
struct CheckModules {
    int8_t widths[89][14];
};

constexpr CheckModules kCheckModules = [] {
    CheckModules modules{};
    for (int i = 0; i < 89; ++i) {
        uint64_t p = kCheckPatterns[i];
        for (int k = 13; k >= 0; --k) {
            modules.widths[i][k] = static_cast<int8_t>(p % 10);
            p /= 10;
        }
    }
    return modules;
}();

bool Parities(const int* m)
{
    int odd = 0, even = 0;
    for (int i = 0; i < 14; i += 2) {
        odd += m[i];
        even += m[i + 1];
    }
    return odd % 2 == 1 && even % 2 == 1;
}

}  // namespace

int CodeRSSLimited::MatchCheck(const int* runs, int index)
{
    int total = 0;
    for (int i = 0; i < 14; ++i)
        total += runs[index + i];
    return MatchCheck(runs, index, total);
}

int CodeRSSLimited::MatchCheck(const int* runs, int index, int total)
{
    if (total <= 0)
        return -1;
    const int* q = runs + index;
    // Every element is rounded to modules, 18 * run + carry over the total, the remainder
    // carried to the next element; a remainder above half the total rounds up, and so does
    // a quotient of 0. Only quotients up to 4 can match, so the rounded width is found by
    // comparing with multiples of the total rather than by a division per element: adding
    // roundUp (total - total / 2 - 1) to a non-negative scaled width makes its quotient the
    // rounded one, 4 is read as 3 and 5 or more fails. Both the range test of an element
    // and its rounding only ever reject, so a pair of elements is tested as the walk reaches
    // it, all its reasons to reject at once with the end of its branch in the pattern tree.
    const int roundUp = total - total / 2 - 1;
    const int twice = 2 * total, thrice = 3 * total, fivefold = 5 * total;
    const CheckPairTree& tree = CheckPatternPairTree();
    int row = 0;
    int carry = 0;
    bool outside = false;
    int pair = 0;
    for (int i = 0; i < 14; ++i) {
        const int run = q[i];
        const int scaled = 18 * run + carry;
        // A negative scaled width (a rounding debt) gives a rounded value below the total,
        // so it takes the one module without a test of its own.
        const int rounded = scaled + roundUp;
        const int m = 1 + (rounded >= twice) + (rounded >= thrice);
        // Out of range: the run outside total / 24 .. total / 4 (integer divisions, ends
        // included), a rounded width of 5 or more, or a rounding debt that pushes the
        // element below no modules. Any of them fits no pattern.
        outside |= (24 * (run + 1) <= total) | (4 * run > total) | (rounded >= fivefold) | (scaled <= -total);
        carry = scaled - m * total;
        pair = 3 * pair + m - 1;
        if (i % 2 == 0)
            continue;
        const int next = tree.child[row + pair];
        if (i == 13)
            return outside ? -1 : next - 1;
        // One test for the walk's end, whichever reason ends it.
        if (outside | (next == 0))
            return -1;
        row = next;
        pair = 0;
    }
    return -1;
}

int CodeRSSLimited::MatchChecks(const int* runs, int count, const int* starts, const int* totals, int* matched,
                                int* checks)
{
    // The walk of MatchCheck taken four elements at a time for all windows still in it: each
    // round steps every window one level down the tree of four widths and keeps, in order
    // and without a branch per window, those still inside a pattern, so a window's end costs
    // no mispredicted jump however deep it comes. A window whose widths leave the patterns
    // within a round is stepped through the rest of the round as well, to no effect: it is
    // dropped all the same. After twelve elements a window is inside exactly one pattern,
    // whose last two elements take one module each; that, like the range test of the runs,
    // depends on no other step and only rejects, so it is tested once, with the closing
    // tests on the windows that reach a pattern.
    // A scaled width s rounds to 2 or more modules when s + roundUp >= 2 * total, that is
    // s >= two = 2 * total - roundUp. The walk keeps every scaled width less `two`: such a
    // width x rounds to 2 or more when x >= 0 and to 3 or more when x >= total, and fits no
    // pattern (5 or more, or a rounding debt below no modules) unless low <= x < 3 * total,
    // which is one unsigned comparison. The carry keeps the same offset, so a window needs
    // no bounds of its own beyond its total and `low`.
    count = std::min(count, kMatchBatch);
    const int16_t* tree = CheckPatternQuadTree().child;
    // The windows still in the walk, in their order, each with its start, total, carry and
    // node: a round reads four windows' totals, carries and nodes at once, and rewrites the
    // list behind the windows it reads, keeping those still inside a pattern.
    typedef int Lanes __attribute__((vector_size(16)));
    typedef unsigned UnsignedLanes __attribute__((vector_size(16)));
    int window[kMatchBatch], start[kMatchBatch], total[kMatchBatch];
    int carry[kMatchBatch];  // less `two`
    int row[kMatchBatch];    // the row of the window's node in the tree
    // The windows with a positive total start the walk at the root: a total is a sum of
    // runs, and a window whose total is not positive is dropped whatever its walk gives.
    // The first round reads the windows from the batch itself, each at the root with the
    // carry -two, and keeps those of a positive total still inside a pattern: a window of no
    // positive total is stepped to no effect (its place stays within the root's row) and
    // dropped with the others, so that the walk's list is not laid out before it.
    int alive = 0;
    // One round: each window's four elements from element i on rounded as MatchCheck rounds
    // them, four windows at once, one in each lane, the carries passed on and one step down
    // the tree. An element takes 1 + (scaled >= 0) + (scaled >= t) modules, that is
    // 3 + below + narrow with below all ones for a negative width (>> of a negative int is
    // an arithmetic shift) and narrow all ones for a width below t; the carry loses that
    // many totals, 3 * t less t for each lane of ones. The place adds up, in base 3, the
    // elements' below + narrow (their modules less 3), and the lookup adds
    // 2 * (27 + 9 + 3 + 1) = 80 to it, which makes each digit the modules less one. 18 * x
    // is 16 * x + 2 * x, as SSE2, the x86-64 baseline, has no multiplication of 32-bit
    // lanes. At the last level a node is the pattern's index plus one; 0 is none. The
    // windows left over from the groups of four, at most three, are stepped one at a time:
    // a group costs about what three windows stepped alone cost, and on photos a batch
    // often holds only a few windows.
    // After the last round only each window's place in the batch and its node are read, so
    // that round keeps no start, total or carry.
    auto round = [runs, tree, count, starts, totals, &window, &start, &total, &carry, &row,
                  &alive](int i, auto first, auto last) {
        constexpr bool fromBatch = decltype(first)::value;
        constexpr bool keepsWalk = !decltype(last)::value;
        // The first round's windows are the batch's, in its order.
        const int* const from = fromBatch ? starts : start;
        const int listed = fromBatch ? count : alive;
        int kept = 0;
        int a = 0;
        for (; a + 4 <= listed; a += 4) {
            Lanes t, c, r;
            if constexpr (fromBatch) {
                std::memcpy(&t, totals + a, sizeof t);
                // 2 * t - (t - t / 2 - 1), with t halved unsigned, as below.
                c = -(t + reinterpret_cast<Lanes>(reinterpret_cast<UnsignedLanes>(t) >> 1) + 1);
                r = Lanes{0, 0, 0, 0};
            } else {
                std::memcpy(&t, total + a, sizeof t);
                std::memcpy(&c, carry + a, sizeof c);
                std::memcpy(&r, row + a, sizeof r);
            }
            // The four runs of each window, one window a lane, turned so that lane j of x[e]
            // holds element e of window j.
            Lanes w0, w1, w2, w3;
            std::memcpy(&w0, runs + from[a] + i, sizeof w0);
            std::memcpy(&w1, runs + from[a + 1] + i, sizeof w1);
            std::memcpy(&w2, runs + from[a + 2] + i, sizeof w2);
            std::memcpy(&w3, runs + from[a + 3] + i, sizeof w3);
            const Lanes low01 = __builtin_shufflevector(w0, w1, 0, 4, 1, 5);
            const Lanes low23 = __builtin_shufflevector(w2, w3, 0, 4, 1, 5);
            const Lanes high01 = __builtin_shufflevector(w0, w1, 2, 6, 3, 7);
            const Lanes high23 = __builtin_shufflevector(w2, w3, 2, 6, 3, 7);
            const Lanes x[4] = {__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                                __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                                __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
                                __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
            const Lanes t3 = t + t + t;
            Lanes place = {0, 0, 0, 0};
            for (int e = 0; e < 4; ++e) {
                const Lanes scaled = (x[e] << 4) + (x[e] << 1) + c;
                const Lanes below = scaled >> 31;
                const Lanes narrow = t > scaled;
                place = place + place + place + below + narrow;
                c = scaled - t3 + (below & t) + (narrow & t);
            }
            const Lanes at = r + 80 + place;
            const int next[4] = {tree[at[0]], tree[at[1]], tree[at[2]], tree[at[3]]};
            for (int j = 0; j < 4; ++j) {
                const int w = fromBatch ? a + j : window[a + j];
                if constexpr (keepsWalk) {
                    const int first = from[a + j];
                    start[kept] = first;
                    total[kept] = t[j];
                    carry[kept] = c[j];
                }
                window[kept] = w;
                row[kept] = next[j];
                kept += (next[j] != 0) & (!fromBatch || t[j] > 0);
            }
        }
        for (; a < listed; ++a) {
            const int t = fromBatch ? totals[a] : total[a];
            // One at a time, a window of no positive total is passed over rather than stepped.
            if (fromBatch && t <= 0)
                continue;
            const int* q = runs + from[a] + i;
            int c = fromBatch ? -(t + static_cast<int>(static_cast<unsigned>(t) / 2) + 1) : carry[a];
            int place = 0;
            // As in a lane: below is -1 for a negative width, and threeOrMore 1 from t on.
            for (int e = 0; e < 4; ++e) {
                const int scaled = 18 * q[e] + c;
                const int below = scaled >> 31, threeOrMore = scaled >= t;
                const int modules = 2 + below + threeOrMore;
                place = 3 * place + modules;
                c = scaled - modules * t;
            }
            const int next = tree[(fromBatch ? 0 : row[a]) - 40 + place];
            const int w = fromBatch ? a : window[a];
            if constexpr (keepsWalk) {
                const int first = from[a];
                start[kept] = first;
                total[kept] = t;
                carry[kept] = c;
            }
            window[kept] = w;
            row[kept] = next;
            kept += next != 0;
        }
        alive = kept;
    };
    round(0, std::true_type{}, std::false_type{});
    if (alive > 0)
        round(4, std::false_type{}, std::false_type{});
    if (alive > 0)
        round(8, std::false_type{}, std::true_type{});
    // The tests that only reject, made once on the windows that reach a pattern: every run
    // between total / 24 and total / 4 (integer divisions, ends included), every scaled
    // width of the walk, taken again, within low .. 3 * total, and the last two within
    // low .. -1, one module each.
    int found = 0;
    for (int a = 0; a < alive; ++a) {
        const int k = window[a];
        const int* q = runs + starts[k];
        const int t = totals[k];
        const int two = t + static_cast<int>(static_cast<unsigned>(t) / 2) + 1;
        const int low = -t - two + 1;
        const unsigned span = static_cast<unsigned>(3 * t - low);
        // A run x lies within t / 24 .. t / 4 exactly when 24 * (x + 1) > t and 4 * x <= t (the
        // total is positive here: the walk drops every other window), one unsigned comparison
        // with the bounds taken once; the reasons are gathered rather than branched on.
        const int narrowest = t / 24;
        const unsigned runSpan = static_cast<unsigned>(t / 4 - narrowest);
        bool inside = true;
        for (int e = 0; e < 14; ++e)
            inside &= static_cast<unsigned>(q[e] - narrowest) <= runSpan;
        if (!inside)
            continue;
        // The window's scaled widths in the same chain as the walk's, the reasons to reject
        // gathered rather than branched on. The walk rounded the first twelve elements to the
        // widths of the pattern it reached, so the carry takes them from the pattern; the last
        // two elements round to one module, as the pattern's do, unless their range test
        // fails, and then the window is dropped whatever the carry.
        const int8_t* modules = kCheckModules.widths[row[a] - 1];
        bool outside = false;
        int c = -two;
        for (int e = 0; e < 14; ++e) {
            const int scaled = 18 * q[e] + c;
            outside |= static_cast<unsigned>(scaled - low) >= (e < 12 ? span : static_cast<unsigned>(-low));
            c = scaled - modules[e] * t;
        }
        if (outside)
            continue;
        matched[found] = k;
        checks[found] = row[a] - 1;
        ++found;
    }
    return found;
}

int CodeRSSLimited::RSSValue(const int* widths, int widest, bool noNarrow)
{
    return RankWidths(widths, 7, widest, noNarrow);
}

int CodeRSSLimited::DecodeCharacter(int modules, uint8_t side, const int* widths)
{
    if (modules != 26)
        return -1;
    int m[14];
    if (!WidthsFromPairSums(widths, 14, 26, m))
        return -1;
    int d = 10;
    for (int i = 1; i < 14; i += 2)
        d = std::min(d, m[i]);
    if (d != 1) {
        for (int i = 0; i < 14; i += 2) {
            m[i] += d - 1;
            m[i + 1] -= d - 1;
        }
    }
    if (!Parities(m)) {
        int total = 0;
        for (int i = 0; i < 14; ++i)
            total += widths[i];
        RoundWithCarry(widths, 14, total, 26, m);
        if (!Parities(m))
            return -1;
    }
    int odd[7], even[7];
    int oddSum = 0;
    for (int i = 0; i < 7; ++i) {
        odd[i] = m[2 * i];
        even[i] = m[2 * i + 1];
        oddSum += odd[i];
    }
    int value = -1;
    for (const CharacterGroup& g : kGroups) {
        if (g.oddSum != oddSum)
            continue;
        const int vOdd = RSSValue(odd, g.oddWidest, true);
        const int vEven = RSSValue(even, g.evenWidest, false);
        if (vOdd < 0 || vEven < 0 || vEven >= g.evenCombinations)
            return -1;
        value = g.firstValue + g.evenCombinations * vOdd + vEven;
    }
    if (value < 0)
        return -1;
    const int* weights = side ? kLeftWeights : kRightWeights;
    int checksum = 0;
    for (int k = 0; k < 14; ++k)
        checksum += m[k] * weights[k];
    return value * 100 + checksum % 89;
}

int64_t CodeRSSLimited::CombineValues(int leftValue, int rightValue, bool* linkage)
{
    int64_t v = static_cast<int64_t>(leftValue) * 2013571 + rightValue;
    *linkage = false;
    if (v > 2015133531095LL) {
        *linkage = true;
        v -= 2015133531096LL;
    }
    // A Limited symbol holds at most 1999999999999 (first digit 0 or 1).
    return v > 1999999999999LL ? -1 : v;
}

}  // namespace veltro
