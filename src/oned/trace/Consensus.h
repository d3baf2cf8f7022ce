// Consensus of the stacked scans of one candidate: the stored scans are grouped by element
// count and reading direction, and every group gives a voted width sequence with quality
// marks and a bartype string of its averaged widths.
#pragma once

#include <cstdint>
#include <string>

#include "oned/trace/TraceRecords.h"

// Quality marks, as the codecs read them in an alternatives string.
constexpr char kMarkNarrower = 1;  // measured below the nominal width of its class
constexpr char kMarkWider = 3;     // measured above it
constexpr char kMarkExact = 6;

struct ConsensusEntry {
    uint16_t count = 0;               // elements of the group
    const char* patternText = nullptr;  // not owned; set by the driver
    const char* marksText = nullptr;    // not owned; set by the driver
    std::string averagedPattern;      // '1'..'4' per element of the averaged widths
    std::string averagedMarks;        // 1, 3 or 6 per element
};

// Sorts the samples (more elements first, then by direction flag), groups those within 5
// elements of the most frequent count, and returns one consensus sequence and one entry
// per group in two new[] arrays owned by the caller (Reader1D::FreeConsensus). Always 0.
int32_t BuildConsensus(ScanSampleList& samples, WidthSequence** sequences, ConsensusEntry** entries,
                       uint16_t* groupCount);

// Averages the widths of groupSize consecutive samples into the first one and derives the
// entry's bartype string and marks from module widths estimated per side. Always 0.
int32_t BuildAveragedPattern(ScanSample* firstOfGroup, ConsensusEntry& entry, int32_t groupSize);
