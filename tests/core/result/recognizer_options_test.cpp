// BarcodeRecognizer options: defaults, accessors, flag normalisation and the scan-step
// range; result access by index.
#include <gtest/gtest.h>

#include "core/util/StatusCodes.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/RecognizerOptions.h"

namespace {

using Getter = int32_t (BarcodeRecognizer::*)(int32_t*) const;
using Setter = int32_t (BarcodeRecognizer::*)(int32_t);

// Holds an option's accessors as member pointers, so the default, store and null-pointer tests can
// run one loop over the whole table. An option added to the table is covered by all three.
struct OptionCase {
    const char* name;
    Getter get;
    Setter set;
    int32_t defaultValue;
    // The probe value 7 serves the whole table: it lies inside the scan step's accepted range of 1
    // to 10, and it differs from the 1 that a normalised flag reports.
    int32_t stored;  // what the getter reports after setting 7
};

const OptionCase kOptions[] = {
    {"symbologies", &BarcodeRecognizer::GetSymbologies, &BarcodeRecognizer::SetSymbologies, 0, 7},
    {"polarity", &BarcodeRecognizer::GetPolarity, &BarcodeRecognizer::SetPolarity, 1, 7},
    {"maxResults", &BarcodeRecognizer::GetMaxResults, &BarcodeRecognizer::SetMaxResults, 100, 7},
    {"minimumSize", &BarcodeRecognizer::GetMinimumSize, &BarcodeRecognizer::SetMinimumSize, 0, 7},
    {"direction", &BarcodeRecognizer::GetDirection, &BarcodeRecognizer::SetDirection, 0, 7},
    {"keepUnrecognized", &BarcodeRecognizer::GetKeepUnrecognized,
     &BarcodeRecognizer::SetKeepUnrecognized, 0, 1},
    {"appendCheckCharacters", &BarcodeRecognizer::GetAppendCheckCharacters,
     &BarcodeRecognizer::SetAppendCheckCharacters, 0, 1},
    {"keepCodabarStartStop", &BarcodeRecognizer::GetKeepCodabarStartStop,
     &BarcodeRecognizer::SetKeepCodabarStartStop, 0, 1},
    {"australiaPostCustomerInfo", &BarcodeRecognizer::GetAustraliaPostCustomerInfo,
     &BarcodeRecognizer::SetAustraliaPostCustomerInfo, 0, 7},
    {"reservedFlag", &BarcodeRecognizer::GetReservedFlag, &BarcodeRecognizer::SetReservedFlag, 1,
     1},
    {"scanStep", &BarcodeRecognizer::GetScanStep, &BarcodeRecognizer::SetScanStep, 5, 7},
};

TEST(RecognizerOptionsTest, NewRecognizerReportsTheDefaults) {
    BarcodeRecognizer recognizer;
    for (const OptionCase& c : kOptions) {
        // No option has -99 as its default, so a getter that returned StatusOk without writing its
        // output would fail the next check.
        int32_t value = -99;
        EXPECT_EQ((recognizer.*c.get)(&value), StatusOk) << c.name;
        EXPECT_EQ(value, c.defaultValue) << c.name;
    }
    // Starts non-zero so that the zero region must have come from GetRegion.
    IntRect region{1, 2, 3, 4};
    EXPECT_EQ(recognizer.GetRegion(&region), StatusOk);
    EXPECT_TRUE(IntRectIsZero(region));
    EXPECT_EQ(recognizer.GetRecognizedCount(), 0);
}

TEST(RecognizerOptionsTest, SettersStoreAndFlagsBecomeZeroOrOne) {
    BarcodeRecognizer recognizer;
    for (const OptionCase& c : kOptions) {
        EXPECT_EQ((recognizer.*c.set)(7), StatusOk) << c.name;
        int32_t value = -99;
        EXPECT_EQ((recognizer.*c.get)(&value), StatusOk) << c.name;
        EXPECT_EQ(value, c.stored) << c.name;
    }
    // The reserved flag already defaults to 1, so reading 1 after setting 7 does not show that the
    // setter stored anything. Setting 0 does.
    EXPECT_EQ(recognizer.SetReservedFlag(0), StatusOk);
    int32_t flag = -1;
    recognizer.GetReservedFlag(&flag);
    EXPECT_EQ(flag, 0);
}

TEST(RecognizerOptionsTest, GettersRejectNullPointers) {
    BarcodeRecognizer recognizer;
    for (const OptionCase& c : kOptions) {
        EXPECT_EQ((recognizer.*c.get)(nullptr), ErrorInvalidArgument) << c.name;
    }
    EXPECT_EQ(recognizer.GetRegion(nullptr), ErrorInvalidArgument);
}

TEST(RecognizerOptionsTest, RegionIsStoredUnchecked) {
    BarcodeRecognizer recognizer;
    // The negative left and the very large right must come back as given: SetRegion neither clips
    // nor rejects, so code that uses the region cannot assume it lies within an image.
    EXPECT_EQ(recognizer.SetRegion(IntRect{-5, 3, 100000, 7}), StatusOk);
    IntRect region{};
    recognizer.GetRegion(&region);
    EXPECT_EQ(region.left, -5);
    EXPECT_EQ(region.top, 3);
    EXPECT_EQ(region.right, 100000);
    EXPECT_EQ(region.bottom, 7);
}

TEST(RecognizerOptionsTest, ScanStepOutsideOneToTenIsRejected) {
    struct Case {
        int32_t value;
        int32_t status;
        // The step read back afterwards. A rejected value must leave the default of 5 in place,
        // not be clamped to 1 or 10.
        int32_t after;
    };
    const Case cases[] = {{1, StatusOk, 1},
                          {10, StatusOk, 10},
                          {0, ErrorValueOutOfRange, 5},
                          {11, ErrorValueOutOfRange, 5},
                          {-3, ErrorValueOutOfRange, 5}};
    for (const Case& c : cases) {
        // A new recognizer for each case keeps an accepted step from an earlier case, such as 10,
        // from showing up after a rejected one.
        BarcodeRecognizer recognizer;
        EXPECT_EQ(recognizer.SetScanStep(c.value), c.status) << c.value;
        int32_t step = 0;
        recognizer.GetScanStep(&step);
        EXPECT_EQ(step, c.after) << c.value;
    }
}

TEST(RecognizerOptionsTest, GetResultOnAnEmptyListIsNull) {
    BarcodeRecognizer recognizer;
    // With no results, index 0 is already past the end. Both it and a negative index give null, so
    // callers have to check the pointer before using it.
    EXPECT_EQ(recognizer.GetResult(0), nullptr);
    EXPECT_EQ(recognizer.GetResult(-1), nullptr);
}

TEST(RecognizerOptionsTest, OptionDefaults) {
    RecognizerOptions options;
    // The same three defaults appear in kOptions as seen through the recognizer, so a change to
    // one has to be made in both places.
    EXPECT_EQ(options.maxResults, 100);
    EXPECT_EQ(options.scanStep, 5);
    EXPECT_EQ(options.reservedFlag, 1);
    DecodeOutputOptions output;
    // The fields are moved away from 0 first; otherwise the checks would pass even if Reset did
    // nothing.
    output.appendCheckCharacters = 1;
    output.keepCodabarStartStop = 1;
    output.australiaPostCustomerInfo = 3;
    output.Reset();
    EXPECT_EQ(output.appendCheckCharacters, 0);
    EXPECT_EQ(output.keepCodabarStartStop, 0);
    EXPECT_EQ(output.australiaPostCustomerInfo, 0);
}

}  // namespace
