// PDF417 codeword words and the two pattern tables of the symbol character set.
//
// A codeword word is an int: bits 0-9 the value (0..928 for symbol characters, 998 for the
// start pattern, 999 for the stop pattern, 1023 for none), bits 10-11 the cluster index (0, 1, 2
// for the clusters 0, 3 and 6; 3 for the start and stop patterns). In the module table the
// 17-module key sits in bits 12 and up.
#pragma once

#include <cstdint>

constexpr int PDF417PatternCount = 2789;  // 3 x 929 characters, start, stop
constexpr int PDF417ValueMask = 0x3ff;
constexpr int PDF417ValueNone = 0x3ff;
constexpr int PDF417ClusterShift = 10;
constexpr int PDF417ValueStart = 998;
constexpr int PDF417ValueStop = 999;
constexpr int PDF417WordNone = 4095;   // value 1023, cluster 3: nothing was read
constexpr int PDF417WordStart = 4070;  // 0xfe6
constexpr int PDF417WordStop = 4071;   // 0xfe7

inline int PDF417WordValue(int word) { return word & PDF417ValueMask; }
inline int PDF417WordCluster(int word) { return (word >> PDF417ClusterShift) & 3; }
inline int PDF417MakeWord(int cluster, int value) { return cluster << PDF417ClusterShift | value; }

struct PDF417EdgeSumEntry {
    uint32_t key;   // E1..E6 in modules, E1 in bits 20-23 .. E6 in bits 0-3
    uint32_t word;  // cluster << 10 | value
};

// Sorted by key ascending, keys unique.
extern const PDF417EdgeSumEntry CodewordsByEdgeSums[PDF417PatternCount];
// key17 << 12 | word, sorted ascending, followed by PDF417WordNone. key17 holds the 17
// modules, first in bit 16, 1 for a space module.
extern const uint32_t CodewordsByModules[PDF417PatternCount + 1];

// The table word (key bits included) whose 17-module key equals key17, or PDF417WordNone.
int LookupCodewordByModules(int key17);
// The word whose edge-sum key equals key, or PDF417WordNone.
int LookupCodewordByEdgeSums(uint32_t key);
