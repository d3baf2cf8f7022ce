// The reader dispatch with scripted stand-in readers: the fixed order and the mask tests,
// the maxResults gate, statuses and exceptions ending the run (9014, nothing leaked), the
// filters of unrecognised and undersized results and the final ranking.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/result/ResultFixtures.h"
#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "engine/ReaderSlots.h"
#include "core/result/SymbologyMask.h"

using enginetest::CountedResult;
using enginetest::NewResult;

namespace {

// Runs the reader dispatch with eight scripted readers to see which are called, in what order, and
// what becomes of their results. A test fills scripts, and Run configures a new recognizer, calls
// RunReaders and lets a check inspect the results before the recognizer is destroyed. The readers
// are plain functions, so scripts and call logs live in globals that SetUp resets. The enumerators
// index scripts and follow the order of kScriptedSlots. Results are counted objects, and TearDown
// expects none left alive.
enum Slot { kOneD, kPostNet, kPDF417, kDataMatrix, kAztec, kQRCode, kFourState, kDataBar };
constexpr int kSlotCount = 8;

// What one stand-in reader does when it runs.
struct Script {
    // A null pointer means that the reader finds nothing. As this is a plain function pointer,
    // only lambdas without captures can be assigned to it.
    std::vector<BarcodeResult*> (*make)() = nullptr;  // results appended to the engine list
    int32_t status = StatusOk;
    // Thrown after the results were made, while the reader still holds them.
    enum Throw { None, String, BadAlloc, OutOfRange, Int } throws = None;
};

std::array<Script, kSlotCount> scripts;
std::vector<int> calls;
std::vector<int32_t> seenReserved;
int32_t seenSymbologies = 0;
// SetUp does not reset these; the test that uses them sets both before each run.
int32_t resultWidth = 0, resultHeight = 0;  // of the result MinimumSize cases make

// Each N gives a separate function with the signature a slot needs, and N is the one thing that
// tells it which script to follow.
template <int N>
int32_t ScriptedReader(const RecognizerOptions* options, const Bitmap* /*bitmap*/,
                       BarcodeResultList* results, const int32_t* reserved, ReaderCallContext* /*context*/) {
    // Logged before anything can throw, so a reader that fails still appears in calls.
    calls.push_back(N);
    seenSymbologies = options->symbologies;
    // The two reserved words are copied, so the test can compare them after the run without
    // keeping the pointer.
    seenReserved.assign(reserved, reserved + 2);
    const Script& s = scripts[N];
    BarcodeResultList own;  // the reader's own list, destroyed however the run ends
    // The results go into the local list before the throw below, so an exception meets a reader
    // that still owns objects.
    if (s.make != nullptr) {
        for (BarcodeResult* r : s.make()) {
            own.push_back(r);
        }
    }
    switch (s.throws) {
        case Script::String:
            throw std::string("No read direction specified.");
        case Script::BadAlloc:
            throw std::bad_alloc();
        case Script::OutOfRange:
            throw std::out_of_range("basic_string::substr");
        case Script::Int:
            throw 42;
        case Script::None:
            break;
    }
    // Moves the entries to the engine's list and leaves own empty, so its destruction deletes
    // nothing. This also happens when the status is an error, so a failing reader can still
    // deliver results.
    results->splice(results->end(), own);
    return s.status;
}

// Position and template argument must agree, since the recorded N is compared with the Slot names.
constexpr ReaderSlots kScriptedSlots = {
    ScriptedReader<0>, ScriptedReader<1>, ScriptedReader<2>, ScriptedReader<3>,
    ScriptedReader<4>, ScriptedReader<5>, ScriptedReader<6>, ScriptedReader<7>,
};

std::vector<BarcodeResult*> OneRecognised() { return {NewResult(0x800, 90)}; }
// Type 0 is what makes a result unrecognised in these tests.
std::vector<BarcodeResult*> OneUnrecognised() { return {NewResult(0, 30)}; }
// An unrecognised result first, then a weaker recognised one, then a stronger one.
std::vector<BarcodeResult*> MixedUnranked() {
    // Ranking would move the 95 to the front and filtering would drop the first entry, so this
    // order shows whether either step has run.
    return {NewResult(0, 30, 0, 0, 10, 10), NewResult(0x100, 40, 0, 0, 10, 10),
            NewResult(0x800, 95, 0, 0, 10, 10)};
}

class DispatchTest : public ::testing::Test {
protected:
    // The globals outlive a single test, so leftovers from the previous one have to be cleared
    // here, the live count included.
    void SetUp() override {
        scripts = {};
        calls.clear();
        seenReserved.clear();
        seenSymbologies = 0;
        CountedResult::live = 0;
        bitmap = Bitmap{};
        bitmap.flags = 2;
        bitmap.width = 64;
        bitmap.height = 48;
        // 64 pixels at one bit each take 8 bytes per row, which matches the 8 * 48 bytes of rows.
        bitmap.stride = 8;
        bitmap.planes = 1;
        bitmap.bitsPerPixel = 1;
        bitmap.rows = rows.data();
    }
    void TearDown() override { EXPECT_EQ(CountedResult::live, 0) << "results leaked"; }

