// Synthetic scan lines for the width-class and decode stages of the 1D trace core: module
// runs of a zint symbol scaled to pixels, with deterministic jitter and ink spread.
#pragma once

#include <zint.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oned/trace/TraceRecords.h"
#include "support/ZintSymbol.h"

namespace tracefixtures {

// Module runs (bar first) of the first row of a zint symbol; empty when zint refuses.
inline std::vector<int> ZintRuns(int symbology, const std::string& data, int option2 = 0)
{
    testsupport::ZintOptions options;
    options.option2 = option2;
    auto symbol = testsupport::ZintSymbol::Encode(symbology, data, options);
    if (!symbol)
        return {};
    return symbol->RowRuns(0);
}

// Deterministic pseudo-random jitter in 0..amplitude: one-sided, so the widths of one module
// class stay a contiguous run of histogram bins (a hole inside a class is a different fault
// from a wobbling width, and the class search treats it as a gap).
class Jitter {
public:
    explicit Jitter(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    int Next(int amplitude)
    {
        if (amplitude <= 0)
            return 0;
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(amplitude + 1));
    }

private:
    uint32_t state_;
};

struct PixelOptions {
    int pixelsPerModule = 4;
    int jitter = 1;     // 0..jitter pixels added per element
    int inkSpread = 0;  // pixels added to every bar and taken from every space
    uint32_t seed = 1;
};

// Pixel widths of module runs; never below 1.
inline std::vector<uint16_t> ToPixels(const std::vector<int>& runs, const PixelOptions& o)
{
    Jitter jitter(o.seed);
    std::vector<uint16_t> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        int w = runs[i] * o.pixelsPerModule + jitter.Next(o.jitter) + (i % 2 == 0 ? o.inkSpread : -o.inkSpread);
        out.push_back(static_cast<uint16_t>(w < 1 ? 1 : w));
    }
    return out;
}

// A reset sequence holding the widths, extremes and histograms up to date.
inline WidthSequence SequenceOf(const std::vector<uint16_t>& widths)
{
    TraceParams params;
    WidthSequence seq;
    seq.Reset(&params);
    for (size_t i = 0; i < widths.size() && i < seq.widths.size(); ++i)
        seq.widths[i] = widths[i];
    seq.count = static_cast<uint16_t>(widths.size());
    seq.UpdateMinMax();
    seq.BuildHistograms();
    return seq;
}

// Digits '1'..'9' of module runs.
inline std::string DigitsOf(const std::vector<int>& runs)
{
    std::string s;
    for (int r : runs)
        s.push_back(static_cast<char>('0' + r));
    return s;
}

} // namespace tracefixtures
