// Reserve and confidence of the decode-confidence rule.
#include "core/ecc/DecodeConfidence.h"

#include <gtest/gtest.h>

namespace {

TEST(DecodeConfidence, ReserveAndConfidenceFromCounts)
{
    const struct {
        int checkSymbols;
        int erasures;
        int corrected;
        int reserve;     // from ComputeReserve
        int confidence;  // from GetConfidence
    } table[] = {
        {10, 0, 0, 100, 100},
        {10, 0, 2, 60, 88},
        {10, 2, 3, 60, 88},     // 2 erasures cost 2, 1 error costs 2
        {10, 10, 10, 0, 50},    // all capacity spent on erasures
        {10, 0, 5, 0, 50},
        {10, 0, 6, -20, 50},    // beyond capacity: negative reserve
        {0, 0, 0, -1, 50},      // no check symbols
        {-4, 0, 0, -1, 50},
        {10, 0, 11, -1, 50},    // corrected above check symbols
        {10, 3, 2, -1, 50},     // erasures above corrected
        {10, -1, 0, -1, 50},
        {26, 0, 1, 92, 97},
        {2147483647, 0, 2147483647, -100, 50},  // no overflow in the arithmetic
    };
    for (const auto& c : table) {
        SCOPED_TRACE(::testing::Message() << "check " << c.checkSymbols << " erasures " << c.erasures
                                          << " corrected " << c.corrected);
        DecodeConfidence conf(c.corrected, c.erasures, c.checkSymbols);
        EXPECT_EQ(conf.ComputeReserve(), c.reserve);
        EXPECT_EQ(conf.GetConfidence(), c.confidence);
    }
}

TEST(DecodeConfidence, BreakpointsOfThePiecewiseRule)
{
    // With 100 check symbols each erasure costs exactly one percent, so 100 - p erasures
    // leave a reserve of p.
    const struct {
        int reserve;
        int confidence;
    } table[] = {{100, 100}, {62, 90}, {61, 89}, {50, 80}, {49, 79}, {37, 70},
                 {36, 69},   {25, 60}, {24, 59}, {0, 50}};
    for (const auto& row : table) {
        DecodeConfidence conf(100 - row.reserve, 100 - row.reserve, 100);
        EXPECT_EQ(conf.GetConfidence(), row.confidence) << "reserve " << row.reserve;
    }
}

TEST(DecodeConfidence, ConfidenceRisesWithReserveAndStaysInRange)
{
    int previous = 0;
    for (int p = 0; p <= 100; ++p) {
        DecodeConfidence conf(100 - p, 100 - p, 100);
        ASSERT_EQ(conf.ComputeReserve(), p);
        const int value = conf.GetConfidence();
        EXPECT_GE(value, 50);
        EXPECT_LE(value, 100);
        EXPECT_GE(value, previous) << "reserve " << p;
        previous = value;
    }
}

TEST(DecodeConfidence, NegativeReserveIsStoredAsZero)
{
    DecodeConfidence conf(6, 0, 10);
    EXPECT_EQ(conf.GetConfidence(), 50);
    // The stored reserve is reset; a fresh computation gives the negative value again.
    EXPECT_EQ(conf.ComputeReserve(), -20);
}

TEST(DecodeConfidence, SettersAndDefaultConstruction)
{
    DecodeConfidence conf;
    EXPECT_EQ(conf.GetCheckSymbols(), 0);
    EXPECT_EQ(conf.GetErasures(), 0);
    EXPECT_EQ(conf.GetCorrected(), 0);
    EXPECT_EQ(conf.GetConfidence(), 50);
    conf.SetCheckSymbols(10);
    conf.SetErasures(2);
    conf.SetCorrected(3);
    EXPECT_EQ(conf.GetCheckSymbols(), 10);
    EXPECT_EQ(conf.GetErasures(), 2);
    EXPECT_EQ(conf.GetCorrected(), 3);
    EXPECT_EQ(conf.GetConfidence(), 88);
}

} // namespace
