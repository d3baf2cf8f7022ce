// Element-width arithmetic shared by the GS1 DataBar character decoders.
#include "databar/CharacterRank.h"

#include <algorithm>
#include <cstring>

namespace veltro {
namespace {

int Combinations(int n, int r)
{
    if (n < 0 || r < 0 || r > n)
        return 0;
    if (r > n - r)
        r = n - r;
    long long value = 1;
    for (int i = 1; i <= r; ++i)
        value = value * (n - r + i) / i;
    return static_cast<int>(value);
}

// Number of combinations that start with an element of width `width` at position `element`,
// given `sum` modules left for positions element..count-1.
int CombinationsBelow(int sum, int width, int element, int count, int widest, bool noNarrow, bool narrowSeen)
{
    int value = Combinations(sum - width - 1, count - element - 2);
    if (!noNarrow && !narrowSeen && width >= 2 &&
        sum - width - (count - element - 1) >= count - element - 1)
        value -= Combinations(sum - width - (count - element), count - element - 2);
    if (count - element - 1 > 1) {
        int less = 0;
        for (int largest = sum - width - (count - element - 2); largest > widest; --largest)
            less += Combinations(sum - width - largest - 1, count - element - 3);
        value -= less * (count - 1 - element);
    } else if (sum - width > widest) {
        --value;
    }
    return value;
}

}  // namespace

int RankWidths(const int* widths, int count, int widest, bool noNarrow)
{
    if (count < 2 || count > 8)
        return -1;
    int sum = 0;
    bool hasNarrow = false;
    for (int i = 0; i < count; ++i) {
        // Widths outside the set would rank into another combination's value.
        if (widths[i] < 1 || widths[i] > widest)
            return -1;
        hasNarrow = hasNarrow || widths[i] == 1;
        sum += widths[i];
    }
    if (!noNarrow && !hasNarrow)
        return -1;
    int rank = 0;
    bool narrowSeen = false;
    for (int element = 0; element < count - 1; ++element) {
        for (int width = 1; width < widths[element]; ++width)
            rank += CombinationsBelow(sum, width, element, count, widest, noNarrow, narrowSeen);
        narrowSeen = narrowSeen || widths[element] == 1;
        sum -= widths[element];
    }
    return rank;
}

bool WidthsOfRank(int rank, int modules, int count, int widest, bool noNarrow, int* widths)
{
    if (rank < 0 || count < 2 || count > 8 || modules < count)
        return false;
    const int wanted = rank;
    int sum = modules;
    bool narrowSeen = false;
    for (int element = 0; element < count - 1; ++element) {
        int width = 1;
        for (;; ++width) {
            // The remaining elements need at least one module each.
            if (width > sum - (count - element - 1))
                return false;
            int below = CombinationsBelow(sum, width, element, count, widest, noNarrow, narrowSeen);
            if (rank < below)
                break;
            rank -= below;
        }
        widths[element] = width;
        narrowSeen = narrowSeen || width == 1;
        sum -= width;
    }
    widths[count - 1] = sum;
    // The walk always lands on some widths; only a valid combination ranks back to itself.
    return RankWidths(widths, count, widest, noNarrow) == wanted;
}

void RoundWithCarry(const int* pixels, int count, int total, int modules, int* widths)
{
    int carry = 0;
    for (int i = 0; i < count; ++i) {
        int scaled = modules * pixels[i] + carry;
        int m = scaled / total;
        int r = scaled % total;
        if (m == 0 || r > total / 2) {
            ++m;
            r -= total;
        }
        widths[i] = m;
        carry = r;
    }
}

bool WidthsFromPairSums(const int* pixels, int count, int modules, int* widths)
{
    int total = 0;
    for (int i = 0; i < count; ++i) {
        if (pixels[i] < 0)
            return false;
        total += pixels[i];
    }
    if (total <= 0)
        return false;
    widths[0] = 1;
    int oddPairs = 0;
    // Pair sums of all but the last pair; the last element takes what the others leave.
    for (int k = 0; k + 2 < count; ++k) {
        int scaled = modules * (pixels[k] + pixels[k + 1]);
        int pair = scaled / total + (scaled % total > total / 2 ? 1 : 0);
        if (pair < 2 || pair > 9)
            return false;
        widths[k + 1] = pair - widths[k];
        if (k % 2 == 1)
            oddPairs += pair;
    }
    widths[count - 1] = modules - 1 - oddPairs;
    return true;
}

}  // namespace veltro

