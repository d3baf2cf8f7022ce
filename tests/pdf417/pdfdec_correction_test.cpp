// GF(929) error correction: zint symbols damaged with errors and erasures within and beyond
// the correction capacity, decoded back to zint's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <set>

#include "pdf417/PDF417ErrorCorrection.h"
#include "pdf417/ReaderPDF417.h"
#include "pdfdec_fixtures.h"

using pdfdec_test::EncodeMatrix;
using pdfdec_test::SymbolMatrix;

namespace {

// Outcome of one decode call; text is filled only when status is 0, so a failed decode leaves it
// empty.
struct Decoded {
    int status = -1;
    int confidence = 0;
    std::string text;
};

// Takes the codewords by value, because the reader corrects in place and callers go on using their
// own array. Without a table the reader has only the listed erasures to go on; with one it can
// also treat low-confidence reads as erasures.
Decoded Correct(ReaderPDF417& reader, std::vector<int> codewords, std::vector<int> erasures, int columns, int rows,
            int ecLevel, ReadPDF417CodewordConfidence* table = nullptr)
{
    PDF417DecodeResult area{};
    // The count must be taken before the resize below, which pads with zeros that would otherwise
    // read as erasures of position 0.
    const int count = static_cast<int>(erasures.size());
    // Also gives an empty erasure list real storage, so the reader gets a usable pointer in either
    // case.
    erasures.resize(codewords.size() + 1);
    Decoded d;
    d.status = reader.CorrectAndDecodeCodewords(codewords.data(), table, erasures.data(), count, columns, rows,
                                                ecLevel, &area);
    d.confidence = area.confidence;
    // The text must be copied out here, since the release below ends the life of area.data.
    if (d.status == 0 && area.data)
        d.text.assign(reinterpret_cast<const char*>(area.data), area.dataLength);
    PDF417ReleaseDecodeResult(&area);
    return d;
}

// Distinct random positions.
std::vector<int> Positions(std::mt19937& rng, int n, int count)
{
    // Shuffles 0 to n - 1 and keeps the front, so no position repeats. count must not exceed n: a
    // larger resize would append zeros, duplicates of position 0.
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(count);
    return all;
}

// Returns a field element that differs from old, provided old is in 0..928: the shift is 1 to 928
// and so never a full turn of 929. For example, old 5 with the largest shift 928 gives 933 % 929 =
// 4, and old 928 with shift 1 wraps to 0.
int DamageValue(std::mt19937& rng, int old)
{
    return (old + 1 + static_cast<int>(rng() % 928)) % 929;
}

} // namespace

TEST(PdfdecField, Tables)
{
    BuildGF929Tables();
    // Zero has neither inverse nor logarithm, and -1 marks both.
    EXPECT_EQ(PDF417Field.inverse[0], -1);
    EXPECT_EQ(PDF417Field.log[0], -1);
    // power[0] and power[928] are both 1, so the logarithm of 1 could be 0 or 928; the table holds
    // 928, which keeps logarithms of nonzero elements in 1..928.
    EXPECT_EQ(PDF417Field.log[1], 928);
    EXPECT_EQ(PDF417Field.power[0], 1);
    EXPECT_EQ(PDF417Field.power[928], 1);
    EXPECT_EQ(PDF417Field.power[1], 3);
    std::set<int> powers;
    for (int i = 1; i < 929; ++i) {
        EXPECT_EQ(i * PDF417Field.inverse[i] % 929, 1);
        EXPECT_EQ(PDF417Field.power[PDF417Field.log[i]], i);
        powers.insert(PDF417Field.power[i]);
    }
    // 928 distinct powers mean that 3 generates every nonzero element, without which some
    // logarithms would not exist.
    EXPECT_EQ(powers.size(), 928u);
}

