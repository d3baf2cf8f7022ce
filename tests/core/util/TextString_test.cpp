// TextString: null texts, positions and their errors, comparison, search, cutting, Format.
#include "core/util/TextString.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Pins the string class's behaviour at its edges, each test on its own local strings, so the tests
// can run in any order. A null character pointer counts as the empty text throughout. Bad
// positions are handled in different ways: Insert and Mid throw, Left and Truncate clamp a count
// that is too large, and the searches return -1.
TEST(TextStringTest, ConstructionAndNullTexts)
{
    // The typed variable makes overload resolution see a const char*, in a class that also takes
    // char and TextString arguments.
    const char* none = nullptr;
    TextString fromNull(none);
    EXPECT_EQ(fromNull.Length(), 0);
    EXPECT_EQ(fromNull.IsEmpty(), 1);
    EXPECT_TRUE(fromNull == TextString());
    EXPECT_STREQ(fromNull.CStr(), "");

    TextString s("ABC");
    s = none;
    EXPECT_EQ(s.IsEmpty(), 1);
    EXPECT_EQ(s.Compare(none), 0);
    EXPECT_EQ(s == none, 1);
    s.Append(none);
    s += none;
    EXPECT_EQ(s.Insert(0, none), 0);
    EXPECT_EQ(TextString("AB").Find(none, 1), 1); // the empty text occurs everywhere
    // With a null pointer the stated length of 5 is ignored, so no bytes are read through it.
    EXPECT_EQ(TextString(none, 5).Length(), 0);
    s.Assign(none, 3);
    EXPECT_EQ(s.Length(), 0);

    // The explicit length carries the bytes past the NUL; measured as a C string, this literal
    // would have length 2.
    EXPECT_EQ(TextString("AB\0CD", 5).Length(), 5);
    EXPECT_EQ(TextString('x') == "x", 1);
    s = 'q';
    EXPECT_EQ(s == "q", 1);
}

TEST(TextStringTest, InsertPositions)
{
    TextString s("ABC");
    EXPECT_EQ(s.Insert(3, "de"), 5); // at the length: appends
    EXPECT_EQ(s == "ABCde", 1);
    EXPECT_EQ(s.Insert(0, '>'), 6);
    EXPECT_EQ(s.Insert(1, TextString("..")), 8);
    EXPECT_EQ(s == ">..ABCde", 1);
    // The text is 8 long here, so 8 would still append and 9 is the first position out of range.
    for (int pos : {9, -1, 1000}) {
        EXPECT_THROW(s.Insert(pos, "x"), std::out_of_range) << pos;
        EXPECT_THROW(s.Insert(pos, 'x'), std::out_of_range) << pos;
        EXPECT_THROW(s.Insert(pos, TextString("x")), std::out_of_range) << pos;
    }
    EXPECT_EQ(s == ">..ABCde", 1); // unchanged by the failed inserts
}

TEST(TextStringTest, MidLeftTruncate)
{
    const TextString abc("ABC");
    // A start equal to the length is valid and gives the empty text; only a start beyond it, such
    // as 4, throws.
    EXPECT_EQ(abc.Mid(3).IsEmpty(), 1);
    EXPECT_EQ(abc.Mid(1) == "BC", 1);
    EXPECT_EQ(abc.Mid(1, 1) == "B", 1);
    EXPECT_EQ(abc.Mid(1, 100) == "BC", 1);
    EXPECT_EQ(abc.Mid(3, 2).IsEmpty(), 1);
    EXPECT_THROW(abc.Mid(4), std::out_of_range);
    EXPECT_THROW(abc.Mid(4, 1), std::out_of_range);
    EXPECT_THROW(abc.Mid(-1, 1), std::out_of_range);
    EXPECT_EQ(abc.Left(100) == "ABC", 1);
    EXPECT_EQ(abc.Left(2) == "AB", 1);
    EXPECT_EQ(abc.Left(-1).IsEmpty(), 1);

    TextString t("ABC");
    t.Truncate(5);
    EXPECT_EQ(t == "ABC", 1);
    t.Truncate(1);
    EXPECT_EQ(t == "A", 1);
    t.Truncate(0);
    EXPECT_EQ(t.IsEmpty(), 1);

    TextString left;
    // Four bytes would be "AB", the NUL and 'C', but the copy stops at the NUL and keeps two.
    left.AssignLeft(TextString("AB\0CD", 5), 4); // cut at the NUL
    EXPECT_EQ(left == "AB", 1);
    left.AssignLeft(TextString("XYZ"), 10);
    EXPECT_EQ(left == "XYZ", 1);
}

