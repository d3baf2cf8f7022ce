// Decoder1D codec lists and ready-made width strings: which codecs a mask builds and in what
// order, codec reuse across SetTypes, list order deciding between codecs that both read a
// string, reversed reads and their corners, the alternatives fallback, the length limit, the
// result fields, the module-count string and the width models built from a line.
#include <gtest/gtest.h>
#include <zint.h>

#include <string>
#include <vector>

#include "decoder1d_support.h"
#include "core/result/SymbologyMask.h"
#include "oned/codecs/Decoder1D.h"

using namespace dec1dtest;

namespace {

// Reads exactly count pointers from the start of a codec list and keeps their order, so comparing
// the result with the expected names checks membership and order in one step. A count of zero
// gives an empty vector.
std::vector<std::string> Names(Barcodes* const* codecs, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(codecs[i]->Name());
    return names;
}

// Reduces module counts to two width classes: '1' stays and whatever else is there becomes '2', so
// "1312" turns into "1212". The Code 39 tests then do not depend on how many modules zint gives a
// wide element.
std::string TwoWidth(const std::string& modules)
{
    std::string s(modules);
    for (char& c : s)
        c = c == '1' ? '1' : '2';
    return s;
}

// The string starts with the first bar of the start character, so even positions are bars and odd
// positions are spaces. The tests below count on this when they index into it.
std::string Code39Widths(const std::string& data)
{
    return TwoWidth(WidthString(ZintRuns(BARCODE_CODE39, data)));
}

// Code 39 of n times 'A', built from zint's start, 'A' and stop patterns (longer than zint
// encodes).
std::string LongCode39(int n)
{
    // One character gives 29 elements: 10 for start and gap, 10 for 'A' and gap, 9 for stop. The
    // cuts at 10 and 20 therefore fall between characters, and n characters give 19 + 10n
    // elements.
    const std::string one = Code39Widths("A");  // start + gap, A + gap, stop
    std::string s = one.substr(0, 10);
    for (int i = 0; i < n; ++i)
        s += one.substr(10, 10);
    return s + one.substr(20);
}

// Builds the hand-over record with four corner points, (10,20), (110,30), (105,80) and (5,70). All
// eight numbers differ, so a swapped point or coordinate shows up in the corner comparison.
// Leaving out alternatives passes an empty string.
PatternStrings Patterns(const std::string& widths, const std::string& alternatives = {})
{
    PatternStrings p{};
    const int corners[8] = {10, 20, 110, 30, 105, 80, 5, 70};
    std::copy(corners, corners + 8, p.corners);
    p.widths = TextString(widths.c_str());
    p.alternatives = TextString(alternatives.c_str());
    return p;
}

}  // namespace

