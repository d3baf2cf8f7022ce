// Read rates of the DataBar reader over the shared sample photos and synthetic renders
// (skipped when the folders are absent). A wrong text is a misread and fails the test, and
// so does a folder that reads fewer images than its floor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/image/ImageFactory.h"
#include "engine/BarcodeRecognizer.h"
#include "core/result/SymbologyMask.h"
#include "support/ImageFile.h"

namespace {

// GS1 text as digits, data and GS separators: no parentheses, brackets or line ends; a
// leading "01" of a 16-digit GTIN element is dropped so both spellings compare equal.
std::string Normalise(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '(' && c != ')' && c != '[' && c != ']' && c != '\n' && c != '\r') out += c;
    }
    if (out.size() == 16 && out.compare(0, 2, "01") == 0) out.erase(0, 2);
    return out;
}

std::vector<std::string> ReadFrame(const testsupport::GreyFrame& frame) {
    std::vector<std::string> texts;
    std::unique_ptr<ImageBitonal> image(ImageFactory::CreateBitonalFromPixels(
        frame.height, frame.width, frame.stride, 8, frame.pixels.data(), 2, nullptr));
    if (!image) return texts;
    BarcodeRecognizer recognizer;
    recognizer.SetMaxResults(1);
    recognizer.SetScanStep(10);
    recognizer.SetSymbologies(SymbologyDataBar);
    int32_t count = 0;
    if (recognizer.Recognize(image.get(), 0, &count) != 0) return texts;
    for (int i = 0; i < recognizer.GetRecognizedCount(); ++i) {
        const BarcodeResult* r = recognizer.GetResult(i);
        if (r != nullptr && r->IsRecognized()) {
            texts.emplace_back(reinterpret_cast<const char*>(r->GetData()), r->GetDataLength());
        }
    }
    return texts;
}

// The shared folder; OV_SHARED_DIR in the environment overrides the build's default.
std::string SharedDir() {
    const char* overridden = std::getenv("OV_SHARED_DIR");
    return overridden && *overridden ? overridden : OV_SHARED_DIR;
}

struct Tally {
    int images = 0;
    int read = 0;
    int misread = 0;
};

// Reads fewer than these per folder fail the test: the counts reached when the reader's
// last change landed.
struct Floor {
    const char* folder;
    int reads;
};
constexpr Floor kSampleFloors[] = {{"rss14-1", 11}, {"databarltd-1", 2}, {"rssexpanded-1", 37}};
constexpr Floor kSyntheticFloors[] = {{"databar", 43}, {"databar-ltd", 43}, {"databar-exp", 41}};

void Score(const std::string& path, const std::string& expected, Tally* t) {
    testsupport::GreyFrame frame;
    if (!testsupport::LoadGreyImage(path, &frame)) return;
    ++t->images;
    const std::vector<std::string> texts = ReadFrame(frame);
    if (texts.empty()) return;
    if (Normalise(texts[0]) == Normalise(expected)) {
        ++t->read;
    } else {
        ++t->misread;
        ADD_FAILURE() << "misread " << path << ": read \"" << texts[0] << "\", expected \"" << expected << "\"";
    }
}

TEST(DbscanSamples, SampleFolders) {
    const std::string root = SharedDir() + "/samples";
    bool any = false;
    for (const Floor& floor : kSampleFloors) {
        const std::string dir = root + "/" + floor.folder;
        const std::vector<std::string> files = testsupport::ListFiles(dir, {".png", ".jpg"});
        if (files.empty()) continue;
        any = true;
        Tally t;
        for (const std::string& f : files) {
            const std::string stem = f.substr(0, f.find_last_of('.'));
            const std::string expected = testsupport::ReadFileBytes(stem + ".txt");
            if (expected.empty()) continue;
            Score(f, expected, &t);
        }
        std::printf("%s: %d of %d read, %d misread\n", floor.folder, t.read, t.images, t.misread);
        EXPECT_GE(t.read, floor.reads) << floor.folder;
    }
    if (!any) GTEST_SKIP() << "no sample folders under " << root;
}

// The value of "key": "..." in one manifest line; empty when absent.
std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\": \"";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return std::string();
    std::string out;
    for (size_t i = at + tag.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            if (line[i] == 'u' && i + 4 < line.size()) {
                out += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

TEST(DbscanSamples, SyntheticFolders) {
    const std::string root = SharedDir() + "/synthetic";
    std::ifstream manifest(root + "/manifest.jsonl");
    if (!manifest) GTEST_SKIP() << "no synthetic manifest under " << root;
    Tally tallies[3];
    std::string line;
    while (std::getline(manifest, line)) {
        const std::string symbology = Field(line, "symbology");
        for (int k = 0; k < 3; ++k) {
            if (symbology == kSyntheticFloors[k].folder)
                Score(root + "/" + Field(line, "path"), Field(line, "expected"), &tallies[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        std::printf("%s: %d of %d read, %d misread\n", kSyntheticFloors[k].folder, tallies[k].read,
                    tallies[k].images, tallies[k].misread);
        EXPECT_GE(tallies[k].read, kSyntheticFloors[k].reads) << kSyntheticFloors[k].folder;
    }
}

}  // namespace
