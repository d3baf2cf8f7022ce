// The production reader slots over a real bitmap: every reader is built, run and destroyed,
// and on a frame without a symbol it returns 0 and adds nothing.
#include <gtest/gtest.h>

#include <vector>

#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "engine/ReaderSlots.h"

namespace {

TEST(ReaderSlotsTest, EveryProductionReaderRunsOnABlankBitmap) {
    std::vector<uint8_t> rows(8 * 40, 0xff);
    Bitmap bitmap{};
    bitmap.flags = 2;
    bitmap.width = 64;
    bitmap.height = 40;
    bitmap.stride = 8;
    bitmap.planes = 1;
    bitmap.bitsPerPixel = 1;
    bitmap.rows = rows.data();
    const Bitmap before = bitmap;

    const ReaderSlots& slots = ProductionReaderSlots();
    const ReaderSlot all[] = {slots.reader1D, slots.postNet, slots.pdf417,    slots.dataMatrix,
                              slots.aztec,    slots.qrCode,  slots.fourState, slots.dataBar};
    RecognizerOptions options;
    options.symbologies = 0x7fffffff;
    const int32_t reserved[2] = {0, 0};
    for (ReaderSlot run : all) {
        ASSERT_NE(run, nullptr);
        BarcodeResultList results;
        EXPECT_EQ(run(&options, &bitmap, &results, reserved, nullptr), StatusOk);
        EXPECT_TRUE(results.empty());
        // No reader changes the engine's bitmap record or its pixels.
        EXPECT_EQ(bitmap.rows, before.rows);
        EXPECT_EQ(bitmap.width, before.width);
        EXPECT_EQ(bitmap.flags, before.flags);
    }
    for (uint8_t byte : rows) {
        ASSERT_EQ(byte, 0xff);
    }
}

TEST(ReaderSlotsTest, DispatchUsesTheProductionReadersByDefault) {
    EXPECT_EQ(&ActiveReaderSlots(), &ProductionReaderSlots());
    std::vector<uint8_t> rows(8 * 40, 0xff);
    Bitmap bitmap{2, 64, 40, 8, 1, 1, rows.data()};
    BarcodeRecognizer recognizer;
    recognizer.SetSymbologies(0x7fffffff);
    EXPECT_EQ(recognizer.RunReaders(&bitmap), StatusOk);
    EXPECT_EQ(recognizer.GetResult(0), nullptr);
}

}  // namespace
