// End-to-end reads through the engine: libzint symbols of every encodation and of square and
// rectangular sizes, rendered at several module sizes and angles, with blur, noise and
// damaged modules; images without a symbol give nothing.
#include <gtest/gtest.h>

#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "DataMatrixZint.h"
#include "support/GreyRender.h"

namespace {

struct Message {
    const char* name;
    std::string data;
    int size;
    int inputMode;
    std::string expected;
};

const std::vector<Message>& Messages()
{
    static const std::vector<Message> messages = {
        {"ascii", "Hello, World 2024", 0, DATA_MODE, "Hello, World 2024"},
        {"digits", "12345", 0, DATA_MODE, "12345"},
        {"c40", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEF", 0, DATA_MODE,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEF"},
        {"text", "abcdefghijklmnopqrstuvwxyz abcdefghij", 0, DATA_MODE,
         "abcdefghijklmnopqrstuvwxyz abcdefghij"},
        {"x12", "ABC*DEF>GHI\rJKL*MNO>PQR\rSTU*VWX>YZ0", 0, DATA_MODE,
         "ABC*DEF>GHI\rJKL*MNO>PQR\rSTU*VWX>YZ0"},
        {"edifact", "A@B^C[D]E\\F;G:H=I?J@K^L[M]N\\O", 0, DATA_MODE, "A@B^C[D]E\\F;G:H=I?J@K^L[M]N\\O"},
        {"base256", std::string("\x80\x81\x82\xfe\xff\x01\x02\xa0\xb0\xc0\xd0\xe0", 12), 0, DATA_MODE,
         std::string("\x80\x81\x82\xfe\xff\x01\x02\xa0\xb0\xc0\xd0\xe0", 12)},
        {"gs1", "[01]09501101530003[10]ABC123[17]251231", 0, GS1_MODE,
         "010950110153000310ABC123\x1d" "17251231"},
        {"rect8x32", "Rectangle 32", 26, DATA_MODE, "Rectangle 32"},
        {"rect12x36", "Twelve by thirty-six", 28, DATA_MODE, "Twelve by thirty-six"},
        {"rect16x48", "Sixteen by forty-eight columns", 30, DATA_MODE, "Sixteen by forty-eight columns"},
        {"square32", "Thirty-two modules: two by two data regions", 10, DATA_MODE,
         "Thirty-two modules: two by two data regions"},
        {"square64", "Sixty-four modules with sixteen regions", 16, DATA_MODE,
         "Sixty-four modules with sixteen regions"},
    };
    return messages;
}

std::string Shown(const std::optional<std::string>& text)
{
    return text ? "\"" + *text + "\"" : "nothing";
}

class DataMatrixRead : public ::testing::TestWithParam<Message> {};

TEST_P(DataMatrixRead, AxisParallelAtEveryModuleSize)
{
    const Message& m = GetParam();
    auto symbol = dmtest::EncodeDataMatrix(m.data, m.size, m.inputMode);
    ASSERT_TRUE(symbol.has_value());
    for (double moduleSize : {3.0, 4.0, 6.0, 8.0}) {
        for (double angle : {0.0, 90.0, 180.0, 270.0}) {
            dmtest::RenderOptions options;
            options.moduleSize = moduleSize;
            options.angleDegrees = angle;
            const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(*symbol, options));
            EXPECT_EQ(text, std::optional<std::string>(m.expected))
                << m.name << " " << moduleSize << " px at " << angle << " degrees: " << Shown(text);
        }
    }
}

TEST_P(DataMatrixRead, BlurAndNoise)
{
    const Message& m = GetParam();
    auto symbol = dmtest::EncodeDataMatrix(m.data, m.size, m.inputMode);
    ASSERT_TRUE(symbol.has_value());
    const struct {
        double moduleSize, angle, blur, noise;
    } conditions[] = {{5, 0, 1, 0}, {5, 20, 1, 12}, {6, 160, 1, 20}, {4, 250, 0, 15}};
    uint32_t seed = 3;
    for (const auto& c : conditions) {
        dmtest::RenderOptions options;
        options.moduleSize = c.moduleSize;
        options.angleDegrees = c.angle;
        options.blur = c.blur;
        options.noise = c.noise;
        options.seed = seed++;
        const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(*symbol, options));
        EXPECT_EQ(text, std::optional<std::string>(m.expected))
            << m.name << " blur " << c.blur << " noise " << c.noise << " at " << c.angle << ": "
            << Shown(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, DataMatrixRead, ::testing::ValuesIn(Messages()),
                         [](const ::testing::TestParamInfo<Message>& info) { return std::string(info.param.name); });

// Any angle: nearly every symbol is read, and a text reported is always the right one. The
// A symbol whose quiet zone the frame cuts to two modules or none puts every corner of
// the L and the far corner within a few pixels of the frame's edges, where the locate tests
// each corner it works out against the bitmap.
TEST(DataMatrixReadFrameEdge, SymbolsCloseToEveryEdgeRead)
{
    auto symbol = dmtest::EncodeDataMatrix("Close to the edge 0123456789");
    ASSERT_TRUE(symbol.has_value());
    for (int quiet : {0, 1, 2})
        for (double moduleSize : {3.0, 5.0})
            for (double angle : {0.0, 90.0, 180.0, 270.0}) {
                dmtest::RenderOptions options;
                options.moduleSize = moduleSize;
                options.angleDegrees = angle;
                options.quietModules = quiet;
                const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(*symbol, options));
                EXPECT_EQ(text, std::optional<std::string>("Close to the edge 0123456789"))
                    << quiet << " quiet modules, " << moduleSize << " px at " << angle
                    << " degrees: " << Shown(text);
            }
}