// Each case uses a new decoder, so its lists come from one SetTypes call alone and nothing is
// carried over from the mask before.
TEST(Decoder1DTypes, MaskBuildsTheCodecListsInOrder)
{
    struct Case {
        const char* name;
        int32_t mask;
        std::vector<std::string> twoWidth;
        std::vector<std::string> multiWidth;
    };
    // Where several bits stand for variants of one symbology, only one codec is expected: Code 39
    // wins over both Code 39 Extended and Code 32, and Code 93 wins over its extended form. The
    // EAN family case names its bits in another order than the expected list, which shows that the
    // order of the bits in the mask expression does not matter.
    const Case cases[] = {
        {"default mask", kDefaultSymbologyMask,
         {"Code 2/5 Industry", "Code 2/5 Interleaved", "Code 2/5 IATA", "Code 2/5 Datalogic", "Code 2/5 Inverted",
          "Code BCD Matrix", "Code 2/5 Matrix", "Code 39", "Codabar 2 / ABC-Codabar"},
         {"EAN 128", "Code 128", "Code 93", "EAN 8", "UPC Version A Code", "EAN 13", "UPC Version E Code",
          "Additional 5 Digit Code", "Additional 2 Digit Code"}},
        {"Code 32 alone", SymbologyCode32, {"Code 32"}, {}},
        {"Code 32 beside Code 39", SymbologyCode32 | SymbologyCode39, {"Code 39"}, {}},
        {"Code 32 beside Code 39 Extended", SymbologyCode32 | SymbologyCode39Extended, {"Code 39 Extended"}, {}},
        {"both Code 39 bits", SymbologyCode39 | SymbologyCode39Extended, {"Code 39"}, {}},
        {"Code 93 Extended alone", SymbologyCode93Extended, {}, {"Code 93 Extended"}},
        {"both Code 93 bits", SymbologyCode93 | SymbologyCode93Extended, {}, {"Code 93"}},
        {"patch code, postal and 2D bits build nothing", SymbologyPatchCode | SymbologyPostNet | SymbologyQRCode, {},
         {}},
        {"EAN family", SymbologyEAN13 | SymbologyUPCA | SymbologyEAN8, {}, {"EAN 8", "UPC Version A Code", "EAN 13"}},
    };
    for (const Case& c : cases) {
        Decoder1D decoder;
        decoder.SetTypes(c.mask, DecodeOutputOptions{});
        EXPECT_EQ(Names(decoder.twoWidthCodecs, decoder.twoWidthCount), c.twoWidth) << c.name;
        EXPECT_EQ(Names(decoder.multiWidthCodecs, decoder.multiWidthCount), c.multiWidth) << c.name;
        // The decoder remembers the mask with the bits outside the default set removed, and this
        // is the value to compare when deciding whether a later call changes anything.
        EXPECT_EQ(decoder.cachedMask, c.mask & kDefaultSymbologyMask) << c.name;
    }
}

TEST(Decoder1DTypes, SameMaskKeepsTheCodecsAndRefreshesTheirOptions)
{
    Decoder1D decoder;
    // The start value -1 has all bits set. A stored mask has lost the bits outside the default
    // set, so it cannot equal -1, and the first SetTypes call counts as a change.
    EXPECT_EQ(decoder.cachedMask, -1);
    decoder.SetTypes(SymbologyCode39 | SymbologyCode128, DecodeOutputOptions{});
    // The addresses are kept to prove identity: equal pointers after the second call mean the
    // codecs were kept and not rebuilt. They are not used after the switch to Codabar below, which
    // replaces the lists.
    Barcodes* code39 = decoder.twoWidthCodecs[0];
    Barcodes* code128 = decoder.multiWidthCodecs[0];
    DecodeOutputOptions options;
    options.appendCheckCharacters = 1;
    options.keepCodabarStartStop = 1;
    // Bits outside the 1D set do not count as a change.
    decoder.SetTypes(SymbologyCode39 | SymbologyCode128 | SymbologyQRCode, options);
    EXPECT_EQ(decoder.twoWidthCodecs[0], code39);
    EXPECT_EQ(decoder.multiWidthCodecs[0], code128);
    // One flag is checked in each list, so both lists must have been refreshed. Options reach
    // codecs they have no bearing on as well: the Codabar flag is expected on the Code 128 codec.
    EXPECT_EQ(code39->outputOptions.appendCheckCharacters, 1);
    EXPECT_EQ(code128->outputOptions.keepCodabarStartStop, 1);

    // A real change of mask must empty the list that no longer has a codec, and the newly built
    // codec must start with the options of this call.
    decoder.SetTypes(SymbologyCodabar, options);
    ASSERT_EQ(decoder.twoWidthCount, 1);
    EXPECT_EQ(decoder.multiWidthCount, 0);
    EXPECT_STREQ(decoder.twoWidthCodecs[0]->Name(), "Codabar 2 / ABC-Codabar");
    EXPECT_EQ(decoder.twoWidthCodecs[0]->outputOptions.keepCodabarStartStop, 1);
}

