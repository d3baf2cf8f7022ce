// Row-indicator reading: samples the left or right indicator column down the symbol and lets the
// samples vote on the number of rows, data columns and the error-correction level.
#include "core/geometry/Geometry.h"
#include "pdf417/PDF417Codewords.h"
#include "pdf417/ReaderPDF417.h"

namespace {

// Finds a symbol's row count, column count and error-correction level by majority over many reads
// of an indicator column. Both readers step along the column and pass the words they read to Vote;
// Modes then picks the most frequent remainder per cluster, ValidSymbol checks the numbers built
// from them, and Confidence rates the agreement. The left reader votes only where a start pattern
// was read first, the right one at each sample. The sequence of row numbers seen also tells
// whether the rows ascend.
struct IndicatorVotes {
    int histogram[3][30] = {};
    int samples = 0;
    int k = 0;
    int increases = 0;
    int decreases = 0;
    int lastRow = -1;

    void Vote(int word)
    {
        const int value = PDF417WordValue(word);
        const int cluster = PDF417WordCluster(word);
        if (value == PDF417ValueNone || cluster > 2)
            return;
        // The remainder carries the symbol's numbers and the quotient the row: value 125 in
        // cluster 1 votes for 5 and gives zero-based row 4 * 3 + 1 = 13.
        histogram[cluster][value % 30] += 1;
        ++k;
        const int row = (value / 30) * 3 + cluster;
        // The first vote has no row to compare with, and a row sampled again counts neither way.
        if (lastRow >= 0) {
            if (row < lastRow)
                ++decreases;
            else if (row > lastRow)
                ++increases;
        }
        lastRow = row;
    }

    // The highest index among equal counts wins; false when a histogram is empty.
    bool Modes(int mode[3], int count[3]) const
    {
        for (int c = 0; c < 3; ++c) {
            mode[c] = 0;
            count[c] = 0;
            for (int i = 0; i < 30; ++i)
                if (histogram[c][i] >= count[c]) {
                    count[c] = histogram[c][i];
                    mode[c] = i;
                }
            if (count[c] == 0)
                return false;
        }
        return true;
    }

    // The weaker of two shares, in percent: samples that gave a vote, and votes that agree with
    // the modes. With 20 samples, 16 votes and 12 of them on the modes this is min(80, 75) = 75.
    int Confidence(const int count[3]) const
    {
        const int a = samples > 0 ? k * 100 / samples : 0;
        const int b = k > 0 ? (count[0] + count[1] + count[2]) * 100 / k : 0;
        return a < b ? a : b;
    }
};

// Levels run 0..8; a vote for 9 is a misread indicator, not a symbol the decoding could take.
bool ValidSymbol(int rows, int columns, int ecLevel)
{
    return rows >= 3 && rows <= 90 && columns >= 1 && columns <= 30 && ecLevel <= 8;
}

// Samples at least a pixel apart: a tiny row height would otherwise sample one place without end.
double SampleStep(double unit)
{
    const double step = unit / 10;
    return step >= 1.0 ? step : 1.0;
}

}  // namespace

int ReaderPDF417::ReadLeftRowIndicators(const Bitmap* bitmap, int x, int y, Direction along,
                                        Direction read, int maxWidth, double length, double unit,
                                        int32_t* rows, int32_t* columns, int32_t* ecLevel,
                                        int32_t* confidence, uint8_t* ascending)
{
    IndicatorVotes votes;
    // The division drops its remainder first: maxWidth 90 gives (5 - 2) * 16 = 48, and so does
    // 107.
    const int minWidth = (maxWidth / 18 - 2) * 16;
    const double stepLength = SampleStep(unit);
    if (length > 2.0) {
        for (double t = 2.0; t < length; t += stepLength) {
            tagPOINT p;
            MovePointEuclidean(&p, x, y, along, t);
            int conf = 0;
            const int word = ReadCodeword(bitmap, &p, read, maxWidth, &conf, minWidth, nullptr);
            // The second read continues from the same p, so the word after the start pattern is
            // the indicator. Lines without a start pattern do not count as samples and leave the
            // confidence alone.
            if (PDF417WordValue(word) != PDF417ValueStart)
                continue;
            ++votes.samples;
            votes.Vote(ReadCodeword(bitmap, &p, read, maxWidth, &conf, minWidth, nullptr));
        }
    }
    int mode[3], count[3];
    if (!votes.Modes(mode, count)) {
        *confidence = 0;
        return 0;
    }
    // Modes 4, 7 and 9 give 4 * 3 + 7 % 3 + 1 = 14 rows, level 7 / 3 = 2 and 10 columns.
    const int r = mode[0] * 3 + mode[1] % 3 + 1;
    const int level = mode[1] / 3;
    const int c = mode[2] + 1;
    if (!ValidSymbol(r, c, level)) {
        *confidence = 0;
        return 0;
    }
    *rows = r;
    *columns = c;
    *ecLevel = level;
    *confidence = votes.Confidence(count);
    *ascending = votes.increases >= votes.decreases ? 1 : 0;
    return 1;
}

int ReaderPDF417::ReadRightRowIndicators(const Bitmap* bitmap, int x, int y, Direction along,
                                         Direction& read, int maxWidth, double length, double unit,
                                         int32_t* rows, int32_t* columns, int32_t* ecLevel,
                                         int32_t* confidence, uint8_t* ascending)
{
    IndicatorVotes votes;
    const int minWidth = (maxWidth / 18 - 2) * 16;
    // The direction is a reference, so the caller's own direction stays reversed after the call.
    read.Reverse();
    const double stepLength = SampleStep(unit);
    for (double t = 0.0; t < length; t += stepLength) {
        tagPOINT p;
        MovePointEuclidean(&p, x, y, along, t);
        int conf = 0;
        ++votes.samples;
        votes.Vote(ReadCodewordReversed(bitmap, &p, read, maxWidth, &conf, minWidth, nullptr));
    }
    // The same numbers sit one cluster further on than at the left: modes 9, 4 and 7 give 10
    // columns, 14 rows and level 2.
    int mode[3], count[3];
    if (!votes.Modes(mode, count)) {
        *confidence = 0;
        return 0;
    }
    *columns = mode[0] + 1;
    *rows = mode[1] * 3 + mode[2] % 3 + 1;
    *ecLevel = mode[2] / 3;
    // The three outputs are already written here, so after a return of 0 they can hold rejected
    // numbers; the left reader writes them only on success.
    if (!ValidSymbol(*rows, *columns, *ecLevel)) {
        *confidence = 0;
        return 0;
    }
    *confidence = votes.Confidence(count);
    *ascending = votes.increases > votes.decreases ? 1 : 0;
    // Equal increases and decreases count as descending here, but as ascending in the left reader.
    return 1;
}
