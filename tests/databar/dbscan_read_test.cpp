// End-to-end GS1 DataBar reads: libzint symbols rendered to grey, binarised and read
// through the recogniser with only the DataBar bit in the mask; blank and unrelated images
// give nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ZintSymbol.h"
#include "support/GreyRender.h"
#include "support/GreyRotate.h"
#include "core/image/ImageFactory.h"
#include "databar/BarReader.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"
#include <zint.h>

namespace {

using testsupport::GreyFrame;
using testsupport::GreyRenderOptions;
using testsupport::ZintSymbol;

std::string WithoutParentheses(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '(' && c != ')' && c != '[' && c != ']') out += c;
    }
    return out;
}

std::vector<std::string> ReadDataBar(const GreyFrame& frame, int32_t* status = nullptr) {
    std::vector<std::string> texts;
    std::unique_ptr<ImageBitonal> image(
        ImageFactory::CreateBitonalFromPixels(frame.height, frame.width, frame.stride, 8, frame.pixels.data(), 2,
                                              nullptr));
    if (!image) return texts;
    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(1);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(SymbologyDataBar);
    int32_t count = 0;
    const int32_t rc = recognizer.Recognize(image.get(), 0, &count);
    if (status != nullptr) *status = rc;
    for (int i = 0; i < recognizer.GetRecognizedCount(); ++i) {
        const BarcodeResult* r = recognizer.GetResult(i);
        if (r != nullptr && r->IsRecognized()) {
            texts.emplace_back(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength());
        }
    }
    return texts;
}

// A linear symbol's rendering: `module` pixels per module, bars 12 modules high.
GreyRenderOptions LinearOptions(int module, double noise) {
    GreyRenderOptions o;
    o.moduleWidth = module;
    o.moduleHeight = module * 12;
    o.quietZone = 6;
    o.noise = noise;
    return o;
}

struct SymbolCase {
    const char* name;
    int symbology;
    const char* input;
    const char* expected;  // Expanded: the element string, GS (0x1D) after each variable-length field
};

constexpr SymbolCase kSymbols[] = {
    {"omni", BARCODE_DBAR_OMN, "0123456789012", nullptr},
    {"omni", BARCODE_DBAR_OMN, "0950110153000", nullptr},
    {"limited", BARCODE_DBAR_LTD, "1234567890123", nullptr},
    {"limited", BARCODE_DBAR_LTD, "0000000000007", nullptr},
    {"expanded", BARCODE_DBAR_EXP, "[01]98898765432106[3202]012345[15]991231", "0198898765432106320201234515991231"},
    {"expanded", BARCODE_DBAR_EXP, "[10]12A", "1012A"},
    {"expanded", BARCODE_DBAR_EXP, "[01]98898765432106[15]991231[3103]001750[10]12A[422]123[21]123456",
     "01988987654321061599123131030017501012A\x1D" "422123\x1D" "21123456"},
    // After the FNC1 that ends the alphanumeric field, the identifier 02 begins with 000.
    {"expanded", BARCODE_DBAR_EXP, "[21]A1B[02]98898765432106", "21A1B\x1D" "0298898765432106"},
};

TEST(DbscanRead, RenderedSymbolsInFourRotations) {
    for (const SymbolCase& c : kSymbols) {
        testsupport::ZintOptions zo;
        if (c.symbology == BARCODE_DBAR_EXP) zo.inputMode = GS1_MODE;
        auto symbol = ZintSymbol::Encode(c.symbology, c.input, zo);
        ASSERT_TRUE(symbol) << c.input;
        const std::string expected = c.expected != nullptr ? c.expected : WithoutParentheses(symbol->text);
        for (int module = 2; module <= 5; ++module) {
            GreyRenderOptions o = LinearOptions(module, 6.0);
            o.seed = static_cast<uint32_t>(module * 7 + 1);
            const GreyFrame upright = RenderGrey(*symbol, o);
            for (int angle : {0, 90, 180, 270}) {
                const GreyFrame frame = angle == 0 ? upright : testsupport::RotateGrey(upright, angle, 210, 0);
                const std::vector<std::string> texts = ReadDataBar(frame);
                ASSERT_LE(texts.size(), 1u);
                EXPECT_EQ(texts.empty() ? std::string("<none>") : texts[0], expected)
                    << c.name << " " << c.input << " module " << module << " angle " << angle;
            }
        }
    }
}

