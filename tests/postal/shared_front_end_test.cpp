// The postal front end shared within one recognise call: with every bit set, the PostNet and
// the 4-state reader each give exactly what they give run on their own, and the grouping runs
// once for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "PostalFrames.h"
#include "engine/BarcodeRecognizer.h"
#include "engine/ReaderSlots.h"

namespace {

using namespace postaltest;

// Every field a caller can see of a result.
std::string Describe(BarcodeResult& r)
{
    std::ostringstream out;
    out << r.GetType() << ' ' << r.GetName().CStr() << " conf " << r.GetConfidence() << " angle "
        << r.GetAngle() << " check " << r.GetChecksumVerified() << '/' << r.GetCheckCharacterCount()
        << " corners";
    for (const tagPOINT* c : {r.GetCorner1(), r.GetCorner2(), r.GetCorner3(), r.GetCorner4()})
        out << ' ' << c->x << ',' << c->y;
    out << " data";
    for (int k = 0; k < r.GetDataLength(); ++k)
        out << ' ' << int(r.GetData()[k]);
    return out.str();
}

// What the wrapped postal slots saw in one dispatch.
struct SlotRecord {
    bool ran = false;
    int32_t status = -1;
    int32_t aloneStatus = -1;
    std::vector<std::string> shared;  // the results the run appended within the dispatch
    std::vector<std::string> alone;   // the results of the same reader run without the context
    const ReaderCallContext* context = nullptr;
    int32_t buildsBefore = -1;        // grouping runs counted by the context before the run
    int32_t buildsAfter = -1;         // and after it
};
SlotRecord gPostNet, gFourState;

// Runs the production reader alone into a list of its own, then as the dispatch asks.
template <bool kPostNet>
int32_t SharingSlot(const RecognizerOptions* options, const Bitmap* bitmap, BarcodeResultList* results,
                    const int32_t* reserved, ReaderCallContext* context)
{
    const ReaderSlots& production = ProductionReaderSlots();
    const ReaderSlot run = kPostNet ? production.postNet : production.fourState;
    SlotRecord& record = kPostNet ? gPostNet : gFourState;
    record.ran = true;
    BarcodeResultList alone;
    record.aloneStatus = run(options, bitmap, &alone, reserved, nullptr);
    for (BarcodeResult* r : alone)
        record.alone.push_back(Describe(*r));
    const size_t before = results->size();
    record.buildsBefore = context != nullptr ? context->postalGroups.Builds() : -1;
    record.status = run(options, bitmap, results, reserved, context);
    auto it = results->begin();
    std::advance(it, before);
    for (; it != results->end(); ++it)
        record.shared.push_back(Describe(**it));
    record.context = context;
    record.buildsAfter = context != nullptr ? context->postalGroups.Builds() : -1;
    return record.status;
}

// A PostNet and a Royal Mail symbol one above the other on one frame. The Royal Mail row is
// shorter than 8 bar heights, so the PostNet reader's row rule drops it: the 4-state reader
// must still find it among the groups the PostNet reader left.
GreyImage TwoSymbolFrame(const FrameSpec& spec)
{
    FrameSpec level = spec;
    level.degrees = 0.0;
    const auto postNet = RenderSymbol(kZintPostNet, "123456789", level);
    FrameSpec tall = level;
    tall.rowHeightPx = 5 * level.modulePx;
    const auto royalMail = RenderSymbol(kZintRoyalMail, "W1A1AA", tall);
    EXPECT_TRUE(postNet && royalMail);
    if (!postNet || !royalMail)
        return GreyImage{};
    GreyImage frame = BlankImage(std::max(postNet->width, royalMail->width),
                                 postNet->height + royalMail->height, 255);
    auto paste = [&frame](const GreyImage& part, int top) {
        for (int y = 0; y < part.height; ++y)
            std::copy_n(&part.pixels[static_cast<size_t>(y) * part.width], part.width,
                        &frame.pixels[static_cast<size_t>(top + y) * frame.width]);
    };
    paste(*postNet, 0);
    paste(*royalMail, postNet->height);
    return spec.degrees != 0.0 ? Turned(frame, spec.degrees) : frame;
}

bool Holds(const std::vector<std::string>& results, const std::string& part)
{
    return std::any_of(results.begin(), results.end(),
                       [&part](const std::string& r) { return r.find(part) != std::string::npos; });
}

// The data bytes of a text as Describe writes them.
std::string DataOf(const std::string& text)
{
    std::string out = " data";
    for (char c : text)
        out += ' ' + std::to_string(int(static_cast<unsigned char>(c)));
    return out;
}

// Every production reader, the two postal ones wrapped to record what they give.
class PostalSharedFrontEnd : public ::testing::Test {
protected:
    static ReaderSlots Wrapped()
    {
        ReaderSlots slots = ProductionReaderSlots();
        slots.postNet = SharingSlot<true>;
        slots.fourState = SharingSlot<false>;
        return slots;
    }