    // Runs the dispatch on a recogniser that is destroyed before TearDown counts.
    template <typename Configure, typename Check>
    int32_t Run(Configure configure, Check check) {
        BarcodeRecognizer recognizer;
        configure(recognizer);
        // The check has to run before this function returns, because the recognizer still holds
        // the results then and they go away with it.
        const int32_t status = recognizer.RunReaders(&bitmap);
        check(recognizer);
        return status;
    }
    // The default limit of 100 keeps the maxResults gate out of the way, so just the mask decides
    // which readers run.
    int32_t RunWithMask(int32_t mask, int32_t maxResults = 100) {
        return Run(
            [&](BarcodeRecognizer& r) {
                r.SetSymbologies(mask);
                r.SetMaxResults(maxResults);
            },
            [](BarcodeRecognizer&) {});
    }

    // The pixels stay zero; the scripted readers ignore the bitmap, and only its dimensions matter
    // for the region tests.
    std::array<uint8_t, 8 * 48> rows{};
    Bitmap bitmap;
    // Installs the scripted slots when the fixture is built and puts the previous ones back when
    // it is destroyed, so other tests get the production readers.
    ScopedReaderSlots scripted{kScriptedSlots};
};

// Sets all bits except the sign bit, which is enough to select all eight readers.
constexpr int32_t kAllSymbologies = 0x7fffffff;

TEST_F(DispatchTest, ReadersRunInTheFixedOrder) {
    EXPECT_EQ(RunWithMask(kAllSymbologies), StatusOk);
    const std::vector<int> expected = {kOneD,  kPostNet, kPDF417,    kDataMatrix,
                                       kAztec, kQRCode,  kFourState, kDataBar};
    EXPECT_EQ(calls, expected);
}

TEST_F(DispatchTest, EachReaderRunsOnlyForItsMaskBits) {
    struct Case {
        int32_t mask;
        std::vector<int> expected;
    };
    // Several bits can lead to one reader: four different masks reach the 1D reader and three the
    // four-state reader. Combined masks still run in slot order, not in the order the bits are
    // written. The sign bit alone is not an empty mask, so it does not fall back to the default
    // and no reader runs.
    const Case cases[] = {
        {SymbologyIndustrial2of5, {kOneD}},
        {SymbologyPatchCode, {kOneD}},
        {SymbologyCode39Extended, {kOneD}},
        {SymbologyCode93Extended, {kOneD}},
        {SymbologyPostNet, {kPostNet}},
        {SymbologyPDF417, {kPDF417}},
        {SymbologyDataMatrix, {kDataMatrix}},
        {SymbologyAztec, {kAztec}},
        {SymbologyQRCode, {kQRCode}},
        {SymbologyIntelligentMail, {kFourState}},
        {SymbologyRoyalMail, {kFourState}},
        {SymbologyAustraliaPost, {kFourState}},
        {SymbologyDataBar, {kDataBar}},
        {SymbologyQRCode | SymbologyEAN13, {kOneD, kQRCode}},
        {SymbologyDataBar | SymbologyPostNet | SymbologyAztec, {kPostNet, kAztec, kDataBar}},
        {static_cast<int32_t>(0x80000000u), {}},  // no reader's bit
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not per case, so the log must be cleared here or calls would
        // pile up.
        calls.clear();
        EXPECT_EQ(RunWithMask(c.mask), StatusOk) << std::hex << c.mask;
        EXPECT_EQ(calls, c.expected) << std::hex << c.mask;
    }
}

// Setting 0 does not store an empty mask: the getter returns the default, and the default selects
// the 1D reader alone.
TEST_F(DispatchTest, EmptyMaskRunsThe1DReaderAndStaysDefault) {
    Run([](BarcodeRecognizer& r) { r.SetSymbologies(0); },
        [](BarcodeRecognizer& r) {
            int32_t mask = 0;
            r.GetSymbologies(&mask);
            EXPECT_EQ(mask, kDefaultSymbologyMask);
        });
    EXPECT_EQ(calls, std::vector<int>{kOneD});
    EXPECT_EQ(seenSymbologies, kDefaultSymbologyMask);  // the readers see the default too
}

// The default mask applies here, so the recorded words are those the 1D reader received.
TEST_F(DispatchTest, ReadersGetTheRecognizersReservedWords) {
    Run([](BarcodeRecognizer& r) { r.SetReserved(3, 4); }, [](BarcodeRecognizer&) {});
    EXPECT_EQ(seenReserved, (std::vector<int32_t>{3, 4}));
}

// The limit is compared with the recognised results so far before each later reader starts. The 1D
// reader is exempt and runs even with a limit of 0 or -1.
TEST_F(DispatchTest, MaxResultsGatesEveryReaderAfterTheFirst) {
    struct Case {
        const char* what;
        int32_t maxResults;
        std::vector<BarcodeResult*> (*oneD)();
        std::vector<BarcodeResult*> (*postNet)();
        std::vector<int> expected;
    };
    const std::vector<int> all = {kOneD,  kPostNet, kPDF417,    kDataMatrix,
                                  kAztec, kQRCode,  kFourState, kDataBar};
    // With limit 2, one 1D result leaves the count at 1, so PostNet runs; its result makes 2 and
    // PDF417 is not called. With limit 3 the same two results stay below the limit and all eight
    // run. Two unrecognised results leave the count at 0.
    const Case cases[] = {
        {"one recognised 1D result stops the rest", 1, OneRecognised, nullptr, {kOneD}},
        {"maxResults 0 runs the 1D reader only", 0, nullptr, nullptr, {kOneD}},
        {"negative maxResults runs the 1D reader only", -1, nullptr, nullptr, {kOneD}},
        {"unrecognised results do not count", 1, OneUnrecognised, OneUnrecognised, all},
        {"the count is taken before each reader",
         2,
         OneRecognised,
         OneRecognised,
         {kOneD, kPostNet}},
        {"below the limit every reader runs", 3, OneRecognised, OneRecognised, all},
    };
    for (const Case& c : cases) {
        calls.clear();
        scripts = {};
        scripts[kOneD].make = c.oneD;
        scripts[kPostNet].make = c.postNet;
        EXPECT_EQ(RunWithMask(kAllSymbologies, c.maxResults), StatusOk) << c.what;
        EXPECT_EQ(calls, c.expected) << c.what;
    }
}

// An error status skips the remaining readers as well as the filtering and ranking that follow a
// full run.
TEST_F(DispatchTest, NonZeroStatusEndsTheDispatchAndKeepsEarlierResultsUnranked) {
    scripts[kOneD].make = MixedUnranked;
    scripts[kPDF417].status = ErrorInvalidArgument;
    // A failed ASSERT inside the check leaves only the lambda, so the status and call order below
    // are still tested.
    const int32_t status = Run([](BarcodeRecognizer& r) { r.SetSymbologies(kAllSymbologies); },
                               [](BarcodeRecognizer& r) {
                                   // Unfiltered and unranked: the type-0 result is still
                                   // first, as the reader appended it.
                                   ASSERT_NE(r.GetResult(2), nullptr);
                                   EXPECT_EQ(r.GetResult(0)->GetType(), 0);
                                   EXPECT_EQ(r.GetResult(1)->GetType(), 0x100);
                                   EXPECT_EQ(r.GetResult(2)->GetType(), 0x800);
                                   // The count covers recognised entries only, 2 of the 3 in the
                                   // list.
                                   EXPECT_EQ(r.GetRecognizedCount(), 2);
                               });
    EXPECT_EQ(status, ErrorInvalidArgument);
    EXPECT_EQ(calls, (std::vector<int>{kOneD, kPostNet, kPDF417}));
}

// The int case matters because it does not derive from std::exception: a handler for that type
// alone would let it escape.
TEST_F(DispatchTest, AnyExceptionFromAReaderBecomesInternalError) {
    const Script::Throw throws[] = {Script::String, Script::BadAlloc, Script::OutOfRange,
                                    Script::Int};
    for (Script::Throw t : throws) {
        calls.clear();
        scripts = {};
        // An earlier reader delivers one result first, to show that the failure does not discard
        // what the engine already holds.
        scripts[kOneD].make = OneUnrecognised;
        scripts[kDataMatrix].make = MixedUnranked;  // held by the reader when it throws
        scripts[kDataMatrix].throws = t;
        const int32_t status = Run([](BarcodeRecognizer& r) { r.SetSymbologies(kAllSymbologies); },
                                   [](BarcodeRecognizer& r) {
                                       // Only the earlier reader's result survives; the failed
                                       // reader's own results were deleted with it (TearDown checks
                                       // that nothing leaked).
                                       ASSERT_NE(r.GetResult(0), nullptr);
                                       EXPECT_EQ(r.GetResult(1), nullptr);
                                       EXPECT_EQ(r.GetResult(0)->GetType(), 0);
                                       // Four results were made, one by the 1D reader and three by
                                       // the throwing one; just the first is left.
                                       EXPECT_EQ(CountedResult::live, 1);
                                   });
        EXPECT_EQ(status, ErrorInternal) << t;
        EXPECT_EQ(calls, (std::vector<int>{kOneD, kPostNet, kPDF417, kDataMatrix})) << t;
    }
}

// The two scripts make four results, two of them recognised. By default two remain; with
// SetKeepUnrecognized(1) all four do, and the recognised count is 2 either way.
TEST_F(DispatchTest, UnrecognisedResultsAreDroppedUnlessKept) {
    scripts[kOneD].make = MixedUnranked;
    scripts[kQRCode].make = OneUnrecognised;
    Run([](BarcodeRecognizer& r) { r.SetSymbologies(kAllSymbologies); },
        [](BarcodeRecognizer& r) {
            EXPECT_EQ(r.GetRecognizedCount(), 2);
            ASSERT_NE(r.GetResult(1), nullptr);
            EXPECT_EQ(r.GetResult(2), nullptr);
            EXPECT_TRUE(r.GetResult(0)->IsRecognized());
            EXPECT_TRUE(r.GetResult(1)->IsRecognized());
        });

    // The scripts are still in place, and make builds new objects for this second run.
    Run(
        [](BarcodeRecognizer& r) {
            r.SetSymbologies(kAllSymbologies);
            r.SetKeepUnrecognized(1);
        },
        [](BarcodeRecognizer& r) {
            EXPECT_EQ(r.GetRecognizedCount(), 2);
            ASSERT_NE(r.GetResult(3), nullptr);
            // Ranked: recognised first, then the unrecognised ones.
            EXPECT_TRUE(r.GetResult(1)->IsRecognized());
            EXPECT_FALSE(r.GetResult(2)->IsRecognized());
            EXPECT_FALSE(r.GetResult(3)->IsRecognized());
        });
}

// The same pointer sits in the list twice and has type 0, so the filter meets it twice. Deleting
// it at both places would free one object two times; both entries must go with a single delete.
TEST_F(DispatchTest, AResultHeldTwiceIsDroppedAndDeletedOnce) {
    scripts[kOneD].make = [] {
        BarcodeResult* twice = NewResult(0, 30);
        return std::vector<BarcodeResult*>{twice, NewResult(0x800, 90), twice};
    };
    Run([](BarcodeRecognizer&) {},
        [](BarcodeRecognizer& r) {
            EXPECT_EQ(r.GetResult(1), nullptr);
            EXPECT_EQ(CountedResult::live, 1);
        });
}

// One side that reaches the minimum is enough to keep a result, and equal counts as reaching it. A
// minimum of 0 or less turns the filter off, so even a result without any extent stays.
TEST_F(DispatchTest, MinimumSizeDropsResultsWhoseSidesAreAllShorter) {
    struct Case {
        const char* what;
        int32_t width, height;  // of an upright result rectangle
        int32_t minimumSize;
        bool kept;
    };
    const Case cases[] = {
        {"sides 3 and 9 below 10", 3, 9, 10, false},
        {"one pair of sides 12 long", 3, 12, 10, true},
        {"a side exactly the minimum", 3, 10, 10, true},
        {"minimum 0 is off", 0, 0, 0, true},
        {"negative minimum is off", 0, 0, -5, true},
    };
    for (const Case& c : cases) {
        // The size travels through globals because the lambda below cannot capture c and still
        // convert to a function pointer.
        resultWidth = c.width;
        resultHeight = c.height;
        scripts[kOneD].make = [] {
            return std::vector<BarcodeResult*>{
                NewResult(0x800, 90, 5, 5, 5 + resultWidth, 5 + resultHeight)};
        };
        Run([&](BarcodeRecognizer& r) { r.SetMinimumSize(c.minimumSize); },
            [&](BarcodeRecognizer& r) { EXPECT_EQ(r.GetResult(0) != nullptr, c.kept) << c.what; });
    }
}

TEST_F(DispatchTest, MinimumSizeMeasuresSlantedSides) {
    // A diamond with sides of length sqrt(50) ~ 7.07: dropped at 8, kept at 7.
    scripts[kOneD].make = [] {
        BarcodeResult* r = new CountedResult();
        r->SetType(0x800);
        // The bounding box of this diamond is 10 x 10, so a test on width and height would keep it
        // at 8. Only the true distance between corners drops it.
        r->SetCorners({5, 0}, {10, 5}, {5, 10}, {0, 5});
        return std::vector<BarcodeResult*>{r};
    };
    Run([](BarcodeRecognizer& r) { r.SetMinimumSize(8); },
        [](BarcodeRecognizer& r) { EXPECT_EQ(r.GetResult(0), nullptr); });
    Run([](BarcodeRecognizer& r) { r.SetMinimumSize(7); },
        [](BarcodeRecognizer& r) { EXPECT_NE(r.GetResult(0), nullptr); });
}

// The readers deliver confidences 60, 100 and 80 in slot order; the expected order is 100, 80, 60,
// so ranking has to cover the combined list, not one reader's share.
TEST_F(DispatchTest, ResultsAreRankedAcrossReaders) {
    scripts[kOneD].make = [] {
        return std::vector<BarcodeResult*>{NewResult(SymbologyCode39, 60)};
    };
    scripts[kPDF417].make = [] {
        return std::vector<BarcodeResult*>{NewResult(SymbologyPDF417, 100)};
    };
    scripts[kQRCode].make = [] {
        return std::vector<BarcodeResult*>{NewResult(SymbologyQRCode, 80)};
    };
    Run([](BarcodeRecognizer& r) { r.SetSymbologies(kAllSymbologies); },
        [](BarcodeRecognizer& r) {
            ASSERT_NE(r.GetResult(2), nullptr);
            EXPECT_EQ(r.GetResult(0)->GetType(), SymbologyPDF417);
            EXPECT_EQ(r.GetResult(1)->GetType(), SymbologyQRCode);
            EXPECT_EQ(r.GetResult(2)->GetType(), SymbologyCode39);
        });
}

TEST_F(DispatchTest, RegionMustLieInsideTheImageAndHaveArea) {
    struct Case {
        IntRect region;
        int32_t status;
    };
    // The all-zero region passes although it has no area, while other empty regions such as {10,
    // 10, 10, 20} are refused. Crossing the 64 x 48 image by one pixel gives the separate
    // outside-image status.
    const Case cases[] = {
        {{0, 0, 0, 0}, StatusOk},
        {{0, 0, 64, 48}, StatusOk},  // right = width and bottom = height pass
        {{10, 10, 20, 20}, StatusOk},
        {{0, 0, 65, 48}, ErrorRegionOutsideImage},
        {{0, 0, 64, 49}, ErrorRegionOutsideImage},
        {{-1, 0, 10, 10}, ErrorRegionOutsideImage},
        {{0, -1, 10, 10}, ErrorRegionOutsideImage},
        // Inverted and empty regions: refused before any reader runs.
        {{20, 10, 10, 20}, ErrorInvalidArgument},
        {{10, 20, 20, 10}, ErrorInvalidArgument},
        {{10, 10, 10, 20}, ErrorInvalidArgument},
        {{10, 10, 20, 10}, ErrorInvalidArgument},
    };
    for (const Case& c : cases) {
        calls.clear();
        const int32_t status =
            Run([&](BarcodeRecognizer& r) { r.SetRegion(c.region); }, [](BarcodeRecognizer&) {});
        EXPECT_EQ(status, c.status) << c.region.left << "," << c.region.top << "," << c.region.right
                                    << "," << c.region.bottom;
        // Ties the two outcomes together: a refused region leaves the log empty, an accepted one
        // reaches at least the 1D reader of the default mask.
        EXPECT_EQ(calls.empty(), c.status != StatusOk);
    }
}

TEST_F(DispatchTest, NullBitmapIsRejected) {
    BarcodeRecognizer recognizer;
    EXPECT_EQ(recognizer.RunReaders(nullptr), ErrorInvalidArgument);
    EXPECT_TRUE(calls.empty());
}

// The guard must bring back whatever was active before it, here the scripted slots of the fixture,
// not simply the production set. That is what makes nesting work.
TEST_F(DispatchTest, TheSeamRestoresTheProductionReaders) {
    EXPECT_EQ(&ActiveReaderSlots(), &kScriptedSlots);
    {
        ScopedReaderSlots inner(ProductionReaderSlots());
        EXPECT_EQ(&ActiveReaderSlots(), &ProductionReaderSlots());
    }
    EXPECT_EQ(&ActiveReaderSlots(), &kScriptedSlots);
}

}  // namespace
