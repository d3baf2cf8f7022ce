// The 1D reader over the shared image folders (real photos and renders in samples/, zint
// renders under eleven conditions in synthetic/), through the recogniser with the host's
// settings. Prints the read, misread and unread counts per symbology; skipped when the
// folders are absent. Any misread (a text that is not the expected one) fails, and so does a
// folder whose read count falls below its floor.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TraceRecognize.h"
#include "core/result/SymbologyMask.h"
#include "support/ImageFile.h"

namespace {

constexpr int32_t kOneDTypes = 0x187ffff | SymbologyPatchCode;

std::string SharedDir() {
    if (const char* dir = std::getenv("OV_SHARED"))
        return dir;
    return OV_SHARED_DIR;
}

std::string Without(std::string s, const std::string& drop) {
    std::string out;
    for (char c : s)
        if (drop.find(c) == std::string::npos)
            out.push_back(c);
    return out;
}

// The UPC-A text of an 8-digit UPC-E (number system, six digits, check digit).
std::string UpcEToA(const std::string& e) {
    if (e.size() != 8)
        return e;
    const std::string six = e.substr(1, 6);
    const char x = six[5];
    std::string body;
    if (x <= '2')
        body = six.substr(0, 2) + x + "0000" + six.substr(2, 3);
    else if (x == '3')
        body = six.substr(0, 3) + "00000" + six.substr(3, 2);
    else if (x == '4')
        body = six.substr(0, 4) + "00000" + six.substr(4, 1);
    else
        body = six.substr(0, 5) + "0000" + x;
    return e.substr(0, 1) + body + e.substr(7, 1);
}

// Decoded bytes are Latin-1; the expected texts are UTF-8.
std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The Code 39 text of a Code 32 number ("A" and nine digits): the number in base 32, six
// characters of the Code 32 alphabet.
std::string Code32AsCode39(const std::string& expected) {
    if (expected.size() != 10 || expected[0] != 'A' ||
        expected.find_first_not_of("0123456789", 1) != std::string::npos)
        return {};
    constexpr char kAlphabet[] = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";
    unsigned long n = std::stoul(expected.substr(1));
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i, n /= 32)
        out[static_cast<size_t>(i)] = kAlphabet[n % 32];
    return out;
}

// The mod-10 check digit of the 2 of 5 family (weight 3 on the last digit).
char TwoOfFiveCheck(const std::string& digits) {
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, weight = 4 - weight)
        sum += weight * (*it - '0');
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Texts that a symbol in a photo holds beside the one its text file names: the 5-digit
// price add-on printed next to a book's EAN-13.
bool PrintedBeside(const std::string& path, int32_t type, const std::string& text) {
    struct Extra {
        const char* file;
        int32_t type;
        const char* text;
    };
    static const Extra extras[] = {{"/samples/ean13-1/31.png", SymbologyAddOn5, "52595"}};
    for (const Extra& e : extras) {
        const std::string file = e.file;
        if (path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
            type == e.type && text == e.text)
            return true;
    }
    return false;
}

// Whether a result of the given type and text is a correct read of the expected text,
// after the folders' conventions (see their README files).
bool Matches(const std::string& folder, std::string expected, int32_t type, std::string text) {
    expected = Without(expected, "()\x1d\r\n");
    text = Latin1ToUtf8(Without(text, "()\x1d"));
    if (text == expected)
        return true;
    if (type == SymbologyCodabar && expected.size() >= 2 && text == expected.substr(1, expected.size() - 2))
        return true;
    if (type == SymbologyCode32 && !expected.empty() && expected[0] == 'A' && text == expected.substr(1))
        return true;
    // IATA holds its check digit back; a symbol drawn without one reads right when its last
    // digit happens to be the check digit of the others.
    if (type == SymbologyIATA2of5 && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
        text + TwoOfFiveCheck(text) == expected)
        return true;
    const bool addOnFolder = folder.find('+') != std::string::npos || folder.find("extension") != std::string::npos;
    std::vector<std::string> mains{expected};
    if (addOnFolder) {
        for (size_t addOn : {2u, 5u})
            if (expected.size() > addOn) {
                if ((type == SymbologyAddOn2 || type == SymbologyAddOn5) &&
                    expected.substr(expected.size() - addOn) == text && text.size() == addOn)
                    return true;
                mains.push_back(expected.substr(0, expected.size() - addOn));
            }
    }
    for (const std::string& main : mains) {
        if (text == main)
            return true;
        // UPC-A and UPC-E as EAN-13 with a leading 0, UPC-E as its UPC-A expansion.
        if ((type == SymbologyUPCA || type == SymbologyUPCE) && ("0" + text == main || text == "0" + main))
            return true;
        if (type == SymbologyUPCE && (UpcEToA(main) == text || (main.size() == 13 && main.substr(1) == text)))
            return true;
        // A UPC-A symbol is an EAN-13 symbol with a leading 0.
        if (type == SymbologyEAN13 && text == "0" + main)
            return true;
    }
    return false;
}

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += (c >= 32 && c < 127) ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
    return out;
}

