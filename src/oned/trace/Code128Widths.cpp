// Code 128 straight from raw pixel widths: start and stop fitted by same-colour width
// differences (insensitive to ink spread), every symbol matched by least squares with an
// ink-spread correction, the check character verified; and a vote over parallel scan lines
// whose winner the Code 128 codec validates.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "oned/codecs/Code128Barcode.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

namespace {

// Largest accepted squared deviation of one term: 1.5 modules.
constexpr double kMaxTerm = 2.25;
constexpr double kMaxSymbolScore = 12.0;
constexpr int kStopModules[7] = {2, 1, 1, 1, 3, 3, 2};  // the stop read backwards

struct PatternModules {
    std::array<std::array<int, 6>, 106> widths;  // values 0..105, bar first
    std::array<std::array<int, 6>, 106> diffs;   // w2-w0, w4-w0, w4-w2, w3-w1, w5-w1, w5-w3
};

const PatternModules& Patterns()
{
    static const PatternModules table = [] {
        PatternModules t{};
        for (size_t v = 0; v < 106; ++v) {
            for (size_t j = 0; j < 6; ++j)
                t.widths[v][j] = kCode128Patterns[v][j] - '0';
            const std::array<int, 6>& w = t.widths[v];
            t.diffs[v] = {w[2] - w[0], w[4] - w[0], w[4] - w[2], w[3] - w[1], w[5] - w[1], w[5] - w[3]};
        }
        return t;
    }();
    return table;
}

// Same-colour differences of six normalised widths, in table order.
std::array<double, 6> Differences(const double* w)
{
    return {w[2] - w[0], w[4] - w[0], w[4] - w[2], w[3] - w[1], w[5] - w[1], w[5] - w[3]};
}

// Sum of squared deviations of the differences; 1000 (or the given reject score) when one
// term is above 1.5 modules squared.
double DifferenceScore(const std::array<double, 6>& measured, const std::array<int, 6>& pattern, double reject)
{
    double sum = 0;
    for (size_t j = 0; j < 6; ++j) {
        const double d = measured[j] - pattern[j];
        const double term = d * d;
        if (term > kMaxTerm)
            return reject;
        sum += term;
    }
    return sum;
}

double StopScore(const double* t)
{
    // All nine same-colour pairs: bars 0, 2, 4, 6 and spaces 1, 3, 5.
    static constexpr int kPairs[9][2] = {{0, 2}, {0, 4}, {0, 6}, {2, 4}, {2, 6}, {4, 6}, {1, 3}, {1, 5}, {3, 5}};
    double sum = 0;
    for (const auto& p : kPairs) {
        const double d = (t[p[1]] - t[p[0]]) - (kStopModules[p[1]] - kStopModules[p[0]]);
        const double term = d * d;
        if (term > kMaxTerm)
            return 1000;
        sum += term;
    }
    return sum;
}

struct DirectionFit {
    double startScore = 2000;
    double stopScore = 2000;
    int startValue = 0;
};

struct DirectionRead {
    bool checkHolds = false;
    double total = 0;
    double maximum = 0;
    bool failed = false;
};

double InkCorrection(double barDeviation, double spaceDeviation)
{
    if ((barDeviation >= 0 && spaceDeviation >= 0) || (barDeviation <= 0 && spaceDeviation <= 0))
        return 0;
    return (spaceDeviation - barDeviation) / 2;
}

// The symbols of one reading direction; values[2 * (k - 1) + d] receives symbol k.
DirectionRead ReadDirection(const std::vector<double>& x, int n, int q, int d, const double* startWindow,
                            const double* stopWindow, int startValue, std::vector<uint8_t>& values)
{
    const PatternModules& table = Patterns();
    const std::array<int, 6>& start = table.widths[static_cast<size_t>(startValue)];
    double barSum = (startWindow[0] - start[0]) + (startWindow[2] - start[2]) + (startWindow[4] - start[4]) +
                    (stopWindow[6] - 2) + (stopWindow[4] - 3) + (stopWindow[2] - 1) + (stopWindow[0] - 2);
    double spaceSum = (startWindow[1] - start[1]) + (startWindow[3] - start[3]) + (startWindow[5] - start[5]) +
                      (stopWindow[5] - 3) + (stopWindow[3] - 1) + (stopWindow[1] - 1);
    double c = InkCorrection(barSum / 7, spaceSum / 6);

    DirectionRead read;
    std::vector<int> symbolValues;
    for (int k = 1; k <= q - 2; ++k) {
        double w[6];
        for (int j = 0; j < 6; ++j)
            w[j] = d == 0 ? x[static_cast<size_t>(6 * k + j)] : x[static_cast<size_t>(n - 1 - 6 * k - j)];
        const std::array<double, 6> measured = Differences(w);
        double best = 2000;
        int bestValue = 0;
        for (int v = 0; v <= 102; ++v) {
            double score = DifferenceScore(measured, table.diffs[static_cast<size_t>(v)], 1500);
            if (score < 1500) {
                const std::array<int, 6>& p = table.widths[static_cast<size_t>(v)];
                double spread = 0;
                for (int j = 0; j < 6; ++j) {
                    const double e = w[j] - p[static_cast<size_t>(j)] + (j % 2 == 0 ? c : -c);
                    spread += e * e;
                }
                score += 0.5 * spread;
            }
            if (score < best) {
                best = score;
                bestValue = v;
            }
        }
        read.total += best;
        read.maximum = std::max(read.maximum, best);
        if (best > kMaxSymbolScore) {
            read.failed = true;
            return read;
        }
        symbolValues.push_back(bestValue);
        values[static_cast<size_t>(2 * (k - 1) + d)] = static_cast<uint8_t>(bestValue);
        const std::array<int, 6>& p = table.widths[static_cast<size_t>(bestValue)];
        barSum += (w[0] - p[0]) + (w[2] - p[2]) + (w[4] - p[4]);
        spaceSum += (w[1] - p[1]) + (w[3] - p[3]) + (w[5] - p[5]);
        c = InkCorrection(barSum / (7 + 3 * k), spaceSum / (6 + 3 * k));
    }
    int64_t check = startValue;
    for (int k = 1; k <= q - 3; ++k)
        check += static_cast<int64_t>(k) * symbolValues[static_cast<size_t>(k - 1)];
    read.checkHolds = q >= 3 && check % 103 == symbolValues[static_cast<size_t>(q - 3)];
    return read;
}

// True when the widths fit an EAN-8 or EAN-13/UPC-A symbol: 43 or 59 elements whose three
// guards (101, 01010, 101) are one module per element and whose digits span seven modules
// each. Such a line is the EAN symbol, and a Code 128 fit of it (the counts coincide with
// Code 128 lengths) passes the mod-103 check now and then. Bar-space pair sums and digit
// sums are used because ink spread leaves them unchanged; a module of tolerance each keeps
// real Code 128 lines (which are far off at the guard places) out.
bool FitsEanGuards(const uint16_t* w, int n)
{
    if (n != 43 && n != 59)
        return false;
    const int digits = n == 43 ? 4 : 6;
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += w[i];
    const double m = total / (n == 43 ? 67.0 : 95.0);
    if (!(m > 0))
        return false;
    const int centre = 3 + 4 * digits;
    const int pairs[] = {0, 1, centre, centre + 1, centre + 2, centre + 3, n - 3, n - 2};
    for (int i : pairs)
        if (std::fabs(w[i] + w[i + 1] - 2 * m) > m)
            return false;
    for (int d = 0; d < 2 * digits; ++d) {
        const int s = d < digits ? 3 + 4 * d : centre + 5 + 4 * (d - digits);
        if (std::fabs(w[s] + w[s + 1] + w[s + 2] + w[s + 3] - 7 * m) > m)
            return false;
    }
    return true;
}

// Confidence of a vote winner with `votes` of `lines` lines.
int VoteConfidence(int votes, int lines)
{
    if (votes > lines / 2)
        return 100;
    if (votes == 1)
        return 50;
    return 100 + (votes - lines / 2) * 100 / lines;
}

double AngleDegrees(const std::array<TracePoint, 4>& c, double skew)
{
    double a = (std::atan2(static_cast<double>(c[1].y - c[0].y), static_cast<double>(c[1].x - c[0].x)) + skew) *
               180.0 / kTracePi;
    while (a < 0)
        a += 360;
    while (a >= 360)
        a -= 360;
    return a;
}

// Symbol positions at which the lines that matched every symbol read some other value more
// often than the candidate's. A candidate that passes the check but differs from the truth
// differs in two symbols at least (one wrong symbol always breaks the check), so when most
// lines read the truth it is outvoted at two positions or more; a right candidate is
// outvoted only where the lines share one misread symbol, which is why they failed.
int OutvotedPositions(const std::vector<uint8_t>& candidate, const std::vector<std::vector<uint8_t>>& lines)
{
    int outvoted = 0;
    for (size_t i = 0; i < candidate.size(); ++i) {
        std::array<int, 256> votes{};
        for (const std::vector<uint8_t>& line : lines)
            if (line.size() == candidate.size())
                ++votes[line[i]];
        const int own = votes[candidate[i]];
        if (*std::max_element(votes.begin(), votes.end()) > own)
            ++outvoted;
    }
    return outvoted;
}

} // namespace