TEST(TextStringTest, CompareAndEquality)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"AB", "ABC", -1}, {"ABC", "ABC", 0}, {"ABD", "ABC", 1}, {"", "A", -1},
                 {"B", "AAAA", 1}};
    for (const auto& c : cases) {
        const int r = TextString(c.a).Compare(TextString(c.b));
        // Only the sign of Compare is checked, so its magnitude may vary; "B" against "AAAA" shows
        // that the first differing byte outranks length.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int rc = TextString(c.a).Compare(c.b);
        EXPECT_EQ((rc > 0) - (rc < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(TextString(c.a) == TextString(c.b), c.sign == 0 ? 1 : 0);
        EXPECT_EQ(TextString(c.a) != c.b, c.sign == 0 ? 0 : 1);
    }
    // Equality counts embedded bytes, not just the text up to a NUL.
    EXPECT_EQ(TextString("A\0B", 3) == TextString("A\0C", 3), 0);
}

TEST(TextStringTest, Find)
{
    const TextString s("ABCABC");
    // Starting at 2 skips the "BC" at 1 and finds the one at 4. A start of -3 is not clamped to 0,
    // or the "A" there would be found.
    const struct {
        const char* text;
        int start, pos;
    } cases[] = {{"BC", 0, 1}, {"BC", 2, 4}, {"XY", 0, -1}, {"C", 6, -1}, {"A", 100, -1},
                 {"A", -3, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(s.Find(c.text, c.start), c.pos) << c.text << " from " << c.start;
        EXPECT_EQ(s.Find(TextString(c.text), c.start), c.pos) << c.text << " from " << c.start;
    }
    EXPECT_EQ(s.Find('C', 3), 5);
    EXPECT_EQ(s.Find('Z', 0), -1);
    EXPECT_EQ(s.Find('A', 7), -1);
    EXPECT_EQ(s.FindLast('A'), 3);
    EXPECT_EQ(s.FindLast('Z'), -1);
}

TEST(TextStringTest, CopiesAreIndependent)
{
    TextString a("HELLO");
    TextString b(a);
    // Changing the copy must leave the source alone, which would fail if both wrote to one shared
    // buffer.
    b.SetCharAt(0, 'J');
    EXPECT_EQ(a == "HELLO", 1);
    EXPECT_EQ(b == "JELLO", 1);
    // This form is copy construction too, not assignment, since c is being declared.
    TextString c = a;
    c.Reverse();
    EXPECT_EQ(c == "OLLEH", 1);
    EXPECT_EQ(a == "HELLO", 1);
    EXPECT_EQ(a.CharAt(1), 'E');
    EXPECT_EQ(a[4], 'O');
}

TEST(TextStringTest, AppendAndClear)
{
    TextString s;
    s += "AB";
    s += TextString("C");
    s += 'D';
    s.Append("E");
    s.Append(TextString("F"));
    s.Append('G');
    EXPECT_EQ(s == "ABCDEFG", 1);
    s.Clear();
    EXPECT_EQ(s.IsEmpty(), 1);
}

TEST(TextStringTest, FormatIsBounded)
{
    // For integer conversions the precision sets the minimum digit count and overrides the 0 flag,
    // so "%03.3d" pads 7 to "007" by its precision, while "%02d" pads by the flag.
    const struct {
        const char* format;
        unsigned long long value;
        const char* text;
    } cases[] = {{"%03.3d", 7, "007"},        {"%02d", 5, "05"},      {"%011.11llu", 42, "00000000042"},
                 {"%05.5llu", 123, "00123"}, {"%03.3X", 0xab, "0AB"}};
    for (const auto& c : cases) {
        TextString s;
        // A variadic argument must have the type its conversion reads: "ll" takes the 64-bit
        // value, the others an int. One shared call would be undefined behaviour for some rows.
        if (std::string(c.format).find("ll") != std::string::npos)
            s.Format(c.format, c.value);
        else
            s.Format(c.format, int(c.value));
        EXPECT_EQ(s == c.text, 1) << c.format << " gave " << s.CStr();
    }
    TextString two;
    two.Format("%s%s", "AB", "CD");
    EXPECT_EQ(two == "ABCD", 1);

    // A text longer than the buffer is cut, never written past it.
    const std::string longText(5000, 'z');
    TextString big;
    big.Format("%s", longText.c_str());
    // The 2047 characters kept and a terminating NUL make 2048 bytes.
    EXPECT_EQ(big.Length(), 2047);
    TextString none("x");
    // A null format empties the string rather than leaving the old "x".
    none.Format(nullptr);
    EXPECT_EQ(none.IsEmpty(), 1);
}

} // namespace