// Large symbols at 2 px per module turned by 200 degrees: the column count read off the
// dashed border is no size's until it is regularised, and only then do the rows make a size.
TEST(DataMatrixReadSmall, LargeSymbolsWhoseColumnsReadRightOnlyOnceRegularised)
{
    for (int size : {16, 20}) {
        const std::string data = "EQ " + std::to_string(size) + " 0123456789 ABCDEFGHIJ";
        auto symbol = dmtest::EncodeDataMatrix(data, size);
        ASSERT_TRUE(symbol.has_value());
        const double modulePx = 2.0;
        testsupport::SceneOptions scene;
        scene.width = std::max(320, int(symbol->width * modulePx * 1.6) + 40);
        scene.height = std::max(240, int(symbol->rows * modulePx * 1.6) + 40);
        scene.noise = 4.0;
        scene.gradient = 0.15;
        const testsupport::GreyFrame grey = testsupport::RenderScene(
            {testsupport::PlaceSymbol(symbol->rows, symbol->width, symbol->modules,
                                      scene.width / 2.0, scene.height / 2.0, modulePx, 200.0)},
            scene);
        dmtest::Frame frame{grey.width, grey.height, {}};
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x)
                frame.pixels.push_back(grey.At(x, y));
        const auto text = dmtest::ReadFrame(frame);
        EXPECT_EQ(text, std::optional<std::string>(data)) << "size " << size << ": " << Shown(text);
    }
}

// angles 65 and 330 put the outer edge of the solid arm at a slant that the scan for left
// edges once missed entirely.
TEST(DataMatrixReadAngles, ArbitraryAnglesReadNearlyAlwaysAndNeverWrongly)
{
    int reads = 0;
    int tries = 0;
    for (const Message& m : Messages()) {
        auto symbol = dmtest::EncodeDataMatrix(m.data, m.size, m.inputMode);
        ASSERT_TRUE(symbol.has_value());
        for (double moduleSize : {4.0, 6.0, 8.0}) {
            if (symbol->width * moduleSize > 400 && moduleSize > 4)
                continue; // large frames that test nothing new
            for (double angle : {7.0, 33.0, 65.0, 136.0, 221.0, 318.0, 330.0}) {
                dmtest::RenderOptions options;
                options.moduleSize = moduleSize;
                options.angleDegrees = angle;
                const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(*symbol, options));
                ++tries;
                if (!text)
                    continue;
                EXPECT_EQ(*text, m.expected) << m.name << " " << moduleSize << " px at " << angle;
                reads += *text == m.expected;
            }
        }
    }
    std::printf("arbitrary angles: %d of %d read\n", reads, tries);
    EXPECT_GE(reads * 100, 97 * tries);
}

// Modules of 2 and 3 pixels are at the reader's limit: the finder arm must be 16 pixels
// long, the binarisation merges thin modules and the arm-thickness measure is coarse on
// diagonals. Most are read; any text reported must be the right one.
TEST(DataMatrixReadSmall, SmallModulesReadMostlyAndNeverWrongly)
{
    struct Scale {
        double moduleSize;
        std::vector<double> angles;
        int minimumPercent;
    };
    const Scale scales[] = {
        {3.0, {7.0, 33.0, 136.0, 221.0, 318.0, 330.0}, 75},
        {2.0, {0.0, 90.0, 180.0, 270.0}, 75},
    };
    for (const Scale& scale : scales) {
        int reads = 0;
        int tries = 0;
        for (const Message& m : Messages()) {
            auto symbol = dmtest::EncodeDataMatrix(m.data, m.size, m.inputMode);
            ASSERT_TRUE(symbol.has_value());
            for (double angle : scale.angles) {
                dmtest::RenderOptions options;
                options.moduleSize = scale.moduleSize;
                options.angleDegrees = angle;
                const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(*symbol, options));
                ++tries;
                if (!text)
                    continue;
                EXPECT_EQ(*text, m.expected) << m.name << " " << scale.moduleSize << " px at " << angle;
                reads += *text == m.expected;
            }
        }
        std::printf("%.0f px modules: %d of %d read\n", scale.moduleSize, reads, tries);
        EXPECT_GE(reads * 100, scale.minimumPercent * tries) << scale.moduleSize << " px";
    }
}

