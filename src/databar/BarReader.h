// The GS1 DataBar reader: reads omnidirectional, Limited and Expanded symbols from the
// 1-bit bitmap with its own ReadOptions and hands out BarCode objects the caller owns.
// Bad options are reported by throwing a message text as a std::string.
#pragma once

#include <vector>

#include "core/image/Bitmap.h"
#include "databar/BarCode.h"
#include "databar/ReadOptions.h"

namespace veltro {

class BarReader {
public:
    // The bitmap must outlive the reader.
    explicit BarReader(const Bitmap* bitmap);
    ~BarReader();
    BarReader(const BarReader&) = delete;
    BarReader& operator=(const BarReader&) = delete;

    // One complete read; the caller deletes every returned result.
    std::vector<BarCode*> Read(const ReadOptions& options);

private:
    const Bitmap* bitmap;
};

}  // namespace veltro
