// Shared image folders and the synthetic manifest for the reader sample tests.
#include "SampleSets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ImageFile.h"

namespace testsupport {

// Finds the shared test images and pairs them with what a reader should return. Every path starts
// from this folder: a non-empty environment variable wins, and an empty one counts as unset.
// FolderSamples takes expected values from files beside the images, while ReadManifest takes them
// from JSON lines using a small field scanner, not a full parser. Tests can feed each outcome to
// SampleRate::Count and print the tally at the end.
std::string SharedDir()
{
    const char* overridden = std::getenv("OV_SHARED_DIR");
    return overridden != nullptr && *overridden != '\0' ? std::string(overridden) : std::string(OV_SHARED_DIR);
}

std::string SamplesDir() { return SharedDir() + "/samples"; }

std::string SyntheticDir() { return SharedDir() + "/synthetic"; }

std::vector<std::string> SampleFolders(const std::string& prefix)
{
    std::vector<std::string> folders;
    std::error_code ec;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // missing samples folder gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(SamplesDir(), ec))
        if (entry.is_directory() && entry.path().filename().string().rfind(prefix, 0) == 0)
            folders.push_back(entry.path().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<SampleImage> FolderSamples(const std::string& folder, const std::vector<std::string>& extensions,
                                       ExpectedFrom from)
{
    std::vector<SampleImage> samples;
    for (const std::string& image : ListFiles(folder, extensions)) {
        const std::string stem = image.substr(0, image.find_last_of('.'));
        // A .txt file wins over a .bin file. Binary content is kept whole because a trailing line
        // end may be part of the data, and images with neither file are left out.
        if (std::filesystem::exists(stem + ".txt"))
            samples.push_back({image, TrimmedLineEnds(ReadFileBytes(stem + ".txt"))});
        else if (from == ExpectedFrom::TextOrBinary && std::filesystem::exists(stem + ".bin"))
            samples.push_back({image, ReadFileBytes(stem + ".bin")});
    }
    return samples;
}

std::string TrimmedLineEnds(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

bool JsonString(const std::string& line, const std::string& key, std::string* out)
{
    // The match is textual and expects exactly one space after the colon.
    const std::string tag = "\"" + key + "\": \"";
    size_t i = line.find(tag);
    if (i == std::string::npos)
        return false;
    i += tag.size();
    out->clear();
    while (i < line.size() && line[i] != '"') {
        char c = line[i++];
        // The escaped character is consumed together with its backslash, so an escaped quote does
        // not end the value.
        if (c == '\\' && i < line.size()) {
            const char e = line[i++];
            switch (e) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'r': c = '\r'; break;
            case 'u':
                // A cut-off escape at the end of a damaged line ends the value.
                if (i + 4 > line.size())
                    return true;
                c = static_cast<char>(std::stoi(line.substr(i, 4), nullptr, 16));
                i += 4;
                break;
            default: c = e; break;
            }
        }
        out->push_back(c);
    }
    return true;
}

std::string JsonField(const std::string& line, const std::string& key)
{
    std::string value;
    // The quoted form is tried first, so a comma or brace inside a string does not cut it short.
    if (JsonString(line, key, &value))
        return value;
    const std::string tag = "\"" + key + "\": ";
    const size_t at = line.find(tag);
    if (at == std::string::npos)
        return {};
    const size_t start = at + tag.size();
    // A bare value runs to the next comma or closing brace: 12 from "size": 12, and the rest of
    // the line when neither follows.
    const size_t end = line.find_first_of(",}", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::vector<ManifestEntry>> ReadManifest()
{
    std::ifstream manifest(SyntheticDir() + "/manifest.jsonl");
    // A manifest that cannot be opened gives nullopt, which callers can tell apart from one
    // without usable lines.
    if (!manifest)
        return std::nullopt;
    std::vector<ManifestEntry> entries;
    std::string line;
    while (std::getline(manifest, line)) {
        ManifestEntry entry;
        if (!JsonString(line, "symbology", &entry.symbology) || !JsonString(line, "path", &entry.path) ||
            !JsonString(line, "expected", &entry.expected))
            continue;
        // The result is ignored because condition is optional and stays empty when absent.
        JsonString(line, "condition", &entry.condition);
        // Moved only after the last field is read from it; getline refills the string on the next
        // round.
        entry.line = std::move(line);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// An image that gave nothing counts only in images, and same is then ignored. After 10 images with
// 7 reads and 1 misread, the other 2 gave nothing.
bool SampleRate::Count(bool anything, bool same, const std::string& name)
{
    ++images;
    if (!anything)
        return false;
    if (same) {
        ++reads;
        return true;
    }
    misreads.push_back(name);
    return false;
}

void SampleRate::Print(const std::string& name) const
{
    std::printf("%-28s %3d of %3d read, %zu misread\n", name.c_str(), reads, images, misreads.size());
    for (const std::string& misread : misreads)
        std::printf("  misread: %s\n", misread.c_str());
}

} // namespace testsupport
