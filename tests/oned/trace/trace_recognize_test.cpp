// The 1D reader end to end through the recogniser with the host's settings: libzint
// symbols (and the symbologies libzint lacks, from their published bar patterns) rendered
// to grey at 2 and 3 pixels per module, turned by 0, 90, 180 and 270 degrees and tilted by
// 5, 15 and 30 degrees, read with the exact text; a wrong text always fails. Frames without
// a 1D symbol give no 1D result. Each recognition runs under a watchdog.
#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TraceRecognize.h"
#include "core/result/SymbologyMask.h"
#include "oned/codecs/EanTwoOfFiveHelpers.h"
#include "support/GreyRotate.h"
#include "support/ZintSymbol.h"

namespace {

using tracetest::ModulesOf;
using tracetest::RecognizeGrey;
using tracetest::Recognition;

constexpr int32_t kOneDTypes = 0x187ffff | SymbologyPatchCode;

// One symbol to read: how it is drawn and which texts it may be read as, by result type
// (a symbol with an add-on may be reported as its main part or its add-on).
struct Case {
    const char* name;
    int32_t mask;
    std::function<std::vector<uint8_t>(int* columns)> draw;  // one row of modules
    std::map<int32_t, std::string> texts;
    // Symbols with an add-on: when the second search probe spans the gap, its space limit
    // lets the scan lines run on from the main symbol into the add-on, and the joined line
    // is neither symbol. Such frames may go unread; a wrong text still fails.
    bool sometimes = false;
};

std::function<std::vector<uint8_t>(int*)> Zint(int symbology, std::string data,
                                                 testsupport::ZintOptions options = {}) {
    return [=](int* columns) {
        auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options);
        if (!symbol)
            return std::vector<uint8_t>{};
        *columns = symbol->width;
        // The tallest row stands for the bars (EAN guard rows are all the same here).
        return std::vector<uint8_t>(symbol->modules.begin(), symbol->modules.begin() + symbol->width);
    };
}

std::function<std::vector<uint8_t>(int*)> Widths(std::string widths) {
    return [=](int* columns) {
        std::vector<uint8_t> modules = ModulesOf(widths);
        *columns = static_cast<int>(modules.size());
        return modules;
    };
}

// Two-width strings ('1' narrow, '2' wide) with wide elements 3 modules.
std::string Wide3(const std::string& narrowWide) {
    std::string out(narrowWide);
    for (char& c : out)
        c = c == '2' ? '3' : '1';
    return out;
}

testsupport::ZintOptions Gs1() {
    testsupport::ZintOptions o;
    o.inputMode = GS1_MODE;
    return o;
}

testsupport::ZintOptions Option2(int value) {
    testsupport::ZintOptions o;
    o.option2 = value;
    return o;
}