// One symbol to encode. data is a std::string because some inputs contain zero bytes, and ecLevel
// sets the number of check codewords, 2^(ecLevel + 1).
struct InputCase {
    const char* name;
    std::string data;
    int ecLevel;
    int columns;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InputCase. Failures then show the case name instead of raw bytes.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class PdfdecZintCorrection : public ::testing::TestWithParam<InputCase> {};

// Clean symbols decode to the input with confidence 100; errors t and erasures e with
// 2t + e within the admitted capacity decode to it as well.
TEST_P(PdfdecZintCorrection, DecodesWithinCapacity)
{
    const InputCase& c = GetParam();
    auto m = EncodeMatrix(c.data, c.ecLevel, c.columns);
    ASSERT_TRUE(m) << c.name;
    const auto clean = m->Codewords();
    const int n = static_cast<int>(clean.size());
    // Number of check codewords: level 3 gives 16, level 8 gives 512.
    const int k = 1 << (c.ecLevel + 1);
    ReaderPDF417 reader;

    Decoded d = Correct(reader, clean, {}, m->columns, m->rows, c.ecLevel);
    ASSERT_EQ(d.status, 0) << c.name;
    EXPECT_EQ(d.text, c.data) << c.name;
    EXPECT_EQ(d.confidence, 100);
    EXPECT_EQ(reader.correctedCodewords, 0);

    // Level 0 only detects errors. Going on would also make maxErasures -1 and the modulus below
    // zero.
    if (k == 2)
        return;
    // Seeding from the symbol's sizes makes a failing trial repeatable.
    std::mt19937 rng(static_cast<unsigned>(n * 31 + k));
    for (int trial = 0; trial < 30; ++trial) {
        // Erasures are admitted below k - 1 (k - 2 past half); the rest of the budget is errors.
        const int maxErasures = std::min(k - 3, n);
        const int e = static_cast<int>(rng() % (maxErasures + 1));
        // An error costs two check codewords, an erasure one. With k = 16 and e = 5, t is 11 / 2 =
        // 5, using 15 of the 16. The second bound keeps e + t within the n positions available.
        const int t = std::min((k - e) / 2, n - e);
        auto cw = clean;
        auto pos = Positions(rng, n, e + t);
        // The first e positions are erased and the next t get errors; as the positions are
        // distinct, no codeword is counted twice against the budget.
        std::vector<int> erasures(pos.begin(), pos.begin() + e);
        // Erased positions hold noise: zeros in most of a symbol would sit close to the
        // all-zero codeword, which errors-only decoding rightly prefers.
        for (int p : erasures)
            cw[p] = static_cast<int>(rng() % 929);
        for (int i = e; i < e + t; ++i)
            cw[pos[i]] = DamageValue(rng, cw[pos[i]]);
        d = Correct(reader, cw, erasures, m->columns, m->rows, c.ecLevel);
        ASSERT_EQ(d.status, 0) << c.name << " e=" << e << " t=" << t;
        EXPECT_EQ(d.text, c.data);
        EXPECT_GE(d.confidence, 50);
        EXPECT_LE(d.confidence, 100);
    }
}

// Beyond the capacity a decode may fail but never yields another text, also when the least
// sure reads are offered as extra erasures: guessed erasures must leave check codewords to
// catch a miscorrection.
TEST_P(PdfdecZintCorrection, TooManyErrorsNeverGiveAWrongText)
{
    const InputCase& c = GetParam();
    auto m = EncodeMatrix(c.data, c.ecLevel, c.columns);
    ASSERT_TRUE(m);
    const auto clean = m->Codewords();
    const int n = static_cast<int>(clean.size());
    const int k = 1 << (c.ecLevel + 1);
    ReaderPDF417 reader;
    std::mt19937 rng(static_cast<unsigned>(n + 7 * k));
    for (const bool withTable : {false, true}) {
        // A miscorrection through guessed erasures is a few in a hundred at level 1.
        const int trials = withTable ? 300 : 30;
        for (int trial = 0; trial < trials; ++trial) {
            // One to three errors past the limit of k / 2, so 9 to 11 for k = 16.
            const int t = std::min(k / 2 + 1 + static_cast<int>(rng() % 3), n);
            auto cw = clean;
            for (int p : Positions(rng, n, t))
                cw[p] = DamageValue(rng, cw[p]);
            ReadPDF417CodewordConfidence table(n);
            // Confidences are drawn without regard to where the damage is, so the least sure reads
            // are often correct ones and the guessed erasures waste check codewords. The range
            // stops at 99 because an item with 100 counts as certain and would not be chosen.
            for (int i = 0; i < n; ++i)
                table.SetItem(i, 1 + static_cast<int>(rng() % 99), PDF417MakeWord(0, cw[i]));
            const Decoded d = Correct(reader, cw, {}, m->columns, m->rows, c.ecLevel, withTable ? &table : nullptr);
            // Success is allowed here, for instance when guessed erasures happen to hit the
            // damage, but only with the right text.
            if (d.status == 0) {
                EXPECT_EQ(d.text, c.data) << c.name << " t=" << t << " table=" << withTable;
            } else {
                EXPECT_EQ(d.confidence, 30);
            }
        }
    }
}

// Binary inputs pass an explicit length, since construction from a plain literal would stop at the
// first zero byte. The name function supplies the test name suffix, so case names must be unique
// and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PdfdecZintCorrection,
    ::testing::Values(
        InputCase{"text", "Hello, World! Mixed CASE text; with punctuation @ [x] {y} ~z", 3, 5},
        InputCase{"text_level0", "LEVEL ZERO", 0, 3},
        InputCase{"text_level1", "level one text", 1, 2},
        InputCase{"numeric", "12345678901234567890123456789012345678901234567890123456789", 4, 6},
        InputCase{"bytes", std::string("\x80\x81\xfe\xff\x00\x01 binary \x7f\xc3\xa9", 18), 4, 4},
        InputCase{"bytes_six", std::string("\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xab", 12), 5, 3},
        InputCase{"mixed", "ABC 0123456789012345 abc \x01\x02\xf0 tail 98765432109876543210 END", 5, 8},
        InputCase{"long", std::string(300, 'x') + "0123456789012345678901234567890", 6, 12},
        InputCase{"level8", "eight", 8, 20}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(PdfdecCorrection, ExtraErasuresFromTheLeastSureReads)
{
    auto m = EncodeMatrix("extra erasures come from low confidences", 2, 4);
    ASSERT_TRUE(m);
    const auto clean = m->Codewords();
    const int n = static_cast<int>(clean.size());
    // k = 8: five errors are beyond errors-only decoding, but four of them as erasures
    // leave one error, within reach.
    std::mt19937 rng(5);
    const auto pos = Positions(rng, n, 5);
    auto cw = clean;
    for (int p : pos)
        cw[p] = DamageValue(rng, cw[p]);
    ReaderPDF417 reader;
    // Baseline without a table: five errors need 10 check codewords and there are 8.
    EXPECT_EQ(Correct(reader, cw, {}, m->columns, m->rows, 2).status, -1);

    ReadPDF417CodewordConfidence table(n);
    for (int i = 0; i < n; ++i)
        table.SetItem(i, 90, PDF417MakeWord(0, cw[i]));
    // The damaged positions get 10 to 14 against 90 elsewhere, so they are the first candidates.
    // Four erasures and one error need 4 + 2 = 6 of the 8 check codewords, which leaves two to
    // verify the result.
    for (int i = 0; i < 5; ++i)
        table.SetItem(pos[i], 10 + i, PDF417MakeWord(0, cw[pos[i]]));
    const Decoded d = Correct(reader, cw, {}, m->columns, m->rows, 2, &table);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.text, "extra erasures come from low confidences");

    // Items that are certain or hold no codeword are never chosen.
    ReadPDF417CodewordConfidence unusable(n);
    // Two damaged items are certain and three hold no codeword. Items not set here keep the
    // default confidence of 100, so no candidate remains and the decode fails as it does without a
    // table.
    for (int i = 0; i < 5; ++i)
        unusable.SetItem(pos[i], i < 2 ? 100 : 10, i < 2 ? PDF417MakeWord(0, 5) : PDF417WordNone);
    EXPECT_EQ(Correct(reader, cw, {}, m->columns, m->rows, 2, &unusable).status, -1);
}

TEST(PdfdecCorrection, ErasureAdmission)
{
    auto m = EncodeMatrix("admission of erasures", 2, 3);
    ASSERT_TRUE(m);
    const auto clean = m->Codewords();
    const int n = static_cast<int>(clean.size());
    ReaderPDF417 reader;
    struct Case { int ecLevel; int erasures; bool admitted; };
    // k = 8: 4 and 5 admitted, 6 refused.
    for (const Case& c : {Case{2, 4, true}, Case{2, 5, true}, Case{2, 6, false}}) {
        std::vector<int> erasures(c.erasures);
        // Erases the last positions of the symbol, n - c.erasures to n - 1.
        std::iota(erasures.begin(), erasures.end(), n - c.erasures);
        auto cw = clean;
        for (int p : erasures)
            cw[p] = 0;
        const Decoded d = Correct(reader, cw, erasures, m->columns, m->rows, c.ecLevel);
        EXPECT_EQ(d.status == 0, c.admitted) << c.erasures;
        if (!c.admitted) {
            EXPECT_EQ(d.confidence, 30);
        }
    }
    auto small = EncodeMatrix("k4", 1, 2);
    ASSERT_TRUE(small);
    const auto cw4 = small->Codewords();
    const int n4 = static_cast<int>(cw4.size());
    // These codewords are undamaged, so the refusal of three erasures depends on their number
    // alone. With k = 4, two is half and admitted; three is past half, where the count must stay
    // below k - 2 = 2.
    for (int e : {2, 3}) {
        std::vector<int> erasures(e);
        std::iota(erasures.begin(), erasures.end(), n4 - e);
        const Decoded d = Correct(reader, cw4, erasures, small->columns, small->rows, 1);
        EXPECT_EQ(d.status == 0, e == 2) << e;
    }
}

TEST(PdfdecCorrection, LevelZeroOnlyDetects)
{
    auto m = EncodeMatrix("DETECT", 0, 2);
    ASSERT_TRUE(m);
    auto cw = m->Codewords();
    cw[2] = (cw[2] + 1) % 929;
    ReaderPDF417 reader;
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), static_cast<int>(cw.size()), 2), -1);
    const int pos[1] = {2};
    // Even a single erasure at the exact damaged position is refused when there are only two check
    // codewords.
    EXPECT_EQ(reader.CorrectErasuresGF929(cw.data(), static_cast<int>(cw.size()), 2, 1, pos), -1);
    const Decoded d = Correct(reader, cw, {}, m->columns, m->rows, 0);
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.confidence, 30);
}

