// The DataMatrix reader over the shared image folders: real photos and renders
// (samples/datamatrix-*) and the synthetic libzint renders (synthetic/datamatrix*). Prints
// the read rate per folder. A text that differs from the expected one is a misread and
// fails, and so does a folder whose read count falls below its floor. Skipped when the
// folders are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "DataMatrixZint.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"

namespace {

using testsupport::SampleRate;

// Reads each folder gives today; a change that reads fewer has lost reads.
int Floor(const std::string& folder)
{
    static const std::pair<const char*, int> kFloors[] = {
        {"datamatrix-1", 24},
        {"datamatrix-2", 7},
        {"datamatrix", 20},
        {"datamatrix-rect", 23},
    };
    for (const auto& [name, floor] : kFloors)
        if (folder == name)
            return floor;
    return 0;
}

void Check(const std::string& folder, const SampleRate& rate)
{
    rate.Print(folder);
    EXPECT_TRUE(rate.misreads.empty()) << folder;
    EXPECT_GE(rate.reads, Floor(folder)) << folder << ": fewer reads than the floor";
}

void Score(const std::string& path, const std::string& expected, SampleRate* rate)
{
    testsupport::GreyFrame grey;
    if (!testsupport::LoadGreyImage(path, &grey))
        return;
    dmtest::Frame frame;
    frame.width = grey.width;
    frame.height = grey.height;
    frame.pixels.resize(size_t(grey.width) * grey.height);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            frame.pixels[size_t(y) * grey.width + x] = grey.At(x, y);
    const auto text = dmtest::ReadFrame(frame);
    rate->Count(text.has_value(), text && *text == expected, path);
}

TEST(DataMatrixSamples, SampleFolders)
{
    const std::vector<std::string> folders = testsupport::SampleFolders("datamatrix");
    if (folders.empty())
        GTEST_SKIP() << "no datamatrix sample folders under " << testsupport::SamplesDir();
    for (const std::string& folder : folders) {
        SampleRate rate;
        for (const auto& sample : testsupport::FolderSamples(folder, {".png", ".jpg"}))
            Score(sample.path, sample.expected, &rate);
        Check(std::filesystem::path(folder).filename().string(), rate);
    }
}

TEST(DataMatrixSamples, SyntheticFolders)
{
    const auto manifest = testsupport::ReadManifest();
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << testsupport::SyntheticDir();
    // One rate per DataMatrix set, in the manifest's order.
    std::vector<std::pair<std::string, SampleRate>> rates;
    for (const auto& entry : *manifest) {
        if (entry.symbology.rfind("datamatrix", 0) != 0)
            continue;
        auto it = std::find_if(rates.begin(), rates.end(),
                               [&](const auto& r) { return r.first == entry.symbology; });
        if (it == rates.end()) {
            rates.emplace_back(entry.symbology, SampleRate{});
            it = rates.end() - 1;
        }
        Score(testsupport::SyntheticDir() + "/" + entry.path, entry.expected, &it->second);
    }
    if (rates.empty())
        GTEST_SKIP() << "no DataMatrix entries in the synthetic manifest under " << testsupport::SyntheticDir();
    for (const auto& [name, rate] : rates)
        Check(name, rate);
}

} // namespace
