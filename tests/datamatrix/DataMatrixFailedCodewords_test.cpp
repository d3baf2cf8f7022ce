// The set of failed codeword samplings: exact membership, whatever the hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "datamatrix/FailedCodewordSet.h"

namespace {

using Key = std::pair<int, std::vector<uint8_t>>;

TEST(DataMatrixFailedCodewords, MembershipIsExactEvenWhenHashesCollide)
{
    // Sets that differ in one byte, in their size or in their length only, held beside a
    // plain std::set. With the real hash, and with hashes forced to a few values, so that
    // every lookup meets slots of other sets and must compare their bytes.
    std::mt19937 rng(5);
    for (int hashes : {0, 1, 3}) {
        FailedCodewordSet set;
        std::set<Key> plain;
        auto hashOf = [&](const Key& k) {
            return hashes == 0 ? FailedCodewordSet::Hash(k.first, k.second.data(), k.second.size())
                               : uint64_t(k.second.size() % unsigned(hashes));
        };
        std::vector<Key> keys;
        for (int i = 0; i < 1500; ++i) {
            Key k{int(rng() % 30), std::vector<uint8_t>(1 + rng() % 40)};
            for (uint8_t& b : k.second)
                b = uint8_t(rng() % 4);
            keys.push_back(k);
            Key oneByte = k;
            oneByte.second[rng() % oneByte.second.size()] ^= uint8_t(1 + rng() % 255);
            keys.push_back(oneByte);
            keys.push_back(Key{(k.first + 1) % 30, k.second});
            Key longer = k;
            longer.second.push_back(0);
            keys.push_back(longer);
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            const Key& k = keys[i];
            const uint64_t h = hashOf(k);
            SCOPED_TRACE(::testing::Message() << "hashes " << hashes << " key " << i);
            ASSERT_EQ(set.Contains(h, k.first, k.second.data(), k.second.size()),
                      plain.count(k) != 0);
            if (rng() % 3 != 0) {
                set.Insert(h, k.first, k.second.data(), k.second.size());
                plain.insert(k);
            }
            ASSERT_EQ(set.Size(), plain.size());
        }
        for (const Key& k : keys)
            ASSERT_EQ(set.Contains(hashOf(k), k.first, k.second.data(), k.second.size()),
                      plain.count(k) != 0);
        set.Clear();
        EXPECT_EQ(set.Size(), 0u);
        EXPECT_FALSE(set.Contains(hashOf(keys[0]), keys[0].first, keys[0].second.data(),
                                  keys[0].second.size()));
    }
}

} // namespace