TEST(PdfdecCorrection, SizesAndArguments)
{
    ReaderPDF417 reader;
    std::vector<int> cw(929, 0);
    std::vector<int> erasures(929, 0);
    PDF417DecodeResult area{};
    area.confidence = 77;
    // 929 codewords are refused before any correction; the area is not touched.
    EXPECT_EQ(reader.CorrectAndDecodeCodewords(cw.data(), nullptr, erasures.data(), 0, 1, 929, 0, &area), -1);
    EXPECT_EQ(area.confidence, 77);
    // Fewer codewords than check codewords.
    EXPECT_EQ(reader.CorrectAndDecodeCodewords(cw.data(), nullptr, erasures.data(), 0, 3, 2, 2, &area), -1);
    // Levels end at 8.
    EXPECT_EQ(reader.CorrectAndDecodeCodewords(cw.data(), nullptr, erasures.data(), 0, 3, 3, 9, &area), -1);
    // Exactly k codewords pass the size test; with no data codeword they decode nothing.
    EXPECT_EQ(reader.CorrectAndDecodeCodewords(cw.data(), nullptr, erasures.data(), 0, 2, 4, 2, &area), -1);
    // The confidence of 30 shows that this call got past the size test, unlike the first one,
    // which left 77 in place.
    EXPECT_EQ(area.confidence, 30);

    const int pos[2] = {0, 1};
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), 10, 1), -1);
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), 10, 513), -1);
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), 929, 8), -1);
    // All zeros is a valid codeword of the code, so there is nothing to correct.
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), 10, 8), 0);
    EXPECT_EQ(reader.CorrectErasuresGF929(cw.data(), 10, 8, -1, pos), -1);
    EXPECT_EQ(reader.CorrectErasuresGF929(cw.data(), 10, 8, 9, pos), -1);
    EXPECT_EQ(reader.CorrectErasuresGF929(cw.data(), 10, 8, 2, nullptr), -1);
    // A value that is no field element is refused, not reduced.
    cw[3] = 929;
    // 929 is congruent to 0, so reducing it would turn the array back into the valid all-zero
    // codeword and return 0.
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), 10, 8), -1);
    cw[3] = 0;
    // A repeated erasure position has no solution.
    cw[4] = 17;
    const int twice[2] = {4, 4};
    // The value 17 is a single error that one erasure at position 4 would describe; listing the
    // position twice makes the equations dependent. Only failure is required, not a particular
    // return value.
    EXPECT_NE(reader.CorrectErasuresGF929(cw.data(), 10, 8, 2, twice), 0);
}