TEST(Decoder1DPatterns, ReadsInListOrderEitherWayWithCorners)
{
    testsupport::ZintOptions gs1;
    gs1.inputMode = GS1_MODE;
    // GS1-128 uses the Code 128 patterns with a leading function character, so both codecs can
    // read this string and only their order in the list decides which one reports it.
    const std::string gs1Widths = WidthString(ZintRuns(BARCODE_GS1_128, "[01]09501101530003", gs1));
    const std::string code39 = Code39Widths("CORNERS");
    // name labels the failure message while name_ is the codec name expected in the result. For a
    // case with type 0, name_ and forward are not checked.
    struct Case {
        const char* name;
        int32_t mask;
        std::string widths;
        int type;
        std::string name_;
        bool forward;
    };
    const Case cases[] = {
        {"GS1 string: EAN-128 comes before Code 128", kDefaultSymbologyMask, gs1Widths, SymbologyEAN128, "EAN 128",
         true},
        {"GS1 string reversed", kDefaultSymbologyMask, Reversed(gs1Widths), SymbologyEAN128, "EAN 128", false},
        {"GS1 string without EAN-128", SymbologyCode128, gs1Widths, SymbologyCode128, "Code 128", true},
        {"Code 39 forward", kDefaultSymbologyMask, code39, SymbologyCode39, "Code 39", true},
        {"Code 39 reversed", kDefaultSymbologyMask, Reversed(code39), SymbologyCode39, "Code 39", false},
        {"Code 39 not enabled", SymbologyCode128 | SymbologyEAN13, code39, 0, "", true},
        {"nothing enabled", 0x80000, code39, 0, "", true},
    };
    for (const Case& c : cases) {
        Decoder1D decoder;
        decoder.SetTypes(c.mask, DecodeOutputOptions{});
        PatternStrings patterns = Patterns(c.widths);
        BarcodeResult result;
        // The status is 0 whether or not a codec reads the string; only the result type tells the
        // two apart.
        EXPECT_EQ(decoder.DecodePatterns(patterns, result), 0) << c.name;
        EXPECT_EQ(result.GetType(), c.type) << c.name;
        // An unread string must leave the new result as it was built, with no data and all corners
        // zero, although the record passed in has corners.
        if (c.type == 0) {
            EXPECT_EQ(result.GetDataLength(), 0) << c.name;
            EXPECT_EQ(CornersOf(result), std::vector<int>(8, 0)) << c.name;
            continue;
        }
        EXPECT_EQ(result.GetName(), c.name_.c_str()) << c.name;
        EXPECT_EQ(decoder.forward, c.forward ? 1 : 0) << c.name;
        const int* p = patterns.corners;
        // A reversed read starts at the opposite end of the symbol, so the points rotate by two:
        // (105,80), (5,70), (10,20), (110,30). The angle follows the first two points of the
        // result. Forward, atan2(20 - 30, 110 - 10) is about -5.7, which wraps to 354.3; reversed,
        // atan2(80 - 70, 5 - 105) is about 174.3.
        const std::vector<int> expected = c.forward ? std::vector<int>{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]}
                                                    : std::vector<int>{p[4], p[5], p[6], p[7], p[0], p[1], p[2], p[3]};
        EXPECT_EQ(CornersOf(result), expected) << c.name;
        // atan2(P1.y - P2.y, P2.x - P1.x) in degrees, 0..360, truncated.
        EXPECT_EQ(result.GetAngle(), c.forward ? 354 : 174) << c.name;
        EXPECT_EQ(result.GetConfidence(), 100) << c.name;
    }
}

TEST(Decoder1DPatterns, ResultCarriesTheCodecFields)
{
    Decoder1D decoder;
    DecodeOutputOptions options;
    options.appendCheckCharacters = 1;
    decoder.SetTypes(kDefaultSymbologyMask, options);
    // Twelve digits go in and zint adds the thirteenth. With weights 1 and 3 in turn they sum to
    // 83, so the check digit is 7, the last character of the expected text.
    PatternStrings patterns = Patterns(WidthString(ZintRuns(BARCODE_EANX, "590123412345")));
    BarcodeResult result;
    decoder.DecodePatterns(patterns, result);
    ASSERT_EQ(result.GetType(), SymbologyEAN13);
    EXPECT_EQ(TextOf(result), "5901234123457");
    // The data holds the text and its terminating zero.
    EXPECT_EQ(result.GetDataLength(), 14);
    EXPECT_EQ(result.GetData()[13], 0);
    EXPECT_EQ(result.GetChecksumVerified(), 1);
    EXPECT_EQ(result.GetCheckCharacterCount(), 1);
    EXPECT_EQ(result.GetName(), "EAN 13");
}