// Flips whole data modules (never the finder or timing border) of the zint matrix.
testsupport::ZintSymbol Damaged(testsupport::ZintSymbol symbol, int modules, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < modules; ++i) {
        const int r = 1 + int(rng() % uint32_t(symbol.rows - 2));
        const int c = 1 + int(rng() % uint32_t(symbol.width - 2));
        uint8_t& cell = symbol.modules[size_t(r) * symbol.width + c];
        cell = cell ? 0 : 1;
    }
    return symbol;
}

TEST(DataMatrixReadDamage, ModuleErrorsWithinCapacityAreCorrected)
{
    // 24 x 24: 36 data and 24 check codewords, 12 correctable. Three flipped modules touch at
    // most three codewords.
    auto symbol = dmtest::EncodeDataMatrix("Damage within the correction capacity", 8);
    ASSERT_TRUE(symbol.has_value());
    ASSERT_EQ(symbol->rows, 24);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        dmtest::RenderOptions options;
        options.moduleSize = 4;
        options.angleDegrees = 15.0 * seed;
        const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(Damaged(*symbol, 10, seed), options));
        EXPECT_EQ(text, std::optional<std::string>("Damage within the correction capacity")) << seed;
    }
}

TEST(DataMatrixReadDamage, HeavyDamageIsNeverAMisread)
{
    auto symbol = dmtest::EncodeDataMatrix("Too much damage", 4); // 16 x 16, 6 correctable
    ASSERT_TRUE(symbol.has_value());
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        dmtest::RenderOptions options;
        options.moduleSize = 4;
        const auto text = dmtest::ReadFrame(dmtest::RenderSymbol(Damaged(*symbol, 60, seed), options));
        if (text) {
            EXPECT_EQ(*text, "Too much damage") << seed;
        }
    }
}

dmtest::Frame Blank(int width, int height, uint8_t level)
{
    dmtest::Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(size_t(width) * height, level);
    return frame;
}

TEST(DataMatrixReadClutter, ImagesWithoutASymbolGiveNothing)
{
    std::vector<std::pair<const char*, dmtest::Frame>> frames;
    frames.emplace_back("white", Blank(200, 150, 220));
    frames.emplace_back("black", Blank(200, 150, 20));
    {
        dmtest::Frame noise = Blank(240, 180, 0);
        std::mt19937 rng(5);
        for (uint8_t& p : noise.pixels)
            p = uint8_t(rng() % 256);
        frames.emplace_back("noise", noise);
    }
    {
        // Random blocks of 4 px: plenty of edges and L-like corners, no timing borders.
        dmtest::Frame blocks = Blank(240, 240, 220);
        std::mt19937 rng(9);
        for (int by = 0; by < 60; ++by)
            for (int bx = 0; bx < 60; ++bx)
                if (rng() % 2)
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x)
                            blocks.pixels[size_t(by * 4 + y) * 240 + bx * 4 + x] = 30;
        frames.emplace_back("blocks", blocks);
    }
    {
        // A solid L alone, and bars.
        dmtest::Frame shapes = Blank(300, 200, 220);
        for (int y = 20; y < 120; ++y)
            for (int x = 20; x < 28; ++x)
                shapes.pixels[size_t(y) * 300 + x] = 30;
        for (int y = 112; y < 120; ++y)
            for (int x = 20; x < 120; ++x)
                shapes.pixels[size_t(y) * 300 + x] = 30;
        for (int bar = 0; bar < 12; ++bar)
            for (int y = 30; y < 170; ++y)
                for (int x = 150 + bar * 12; x < 156 + bar * 12; ++x)
                    shapes.pixels[size_t(y) * 300 + x] = 30;
        frames.emplace_back("L and bars", shapes);
    }
    for (const auto& [name, frame] : frames)
        EXPECT_FALSE(dmtest::ReadFrame(frame).has_value()) << name;
}

} // namespace