int32_t Reader1D::DecodeCode128Widths(TraceRecord& record, WidthSequence& sequence)
{
    code128Symbols.clear();
    const int32_t available = std::min<int32_t>(sequence.count, static_cast<int32_t>(sequence.widths.size()));
    int n = available;
    const int q = n / 6;
    const int rest = n % 6;
    if (q < 3 || (rest != 1 && rest != 3 && rest != 5))
        return Code128NotFound;
    const uint16_t* w = sequence.widths.data();
    int first = 0;
    if (rest != 1) {
        // One stray bar and space (or two) beside the symbol: the quiet-zone side shows the
        // widest space.
        std::array<uint16_t, 8> spaces = {w[1], w[3], w[5], w[7], w[n - 8], w[n - 6], w[n - 4], w[n - 2]};
        std::sort(spaces.begin(), spaces.end(), [](uint16_t a, uint16_t b) { return a > b; });
        if (rest == 5) {
            if (w[1] < spaces[1] || w[n - 2] < spaces[1])
                return Code128NotFound;
            first = 2;
            n -= 4;
        } else if (w[1] == spaces[0]) {
            first = 2;
            n -= 2;
        } else if (w[n - 2] == spaces[0]) {
            n -= 2;
        } else {
            return Code128NotFound;
        }
    }

    double total = 0;
    for (int i = 0; i < n; ++i)
        total += w[first + i];
    const double module = total / (11.0 * (q - 1) + 13.0);
    if (!(module > 0))
        return Code128NotFound;
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = w[first + i] / module;

    double startWindow[2][7];
    for (int i = 0; i < 7; ++i) {
        startWindow[0][i] = x[static_cast<size_t>(i)];
        startWindow[1][i] = x[static_cast<size_t>(n - 1 - i)];
    }
    // Direction 0 reads S forward with the stop in E; direction 1 the other way round.
    const double* startOf[2] = {startWindow[0], startWindow[1]};
    const double* stopOf[2] = {startWindow[1], startWindow[0]};

    const PatternModules& table = Patterns();
    DirectionFit fit[2];
    for (int d = 0; d < 2; ++d) {
        const std::array<double, 6> measured = Differences(startOf[d]);
        for (int v = 103; v <= 105; ++v) {
            const double score = DifferenceScore(measured, table.diffs[static_cast<size_t>(v)], 1000);
            if (score < fit[d].startScore) {
                fit[d].startScore = score;
                fit[d].startValue = v;
            }
        }
        if (fit[d].startScore < 1000)
            fit[d].stopScore = StopScore(stopOf[d]);
    }
    const bool ok0 = fit[0].startScore < 9.0 && fit[0].stopScore < 11.0;
    const bool ok1 = fit[1].startScore < 9.0 && fit[1].stopScore < 11.0;
    if (!ok0 && !ok1)
        return Code128NotFound;
    std::vector<int> tried;
    if (ok0 && ok1) {
        const double sum0 = fit[0].startScore + fit[0].stopScore;
        const double sum1 = fit[1].startScore + fit[1].stopScore;
        if (sum0 < 2 * sum1)
            tried = {0};
        else if (sum1 < 2 * sum0)
            tried = {1};
        else
            tried = {0, 1};
    } else {
        tried = {ok0 ? 0 : 1};
    }

    std::vector<uint8_t> values(static_cast<size_t>(2 * q), 0);
    DirectionRead reads[2];
    for (int d : tried)
        reads[d] = ReadDirection(x, n, q, d, startOf[d], stopOf[d], fit[d].startValue, values);
    auto good = [&](int d) { return !reads[d].failed && reads[d].checkHolds && reads[d].maximum <= kMaxSymbolScore; };
    // What this line read, check or not: the voting weighs a winner against it.
    for (int d : tried) {
        if (reads[d].failed || (tried.size() > 1 && !good(d) && (good(0) || good(1))))
            continue;
        code128Symbols.push_back(static_cast<uint8_t>(fit[d].startValue));
        for (int k = 0; k < q - 2; ++k)
            code128Symbols.push_back(values[static_cast<size_t>(2 * k + d)]);
        break;
    }
    int chosen;
    if (tried.size() == 1) {
        if (!good(tried[0]))
            return Code128Unreadable;
        chosen = tried[0];
    } else if (good(0) && good(1)) {
        chosen = reads[1].total < reads[0].total ? 1 : 0;
    } else if (good(0) || good(1)) {
        chosen = good(0) ? 0 : 1;
    } else {
        return Code128Unreadable;
    }

    // An EAN symbol whose widths happened to fit start, stop and check is no Code 128 read.
    if (FitsEanGuards(w, available))
        return Code128Unreadable;
    BuildCode128PatternString(&record, fit[chosen].startValue - 103, q, values.data(), chosen);
    if (record.bartypes.empty())
        return Code128Unreadable;
    if (chosen == 1)
        record.ReverseBartypeString();
    return 0;
}

