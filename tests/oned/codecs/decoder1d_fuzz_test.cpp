// Decoder1D under hostile input: random scan lines (any count, widths, levels and corners)
// and random width strings up to and past the length limit never crash or read out of
// bounds (the sanitizer build runs these too), and one scan line costs a bounded number of
// codec tries however many width models its histograms allow.
#include <gtest/gtest.h>
#include <zint.h>

#include <cstring>

#include <random>
#include <string>

#include "decoder1d_support.h"
#include "core/result/SymbologyMask.h"
#include "oned/codecs/Decoder1D.h"

using namespace dec1dtest;

namespace {

// Reads nothing and counts how often it was asked.
class CountingCodec : public Barcodes {
public:
    explicit CountingCodec(long* calls) : calls_(calls) {}
    int Decode(const char*) override
    {
        ++*calls_;
        return 0;
    }
    int WidthClassCount() override { return 4; }

private:
    long* calls_;
};

void ExpectSaneResult(const BarcodeResult& result)
{
    if (result.GetType() == 0)
        return;
    EXPECT_GE(result.GetConfidence(), 0);
    EXPECT_LE(result.GetConfidence(), 100);
    ASSERT_GE(result.GetDataLength(), 1);
    EXPECT_EQ(result.GetData()[result.GetDataLength() - 1], 0);
}

}  // namespace

TEST(Decoder1DFuzz, RandomScanLines)
{
    std::mt19937 rng(0x1d1d);
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    std::uniform_int_distribution<int> countPick(0, ScanlineWidths::kCapacity - 1);
    std::uniform_int_distribution<int> corner(-100000, 100000);
    for (int n = 0; n < 300; ++n) {
        auto line = std::make_unique<ScanlineWidths>();
        *line = ScanlineWidths{};
        const int kind = n % 4;
        line->count = kind == 0 ? countPick(rng) : std::uniform_int_distribution<int>(0, 120)(rng);
        // Mostly small integer-like widths (so some lines get far into the classification),
        // sometimes any width up to the accepted maximum.
        std::uniform_real_distribution<float> small(0.0f, 12.0f);
        std::uniform_real_distribution<float> any(0.0f, Decoder1D::kMaxWidth);
        for (int i = 0; i < line->count; ++i) {
            line->widths[i] = kind == 3 && i % 7 == 0 ? any(rng) : small(rng);
            line->levels[i] = kind == 1 ? static_cast<int32_t>(rng()) : (i % 2 == 0 ? 200 : 20) +
                                                                             static_cast<int32_t>(rng() % 30);
        }
        line->maxLevel = kind == 1 ? static_cast<int32_t>(rng()) : 255;
        for (int32_t& c : line->corners)
            c = kind == 2 ? static_cast<int32_t>(rng()) : corner(rng);
        const auto before = std::make_unique<ScanlineWidths>(*line);
        BarcodeResult result;
        const int status = decoder.DecodeScanline(*line, result);
        EXPECT_TRUE(status == 0 || status == 9001) << status;
        ExpectSaneResult(result);
        EXPECT_EQ(0, std::memcmp(before.get(), line.get(), sizeof(ScanlineWidths)));
    }
}

// Real symbols with every element scaled by a random factor and random noise: whatever
// reads must come from a codec that accepted it, and nothing breaks.
TEST(Decoder1DFuzz, DistortedSymbols)
{
    std::mt19937 rng(77);
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    const std::vector<std::vector<int>> symbols = {
        ZintRuns(BARCODE_CODE128, "DISTORTED"), ZintRuns(BARCODE_CODE39, "FUZZ"),
        ZintRuns(BARCODE_EANX, "590123412345"), ZintRuns(BARCODE_C25INTER, "1234567890"),
        ZintRuns(BARCODE_CODE93, "CODE93"),
    };
    std::uniform_real_distribution<double> scale(0.8, 6.0);
    for (int n = 0; n < 200; ++n) {
        const std::vector<int>& runs = symbols[static_cast<size_t>(n) % symbols.size()];
        ASSERT_FALSE(runs.empty());
        Measure m;
        m.pixelsPerModule = scale(rng);
        m.jitter = std::uniform_real_distribution<double>(0.0, 0.6)(rng);
        m.levelNoise = 40;
        auto line = MakeLine(runs, m, rng, n % 2 == 1);
        // Drop or duplicate a few elements.
        for (int k = static_cast<int>(rng() % 3); k > 0 && line->count > 2; --k) {
            const int at = static_cast<int>(rng() % static_cast<unsigned>(line->count - 1));
            line->widths[at] += line->widths[at + 1] * 0.5f;
        }
        BarcodeResult result;
        EXPECT_EQ(decoder.DecodeScanline(*line, result), 0);
        ExpectSaneResult(result);
    }
}

TEST(Decoder1DFuzz, RandomPatternStrings)
{
    std::mt19937 rng(0xbad);
    Decoder1D decoder;
    decoder.SetTypes(kDefaultSymbologyMask, DecodeOutputOptions{});
    const char codes[] = {1, 3, 6, 2, 4, 0x7f};
    for (int n = 0; n < 400; ++n) {
        const int length = n % 10 == 0 ? 990 + static_cast<int>(rng() % 30) : static_cast<int>(rng() % 200);
        std::string widths, alternatives;
        for (int i = 0; i < length; ++i) {
            widths.push_back(n % 5 == 0 ? static_cast<char>(1 + rng() % 126) : static_cast<char>('1' + rng() % 4));
            alternatives.push_back(codes[rng() % (n % 3 == 0 ? 6 : 3)]);
        }
        PatternStrings patterns{};
        patterns.widths = TextString(widths.c_str());
        patterns.alternatives = n % 4 == 0 ? TextString() : TextString(alternatives.c_str());
        BarcodeResult result;
        EXPECT_EQ(decoder.DecodePatterns(patterns, result), 0);
        ExpectSaneResult(result);
    }
}

