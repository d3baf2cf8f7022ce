// The shared image folders the reader tests run over: where they are, which images they hold
// with their expected texts, the synthetic manifest's lines, and a read-rate tally.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The shared folder: the environment variable OV_SHARED_DIR when set (a worktree outside the
// main checkout has no ../shared of its own), else the path the build compiled in.
std::string SharedDir();
std::string SamplesDir();   // SharedDir() + "/samples"
std::string SyntheticDir(); // SharedDir() + "/synthetic"

// The folders under SamplesDir() whose names begin with prefix, as full paths sorted by name.
std::vector<std::string> SampleFolders(const std::string& prefix);

struct SampleImage {
    std::string path;
    std::string expected;
};

enum class ExpectedFrom { TextOrBinary, TextOnly };

// The images of a folder (by extension, sorted by name) that have an expected text beside
// them: stem.txt without its trailing line ends, else (TextOrBinary) the bytes of stem.bin.
std::vector<SampleImage> FolderSamples(const std::string& folder, const std::vector<std::string>& extensions,
                                       ExpectedFrom from = ExpectedFrom::TextOrBinary);

// s without trailing '\n' and '\r'.
std::string TrimmedLineEnds(std::string s);

// The value of "key": "..." in one JSON line (escapes \n \t \r \uXXXX below 0x100 and
// \<char>); false when the line has no such string field.
bool JsonString(const std::string& line, const std::string& key, std::string* out);

// The value of "key" in one JSON line, string or bare (a number, null); empty when absent.
std::string JsonField(const std::string& line, const std::string& key);

struct ManifestEntry {
    std::string line; // the whole JSON line, for fields the test wants beyond these
    std::string symbology;
    std::string path; // relative to SyntheticDir()
    std::string expected;
    std::string condition;
};

// The lines of SyntheticDir()/manifest.jsonl that carry symbology, path and expected;
// nothing when the manifest is absent.
std::optional<std::vector<ManifestEntry>> ReadManifest();

// Reads and misreads over a set of images; a misread is a text that differs from the expected one.
struct SampleRate {
    int images = 0;
    int reads = 0;
    std::vector<std::string> misreads; // names of the misread images

    // One image: nothing read, read right (same), or misread under name. True when read right.
    bool Count(bool anything, bool same, const std::string& name);
    // "<name> <reads> of <images> read, <n> misread", then one line per misread.
    void Print(const std::string& name) const;
};

} // namespace testsupport
