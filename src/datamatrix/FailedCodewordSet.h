// The codeword sets of one reading run that failed correction or decoding, each with the
// size it was sampled for. The attempt ladder asks for every sampling whether it has failed
// before; most samplings are new, so a lookup must be cheap when the set is not held: the
// sets lie one after another in one arena, found through an open-addressed table of 64-bit
// hashes, and a lookup compares bytes only where a hash matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FailedCodewordSet {
public:
    static uint64_t Hash(int sizeIndex, const uint8_t* codewords, size_t count);
    // Whether this set of codewords (with its size) was inserted; hash is Hash(...) of them.
    bool Contains(uint64_t hash, int sizeIndex, const uint8_t* codewords, size_t count) const;
    void Insert(uint64_t hash, int sizeIndex, const uint8_t* codewords, size_t count);
    size_t Size() const { return held; }
    void Clear();

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t offset = 0;
        uint16_t count = 0; // 0: empty (every size has codewords)
        uint16_t sizeIndex = 0;
    };
    bool Matches(const Slot& slot, uint64_t hash, int sizeIndex, const uint8_t* codewords,
                 size_t count) const;
    void Grow();
    std::vector<Slot> slots; // a power of two in length, at most half of it in use
    std::vector<uint8_t> arena;
    size_t held = 0;
};