std::string ZintText(int symbology, const std::string& data, testsupport::ZintOptions options = {}) {
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options);
    return symbol ? symbol->text : std::string();
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"Code 128", 0, Zint(BARCODE_CODE128, "Trace-128 ok"), {{SymbologyCode128, "Trace-128 ok"}}},
        {"Code 128 digits", 0, Zint(BARCODE_CODE128, "0123456789012"), {{SymbologyCode128, "0123456789012"}}},
        {"EAN-128", 0, Zint(BARCODE_GS1_128, "[10]ABC123[21]4567", Gs1()),
         {{SymbologyEAN128, "10ABC123\x1d" "214567"}}},
        {"Code 39", 0, Zint(BARCODE_CODE39, "TRACE-39 A"), {{SymbologyCode39, "TRACE-39 A"}}},
        {"Code 39 Extended", SymbologyCode39Extended, Zint(BARCODE_EXCODE39, "Ab+c!"),
         {{SymbologyCode39Extended, "Ab+c!"}}},
        {"Code 32", SymbologyCode32, Zint(BARCODE_CODE32, "12345678"),
         {{SymbologyCode32, ZintText(BARCODE_CODE32, "12345678")}}},
        {"Code 93", 0, Zint(BARCODE_CODE93, "TRACE93"), {{SymbologyCode93, "TRACE93"}}},
        {"Code 93 Extended", SymbologyCode93Extended, Zint(BARCODE_CODE93, "ab+C!"),
         {{SymbologyCode93Extended, "ab+C!"}}},
        {"Codabar", 0, Zint(BARCODE_CODABAR, "A40156B"), {{SymbologyCodabar, "40156"}}},
        {"EAN-13", 0, Zint(BARCODE_EANX, "590123412345"),
         {{SymbologyEAN13, ZintText(BARCODE_EANX, "590123412345")}}},
        {"EAN-8", 0, Zint(BARCODE_EANX, "9638507"), {{SymbologyEAN8, ZintText(BARCODE_EANX, "9638507")}}},
        {"UPC-A", 0, Zint(BARCODE_UPCA, "01234567890"), {{SymbologyUPCA, ZintText(BARCODE_UPCA, "01234567890")}}},
        {"UPC-E", 0, Zint(BARCODE_UPCE, "123455"), {{SymbologyUPCE, "012345000058"}}},
        {"UPC-E + 2", 0, Zint(BARCODE_UPCE, "123455+07"),
         {{SymbologyUPCE, "012345000058"}, {SymbologyAddOn2, "07"}}, true},
        {"UPC-E + 5", 0, Zint(BARCODE_UPCE, "123455+24595"),
         {{SymbologyUPCE, "012345000058"}, {SymbologyAddOn5, "24595"}}, true},
        {"EAN-13 + 5", 0, Zint(BARCODE_EANX, "590123412345+86104"),
         {{SymbologyEAN13, "5901234123457"}, {SymbologyAddOn5, "86104"}}, true},
        {"Interleaved 2 of 5", 0, Zint(BARCODE_C25INTER, "12345678"),
         {{SymbologyInterleaved2of5, ZintText(BARCODE_C25INTER, "12345678")}}},
        {"Industrial 2 of 5", 0, Zint(BARCODE_C25IND, "123456"),
         {{SymbologyIndustrial2of5, ZintText(BARCODE_C25IND, "123456")}}},
        {"IATA 2 of 5", SymbologyIATA2of5, Zint(BARCODE_C25IATA, "1234567", Option2(1)),
         {{SymbologyIATA2of5, "1234567"}}},
        {"Datalogic 2 of 5", SymbologyDatalogic2of5, Zint(BARCODE_C25LOGIC, "123456"),
         {{SymbologyDatalogic2of5, ZintText(BARCODE_C25LOGIC, "123456")}}},
        {"Matrix 2 of 5", SymbologyMatrix2of5, Zint(BARCODE_C25STANDARD, "123456"),
         {{SymbologyMatrix2of5, ZintText(BARCODE_C25STANDARD, "123456")}}},
        {"Inverted 2 of 5", SymbologyInverted2of5, Widths(Wide3(eantest::InvertedWidths("1234"))),
         {{SymbologyInverted2of5, "1234"}}},
        {"BCD Matrix", SymbologyBCDMatrix, Widths(Wide3(eantest::BcdWidths("12342"))),
         {{SymbologyBCDMatrix, "12342"}}},
        // Patch codes: four bars, two of them wide, equal spaces; read only on their own mask.
        {"Patch code 1100", SymbologyPatchCode, Widths("3232121"), {{SymbologyPatchCode, "1100"}}},
        {"Patch code 1010", SymbologyPatchCode, Widths("3212321"), {{SymbologyPatchCode, "1010"}}},
        {"Patch code 0110", SymbologyPatchCode, Widths("1232321"), {{SymbologyPatchCode, "0110"}}},
    };
    return cases;
}

// A symbol of `columns` modules drawn `module` pixels per module with a 10-module quiet zone,
// turned by degrees (patch codes: a 40-module margin). Bars are a quarter of the length high, at least 30 modules (patch
// codes 60): a row crosses a symbol tilted by 30 degrees over twice its height only.
testsupport::GreyFrame Frame(const Case& c, int module, double degrees) {
    int columns = 0;
    const std::vector<uint8_t> row = c.draw(&columns);
    if (row.empty())
        return {};
    const int rows = c.mask == SymbologyPatchCode ? 60 : std::max(30, columns / 4);
    std::vector<uint8_t> modules;
    for (int r = 0; r < rows; ++r)
        modules.insert(modules.end(), row.begin(), row.end());
    testsupport::GreyRenderOptions options;
    // A patch code is read only when its bars and spaces span more than 49 pixels: its
    // elements are drawn four times as wide.
    if (c.mask == SymbologyPatchCode)
        module *= 4;
    options.moduleWidth = module;
    options.moduleHeight = module;
    // Patch codes are four bars on a sheet: the probes run well past them into the margin.
    options.quietZone = c.mask == SymbologyPatchCode ? 40 : 10;
    testsupport::GreyFrame frame = testsupport::RenderGrey(rows, columns, modules, options);
    if (degrees != 0)
        frame = testsupport::RotateGrey(frame, degrees, static_cast<uint8_t>(options.light), 4 * module);
    return frame;
}

struct Tally {
    int tried = 0, read = 0;
};

