// IntRect helpers.
#include "core/image/IntRect.h"

#include <algorithm>

// Fills integer rectangles and tests them for the all-zero value and for points; corners are never
// reordered in place.
int32_t SetIntRect(IntRect* rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!rect)
        return 0;
    *rect = IntRect{left, top, right, bottom};
    return 1;
}

bool IntRectIsZero(const IntRect& rect)
{
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

bool IntRectContains(const IntRect& rect, int32_t x, int32_t y)
{
    // Corners given as left 8 and right 3 still span x from 3 to 8.
    return std::min(rect.left, rect.right) <= x && x <= std::max(rect.left, rect.right) &&
           std::min(rect.top, rect.bottom) <= y && y <= std::max(rect.top, rect.bottom);
}

// With left 8 and right 3 no point matches.
bool IntRectContainsOrdered(const IntRect& rect, int32_t x, int32_t y)
{
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}
