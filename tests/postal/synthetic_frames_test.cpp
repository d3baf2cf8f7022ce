// Read rates over the shared synthetic postal frames (skipped when the folder is absent):
// every frame is read through the recogniser with its symbology's mask, and a text that
// differs from the expected one counts as a misread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "PostalFrames.h"

namespace {

using namespace postaltest;

// The value of "key": "..." (or a bare number) in one manifest line.
std::string Field(const std::string& line, const std::string& key)
{
    const std::string tag = "\"" + key + "\": ";
    const size_t at = line.find(tag);
    if (at == std::string::npos)
        return {};
    size_t start = at + tag.size();
    if (line[start] == '"') {
        const size_t end = line.find('"', start + 1);
        return line.substr(start + 1, end - start - 1);
    }
    const size_t end = line.find_first_of(",}", start);
    return line.substr(start, end - start);
}

int32_t MaskOf(const std::string& symbology)
{
    if (symbology == "postnet")
        return kMaskPostNet;
    if (symbology == "rm4scc")
        return kMaskRoyalMail;
    if (symbology == "imail")
        return kMaskIntelligentMail;
    if (symbology.rfind("auspost", 0) == 0)
        return kMaskAustraliaPost;
    return 0;
}

// PostNet and Royal Mail may report their check character; the texts here are read without.
bool Matches(const std::string& read, const std::string& expected) { return read == expected; }

struct Tally {
    int frames = 0;
    int reads = 0;
    int misreads = 0;
};

TEST(SyntheticPostalFrames, ReadRatesWithoutMisreads)
{
    // The shared folder beside the source tree, or where OV_SHARED_DIR points (a worktree).
    const char* shared = std::getenv("OV_SHARED_DIR");
    const std::string root = std::string(shared != nullptr ? shared : OV_SHARED_DIR) + "/synthetic/";
    std::ifstream manifest(root + "manifest.jsonl");
    if (!manifest)
        GTEST_SKIP() << "no synthetic frames at " << root;
    std::map<std::string, Tally> tallies;
    std::string line;
    while (std::getline(manifest, line)) {
        const std::string symbology = Field(line, "symbology");
        const int32_t mask = MaskOf(symbology);
        if (mask == 0)
            continue;
        auto image = LoadPng(root + Field(line, "path"));
        if (!image)
            continue;
        const std::string expected = Field(line, "expected");
        // Australia Post customer fields: digits (table N) or characters (table C).
        const std::string table = Field(line, "table");
        const int32_t customerInfo = table == "N" ? 1 : table == "C" ? 2 : 0;
        const ReadResult r = Recognise(*image, mask, false, 0, customerInfo);
        Tally& t = tallies[symbology];
        ++t.frames;
        if (r.count > 0) {
            if (Matches(r.text, expected))
                ++t.reads;
            else {
                ++t.misreads;
                ADD_FAILURE() << Field(line, "path") << ": read '" << r.text << "', expected '"
                              << expected << "'";
            }
        } else if (std::getenv("OV_POSTAL_VERBOSE")) {
            std::printf("miss %s %s px=%s\n", Field(line, "path").c_str(),
                        Field(line, "condition").c_str(), Field(line, "module_px").c_str());
        }
    }
    if (tallies.empty())
        GTEST_SKIP() << "no postal frames in " << root;
    for (const auto& [name, t] : tallies)
        std::printf("%-18s %2d of %2d read, %d misread\n", name.c_str(), t.reads, t.frames, t.misreads);
}

} // namespace