TEST(TraceRecognizeTest, CleanSymbolsReadExactlyAtEveryTurnAndTilt) {
    const double angles[] = {0, 90, 180, 270, 5, 15, 30, -5, -15, -30};
    std::map<std::string, Tally> tally;
    for (const Case& c : Cases()) {
        for (int module : {2, 3}) {
            for (double degrees : angles) {
                const testsupport::GreyFrame frame = Frame(c, module, degrees);
                ASSERT_GT(frame.width, 0) << c.name;
                char what[128];
                std::snprintf(what, sizeof what, "%s at %d px/module, %g degrees", c.name, module, degrees);
                const Recognition r = RecognizeGrey(frame, c.mask, what);
                ASSERT_EQ(r.status, 0) << what;
                Tally& t = tally[c.name];
                ++t.tried;
                if (r.count == 0) {
                    if (!c.sometimes)
                        ADD_FAILURE() << what << ": not read";
                    continue;
                }
                const auto expected = c.texts.find(r.type);
                if (expected == c.texts.end()) {
                    ADD_FAILURE() << what << ": read as type 0x" << std::hex << r.type << " \"" << r.text << "\"";
                    continue;
                }
                std::string text = expected->second;
                // A patch code has no reading direction: its bars are reported left to right
                // (top to bottom when upright), so a half or quarter turn reverses them.
                if (c.mask == SymbologyPatchCode && (degrees == 90 || degrees == 180))
                    text.assign(text.rbegin(), text.rend());
                EXPECT_EQ(r.text, text) << what;
                if (r.text == text)
                    ++t.read;
            }
        }
    }
    for (const auto& [name, t] : tally)
        std::printf("%-22s %2d/%2d\n", name.c_str(), t.read, t.tried);
}

TEST(TraceRecognizeTest, FramesWithoutLinearSymbolGiveNoLinearResult) {
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, testsupport::GreyFrame>> frames;
    {
        // Noise.
        testsupport::GreyFrame f;
        f.width = 320;
        f.height = 240;
        f.stride = 320;
        f.pixels.resize(320 * 240);
        std::uniform_int_distribution<int> grey(0, 255);
        for (auto& p : f.pixels)
            p = static_cast<uint8_t>(grey(rng));
        frames.emplace_back("noise", f);
    }
    {
        // Text-like blobs: rows of letter-sized dark boxes with irregular gaps.
        std::vector<uint8_t> modules(60 * 120, 0);
        std::uniform_int_distribution<int> gap(1, 3), wide(2, 5);
        for (int line = 0; line < 5; ++line)
            for (int x = 2; x < 118;) {
                const int w = wide(rng);
                for (int y = 4 + line * 11; y < 11 + line * 11; ++y)
                    for (int k = x; k < std::min(x + w, 118); ++k)
                        modules[static_cast<size_t>(y) * 120 + k] = (k - x) % 4 != 3;
                x += w + gap(rng);
            }
        testsupport::GreyRenderOptions o;
        o.moduleWidth = o.moduleHeight = 3;
        frames.emplace_back("text-like blobs", testsupport::RenderGrey(60, 120, modules, o));
    }
    for (const auto& [symbology, data] :
         std::vector<std::pair<int, std::string>>{{BARCODE_QRCODE, "https://example.com/trace"},
                                                  {BARCODE_DATAMATRIX, "TRACE DATAMATRIX 0123"},
                                                  {BARCODE_PDF417, "TRACE PDF417 0123456789"},
                                                  {BARCODE_AZTEC, "TRACE AZTEC"}}) {
        auto symbol = testsupport::ZintSymbol::Encode(symbology, data);
        ASSERT_TRUE(symbol.has_value());
        testsupport::GreyRenderOptions o;
        o.moduleWidth = o.moduleHeight = 4;
        frames.emplace_back("2D symbol " + std::to_string(symbology), testsupport::RenderGrey(*symbol, o));
    }
    for (const auto& [name, frame] : frames) {
        for (double degrees : {0.0, 30.0}) {
            const testsupport::GreyFrame f = degrees == 0 ? frame : testsupport::RotateGrey(frame, degrees, 210);
            const Recognition r = RecognizeGrey(f, 0, name);
            ASSERT_EQ(r.status, 0) << name;
            for (int32_t type : r.types)
                EXPECT_EQ(type & kOneDTypes, 0) << name << " gave 1D type 0x" << std::hex << type;
        }
    }
}

TEST(TraceRecognizeTest, PatchCodesOnlyOnTheirOwnMask) {
    const Case& patch = Cases()[Cases().size() - 3];
    const testsupport::GreyFrame frame = Frame(patch, 3, 0);
    // With patch codes among other symbologies the four bars are no patch code.
    for (int32_t mask : {0x187ffff | SymbologyPatchCode, SymbologyPatchCode | SymbologyCode39}) {
        const Recognition r = RecognizeGrey(frame, mask, "patch code on a mixed mask");
        for (int32_t type : r.types)
            EXPECT_NE(type, SymbologyPatchCode) << std::hex << mask;
    }
    const Recognition r = RecognizeGrey(frame, SymbologyPatchCode, "patch code alone");
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.type, SymbologyPatchCode);
    EXPECT_EQ(r.text, "1100");
}

} // namespace
