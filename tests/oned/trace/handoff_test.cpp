// Hand-off to Decoder1D and patch codes: symbology groups, corner order and reading
// direction, confidence scaling, the retries over other threshold combinations, failure
// texts, and patch codes only for a patch-code-only request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "TraceFixtures.h"
#include "WidthFixtures.h"
#include "oned/trace/Reader1D.h"
#include "oned/trace/TraceRecords.h"

using namespace tracefixtures;

namespace {

constexpr int32_t kEveryBit = 0x7fffffff;

std::string TextOf(const BarcodeResult* r)
{
    return std::string(reinterpret_cast<const char*>(r->GetData()));
}

// Module digits of a two-width zint symbol as narrow '1' / wide '2'.
std::string TwoWidthDigits(const std::vector<int>& runs)
{
    std::string s;
    for (int r : runs)
        s.push_back(r == 1 ? '1' : '2');
    return s;
}

std::string Reversed(std::string s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

void SetCorners(TraceRecord& rec)
{
    rec.corners = {TracePoint{10, 20}, TracePoint{200, 20}, TracePoint{200, 80}, TracePoint{10, 80}};
}

TEST(HandoffDecoder1DTest, GroupsOrientationAndConfidence)
{
    const std::string code39 = TwoWidthDigits(ZintRuns(BARCODE_CODE39, "HANDOFF"));
    struct Case {
        const char* name;
        int32_t mask;
        std::string text;
        uint8_t forward;
        double skew;  // radians; P1-P2 runs at 0 degrees on screen
        bool decodes;
        int corner1x, corner1y;  // first corner handed to the codecs
    };
    const double degree = kTracePi / 180;
    const Case cases[] = {
        {"forward", 0x100, code39, 1, 0, true, 10, 20},
        {"scanned backwards", 0x100, Reversed(code39), 0, 0, true, 10, 20},
        {"upside down", 0x100, Reversed(code39), 1, 180 * degree, true, 10, 20},
        {"on its side", 0x100, code39, 1, 100 * degree, true, 10, 80},
        {"45 degrees turns", 0x100, code39, 1, 45 * degree, true, 10, 80},
        {"no Code 39 in the mask", 0x800, code39, 1, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Reader1D reader;
        TraceRecord rec;
        SetCorners(rec);
        rec.skew = c.skew;
        const int status = reader.DecodeWithDecoder1D(rec, c.mask, c.text.c_str(), nullptr, c.forward);
        if (!c.decodes) {
            EXPECT_EQ(status, TraceNotDecoded) << c.name;
            EXPECT_EQ(reader.results.size(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(status, 0) << c.name;
        ASSERT_EQ(reader.results.size(), 1u) << c.name;
        const BarcodeResult* r = reader.results.front();
        EXPECT_EQ(TextOf(r), "HANDOFF") << c.name;
        EXPECT_EQ(r->GetType(), 0x100) << c.name;
        EXPECT_EQ(r->GetDataLength(), 8) << c.name;
        // Every case hands the codecs the string in reading order, so they read it forward
        // and report the first corner handed over first.
        EXPECT_EQ(r->GetCorner1()->x, c.corner1x) << c.name;
        EXPECT_EQ(r->GetCorner1()->y, c.corner1y) << c.name;
    }
}

TEST(HandoffDecoder1DTest, RecordConfidenceScalesTheResult)
{
    const std::string code39 = TwoWidthDigits(ZintRuns(BARCODE_CODE39, "CONF"));
    for (uint16_t confidence : {100, 95, 60}) {
        Reader1D reader;
        TraceRecord rec;
        SetCorners(rec);
        rec.confidence = confidence;
        ASSERT_EQ(reader.DecodeWithDecoder1D(rec, 0x100, code39.c_str(), nullptr, 1), 0);
        EXPECT_EQ(reader.results.front()->GetConfidence(), confidence);
    }
}

// Digits of a multi-width zint symbol ('1'..'4' modules per element).
std::string ModuleDigits(const std::vector<int>& runs)
{
    std::string s;
    for (int r : runs)
        s.push_back(static_cast<char>('0' + r));
    return s;
}

// Reads no check vouches for: taken when a second scan line brings the same type and text,
// refused in the consensus fallback. "3154" is the Interleaved text once misread on a Code 128
// photo (4 is not the check digit of 315), "1341" the Datalogic text once misread on a
// DataBar render.
TEST(HandoffDecoder1DTest, WeakReadsNeedASecondScanLine)
{
    std::string code128 = ModuleDigits(ZintRuns(BARCODE_CODE128, "ab"));
    code128.replace(6, 6, "111111");  // one unreadable data symbol, restored from the check
    std::string upca = ModuleDigits(ZintRuns(BARCODE_UPCA, "02503420101"));
    upca.replace(3, 4, "1111");  // the first digit unreadable, restored from the check
    const std::string verifiedFour = TwoWidthDigits(ZintRuns(BARCODE_C25INTER, "1236"));
    const std::string verifiedTwo = TwoWidthDigits(ZintRuns(BARCODE_C25INTER, "17"));
    const std::string twoDigits = TwoWidthDigits(ZintRuns(BARCODE_C25INTER, "52"));
    const std::string iataOneDigit = TwoWidthDigits(ZintRuns(BARCODE_C25IATA, "93"));  // 3 checks 9
    const std::string interleavedMisread = TwoWidthDigits(ZintRuns(BARCODE_C25INTER, "3154"));
    const std::string datalogic = TwoWidthDigits(ZintRuns(BARCODE_C25LOGIC, "13415"));
    const std::string datalogicFour = TwoWidthDigits(ZintRuns(BARCODE_C25LOGIC, "1341"));
    using Mode = Reader1D::WeakReads;
    struct Case {
        const char* name;
        std::string widths;
        Mode mode;
        bool sameScan, otherScan;  // taken on a second hand-off from the same scan, another scan
    };
    const Case cases[] = {
        {"Interleaved unverified", interleavedMisread, Mode::Confirm, false, true},
        {"Interleaved unverified, fallback", interleavedMisread, Mode::Reject, false, false},
        {"Datalogic", datalogic, Mode::Confirm, false, true},
        {"Datalogic, fallback", datalogic, Mode::Reject, false, false},
        {"Datalogic four digits", datalogicFour, Mode::Confirm, false, false},
        {"two digits unverified", twoDigits, Mode::Confirm, false, false},
        {"two digits verified", verifiedTwo, Mode::Confirm, false, false},
        {"IATA one digit verified", iataOneDigit, Mode::Confirm, false, false},
        {"Code 128 restored", code128, Mode::Confirm, false, false},
        {"Code 128 restored, fallback", code128, Mode::Reject, false, false},
        {"UPC-A restored", upca, Mode::Confirm, false, true},
        {"UPC-A restored, fallback", upca, Mode::Reject, false, false},
    };
    for (const Case& c : cases) {
        for (bool otherScan : {false, true}) {
            Reader1D reader;
            TraceRecord rec;
            SetCorners(rec);
            reader.weakReads = c.mode;
            reader.weakScan = 3;
            EXPECT_NE(reader.DecodeWithDecoder1D(rec, 0x187ffff, c.widths.c_str(), nullptr, 1), 0) << c.name;
            reader.weakScan = otherScan ? 4 : 3;
            const int second = reader.DecodeWithDecoder1D(rec, 0x187ffff, c.widths.c_str(), nullptr, 1);
            EXPECT_EQ(second == 0, otherScan ? c.otherScan : c.sameScan) << c.name << " other scan " << otherScan;
            EXPECT_EQ(reader.results.size(), size_t(second == 0)) << c.name;
        }
    }
    // A read a check vouches for is taken at once, in every mode.
    for (Mode mode : {Mode::Confirm, Mode::Reject}) {
        Reader1D reader;
        TraceRecord rec;
        SetCorners(rec);
        reader.weakReads = mode;
        EXPECT_EQ(reader.DecodeWithDecoder1D(rec, 0x187ffff, verifiedFour.c_str(), nullptr, 1), 0);
    }
    // A different text from another scan does not confirm the pending one.
    Reader1D reader;
    TraceRecord rec;
    SetCorners(rec);
    const std::string other = TwoWidthDigits(ZintRuns(BARCODE_C25INTER, "1234"));
    reader.weakScan = 1;
    EXPECT_NE(reader.DecodeWithDecoder1D(rec, 0x2, interleavedMisread.c_str(), nullptr, 1), 0);
    reader.weakScan = 2;
    EXPECT_NE(reader.DecodeWithDecoder1D(rec, 0x2, other.c_str(), nullptr, 1), 0);
    reader.weakScan = 3;
    EXPECT_EQ(reader.DecodeWithDecoder1D(rec, 0x2, other.c_str(), nullptr, 1), 0);
}

TEST(HandoffDecoder1DTest, WeakReadTypes)
{
    struct Case {
        int32_t type;
        uint8_t verified;
        const char* text;
        bool weak;
    };
    const Case cases[] = {
        {0x1, 0, "1234", true},     {0x2, 0, "1234", true},   {0x2, 1, "1236", false},
        {0x2, 1, "17", true},       {0x1, 1, "123", true},    {0x1, 1, "1236", false},
        {0x4, 1, "9", true},        {0x4, 1, "12", true},     {0x4, 1, "123", false},
        {0x8, 0, "1341", true},     {0x20, 0, "2797", true},  {0x20, 1, "12342", true},
        {0x40, 0, "54", true},      {0x40, 1, "1236", false}, {0x800, 0, "ab", true},
        {0x800, 1, "ab", false},    {0x40000, 0, "ab", true}, {0x1000, 0, "5000213002834", true},
        {0x1000, 1, "5000213002834", false}, {0x4000, 0, "025034201018", true},
        {0x20000, 0, "73", true},   {0x10000, 0, "24595", true}, {0x10000, 1, "52495", false},
        {0x100, 0, "ABC", false},
    };
    Reader1D reader;
    for (const Case& c : cases) {
        BarcodeResult r;
        r.SetType(c.type);
        r.SetChecksumVerified(c.verified);
        r.SetData(c.text, static_cast<int32_t>(std::strlen(c.text)) + 1);
        EXPECT_EQ(reader.WeakRead(r), c.weak) << std::hex << c.type << " verified " << int(c.verified) << " "
                                              << c.text;
    }
}

TEST(HandoffDecoder1DTest, AlternativesReachTheCodecs)
{
    // One wide bar measured as narrow, marked "may be wider": decodes only with the marks.
    const std::string good = DigitsOf(ZintRuns(BARCODE_EANX, "501234567890"));
    std::string bad = good;
    size_t k = 10;
    while (bad[k] != '2' || k % 2 != 0)
        ++k;
    bad[k] = '1';
    std::string marks(bad.size(), 6);
    marks[k] = 3;
    Reader1D reader;
    TraceRecord rec;
    SetCorners(rec);
    EXPECT_EQ(reader.DecodeWithDecoder1D(rec, 0x1000, bad.c_str(), nullptr, 1), TraceNotDecoded);
    EXPECT_EQ(reader.DecodeWithDecoder1D(rec, 0x1000, bad.c_str(), marks.c_str(), 1), 0);
    ASSERT_EQ(reader.results.size(), 1u);
    EXPECT_EQ(TextOf(reader.results.front()), "5012345678900");
}

// The consensus fallback hands over strings with the classes the consensus widths were
// sorted into. Over the widths of random full-height stripes (four classes per side), the
// patterns of an Interleaved text whose check holds and of a Codabar text are refused;
// over the widths of their own symbols they are read.
TEST(HandoffDecoder1DTest, FallbackTwoWidthReadsKeepToTwoClassesPerSide)
{
    struct Case {
        const char* name;
        int symbology;
        const char* data;
        const char* text;
        std::vector<uint16_t> stripes;  // as many widths as the symbol has elements
    };
    const Case cases[] = {
        {"Interleaved 7757", BARCODE_C25INTER, "7757", "7757",
         {3, 10, 7, 10, 3, 10, 10, 7, 7, 10, 10, 10, 10, 14, 13, 10, 10, 4, 13, 7, 3, 10, 3, 14, 13, 10, 7}},
        {"Codabar 262", BARCODE_CODABAR, "A262B", "262",
         {10, 13, 10, 13, 13, 7, 7, 13, 10, 7, 7, 13, 7, 3, 3, 7, 13, 13, 7, 10, 10, 13, 7, 10, 13, 7, 7, 13, 7, 7,
          10, 3, 13, 13, 10, 13, 10, 3, 7}},
    };
    for (const Case& c : cases) {
        const std::vector<int> runs = ZintRuns(c.symbology, c.data);
        ASSERT_EQ(runs.size(), c.stripes.size()) << c.name;
        const std::string pattern = TwoWidthDigits(runs);
        for (bool ownWidths : {false, true}) {
            Reader1D reader;
            reader.symbologies = kEveryBit;
            reader.weakReads = Reader1D::WeakReads::Reject;
            TraceRecord rec;
            SetCorners(rec);
            rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
            WidthSequence seq = SequenceOf(ownWidths ? ToPixels(runs, {3, 0, 0, 1}) : c.stripes);
            TraceParams params;
            ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0) << c.name;
            const Reader1D::WidthClasses classes{seq.widths.data(), seq.count, rec.barThresholds,
                                                 rec.spaceThresholds};
            const int status = reader.DecodeWithDecoder1D(rec, kEveryBit, pattern.c_str(), nullptr, 1, &classes);
            EXPECT_EQ(status == 0, ownWidths) << c.name << (ownWidths ? ", own widths" : ", stripes");
            if (status == 0) {
                EXPECT_EQ(TextOf(reader.results.front()), c.text) << c.name;
            }
        }
    }
}

// Codabar has no check character: its start and stop characters and the structure of each
// character frame the text, which takes at least three data characters to tell from random
// bars, also when the text keeps the start and stop characters.
TEST(HandoffDecoder1DTest, CodabarNeedsThreeDataCharacters)
{
    struct Case {
        const char* data;
        bool keepStartStop;
        const char* text;  // nullptr: refused
    };
    const Case cases[] = {
        {"A03B", false, nullptr}, {"A03B", true, nullptr}, {"A7B", false, nullptr},
        {"A262B", false, "262"},  {"A262B", true, "A262B"},
    };
    for (const Case& c : cases) {
        const std::string pattern = TwoWidthDigits(ZintRuns(BARCODE_CODABAR, c.data));
        for (auto mode : {Reader1D::WeakReads::Confirm, Reader1D::WeakReads::Reject}) {
            Reader1D reader;
            reader.weakReads = mode;
            reader.outputOptions.keepCodabarStartStop = c.keepStartStop ? 1 : 0;
            TraceRecord rec;
            SetCorners(rec);
            // Refused ones stay refused on a second scan line.
            int status = TraceNotDecoded;
            for (int32_t scan = 1; scan <= 2 && status != 0; ++scan) {
                reader.weakScan = scan;
                status = reader.DecodeWithDecoder1D(rec, 0x200, pattern.c_str(), nullptr, 1);
            }
            EXPECT_EQ(status == 0, c.text != nullptr) << c.data << " keep " << c.keepStartStop;
            if (status == 0 && c.text) {
                EXPECT_EQ(TextOf(reader.results.front()), c.text) << c.data;
            }
        }
    }
}

// An add-on carries parity only, no check digit. A 2-digit add-on (a 1-in-4 parity test) is a
// weak read: a stacked scan takes it when a second scan line agrees. The consensus fallback,
// where the codecs swap doubtful elements, takes an add-on only when its widths hold unchanged.
TEST(HandoffDecoder1DTest, AddOnsInTheFallbackNeedTheirWidthsUnchanged)
{
    using Mode = Reader1D::WeakReads;
    struct Case {
        const char* data;
        int32_t type;
    };
    const Case addOns[] = {{"65", 0x20000}, {"81", 0x20000}, {"52495", 0x10000}};
    for (const Case& a : addOns) {
        const bool twoDigits = a.type == 0x20000;
        const std::string good = DigitsOf(ZintRuns(BARCODE_EANX, a.data));
        ASSERT_TRUE(good.size() == 13 || good.size() == 31) << a.data;
        // One wide digit element measured as narrow, marked "may be wider".
        std::string bad = good;
        size_t k = 3;
        while (bad[k] == '1')
            ++k;
        bad[k] = static_cast<char>(bad[k] - 1);
        std::string marks(bad.size(), 6);
        marks[k] = 3;
        struct Hand {
            const char* name;
            const std::string& widths;
            bool marked;
            bool reversed;
            Mode mode;
            bool taken;
        };
        const Hand hands[] = {
            {"intact, stacked", good, false, false, Mode::Confirm, true},
            {"intact, fallback", good, false, false, Mode::Reject, true},
            {"intact reversed, fallback", good, false, true, Mode::Reject, true},
            {"swapped, stacked", bad, true, false, Mode::Confirm, true},
            {"swapped, fallback", bad, true, false, Mode::Reject, false},
        };
        for (const Hand& h : hands) {
            Reader1D reader;
            TraceRecord rec;
            SetCorners(rec);
            reader.weakReads = h.mode;
            const std::string widths = h.reversed ? Reversed(h.widths) : h.widths;
            const std::string m = h.reversed ? Reversed(marks) : marks;
            // Two scan lines hand over the same widths; the first alone takes a read a
            // check vouches for.
            for (int scan = 1; scan <= 2; ++scan) {
                reader.weakScan = scan;
                const int r = reader.DecodeWithDecoder1D(rec, 0x30000, widths.c_str(),
                                                         h.marked ? m.c_str() : nullptr, h.reversed ? 0 : 1);
                const bool expected = h.taken && (scan == 2 || !twoDigits || h.mode == Mode::Reject);
                EXPECT_EQ(r == 0, expected) << a.data << " " << h.name << " scan " << scan;
                if (r == 0)
                    break;
            }
            ASSERT_EQ(reader.results.size(), size_t(h.taken)) << a.data << " " << h.name;
            if (h.taken) {
                EXPECT_EQ(reader.results.front()->GetType(), a.type) << a.data << " " << h.name;
                EXPECT_EQ(TextOf(reader.results.front()), a.data) << a.data << " " << h.name;
            }
        }
    }
}

// The width classes of a sequence and the hand-off, as the driver runs them on a quantised
// scan or on a consensus of scans. A read no check vouches for is taken when a second scan
// line agrees: the same line is handed over once more as another scan.
int DetectAndDecode(Reader1D& reader, TraceRecord& rec, WidthSequence& seq)
{
    TraceParams params;
    if (reader.DetectBartypes(rec, params, seq) != 0)
        return -1;
    auto classes = std::tie(rec.bartypeCount, rec.barClassCount, rec.spaceClassCount, rec.barThresholds,
                            rec.spaceThresholds);
    const auto classified = std::make_tuple(rec.bartypeCount, rec.barClassCount, rec.spaceClassCount,
                                            rec.barThresholds, rec.spaceThresholds);
    int status = TraceNotDecoded;
    for (int32_t scan = 1; scan <= 2 && status != 0; ++scan) {
        if (scan == 2 && reader.pendingWeakRead.empty())
            break;
        classes = classified;
        BuildBartypeString(&rec, &seq);
        reader.weakScan = scan;
        status = reader.DecodeBartypes(rec, params, seq, 1);
    }
    return status;
}

// The driver's classification of a line, then the hand-off.
int ClassifyAndDecode(Reader1D& reader, TraceRecord& rec, WidthSequence& seq)
{
    seq.BuildHistograms();
    reader.EstimateBartypeThresholds(rec, seq);
    if (rec.bartypeCount == 2)
        reader.RefineTwoBartypeThresholds(rec, seq);
    else
        reader.RefineBartypeThresholds(rec, seq);
    reader.QuantiseWidths(rec, seq);
    return DetectAndDecode(reader, rec, seq);
}

TEST(HandoffBartypesTest, EachGroupGoesToItsCodecs)
{
    struct Case {
        const char* name;
        int symbology;
        const char* data;
        int32_t mask;
        const char* expected;  // nullptr: nothing decodes
    };
    const Case cases[] = {
        {"Code39", BARCODE_CODE39, "GROUPS", 0x187ffff, "GROUPS"},
        {"Code39 multi-width mask only", BARCODE_CODE39, "GROUPS", 0x107fc00, nullptr},
        {"Interleaved", BARCODE_C25INTER, "123456", 0x2, "123456"},
        {"Code128", BARCODE_CODE128, "Groups 128", 0x187ffff, "Groups 128"},
        {"Code128 two-width mask only", BARCODE_CODE128, "Groups 128", 0x8003ff, nullptr},
        {"EAN13", BARCODE_EANX, "400638133393", 0x1000, "4006381333931"},
    };
    for (const Case& c : cases) {
        // (At 2 px per module the narrow-peak window also covers two-module widths; Code 128
        // is read from its raw widths there.)
        for (int module : {3, 4, 5}) {
            Reader1D reader;
            reader.symbologies = c.mask;
            TraceRecord rec;
            SetCorners(rec);
            rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
            WidthSequence seq = SequenceOf(ToPixels(ZintRuns(c.symbology, c.data), {module, 0, 0, 1}));
            const int status = ClassifyAndDecode(reader, rec, seq);
            if (!c.expected) {
                EXPECT_EQ(status, TraceNotDecoded) << c.name;
                EXPECT_EQ(reader.results.size(), 0u) << c.name;
                EXPECT_EQ(rec.resultType, 0);
                continue;
            }
            ASSERT_EQ(status, 0) << c.name << " at " << module;
            ASSERT_EQ(reader.results.size(), 1u) << c.name;
            EXPECT_EQ(TextOf(reader.results.front()), c.expected) << c.name;
        }
    }
}

TEST(HandoffBartypesTest, EverySymbologyReadsThroughClassificationAndHandOff)
{
    struct Case {
        const char* name;
        int symbology;
        const char* data;
        int32_t mask;
        int32_t type;
        const char* expected;  // nullptr: zint's text
        int inputMode;
        int option2 = 0;
    };
    const Case cases[] = {
        {"Code 128", BARCODE_CODE128, "AB12cd", 0x187ffff, 0x800, "AB12cd", 0},
        {"EAN-128", BARCODE_GS1_128, "[01]09501101530003", 0x187ffff, 0x40000, "0109501101530003", GS1_MODE},
        {"Code 39", BARCODE_CODE39, "CODE39", 0x187ffff, 0x100, "CODE39", 0},
        {"Code 39 Extended", BARCODE_EXCODE39, "abc!", 0x800000, 0x800000, "abc!", 0},
        {"Code 32", BARCODE_CODE32, "12345678", 0x80, 0x80, nullptr, 0},
        {"Code 93", BARCODE_CODE93, "CODE93", 0x187ffff, 0x400, "CODE93", 0},
        {"Codabar", BARCODE_CODABAR, "A40156B", 0x187ffff, 0x200, "40156", 0},
        {"EAN-13", BARCODE_EANX, "590123412345", 0x187ffff, 0x1000, nullptr, 0},
        {"EAN-8", BARCODE_EANX, "9638507", 0x187ffff, 0x2000, nullptr, 0},
        {"UPC-A", BARCODE_UPCA, "03600029145", 0x187ffff, 0x4000, nullptr, 0},
        {"UPC-E", BARCODE_UPCE, "123456", 0x187ffff, 0x8000, "012345000065", 0},
        {"Interleaved 2 of 5", BARCODE_C25INTER, "1234567890", 0x187ffff, 0x2, nullptr, 0},
        {"Industrial 2 of 5", BARCODE_C25IND, "123456", 0x187ffff, 0x1, nullptr, 0},
        {"IATA 2 of 5", BARCODE_C25IATA, "123456", 0x4, 0x4, "123456", 0, 1},
        {"Datalogic 2 of 5", BARCODE_C25LOGIC, "123456", 0x8, 0x8, nullptr, 0},
        {"Matrix 2 of 5", BARCODE_C25STANDARD, "123456", 0x40, 0x40, nullptr, 0},
    };
    struct Pixels {
        int module, jitter, spread;
    };
    const Pixels pixels[] = {{3, 0, 0}, {4, 0, 1}, {5, 1, 0}, {6, 1, -1}};
    for (const Case& c : cases) {
        testsupport::ZintOptions options;
        options.inputMode = c.inputMode;
        options.option2 = c.option2;
        auto symbol = testsupport::ZintSymbol::Encode(c.symbology, c.data, options);
        ASSERT_TRUE(symbol) << c.name;
        const std::string expected = c.expected ? c.expected : symbol->text;
        for (const Pixels& p : pixels) {
            for (bool reversed : {false, true}) {
                std::vector<uint16_t> px = ToPixels(symbol->RowRuns(0), {p.module, p.jitter, p.spread, 3});
                if (reversed)
                    std::reverse(px.begin(), px.end());
                Reader1D reader;
                reader.symbologies = c.mask;
                TraceRecord rec;
                SetCorners(rec);
                rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
                WidthSequence seq = SequenceOf(px);
                ASSERT_EQ(ClassifyAndDecode(reader, rec, seq), 0)
                    << c.name << " at " << p.module << " px" << (reversed ? ", reversed" : "");
                ASSERT_EQ(reader.results.size(), 1u);
                EXPECT_EQ(TextOf(reader.results.front()), expected) << c.name;
                EXPECT_EQ(reader.results.front()->GetType(), c.type) << c.name;
            }
        }
    }
}

TEST(HandoffBartypesTest, TwoWidthSymbolSplitIntoThreeClassesIsRecovered)
{
    // Wide elements of 8 and 10 pixels with nothing at 9: three bar classes, bartypeCount 3.
    const std::vector<int> runs = ZintRuns(BARCODE_CODE39, "SPLIT");
    std::vector<uint16_t> px;
    int wideBars = 0;
    for (size_t i = 0; i < runs.size(); ++i)
        px.push_back(static_cast<uint16_t>(runs[i] == 1 ? 4 : (i % 2 == 0 ? (wideBars++ % 2 ? 10 : 8) : 9)));
    Reader1D reader;
    reader.symbologies = 0x100;
    TraceRecord rec;
    SetCorners(rec);
    rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
    WidthSequence seq = SequenceOf(px);
    TraceParams params;
    ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0);
    ASSERT_EQ(rec.barClassCount, 3);
    ASSERT_EQ(rec.bartypeCount, 3);
    BuildBartypeString(&rec, &seq);
    ASSERT_EQ(reader.DecodeBartypes(rec, params, seq, 1), 0);
    ASSERT_EQ(reader.results.size(), 1u);
    EXPECT_EQ(TextOf(reader.results.front()), "SPLIT");
    EXPECT_EQ(reader.results.front()->GetType(), 0x100);
}

// Runs of bars and spaces of 1 to 4 modules, no symbol: widths of full-height random stripes
// on which every scan line reads alike, so a second line confirms whatever the first gives.
// The threshold combinations lump three of their four classes per side into narrow (or
// wide), and the codecs found these two-width texts in the strings they built. A symbol
// whose narrow and wide widths are each split in two still reads.
TEST(HandoffBartypesTest, TwoWidthReadsKeepToTwoClassesPerSide)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> widths;
        const char* read;  // nullptr: no read
    };
    std::vector<uint16_t> split;  // Code 39: narrow 4 or 6 pixels, wide 12 or 14
    for (int r : ZintRuns(BARCODE_CODE39, "SPLIT2"))
        split.push_back(static_cast<uint16_t>((r == 1 ? 4 : 12) + 2 * (split.size() / 2 % 2)));
    const Case cases[] = {
        {"quantised scan, BCD Matrix 999997",
         {6, 2, 20, 14, 6, 14, 14, 8, 14, 20, 2, 14, 14, 20, 2, 8, 2, 20, 14, 14, 6, 8, 14, 14, 2, 14, 6, 2, 14, 8, 2,
          2, 20, 20, 6},
         nullptr},
        {"quantised scan, Datalogic 41100",
         {2, 8, 2, 14, 2, 8, 20, 8, 20, 8, 20, 14, 2, 8, 20, 2, 6, 8, 2, 2, 6, 8, 2, 2, 20, 20, 2, 2, 2, 2, 20, 20, 2,
          2, 20, 2, 2},
         nullptr},
        {"consensus of scans, Datalogic 13217",
         {5, 7, 10, 5, 10, 9, 5, 7, 2, 5, 10, 2, 2, 5, 10, 5, 10, 5, 5, 9, 5, 5, 5, 7, 2, 9, 10, 5, 10, 5, 5, 7, 10, 2,
          5, 7, 5},
         nullptr},
        {"merged lines, Codabar 03",
         {10, 7, 6, 10, 4, 13, 13, 10, 10, 3, 10, 7, 3, 10, 13, 10, 14, 13, 10, 3, 4, 3, 3, 14, 6, 10, 3, 10, 7, 7, 13},
         nullptr},
        {"Code 39, narrow and wide split in two", split, "SPLIT2"},
    };
    for (const Case& c : cases) {
        Reader1D reader;
        reader.symbologies = kEveryBit;
        TraceRecord rec;
        SetCorners(rec);
        rec.maxBarWidth = rec.maxSpaceWidth = 0xFFFF;
        WidthSequence seq = SequenceOf(c.widths);
        const int status = DetectAndDecode(reader, rec, seq);
        if (!c.read) {
            EXPECT_NE(status, 0) << c.name;
            for (const BarcodeResult* r : reader.results)
                ADD_FAILURE() << c.name << ": type 0x" << std::hex << r->GetType() << " \"" << TextOf(r) << "\"";
            continue;
        }
        ASSERT_EQ(status, 0) << c.name;
        ASSERT_EQ(reader.results.size(), 1u) << c.name;
        EXPECT_EQ(TextOf(reader.results.front()), c.read) << c.name;
    }
}

TEST(HandoffBartypesTest, FailureTextsAndRestoredThresholds)
{
    struct Case {
        uint16_t B, nb, ns;
        const char* message;
    };
    const Case cases[] = {
        {1, 1, 1, "Barcode with less than 2 Bartypes"},
        {2, 2, 2, "Unknown 2-Bartype Code"},
        {2, 1, 2, "Unknown 2-Bartype Code"},
        {3, 3, 2, "Unknown 3-Bartype Code"},
        {4, 4, 3, "Unknown 4-Bartype Code"},
        {5, 4, 4, ""},
    };
    for (const Case& c : cases) {
        Reader1D reader;
        reader.symbologies = 0x187ffff;
        TraceRecord rec;
        SetCorners(rec);
        rec.bartypeCount = c.B;
        rec.barClassCount = c.nb;
        rec.spaceClassCount = c.ns;
        rec.barThresholds = {4, 9, 14};
        rec.spaceThresholds = {5, 10, 15};
        rec.resultType = 7;
        WidthSequence seq = SequenceOf({3, 3, 8, 3, 3, 12, 3, 3, 16, 3, 3});
        BuildBartypeString(&rec, &seq);
        TraceParams params;
        EXPECT_EQ(reader.DecodeBartypes(rec, params, seq, 1), TraceNotDecoded) << c.B;
        EXPECT_EQ(rec.message, c.message) << c.B;
        EXPECT_EQ(rec.resultType, 0);
        EXPECT_EQ(reader.results.size(), 0u);
        EXPECT_EQ(rec.bartypeCount, c.B);
        EXPECT_EQ(rec.barClassCount, c.nb);
        EXPECT_EQ(rec.spaceClassCount, c.ns);
        EXPECT_EQ(rec.barThresholds[1], 9);
        EXPECT_EQ(rec.spaceThresholds[2], 15);
    }
}

// A patch code line: four bars (two wide), three equal spaces, classified as the driver does.
struct PatchSetup {
    Reader1D reader;
    TraceRecord rec;
    WidthSequence seq;

    PatchSetup(const char* bars, int32_t mask, bool rightToLeft = false)
    {
        reader.symbologies = mask;
        std::vector<uint16_t> widths;
        for (int i = 0; i < 4; ++i) {
            widths.push_back(bars[i] == '1' ? 24 : 8);
            if (i < 3)
                widths.push_back(16);
        }
        seq = SequenceOf(widths);
        seq.start = {100, 50};
        seq.end = {100 + 150, 50};
        if (rightToLeft)
            std::swap(seq.start, seq.end);
        rec.bartypeCount = 2;
        rec.barClassCount = 2;
        rec.spaceClassCount = 1;
        rec.barThresholds = {16, kThresholdUnset, kThresholdUnset};
        rec.spaceThresholds = {16, kThresholdUnset, kThresholdUnset};
        rec.barCount = 4;
        rec.spaceCount = 3;
        SetCorners(rec);
        if (rightToLeft) {
            // Bartypes in scan order.
            std::reverse(seq.widths.begin(), seq.widths.begin() + seq.count);
        }
        BuildBartypeString(&rec, &seq);
    }
    int Decode()
    {
        TraceParams params;
        return reader.DecodeBartypes(rec, params, seq, 1);
    }
};

TEST(HandoffPatchCodeTest, OnlyAPatchCodeOnlyRequestReadsPatchCodes)
{
    struct Case {
        int32_t mask;
        bool decodes;
    };
    const Case cases[] = {
        {kPatchCodeOnlyMask, true},
        {kPatchCodeOnlyMask | 0x100, false},
        {0x187ffff | kPatchCodeOnlyMask, false},
        {0x187ffff, false},
    };
    for (const Case& c : cases) {
        PatchSetup s("1100", c.mask);
        EXPECT_EQ(s.Decode(), c.decodes ? 0 : TraceNotDecoded) << std::hex << c.mask;
        ASSERT_EQ(s.reader.results.size(), c.decodes ? 1u : 0u) << std::hex << c.mask;
        if (c.decodes) {
            const BarcodeResult* r = s.reader.results.front();
            EXPECT_EQ(TextOf(r), "1100");
            EXPECT_EQ(r->GetDataLength(), 5);
            EXPECT_EQ(r->GetType(), kPatchCodeOnlyMask);
            EXPECT_EQ(r->GetName(), "Patchcode");
            EXPECT_EQ(r->GetChecksumVerified(), 0);
            EXPECT_EQ(s.rec.message, "Patchcode");
            EXPECT_EQ(s.rec.resultType, kPatchCodeOnlyMask);
        } else {
            EXPECT_NE(s.rec.resultType, kPatchCodeOnlyMask);
        }
    }
}

TEST(HandoffPatchCodeTest, PatternsDirectionAndAngle)
{
    struct Case {
        const char* bars;
        bool rightToLeft;
        double angle;
        int status;
        const char* text;
        int storedAngle;
    };
    const Case cases[] = {
        {"1010", false, 0, 0, "1010", 0},
        {"0110", true, 0, 0, "0110", 0},
        {"1100", true, 0, 0, "1100", 0},
        {"1100", false, 90, 0, "1100", 0},
        {"1010", false, 100, 0, "1010", 10},
        {"0101", false, 90, 0, "0101", 90},
        {"1110", false, 0, TraceNotDecoded, nullptr, 0},
        {"1000", false, 0, TraceNotDecoded, nullptr, 0},
    };
    for (const Case& c : cases) {
        PatchSetup s(c.bars, kPatchCodeOnlyMask, c.rightToLeft);
        s.rec.angleDegrees = c.angle;
        EXPECT_EQ(s.reader.DecodePatchCode(s.rec, s.seq), c.status) << c.bars;
        if (c.status != 0) {
            EXPECT_EQ(s.reader.results.size(), 0u);
            continue;
        }
        ASSERT_EQ(s.reader.results.size(), 1u);
        EXPECT_EQ(TextOf(s.reader.results.front()), c.text) << c.bars;
        EXPECT_EQ(s.reader.results.front()->GetAngle(), c.storedAngle) << c.bars;
        EXPECT_EQ(s.reader.results.front()->GetCorner1()->x, 10);
    }
    // Not a patch code line: five bars, or spaces of two classes.
    PatchSetup five("1100", kPatchCodeOnlyMask);
    five.rec.barCount = 5;
    EXPECT_EQ(five.reader.DecodePatchCode(five.rec, five.seq), TraceNotDecoded);
    PatchSetup spaces("1100", kPatchCodeOnlyMask);
    spaces.rec.spaceClassCount = 2;
    EXPECT_EQ(spaces.reader.DecodePatchCode(spaces.rec, spaces.seq), TraceNotDecoded);
}

TEST(HandoffPatchCodeTest, MeasuredPatchCodesReadInBothScanSenses)
{
    // Four bars (narrow 8 px, wide 20 px) with 20 px spaces, measured on a canvas and run
    // through the stacked-scan stages of a patch-code-only request.
    for (const char* bars : {"1100", "1010", "1001", "0110", "0101", "0011"}) {
        for (bool backwards : {false, true}) {
            std::string pattern;
            for (int i = 0; i < 4; ++i) {
                pattern.push_back(bars[i] == '1' ? '5' : '2');
                if (i < 3)
                    pattern.push_back('5');
            }
            tracetest::Canvas canvas(300, 120);
            const int length = canvas.DrawPattern(pattern, 4, 60, 20, 80);
            Bitmap view = canvas.View();
            TraceParams params;
            IntRect zero{0, 0, 0, 0};
            ClampTraceArea(&params.roi, &view, &zero);
            Reader1D reader;
            reader.imageWidth = view.width;
            reader.imageHeight = view.height;
            reader.symbologies = kPatchCodeOnlyMask;
            TraceRecord rec;
            rec.Setup(&view, &params);
            char octant = 0;
            int32_t diagonals = 0;
            MakeChainCodePattern(0, rec.chainForward.data(), &octant, &diagonals);
            rec.ReverseChainPattern();
            rec.lineIndex = backwards ? 2 : 1;
            rec.corners = {TracePoint{60, 20}, TracePoint{60 + length, 20}, TracePoint{60 + length, 100},
                           TracePoint{60, 100}};
            WidthSequence seq;
            seq.Reset(&params);
            seq.start = backwards ? TracePoint{60 + length + 20, 60} : TracePoint{40, 60};
            ASSERT_EQ(reader.MeasureWidths(&view, &rec, &params, &seq), TraceOk) << bars;
            ASSERT_EQ(seq.count, 7) << bars;
            seq.BuildHistograms();
            reader.EstimateBartypeThresholds(rec, seq);
            reader.MergePatchWidthPeaks(seq, rec);
            if (rec.bartypeCount == 2)
                reader.RefineTwoBartypeThresholds(rec, seq);
            else
                reader.RefineBartypeThresholds(rec, seq);
            reader.QuantiseWidths(rec, seq);
            ASSERT_EQ(reader.DetectBartypes(rec, params, seq), 0) << bars;
            BuildBartypeString(&rec, &seq);
            EXPECT_EQ(reader.DecodeBartypes(rec, params, seq, backwards ? 0 : 1), 0) << bars << backwards;
            ASSERT_EQ(reader.results.size(), 1u) << bars;
            EXPECT_EQ(TextOf(reader.results.front()), bars) << bars << (backwards ? " backwards" : "");
        }
    }
}

} // namespace
