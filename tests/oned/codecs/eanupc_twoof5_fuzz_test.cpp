// Random width strings, from a few elements to well past the decoder's 999-element limit, fed
// to every EAN/UPC, add-on and 2 of 5 codec: no decode may read outside its strings, change
// them, overrun the text, or deliver a text that fails a mandatory check.
#include "EanTwoOfFiveHelpers.h"

#include "oned/codecs/Add2Barcode.h"
#include "oned/codecs/Add5Barcode.h"
#include "oned/codecs/BCDMatrixBarcode.h"
#include "oned/codecs/DataLogic2of5Barcode.h"
#include "oned/codecs/EAN13Barcode.h"
#include "oned/codecs/EAN8Barcode.h"
#include "oned/codecs/IATA2of5Barcode.h"
#include "oned/codecs/Industrie2of5Barcode.h"
#include "oned/codecs/Interleaved2of5Barcode.h"
#include "oned/codecs/Invertiert2of5Barcode.h"
#include "oned/codecs/Matrix2of5Barcode.h"
#include "oned/codecs/UPCABarcode.h"
#include "oned/codecs/UPCEBarcode.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

int WeightedCheck(const std::string& digits, int firstWeight)
{
    int sum = 0, weight = firstWeight;
    for (char d : digits) {
        sum += weight * (d - '0');
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

// What a delivered text must satisfy for the codecs whose check is mandatory.
bool PassesMandatoryCheck(int type, const std::string& text)
{
    switch (type) {
    case 0x1000:  // EAN-13: weights 1, 3, 1, ... from the leading digit
        return text.size() == 13 && text[12] - '0' == WeightedCheck(text.substr(0, 12), 1);
    case 0x4000:  // UPC-A and UPC-E deliver the UPC-A number: weights 3, 1, 3, ...
    case 0x8000: return text.size() == 12 && text[11] - '0' == WeightedCheck(text.substr(0, 11), 3);
    case 0x2000: return text.size() == 8 && text[7] - '0' == WeightedCheck(text.substr(0, 7), 3);
    case 0x20000: return text.size() == 2;
    case 0x10000: return text.size() == 5;
    default: return true;
    }
}

std::vector<std::function<std::unique_ptr<Barcodes>()>> AllCodecs()
{
    return {
        [] { return std::make_unique<EAN13Barcode>(); },
        [] { return std::make_unique<UPCABarcode>(); },
        [] { return std::make_unique<EAN8Barcode>(); },
        [] { return std::make_unique<UPCEBarcode>(); },
        [] { return std::make_unique<Add2Barcode>(); },
        [] { return std::make_unique<Add5Barcode>(); },
        [] { return std::make_unique<Industrie2of5Barcode>(); },
        [] { return std::make_unique<Interleaved2of5Barcode>(); },
        [] { return std::make_unique<IATA2of5Barcode>(); },
        [] { return std::make_unique<DataLogic2of5Barcode>(); },
        [] { return std::make_unique<Invertiert2of5Barcode>(); },
        [] { return std::make_unique<BCDMatrixBarcode>(); },
        [] { return std::make_unique<Matrix2of5Barcode>(); },
    };
}

char RandomWidth(std::mt19937& rng, int classes)
{
    // Mostly valid width digits, now and then a digit no codec accepts or a stray byte.
    const unsigned r = rng() % 100;
    if (r < 94)
        return static_cast<char>('1' + rng() % static_cast<unsigned>(classes));
    if (r < 98)
        return static_cast<char>('0' + rng() % 10);
    return static_cast<char>(1 + rng() % 255);
}

std::string RandomAlternatives(std::mt19937& rng, size_t length)
{
    static constexpr char kCodes[] = {1, 3, 6, 6, 6};
    std::string a;
    for (size_t i = 0; i < length; ++i)
        a.push_back(rng() % 50 == 0 ? static_cast<char>(1 + rng() % 255) : kCodes[rng() % 5]);
    return a;
}

// A string that passes the guard check of `codec` with random characters: start, n
// characters, the centre guard in the middle, stop.
std::string Framed(Barcodes& codec, std::mt19937& rng, int characters)
{
    const std::string start = codec.StartPattern().CStr();
    const std::string centre = codec.CentrePattern().CStr();
    const std::string stop = codec.StopPattern().CStr();
    const int k = codec.ElementsPerCharacter();
    std::string body;
    for (int i = 0; i < characters * k; ++i)
        body.push_back(RandomWidth(rng, codec.WidthClassCount()));
    if (!centre.empty())
        body.insert(body.size() / 2, centre);
    return start + body + stop;
}

// Returns the exact decode's result after checking both decodes.
int CheckOne(Barcodes& codec, const std::string& widths, const std::string& alternatives)
{
    auto checkResult = [&](int result, const char* how) {
        ASSERT_TRUE(result == 0 || result == 50 || result == 100)
            << codec.Name() << " " << how << " " << result;
        ASSERT_EQ(codec.Confidence(), result) << codec.Name() << " " << how;
        const char* text = codec.Text();
        const size_t length = strnlen(text, Barcodes::kTextCapacity);
        ASSERT_LT(length, static_cast<size_t>(Barcodes::kTextCapacity));
        ASSERT_EQ(codec.TextLength(), static_cast<int>(length) + 1);
        if (result == 0) {
            EXPECT_EQ(length, 0u) << codec.Name() << " " << how;
            return;
        }
        for (size_t i = 0; i < length; ++i)
            ASSERT_TRUE(text[i] >= '0' && text[i] <= '9') << codec.Name();
        ASSERT_TRUE(PassesMandatoryCheck(codec.TypeCode(), text)) << codec.Name() << " " << text;
    };
    const int exact = codec.Decode(widths.c_str());
    checkResult(exact, "exact");
    std::string w(widths), a(alternatives);
    checkResult(codec.DecodeWithAlternatives(w.data(), a.data()), "alternatives");
    EXPECT_EQ(w, widths);
    EXPECT_EQ(a, alternatives);
    return exact;
}

TEST(EanTwoOfFiveFuzz, RandomStringsOfAnyLength)
{
    std::mt19937 rng(999);
    for (auto& make : AllCodecs()) {
        auto codec = make();
        for (int n = 0; n < 1500; ++n) {
            const size_t length = rng() % 1200;
            std::string widths;
            for (size_t i = 0; i < length; ++i)
                widths.push_back(RandomWidth(rng, codec->WidthClassCount()));
            for (char& c : widths)
                if (c == 0)
                    c = '1';
            std::string alternatives = RandomAlternatives(rng, length);
            if (rng() % 10 == 0)
                alternatives.resize(rng() % (length + 2));
            for (char& c : alternatives)
                if (c == 0)
                    c = 6;
            CheckOne(*codec, widths, alternatives);
            if (HasFatalFailure())
                return;
        }
    }
}

// Strings whose guards match reach the character lookups and the checks; their lengths run
// from the shortest symbol to past 999 elements.
TEST(EanTwoOfFiveFuzz, RandomCharactersBetweenValidGuards)
{
    std::mt19937 rng(1999);
    for (auto& make : AllCodecs()) {
        auto codec = make();
        const int k = codec->ElementsPerCharacter();
        const int type = codec->TypeCode();
        for (int n = 0; n < 3000; ++n) {
            int characters;
            if (type == 0x1000 || type == 0x4000)
                characters = 12;
            else if (type == 0x2000)
                characters = 8;
            else if (type == 0x8000)
                characters = 6;
            else if (type == 0x20000)
                characters = 2;
            else if (type == 0x10000)
                characters = 4;  // five digits and four separators share the frame differently
            else
                characters = 1 + static_cast<int>(rng() % (1300 / k));
            std::string widths;
            if (type == 0x10000) {
                widths = "112";
                for (int d = 0; d < 5; ++d) {
                    if (d > 0)
                        widths += "11";
                    for (int i = 0; i < 4; ++i)
                        widths.push_back(RandomWidth(rng, 4));
                }
            } else {
                widths = Framed(*codec, rng, characters);
            }
            for (char& c : widths)
                if (c == 0)
                    c = '1';
            std::string alternatives = RandomAlternatives(rng, widths.size());
            for (char& c : alternatives)
                if (c == 0)
                    c = 6;
            CheckOne(*codec, widths, alternatives);
            if (HasFatalFailure())
                return;
        }
    }
}

// A valid symbol of the codec's symbology, as zint (or the published patterns) draw it.
std::string ValidSymbol(Barcodes& codec, std::mt19937& rng)
{
    auto zint = [&](int symbology, int digits, bool twoWidth) {
        // IATA's check digit is mandatory for the reader, so ask zint to add it.
        testsupport::ZintOptions options;
        options.option2 = symbology == BARCODE_C25IATA ? 1 : 0;
        for (;;) {
            auto w = eantest::ZintWidths(symbology, eantest::RandomDigits(rng, digits), options);
            if (w)
                return twoWidth ? eantest::ToNarrowWide(*w) : *w;
        }
    };
    const int length = 1 + static_cast<int>(rng() % 30);
    switch (codec.TypeCode()) {
    case 0x1000: return zint(BARCODE_EANX, 12, false);
    case 0x4000: return zint(BARCODE_UPCA, 11, false);
    case 0x2000: return zint(BARCODE_EANX, 7, false);
    case 0x8000: return zint(BARCODE_UPCE, 6, false);
    case 0x20000: return zint(BARCODE_EANX, 2, false);
    case 0x10000: return zint(BARCODE_EANX, 5, false);
    case 0x1: return zint(BARCODE_C25IND, length, true);
    case 0x2: return zint(BARCODE_C25INTER, length, true);
    case 0x4: return zint(BARCODE_C25IATA, length, true);
    case 0x8: return zint(BARCODE_C25LOGIC, length, true);
    case 0x10: return eantest::InvertedWidths(eantest::RandomDigits(rng, length));
    case 0x20: return eantest::BcdWidths(eantest::RandomDigits(rng, length));
    default: return zint(BARCODE_C25STANDARD, length, true);
    }
}

// Valid symbols with a few random damages: widths changed, elements dropped, inserted or
// swapped, the string cut or repeated past 999 elements.
TEST(EanTwoOfFiveFuzz, DamagedValidSymbols)
{
    std::mt19937 rng(2999);
    for (auto& make : AllCodecs()) {
        auto codec = make();
        const int classes = codec->WidthClassCount();
        int decoded = 0;
        for (int n = 0; n < 1500; ++n) {
            std::string widths = ValidSymbol(*codec, rng);
            const int damages = static_cast<int>(rng() % 4);
            for (int d = 0; d < damages && !widths.empty(); ++d) {
                const size_t at = rng() % widths.size();
                switch (rng() % 6) {
                case 0:
                case 1: widths[at] = static_cast<char>('1' + rng() % static_cast<unsigned>(classes)); break;
                case 2: widths.erase(at, 1); break;
                case 3:
                    widths.insert(at, 1, static_cast<char>('1' + rng() % static_cast<unsigned>(classes)));
                    break;
                case 4:
                    if (at + 1 < widths.size())
                        std::swap(widths[at], widths[at + 1]);
                    break;
                default:
                    if (rng() % 2)
                        widths.resize(at);
                    else
                        while (widths.size() < 1100)
                            widths += widths;
                    break;
                }
            }
            std::string alternatives = RandomAlternatives(rng, widths.size());
            for (char& c : alternatives)
                if (c == 0)
                    c = 6;
            if (CheckOne(*codec, widths, alternatives) > 0)
                ++decoded;
            if (HasFatalFailure())
                return;
        }
        // Undamaged and harmlessly damaged symbols must still come through.
        EXPECT_GT(decoded, 100) << codec->Name();
    }
}

}  // namespace
