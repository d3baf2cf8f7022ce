// Decoder1D on measured scan lines: zint symbols rendered as sub-pixel widths at 1.3 to 5
// pixels per module with width jitter and unequal bar and space levels decode to the right
// text and corners in both scan directions; the contrast quality scales the confidence; the
// caller's line is never changed; malformed lines get a status.
#include <gtest/gtest.h>
#include <zint.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "core/util/StatusCodes.h"
#include "decoder1d_support.h"
#include "core/result/SymbologyMask.h"
#include "oned/codecs/Decoder1D.h"

using namespace dec1dtest;

namespace {

std::string RandomFrom(std::mt19937& rng, const std::string& alphabet, int minLength, int maxLength)
{
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n)
        s.push_back(alphabet[pick(rng)]);
    return s;
}

std::string Digits(std::mt19937& rng, int minLength, int maxLength)
{
    return RandomFrom(rng, "0123456789", minLength, maxLength);
}

// One symbology: how to make a random valid symbol, and the text the decoder must report.
struct Symbology {
    const char* name;
    int zint;
    int32_t mask;      // codecs enabled for the decode
    int32_t type;      // SymbologyMask bit of the result
    int inputMode;
    int option2;
    std::function<std::string(std::mt19937&)> data;
    // Expected text from zint's input and zint's human-readable text.
    std::function<std::string(const std::string& data, const std::string& zintText)> expected;
    int part = 0;  // 0 whole row; 1 main symbol of an EAN/UPC row with add-on; 2 the add-on
    int mainElements = 0;
    // zint draws Matrix 2 of 5 guard bars 4 modules wide beside 3-module wide bars. The width
    // models take that third bar class as a class of its own unless its histogram peak lies
    // within one narrow width of the wide peak and is dwarfed by it, so such lines read only
    // sometimes; they must still never read wrong.
    bool sometimes = false;
};

std::string AsIs(const std::string& data, const std::string&)
{
    return data;
}

std::string ZintText(const std::string&, const std::string& zintText)
{
    return zintText;
}

