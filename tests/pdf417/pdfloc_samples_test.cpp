// The PDF417 reader over the shared sample folders (pdf417-*) and the synthetic zint renders
// (pdf417): prints the read rate per folder; a text that differs from the expected one is a
// misread and fails, and so does a read count below the folder's floor. Skipped when the folders
// are absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pdfloc_fixtures.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"

namespace {

using testsupport::GreyFrame;
using testsupport::SampleRate;

// Reads each folder has reached; a change that reads fewer has lost something.
struct Floor {
    const char* folder;
    int reads;
};
constexpr Floor kFloors[] = {
    {"pdf417-1", 11},
    {"pdf417-2", 14},
    {"synthetic pdf417", 41},
};

void ExpectFloor(const std::string& folder, const SampleRate& rate)
{
    for (const Floor& floor : kFloors) {
        const std::string name = floor.folder;
        if (folder.size() >= name.size() && folder.compare(folder.size() - name.size(), name.size(), name) == 0) {
            EXPECT_GE(rate.reads, floor.reads) << folder;
            return;
        }
    }
    ADD_FAILURE() << "no read floor for " << folder;
}

bool Score(const std::string& name, const GreyFrame& frame, const std::string& expected, SampleRate& rate)
{
    const auto texts = pdfloc_test::RecognizePdf417(frame);
    return rate.Count(!texts.empty(), !texts.empty() && texts[0] == expected, name);
}

TEST(Pdf417Samples, SampleFolders)
{
    const std::vector<std::string> folders = testsupport::SampleFolders("pdf417");
    if (folders.empty())
        GTEST_SKIP() << "no pdf417 sample folders under " << testsupport::SamplesDir();
    for (const std::string& folder : folders) {
        SampleRate rate;
        for (const auto& sample : testsupport::FolderSamples(folder, {".png", ".jpg", ".jpeg"})) {
            GreyFrame frame;
            if (testsupport::LoadGreyImage(sample.path, &frame))
                Score(sample.path, frame, sample.expected, rate);
        }
        rate.Print(folder);
        EXPECT_TRUE(rate.misreads.empty()) << folder;
        ExpectFloor(folder, rate);
    }
}

TEST(Pdf417Samples, SyntheticFolder)
{
    const auto manifest = testsupport::ReadManifest();
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << testsupport::SyntheticDir();
    SampleRate total;
    for (const auto& entry : *manifest) {
        if (entry.symbology != "pdf417")
            continue;
        GreyFrame frame;
        if (!testsupport::LoadGreyImage(testsupport::SyntheticDir() + "/" + entry.path, &frame))
            continue;
        const bool read = Score(entry.path, frame, entry.expected, total);
        std::printf("  %s %s: %s\n", entry.path.c_str(), entry.condition.c_str(), read ? "read" : "-");
    }
    if (total.images == 0)
        GTEST_SKIP() << "no pdf417 images in the synthetic manifest under " << testsupport::SyntheticDir();
    total.Print("synthetic pdf417");
    EXPECT_TRUE(total.misreads.empty());
    ExpectFloor("synthetic pdf417", total);
}

}  // namespace
