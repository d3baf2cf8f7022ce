// The Aztec reader over the shared sample folders (aztec-*) and the synthetic zint renders
// (aztec-compact, aztec-full, aztec-rune). Reports read rates per folder; a text that differs
// from the expected one is a misread and fails, and so does a read count below the folder's
// floor. Skipped when the folders are absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AztecTestSupport.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"

namespace {

using testsupport::SampleRate;

// Runes are reported as their value with leading zeros; the expected texts may lack them.
// The reader delivers the symbol's bytes (ISO 8859-1 unless an ECI says otherwise); the
// expected texts are UTF-8.
std::string Latin1ToUtf8(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

bool SameText(const std::string& got, const std::string& expected, bool rune)
{
    if (got == expected || Latin1ToUtf8(got) == expected)
        return true;
    if (rune && !got.empty() && !expected.empty() && got.find_first_not_of("0123456789") == std::string::npos &&
        expected.find_first_not_of("0123456789") == std::string::npos)
        return std::stoi(got) == std::stoi(expected);
    return false;
}

constexpr int32_t kAztec = 0x20000000;
constexpr int32_t kEverySymbology = 0x7fffffff;

void Score(const std::string& path, const std::string& expected, bool rune, SampleRate& rate,
           int32_t symbologies = kAztec)
{
    testsupport::GreyFrame frame;
    if (!testsupport::LoadGreyImage(path, &frame))
        return;
    const auto reads = aztectest::RecognizeReads(frame, 1, symbologies);
    if (std::getenv("AZTEC_SAMPLE_LOG"))
        std::printf("%s %s\n", reads.empty() ? "MISS" : "READ", path.c_str());
    rate.Count(!reads.empty(), !reads.empty() && SameText(reads[0].data, expected, rune),
               reads.empty() ? path : path + " -> " + reads[0].data);
}

// Reads each folder must keep (the counts measured when they were last raised).
int Floor(const std::string& folder)
{
    static const std::map<std::string, int> floors = {
        {"aztec-1", 25}, {"aztec-compact", 27}, {"aztec-full", 27}, {"aztec-rune", 29}};
    const auto it = floors.find(folder);
    return it == floors.end() ? 0 : it->second;
}

TEST(AztecSamples, SampleFolders)
{
    const std::vector<std::string> folders = testsupport::SampleFolders("aztec-");
    if (folders.empty())
        GTEST_SKIP() << "no aztec-* sample folders under " << testsupport::SamplesDir();
    size_t misreads = 0;
    for (const std::string& folder : folders) {
        SampleRate rate;
        for (const auto& sample :
             testsupport::FolderSamples(folder, {".png", ".jpg"}, testsupport::ExpectedFrom::TextOnly))
            Score(sample.path, sample.expected, false, rate);
        const std::string name = std::filesystem::path(folder).filename().string();
        rate.Print(name);
        misreads += rate.misreads.size();
        EXPECT_GE(rate.reads, Floor(name)) << name;
    }
    EXPECT_EQ(misreads, 0u);
}

TEST(AztecSamples, SyntheticFolders)
{
    const auto manifest = testsupport::ReadManifest();
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << testsupport::SyntheticDir();
    // With every symbology asked for, other readers' located but unread candidates (the
    // DataMatrix reader's above all) lie on many bull's-eyes; they must not cost a single
    // Aztec read.
    std::map<std::string, SampleRate> rates, everyReader;
    for (const auto& entry : *manifest) {
        if (entry.symbology.rfind("aztec", 0) != 0)
            continue;
        const std::string path = testsupport::SyntheticDir() + "/" + entry.path;
        const bool rune = entry.symbology == "aztec-rune";
        Score(path, entry.expected, rune, rates[entry.symbology]);
        Score(path, entry.expected, rune, everyReader[entry.symbology], kEverySymbology);
    }
    if (rates.empty())
        GTEST_SKIP() << "no aztec entries in the synthetic manifest under " << testsupport::SyntheticDir();
    size_t misreads = 0;
    for (const auto& [name, rate] : rates) {
        rate.Print(name);
        misreads += rate.misreads.size() + everyReader[name].misreads.size();
        EXPECT_GE(rate.reads, Floor(name)) << name;
        EXPECT_EQ(everyReader[name].reads, rate.reads) << name << " with every symbology";
    }
    EXPECT_EQ(misreads, 0u);
}

} // namespace
