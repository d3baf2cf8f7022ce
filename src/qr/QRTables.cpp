// Nearest-word matching of the format and version information words.
#include "qr/QRTables.h"

#include <bitset>

namespace {

// Matches a word read from a symbol against a table of valid words, tolerating up to three wrong
// bits. Both matchers mask off surplus high bits and count the bits set in the XOR with each
// entry. The nearest entry wins only if no other is equally near, so a tie gives no match.
int HammingDistance(uint32_t a, uint32_t b) { return static_cast<int>(std::bitset<32>(a ^ b).count()); }

}  // namespace

QRFormatMatch MatchFormatInfo(uint32_t word)
{
    word &= 0x7FFF;
    QRFormatMatch match;
    for (uint16_t candidate : QRFormatInfoWords) {
        if (candidate == word) {
            match.found = true;
            match.word = candidate;
            match.distance = 0;
            return match;
        }
    }
    // One above the largest possible 15-bit distance, so the first candidate always replaces it.
    int best = 16;
    int bestCount = 0;
    uint16_t bestWord = 0;
    for (uint16_t candidate : QRFormatInfoWords) {
        int d = HammingDistance(word, candidate);
        if (d < best) {
            best = d;
            bestCount = 1;
            bestWord = candidate;
        } else if (d == best) {
            ++bestCount;
        }
    }
    if (best <= 3 && bestCount == 1) {
        match.found = true;
        match.word = bestWord;
        match.distance = best;
    }
    return match;
}

int32_t MatchVersionInfo(uint32_t word)
{
    word &= 0x3FFFF;
    int best = 19;
    int bestCount = 0;
    int bestVersion = -1;
    for (int i = 0; i < 34; ++i) {
        int d = HammingDistance(word, QRVersionInfoWords[i]);
        // The table starts at version 7, so index 33 means version 40.
        if (d == 0)
            return i + 7;
        if (d < best) {
            best = d;
            bestCount = 1;
            bestVersion = i + 7;
        } else if (d == best) {
            ++bestCount;
        }
    }
    return best <= 3 && bestCount == 1 ? bestVersion : -1;
}

