// Precondition shared by the 1D codecs' decodes with alternatives.
#pragma once

#include <cstring>

// 1 when both strings are given and equally long: the alternatives string carries one code per
// element, so any other pair cannot be decoded.
inline int AlternativesMatchWidths(const char* widths, const char* alternatives)
{
    if (!widths || !alternatives)
        return 0;
    return std::strlen(widths) == std::strlen(alternatives) ? 1 : 0;
}
