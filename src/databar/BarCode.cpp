// GS1 DataBar result record.
#include "databar/BarCode.h"

namespace veltro {

BarCode::BarCode() : confidence(100) {}

BarCode::~BarCode() = default;

std::string BarCode::GetSymbologyName() const { return symbologyName; }

std::string BarCode::GetText() const { return text; }

int32_t BarCode::GetConfidence() const { return confidence; }

Rectangle* BarCode::GetRectangle() const { return rectangle.get(); }

}  // namespace veltro
