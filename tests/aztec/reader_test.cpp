// The reader over rendered scenes: module sizes 2 to 8 pixels, any rotation, mirroring,
// blur and noise, runes, frames without a symbol, and the driver's options.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AztecTestSupport.h"
#include "aztec/AztecCandidate.h"
#include "aztec/AztecRegions.h"
#include "aztec/ReaderAztec.h"
#include "core/image/ImageBitonal.h"
#include "core/image/ImageFactory.h"
#include "engine/BarcodeRecognizer.h"

using namespace testsupport;

namespace {

// Draws one symbol near the middle of a grey frame. The side grows with the symbol by a factor of
// 1.5, more than the square root of 2, so a symbol turned by 45 degrees still fits. For 19 rows at
// 4 pixels it is 19 * 4 * 1.5 + 60 = 174, which gives a frame of 211 by 174; small symbols get a
// side of at least 160.
GreyFrame Scene(const ZintSymbol& sym, double module, double rotation, double blur = 0, double noise = 0,
                bool mirrored = false, uint32_t seed = 1)
{
    SceneOptions o;
    const int side = static_cast<int>(std::max(160.0, sym.rows * module * 1.5 + 60));
    o.width = side + 37;
    o.height = side;
    o.blurSigma = blur;
    o.noise = noise;
    o.seed = seed;
    // The fractions shift the centre off whole pixels, so even an unturned symbol does not sit
    // neatly on the pixel grid.
    PlacedSymbol p = PlaceSymbol(sym, o.width / 2.0 + 0.37, o.height / 2.0 - 0.21, module, rotation, 0, 0, mirrored);
    return RenderScene({p}, o);
}

// The size goes to Encode as zint's size option: 1 to 4 are compact symbols with that many layers,
// and from 5 up they are full-range with four layers fewer than the number, so 6 has two layers
// and 9 has five.
struct Sweep {
    const char* text;
    int size;
};

class AztecModuleSweep : public ::testing::TestWithParam<Sweep> {};

// Renders 40 frames per symbol: four quarter turns at the two module sizes below 3 pixels and
// eight angles at the four others. A miss is recorded without ending the test, so one run shows
// the whole pattern of sizes and angles that fail.
TEST_P(AztecModuleSweep, EveryModuleSizeAndAngle)
{
    const Sweep c = GetParam();
    auto sym = aztectest::Encode(c.text, -1, c.size);
    ASSERT_TRUE(sym);
    int failures = 0;
    // Below 3 pixels a module the edges of a turned bull's-eye are too coarse for the ring
    // fit; such small symbols are read square to the image.
    for (double module : {2.0, 2.5, 3.0, 4.0, 5.5, 8.0}) {
        const std::vector<double> rotations = module < 3.0 ? std::vector<double>{0.0, 90.0, 180.0, 270.0}
                                                           : std::vector<double>{0.0, 7.0, 45.0, 90.0, 133.0,
                                                                                 180.0, 251.0, 300.0};
        for (double rotation : rotations) {
            auto texts = aztectest::Recognize(Scene(*sym, module, rotation));
            // A second result fails the case too, even when the first text is right.
            const bool ok = texts.size() == 1 && texts[0] == c.text;
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "module " << module << " rotation " << rotation
                              << (texts.empty() ? " no read" : " read " + texts[0]);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(All, AztecModuleSweep,
                         ::testing::Values(Sweep{"Compact 1", 1}, Sweep{"Compact three layers 0123", 3},
                                           Sweep{"Full range, two layers", 6},
                                           Sweep{"Full range with the reference grid, 0123456789", 9}));

// The mirrored cases have no blur or noise and the blurred ones are not mirrored, which narrows
// down the cause of a failure. The text carries the size, as in "Aztec 2 mirrored", so a message
// built from it identifies the case.
TEST(AztecReader, MirroredBlurredAndNoisy)
{
    struct Case {
        int size;
        double module, rotation, blur, noise;
        bool mirrored;
    };
    const Case cases[] = {{2, 4, 20, 0, 0, true},     {7, 4, 200, 0, 0, true},  {3, 5, 10, 1.0, 6, false},
                          {9, 4, 95, 0.8, 8, false},  {4, 6, 300, 1.5, 5, false}, {12, 3, 30, 0.5, 4, false}};
    for (const Case& c : cases) {
        const std::string text = "Aztec " + std::to_string(c.size) + (c.mirrored ? " mirrored" : " plain");
        auto sym = aztectest::Encode(text, -1, c.size);
        ASSERT_TRUE(sym);
        // The size doubles as the seed, so the noisy cases do not share one seed and a rerun uses
        // the same ones.
        auto texts = aztectest::Recognize(Scene(*sym, c.module, c.rotation, c.blur, c.noise, c.mirrored, c.size));
        ASSERT_EQ(texts.size(), 1u) << text;
        EXPECT_EQ(texts[0], text);
    }
}

// A rune is 11 modules square: a bull's-eye and the ring around it, without data layers. Its value
// is one byte, hence the range 0 to 255.
TEST(AztecReader, RunesReadAsTheirValue)
{
    for (int value : {0, 7, 64, 128, 223, 255}) {
        auto sym = aztectest::Encode(std::to_string(value), -1, 0, 128);
        ASSERT_TRUE(sym);
        ASSERT_EQ(sym->rows, 11);
        for (double rotation : {0.0, 30.0, 180.0}) {
            auto texts = aztectest::Recognize(Scene(*sym, 5, rotation));
            ASSERT_EQ(texts.size(), 1u) << value << " at " << rotation;
            // The reader gives a rune as three digits with leading zeros, although Encode was
            // given the bare number: 7 goes in as "7" and must come back as "007".
            char expected[8];
            std::snprintf(expected, sizeof expected, "%03d", value);
            EXPECT_EQ(texts[0], expected);
        }
    }
}

TEST(AztecReader, FramesWithoutASymbolGiveNothing)
{
    // Blank, noise, a checkerboard, concentric squares without a mode message.
    const int w = 240, h = 200;
    std::vector<std::vector<uint8_t>> frames;
    // Constructs the inner vector in place from a count and a value: 48,000 pixels of the same
    // grey.
    frames.emplace_back(static_cast<size_t>(w * h), 200);
    std::vector<uint8_t> noise(static_cast<size_t>(w * h));
    uint32_t x = 12345;
    for (auto& p : noise) {
        // A linear congruential generator that relies on unsigned wrap-around at 32 bits. The top
        // byte is used because the low bits of such a generator repeat after short periods; the
        // fixed start value gives the same frame on each run.
        x = x * 1103515245 + 12345;
        p = static_cast<uint8_t>(x >> 24);
    }
    frames.push_back(noise);
    std::vector<uint8_t> board(static_cast<size_t>(w * h));
    // Squares of 6 pixels: at the origin the sum is 0 and the pixel light, at x = 6 it is 1 and
    // the pixel dark.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i)
            board[static_cast<size_t>(y * w + i)] = ((i / 6 + y / 6) % 2) ? 30 : 220;
    frames.push_back(board);
    std::vector<uint8_t> rings(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            // The larger of the two axis distances gives square rings, 4 pixels wide. Offsets of
            // -3 to 3 divide to 0, so the dark centre is 7 pixels across. The rings go on to the
            // frame's border, so no mode message surrounds any of them.
            const int d = std::max(std::abs(i - w / 2), std::abs(y - h / 2)) / 4;
            rings[static_cast<size_t>(y * w + i)] = d % 2 == 0 ? 30 : 220;
        }
    frames.push_back(rings);
    for (const auto& pixels : frames) {
        GreyFrame f;
        f.width = w;
        f.height = h;
        f.stride = w;
        f.pixels = pixels;
        EXPECT_TRUE(aztectest::Recognize(f).empty());
    }
}

// Runs the reader itself on a binarised frame.
struct DirectRun {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};

// The result owns the image and carries the bitmap described from it, so callers must keep the run
// alive while they use the bitmap. Returning it hands over the pointer; the image itself stays
// where it is on the heap.
DirectRun Binarise(const GreyFrame& f)
{
    DirectRun r;
    // This call takes the height before the width.
    r.image.reset(ImageFactory::CreateBitonalFromPixels(f.height, f.width, f.stride, 8, f.pixels.data(), 2, nullptr));
    BarcodeRecognizer recognizer;
    recognizer.DescribeImage(r.image.get(), 0, &r.bitmap);
    return r;
}

// Calls the reader directly, without the engine, to check how region and polarity decide what is
// found. One binarised frame serves all four cases, while options, list and reader are new for
// each.
TEST(AztecReader, DriverOptions)
{
    auto sym = aztectest::Encode("Driver options", -1, 2);
    ASSERT_TRUE(sym);
    const GreyFrame f = Scene(*sym, 4, 0);
    DirectRun run = Binarise(f);
    ASSERT_TRUE(run.image);

    struct Case {
        IntRect region;
        int polarity;
        size_t results;
    };
    // The frame is 211 by 174, so the corner region ends at 52, 43. The 19 modules of 4 pixels
    // span 76 pixels around the centre and start near 68, 49, which leaves the symbol wholly
    // outside that region.
    const int W = f.width, H = f.height;
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, 1},              // whole image, polarity 0 as 1
        {{-50, -50, W + 100, H + 100}, 1, 1},  // clipped to the image
        {{0, 0, W / 4, H / 4}, 1, 0},      // a corner without the symbol
        {{0, 0, 0, 0}, 2, 0},              // light symbols only
    };
    for (const Case& c : cases) {
        RecognizerOptions o;
        o.region = c.region;
        o.polarity = c.polarity;
        BarcodeResultList list;
        ReaderAztec reader;
        // The return value is 0 whether or not a symbol is found; the outcome has to be taken from
        // the list.
        EXPECT_EQ(reader.Read(&o, &run.bitmap, &list), 0);
        size_t recognised = 0;
        // Only entries of the Aztec type count, so an entry that was located but not read would
        // not raise the number.
        for (const BarcodeResult* r : list)
            if (r->GetType() == 0x20000000) {
                ++recognised;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength()), "Driver options");
                EXPECT_EQ(r->GetName().Data(), std::string("Aztec"));
                EXPECT_GE(r->GetConfidence(), 50);
                EXPECT_EQ(r->GetChecksumVerified(), 1);
            }
        EXPECT_EQ(recognised, c.results) << c.region.left << "," << c.region.right << " polarity " << c.polarity;
    }
}

