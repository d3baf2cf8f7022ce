// The DataMatrix reader over the shared image folders: real photos and renders
// (samples/datamatrix-*) and the synthetic libzint renders (synthetic/datamatrix*). Prints
// the read rate per folder; a text that differs from the expected one is a misread and
// fails. Skipped when the folders are absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DataMatrixZint.h"
#include "support/ImageFile.h"

namespace {

std::string SharedDir()
{
    const char* overridden = std::getenv("OV_SHARED_DIR");
    return overridden && *overridden ? overridden : OV_SHARED_DIR;
}

struct Rate {
    int images = 0;
    int reads = 0;
    std::vector<std::string> misreads;
};

void Score(const std::string& path, const std::string& expected, Rate* rate)
{
    testsupport::GreyFrame grey;
    if (!testsupport::LoadGreyImage(path, &grey))
        return;
    ++rate->images;
    dmtest::Frame frame;
    frame.width = grey.width;
    frame.height = grey.height;
    frame.pixels.resize(size_t(grey.width) * grey.height);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            frame.pixels[size_t(y) * grey.width + x] = grey.At(x, y);
    const auto text = dmtest::ReadFrame(frame);
    if (!text)
        return;
    if (*text == expected)
        ++rate->reads;
    else
        rate->misreads.push_back(path);
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

void Report(const std::string& name, const Rate& rate)
{
    std::printf("%-28s %3d / %3d read, %zu misread\n", name.c_str(), rate.reads, rate.images,
                rate.misreads.size());
    for (const std::string& m : rate.misreads)
        std::printf("  misread: %s\n", m.c_str());
}

TEST(DataMatrixSamples, SampleFolders)
{
    const std::string root = SharedDir() + "/samples";
    std::vector<std::string> folders;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory() && entry.path().filename().string().rfind("datamatrix", 0) == 0)
            folders.push_back(entry.path().string());
    if (folders.empty())
        GTEST_SKIP() << "no sample folders under " << root;
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        Rate rate;
        for (const std::string& image : testsupport::ListFiles(folder, {".png", ".jpg"})) {
            const std::string stem = image.substr(0, image.find_last_of('.'));
            std::string expected;
            if (std::filesystem::exists(stem + ".txt"))
                expected = Trimmed(testsupport::ReadFileBytes(stem + ".txt"));
            else if (std::filesystem::exists(stem + ".bin"))
                expected = testsupport::ReadFileBytes(stem + ".bin");
            else
                continue;
            Score(image, expected, &rate);
        }
        Report(std::filesystem::path(folder).filename().string(), rate);
        EXPECT_TRUE(rate.misreads.empty());
    }
}

// The value of a string field of one manifest line (escapes \" \\ \/ \n \t and \u00XX).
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
            case 'r': c = '\r'; break;
            case 'u': c = static_cast<char>(std::stoi(line.substr(i, 4), nullptr, 16)); i += 4; break;
            default: c = e; break;
            }
        }
        out->push_back(c);
    }
    return true;
}

TEST(DataMatrixSamples, SyntheticFolders)
{
    const std::string root = SharedDir() + "/synthetic";
    std::ifstream manifest(root + "/manifest.jsonl");
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << root;
    std::vector<std::pair<std::string, Rate>> rates;
    std::string line;
    while (std::getline(manifest, line)) {
        std::string symbology, path, expected;
        if (!JsonString(line, "symbology", &symbology) || symbology.rfind("datamatrix", 0) != 0)
            continue;
        if (!JsonString(line, "path", &path) || !JsonString(line, "expected", &expected))
            continue;
        auto it = std::find_if(rates.begin(), rates.end(),
                               [&](const auto& r) { return r.first == symbology; });
        if (it == rates.end()) {
            rates.emplace_back(symbology, Rate{});
            it = rates.end() - 1;
        }
        Score(root + "/" + path, expected, &it->second);
    }
    if (rates.empty())
        GTEST_SKIP() << "no DataMatrix entries in the synthetic manifest";
    for (const auto& [name, rate] : rates) {
        Report(name, rate);
        EXPECT_TRUE(rate.misreads.empty());
    }
}

} // namespace
