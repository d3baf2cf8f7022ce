// GS1 DataBar reader entry. Line scanning and decoding are not built yet, so a read finds
// nothing.
#include "databar/BarReader.h"

namespace veltro {

BarReader::BarReader(const Bitmap* image) : bitmap(image) {}

BarReader::~BarReader() = default;

std::vector<BarCode*> BarReader::Read(const ReadOptions& /*options*/) { return {}; }

}  // namespace veltro
