// The manifest line parser the sample tests share: string fields with their escapes, bare
// fields (numbers, null) and damaged lines that must not read past their end.
#include <gtest/gtest.h>

#include <string>

#include "support/SampleSets.h"

namespace {

using testsupport::JsonField;
using testsupport::JsonString;

TEST(ManifestFields, StringFieldsAndEscapes)
{
    struct Case {
        const char* line;
        const char* key;
        bool found;
        std::string value;
    };
    const Case cases[] = {
        {R"({"expected": "ABC", "path": "x.png"})", "expected", true, "ABC"},
        {R"({"expected": "a\"b\\c\/d"})", "expected", true, "a\"b\\c/d"},
        {R"({"expected": "one\ntwo\tthree\rfour"})", "expected", true, "one\ntwo\tthree\rfour"},
        {R"({"expected": "\u0041\u00e9"})", "expected", true, "A\xe9"},
        {R"({"expected": ""})", "expected", true, ""},
        {R"({"module_px": 1.5})", "module_px", false, ""},
        {R"({"path": "x.png"})", "expected", false, ""},
        // A line cut inside an escape ends the value there instead of reading on; a lone
        // backslash at the very end is kept as it stands.
        {R"({"expected": "AB\u00)", "expected", true, "AB"},
        {R"({"expected": "AB\)", "expected", true, "AB\\"},
    };
    for (const Case& c : cases) {
        std::string value = "unchanged";
        EXPECT_EQ(JsonString(c.line, c.key, &value), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
}

TEST(ManifestFields, BareAndStringFieldsAlike)
{
    struct Case {
        const char* line;
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {R"({"module_px": 1.5, "table": "N"})", "module_px", "1.5"},
        {R"({"module_px": 1.5, "table": "N"})", "table", "N"},
        {R"({"jpeg_quality": null})", "jpeg_quality", "null"},
        {R"({"width": 260)", "width", "260"},
        {R"({"width": 260})", "height", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonField(c.line, c.key), c.value) << c.line << " " << c.key;
    }
}

} // namespace