namespace veltro {
namespace {

// FinderCode's body, taken into the finder-window loop, where the compiler left it a call:
// that loop codes one window in twenty of every noisy line, and the call's own cost showed.
inline __attribute__((always_inline)) int CodeOfFinder(const int* runs, int index, uint8_t orientation)
{
    int e[3];
    for (int i = 0; i < 3; ++i)
        e[i] = orientation ? runs[index + i] : runs[index + 2 - i];
    const int total = e[0] + e[1] + e[2];
    if (total <= 0 || e[0] < 0 || e[1] < 0 || e[2] < 0)
        return -1;
    // Each element is rounded to modules, 13 * pixels + carry over the total, the remainder
    // carried on; a remainder above half the total rounds up, and so does a quotient of 0.
    // The windows coded on a noisy line pass and fail these steps at random, so the steps
    // are taken by arithmetic and the reasons to fail gathered, not branched on.
    // The first element rounds to q, the quotient of 13 * pixels over the total, plus 1
    // where the remainder exceeds half the total or q is 0; 4 is then read as 3, its module
    // handed to the carry, and 5 or more is no finder. With above = 13 * pixels - half - 1,
    // that rounding is 1 plus the number of multiples k * total (k >= 1) that above reaches
    // (the remainder exceeds half exactly when above reaches q * total, and above always
    // reaches (q - 1) * total), so two comparisons give the width read, 1, 2 or 3, a third
    // whether it rounds to 5 or more, and the carry, the scaled pixels less the modules
    // times the total, follows from the width.
    const int first = 13 * e[0];
    const int half = total / 2;
    const int above = first - half - 1;
    bool fails = above >= 4 * total;
    const int m1 = 1 + (above >= total) + (above >= 2 * total);
    const int carry = first - m1 * total;
    const int second = 13 * e[1] + carry;
    int m2 = second / total;
    const int secondUp = (m2 == 0) | (second % total > half);
    m2 += secondUp;
    fails |= m2 >= 10;
    m2 -= m2 == 9;
    // Each carry is the scaled pixels so far less the modules so far times the total (a
    // clamped width hands its module back to the carry), and the three elements make the
    // total: the third scaled width is (13 - m1 - m2) * total, which rounds to exactly
    // 13 - m1 - m2 modules without a division. With m1 <= 3 and m2 <= 8 that is 2 or more,
    // so neither the rounding up of a 0 nor the widening of a 1-module third element arises;
    // a third element of 10 is read as 9, its module handed to the second.
    int m3 = 13 - m1 - m2;
    fails |= m3 > 10;
    const int thirdClamped = m3 == 10;
    m3 -= thirdClamped;
    m2 += thirdClamped;
    return fails ? -1 : 100 * m1 + 10 * m2 + m3;
}

// The listing of the windows that pass a ratio test (either[w] 1 for such a window, else 0),
// in line order, into listed; answers how many. With kSum the pixel sums share the pass:
// sum[k] the pixels of runs[0..k) for k = 0..n. A round takes eight windows, whose sums are
// a chain of additions apart from the listing. On noise about one window in twenty passes,
// so most groups of eight flags are all 0 and are passed over with one test, the eight read
// as two vectors of four lanes (a type the compilers build from each target's own vector
// instructions) and joined; a group with a flag set is listed window by window.
template <bool kSum>
inline __attribute__((always_inline)) int ListPassing(const int* __restrict runs, const int* __restrict either,
                                                      size_t windows, int n, int* __restrict sum,
                                                      int* __restrict listed)
{
    typedef int Lanes __attribute__((vector_size(16)));
    int passing = 0;
    int running = 0;
    if (kSum)
        sum[0] = 0;
    size_t w = 0;
    for (; w + 8 <= windows; w += 8) {
        if (kSum) {
#pragma GCC unroll 8
            for (size_t j = 0; j < 8; ++j) {
                running += runs[w + j];
                sum[w + j + 1] = running;
            }
        }
        const int* f = either + w;
        Lanes low, high;
        std::memcpy(&low, f, sizeof low);
        std::memcpy(&high, f + 4, sizeof high);
        const Lanes any = low | high;
        uint64_t halves[2];
        std::memcpy(halves, &any, sizeof halves);
        if ((halves[0] | halves[1]) == 0)
            continue;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            listed[passing] = static_cast<int>(w) + j;
            passing += f[j];
        }
    }
    for (; w < windows; ++w) {
        if (kSum) {
            running += runs[w];
            sum[w + 1] = running;
        }
        listed[passing] = static_cast<int>(w);
        passing += either[w];
    }
    if (kSum) {
        for (int k = static_cast<int>(windows); k < n; ++k) {
            running += runs[k];
            sum[k + 1] = running;
        }
    }
    return passing;
}

}  // namespace

