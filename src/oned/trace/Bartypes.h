// Width classes of a scan line: histogram helpers shared by the threshold stages of the 1D
// reader (the stages themselves are members of Reader1D).
#pragma once

#include <cstdint>
#include <vector>

// End of the narrow cluster that starts at the peak s of a two-width histogram whose second
// peak lies at e (> s): the first empty bin of a gap long enough to separate the classes,
// or e when there is none.
uint16_t FindNarrowClusterEnd(const std::vector<uint16_t>& hist, uint16_t peak, uint16_t next);

// Next gap of a width histogram after the cluster that holds pos; 0 or TraceNoGap. The
// tolerant search (only for histograms longer than 15 bins) needs three empty bins in a row.
// On success gapStart..gapEnd are the empty bins and pos is the first bin after them.
int32_t FindHistogramGap(uint16_t end, const std::vector<uint16_t>& hist, uint16_t& pos,
                         uint16_t& gapStart, uint16_t& gapEnd, bool tolerant);

// Symbologies whose characters have ten elements (nine plus the intercharacter gap): the
// ones the class recovery of a one-class side is built for.
constexpr int32_t kTenElementSymbologies = 0x80 | 0x100 | 0x800000;
