// PointerSet: a set of addresses in one flat table (open addressing, linear probing), for the
// "is this one registered?" checks that run once per component as a level is built or torn
// down: no allocation per entry, a few instructions per lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// Where an address lands in a power-of-two table of `mask + 1` slots. Fibonacci hashing: the
// product's middle bits mix every bit of the address, so aligned addresses (low bits all zero)
// still spread over the table. Shared by the flat tables keyed by address.
inline size_t addressSlot(const void* p, size_t mask) {
    const uint64_t h =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask;
}

class PointerSet {
  public:
    // True when `p` was not in the set (and now is).
    bool insert(const void* p);
    // True when `p` was in the set (and now is not).
    bool erase(const void* p);
    bool contains(const void* p) const;
    size_t size() const { return count_; }

  private:
    size_t home(const void* p) const { return addressSlot(p, slots_.size() - 1); }
    size_t find(const void* p) const;  // `p`'s slot, or the empty slot its probe ends on
    void grow();

    std::vector<const void*> slots_;  // nullptr: empty; size a power of two, at most half full
    size_t count_ = 0;
};

}  // namespace eng