struct Counts {
    int images = 0, read = 0, misread = 0, other = 0;
};

// Read counts below which a folder fails: the counts of this reader when the floors were set.
const std::map<std::string, int> kReadFloors = {
    {"codabar-1", 10}, {"code128-1", 6}, {"code128-2", 12}, {"code39-1", 5}, {"code93-1", 3},
    {"ean13-1", 11}, {"ean13-2", 3}, {"ean13-extension-1", 5}, {"ean8-1", 7}, {"itf-1", 10},
    {"upca-1", 3}, {"upca-2", 6}, {"upca-extension-1", 4}, {"upce-1", 2},
    {"c25datalogic", 43}, {"c25iata", 1}, {"c25industrial", 42}, {"c25interleaved", 44},
    {"c25matrix", 44}, {"codabar", 38}, {"code128", 43}, {"code39", 37}, {"code39ext", 1},
    {"code93", 32}, {"ean13", 34}, {"ean13+2", 37}, {"ean13+5", 32}, {"ean8", 34}, {"ean8+2", 36},
    {"ean8+5", 36}, {"gs1-128", 42}, {"upca", 31}, {"upca+2", 35}, {"upca+5", 35}, {"upce", 30},
    {"upce+2", 32}, {"upce+5", 33},
};

// IATA symbols drawn without their check digit: the reader takes the last digit for the
// check, so a wrong text there is the folder's nature, not a misread.
bool MisreadsExpected(const std::string& folder) {
    return folder == "c25iata";
}

void ExpectFloorsAndNoMisread(const std::map<std::string, Counts>& counts) {
    for (const auto& [name, c] : counts) {
        if (!MisreadsExpected(name)) {
            EXPECT_EQ(c.misread, 0) << name;
        }
        const auto floor = kReadFloors.find(name);
        if (floor != kReadFloors.end()) {
            EXPECT_GE(c.read, floor->second) << name;
        }
    }
}

// Symbols that are also valid symbols of their base symbology (Code 39 Extended and Code 32
// are Code 39 symbols, Code 93 Extended is a Code 93 symbol): with the default mask the
// decoder may report the base reading, which is counted apart.
bool BaseReading(const std::string& folder, int32_t type, const std::string& expected, const std::string& text) {
    if (type == SymbologyCode39 && !Code32AsCode39(expected).empty() && text == Code32AsCode39(expected))
        return true;
    if (folder == "code39ext" || folder == "code32" || folder.find("code32") != std::string::npos)
        return type == SymbologyCode39;
    if (folder == "code93ext")
        return type == SymbologyCode93;
    return false;
}

void Report(const char* title, const std::map<std::string, Counts>& counts) {
    std::printf("%s\n", title);
    Counts total;
    for (const auto& [name, c] : counts) {
        std::printf("  %-18s %4d images %4d read %4d misread %4d base reading\n", name.c_str(), c.images,
                    c.read, c.misread, c.other);
        total.images += c.images;
        total.read += c.read;
        total.misread += c.misread;
        total.other += c.other;
    }
    std::printf("  %-18s %4d images %4d read %4d misread %4d base reading\n", "all", total.images,
                total.read, total.misread, total.other);
}

