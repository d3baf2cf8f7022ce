// Result data to modified UTF-8: what NewStringUTF receives must always be valid.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jni/ResultText.h"

namespace {

std::string Convert(const std::vector<unsigned char>& bytes)
{
    return ModifiedUtf8FromData(bytes.data(), static_cast<int>(bytes.size()));
}

std::string Bytes(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        s += static_cast<char>(v);
    return s;
}

// Modified UTF-8 as the JVM accepts it: no 0 byte, 1- to 3-byte forms only, no overlong
// forms except that none are produced here at all.
bool IsModifiedUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == 0)
            return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
        if ((b & 0xE0) == 0xC0 && b >= 0xC2 && cont(i + 1)) {
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            if (b == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0)
                return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

struct TextCase {
    const char* what;
    std::vector<unsigned char> data;
    std::string expected;
};

TEST(ResultText, ConvertsEachKindOfByteSequence)
{
    const TextCase cases[] = {
        {"ASCII", {'A', 'B', 'C'}, "ABC"},
        {"two bytes without a 0 byte", {0x41, 0x42}, "AB"},
        {"stops at the first 0 byte", {'A', 0, 'B'}, "A"},
        {"leading 0 byte gives empty text", {0, 'A'}, ""},
        {"trailing 0 byte of 1D data", {'1', '2', 0}, "12"},
        {"Latin-1 byte", {0xE9}, Bytes({0xC3, 0xA9})},
        {"Latin-1 0x80", {0x80}, Bytes({0xC2, 0x80})},
        {"Latin-1 0xFF", {0xFF}, Bytes({0xC3, 0xBF})},
        {"valid 2-byte UTF-8 kept", {0xC3, 0xA9}, Bytes({0xC3, 0xA9})},
        {"valid 3-byte UTF-8 kept", {0xE2, 0x82, 0xAC}, Bytes({0xE2, 0x82, 0xAC})},
        {"4-byte UTF-8 as a surrogate pair", {0xF0, 0x9F, 0x98, 0x80},
         Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        {"U+10FFFF as a surrogate pair", {0xF4, 0x8F, 0xBF, 0xBF}, Bytes({0xED, 0xAF, 0xBF, 0xED, 0xBF, 0xBF})},
        {"overlong 0 byte read as Latin-1", {0xC0, 0x80}, Bytes({0xC3, 0x80, 0xC2, 0x80})},
        {"overlong 3-byte form read as Latin-1", {0xE0, 0x80, 0xAF}, Bytes({0xC3, 0xA0, 0xC2, 0x80, 0xC2, 0xAF})},
        {"encoded surrogate read as Latin-1", {0xED, 0xA0, 0x80}, Bytes({0xC3, 0xAD, 0xC2, 0xA0, 0xC2, 0x80})},
        {"above U+10FFFF read as Latin-1", {0xF4, 0x90, 0x80, 0x80},
         Bytes({0xC3, 0xB4, 0xC2, 0x90, 0xC2, 0x80, 0xC2, 0x80})},
        {"sequence cut by the end", {'A', 0xE2, 0x82}, Bytes({'A', 0xC3, 0xA2, 0xC2, 0x82})},
        {"sequence cut by a 0 byte", {0xC3, 0, 0xA9}, Bytes({0xC3, 0x83})},
        {"lone continuation byte", {0xA9, 'x'}, Bytes({0xC2, 0xA9, 'x'})},
        {"lead byte followed by ASCII", {0xC3, 'A'}, Bytes({0xC3, 0x83, 'A'})},
    };
    for (const TextCase& c : cases) {
        const std::string got = Convert(c.data);
        EXPECT_EQ(c.expected, got) << c.what;
        EXPECT_TRUE(IsModifiedUtf8(got)) << c.what;
    }
}

TEST(ResultText, NoDataGivesEmptyText)
{
    const unsigned char one = 'A';
    EXPECT_EQ("", ModifiedUtf8FromData(nullptr, 5));
    EXPECT_EQ("", ModifiedUtf8FromData(&one, 0));
    EXPECT_EQ("", ModifiedUtf8FromData(&one, -1));
}

TEST(ResultText, ReadsNoFurtherThanTheLength)
{
    // No 0 byte inside the length: the conversion must stop at the length.
    std::vector<unsigned char> exact = {'X', 'Y', 0xE2};
    EXPECT_EQ(Bytes({'X', 'Y', 0xC3, 0xA2}), ModifiedUtf8FromData(exact.data(), 3));
    EXPECT_EQ("XY", ModifiedUtf8FromData(exact.data(), 2));
}

TEST(ResultText, RandomBytesAlwaysGiveValidModifiedUtf8)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> data(random() % 40);
        for (unsigned char& b : data)
            b = static_cast<unsigned char>(random() % 5 == 0 ? 0x80 + random() % 0x80 : random() % 256);
        EXPECT_TRUE(IsModifiedUtf8(Convert(data))) << "round " << round;
    }
}

} // namespace
