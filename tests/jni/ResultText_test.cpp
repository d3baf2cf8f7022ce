// Which character set each run of a result's data is read in. The conversion itself is the
// platform's and is tested from Java (ResultObjectTest, EndToEndTest).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jni/ResultText.h"

namespace {

// Comparable copy of a TextRun. The charset is a std::string so that == compares the characters;
// comparing C strings would compare addresses. end is exclusive: three bytes give [0,3).
struct PlannedRun {
    int begin;
    int end;
    std::string charset;
    bool guessed;
    bool operator==(const PlannedRun& o) const {
        return begin == o.begin && end == o.end && charset == o.charset && guessed == o.guessed;
    }
};

// gtest finds this operator through the namespace of PlannedRun and uses it to print a failed
// comparison in readable form.
std::ostream& operator<<(std::ostream& os, const PlannedRun& r)
{
    return os << "[" << r.begin << "," << r.end << ") " << r.charset << (r.guessed ? " guessed" : "");
}

// Runs PlanTextRuns over the whole vector and copies the result into comparable runs. The length
// comes from the vector, so 0 bytes inside the data are handed over too and it is the planner that
// has to stop at them.
std::vector<PlannedRun> Plan(const std::vector<unsigned char>& data, const std::vector<ModeTransition>& transitions,
                      bool qr, bool guess = true)
{
    std::vector<PlannedRun> out;
    for (const TextRun& r :
         PlanTextRuns(data.data(), static_cast<int>(data.size()), transitions, qr, guess))
        out.push_back({r.begin, r.end, r.charset, r.guessed});
    return out;
}

// Mode numbers as they stand in the second field of a ModeTransition. The third field, the ECI
// number, is given only in kEci records.
constexpr int kByte = 2, kKanji = 3, kEci = 4, kAlnum = 1;

// Transitions are written as byte position, mode and, for kEci, the ECI number. A record applies
// from its position onward.
struct PlanCase {
    const char* what;
    std::vector<unsigned char> data;
    std::vector<ModeTransition> transitions;
    bool qr;
    std::vector<PlannedRun> expected;
};

TEST(ResultText, UndeclaredDataHasOneReading)
{
    // Without a declaration one charset is chosen for the entire text: UTF-8 if all of it is well
    // formed, else Shift JIS if the symbol is QR and the bytes give enough evidence, else Latin-1.
    // In C3 A9 'x' E9 the first two bytes are valid UTF-8, but the lone E9 turns all four into
    // Latin-1. Well-formed Shift JIS alone is not enough: three half-width katakana in a row are
    // accepted, two are not. The 0-byte case ends after C3, so that byte is judged alone.
    const PlanCase cases[] = {
        {"ASCII", {'A', 'B', 'C'}, {}, false, {{0, 3, "UTF-8", false}}},
        {"well-formed UTF-8", {'x', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {}, false, {{0, 6, "UTF-8", false}}},
        {"UTF-8 then a Latin-1 byte: all Latin-1", {0xC3, 0xA9, 'x', 0xE9}, {}, false,
         {{0, 4, "ISO-8859-1", false}}},
        {"UTF-8 in one byte segment, Latin-1 in the next: all Latin-1", {0xC3, 0xA9, 'x', 0xE9},
         {{0, kByte}, {2, kAlnum}, {3, kByte}}, true, {{0, 4, "ISO-8859-1", false}}},
        {"overlong form is not UTF-8", {0xC0, 0x80}, {}, false, {{0, 2, "ISO-8859-1", false}}},
        {"encoded surrogate is not UTF-8", {0xED, 0xA0, 0x80}, {}, false, {{0, 3, "ISO-8859-1", false}}},
        {"sequence cut by the end", {'A', 0xE2, 0x82}, {}, false, {{0, 3, "ISO-8859-1", false}}},
        {"sequence cut by a 0 byte", {0xC3, 0, 0xA9}, {}, false, {{0, 1, "ISO-8859-1", false}}},
        // Shift JIS without an ECI, as Japanese encoders write it: "[内側" and "ｲﾝｸ".
        {"QR Shift JIS double bytes", {'[', 0x93, 0xE0, 0x91, 0xA4}, {{0, kByte}}, true,
         {{0, 5, "Shift_JIS", true}}},
        {"QR half-width katakana", {0xB2, 0xDD, 0xB8, 'Q', 'R'}, {{0, kByte}}, true, {{0, 5, "Shift_JIS", true}}},
        {"Shift JIS bytes outside QR are Latin-1", {'[', 0x93, 0xE0, 0x91, 0xA4}, {}, false,
         {{0, 5, "ISO-8859-1", false}}},
        // "Détails" and "ÀÉ" in ISO 8859-1 are also well-formed Shift JIS.
        {"QR Latin-1 word with a level-2 kanji pair", {'D', 0xE9, 't', 'a', 'i', 'l', 's'}, {{0, kByte}}, true,
         {{0, 7, "ISO-8859-1", false}}},
        {"QR two high letters are no katakana run", {0xC0, 0xC9, ' ', 'x'}, {{0, kByte}}, true,
         {{0, 4, "ISO-8859-1", false}}},
        {"QR lead byte without its second byte", {0x93, 0xE0, 0x91}, {{0, kByte}}, true,
         {{0, 3, "ISO-8859-1", false}}},
        {"QR lead byte outside JIS X 0208", {0x87, 0x40, 0x93, 0xE0}, {{0, kByte}}, true,
         {{0, 4, "ISO-8859-1", false}}},
    };
    for (const PlanCase& c : cases)
        EXPECT_EQ(c.expected, Plan(c.data, c.transitions, c.qr)) << c.what;
}

TEST(ResultText, ShiftJisIsNotGuessedWhenTurnedOff)
{
    // These bytes are guessed as Shift_JIS in the table above. With guessing off they fall through
    // to Latin-1, because 0x93 cannot begin a UTF-8 sequence.
    EXPECT_EQ((std::vector<PlannedRun>{{0, 5, "ISO-8859-1", false}}),
              Plan({'[', 0x93, 0xE0, 0x91, 0xA4}, {{0, kByte}}, true, false));
}

TEST(ResultText, WhatTheSymbolDeclaresWins)
{
    // Declared charsets are never marked as guessed, even Shift_JIS. A Kanji segment overrides the
    // current ECI only for its own bytes: after kEci 26 and kKanji at 0, the kByte record at 2
    // returns to UTF-8. Undeclared stretches are still judged by their content. UTF-16BE looks for
    // the end in whole code units, so 00 41 is kept and 00 00 at offset 2 stops the text. In the
    // last case the order of the records does not matter, position 100 has no effect, and the
    // kByte record at 1 does not split the run.
    const PlanCase cases[] = {
        // 今度 in Kanji mode, then "AB" in byte mode.
        {"Kanji segment then ASCII", {0x8D, 0xA1, 0x93, 0x78, 'A', 'B'}, {{0, kKanji}, {4, kByte}}, true,
         {{0, 4, "Shift_JIS", false}, {4, 6, "UTF-8", false}}},
        {"Kanji segment next to Latin-1 bytes", {0xE9, 0x8D, 0xA1}, {{0, kByte}, {1, kKanji}}, true,
         {{0, 1, "ISO-8859-1", false}, {1, 3, "Shift_JIS", false}}},
        {"ECI 7 from a non-QR reader", {0xB6, 0xB6}, {{0, kEci, 7}}, false, {{0, 2, "ISO-8859-5", false}}},
        {"ECI 7 after undeclared ASCII", {'A', 0xB6}, {{1, kEci, 7}}, false,
         {{0, 1, "UTF-8", false}, {1, 2, "ISO-8859-5", false}}},
        {"ECI 26 then ECI 20", {0xC3, 0xA9, 0x93, 0xE0}, {{0, kEci, 26}, {0, kByte}, {2, kEci, 20}, {2, kByte}},
         true, {{0, 2, "UTF-8", false}, {2, 4, "Shift_JIS", false}}},
        {"Kanji inside ECI 26, then bytes in ECI 26 again", {0x8D, 0xA1, 0xC3, 0xA9},
         {{0, kEci, 26}, {0, kKanji}, {2, kByte}}, true,
         {{0, 2, "Shift_JIS", false}, {2, 4, "UTF-8", false}}},
        {"ECI 3 data is Latin-1 even when it looks like UTF-8", {0xC3, 0xA9}, {{0, kEci, 3}}, false,
         {{0, 2, "ISO-8859-1", false}}},
        {"unassigned ECI 14 reads as Latin-1", {0xC3, 0xA9}, {{0, kEci, 14}}, false,
         {{0, 2, "ISO-8859-1", false}}},
        {"unknown ECI 811799 reads as Latin-1", {'A', 0xE9}, {{0, kEci, 811799}}, true,
         {{0, 2, "ISO-8859-1", false}}},
        {"UTF-16BE keeps its 0 bytes", {0x00, 'A', 0x04, 0x16}, {{0, kEci, 25}}, false,
         {{0, 4, "UTF-16BE", false}}},
        {"UTF-16BE ends at a 0 code unit", {0x00, 'A', 0x00, 0x00, 0x00, 'B'}, {{0, kEci, 25}}, false,
         {{0, 2, "UTF-16BE", false}}},
        {"the text ends at the first 0 byte, later runs dropped", {'A', 0, 0xB6}, {{2, kEci, 7}}, false,
         {{0, 1, "UTF-8", false}}},
        {"positions out of order and out of range", {'A', 'B', 0xB6, 'C'},
         {{3, kEci, 7}, {1, kByte}, {100, kEci, 26}}, false,
         {{0, 3, "ISO-8859-1", false}, {3, 4, "ISO-8859-5", false}}},
    };
    for (const PlanCase& c : cases)
        EXPECT_EQ(c.expected, Plan(c.data, c.transitions, c.qr)) << c.what;
}

TEST(ResultText, EciAssignments)
{
    // The gaps at 14, 19 and 31 and the negative number must give a null pointer; PlanTextRuns
    // reads such ECIs as Latin-1, as the table above shows for 14.
    const struct {
        int eci;
        const char* charset;  // nullptr: none
    } cases[] = {
        {0, "IBM437"},       {1, "ISO-8859-1"},  {2, "IBM437"},     {3, "ISO-8859-1"},  {4, "ISO-8859-2"},
        {13, "ISO-8859-11"}, {14, nullptr},      {15, "ISO-8859-13"}, {18, "ISO-8859-16"}, {19, nullptr},
        {20, "Shift_JIS"},   {21, "windows-1250"}, {24, "windows-1256"}, {25, "UTF-16BE"}, {26, "UTF-8"},
        {27, "US-ASCII"},    {28, "Big5"},       {29, "GB18030"},   {30, "EUC-KR"},     {31, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases) {
        // Only the returned name is checked, not what ends up in alternate.
        const char* alternate = "unset";
        const char* got = CharsetOfEci(c.eci, &alternate);
        // Null pointers are mapped to a marker text first, since building a std::string from a
        // null pointer is undefined.
        EXPECT_EQ(c.charset ? std::string(c.charset) : "(none)", got ? std::string(got) : "(none)") << c.eci;
    }
}

TEST(ResultText, NoDataGivesNoRuns)
{
    const unsigned char one = 'A';
    // A null pointer must be refused even with a positive length, and a negative length must count
    // as no data.
    EXPECT_TRUE(PlanTextRuns(nullptr, 5, {}, false).empty());
    EXPECT_TRUE(PlanTextRuns(&one, 0, {}, false).empty());
    EXPECT_TRUE(PlanTextRuns(&one, -1, {}, false).empty());
    // The text ends at the first 0 byte, here at offset 0, so nothing is left to form a run.
    const unsigned char leadingZero[] = {0, 'A'};
    EXPECT_TRUE(PlanTextRuns(leadingZero, 2, {}, false).empty());
}

TEST(ResultText, ReadsNoFurtherThanTheLength)
{
    // The third byte is an unfinished UTF-8 lead byte. If it were read despite the length of 2,
    // the charset would turn into Latin-1.
    const unsigned char bytes[] = {'X', 'Y', 0xE2};
    const std::vector<TextRun> runs = PlanTextRuns(bytes, 2, {}, false);
    // Stops the test here if there is no run, because the next lines index runs[0].
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(2, runs[0].end);
    EXPECT_STREQ("UTF-8", runs[0].charset);
}

// Whatever the bytes and records: the runs tile the text from 0 to its end without gaps,
// each has a charset, and no two neighbours share one.
TEST(ResultText, RandomDataAndRecordsGiveTilingRuns)
{
    // The fixed seed makes each execution produce the same rounds, so the round number in a
    // failure message is enough to find the case again.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> data(random() % 40);
        for (unsigned char& b : data)
            b = static_cast<unsigned char>(random() % 7 == 0 ? 0 : random() % 256);
        // Up to four records, including none at all, and in no particular order of position.
        std::vector<ModeTransition> transitions(random() % 5);
        // Positions run from -5 to 44 while the data has at most 39 bytes, so some lie before the
        // start or past the end. Modes 0 to 7 go beyond the four named above, and ECIs 0 to 31
        // include unassigned ones. The cast precedes the subtraction because the unsigned value
        // would wrap below 0.
        for (ModeTransition& t : transitions)
            t = {static_cast<int32_t>(random() % 50) - 5, static_cast<int32_t>(random() % 8),
                 static_cast<int32_t>(random() % 32)};
        const std::vector<TextRun> runs =
            PlanTextRuns(data.data(), static_cast<int>(data.size()), transitions, random() % 2 == 0);
        // End of the previous run, where the next one must begin; starting at 0 also requires the
        // first run to cover the first byte.
        int at = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(at, runs[i].begin) << "round " << round;
            EXPECT_LT(runs[i].begin, runs[i].end) << "round " << round;
            ASSERT_NE(nullptr, runs[i].charset) << "round " << round;
            if (i > 0) {
                // Adjacent runs with the same charset must have been merged. The names are
                // compared by content, not by address.
                EXPECT_STRNE(runs[i - 1].charset, runs[i].charset) << "round " << round;
            }
            at = runs[i].end;
        }
        // Not an equality: a 0 byte may end the text before the end of the data.
        EXPECT_LE(at, static_cast<int>(data.size())) << "round " << round;
    }
}

} // namespace
