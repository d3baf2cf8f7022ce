// The reader entries as the dispatch calls them: bad arguments get a status, an empty frame
// gives nothing, and a 4-state row whose symbology is not asked for stays in the list as an
// undecoded result (the dispatch's filter drops it later).
#include <gtest/gtest.h>

#include <memory>

#include "PostalFrames.h"
#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "postal/ReaderFourState.h"
#include "postal/ReaderPostNet.h"

namespace {

using namespace postaltest;

// Calls the two postal readers directly on a prepared bitmap and checks the status they return and
// what they leave in the caller's list. FrameOf binarises a grey image and describes it as a
// Bitmap, Masked picks the symbologies asked for, and RunReader passes both to a reader. A Frame
// holds the image beside its description, so the image lives as long as the bitmap is in use.
struct Frame {
    std::unique_ptr<ImageBitonal> image;
    Bitmap bitmap{};
};

Frame FrameOf(const GreyImage& grey)
{
    Frame f;
    f.image = Binarise(grey);
    BarcodeRecognizer recognizer;
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // Frame. A failed description is reported, but the frame still comes back.
    EXPECT_EQ(recognizer.DescribeImage(f.image.get(), 0, &f.bitmap), 0);
    return f;
}

RecognizerOptions Masked(int32_t mask)
{
    RecognizerOptions options;
    options.symbologies = mask;
    return options;
}

// Builds a new reader for each call, so nothing held in a reader carries over, and gives both
// readers one signature for the table of pointers.
template <typename Reader>
int32_t RunReader(const RecognizerOptions* options, const Bitmap* bitmap, BarcodeResultList* list)
{
    Reader reader;
    return reader.Read(options, bitmap, list);
}

TEST(PostalReaderEntry, BadArgumentsGetAStatus)
{
    GreyImage blank = BlankImage(64, 32, 200);
    Frame frame = FrameOf(blank);
    const RecognizerOptions options = Masked(kMaskRoyalMail | kMaskPostNet);
    BarcodeResultList list;
    // Each copy spoils a single field of a good bitmap, so a refusal can only come from that
    // field.
    Bitmap wrongDepth = frame.bitmap;
    wrongDepth.bitsPerPixel = 8;
    Bitmap noRows = frame.bitmap;
    noRows.rows = nullptr;
    Bitmap shortStride = frame.bitmap;
    shortStride.stride = 1;
    using Entry = int32_t (*)(const RecognizerOptions*, const Bitmap*, BarcodeResultList*);
    for (Entry run : {Entry{&RunReader<ReaderFourState>}, Entry{&RunReader<ReaderPostNet>}}) {
        EXPECT_EQ(run(nullptr, &frame.bitmap, &list), ErrorInvalidArgument);
        EXPECT_EQ(run(&options, nullptr, &list), ErrorInvalidArgument);
        EXPECT_EQ(run(&options, &frame.bitmap, nullptr), ErrorInvalidArgument);
        EXPECT_EQ(run(&options, &wrongDepth, &list), ErrorInvalidImage);
        EXPECT_EQ(run(&options, &noRows, &list), ErrorInvalidImage);
        EXPECT_EQ(run(&options, &shortStride, &list), ErrorInvalidImage);
        EXPECT_EQ(run(&options, &frame.bitmap, &list), StatusOk);
    }
    // All fourteen calls share this list, so it also shows that no refused call left a result
    // behind.
    EXPECT_TRUE(list.empty());
}

TEST(PostalReaderEntry, UnaskedFourStateRowStaysUndecoded)
{
    FrameSpec spec;
    spec.modulePx = 4;
    const auto grey = RenderSymbol(kZintRoyalMail, "SN34RD1A", spec);
    ASSERT_TRUE(grey);
    Frame frame = FrameOf(*grey);

    const RecognizerOptions others = Masked(kMaskAustraliaPost | kMaskIntelligentMail);
    BarcodeResultList undecoded;
    ASSERT_EQ(RunReader<ReaderFourState>(&others, &frame.bitmap, &undecoded), StatusOk);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(undecoded.empty());
    for (const BarcodeResult* r : undecoded) {
        EXPECT_EQ(r->GetType(), 0);
        EXPECT_EQ(r->GetConfidence(), 0);
        EXPECT_EQ(r->GetChecksumVerified(), 1);
        ASSERT_EQ(r->GetDataLength(), 1);
        EXPECT_EQ(r->GetData()[0], 0);
    }

    // The bitmap is the same as above, so only the mask can explain a different result.
    const RecognizerOptions royal = Masked(kMaskRoyalMail);
    BarcodeResultList decoded;
    ASSERT_EQ(RunReader<ReaderFourState>(&royal, &frame.bitmap, &decoded), StatusOk);
    // Counted by type, since undecoded rows may stand in the same list.
    int recognised = 0;
    for (const BarcodeResult* r : decoded)
        if (r->GetType() == kMaskRoyalMail) {
            ++recognised;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->GetData())), "SN34RD1A");
        }
    EXPECT_GE(recognised, 1);

    // The PostNet reader reports only decoded symbols.
    const RecognizerOptions postNet = Masked(kMaskPostNet);
    BarcodeResultList none;
    ASSERT_EQ(RunReader<ReaderPostNet>(&postNet, &frame.bitmap, &none), StatusOk);
    EXPECT_TRUE(none.empty());
}

TEST(PostalReaderEntry, RowSplitAtATrackerRunIsReadOnce)
{
    // Trackers 3 x 7 are specks; where several stand together the gap they leave splits the
    // row into groups, each of which widens to the whole row.
    FrameSpec spec;
    spec.modulePx = 3;
    spec.rowHeightPx = 7;
    const auto grey = RenderSymbol(kZintIntelligentMail, "01234567090001110866", spec);
    ASSERT_TRUE(grey);
    Frame frame = FrameOf(*grey);
    const RecognizerOptions options = Masked(kMaskIntelligentMail);
    BarcodeResultList list;
    ASSERT_EQ(RunReader<ReaderFourState>(&options, &frame.bitmap, &list), StatusOk);
    int recognised = 0;
    for (const BarcodeResult* r : list)
        recognised += r->GetType() == kMaskIntelligentMail;
    // More than one would mean that the widened groups were each reported as a row of their own.
    EXPECT_EQ(recognised, 1);
}

TEST(PostalReaderEntry, RegionOfInterestOutsideTheSymbolFindsNothing)
{
    FrameSpec spec;
    spec.modulePx = 3;
    const auto grey = RenderSymbol(kZintPostNet, "12345", spec);
    ASSERT_TRUE(grey);
    Frame frame = FrameOf(*grey);
    RecognizerOptions options = Masked(kMaskPostNet);
    // Two lists, because a result kept from the first run would spoil the empty check on the
    // second. The first run proves the symbol readable, so the region alone accounts for the
    // second finding nothing.
    BarcodeResultList inside, outside;
    ASSERT_EQ(RunReader<ReaderPostNet>(&options, &frame.bitmap, &inside), StatusOk);
    EXPECT_EQ(inside.size(), 1u);
    options.region = IntRect{0, 0, 30, 30}; // the top-left margin only
    ASSERT_EQ(RunReader<ReaderPostNet>(&options, &frame.bitmap, &outside), StatusOk);
    EXPECT_TRUE(outside.empty());
}

} // namespace