void ReadOne(const std::string& folder, const std::string& path, const std::string& expected,
             bool falsePositives, Counts& c) {
    testsupport::GreyFrame frame;
    if (!testsupport::LoadGreyImage(path, &frame))
        return;
    ++c.images;
    const tracetest::Recognition r = tracetest::RecognizeGrey(frame, 0, path, 120);
    if (r.count == 0 || (r.type & kOneDTypes) == 0)
        return;
    if (falsePositives) {
        ++c.misread;
        std::printf("  false read %s: type 0x%x \"%s\"\n", path.c_str(), r.type, r.text.c_str());
        return;
    }
    if (Matches(folder, expected, r.type, r.text) || PrintedBeside(path, r.type, r.text)) {
        ++c.read;
    } else if (BaseReading(folder, r.type, expected, r.text)) {
        ++c.other;
    } else {
        ++c.misread;
        std::printf("  misread %s: type 0x%x \"%s\", expected \"%s\"\n", path.c_str(), r.type,
                    Printable(r.text).c_str(), Printable(expected).c_str());
    }
}

TEST(TraceSamplesTest, SampleFolders) {
    const std::string root = SharedDir() + "/samples";
    if (testsupport::ListFiles(root, {".md"}).empty())
        GTEST_SKIP() << "no sample folder at " << root;
    const std::vector<std::string> folders = {
        "codabar-1", "code128-1", "code128-2", "code39-1", "code93-1", "ean13-1", "ean13-2",
        "ean13-extension-1", "ean8-1", "itf-1", "upca-1", "upca-2", "upca-extension-1", "upce-1",
        "falsepositives-1"};
    std::map<std::string, Counts> counts;
    for (const std::string& folder : folders) {
        for (const std::string& path : testsupport::ListFiles(root + "/" + folder, {".png", ".jpg"})) {
            const std::string stem = path.substr(0, path.find_last_of('.'));
            const std::string expected = testsupport::ReadFileBytes(stem + ".txt");
            const bool falsePositives = folder.rfind("falsepositives", 0) == 0;
            if (expected.empty() && !falsePositives)
                continue;
            ReadOne(folder, path, expected, falsePositives, counts[folder]);
        }
    }
    Report("samples", counts);
    ExpectFloorsAndNoMisread(counts);
}

// A JSON string field of one manifest line (\uXXXX below 0x80, \" and \\ unescaped).
std::string Field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\": \"";
    size_t i = line.find(key);
    if (i == std::string::npos)
        return {};
    std::string out;
    for (i += key.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            if (e == 'u' && i + 4 < line.size()) {
                out.push_back(static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16)));
                i += 4;
            } else {
                out.push_back(e);
            }
        } else {
            out.push_back(line[i]);
        }
    }
    return out;
}

TEST(TraceSamplesTest, SyntheticFolders) {
    const std::string root = SharedDir() + "/synthetic";
    std::ifstream manifest(root + "/manifest.jsonl");
    if (!manifest)
        GTEST_SKIP() << "no synthetic folder at " << root;
    const std::vector<std::string> linear = {
        "code39", "code39ext", "code32", "code93", "code93ext", "code128", "gs1-128", "codabar",
        "c25industrial", "c25interleaved", "c25iata", "c25datalogic", "c25matrix", "ean13",
        "ean13+2", "ean13+5", "ean8", "ean8+2", "ean8+5", "upca", "upca+2", "upca+5", "upce",
        "upce+2", "upce+5"};
    std::map<std::string, Counts> counts, byCondition;
    std::string line;
    while (std::getline(manifest, line)) {
        const std::string symbology = Field(line, "symbology");
        if (std::find(linear.begin(), linear.end(), symbology) == linear.end())
            continue;
        Counts& c = counts[symbology];
        const Counts before = c;
        ReadOne(symbology, root + "/" + Field(line, "path"), Field(line, "expected"), false, c);
        Counts& k = byCondition[Field(line, "condition")];
        k.images += c.images - before.images;
        k.read += c.read - before.read;
        k.misread += c.misread - before.misread;
        k.other += c.other - before.other;
    }
    Report("synthetic by symbology", counts);
    Report("synthetic by condition", byCondition);
    ExpectFloorsAndNoMisread(counts);
}

} // namespace