TEST(Decoder1DPatterns, AlternativesAreTriedOnlyWhenThePlainStringFails)
{
    const std::string exact = Code39Widths("ALT39");
    // The first wide bar of the first data character measured one module too narrow: the
    // character then has two wide elements of nine and reads as nothing.
    size_t wide = 10;
    // Element 10 is the first bar of the first data character, after nine start elements and a
    // gap. Steps of two stay on bars; for 'A' the first bar is already wide, so the search stops
    // at 10.
    while (exact[wide] != '2')
        wide += 2;
    // The character covers elements 10 to 18. Going past them would damage a gap or another
    // character, and the cases below would no longer test what their names say.
    ASSERT_LT(wide, 19u);
    std::string narrow = exact;
    narrow[wide] = '1';
    // There is one code per element, in the order of the widths. Only the damaged element gets a
    // different code from the rest, so a successful read can come only from changing that element.
    std::string mayBeWider(exact.size(), '\x06');
    mayBeWider[wide] = '\x03';
    std::string mayBeNarrower(exact.size(), '\x06');
    mayBeNarrower[wide] = '\x01';
    struct Case {
        const char* name;
        std::string widths;
        std::string alternatives;
        int type;
    };
    // The reversed case turns both strings round together, which keeps each code beside its
    // element. Dropping the first code makes the lengths differ, and the decoder must then not use
    // the alternatives at all, so the damaged string stays unread.
    const Case cases[] = {
        {"exact string", exact, "", SymbologyCode39},
        {"element too narrow, no alternatives", narrow, "", 0},
        {"element too narrow, may be wider", narrow, mayBeWider, SymbologyCode39},
        {"element too narrow, reversed", Reversed(narrow), Reversed(mayBeWider), SymbologyCode39},
        {"element too narrow, marked the wrong way", narrow, mayBeNarrower, 0},
        {"alternatives of another length", narrow, mayBeWider.substr(1), 0},
    };
    // One decoder serves all the cases, so a read through alternatives must leave nothing behind
    // that helps or spoils the next lookup.
    Decoder1D decoder;
    decoder.SetTypes(SymbologyCode39, DecodeOutputOptions{});
    for (const Case& c : cases) {
        PatternStrings patterns = Patterns(c.widths, c.alternatives);
        BarcodeResult result;
        decoder.DecodePatterns(patterns, result);
        EXPECT_EQ(result.GetType(), c.type) << c.name;
        if (c.type != 0) {
            EXPECT_EQ(TextOf(result), "ALT39") << c.name;
        }
        // The hand-over record is not changed by the lookups.
        EXPECT_EQ(patterns.widths, c.widths.c_str()) << c.name;
        EXPECT_EQ(patterns.alternatives, c.alternatives.c_str()) << c.name;
    }
}

TEST(Decoder1DPatterns, StringsOfMoreThan999ElementsAreRefused)
{
    Decoder1D decoder;
    decoder.SetTypes(SymbologyCode39, DecodeOutputOptions{});
    struct Case {
        int characters;
        int type;
    };
    // 19 guard elements and 10 per character: 98 characters make 999 elements.
    for (const Case c : {Case{98, SymbologyCode39}, Case{99, 0}}) {
        const std::string widths = LongCode39(c.characters);
        // 98 characters give 19 + 980 = 999 elements and 99 give 1009, the next length a Code 39
        // string of this form can have. This stops the test if the pieces cut from zint's symbol
        // ever have other sizes.
        ASSERT_EQ(static_cast<int>(widths.size()), 19 + 10 * c.characters);
        // The limit must hold with and without alternatives. The second string has the same length
        // as the widths, so it is not left out for a length mismatch.
        for (const std::string& alternatives : {std::string(), std::string(widths.size(), '\x06')}) {
            PatternStrings patterns = Patterns(widths, alternatives);
            BarcodeResult result;
            decoder.DecodePatterns(patterns, result);
            EXPECT_EQ(result.GetType(), c.type) << c.characters;
            if (c.type != 0) {
                EXPECT_EQ(TextOf(result), std::string(static_cast<size_t>(c.characters), 'A'));
            }
        }
    }
}

