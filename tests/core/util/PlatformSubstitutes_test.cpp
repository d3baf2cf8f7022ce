// Platform substitutes: they report nothing, and IntegerToText honours its buffer size.
#include "core/util/PlatformSubstitutes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks what a caller gets back from the substitute timer, object, bitmap and memory-block calls,
// and how a number-to-text conversion behaves as its buffer shrinks. The counters start at 99, so
// a zero afterwards proves that the call wrote it.
TEST(PlatformSubstitutesTest, ReportNothing)
{
    int64_t counter = 99;
    EXPECT_EQ(ReadTimerFrequency(&counter), &counter);
    EXPECT_EQ(counter, 0);
    counter = 99;
    EXPECT_EQ(ReadTimerCount(&counter), &counter);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(ReadTimerFrequency(nullptr), nullptr);
    EXPECT_EQ(QueryObjectKind(nullptr), 7);
    EXPECT_EQ(QueryBitmapHeader(nullptr, 24, nullptr), 0);
    EXPECT_EQ(QueryBitmapBits(nullptr, 100, nullptr), 0);
    EXPECT_EQ(AllocateGlobalBlock(66, 100), nullptr);
    int block = 0;
    EXPECT_EQ(LockGlobalBlock(&block), &block);
    UnlockGlobalBlock(&block);
    EXPECT_EQ(CreateBitmapHandle(8, 8, 1, 1, &block), nullptr);
}

TEST(PlatformSubstitutesTest, IntegerToText)
{
    // The size counts the terminating NUL: 123456 with size 4 keeps the three leading digits, and
    // size 1 leaves room for the NUL alone.
    const struct {
        int value, size;
        const char* text;
    } cases[] = {{-42, 11, "-42"}, {0, 11, "0"}, {123456789, 11, "123456789"},
                 {-2147483647 - 1, 12, "-2147483648"}, {123456, 4, "123"}, {5, 1, ""}};
    for (const auto& c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        const int32_t length = IntegerToText(c.value, buffer, c.size, 10);
        EXPECT_STREQ(buffer, c.text) << c.value;
        EXPECT_EQ(length, int32_t(std::strlen(c.text)));
        // The largest size is 12, so this index stays inside the 16 filled bytes.
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer for " << c.value;
    }
    EXPECT_EQ(IntegerToText(5, nullptr, 11, 10), 0);
    char one[1] = {'x'};
    // With size 0 not even the NUL may be written.
    EXPECT_EQ(IntegerToText(5, one, 0, 10), 0);
    EXPECT_EQ(one[0], 'x');
}

} // namespace
