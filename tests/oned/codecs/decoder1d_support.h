// Helpers of the Decoder1D tests: measured scan lines synthesised from zint module runs
// (pixels per module, width jitter, contrast levels), and result read-out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/result/BarcodeResult.h"
#include "oned/codecs/Decoder1D.h"
#include "support/ZintSymbol.h"

namespace dec1dtest {

// How a synthetic line is measured.
struct Measure {
    double pixelsPerModule = 3.0;
    double jitter = 0.0;  // each width moves by up to this fraction of a module, uniformly
    int maxLevel = 255;
    // Profile levels: narrow elements reach less far than wide ones (blur), and bars and
    // spaces get different contrast.
    int narrowBar = 238, wideBar = 251, narrowSpace = 20, wideSpace = 7;
    int levelNoise = 4;
};

// Corners of a symbol read left to right: P1 top left, P2 top right, P3 bottom right,
// P4 bottom left, so P1 -> P2 is the reading direction.
constexpr int kLeft = 40, kTop = 100, kHeight = 60;

// A scan line over the runs (bar first). Reversed lines are the same symbol scanned from
// right to left along the bottom edge: P1 bottom right, P2 bottom left, P3 top left,
// P4 top right.
inline std::unique_ptr<ScanlineWidths> MakeLine(const std::vector<int>& runs, const Measure& m,
                                                std::mt19937& rng, bool reversed)
{
    auto line = std::make_unique<ScanlineWidths>();
    *line = ScanlineWidths{};
    std::uniform_real_distribution<double> jitter(-m.jitter, m.jitter);
    std::uniform_int_distribution<int> noise(-m.levelNoise, m.levelNoise);
    const int n = static_cast<int>(runs.size());
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        const int modules = runs[static_cast<size_t>(reversed ? n - 1 - i : i)];
        const double w = (modules + jitter(rng)) * m.pixelsPerModule;
        line->widths[i] = static_cast<float>(w);
        const bool bar = i % 2 == 0;
        const int level = bar ? (modules == 1 ? m.narrowBar : m.wideBar) : (modules == 1 ? m.narrowSpace : m.wideSpace);
        line->levels[i] = std::clamp(level + noise(rng), 0, m.maxLevel);
        total += w;
    }
    line->count = n;
    line->maxLevel = m.maxLevel;
    const int right = kLeft + static_cast<int>(total + 0.5), bottom = kTop + kHeight;
    const int forwardCorners[8] = {kLeft, kTop, right, kTop, right, bottom, kLeft, bottom};
    const int reversedCorners[8] = {right, bottom, kLeft, bottom, kLeft, kTop, right, kTop};
    std::copy(reversed ? reversedCorners : forwardCorners, (reversed ? reversedCorners : forwardCorners) + 8,
              line->corners);
    return line;
}

// The corners a decoded line must report whichever way it was scanned: the symbol's own
// reading direction.
inline std::vector<int> SymbolCorners(const ScanlineWidths& line, bool reversed)
{
    const int* c = line.corners;
    if (!reversed)
        return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    return {c[4], c[5], c[6], c[7], c[0], c[1], c[2], c[3]};
}

inline std::vector<int> CornersOf(const BarcodeResult& r)
{
    return {r.GetCorner1()->x, r.GetCorner1()->y, r.GetCorner2()->x, r.GetCorner2()->y,
            r.GetCorner3()->x, r.GetCorner3()->y, r.GetCorner4()->x, r.GetCorner4()->y};
}

// The decoded text without its terminating zero (the data length counts it).
inline std::string TextOf(const BarcodeResult& r)
{
    if (!r.GetData() || r.GetDataLength() < 1)
        return {};
    return std::string(reinterpret_cast<const char*>(r.GetData()), static_cast<size_t>(r.GetDataLength() - 1));
}

inline std::vector<int> ZintRuns(int symbology, const std::string& data, const testsupport::ZintOptions& options = {},
                                 std::string* zintText = nullptr)
{
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options);
    if (!symbol)
        return {};
    if (zintText)
        *zintText = symbol->text;
    return symbol->RowRuns(0);
}

inline std::string Reversed(const std::string& s)
{
    return std::string(s.rbegin(), s.rend());
}

// Module runs as a width string ('1'..'9').
inline std::string WidthString(const std::vector<int>& runs)
{
    std::string s;
    for (int r : runs)
        s.push_back(static_cast<char>('0' + std::min(r, 9)));
    return s;
}

}  // namespace dec1dtest