// A first run finds where the reader puts the symbol. Later runs start with a list that already
// holds a result at a known distance from that point, and the list's final size tells whether the
// symbol was added.
TEST(AztecReader, ResultAtAnEarlierResultIsDropped)
{
    auto sym = aztectest::Encode("Duplicate", -1, 2);
    ASSERT_TRUE(sym);
    const GreyFrame f = Scene(*sym, 4, 0);
    DirectRun run = Binarise(f);
    RecognizerOptions o;
    int cx = 0, cy = 0;
    {
        BarcodeResultList list;
        ReaderAztec reader;
        reader.Read(&o, &run.bitmap, &list);
        ASSERT_EQ(list.size(), 1u);
        const BarcodeResult* r = list.front();
        cx = (r->GetCorner1()->x + r->GetCorner2()->x + r->GetCorner3()->x + r->GetCorner4()->x) / 4;
        cy = (r->GetCorner1()->y + r->GetCorner2()->y + r->GetCorner3()->y + r->GetCorner4()->y) / 4;
    }
    struct Case {
        int offset;
        int earlierType;  // 0: located by another reader but not read
        size_t results;
    };
    // A read result within 19 pixels hides the symbol; an unread one never does.
    for (const Case c : {Case{19, 0x1000000, 1}, Case{20, 0x1000000, 2}, Case{0, 0, 2}}) {
        BarcodeResultList list;
        auto* earlier = new BarcodeResult();
        const tagPOINT p{cx + c.offset, cy};
        // With the four corners on one point the centre of the earlier result is exactly that
        // point, so the offset in x is the whole distance between the two.
        earlier->SetCorners(p, p, p, p);
        earlier->SetType(c.earlierType);
        list.push_back(earlier);
        ReaderAztec reader;
        reader.Read(&o, &run.bitmap, &list);
        EXPECT_EQ(list.size(), c.results) << c.offset << " type " << c.earlierType;
        // The new result is appended behind the earlier one. With a single entry the back would be
        // the earlier result, so its type is not looked at.
        if (list.size() == 2) {
            EXPECT_EQ(list.back()->GetType(), 0x20000000);
        }
    }
}

