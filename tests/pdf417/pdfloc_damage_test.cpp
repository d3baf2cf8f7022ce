// Damaged symbols and random images: the reader must never report a wrong text, and must stay
// inside the bitmap on any input (run under the sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "core/util/StatusCodes.h"
#include "pdf417/ReaderPDF417.h"
#include "pdfloc_fixtures.h"

using namespace pdfloc_test;

namespace {

// Returns the texts of the decoded results only. Having found nothing is still StatusOk, so a
// bitmap without a symbol gives an empty list and no failure.
std::vector<std::string> ReadBitmap(const Bitmap& bitmap)
{
    BarcodeResultList list;
    std::vector<std::string> texts;
    EXPECT_EQ(ReadEveryCandidate(bitmap, &list), StatusOk);
    // Results without a type or data are passed over, since a symbol that was located but not
    // decoded makes no claim about its text.
    for (BarcodeResult* r : list)
        if (r->GetType() != 0 && r->GetData())
            texts.emplace_back(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength());
    list.Clear();
    return texts;
}

TEST(Pdf417Damage, ScratchedSymbolsReadRightOrNotAtAll)
{
    const char* text = "Damaged symbols must never misread 0123456789";
    Pdf417Symbol s;
    ASSERT_TRUE(EncodePdf417(text, 2, 4, &s));
    std::mt19937 rng(7);
    int reads = 0;
    for (int trial = 0; trial < 24; ++trial) {
        // The trial number alone sets the scene: trial 9 has module size 2 + 0 = 2 and a rotation
        // of 90 + 4 - 2 = 92 degrees. The sizes run from 2 to 4 and the tilt from -2 to 2 degrees
        // around each quarter turn.
        SceneSetup setup;
        setup.moduleSize = 2 + trial % 3;
        setup.rotation = (trial % 4) * 90 + (trial % 5) - 2;
        Binarised bin = Binarise(RenderPdf417(s, setup));
        ASSERT_TRUE(bin.image);
        Bitmap& b = bin.bitmap;
        // flip random pixels and draw scratches across the symbol
        std::uniform_int_distribution<int> px(0, b.width - 1), py(0, b.height - 1);
        // One flip for every 40 pixels, about 2.5 percent. A pixel drawn twice flips back.
        for (int k = 0; k < b.width * b.height / 40; ++k) {
            const int x = px(rng), y = py(rng);
            b.rows[size_t(y) * b.stride + x / 8] ^= uint8_t(0x80 >> (x % 8));
        }
        // None to five scratches, each inverting a whole pixel row.
        for (int k = 0; k < trial % 6; ++k) {
            const int y = py(rng);
            for (int x = 0; x < b.width; ++x)
                b.rows[size_t(y) * b.stride + x / 8] ^= uint8_t(0x80 >> (x % 8));
        }
        for (const std::string& t : ReadBitmap(b)) {
            EXPECT_EQ(t, text) << "trial " << trial;
            reads += t == text;
        }
    }
    // Without this the test would also pass if nothing were ever read.
    EXPECT_GT(reads, 0);
}

TEST(Pdf417Damage, RandomBitmapsOfOddSizes)
{
    std::mt19937 rng(11);
    const int sizes[][2] = {{1, 1}, {7, 3}, {9, 200}, {200, 9}, {64, 64}, {333, 101}};
    for (const auto& size : sizes) {
        for (int density : {2, 8, 50}) {
            const int width = size[0], height = size[1];
            // For a width of 9 that is 2 + 3 = 5 bytes a row, so code that derives the row length
            // from the width goes astray.
            const int stride = (width + 7) / 8 + 3;  // odd padding after every row
            std::vector<uint8_t> pixels(size_t(stride) * height);
            // density is the chance in percent that a byte is random instead of zero, so 50 gives
            // about a quarter ink. The padding gets noise too.
            for (uint8_t& p : pixels)
                p = uint8_t(rng() % 100 < unsigned(density) ? rng() : 0);
            Bitmap b{};
            b.width = width;
            b.height = height;
            b.stride = stride;
            b.bitsPerPixel = 1;
            b.planes = 1;
            b.rows = pixels.data();
            EXPECT_TRUE(ReadBitmap(b).empty());
        }
    }
}

TEST(Pdf417Damage, ShortRowsAreRefused)
{
    std::vector<uint8_t> pixels(64, 0);
    Bitmap b{};
    b.width = 100;
    b.height = 4;
    b.stride = 4;  // rows shorter than 100 pixels
    b.bitsPerPixel = 1;
    b.rows = pixels.data();
    RecognizerOptions options{};
    BarcodeResultList list;
    ReaderPDF417 reader;
    EXPECT_EQ(reader.Read(&options, &b, &list), ErrorInvalidArgument);
    // 13 bytes hold 100 pixels, so the stride is long enough and the null rows are what is tested.
    b.stride = 13;
    b.rows = nullptr;
    EXPECT_EQ(reader.Read(&options, &b, &list), ErrorInvalidArgument);
}

}  // namespace
