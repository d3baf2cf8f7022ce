// An exact set of byte strings behind a table of hashes: equal hashes are confirmed byte by
// byte, so a collision never makes a new set look failed.
#include "datamatrix/FailedCodewordSet.h"

#include <cstring>

uint64_t FailedCodewordSet::Hash(int sizeIndex, const uint8_t* codewords, size_t count)
{
    // Eight bytes at a time, multiplied and folded; the size and the count seed it.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ (uint64_t(uint32_t(sizeIndex)) << 32) ^ count;
    size_t i = 0;
    // For count 20 this takes two words and leaves 4 bytes to the tail; memcpy reads them without
    // requiring codewords to be aligned.
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, codewords + i, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    for (size_t k = 0; i + k < count; ++k)
        tail |= uint64_t(codewords[i + k]) << (8 * k);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return h;
}

bool FailedCodewordSet::Matches(const Slot& slot, uint64_t hash, int sizeIndex,
                                const uint8_t* codewords, size_t count) const
{
    // The count is compared before memcmp, so the bytes read from the arena are exactly those
    // stored for this slot.
    return slot.hash == hash && slot.count == count && slot.sizeIndex == sizeIndex &&
           std::memcmp(arena.data() + slot.offset, codewords, count) == 0;
}

bool FailedCodewordSet::Contains(uint64_t hash, int sizeIndex, const uint8_t* codewords,
                                 size_t count) const
{
    // With no slots the mask below would wrap to all ones and index past the table.
    if (slots.empty() || count == 0)
        return false;
    const size_t mask = slots.size() - 1;
    // Probing ends at an empty slot; Insert keeps at least half of them empty, so the loop
    // terminates.
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (slot.count == 0)
            return false;
        if (Matches(slot, hash, sizeIndex, codewords, count))
            return true;
    }
}

void FailedCodewordSet::Insert(uint64_t hash, int sizeIndex, const uint8_t* codewords,
                               size_t count)
{
    // Count and offset must fit the slot's 16 and 32 bits; a set that does not fit is dropped, and
    // Contains goes on answering false for it.
    if (count == 0 || count > 0xFFFF || arena.size() + count > 0xFFFFFFFFull ||
        Contains(hash, sizeIndex, codewords, count))
        return;
    // With 1024 slots the 513th set triggers growth, as 2 * 513 exceeds 1024. This must precede
    // the probe, whose mask depends on the table's length.
    if (2 * (held + 1) > slots.size())
        Grow();
    const size_t mask = slots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (slots[i].count != 0)
        i = (i + 1) & mask;
    // The offset is the arena's length before the bytes are appended.
    slots[i] = Slot{hash, uint32_t(arena.size()), uint16_t(count), uint16_t(sizeIndex)};
    arena.insert(arena.end(), codewords, codewords + count);
    ++held;
}

void FailedCodewordSet::Grow()
{
    std::vector<Slot> old;
    old.swap(slots);
    slots.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    const size_t mask = slots.size() - 1;
    // Stored hashes are enough to place the slots again; the sets are distinct and their arena
    // offsets stay valid.
    for (const Slot& slot : old) {
        if (slot.count == 0)
            continue;
        size_t i = size_t(slot.hash) & mask;
        while (slots[i].count != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
}

void FailedCodewordSet::Clear()
{
    // Slots and arena go together, since offsets point into the arena; the next Insert starts
    // again at 1024 slots.
    slots.clear();
    arena.clear();
    held = 0;
}