// An unread symbol is listed under both settings, with no data and confidence 30. The option only
// decides whether it carries the Aztec type and name or type 0 and an empty name.
TEST(AztecReader, UnreadSymbolKeptOnRequest)
{
    auto sym = aztectest::Encode("Damaged beyond repair", 1, 3);
    ASSERT_TRUE(sym);
    // Wipe the outer layers: the bull's-eye and mode message stay, the data is lost.
    ZintSymbol damaged = *sym;
    // The symbol has 23 rows and its 11 by 11 core starts at index 6, so wiping indices 0 to 3 at
    // the top and left spares it. That replaces 23 * 23 - 19 * 19 = 168 modules. The fill is a
    // checkerboard, since 7r + 3c is odd exactly when r + c is.
    for (int r = 0; r < damaged.rows; ++r)
        for (int c = 0; c < damaged.width; ++c)
            if (r < 4 || c < 4)
                damaged.modules[static_cast<size_t>(r * damaged.width + c)] = static_cast<uint8_t>((r * 7 + c * 3) % 2);
    const GreyFrame f = Scene(damaged, 4, 0);
    DirectRun run = Binarise(f);
    for (int keep : {0, 1}) {
        RecognizerOptions o;
        o.keepUnrecognized = static_cast<uint8_t>(keep);
        BarcodeResultList list;
        ReaderAztec reader;
        reader.Read(&o, &run.bitmap, &list);
        ASSERT_EQ(list.size(), 1u);
        const BarcodeResult* r = list.front();
        EXPECT_EQ(r->GetDataLength(), 0);
        EXPECT_EQ(r->GetConfidence(), 30);
        EXPECT_EQ(r->GetType(), keep ? 0x20000000 : 0);
        EXPECT_EQ(r->GetName().Data(), std::string(keep ? "Aztec" : ""));
        // Nothing was checked: the codewords did not correct.
        EXPECT_EQ(r->GetChecksumVerified(), 0);
    }
}

} // namespace