TEST(PdfdecCorrection, DecodersCountTheirCorrections)
{
    auto m = EncodeMatrix("COUNT", 3, 2);
    ASSERT_TRUE(m);
    const auto clean = m->Codewords();
    const int n = static_cast<int>(clean.size());
    ReaderPDF417 reader;
    auto cw = clean;
    cw[1] = (cw[1] + 1) % 929;
    cw[n - 1] = (cw[n - 1] + 5) % 929;  // the last position: root x = 1
    EXPECT_EQ(reader.CorrectErrorsGF929(cw.data(), n, 16), 0);
    // The counter belongs to the latest call: it reads 2 here and 4 after the next correction, not
    // 6.
    EXPECT_EQ(reader.correctedCodewords, 2);
    EXPECT_EQ(cw, clean);
    cw = clean;
    const int erased[3] = {0, 2, n - 1};
    for (int p : erased)
        cw[p] = 0;
    // An unlisted error beside the three erasures, needing 2 + 3 = 5 of the 16 check codewords.
    // The decoder has to locate it itself, and it is counted with the erasures, giving 4.
    cw[5] = (cw[5] + 100) % 929;
    EXPECT_EQ(reader.CorrectErasuresGF929(cw.data(), n, 16, 3, erased), 0);
    EXPECT_EQ(reader.correctedCodewords, 4);
    EXPECT_EQ(cw, clean);
}

TEST(PdfdecConfidenceTable, ItemsAndSorting)
{
    ReadPDF417CodewordConfidence table(4);
    ASSERT_TRUE(table.IsValid());
    EXPECT_EQ(table.Item(-1), nullptr);
    EXPECT_EQ(table.Item(4), nullptr);
    // Writes outside the table are ignored; the loop below confirms that the items inside still
    // have their defaults.
    table.SetItem(-1, 5, 1);
    table.SetItem(4, 5, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.Item(i)->position, i);
        EXPECT_EQ(table.Item(i)->confidence, 100);
        EXPECT_EQ(table.Item(i)->word, 4095);
    }
    table.SetItem(2, 40, 7);
    table.SetItem(3, 10, 8);
    table.SortByConfidence();
    // Sorting is ascending, least sure first. From then on an index no longer equals a codeword
    // position, which must be read from the item's position field.
    EXPECT_EQ(table.Item(0)->position, 3);
    EXPECT_EQ(table.Item(1)->position, 2);
    EXPECT_EQ(table.Item(1)->word, 7);
    ReadPDF417CodewordConfidence empty(0);
    EXPECT_EQ(empty.Item(0), nullptr);
}