// Clusters of widths (in narrow widths, with how many elements each) whose histograms allow
// many width models per side: every pair of models runs the codecs, so the pairs tried are
// capped.
std::unique_ptr<ScanlineWidths> ManyModelLine()
{
    struct Cluster {
        float position;
        int elements;
    };
    const Cluster clusters[] = {{8.51f, 28}, {8.94f, 40}, {6.24f, 7}, {3.62f, 1},
                                {8.56f, 35}, {10.88f, 15}, {2.61f, 18}, {8.00f, 14}};
    auto line = std::make_unique<ScanlineWidths>();
    *line = ScanlineWidths{};
    int n = 0, j = 0;
    for (const Cluster& c : clusters) {
        for (int e = 0; e < c.elements; ++e, ++j, n += 2) {
            const float w = c.position * 3.0f + static_cast<float>((j * 37) % 100 - 50) / 200.0f;
            line->widths[n] = line->widths[n + 1] = w;
            line->levels[n] = 255;
            line->levels[n + 1] = 0;
        }
    }
    line->count = n;
    line->maxLevel = 255;
    const int corners[8] = {0, 0, 9 * n, 0, 9 * n, 50, 0, 50};
    std::copy(corners, corners + 8, line->corners);
    return line;
}

TEST(Decoder1DFuzz, ModelPairsTriedPerLineAreCapped)
{
    long calls = 0;
    Decoder1D decoder;
    decoder.SetTypes(0, DecodeOutputOptions{});  // no real codecs: count the tries instead
    decoder.twoWidthCodecs[0] = new CountingCodec(&calls);
    decoder.twoWidthCount = 1;
    decoder.multiWidthCodecs[0] = new CountingCodec(&calls);
    decoder.multiWidthCount = 1;

    auto line = ManyModelLine();
    int quality = 0;
    ASSERT_EQ(decoder.BuildWidthModels(*line, &quality), 0);
    ASSERT_EQ(quality, 100);
    EXPECT_LE(static_cast<int>(decoder.barModels.size()), Decoder1D::kMaxModelsPerSide);
    EXPECT_LE(static_cast<int>(decoder.spaceModels.size()), Decoder1D::kMaxModelsPerSide);
    ASSERT_GT(decoder.barModels.size() * decoder.spaceModels.size(), static_cast<size_t>(Decoder1D::kMaxModelPairs));

    BarcodeResult result;
    EXPECT_EQ(decoder.DecodeScanline(*line, result), 0);
    EXPECT_EQ(result.GetType(), 0);
    // Flat levels: one pass. With this many pairs no element is left doubtful, so each pair
    // costs one try per codec list, forward and reversed.
    EXPECT_EQ(calls, 2 * 2 * Decoder1D::kMaxModelPairs);
}

// Random lines that keep classes apart but spread elements between them: the back-tracking
// over doubtful elements, the merging passes and the model pairs together stay within the
// per-line budget of codec-list tries.
TEST(Decoder1DFuzz, OneLineCostsABoundedNumberOfCodecTries)
{
    long calls = 0;
    Decoder1D decoder;
    decoder.SetTypes(0, DecodeOutputOptions{});
    decoder.twoWidthCodecs[0] = new CountingCodec(&calls);
    decoder.twoWidthCount = 1;
    decoder.multiWidthCodecs[0] = new CountingCodec(&calls);
    decoder.multiWidthCount = 1;

    std::mt19937 rng(5);
    for (int n = 0; n < 20; ++n) {
        auto line = std::make_unique<ScanlineWidths>();
        *line = ScanlineWidths{};
        line->count = 12 + static_cast<int>(rng() % 988);
        const int clusters = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < line->count; ++i) {
            const int cluster = static_cast<int>(rng() % static_cast<unsigned>(clusters));
            line->widths[i] = 3.0f * (1.0f + cluster) + std::uniform_real_distribution<float>(-1.4f, 1.4f)(rng);
            // Level steps of every size, so the merging passes run several times.
            line->levels[i] = i % 2 == 0 ? 255 - static_cast<int32_t>(rng() % 30) : static_cast<int32_t>(rng() % 20);
            if (i % 2 == 1 && rng() % 20 == 0)
                line->levels[i] = 150 + static_cast<int32_t>(rng() % 60);  // faint gaps
        }
        line->maxLevel = 255;
        const int corners[8] = {0, 0, 6 * line->count, 0, 6 * line->count, 50, 0, 50};
        std::copy(corners, corners + 8, line->corners);
        calls = 0;
        BarcodeResult result;
        EXPECT_EQ(decoder.DecodeScanline(*line, result), 0);
        EXPECT_EQ(result.GetType(), 0);
        // Two decodes (forward and reversed) per codec-list try.
        EXPECT_LE(calls, 2 * Decoder1D::kMaxListTries) << n;
    }
}
