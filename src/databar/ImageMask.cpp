// Found-symbol mask: whitens the part of a line between two outline corners on it.
#include "databar/ImageMask.h"

#include <algorithm>

#include "databar/BarCode.h"

namespace veltro {

namespace {

// Whitens values[from .. to - 1] for the first and last position of `pos` in [lo, lo + n)
// where hasPoint(pos) holds; nothing without two such positions in the right order.
template <typename HasPoint>
void Blank(int lo, int n, int limit, int* values, HasPoint hasPoint) {
    int first = lo + n;
    int last = lo - 1;
    for (int p = lo; p < lo + n; ++p) {
        if (hasPoint(p)) {
            first = p;
            break;
        }
    }
    for (int p = lo + n - 1; p >= lo; --p) {
        if (hasPoint(p)) {
            last = p;
            break;
        }
    }
    const int from = std::max(first, 0);
    const int to = std::min(last, limit);
    for (int i = from; i < to; ++i) values[i] = 255;
}

}  // namespace

void ImageMask::MaskRow(int y, int* values, int width) const {
    for (const BarCode* r : results) {
        const Rectangle* rect = r ? r->GetRectangle() : nullptr;
        const PolygonDouble* outline = r ? r->GetOutline() : nullptr;
        if (rect == nullptr || outline == nullptr) continue;
        if (y < rect->y || y >= rect->y + rect->height) continue;
        Blank(rect->x, rect->width, width, values, [&](int x) { return outline->HasPoint(x, y); });
    }
}

void ImageMask::MaskColumn(int x, int* values, int height) const {
    for (const BarCode* r : results) {
        const Rectangle* rect = r ? r->GetRectangle() : nullptr;
        const PolygonDouble* outline = r ? r->GetOutline() : nullptr;
        if (rect == nullptr || outline == nullptr) continue;
        if (x < rect->x || x >= rect->x + rect->width) continue;
        Blank(rect->y, rect->height, height, values, [&](int y) { return outline->HasPoint(x, y); });
    }
}

bool ImageMask::ContainsEdge(const Edge* edge) const {
    if (edge == nullptr) return false;
    for (const BarCode* r : results) {
        const PolygonDouble* outline = r ? r->GetOutline() : nullptr;
        if (outline == nullptr) continue;
        for (int i = 0; i < edge->RectangleCount(); ++i) {
            if (outline->IntersectsRectangle(*edge->RectangleAt(i))) return true;
        }
    }
    return false;
}

}  // namespace veltro
