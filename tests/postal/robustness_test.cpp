// Both postal readers over awkward frames: tiny and one-pixel-wide images, regions that reach
// past the image, random bar clutter and cut-off symbols. Nothing may be read out of bounds
// (the sanitiser build checks it) and no text may come out of frames without a whole symbol.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "InkCanvas.h"
#include "PostalFrames.h"
#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "postal/ReaderFourState.h"
#include "postal/ReaderPostNet.h"

namespace {

using namespace postaltest;

// Feeds both readers frames that hold no symbol or only part of one. The blob and clutter tests
// draw ink on an InkCanvas and run the readers through RecognisedAfterBoth, while the border test
// cuts rendered grey images and goes through Recognise. The four postal symbologies are asked for
// together, so a false reading as any of them shows.
constexpr int32_t kAllPostal = kMaskPostNet | kMaskIntelligentMail | kMaskRoyalMail | kMaskAustraliaPost;

// Both readers add to one list, and any status but StatusOk fails the test, however odd the
// region. Undecoded 4-state rows have type 0 and are not counted.
int RecognisedAfterBoth(const Bitmap& bitmap, const IntRect& region)
{
    RecognizerOptions options;
    options.symbologies = kAllPostal;
    options.region = region;
    BarcodeResultList list;
    ReaderPostNet postNet;
    EXPECT_EQ(postNet.Read(&options, &bitmap, &list), StatusOk);
    ReaderFourState fourState;
    EXPECT_EQ(fourState.Read(&options, &bitmap, &list), StatusOk);
    int recognised = 0;
    for (const BarcodeResult* r : list)
        recognised += r->GetType() != 0;
    return recognised;
}

TEST(PostalRobustness, TinyImagesAndWildRegions)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {1, 200}, {200, 1}, {9, 9}, {300, 40}};
    const IntRect regions[] = {{0, 0, 0, 0}, {-50, -50, 10000, 10000}, {5, 5, 4, 4}, {-10, 0, 3, 2}};
    for (const Size& s : sizes) {
        InkCanvas canvas(s.width, s.height);
        canvas.Fill(0, 0, s.width, s.height); // all ink: one blob touching every border
        Bitmap bitmap = canvas.View();
        for (const IntRect& region : regions)
            EXPECT_EQ(RecognisedAfterBoth(bitmap, region), 0) << s.width << " x " << s.height;
    }
}

TEST(PostalRobustness, RandomBarClutterReadsNothing)
{
    // The fixed seed repeats the same frames on every run with a given standard library.
    std::mt19937 random(7);
    for (int frame = 0; frame < 40; ++frame) {
        InkCanvas canvas(400, 200);
        // Bars may lie off the canvas: one at x = -20 and 6 wide ends at -14, so the drawing
        // depends on Fill clipping.
        std::uniform_int_distribution<int> x(-20, 400), y(-20, 200), w(1, 6), h(2, 60);
        const int bars = 20 + frame * 4;
        for (int i = 0; i < bars; ++i) {
            const int left = x(random), top = y(random);
            canvas.Fill(left, top, left + w(random), top + h(random));
        }
        // A regular run of bars of random heights: a plausible row that encodes nothing.
        const int rowTop = 60 + frame;
        // The first frame gets 30 bars and the last 69, each 2 wide at a pitch of 5. The last bar
        // ends at 22 + 5 * 68 = 362 and the lowest at no more than 99 + 19 + 35 = 153, so the run
        // stays inside the 400 x 200 canvas.
        for (int i = 0; i < 30 + frame % 40; ++i) {
            const int height = 6 + static_cast<int>(random() % 30);
            const int top = rowTop + static_cast<int>(random() % 20);
            canvas.Fill(20 + 5 * i, top, 22 + 5 * i, top + height);
        }
        Bitmap bitmap = canvas.View();
        EXPECT_EQ(RecognisedAfterBoth(bitmap, IntRect{0, 0, 0, 0}), 0) << "frame " << frame;
    }
}

TEST(PostalRobustness, SymbolsCutByTheImageBorderGiveNoWrongText)
{
    struct Case {
        int zint;
        const char* data;
        const char* text;
    };
    const Case cases[] = {{kZintPostNet, "123456789", "123456789"},
                          {kZintRoyalMail, "SN34RD1A", "SN34RD1A"},
                          {kZintAusPost, "96184209", "1196184209"},
                          {kZintIntelligentMail, "01234567094987654321", "01234567094987654321"}};
    for (const Case& c : cases) {
        FrameSpec spec;
        spec.modulePx = 3;
        // Without a margin the cuts go through the symbol and not through blank border.
        spec.margin = 0;
        const auto full = RenderSymbol(c.zint, c.data, spec);
        ASSERT_TRUE(full);
        // A symbol 300 wide would be kept at 100, 107 and so on up to 296, so at least one column
        // is lost each time.
        for (int keep = full->width / 3; keep < full->width; keep += 7) {
            GreyImage cut = BlankImage(keep, full->height, 210);
            for (int y = 0; y < full->height; ++y)
                for (int x = 0; x < keep; ++x)
                    cut.pixels[static_cast<size_t>(y) * keep + x] = full->pixels[static_cast<size_t>(y) * full->width + x];
            const ReadResult r = Recognise(cut, kAllPostal);
            // Reading nothing is accepted, and so is the full text where the cut spares enough of
            // the symbol; only a different text fails.
            if (r.count > 0) {
                EXPECT_EQ(r.text, c.text) << c.data << " cut to " << keep;
            }
        }
    }
}

} // namespace
