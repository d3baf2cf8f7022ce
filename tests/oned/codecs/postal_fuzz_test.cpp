// Random and damaged bar-state strings fed to the four postal codecs: no decode may read
// outside its strings, and whatever decodes leaves a sane, verified result.
#include "oned/codecs/AustralianPostBarcode.h"
#include "oned/codecs/IntelligentMailBarcode.h"
#include "oned/codecs/PostNetBarcode.h"
#include "oned/codecs/RoyalMailBarcode.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PostalTestUtil.h"

namespace {

std::vector<std::unique_ptr<PostalBarcode>> AllPostalCodecs()
{
    std::vector<std::unique_ptr<PostalBarcode>> codecs;
    codecs.emplace_back(new RoyalMailBarcode);
    codecs.emplace_back(new AustralianPostBarcode);
    codecs.emplace_back(new IntelligentMailBarcode);
    codecs.emplace_back(new PostNetBarcode);
    return codecs;
}

void ExpectSane(PostalBarcode& codec, int result, const std::string& bars)
{
    if (result <= 0)
        return;
    // PostNet leaves the confidence as it was, so only the range is common to all four.
    EXPECT_GE(codec.Confidence(), 0) << codec.Name() << " " << bars;
    EXPECT_LE(codec.Confidence(), 100) << codec.Name();
    ASSERT_GE(codec.TextLength(), 1) << codec.Name();
    ASSERT_LE(codec.TextLength(), Barcodes::kTextCapacity) << codec.Name();
    EXPECT_EQ(codec.Text()[codec.TextLength() - 1], 0) << codec.Name();
    // Every postal code has a mandatory check: a read is a verified read.
    EXPECT_EQ(codec.IsCheckVerified(), 1) << codec.Name() << " " << bars;
}

// Each string lives in an exactly sized heap buffer, so an over-read trips the sanitizer.
void Feed(PostalBarcode& codec, const std::string& first, const std::string& second)
{
    std::vector<char> a(first.begin(), first.end());
    a.push_back(0);
    std::vector<char> b(second.begin(), second.end());
    b.push_back(0);
    ExpectSane(codec, codec.Decode(a.data()), first);
    ExpectSane(codec, codec.DecodeWithAlternatives(a.data(), b.data()), first);
    EXPECT_EQ(std::string(a.data(), first.size()), first) << "the bars must be left unchanged";
}

TEST(PostalFuzz, RandomBarStrings)
{
    std::mt19937 rng(4242);
    auto codecs = AllPostalCodecs();
    // The symbol lengths of every codec and their neighbours, then random lengths.
    std::vector<int> lengths = {0,  1,  2,  5,  6,  7,  31, 32, 33, 37, 38,
                                51, 52, 53, 62, 65, 66, 67, 68, 76, 300};
    for (int i = 0; i < 120; ++i)
        lengths.push_back(static_cast<int>(rng() % 120));
    for (int n : lengths) {
        for (int trial = 0; trial < 8; ++trial) {
            std::string first, second;
            for (int k = 0; k < n; ++k) {
                const unsigned r = rng() % 100;
                // Mostly bar states (PostNet's half bar is 'H'), now and then a byte no codec
                // accepts.
                first.push_back(r < 95 ? "FADTH"[r % 5] : "0a\x7f\xff\x01"[r - 95]);
                second.push_back("FADTH"[rng() % 5]);
            }
            for (auto& codec : codecs) {
                Feed(*codec, first, second);
                Feed(*codec, first, second.substr(0, second.size() / 2));
            }
        }
    }
}

TEST(PostalFuzz, DamagedValidSymbols)
{
    std::mt19937 rng(77);
    auto codecs = AllPostalCodecs();
    const std::vector<std::string> seeds = {
        postaltest::ZintFourStateBars(BARCODE_RM4SCC, "SN34RD1A"),
        postaltest::ZintFourStateBars(BARCODE_AUSPOST, "3998752012345678"),
        postaltest::ZintFourStateBars(BARCODE_USPS_IMAIL, "01234567094987654321-01234567891"),
        postaltest::ZintPostNetBars("12345678901"),
    };
    for (size_t k = 0; k < seeds.size(); ++k)
        ASSERT_GT(codecs[k]->Decode(seeds[k].c_str()), 0) << "seed of " << codecs[k]->Name();
    for (int i = 0; i < 2000; ++i) {
        std::string bars = seeds[static_cast<size_t>(i) % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bars.empty(); ++e) {
            const size_t pos = rng() % bars.size();
            switch (rng() % 4) {
            case 0: bars[pos] = "FADTH"[rng() % 5]; break;
            case 1: bars.erase(pos, 1 + rng() % 3); break;
            case 2: bars.insert(pos, 1, "FADTH"[rng() % 5]); break;
            default: bars += std::string(rng() % 6, 'T'); break;
            }
        }
        for (auto& codec : codecs)
            Feed(*codec, bars, bars);
    }
}

} // namespace
