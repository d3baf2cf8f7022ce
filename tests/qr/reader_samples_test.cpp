// The QR reader over the shared sample folders: real photos and renders (qrcode-*) and the
// synthetic zint renders (qrcode). Reports the read rate per folder; a text that differs
// from the expected one is a misread and fails. Skipped when the folders are absent.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reader_fixtures.h"
#include "support/ImageFile.h"
#include "support/SampleSets.h"

namespace {

using testsupport::GreyFrame;
using testsupport::LoadGreyImage;
using testsupport::SampleRate;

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

bool Score(const std::string& name, const GreyFrame& frame, const std::string& expected, SampleRate& rate)
{
    const std::vector<std::string> texts = qrtest::RecognizeQR(frame);
    return rate.Count(!texts.empty(), !texts.empty() && SameText(texts[0], expected), name);
}

TEST(ReaderSamples, SampleFolders)
{
    const std::vector<std::string> folders = testsupport::SampleFolders("qrcode");
    if (folders.empty())
        GTEST_SKIP() << "no qrcode sample folders under " << testsupport::SamplesDir();
    for (const std::string& folder : folders) {
        SampleRate rate;
        for (const auto& sample : testsupport::FolderSamples(folder, {".png", ".jpg", ".jpeg"})) {
            GreyFrame frame;
            if (LoadGreyImage(sample.path, &frame))
                Score(sample.path, frame, sample.expected, rate);
        }
        rate.Print(folder);
        EXPECT_TRUE(rate.misreads.empty()) << folder;
    }
}

TEST(ReaderSamples, SyntheticFolder)
{
    const auto manifest = testsupport::ReadManifest();
    if (!manifest)
        GTEST_SKIP() << "no synthetic manifest under " << testsupport::SyntheticDir();
    SampleRate total;
    for (const auto& entry : *manifest) {
        if (entry.symbology != "qrcode")
            continue;
        GreyFrame frame;
        if (!LoadGreyImage(testsupport::SyntheticDir() + "/" + entry.path, &frame))
            continue;
        const bool read = Score(entry.path, frame, entry.expected, total);
        std::printf("  %s %s: %s\n", entry.path.c_str(), entry.condition.c_str(), read ? "read" : "-");
    }
    if (total.images == 0)
        GTEST_SKIP() << "no qrcode images in the synthetic manifest under " << testsupport::SyntheticDir();
    total.Print("synthetic qrcode");
    EXPECT_TRUE(total.misreads.empty());
}

} // namespace
