// PointerSet: a set of addresses in one flat table (open addressing, linear probing), for the
// "is this one registered?" checks that run once per component as a level is built or torn
// down: no allocation per entry, a few instructions per lookup.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

class PointerSet {
  public:
    // True when `p` was not in the set (and now is).
    bool insert(const void* p);
    // True when `p` was in the set (and now is not).
    bool erase(const void* p);
    bool contains(const void* p) const;
    size_t size() const { return count_; }

  private:
    size_t home(const void* p) const;  // where a probe for `p` starts
    size_t find(const void* p) const;  // `p`'s slot, or the empty slot its probe ends on
    void grow();

    std::vector<const void*> slots_;  // nullptr: empty; size a power of two, at most half full
    size_t count_ = 0;
};

}  // namespace eng