namespace {

TEST(AztecReader, AngleOfTheFirstEdge)
{
    auto sym = aztectest::Encode("Angle", -1, 2);
    ASSERT_TRUE(sym);
    struct Case {
        double rotation;
        int angle;
    };
    for (const Case c : {Case{0, 0}, Case{90, 90}, Case{180, 180}, Case{270, 270}, Case{30, 30}}) {
        const GreyFrame f = Scene(*sym, 4, c.rotation);
        DirectRun run = Binarise(f);
        RecognizerOptions o;
        BarcodeResultList list;
        ReaderAztec reader;
        reader.Read(&o, &run.bitmap, &list);
        ASSERT_EQ(list.size(), 1u) << c.rotation;
        const int angle = list.front()->GetAngle();
        // Brings the difference into 0 to 359 so that the tolerance of 2 degrees works across the
        // wrap: a reading of 359 for an expected 0 gives 359 and passes, and 0 for an expected 270
        // gives 90 and fails.
        const int diff = ((angle - c.angle) % 360 + 360) % 360;
        EXPECT_TRUE(diff <= 2 || diff >= 358) << c.rotation << " gave " << angle;
    }
}

} // namespace

namespace {

TEST(AztecReader, MissingOrEmptyInputFindsNothing)
{
    RecognizerOptions o;
    BarcodeResultList list;
    uint8_t byte = 0;
    Bitmap empty{2, 0, 0, 0, 1, 1, &byte};
    // Three pixels in one row fit into the single byte, and as ink is stored as 0 bits, they are
    // all ink.
    Bitmap tiny{2, 3, 1, 1, 1, 1, &byte};
    ReaderAztec reader;
    EXPECT_EQ(reader.Read(&o, nullptr, &list), 0);
    EXPECT_EQ(reader.Read(&o, &empty, &list), 0);
    EXPECT_EQ(ReaderAztec().Read(&o, &tiny, &list), 0);
    // The three calls share the list, so this one check covers them together.
    EXPECT_TRUE(list.empty());
}

} // namespace

