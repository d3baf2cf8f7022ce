// The PDF417 reader over the shared sample folders (pdf417-*) and the synthetic zint renders
// (pdf417): prints the read rate per folder; a text that differs from the expected one is a
// misread and fails. Skipped when the folders are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdfloc_fixtures.h"
#include "support/ImageFile.h"

namespace {

using testsupport::GreyFrame;

std::string SharedDir()
{
    const char* overridden = std::getenv("OV_SHARED_DIR");
    return overridden && *overridden ? overridden : OV_SHARED_DIR;
}

struct Rate {
    int images = 0;
    int reads = 0;
    std::vector<std::string> misreads;

    void Score(const std::string& name, const GreyFrame& frame, const std::string& expected)
    {
        ++images;
        const auto texts = pdfloc_test::RecognizePdf417(frame);
        if (texts.empty())
            return;
        if (texts[0] == expected)
            ++reads;
        else
            misreads.push_back(name);
    }
    void Report(const std::string& what) const
    {
        std::printf("%s: %d of %d read, %zu misread\n", what.c_str(), reads, images,
                    misreads.size());
        for (const std::string& name : misreads)
            std::printf("  misread: %s\n", name.c_str());
    }
};

std::string StripTrailingNewline(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// The value of a string field of one JSON line (escapes \" \\ \/ \n \t and \u00XX only).
bool JsonString(const std::string& line, const std::string& key, std::string* out)
{
    const std::string tag = "\"" + key + "\": \"";
    size_t i = line.find(tag);
    if (i == std::string::npos)
        return false;
    i += tag.size();
    out->clear();
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
            const char e = line[i++];
            switch (e) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'u': c = static_cast<char>(std::stoi(line.substr(i, 4), nullptr, 16)); i += 4; break;
            default: c = e; break;
            }
        }
        out->push_back(c);
    }
    return true;
}

TEST(Pdf417Samples, SampleFolders)
{
    const std::string root = SharedDir() + "/samples";
    std::vector<std::string> folders;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory() && entry.path().filename().string().rfind("pdf417", 0) == 0)
            folders.push_back(entry.path().string());
    if (folders.empty())
        GTEST_SKIP() << "no pdf417 sample folders under " << root;
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        Rate rate;
        for (const std::string& image : testsupport::ListFiles(folder, {".png", ".jpg", ".jpeg"})) {
            const std::string stem = image.substr(0, image.find_last_of('.'));
            std::string expected;
            if (std::filesystem::exists(stem + ".txt"))
                expected = StripTrailingNewline(testsupport::ReadFileBytes(stem + ".txt"));
            else if (std::filesystem::exists(stem + ".bin"))
                expected = testsupport::ReadFileBytes(stem + ".bin");
            else
                continue;
            GreyFrame frame;
            if (testsupport::LoadGreyImage(image, &frame))
                rate.Score(image, frame, expected);
        }
        rate.Report(folder);
        EXPECT_TRUE(rate.misreads.empty()) << folder;
    }
}

TEST(Pdf417Samples, SyntheticFolder)
{
    const std::string root = SharedDir() + "/synthetic";
    std::ifstream manifest(root + "/manifest.jsonl");
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << root;
    Rate total;
    std::string line;
    while (std::getline(manifest, line)) {
        std::string symbology, path, expected, condition;
        if (!JsonString(line, "symbology", &symbology) || symbology != "pdf417")
            continue;
        if (!JsonString(line, "path", &path) || !JsonString(line, "expected", &expected))
            continue;
        JsonString(line, "condition", &condition);
        GreyFrame frame;
        if (!testsupport::LoadGreyImage(root + "/" + path, &frame))
            continue;
        const int before = total.reads;
        total.Score(path, frame, expected);
        std::printf("  %s %s: %s\n", path.c_str(), condition.c_str(),
                    total.reads > before ? "read" : "-");
    }
    if (total.images == 0)
        GTEST_SKIP() << "no pdf417 images in the synthetic manifest";
    total.Report("synthetic pdf417");
    EXPECT_TRUE(total.misreads.empty());
}

}  // namespace
