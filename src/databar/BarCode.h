// One GS1 DataBar result as the reader hands it out: name, text, confidence and the
// bounding rectangle the engine turns into a BarcodeResult.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "databar/Rectangle.h"

namespace veltro {

class BarCode {
public:
    BarCode();
    ~BarCode();
    BarCode(const BarCode&) = delete;
    BarCode& operator=(const BarCode&) = delete;

    std::string GetSymbologyName() const;
    std::string GetText() const;
    int32_t GetConfidence() const;
    // Bounding box in pixels; null until the outline is built.
    Rectangle* GetRectangle() const;

private:
    std::string text;
    std::string symbologyName;
    int32_t confidence;
    std::unique_ptr<Rectangle> rectangle;
};

}  // namespace veltro