    // One recognise call with every result kept.
    static void Recognise(BarcodeRecognizer& recognizer, ImageBitonal* image, int32_t mask, int32_t direction)
    {
        gPostNet = SlotRecord{};
        gFourState = SlotRecord{};
        recognizer.SetSymbologies(mask);
        recognizer.SetMaxResults(100);
        recognizer.SetKeepUnrecognized(1);
        recognizer.SetDirection(direction);
        int32_t count = 0;
        ASSERT_EQ(recognizer.Recognize(image, 0, &count), 0);
    }

    const ReaderSlots slots = Wrapped();
    ScopedReaderSlots scoped{slots};
};

struct ShareCase {
    const char* label;
    FrameSpec spec;
    int32_t direction;
};

TEST_F(PostalSharedFrontEnd, EachReaderGivesWhatItGivesAloneAndTheGroupingRunsOnce)
{
    const ShareCase cases[] = {
        {"level", FrameSpec{3, 0, 0.0, 0.0, 1, 40}, 0},
        {"turned", FrameSpec{4, 0, 3.0, 0.0, 2, 40}, 0},
        {"noisy", FrameSpec{4, 0, -2.0, 6.0, 3, 40}, 0},
        {"rowsOnly", FrameSpec{3, 0, 0.0, 0.0, 4, 40}, 1},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<ImageBitonal> image = Binarise(TwoSymbolFrame(c.spec));
        ASSERT_NE(image, nullptr);
        BarcodeRecognizer recognizer;
        Recognise(recognizer, image.get(), 0x7fffffff, c.direction);
        ASSERT_TRUE(gPostNet.ran && gFourState.ran);

        EXPECT_EQ(gPostNet.status, gPostNet.aloneStatus);
        EXPECT_EQ(gPostNet.shared, gPostNet.alone);
        EXPECT_EQ(gFourState.status, gFourState.aloneStatus);
        EXPECT_EQ(gFourState.shared, gFourState.alone);
        // Both symbols are read, so the comparison covers the bands that decode.
        EXPECT_TRUE(Holds(gPostNet.shared, DataOf("123456789")));
        EXPECT_TRUE(Holds(gFourState.shared, DataOf("W1A1AA")));

        // One context for the call; the PostNet reader groups, the 4-state reader reuses it.
        ASSERT_NE(gPostNet.context, nullptr);
        EXPECT_EQ(gPostNet.context, gFourState.context);
        EXPECT_EQ(gPostNet.buildsAfter, 1);
        EXPECT_EQ(gFourState.buildsAfter, 1);
    }
}

// Nothing survives a call: the next one on the same image groups afresh.
TEST_F(PostalSharedFrontEnd, EveryCallStartsWithoutKeptGroups)
{
    std::unique_ptr<ImageBitonal> image = Binarise(TwoSymbolFrame(FrameSpec{}));
    ASSERT_NE(image, nullptr);
    BarcodeRecognizer recognizer;
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        Recognise(recognizer, image.get(), 0x7fffffff, 0);
        EXPECT_EQ(gPostNet.buildsBefore, 0);
        EXPECT_EQ(gFourState.buildsAfter, 1);
        EXPECT_EQ(gFourState.shared, gFourState.alone);
    }
}

// Only the 4-state bits: it groups for itself, through the call's context.
TEST_F(PostalSharedFrontEnd, FourStateAloneInTheDispatchGroupsItself)
{
    std::unique_ptr<ImageBitonal> image = Binarise(TwoSymbolFrame(FrameSpec{}));
    ASSERT_NE(image, nullptr);
    BarcodeRecognizer recognizer;
    Recognise(recognizer, image.get(), kMaskRoyalMail, 0);
    EXPECT_FALSE(gPostNet.ran);
    EXPECT_EQ(gFourState.buildsBefore, 0);
    EXPECT_EQ(gFourState.buildsAfter, 1);
    EXPECT_EQ(gFourState.shared, gFourState.alone);
    EXPECT_TRUE(Holds(gFourState.shared, DataOf("W1A1AA")));
}

} // namespace
