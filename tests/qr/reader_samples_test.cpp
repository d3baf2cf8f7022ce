// The QR reader over the shared sample folders: real photos and renders (qrcode-*) and the
// synthetic zint renders (qrcode). Reports the read rate per folder; a text that differs
// from the expected one is a misread and fails. Skipped when the folders are absent.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reader_fixtures.h"
#include "support/ImageFile.h"

namespace {

using testsupport::GreyFrame;
using testsupport::ListFiles;
using testsupport::LoadGreyImage;
using testsupport::ReadFileBytes;

// The shared folder; the environment variable of the same name overrides the build's path
// (a worktree outside the main checkout has no ../shared of its own).
std::string SharedDir()
{
    const char* overridden = std::getenv("OV_SHARED_DIR");
    return overridden && *overridden ? overridden : OV_SHARED_DIR;
}

struct Rate {
    int images = 0;
    int reads = 0;
    int misreads = 0;
    std::vector<std::string> misreadNames;
};

// The reader delivers the symbol's bytes as they are (Kanji as Shift JIS, bytes in the
// symbol's own character set); the expected texts are UTF-8.
std::string Converted(const std::string& text, const char* from)
{
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = &out[0];
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return std::string();
    out.resize(out.size() - outLeft);
    return out;
}

bool SameText(const std::string& got, const std::string& expected)
{
    return got == expected || Converted(got, "SHIFT_JIS") == expected || Converted(got, "CP932") == expected ||
           Converted(got, "ISO-8859-1") == expected;
}

void Score(const std::string& name, const GreyFrame& frame, const std::string& expected, Rate& rate)
{
    ++rate.images;
    const std::vector<std::string> texts = qrtest::RecognizeQR(frame);
    if (texts.empty())
        return;
    if (SameText(texts[0], expected)) {
        ++rate.reads;
    } else {
        ++rate.misreads;
        rate.misreadNames.push_back(name);
    }
}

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

TEST(ReaderSamples, SampleFolders)
{
    const std::string root = SharedDir() + "/samples";
    std::vector<std::string> folders;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory() && entry.path().filename().string().rfind("qrcode", 0) == 0)
            folders.push_back(entry.path().string());
    if (folders.empty())
        GTEST_SKIP() << "no qrcode sample folders under " << root;
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        Rate rate;
        for (const std::string& image : ListFiles(folder, {".png", ".jpg", ".jpeg"})) {
            const std::string stem = image.substr(0, image.find_last_of('.'));
            std::string expected;
            if (std::filesystem::exists(stem + ".txt"))
                expected = StripTrailingNewline(ReadFileBytes(stem + ".txt"));
            else if (std::filesystem::exists(stem + ".bin"))
                expected = ReadFileBytes(stem + ".bin");
            else
                continue;
            GreyFrame frame;
            if (!LoadGreyImage(image, &frame))
                continue;
            Score(image, frame, expected, rate);
        }
        std::printf("%s: %d of %d read, %d misread\n", folder.c_str(), rate.reads, rate.images, rate.misreads);
        for (const std::string& name : rate.misreadNames)
            std::printf("  misread: %s\n", name.c_str());
        EXPECT_EQ(rate.misreads, 0) << folder;
    }
}

TEST(ReaderSamples, SyntheticFolder)
{
    const std::string root = SharedDir() + "/synthetic";
    std::ifstream manifest(root + "/manifest.jsonl");
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << root;
    Rate total;
    std::string line;
    while (std::getline(manifest, line)) {
        std::string symbology, path, expected, condition;
        if (!JsonString(line, "symbology", &symbology) || symbology != "qrcode")
            continue;
        if (!JsonString(line, "path", &path) || !JsonString(line, "expected", &expected))
            continue;
        JsonString(line, "condition", &condition);
        GreyFrame frame;
        if (!LoadGreyImage(root + "/" + path, &frame))
            continue;
        const int before = total.reads;
        Score(path, frame, expected, total);
        std::printf("  %s %s: %s\n", path.c_str(), condition.c_str(), total.reads > before ? "read" : "-");
    }
    if (total.images == 0)
        GTEST_SKIP() << "no qrcode images in the synthetic manifest";
    std::printf("synthetic qrcode: %d of %d read, %d misread\n", total.reads, total.images, total.misreads);
    EXPECT_EQ(total.misreads, 0);
}

} // namespace
