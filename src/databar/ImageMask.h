// Blanks the areas of GS1 DataBar symbols already found when the image is scanned again,
// and tells which edges lie inside them. Holds the results by pointer, reads them only.
#pragma once

#include <vector>

namespace veltro {

class BarCode;
class Edge;

class ImageMask {
public:
    explicit ImageMask(const std::vector<BarCode*>& found) : results(found) {}
    virtual ~ImageMask() = default;

    virtual void MaskRow(int y, int* values, int width) const;
    virtual void MaskColumn(int x, int* values, int height) const;
    virtual bool ContainsEdge(const Edge* edge) const;

private:
    std::vector<BarCode*> results;
};

}  // namespace veltro
