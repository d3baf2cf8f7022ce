// Test-time image files: PNG and JPEG pictures read as 8-bit grey frames, for the tests that
// run readers over the shared sample folders.
#pragma once

#include <string>
#include <vector>

#include "GreyRender.h"

namespace testsupport {

// The picture at path as grey (width bytes per row); false when it cannot be read.
bool LoadGreyImage(const std::string& path, GreyFrame* out);

// The files of a folder whose names end in one of the extensions, sorted by name.
std::vector<std::string> ListFiles(const std::string& folder, const std::vector<std::string>& extensions);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

} // namespace testsupport