namespace {

// Damaged data modules in the image: a few wrong codewords are corrected, the text is exact.
TEST(AztecReader, DamagedModulesAreCorrected)
{
    struct Case {
        int size, ecc, flips;
    };
    for (const Case c : {Case{3, 3, 6}, Case{9, 2, 12}}) {
        const std::string text = "Damaged modules " + std::to_string(c.size);
        auto sym = aztectest::Encode(text, c.ecc, c.size);
        ASSERT_TRUE(sym);
        auto layout = aztectest::ReadModules(*sym);
        ASSERT_TRUE(layout.matrix);
        // The damage goes into a copy; the layout was read from the intact symbol and keeps
        // telling which codeword a module belongs to.
        ZintSymbol damaged = *sym;
        // Flip one module in each of `flips` distinct codewords spread over the symbol.
        std::vector<bool> hit(static_cast<size_t>(layout.matrix->GetCodewordCount()), false);
        int flipped = 0;
        // Steps of 13 modules in row order also shift the column: with 23 columns the first three
        // are (0, 0), (0, 13) and (1, 3).
        for (int i = 0; flipped < c.flips && i < damaged.rows * damaged.width; i += 13) {
            const int r = i / damaged.width, col = i % damaged.width;
            const AztecModuleCell* cell = layout.matrix->CellAt(r, col);
            // Error correction works on whole codewords, so a second flip in one already hit would
            // add no further error. The kind is tested first because the word index is only wanted
            // for data modules.
            if (cell->kind != AztecModuleCell::DataBit || hit[cell->word])
                continue;
            hit[cell->word] = true;
            damaged.modules[static_cast<size_t>(i)] ^= 1;
            ++flipped;
        }
        // The loop can also end by running off the symbol; without this check the test could pass
        // with less damage than the case asks for.
        ASSERT_EQ(flipped, c.flips);
        auto texts = aztectest::Recognize(Scene(damaged, 4, 15));
        ASSERT_EQ(texts.size(), 1u) << c.size;
        EXPECT_EQ(texts[0], text);
    }
}

} // namespace

namespace {

// The realigned sampler on its own, on clean full-range renders whose reference lines start
// on a pixel edge: the walk along each line must give module 0 its own point.
TEST(AztecReader, RealignedSamplerFollowsTheReferenceLines)
{
    for (int size : {10, 16}) {
        const std::string text = "Realigned " + std::to_string(size);
        auto sym = aztectest::Encode(text, -1, size);
        ASSERT_TRUE(sym);
        SceneOptions o;
        // Size 16 has 67 modules, or 268 pixels at 4 a module, so it fits in 300 only because it
        // is not turned.
        o.width = o.height = 300;
        DirectRun run = Binarise(RenderScene({PlaceSymbol(*sym, 150.3, 150.2, 4, 0)}, o));
        RecognizerOptions opt;
        // The candidate search is called without the reader, so the test itself sets dark symbols
        // and a region whose right and bottom are the last pixel indices.
        opt.polarity = 1;
        opt.region = IntRect{0, 0, run.bitmap.width - 1, run.bitmap.height - 1};
        AztecCandidateList list;
        ASSERT_EQ(list.Locate(&opt, &run.bitmap), 1) << size;
        AztecMatrixFull matrix;
        // The full-range sampler is tried only on a candidate of kind 2. The candidate stays owned
        // by the list, which must outlive the sampling.
        ASSERT_EQ(list.candidates.front()->kind, 2);
        EXPECT_EQ(matrix.SampleRealigned(&opt, &run.bitmap, list.candidates.front().get()), 1) << size;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(matrix.GetData()), matrix.GetDataLength()), text);
        EXPECT_GE(matrix.GetConfidence(), 90) << size;
        list.Clear();
    }
}

} // namespace
