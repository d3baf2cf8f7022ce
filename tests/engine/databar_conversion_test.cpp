// The GS1 DataBar run: read directions from the scan-direction option, and the conversion
// of a DataBar candidate into an engine result.
#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <string>

#include "core/util/StatusCodes.h"
#include "databar/ReadOptions.h"
#include "databar/Rectangle.h"
#include "engine/ReaderSlots.h"
#include "core/result/SymbologyMask.h"

namespace {

// Checks the two ends of the DataBar path without scanning an image: ConfigureDataBarOptions,
// which turns a direction number into scan flags, and MakeDataBarResult, which turns a name, text,
// confidence and rectangle into an engine result. The conversion tests go from a full candidate to
// the edge cases of overflow, empty text and a missing rectangle.
TEST(DataBarConversionTest, ScanDirectionsFollowTheDirectionOption) {
    struct Case {
        int32_t direction;
        uint8_t rowsForward, rowsBackward, columnsUp, columnsDown;
    };
    // Direction 1 selects rows and 2 selects columns; other values, negative ones included, switch
    // on all four directions.
    const Case cases[] = {
        {1, 1, 1, 0, 0}, {2, 0, 0, 1, 1}, {0, 1, 1, 1, 1},
        {3, 1, 1, 1, 1}, {7, 1, 1, 1, 1}, {-1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        ReadOptions options;
        // The flags are cleared first, so a 1 afterwards proves that the call set it and that it
        // is not a default of ReadOptions.
        options.readRSS14 = options.readRSSExpanded = options.readRSSLimited = 0;
        options.scanRowsForward = options.scanRowsBackward = 0;
        options.scanColumnsUpward = options.scanColumnsDownward = 0;
        ConfigureDataBarOptions(options, c.direction);
        EXPECT_EQ(options.scanRowsForward, c.rowsForward) << c.direction;
        EXPECT_EQ(options.scanRowsBackward, c.rowsBackward) << c.direction;
        EXPECT_EQ(options.scanColumnsUpward, c.columnsUp) << c.direction;
        EXPECT_EQ(options.scanColumnsDownward, c.columnsDown) << c.direction;
        EXPECT_EQ(options.readRSS14, 1);
        EXPECT_EQ(options.readRSSExpanded, 1);
        EXPECT_EQ(options.readRSSLimited, 1);
        // Everything else keeps the reader's defaults.
        EXPECT_EQ(options.scanInterval, 5);
        EXPECT_EQ(options.resultCount, 1);
    }
}

TEST(DataBarConversionTest, CandidateBecomesARecognisedResultWithBoxCorners) {
    veltro::Rectangle box;
    box.x = 12;
    box.y = 30;
    box.width = 100;
    box.height = 40;
    const std::string text = "(01)00012345678905";
    std::unique_ptr<BarcodeResult> r = MakeDataBarResult("GS1 DataBar Expanded", text, 100, &box);
    EXPECT_TRUE(r->GetName() == "GS1 DataBar Expanded");
    EXPECT_EQ(r->GetType(), SymbologyDataBar);
    EXPECT_EQ(r->GetConfidence(), 100);
    EXPECT_EQ(r->GetChecksumVerified(), 1);
    EXPECT_EQ(r->GetCheckCharacterCount(), 1);
    ASSERT_EQ(r->GetDataLength(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(0, std::memcmp(r->GetData(), text.data(), text.size()));
    // Corners run from top left through top right and bottom right to bottom left. The far edges
    // are x + width and y + height: 12 + 100 = 112 and 30 + 40 = 70.
    const tagPOINT expected[] = {{12, 30}, {112, 30}, {112, 70}, {12, 70}};
    tagPOINT got[4];
    ASSERT_EQ(r->GetCorners(&got[0], &got[1], &got[2], &got[3]), StatusOk);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << "corner " << i + 1;
        EXPECT_EQ(got[i].y, expected[i].y) << "corner " << i + 1;
    }
    EXPECT_EQ(r->GetAngle(), 0);  // computed on demand from the corners
}

TEST(DataBarConversionTest, RectangleAtTheEndOfTheIntRangeIsClamped) {
    veltro::Rectangle box;
    box.x = INT_MAX - 10;
    box.y = INT_MAX - 5;
    box.width = 100;
    box.height = 40;
    // Right would be INT_MAX + 90 and bottom INT_MAX + 35, which overflow a 32-bit int. The far
    // edges must stop at INT_MAX while the near edge keeps its exact value.
    std::unique_ptr<BarcodeResult> r = MakeDataBarResult("GS1 DataBar", "0123", 100, &box);
    EXPECT_EQ(r->GetCorner1()->x, INT_MAX - 10);
    EXPECT_EQ(r->GetCorner2()->x, INT_MAX);
    EXPECT_EQ(r->GetCorner3()->y, INT_MAX);
}

TEST(DataBarConversionTest, EmptyTextGivesNoData) {
    veltro::Rectangle box;
    std::unique_ptr<BarcodeResult> r = MakeDataBarResult("GS1 DataBar", "", 100, &box);
    // Empty text yields a null pointer, not an empty buffer, yet the result still counts as
    // recognised. Callers have to look at the length before reading the data.
    EXPECT_EQ(r->GetData(), nullptr);
    EXPECT_EQ(r->GetDataLength(), 0);
    EXPECT_TRUE(r->IsRecognized());
}

TEST(DataBarConversionTest, CandidateWithoutRectangleIsNotDereferenced) {
    // With a null rectangle the result is still made; its third corner, which would hold x + width
    // and y + height, stays at the origin.
    std::unique_ptr<BarcodeResult> r = MakeDataBarResult("GS1 DataBar", "0123", 100, nullptr);
    EXPECT_EQ(r->GetCorner3()->x, 0);
    EXPECT_EQ(r->GetCorner3()->y, 0);
}

}  // namespace
