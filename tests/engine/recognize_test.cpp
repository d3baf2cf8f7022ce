// Recognition entries over an image: the Bitmap view handed to the readers (sizes, rows and
// ink polarity), the reported count, clearing between calls, and the bitmap-handle entries
// that the platform cannot serve.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/result/ResultFixtures.h"
#include "core/image/Image.h"
#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "engine/ReaderSlots.h"
#include "core/result/SymbologyMask.h"

using enginetest::CountedResult;
using enginetest::NewResult;

namespace {

// Checks how an image becomes the Bitmap that readers receive, and what count and results the
// caller gets back. RecordingReader stands in for the 1D reader: it copies the bitmap to seen,
// counts its runs, and returns the results and status that a test put in oneDMakes and oneDStatus.
// The fixture resets these globals, builds a small test image and installs the recording slots.
// The last two tests do without the fixture and use the production readers or the handle entries.
Bitmap seen{};
int runs = 0;
int32_t oneDStatus = StatusOk;
std::vector<BarcodeResult*> (*oneDMakes)() = nullptr;

int32_t RecordingReader(const RecognizerOptions* /*options*/, const Bitmap* bitmap,
                        BarcodeResultList* results, const int32_t* /*reserved*/, ReaderCallContext* /*context*/) {
    ++runs;
    // Copies the record but not the pixels, so seen.rows can be compared with the image's own row
    // pointer.
    seen = *bitmap;
    if (oneDMakes != nullptr) {
        for (BarcodeResult* r : oneDMakes()) {
            results->push_back(r);
        }
    }
    return oneDStatus;
}

// The other slots are null, so fixture tests must keep the default mask, which selects the 1D
// reader alone.
constexpr ReaderSlots kRecordingSlots = {RecordingReader, nullptr, nullptr, nullptr,
                                         nullptr,         nullptr, nullptr, nullptr};

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 30;

std::unique_ptr<ImageBitonal> MakeImage() {
    std::vector<uint8_t> grey(kWidth * kHeight, 200);
    // A dark bar over columns 10 to 13 and rows 5 to 24 on a light ground, which gives one known
    // point of each kind.
    for (int32_t y = 5; y < 25; ++y) {
        for (int32_t x = 10; x < 14; ++x) {
            grey[y * kWidth + x] = 10;
        }
    }
    return std::unique_ptr<ImageBitonal>(
        ImageFactory::CreateBitonalFromPixels(kHeight, kWidth, kWidth, 8, grey.data(), 2, nullptr));
}

class RecognizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Bitmap{};
        runs = 0;
        oneDStatus = StatusOk;
        oneDMakes = nullptr;
        CountedResult::live = 0;
        image = MakeImage();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use image
        // without checking it.
        ASSERT_NE(image, nullptr);
    }
    void TearDown() override { EXPECT_EQ(CountedResult::live, 0); }

    std::unique_ptr<ImageBitonal> image;
    ScopedReaderSlots recording{kRecordingSlots};
};

TEST_F(RecognizeTest, ReadersSeeTheImageRowsAsABitmap) {
    BarcodeRecognizer recognizer;
    // Starting at -1 shows that the call really wrote the count, since 0 is also the expected
    // answer.
    int32_t count = -1;
    ASSERT_EQ(recognizer.Recognize(image.get(), 0, &count), StatusOk);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(seen.width, kWidth);
    EXPECT_EQ(seen.height, kHeight);
    EXPECT_EQ(seen.stride, image->stride);
    EXPECT_EQ(seen.planes, 1);
    EXPECT_EQ(seen.bitsPerPixel, 1);
    // Equal pointers mean the readers work on the image's own rows and not on a copy, so the image
    // must outlive the run.
    EXPECT_EQ(seen.rows, image->rows);
    // With the default polarity the dark bar reads as ink, the light ground as background.
    EXPECT_EQ(BitmapInkAt(&seen, 11, 10), 1);
    EXPECT_EQ(BitmapInkAt(&seen, 30, 10), 0);
}