const std::vector<Symbology>& Symbologies()
{
    static const std::vector<Symbology> all = {
        {"Code 128", BARCODE_CODE128, kDefaultSymbologyMask, SymbologyCode128, 0, 0,
         [](std::mt19937& r) {
             return RandomFrom(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -+/", 1, 16);
         },
         AsIs},
        {"Code 128 digits", BARCODE_CODE128, kDefaultSymbologyMask, SymbologyCode128, 0, 0,
         [](std::mt19937& r) { return Digits(r, 6, 20); }, AsIs},
        {"GS1-128", BARCODE_GS1_128, kDefaultSymbologyMask, SymbologyEAN128, GS1_MODE, 0,
         [](std::mt19937& r) { return "[10]" + RandomFrom(r, "ABCXYZ0123456789", 1, 10) + "[21]" + Digits(r, 1, 8); },
         [](const std::string& data, const std::string&) {
             // "[10]x[21]y" -> "10x<GS>21y": variable-length elements end in a group separator.
             const size_t second = data.find("[21]");
             return "10" + data.substr(4, second - 4) + "\x1d" + "21" + data.substr(second + 4);
         }},
        {"Code 39", BARCODE_CODE39, kDefaultSymbologyMask, SymbologyCode39, 0, 0,
         [](std::mt19937& r) { return RandomFrom(r, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", 1, 14); }, AsIs},
        {"Code 39 Extended", BARCODE_EXCODE39, SymbologyCode39Extended, SymbologyCode39Extended, 0, 0,
         [](std::mt19937& r) { return RandomFrom(r, "abcxyzABC012!#&()*,:;<=>?@[]_{}~", 1, 10); }, AsIs},
        {"Code 32", BARCODE_CODE32, SymbologyCode32, SymbologyCode32, 0, 0,
         [](std::mt19937& r) { return Digits(r, 8, 8); }, ZintText},
        {"Code 93", BARCODE_CODE93, kDefaultSymbologyMask, SymbologyCode93, 0, 0,
         [](std::mt19937& r) { return RandomFrom(r, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", 1, 16); }, AsIs},
        {"Codabar", BARCODE_CODABAR, kDefaultSymbologyMask, SymbologyCodabar, 0, 0,
         [](std::mt19937& r) {
             const std::string body = RandomFrom(r, "0123456789-$:/.+", 1, 12);
             return RandomFrom(r, "ABCD", 1, 1) + body + RandomFrom(r, "ABCD", 1, 1);
         },
         [](const std::string& data, const std::string&) { return data.substr(1, data.size() - 2); }},
        {"EAN-13", BARCODE_EANX, kDefaultSymbologyMask, SymbologyEAN13, 0, 0,
         [](std::mt19937& r) { return RandomFrom(r, "123456789", 1, 1) + Digits(r, 11, 11); }, ZintText},
        {"EAN-8", BARCODE_EANX, kDefaultSymbologyMask, SymbologyEAN8, 0, 0,
         [](std::mt19937& r) { return Digits(r, 7, 7); }, ZintText},
        {"UPC-A", BARCODE_UPCA, kDefaultSymbologyMask, SymbologyUPCA, 0, 0,
         [](std::mt19937& r) { return Digits(r, 11, 11); }, ZintText},
        {"UPC-E", BARCODE_UPCE, kDefaultSymbologyMask, SymbologyUPCE, 0, 0,
         [](std::mt19937& r) { return Digits(r, 6, 6); },
         // Reported as its UPC-A text.
         [](const std::string& data, const std::string&) {
             const std::string& six = data;
             const char x = six[5];
             std::string body;
             if (x <= '2')
                 body = six.substr(0, 2) + x + "0000" + six.substr(2, 3);
             else if (x == '3')
                 body = six.substr(0, 3) + "00000" + six.substr(3, 2);
             else if (x == '4')
                 body = six.substr(0, 4) + "00000" + six.substr(4, 1);
             else
                 body = six.substr(0, 5) + "0000" + x;
             const std::string upca = "0" + body;
             int sum = 0;
             for (int i = 0; i < 11; ++i)
                 sum += (upca[static_cast<size_t>(i)] - '0') * (i % 2 == 0 ? 3 : 1);
             return upca + static_cast<char>('0' + (10 - sum % 10) % 10);
         }},
        {"UPC-E with 2-digit add-on", BARCODE_UPCE, kDefaultSymbologyMask, SymbologyAddOn2, 0, 0,
         [](std::mt19937& r) { return Digits(r, 6, 6) + "+" + Digits(r, 2, 2); },
         [](const std::string& data, const std::string&) { return data.substr(7); }, 2, 33},
        {"UPC-E with 5-digit add-on", BARCODE_UPCE, kDefaultSymbologyMask, SymbologyAddOn5, 0, 0,
         [](std::mt19937& r) { return Digits(r, 6, 6) + "+" + Digits(r, 5, 5); },
         [](const std::string& data, const std::string&) { return data.substr(7); }, 2, 33},
        {"EAN-13 beside its add-on", BARCODE_EANX, kDefaultSymbologyMask, SymbologyEAN13, 0, 0,
         [](std::mt19937& r) { return RandomFrom(r, "123456789", 1, 1) + Digits(r, 11, 11) + "+" + Digits(r, 5, 5); },
         [](const std::string&, const std::string& zintText) { return zintText.substr(0, 13); }, 1, 59},
        {"Interleaved 2 of 5", BARCODE_C25INTER, kDefaultSymbologyMask, SymbologyInterleaved2of5, 0, 0,
         [](std::mt19937& r) { return Digits(r, 2, 20); }, ZintText},
        {"Industrial 2 of 5", BARCODE_C25IND, kDefaultSymbologyMask, SymbologyIndustrial2of5, 0, 0,
         [](std::mt19937& r) { return Digits(r, 1, 14); }, ZintText},
        {"IATA 2 of 5", BARCODE_C25IATA, SymbologyIATA2of5, SymbologyIATA2of5, 0, 1,
         [](std::mt19937& r) { return Digits(r, 1, 14); }, AsIs},
        {"Datalogic 2 of 5", BARCODE_C25LOGIC, SymbologyDatalogic2of5, SymbologyDatalogic2of5, 0, 0,
         [](std::mt19937& r) { return Digits(r, 1, 14); }, ZintText},
        {"Matrix 2 of 5", BARCODE_C25STANDARD, SymbologyMatrix2of5, SymbologyMatrix2of5, 0, 0,
         [](std::mt19937& r) { return Digits(r, 1, 14); }, ZintText, 0, 0, true},
    };
    return all;
}

std::vector<int> PartOf(const std::vector<int>& runs, const Symbology& s)
{
    if (s.part == 0)
        return runs;
    if (s.part == 1)
        return std::vector<int>(runs.begin(), runs.begin() + s.mainElements);
    // runs[mainElements] is the gap between the main symbol and the add-on.
    return std::vector<int>(runs.begin() + s.mainElements + 1, runs.end());
}

}  // namespace

TEST(Decoder1DScanline, ZintSymbolsDecodeAtEveryScaleBothWays)
{
    std::mt19937 rng(1102);
    const double scales[] = {1.3, 1.6, 2.0, 2.7, 3.5, 5.0};
    for (const Symbology& s : Symbologies()) {
        Decoder1D decoder;
        decoder.SetTypes(s.mask, DecodeOutputOptions{});
        int failures = 0, reads = 0;
        for (int n = 0; n < 10; ++n) {
            testsupport::ZintOptions options;
            options.inputMode = s.inputMode;
            options.option2 = s.option2;
            std::string data, zintText;
            std::vector<int> runs;
            // zint refuses a few forms the standards forbid (UPC-E zero-suppression rules).
            for (int attempt = 0; attempt < 20 && runs.empty(); ++attempt) {
                data = s.data(rng);
                runs = ZintRuns(s.zint, data, options, &zintText);
            }
            runs = PartOf(runs, s);
            ASSERT_GT(runs.size(), 11u) << s.name << " " << data;
            const std::string expected = s.expected(data, zintText);
            for (double scale : scales) {
                for (bool reversed : {false, true}) {
                    Measure m;
                    m.pixelsPerModule = scale;
                    m.jitter = 0.2;
                    auto line = MakeLine(runs, m, rng, reversed);
                    BarcodeResult result;
                    ASSERT_EQ(decoder.DecodeScanline(*line, result), 0);
                    const bool ok = result.GetType() == s.type && TextOf(result) == expected &&
                                    CornersOf(result) == SymbolCorners(*line, reversed);
                    reads += ok ? 1 : 0;
                    if (s.sometimes && result.GetType() == 0)
                        continue;
                    if (!ok && ++failures <= 3) {
                        ADD_FAILURE() << s.name << " \"" << data << "\" at " << scale << " px/module"
                                      << (reversed ? " reversed" : "") << ": type " << result.GetType() << " text \""
                                      << TextOf(result) << "\" expected \"" << expected << "\" widths "
                                      << WidthString(runs);
                    }
                    if (ok) {
                        EXPECT_GT(result.GetConfidence(), 0);
                        EXPECT_LE(result.GetConfidence(), 100);
                    }
                }
            }
        }
        EXPECT_GT(reads, 0) << s.name;
    }
}

namespace {

std::unique_ptr<ScanlineWidths> Code39Line(const std::string& data, const Measure& m, bool reversed = false)
{
    std::mt19937 rng(39);
    return MakeLine(ZintRuns(BARCODE_CODE39, data), m, rng, reversed);
}

// Flat levels: every bar at barLevel, every space at spaceLevel.
Measure FlatLevels(int maxLevel, int barLevel, int spaceLevel)
{
    Measure m;
    m.maxLevel = maxLevel;
    m.narrowBar = m.wideBar = barLevel;
    m.narrowSpace = m.wideSpace = spaceLevel;
    m.levelNoise = 0;
    return m;
}

}  // namespace

// quality = 100 + 100 (bar mean - max) / max - 100 space mean / max, and a read's confidence
// is scaled by it; at 80 or below no model is built.
TEST(Decoder1DScanline, ContrastQualityScalesTheConfidenceOfAReadOnly)
{
    struct Case {
        const char* name;
        Measure levels;
        bool strayBar;  // a bar and space before the start: the codec reports 70
        int type;
        int confidence;
    };
    const Case cases[] = {
        {"quality 90", FlatLevels(200, 190, 10), false, SymbologyCode39, 90},
        {"quality 100", FlatLevels(200, 200, 0), false, SymbologyCode39, 100},
        {"quality 90 of a tolerant guard", FlatLevels(200, 190, 10), true, SymbologyCode39, 63},
        {"quality 82", FlatLevels(100, 91, 9), false, SymbologyCode39, 82},
        {"quality 80 builds no models", FlatLevels(100, 90, 10), false, 0, 42},
        {"quality below 0", FlatLevels(100, 10, 90), false, 0, 42},
    };
    Decoder1D decoder;
    decoder.SetTypes(SymbologyCode39, DecodeOutputOptions{});
    for (const Case& c : cases) {
        std::vector<int> runs = ZintRuns(BARCODE_CODE39, "QUALITY");
        if (c.strayBar)
            runs.insert(runs.begin(), {1, 3});
        std::mt19937 rng(1);
        auto line = MakeLine(runs, c.levels, rng, false);
        BarcodeResult result;
        result.SetConfidence(42);  // an unread line leaves this alone
        ASSERT_EQ(decoder.DecodeScanline(*line, result), 0) << c.name;
        EXPECT_EQ(result.GetType(), c.type) << c.name;
        EXPECT_EQ(result.GetConfidence(), c.confidence) << c.name;
        if (c.type != 0) {
            EXPECT_EQ(TextOf(result), "QUALITY") << c.name;
        }
    }
}

// A false gap inside a wide bar: a sliver (taken as a gap by the classification) or a faint
// module-wide gap (joined by the low-contrast merge between passes). Either way the line reads,
// and the caller's line is not changed by the merging.
TEST(Decoder1DScanline, FalseGapsInsideABarAreMergedOnACopy)
{
    struct Case {
        const char* name;
        float parts[3];  // fractions of the wide bar: bar, gap, bar
        int32_t gapLevel;
    };
    const Case cases[] = {
        {"sliver", {0.5f, 0.1f, 0.4f}, 150},
        {"faint gap between two thin bars", {0.25f, 0.5f, 0.25f}, 170},
    };
    const std::vector<int> runs = ZintRuns(BARCODE_CODE39, "MERGE");
    Measure m = FlatLevels(200, 200, 0);
    m.pixelsPerModule = 3.0;
    std::mt19937 rng(7);
    const auto line = MakeLine(runs, m, rng, false);
    int split = -1;  // the first wide bar after the start character
    for (int i = 10; i < line->count; i += 2)
        if (runs[static_cast<size_t>(i)] > 1) {
            split = i;
            break;
        }
    ASSERT_GT(split, 0);
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    for (const Case& c : cases) {
        auto broken = std::make_unique<ScanlineWidths>(*line);
        for (int j = broken->count - 1; j > split; --j) {
            broken->widths[j + 2] = broken->widths[j];
            broken->levels[j + 2] = broken->levels[j];
        }
        const int32_t levels[3] = {200, c.gapLevel, 200};
        for (int k = 0; k < 3; ++k) {
            broken->widths[split + k] = line->widths[split] * c.parts[k];
            broken->levels[split + k] = levels[k];
        }
        broken->count += 2;
        const auto before = std::make_unique<ScanlineWidths>(*broken);
        for (int pass = 0; pass < 2; ++pass) {  // the second pass reads the same input again
            BarcodeResult result;
            ASSERT_EQ(decoder.DecodeScanline(*broken, result), 0) << c.name;
            EXPECT_EQ(result.GetType(), SymbologyCode39) << c.name;
            EXPECT_EQ(TextOf(result), "MERGE") << c.name;
            EXPECT_EQ(0, std::memcmp(before.get(), broken.get(), sizeof(ScanlineWidths))) << c.name;
        }
    }
}

TEST(Decoder1DScanline, MalformedLinesGetAStatusAndLeaveTheResult)
{
    auto valid = Code39Line("STATUS", Measure{});
    struct Case {
        const char* name;
        std::function<void(ScanlineWidths&)> spoil;
        int status;
    };
    const Case cases[] = {
        {"negative count", [](ScanlineWidths& l) { l.count = -1; }, ErrorInvalidArgument},
        {"count at capacity", [](ScanlineWidths& l) { l.count = ScanlineWidths::kCapacity; }, ErrorInvalidArgument},
        {"count far past capacity", [](ScanlineWidths& l) { l.count = 1 << 30; }, ErrorInvalidArgument},
        {"NaN width", [](ScanlineWidths& l) { l.widths[3] = std::nanf(""); }, ErrorInvalidArgument},
        {"infinite width", [](ScanlineWidths& l) { l.widths[0] = INFINITY; }, ErrorInvalidArgument},
        {"negative width", [](ScanlineWidths& l) { l.widths[5] = -1.0f; }, ErrorInvalidArgument},
        {"huge width", [](ScanlineWidths& l) { l.widths[5] = 1.0e9f; }, ErrorInvalidArgument},
        {"11 elements are not tried", [](ScanlineWidths& l) { l.count = 11; }, 0},
        {"no elements", [](ScanlineWidths& l) { l.count = 0; }, 0},
    };
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    for (const Case& c : cases) {
        auto line = std::make_unique<ScanlineWidths>(*valid);
        c.spoil(*line);
        BarcodeResult result;
        result.SetConfidence(42);
        EXPECT_EQ(decoder.DecodeScanline(*line, result), c.status) << c.name;
        EXPECT_EQ(result.GetType(), 0) << c.name;
        EXPECT_EQ(result.GetConfidence(), 42) << c.name;
    }
    BarcodeResult result;
    ASSERT_EQ(decoder.DecodeScanline(*valid, result), 0);
    EXPECT_EQ(TextOf(result), "STATUS");
}

// A symbol whose check digit is wrong is never delivered as it stands: the line either reads
// nothing, or a width model made one digit unreadable and the codec restored it through the
// check, which it reports unverified at the restore confidence with a text that passes.
TEST(Decoder1DScanline, AFailedMandatoryCheckIsNoRead)
{
    std::vector<int> runs = ZintRuns(BARCODE_EANX, "590123412345");
    ASSERT_EQ(runs.size(), 59u);
    // R codes of the digits 0..9, bar first; the check digit (7) is the last one before the
    // end guard.
    const std::vector<std::vector<int>> rCodes = {{3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1},
                                                  {1, 1, 3, 2}, {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2},
                                                  {1, 2, 1, 3}, {3, 1, 1, 2}};
    ASSERT_EQ(std::vector<int>(runs.end() - 7, runs.end() - 3), rCodes[7]);
    auto passesCheck = [](const std::string& digits) {
        int sum = 0;
        for (size_t i = 0; i < digits.size(); ++i)
            sum += (digits[i] - '0') * ((digits.size() - i) % 2 == 0 ? 3 : 1);
        return sum % 10 == 0;
    };
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    for (int digit = 0; digit < 10; ++digit) {
        std::vector<int> wrong = runs;
        std::copy(rCodes[digit].begin(), rCodes[digit].end(), wrong.end() - 7);
        for (double jitter : {0.0, 0.15}) {
            for (bool reversed : {false, true}) {
                Measure m;
                m.jitter = jitter;
                std::mt19937 rng(13);
                auto line = MakeLine(wrong, m, rng, reversed);
                BarcodeResult result;
                ASSERT_EQ(decoder.DecodeScanline(*line, result), 0);
                const std::string text = TextOf(result);
                if (digit == 7) {
                    EXPECT_EQ(text, "5901234123457");
                    EXPECT_EQ(result.GetChecksumVerified(), 1);
                    continue;
                }
                if (result.GetType() == 0)
                    continue;
                EXPECT_EQ(result.GetChecksumVerified(), 0) << text;
                EXPECT_LE(result.GetConfidence(), 50) << text;
                EXPECT_TRUE(passesCheck(text)) << text;
            }
        }
    }
}

// Bars of 1, 2 and 4 modules only: the bar models are (1, 2, 3), (1, 2, 4) and (1, 3, 4), and
// the symbol reads with the second. A sliver gap splits a 4-module guard bar in two; the
// merged bar must get the module count of its class in that model (4), not the class's
// position (3).
TEST(Decoder1DScanline, MergedBarTakesItsModelsModuleCount)
{
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    std::string text;
    std::vector<int> runs;
    for (char a : alphabet) {
        for (char b : alphabet) {
            const std::vector<int> r = ZintRuns(BARCODE_CODE93, std::string{a, b});
            bool onlyOneTwoFour = !r.empty();
            for (size_t i = 0; i < r.size(); i += 2)
                onlyOneTwoFour = onlyOneTwoFour && (r[i] == 1 || r[i] == 2 || r[i] == 4);
            if (onlyOneTwoFour) {
                text = std::string{a, b};
                runs = r;
                break;
            }
        }
        if (!runs.empty())
            break;
    }
    ASSERT_FALSE(runs.empty());
    ASSERT_EQ(runs[4], 4);  // the start character's wide bar

    Measure m = FlatLevels(200, 200, 0);
    m.pixelsPerModule = 3.0;
    std::mt19937 rng(93);
    auto whole = MakeLine(runs, m, rng, false);
    auto line = std::make_unique<ScanlineWidths>(*whole);
    for (int j = line->count - 1; j > 4; --j) {
        line->widths[j + 2] = line->widths[j];
        line->levels[j + 2] = line->levels[j];
    }
    // Modules: bar, sliver gap, bar. The gap has full contrast, so only the classification
    // can join it (the low-contrast merge leaves it alone).
    const float parts[3] = {2.0f, 0.3f, 1.7f};
    const int32_t levels[3] = {200, 0, 200};
    for (int k = 0; k < 3; ++k) {
        line->widths[4 + k] = parts[k] * 3.0f;
        line->levels[4 + k] = levels[k];
    }
    line->count += 2;

    Decoder1D decoder;
    decoder.SetTypes(SymbologyCode93, DecodeOutputOptions{});
    for (const ScanlineWidths* l : {whole.get(), line.get()}) {
        BarcodeResult result;
        ASSERT_EQ(decoder.DecodeScanline(*l, result), 0);
        EXPECT_EQ(result.GetType(), SymbologyCode93) << (l == whole.get() ? "whole" : "split");
        EXPECT_EQ(TextOf(result), text);
    }
}
