// Random width and alternatives strings, short and past 999 elements, fed to every codec:
// no decode may read out of bounds, and whatever decodes must leave a sane result.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "oned/codecs/Codabar2Barcode.h"
#include "oned/codecs/Code128Barcode.h"
#include "oned/codecs/Code32Barcode.h"
#include "oned/codecs/Code39Barcode.h"
#include "oned/codecs/Code39ExtBarcode.h"
#include "oned/codecs/Code93Barcode.h"
#include "oned/codecs/Code93ExtBarcode.h"
#include "oned/codecs/EAN128Barcode.h"

namespace {

// Drives eight codecs with hostile width strings through Decode and DecodeWithAlternatives. One
// test draws random digits at chosen and random lengths, the other edits valid symbols. Each test
// builds the codec set once and reuses it, so a codec meets every input with whatever state the
// previous decode left. Feed passes each decode's result straight to ExpectSaneResult, which reads
// the fields of that same codec and so has to run before its next decode. The constant seeds make
// a failing input repeatable with the same standard library.
std::vector<std::unique_ptr<Barcodes>> AllCodecs()
{
    std::vector<std::unique_ptr<Barcodes>> codecs;
    codecs.emplace_back(new Code128Barcode);
    codecs.emplace_back(new EAN128Barcode);
    codecs.emplace_back(new Code39Barcode);
    codecs.emplace_back(new Code39ExtBarcode);
    codecs.emplace_back(new Code32Barcode);
    codecs.emplace_back(new Code93Barcode);
    codecs.emplace_back(new Code93ExtBarcode);
    codecs.emplace_back(new Codabar2Barcode);
    return codecs;
}

void ExpectSaneResult(Barcodes& codec, int result, const std::string& widths)
{
    // A result of zero or less means the string was refused, which is fine for random input; the
    // fields are judged after a successful decode alone.
    if (result <= 0)
        return;
    EXPECT_GE(codec.Confidence(), 1) << codec.Name() << " " << widths;
    EXPECT_LE(codec.Confidence(), 100) << codec.Name();
    EXPECT_GE(codec.TextLength(), 1) << codec.Name();
    EXPECT_LE(codec.TextLength(), Barcodes::kTextCapacity) << codec.Name();
    // TextLength() counts the terminating zero, so the last counted character must be that zero
    // and a length of 1 is an empty text.
    EXPECT_EQ(codec.Text()[codec.TextLength() - 1], 0) << codec.Name();
    EXPECT_GE(codec.checkCharacterCount, 0) << codec.Name();
}

// Each string lives in an exactly sized heap buffer, so an over-read trips the sanitizer.
void Feed(Barcodes& codec, const std::string& widths, const std::string& alternatives)
{
    std::vector<char> w(widths.begin(), widths.end());
    // The codecs take C strings. With the zero added, even an empty input gives a buffer whose
    // data() is a readable empty string.
    w.push_back(0);
    std::vector<char> a(alternatives.begin(), alternatives.end());
    a.push_back(0);
    ExpectSaneResult(codec, codec.Decode(w.data()), widths);
    ExpectSaneResult(codec, codec.DecodeWithAlternatives(w.data(), a.data()), widths);
    // Compared after both decodes, so a write by either one shows up here.
    EXPECT_EQ(std::string(w.data(), widths.size()), widths) << "the widths must be left unchanged";
    EXPECT_EQ(std::string(a.data(), alternatives.size()), alternatives) << "the alternatives must be left unchanged";
}

TEST(CodecFuzz, RandomStrings)
{
    std::mt19937 rng(999);
    auto codecs = AllCodecs();
    std::uniform_int_distribution<int> length(0, 1100);
    std::uniform_int_distribution<int> digit(0, 99);
    const char codes[] = {1, 3, 6};
    // Fixed lengths put the 999-element limit under test from both sides, and 150 random ones fill
    // the range from 0 to 1100.
    std::vector<int> lengths = {0, 1, 24, 25, 29, 31, 998, 999, 1000, 1001, 4000};
    for (int i = 0; i < 150; ++i)
        lengths.push_back(length(rng));
    for (int n : lengths) {
        for (int alphabet : {2, 4, 9}) {
            std::string widths, alternatives;
            for (int k = 0; k < n; ++k) {
                // One draw picks both strings: with alphabet 4, r = 10 gives width '3' and code 3.
                const int r = digit(rng);
                // Mostly valid width digits, now and then a byte no codec accepts.
                widths.push_back(r < 97 ? static_cast<char>('1' + r % alphabet) : static_cast<char>("0\x7f\xff"[r - 97]));
                alternatives.push_back(codes[r % 3]);
            }
            for (auto& codec : codecs)
                Feed(*codec, widths, alternatives);
            // Alternatives of another length are refused, never read past their end.
            for (auto& codec : codecs)
                Feed(*codec, widths, alternatives.substr(0, alternatives.size() / 2));
        }
    }
}

TEST(CodecFuzz, MutatedSymbolsAroundValidOnes)
{
    std::mt19937 rng(4);
    auto codecs = AllCodecs();
    // Valid symbols of each codec, then random element edits, cuts and appendages.
    Code128Barcode code128;
    // The literals are whole symbols written out element by element; the second, for instance,
    // opens and closes with the same nine-element pattern 121121211.
    std::vector<std::string> seeds = {
        code128.Encode(TextString("Fuzz 128 text")).CStr(),
        std::string("1211212111") + "2111121121" + "1121121121" + "121121211",
        std::string("111141") + "211113" + "211212" + "131112" + "131112" + "1111411",
        std::string("1122121") + "1" + "11112211" + "1212112",
    };
    std::uniform_int_distribution<int> any(0, 1 << 20);
    for (int i = 0; i < 3000; ++i) {
        std::string widths = seeds[static_cast<size_t>(i) % seeds.size()];
        // Zero to three edits; with none the seed goes through unaltered, so successful decodes
        // are exercised too.
        const int edits = any(rng) % 4;
        // An erase can empty the string, and the position below is taken modulo its size, so the
        // loop has to stop then.
        for (int e = 0; e < edits && !widths.empty(); ++e) {
            const size_t pos = static_cast<size_t>(any(rng)) % widths.size();
            switch (any(rng) % 4) {
            case 0: widths[pos] = static_cast<char>('1' + any(rng) % 4); break;
            // Near the end fewer elements may remain than asked for; erase then stops at the end
            // of the string.
            case 1: widths.erase(pos, 1 + static_cast<size_t>(any(rng) % 3)); break;
            case 2: widths.insert(pos, 1, static_cast<char>('1' + any(rng) % 4)); break;
            case 3: widths += std::string(static_cast<size_t>(any(rng) % 12), '1'); break;
            }
        }
        // Built after the edits so that both strings have the same length.
        std::string alternatives;
        for (size_t k = 0; k < widths.size(); ++k)
            alternatives.push_back("\x01\x03\x06"[any(rng) % 3]);
        for (auto& codec : codecs)
            Feed(*codec, widths, alternatives);
    }
}

} // namespace