TEST(Decoder1DPatterns, ModuleCountsToString)
{
    struct Case {
        std::vector<int32_t> counts;
        std::string widths;
    };
    // In {1, 1, 2, -3, 1, 1} the first two counts are copied, -3 turns the 2 before it into 3, the
    // 1 after it is skipped and the last 1 is copied, which gives "1131". Only -4 to -1 could be a
    // merged bar of one to four modules, so -5 becomes '0' and the 9 after it is not skipped but
    // becomes '0' too. A leading -2 also becomes '0' and skips nothing.
    const Case cases[] = {
        {{1, 2, 3, 4}, "1234"},
        // A merge code replaces the bar before by the merged bar and skips the bar after.
        {{1, 1, 2, -3, 1, 1}, "1131"},
        {{2, -4, 2}, "4"},
        // Nothing a codec accepts: out-of-range counts, and a merge code with no bar before.
        {{0, 5, 1, -5, 9}, "00100"},
        {{-2, 1, 1}, "011"},
        {{}, ""},
    };
    // For the empty case data() may be null, so the function must not read through the pointer
    // when the count is zero.
    for (const Case& c : cases)
        EXPECT_EQ(Decoder1D::ModuleCountsToString(c.counts.data(), static_cast<int>(c.counts.size())), c.widths);
}

// Width models of measured lines: a histogram of two classes gives three models, module
// counts (1, 2), (1, 3) and (1, 4) in that order; three classes give (1, 2, 3), (1, 2, 4),
// (1, 3, 4). Bounds are in pixels and every element lies inside its class.
TEST(Decoder1DModels, ClassCountsGiveTheirModelVariants)
{
    // The outer vectors list the models in the order they are built, and the inner ones hold the
    // module count of each class from narrowest to widest.
    struct Case {
        const char* name;
        int zint;
        const char* data;
        std::vector<std::vector<int>> barCounts;
        std::vector<std::vector<int>> spaceCounts;
    };
    // The spaces of Industrial 2 of 5 form a single class, which leaves nothing to vary, so one
    // model with one module is expected instead of three.
    const Case cases[] = {
        {"Interleaved 2 of 5: narrow and wide bars and spaces", BARCODE_C25INTER, "12345678",
         {{1, 2}, {1, 3}, {1, 4}}, {{1, 2}, {1, 3}, {1, 4}}},
        {"Industrial 2 of 5: narrow spaces only", BARCODE_C25IND, "123456", {{1, 2}, {1, 3}, {1, 4}}, {{1}}},
        {"Matrix 2 of 5: guard bars wider than wide", BARCODE_C25STANDARD, "0778",
         {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}}, {{1, 2}, {1, 3}, {1, 4}}},
    };
    for (const Case& c : cases) {
        const std::vector<int> runs = ZintRuns(c.zint, c.data);
        Measure m;
        m.pixelsPerModule = 3.0;
        std::mt19937 rng(3);
        auto line = MakeLine(runs, m, rng, false);
        Decoder1D decoder;
        // Starts at a value that cannot pass the check below, so the call has to store a quality
        // itself.
        int quality = -1;
        // The models depend on the measured line alone, so no SetTypes call is needed before this
        // one.
        ASSERT_EQ(decoder.BuildWidthModels(*line, &quality), 0) << c.name;
        EXPECT_GT(quality, 80) << c.name;
        // Side 0 is the bars at even elements and side 1 the spaces at odd ones; the same number
        // serves below as the first element to visit.
        for (int side = 0; side < 2; ++side) {
            const DecoderBarWidthsList& models = side == 0 ? decoder.barModels : decoder.spaceModels;
            const auto& expected = side == 0 ? c.barCounts : c.spaceCounts;
            // This has to stop the test on a mismatch, because the loop indexes expected by model
            // number and the code after it takes models[0].
            ASSERT_EQ(models.size(), expected.size()) << c.name << " side " << side;
            for (size_t i = 0; i < models.size(); ++i) {
                const DecoderBarWidths& model = models[i];
                ASSERT_EQ(model.classCount, static_cast<int>(expected[i].size())) << c.name;
                // All four slots are checked. Those past classCount must hold -1 modules and a
                // lower bound of 32767, so that values left from a model with more classes would
                // be noticed.
                for (int k = 0; k < 4; ++k) {
                    if (k < model.classCount) {
                        EXPECT_EQ(model.moduleCount[k], expected[i][static_cast<size_t>(k)]) << c.name;
                        EXPECT_LE(model.lower[k], model.centre[k]);
                        EXPECT_LE(model.centre[k], model.upper[k]);
                    } else {
                        EXPECT_EQ(model.moduleCount[k], -1);
                        EXPECT_EQ(model.lower[k], 32767.0f);
                    }
                }
            }
            // With no jitter every element falls inside the class of its width in modules.
            const DecoderBarWidths& first = models[0];
            for (int e = side; e < line->count; e += 2) {
                const float w = line->widths[e];
                int k = 0;
                // Picks the first class whose upper bound is not below the width and stops at the
                // last class without testing its bound. A width between two classes then fails the
                // lower check, and one beyond the widest class fails the upper check.
                while (k < first.classCount - 1 && first.upper[k] < w)
                    ++k;
                EXPECT_GE(w, first.lower[k]) << c.name << " element " << e;
                EXPECT_LE(w, first.upper[k]) << c.name << " element " << e;
            }
        }
    }
}