TEST_F(RecognizeTest, InkPolarityFollowsPolarityAndInversion) {
    struct Case {
        int32_t polarity, inverted, flags;
    };
    // Polarity 0 and 1 give flags 2 and polarity 2 gives 0; a non-zero inverted argument swaps the
    // two. The value 5 shows that any non-zero number inverts, not just 1.
    const Case cases[] = {{1, 0, 2}, {1, 1, 0}, {2, 0, 0}, {2, 1, 2}, {0, 0, 2}, {0, 5, 0}};
    for (const Case& c : cases) {
        BarcodeRecognizer recognizer;
        recognizer.SetPolarity(c.polarity);
        int32_t count = -1;
        ASSERT_EQ(recognizer.Recognize(image.get(), c.inverted, &count), StatusOk);
        EXPECT_EQ(seen.flags, c.flags) << c.polarity << " " << c.inverted;

        Bitmap described{};
        ASSERT_EQ(recognizer.DescribeImage(image.get(), c.inverted, &described), StatusOk);
        EXPECT_EQ(described.flags, c.flags);
        EXPECT_EQ(described.rows, image->rows);
    }
}

TEST_F(RecognizeTest, BadArgumentsAreRejectedBeforeAnyReaderRuns) {
    BarcodeRecognizer recognizer;
    int32_t count = -1;
    EXPECT_EQ(recognizer.Recognize(nullptr, 0, &count), ErrorInvalidImage);
    ImageGray8Bpp gray;  // any image that is not bitonal
    EXPECT_EQ(recognizer.Recognize(&gray, 0, &count), ErrorInvalidImage);
    EXPECT_EQ(recognizer.Recognize(image.get(), 0, nullptr), ErrorInvalidArgument);
    // These argument errors leave the caller's count untouched at -1, unlike later failures, which
    // set it to 0.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(runs, 0);
    Bitmap out{};
    EXPECT_EQ(recognizer.DescribeImage(nullptr, 0, &out), ErrorInvalidImage);
    EXPECT_EQ(recognizer.DescribeImage(image.get(), 0, nullptr), ErrorInvalidArgument);
}

std::vector<BarcodeResult*> OneRecognisedTwoNot() {
    return {NewResult(0, 30), NewResult(SymbologyCode128, 90), NewResult(0, 20)};
}

// The count is the number of entries left after filtering, limited by maxResults, with a negative
// limit treated as 0. Three kept entries under a limit of 2 report 2.
TEST_F(RecognizeTest, CountIsTheEntriesLeftCappedByMaxResults) {
    struct Case {
        int32_t maxResults;
        int32_t keepUnrecognized;
        int32_t count;
    };
    const Case cases[] = {{100, 0, 1}, {100, 1, 3}, {2, 1, 2}, {0, 1, 0}, {-4, 1, 0}};
    oneDMakes = OneRecognisedTwoNot;
    for (const Case& c : cases) {
        BarcodeRecognizer recognizer;
        recognizer.SetMaxResults(c.maxResults);
        recognizer.SetKeepUnrecognized(c.keepUnrecognized);
        int32_t count = -1;
        ASSERT_EQ(recognizer.Recognize(image.get(), 0, &count), StatusOk);
        EXPECT_EQ(count, c.count) << c.maxResults << " " << c.keepUnrecognized;
        // The limit changes the reported count only: even when that is 0, the list still holds the
        // recognised result and GetResult(0) returns it.
        EXPECT_EQ(recognizer.GetRecognizedCount(), 1);
        ASSERT_NE(recognizer.GetResult(0), nullptr);
        EXPECT_TRUE(recognizer.GetResult(0)->IsRecognized());  // ranked first
    }
}

