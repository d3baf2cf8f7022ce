// Read rates over the shared synthetic postal frames (skipped when the folder is absent):
// every frame is read through the recogniser with its symbology's mask, and a text that
// differs from the expected one counts as a misread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "PostalFrames.h"
#include "support/SampleSets.h"

namespace {

using namespace postaltest;
using testsupport::JsonField;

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

TEST(SyntheticPostalFrames, ReadRatesWithoutMisreads)
{
    const std::string root = testsupport::SyntheticDir() + "/";
    const auto manifest = testsupport::ReadManifest();
    if (!manifest)
        GTEST_SKIP() << "no synthetic frames at " << root;
    std::map<std::string, testsupport::SampleRate> tallies;
    for (const auto& entry : *manifest) {
        const int32_t mask = MaskOf(entry.symbology);
        if (mask == 0)
            continue;
        auto image = LoadPng(root + entry.path);
        if (!image)
            continue;
        // Australia Post customer fields: digits (table N) or characters (table C).
        const std::string table = JsonField(entry.line, "table");
        const int32_t customerInfo = table == "N" ? 1 : table == "C" ? 2 : 0;
        const ReadResult r = Recognise(*image, mask, false, 0, customerInfo);
        testsupport::SampleRate& t = tallies[entry.symbology];
        const bool same = r.count > 0 && Matches(r.text, entry.expected);
        t.Count(r.count > 0, same, entry.path);
        if (r.count > 0 && !same) {
            ADD_FAILURE() << entry.path << ": read '" << r.text << "', expected '" << entry.expected << "'";
        } else if (r.count == 0 && std::getenv("OV_POSTAL_VERBOSE")) {
            std::printf("miss %s %s px=%s\n", entry.path.c_str(), entry.condition.c_str(),
                        JsonField(entry.line, "module_px").c_str());
        }
    }
    if (tallies.empty())
        GTEST_SKIP() << "no postal frames in " << root;
    for (const auto& [name, t] : tallies)
        t.Print(name);
}

} // namespace