TEST(DbscanRead, ImagesWithoutASymbolGiveNothing) {
    struct Case {
        const char* name;
        int symbology;
        const char* input;
    };
    const Case others[] = {{"code128", BARCODE_CODE128, "DATABAR123"}, {"ean13", BARCODE_EANX, "501234567890"}};
    for (const Case& c : others) {
        auto symbol = ZintSymbol::Encode(c.symbology, c.input);
        ASSERT_TRUE(symbol) << c.name;
        GreyRenderOptions o;
        o.moduleWidth = 3;
        o.moduleHeight = 40;
        o.noise = 6.0;
        int32_t status = -1;
        EXPECT_TRUE(ReadDataBar(RenderGrey(*symbol, o), &status).empty()) << c.name;
    }
    GreyFrame blank;
    blank.width = 200;
    blank.height = 120;
    blank.stride = 200;
    blank.pixels.assign(200 * 120, 210);
    EXPECT_TRUE(ReadDataBar(blank).empty());
    GreyFrame dark = blank;
    dark.pixels.assign(200 * 120, 30);
    EXPECT_TRUE(ReadDataBar(dark).empty());
}

}  // namespace

namespace {

// The reader driven directly with its own options on a binarised render.
std::vector<std::string> ReadWith(const GreyFrame& frame, const ReadOptions& options) {
    std::vector<std::string> texts;
    std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromPixels(
        frame.height, frame.width, frame.stride, 8, frame.pixels.data(), 2, nullptr));
    if (!image) return texts;
    BarcodeRecognizer recognizer;
    Bitmap bitmap{};
    if (recognizer.DescribeImage(image.get(), 0, &bitmap) != 0) return texts;
    veltro::BarReader reader(&bitmap);
    for (veltro::BarCode* r : reader.Read(options)) {
        texts.push_back(r->GetText());
        EXPECT_NE(r->GetRectangle(), nullptr);
        delete r;
    }
    return texts;
}

TEST(DbscanReader, StripesDirectionsAndInversion) {
    auto symbol = ZintSymbol::Encode(BARCODE_DBAR_OMN, "0950110153000");
    ASSERT_TRUE(symbol);
    const std::string expected = WithoutParentheses(symbol->text);
    GreyRenderOptions o;
    o.moduleWidth = 3;
    o.moduleHeight = 40;
    o.quietZone = 6;
    const GreyFrame upright = RenderGrey(*symbol, o);
    struct Case {
        const char* name;
        int stripes;
        bool rows;
        bool columns;
        bool rotate;
        bool expectRead;
    };
    const Case cases[] = {
        {"three stripes", 3, true, true, false, true},
        {"eight stripes", 8, true, true, false, true},
        {"rows only", 1, true, false, false, true},
        {"columns only on a row symbol", 1, false, true, false, false},
        {"columns only on a turned symbol", 1, false, true, true, true},
    };
    for (const Case& c : cases) {
        ReadOptions options;
        options.stripeCount = c.stripes;
        options.scanRowsForward = options.scanRowsBackward = c.rows ? 1 : 0;
        options.scanColumnsDownward = options.scanColumnsUpward = c.columns ? 1 : 0;
        const GreyFrame frame = c.rotate ? testsupport::RotateGrey(upright, 90, 210, 0) : upright;
        const std::vector<std::string> texts = ReadWith(frame, options);
        if (c.expectRead) {
            ASSERT_EQ(texts.size(), 1u) << c.name;
            EXPECT_EQ(texts[0], expected) << c.name;
        } else {
            EXPECT_TRUE(texts.empty()) << c.name;
        }
    }
    // Light bars on a dark ground read only with the inverted view.
    GreyRenderOptions inv = o;
    inv.inverted = true;
    const GreyFrame negative = RenderGrey(*symbol, inv);
    ReadOptions plain;
    EXPECT_TRUE(ReadWith(negative, plain).empty());
    ReadOptions inverted;
    inverted.readInverted = 1;
    const std::vector<std::string> texts = ReadWith(negative, inverted);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], expected);
}

}  // namespace