int FinderCode(const int* runs, int index, uint8_t orientation) { return CodeOfFinder(runs, index, orientation); }

void FinderWindows::Build(const int* runs, int runCount, const int* givenSums)
{
    count = std::max(runCount, 0);
    codedCount = 0;
    const size_t windows = count >= 5 ? static_cast<size_t>(count - 4) : 0;
    if (sums.size() < static_cast<size_t>(count) + 1) {
        inOrder.resize(static_cast<size_t>(count) + 1);
        mirrored.resize(static_cast<size_t>(count) + 1);
        coded.resize(static_cast<size_t>(count) + 1);
        passes.resize(static_cast<size_t>(count) + 1);
        sums.resize(static_cast<size_t>(count) + 1);
    }
    // The arrays are distinct, which the compiler is told, so that it keeps the running
    // values in registers rather than reading them back after every store.
    const int n = count;
    int* __restrict sum = sums.data();
    // The ratio tests of all windows first, without a branch per window (on noise a window
    // passes one of them at random) and apart from the listing of the windows that pass
    // one, so that the compiler can test several windows at once; then the codes of those.
    int* __restrict order = inOrder.data();
    int* __restrict mirror = mirrored.data();
    // Whether a window passes either test is noted too, while the tests are made several
    // windows at once, so that the listing below reads one flag per window.
    int* __restrict either = passes.data();
    for (size_t i = 0; i < windows; ++i) {
        const int* q = runs + i;
        // The window's ratio tests, FinderRatio(q[1] + q[2], q[3] + q[4]) in order and
        // FinderRatio(q[2] + q[3], q[0] + q[1]) mirrored, written as the ways each fails: -1
        // for a failed test is then the comparisons joined as they come, where the test that
        // passes had two of them negated first. A narrow sum of 0 or less needs no test of
        // its own: 10 times it is then at most 4 times it, so every wide sum lies below the
        // one or at or above the other, and the test fails as FinderRatio's does.
        const int p0 = q[0] + q[1], p1 = q[1] + q[2], p2 = q[2] + q[3], p3 = q[3] + q[4];
        const int a = -((p1 < 4 * p3) | (p1 >= 10 * p3));
        const int b = -((p2 < 4 * p0) | (p2 >= 10 * p0));
        order[i] = a;
        mirror[i] = b;
        either[i] = (a & b) + 1;
    }
    // The pixel sums, unless the caller has them, and the listing of the windows that pass a
    // ratio test share one pass.
    int* __restrict listed = coded.data();
    sumsOf = givenSums != nullptr ? givenSums : sum;
    const int passing = givenSums != nullptr ? ListPassing<false>(runs, either, windows, n, sum, listed)
                                             : ListPassing<true>(runs, either, windows, n, sum, listed);
    int withCode = 0;
    for (int k = 0; k < passing; ++k) {
        const int i = listed[k];
        const int a = order[i] == 0 ? CodeOfFinder(runs, i, 1) : -1;
        const int b = mirror[i] == 0 ? CodeOfFinder(runs, i + 2, 0) : -1;
        order[i] = a;
        mirror[i] = b;
        // Listed, without a branch, unless both codes are -1; the list is rewritten in place
        // behind the reading position.
        listed[withCode] = i;
        withCode += (a & b) >= 0;
    }
    codedCount = withCode;
}

}  // namespace veltro
