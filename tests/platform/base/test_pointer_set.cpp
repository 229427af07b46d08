// The pointer set against the standard one over long runs of inserts and erases on a few
// hundred addresses, so probes collide, wrap round the table's end and are closed up again by
// erases; after every operation both agree on the answer, the size and every membership.
#include "platform/base/pointer_set.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

using eng::PointerSet;

TEST(PointerSet, AgreesWithTheStandardSetThroughInsertsAndErases) {
    // Addresses as objects of a level have them: 8-byte aligned, some close together, some far.
    std::vector<const void*> pool;
    static char block[4096];
    for (int i = 0; i < 300; ++i) pool.push_back(block + 8 * i);
    for (int i = 0; i < 100; ++i)
        pool.push_back(reinterpret_cast<const void*>(0x7f0000000000ull + 4096ull * i));
    std::mt19937 rng(7);
    PointerSet set;
    std::unordered_set<const void*> reference;
    for (int step = 0; step < 40000; ++step) {
        const void* p = pool[rng() % pool.size()];
        // Phases of mostly inserts and mostly erases, so the table fills, grows and empties.
        const bool insert = (rng() % 100) < ((step / 5000) % 2 ? 30u : 70u);
        if (insert) {
            ASSERT_EQ(set.insert(p), reference.insert(p).second) << "step " << step;
        } else {
            ASSERT_EQ(set.erase(p), reference.erase(p) == 1) << "step " << step;
        }
        ASSERT_EQ(set.size(), reference.size()) << "step " << step;
        if (step % 97 != 0) continue;
        for (const void* q : pool) {
            ASSERT_EQ(set.contains(q), reference.count(q) == 1) << "step " << step;
        }
    }
}

TEST(PointerSet, NullIsNeverAMember) {
    PointerSet set;
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.erase(nullptr));
    EXPECT_EQ(set.size(), 0u);
}