namespace {

// A matrix of `symbol`'s one row repeated over the rows marked in `rows` ('s' the symbol,
// 'd' the symbol with the columns [wipeFrom, wipeTo) light, '.' blank).
std::vector<uint8_t> StackRows(const ZintSymbol& symbol, const std::string& rows, int wipeFrom, int wipeTo) {
    std::vector<uint8_t> modules;
    for (char kind : rows) {
        for (int col = 0; col < symbol.width; ++col) {
            const bool wiped = kind == 'd' && col >= wipeFrom && col < wipeTo;
            modules.push_back(kind != '.' && !wiped && symbol.At(0, col) ? 1 : 0);
        }
    }
    return modules;
}

// A Limited symbol whose right character is wiped keeps its left character and check
// pattern; the right edge then has no character. For this GTIN the right character's
// checksum part is 0 mod 89, so a missing character taken as value 0 passes the check and
// gives 0119073692247471.
TEST(DbscanRead, LimitedWithAWipedCharacterIsNotMisread) {
    auto symbol = ZintSymbol::Encode(BARCODE_DBAR_LTD, "1907371077205");
    ASSERT_TRUE(symbol);
    const std::string good = "0119073710772053";
    ASSERT_EQ(WithoutParentheses(symbol->text), good);
    // Modules: guard 0-1, left character 2-27, check 28-45, right character 46-71.
    struct Case {
        const char* name;
        const char* rows;
        bool readsGood;
    };
    const Case cases[] = {
        {"damaged alone", "d", false},
        {"damaged above a good one", "d..s", true},
        {"damaged below a good one", "s..d", true},
    };
    for (const Case& c : cases) {
        for (int module = 2; module <= 4; ++module) {
            const GreyRenderOptions o = LinearOptions(module, 4.0);
            const std::string rows = c.rows;
            const GreyFrame frame =
                RenderGrey(static_cast<int>(rows.size()), symbol->width, StackRows(*symbol, rows, 46, 72), o);
            const std::vector<std::string> texts = ReadDataBar(frame);
            for (const std::string& t : texts) EXPECT_EQ(t, good) << c.name << " module " << module;
            if (c.readsGood) {
                EXPECT_EQ(texts.size(), 1u) << c.name << " module " << module;
            }
        }
    }
}

// A light line across the symbol splits its edges into pieces above and below it; the
// pieces of a Limited symbol must still pair as the omnidirectional symbol's do.
TEST(DbscanRead, SymbolsCutByALightLineStillRead) {
    const SymbolCase cases[] = {
        {"omni", BARCODE_DBAR_OMN, "0950110153000", nullptr},
        {"limited", BARCODE_DBAR_LTD, "1907371077205", nullptr},
        {"limited", BARCODE_DBAR_LTD, "1234567890123", nullptr},
    };
    for (const SymbolCase& c : cases) {
        auto symbol = ZintSymbol::Encode(c.symbology, c.input);
        ASSERT_TRUE(symbol) << c.input;
        for (int module : {1, 2, 3}) {
            // The line at several heights, since where it falls between scan lines decides
            // whether the gap it leaves is examined for a cut.
            for (int top = 30; top < 40; ++top) {
                GreyRenderOptions o;
                o.moduleWidth = module;
                o.moduleHeight = 80;
                o.quietZone = 6;
                GreyFrame frame = RenderGrey(*symbol, o);
                for (int y = frame.originY + top; y < frame.originY + top + 6; ++y)
                    for (int x = 0; x < frame.width; ++x) frame.pixels[static_cast<size_t>(y) * frame.stride + x] = 210;
                const std::vector<std::string> texts = ReadDataBar(frame);
                ASSERT_EQ(texts.size(), 1u) << c.name << " " << c.input << " module " << module << " line at " << top;
                EXPECT_EQ(texts[0], WithoutParentheses(symbol->text)) << c.name << " module " << module;
            }
        }
    }
}

}  // namespace
