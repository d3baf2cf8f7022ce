// The blur test: contrast of the row, then the height of its alternating steep edges.
#include "jni/BlurGate.h"

#include <algorithm>

int IsRowBlurred(const unsigned char* row, int n)
{
    if (n <= 3)
        return 1;
    // Extremes over whole pixel pairs from index 1: row[1] .. row[2 * ((n - 2) / 2)].
    const int last = 2 * ((n - 2) / 2);
    int low = 255;
    int high = 0;
    for (int i = 1; i <= last; ++i) {
        low = std::min<int>(low, row[i]);
        high = std::max<int>(high, row[i]);
    }
    if ((high >> 1) < low) // the bright level is under twice the dark level
        return 1;
    const float contrast = static_cast<float>(high - low) / 255.0f;
    if (static_cast<double>(contrast) < 0.2)
        return 1;
    const int provisional = static_cast<double>(contrast) < 0.4 ? 1 : 0;
    const int mid = (low + high) >> 1;

    int j = 1;
    while (j <= n - 3 && !(row[j] < mid && mid < row[j + 1]))
        ++j;
    if (j > n - 3)
        return 1; // no rising crossing of the mid level
    if (j >= n - 3)
        return provisional;

    const double minStep = 0.1 * mid;
    bool expectRising = true;
    int edgeHeight = 255;
    for (int k = j; k <= n - 4; ++k) {
        const int w0 = row[k - 1];
        const int w1 = row[k];
        const int w2 = row[k + 1];
        const int w3 = row[k + 2];
        if (expectRising && w0 < mid && mid < w3 && (w2 - w1) > minStep) {
            edgeHeight = std::min(edgeHeight, std::max(w2, w3) - std::min(w0, w1));
            expectRising = false;
        } else if (!expectRising && w0 > mid && mid > w3 && (w1 - w2) > minStep) {
            edgeHeight = std::min(edgeHeight, std::max(w0, w1) - std::min(w2, w3));
            expectRising = true;
        }
    }
    if (static_cast<float>(edgeHeight) / 255.0 < 0.15)
        return 1;
    return provisional;
}