int32_t Reader1D::ValidateCode128(TraceRecord& record, const char* text)
{
    const std::string pattern = text ? text : "";
    record.bartypes = pattern;
    Code128Barcode codec;
    codec.outputOptions = outputOptions;
    int result = codec.Decode(record.bartypes.c_str());
    if (result == 0) {
        record.bartypes.assign(pattern.rbegin(), pattern.rend());
        result = codec.Decode(record.bartypes.c_str());
        if (result > 0) {
            // The symbol lies the other way round.
            std::swap(record.corners[0], record.corners[2]);
            std::swap(record.corners[1], record.corners[3]);
            record.angleDegrees -= 180;
            if (record.angleDegrees < 0)
                record.angleDegrees += 360;
            record.skew -= kTracePi;
            if (record.skew < 0)
                record.skew += kTraceTwoPi;
        }
    }
    return result;
}

int32_t Reader1D::VoteCode128Lines(const Bitmap& image, TraceRecord& record, const TraceParams& params,
                                   WidthSequence& sequence, int32_t lineCount)
{
    if (lineCount <= 0)
        return -1;  // no lines to sample (and no step to divide by)
    const uint16_t savedConfidence = record.confidence;
    record.confidence = 100;
    record.scanStart = sequence.start;
    record.scanEnd = sequence.end;

    const std::array<TracePoint, 4> savedCorners = record.corners;
    std::array<TracePoint, 4> c = record.corners;
    const double a = AngleDegrees(c, record.skew);
    if ((a >= 45 && a < 135) || (a >= 225 && a < 315))
        c = {savedCorners[3], savedCorners[0], savedCorners[1], savedCorners[2]};
    const TracePoint s = sequence.start;
    auto dist = [&](const TracePoint& p) { return std::hypot(static_cast<double>(p.x - s.x), static_cast<double>(p.y - s.y)); };
    double baseX, baseY, stepX, stepY;
    if (dist(c[0]) <= dist(c[1])) {
        baseX = c[0].x;
        baseY = c[0].y;
        stepX = static_cast<double>(c[3].x - c[0].x) / lineCount;
        stepY = static_cast<double>(c[3].y - c[0].y) / lineCount;
    } else {
        baseX = c[1].x;
        baseY = c[1].y;
        stepX = static_cast<double>(c[2].x - c[1].x) / lineCount;
        stepY = static_cast<double>(c[2].y - c[1].y) / lineCount;
    }

    struct Line {
        std::vector<uint16_t> widths;
        int count = 0;
    };
    std::vector<Line> lines(static_cast<size_t>(lineCount));
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> textSymbols;
    std::vector<int> votes;
    std::vector<std::vector<uint8_t>> lineSymbols;
    for (int i = 0; i < lineCount; ++i) {
        const TracePoint start{static_cast<int32_t>(baseX + i * stepX), static_cast<int32_t>(baseY + i * stepY)};
        sequence.start = start;
        record.scanStart = start;
        MeasureWidths(&image, &record, &params, &sequence);
        const int r = DecodeCode128Widths(record, sequence);
        lines[static_cast<size_t>(i)].widths = sequence.widths;
        lines[static_cast<size_t>(i)].widths.resize(static_cast<size_t>(std::max(params.widthCapacity, 0)), 0);
        lines[static_cast<size_t>(i)].count = sequence.count;
        if (!code128Symbols.empty())
            lineSymbols.push_back(code128Symbols);
        if (r == 0) {
            const auto it = std::find(texts.begin(), texts.end(), record.bartypes);
            if (it == texts.end()) {
                texts.push_back(record.bartypes);
                textSymbols.push_back(code128Symbols);
                votes.push_back(1);
            } else {
                ++votes[static_cast<size_t>(it - texts.begin())];
            }
        }
    }
    record.corners = savedCorners;

    if (texts.empty())
        record.confidence = savedConfidence;
    for (;;) {
        size_t winner = 0;
        for (size_t t = 1; t < texts.size(); ++t)
            if (votes[t] > votes[winner])
                winner = t;
        if (texts.empty() || votes[winner] < 1)
            break;
        // A winner that the other lines contradict in several symbols passed its check by
        // chance.
        if (OutvotedPositions(textSymbols[winner], lineSymbols) >= 2) {
            votes[winner] = 0;
            continue;
        }
        record.confidence = static_cast<uint16_t>(VoteConfidence(votes[winner], lineCount));
        if (ValidateCode128(record, texts[winner].c_str()) > 50) {
            record.confidence = std::max<uint16_t>(record.confidence, 50);
            return 0;
        }
        votes[winner] = 0;
    }

    // No single line validated: add up the widths of the lines of the most frequent count.
    std::vector<int> counts;
    for (const Line& l : lines)
        if (l.count > 0)
            counts.push_back(l.count);
    if (counts.empty())
        return -1;
    std::sort(counts.begin(), counts.end());
    int mode = 0;
    int modeFrequency = 0;
    for (size_t i = 0; i < counts.size();) {
        size_t j = i;
        while (j < counts.size() && counts[j] == counts[i])
            ++j;
        if (static_cast<int>(j - i) > modeFrequency) {
            modeFrequency = static_cast<int>(j - i);
            mode = counts[i];
        }
        i = j;
    }
    if (modeFrequency <= lineCount / 3)
        return -1;

    const size_t capacity = sequence.widths.size();
    auto decodeSummed = [&](int from, int to) {
        std::vector<uint32_t> sums(static_cast<size_t>(mode), 0);
        for (int i = from; i < to; ++i) {
            const Line& l = lines[static_cast<size_t>(i)];
            if (l.count != mode)
                continue;
            for (int e = 0; e < mode; ++e)
                sums[static_cast<size_t>(e)] += l.widths[static_cast<size_t>(e)];
        }
        // Sums that no longer fit a width are no reading (rather than wrapped ones).
        if (static_cast<size_t>(mode) > capacity ||
            std::any_of(sums.begin(), sums.end(), [](uint32_t v) { return v > 0xFFFF; }))
            return static_cast<int>(Code128NotFound);
        std::fill(sequence.widths.begin(), sequence.widths.end(), 0);
        for (int e = 0; e < mode; ++e)
            sequence.widths[static_cast<size_t>(e)] = static_cast<uint16_t>(sums[static_cast<size_t>(e)]);
        sequence.count = static_cast<uint16_t>(mode);
        sequence.UpdateMinMax();
        return static_cast<int>(DecodeCode128Widths(record, sequence));
    };
    int r = decodeSummed(0, lineCount);
    const int block = lineCount / 5;
    if (r != 0 && block > 9) {
        for (int b = 0; b < 5 && r != 0; ++b) {
            int withMode = 0;
            for (int i = b * block; i < (b + 1) * block; ++i)
                withMode += lines[static_cast<size_t>(i)].count == mode ? 1 : 0;
            if (withMode > block / 2)
                r = decodeSummed(b * block, (b + 1) * block);
        }
    }
    if (r != 0)
        return r;
    if (OutvotedPositions(code128Symbols, lineSymbols) >= 2)
        return -1;
    const std::string text = record.bartypes;
    if (ValidateCode128(record, text.c_str()) < 1)
        return -1;
    record.confidence = std::min<uint16_t>(record.confidence, 50);
    return 0;
}