// A symbol whose mandatory check character is wrong reads as nothing, and no other codec of
// the default set takes it instead.
TEST(Decoder1DPatterns, WrongMandatoryCheckIsNoRead)
{
    const std::string ean = WidthString(ZintRuns(BARCODE_EANX, "590123412345"));
    const std::string upca = WidthString(ZintRuns(BARCODE_UPCA, "01234567890"));
    const std::string code128 = WidthString(ZintRuns(BARCODE_CODE128, "ABC"));
    // An EAN-13 row has 3 + 24 + 5 + 24 + 3 = 59 elements, and UPC-A has the same layout. The last
    // digit therefore starts at 3 + 24 + 5 + 20 = 52, the offset used in the cases.
    ASSERT_EQ(ean.size(), 59u);
    ASSERT_EQ(upca.size(), 59u);
    ASSERT_EQ(code128.size(), 37u);  // start, A, B, C, check, stop
    struct Case {
        const char* name;
        std::string valid;
        size_t at;  // first element of the check character
        std::string replacement;
    };
    // Code 128 characters take six elements each, so 'A' starts at 6 after the start character and
    // the check symbol at 24 after start, A, B and C.
    const Case cases[] = {
        // R code of 8 in place of the check digit 7 (EAN-13) and 5 (UPC-A).
        {"EAN-13", ean, 52, "1213"},
        {"UPC-A", upca, 52, "1213"},
        // The pattern of 'A' in place of the check symbol.
        {"Code 128", code128, 24, code128.substr(6, 6)},
    };
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    for (const Case& c : cases) {
        // If the replacement equalled the real check character, the changed string would still be
        // valid and the case would prove nothing.
        ASSERT_NE(c.valid.substr(c.at, c.replacement.size()), c.replacement) << c.name;
        std::string wrong = c.valid;
        // The replacement has the same length and is itself a valid character pattern, so the
        // guards and all other characters stay in place and only the check arithmetic can reject
        // the string.
        wrong.replace(c.at, c.replacement.size(), c.replacement);
        // The valid string is decoded as well, to show that the symbol reads at all; otherwise a
        // missing read of the wrong one could have another cause. The reversed string makes sure
        // the check also holds when reading backwards.
        for (const std::string& widths : {c.valid, wrong, Reversed(wrong)}) {
            PatternStrings patterns = Patterns(widths);
            BarcodeResult result;
            decoder.DecodePatterns(patterns, result);
            EXPECT_EQ(result.GetType() != 0, widths == c.valid) << c.name << " " << widths;
        }
    }
}