// One recognizer is reused on purpose. Without clearing, the second call would report 6 and keep
// six objects alive.
TEST_F(RecognizeTest, EachRecognitionStartsFromAnEmptyList) {
    oneDMakes = OneRecognisedTwoNot;
    BarcodeRecognizer recognizer;
    recognizer.SetKeepUnrecognized(1);
    int32_t count = 0;
    ASSERT_EQ(recognizer.Recognize(image.get(), 0, &count), StatusOk);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(recognizer.Recognize(image.get(), 0, &count), StatusOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CountedResult::live, 3);  // the first call's results are gone

    // A failing call clears too, and reports a count of 0.
    recognizer.SetRegion(IntRect{0, 0, kWidth + 1, kHeight});
    // The region is one pixel wider than the image, so the call fails before a reader starts and
    // runs stays at 2.
    EXPECT_EQ(recognizer.Recognize(image.get(), 0, &count), ErrorRegionOutsideImage);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(recognizer.GetResult(0), nullptr);
    EXPECT_EQ(runs, 2);
}

// Entries delivered together with an error status stay available through GetResult, although the
// count is 0. A caller that trusts the count alone would miss them.
TEST_F(RecognizeTest, ReaderFailureKeepsItsResultsButReportsNoCount) {
    oneDMakes = OneRecognisedTwoNot;
    oneDStatus = ErrorOutOfMemory;
    BarcodeRecognizer recognizer;
    int32_t count = -1;
    EXPECT_EQ(recognizer.Recognize(image.get(), 0, &count), ErrorOutOfMemory);
    EXPECT_EQ(count, 0);
    // Unfiltered and unranked: the host looks for the first recognised entry itself.
    ASSERT_NE(recognizer.GetResult(2), nullptr);
    EXPECT_FALSE(recognizer.GetResult(0)->IsRecognized());
    EXPECT_TRUE(recognizer.GetResult(1)->IsRecognized());
}

// Has no fixture, so no recording slots are installed and the default mask runs the production 1D
// reader.
TEST(RecognizeProductionTest, BlankImageWithTheRealReadersFindsNothing) {
    std::vector<uint8_t> grey(kWidth * kHeight, 255);
    std::unique_ptr<ImageBitonal> blank(
        ImageFactory::CreateBitonalFromPixels(kHeight, kWidth, kWidth, 8, grey.data(), 2, nullptr));
    ASSERT_NE(blank, nullptr);
    BarcodeRecognizer recognizer;
    int32_t count = -1;
    EXPECT_EQ(recognizer.Recognize(blank.get(), 0, &count), StatusOk);
    EXPECT_EQ(count, 0);
    int32_t mask = 0;
    recognizer.GetSymbologies(&mask);
    EXPECT_EQ(mask, kDefaultSymbologyMask);
}

TEST(RecognizeBitmapHandleTest, ThePlatformReportsNoBitmapData) {
    BarcodeRecognizer recognizer;
    int32_t count = -1;
    // An arbitrary non-null address; it serves to get past the null check and reach the platform's
    // answer.
    uint8_t handleObject[64] = {};
    EXPECT_EQ(recognizer.RecognizeBitmapHandle(handleObject, 0, nullptr), ErrorInvalidArgument);
    EXPECT_EQ(recognizer.RecognizeBitmapHandle(nullptr, 0, &count), ErrorInvalidArgument);
    EXPECT_EQ(count, 0);
    // Reset so that the 0 expected next comes from this call and not from the one before.
    count = -1;
    EXPECT_EQ(recognizer.RecognizeBitmapHandle(handleObject, 0, &count), ErrorImageUnreadable);
    EXPECT_EQ(count, 0);
    Bitmap out{};
    EXPECT_EQ(recognizer.DescribeBitmapHandle(handleObject, 1, &out), ErrorImageUnreadable);
    // The failed call leaves no row pointer behind, which is why freeing the descriptor has
    // nothing to do; a null descriptor is accepted too.
    EXPECT_EQ(out.rows, nullptr);
    BarcodeRecognizer::FreeDescriptorBits(&out);  // nothing to free
    BarcodeRecognizer::FreeDescriptorBits(nullptr);
}

}  // namespace