int32_t Reader1D::ReadCode128ByVoting(const Bitmap& image, TraceRecord& record, const TraceParams& params,
                                      WidthSequence* sequence)
{
    if (!sequence)
        return -1;
    const WidthSequence saved(*sequence);
    int r = VoteCode128Lines(image, record, params, *sequence, 10);
    if (r == 0 && record.confidence > 74)
        return 0;

    // Keep a validated read of the first pass in case the wider pass finds nothing.
    struct FirstRead {
        std::string bartypes;
        uint16_t confidence;
        std::array<TracePoint, 4> corners;
        double angleDegrees;
        double skew;
    };
    const bool haveFirst = r == 0;
    const FirstRead first{record.bartypes, record.confidence, record.corners, record.angleDegrees, record.skew};

    *sequence = saved;
    const std::array<TracePoint, 4>& c = record.corners;
    const int length = sequence->length;
    const int e = std::abs(c[0].x - c[1].x);
    const int f = std::abs(c[0].y - c[3].y);
    int lines = std::abs(length - e) < std::abs(length - f)
                    ? std::max(std::abs(c[0].x - c[3].x), std::abs(c[0].y - c[3].y))
                    : std::max(std::abs(c[0].x - c[1].x), std::abs(c[0].y - c[1].y));
    lines = std::min(lines, 200);
    r = VoteCode128Lines(image, record, params, *sequence, lines);
    if (r != 0 && haveFirst) {
        record.bartypes = first.bartypes;
        record.confidence = first.confidence;
        record.corners = first.corners;
        record.angleDegrees = first.angleDegrees;
        record.skew = first.skew;
        return 0;
    }
    return r;
}
