#include "platform/base/pointer_set.h"

namespace eng {

size_t PointerSet::find(const void* p) const {
    const size_t mask = slots_.size() - 1;
    size_t i = home(p);
    while (slots_[i] && slots_[i] != p) i = (i + 1) & mask;
    return i;
}

bool PointerSet::contains(const void* p) const {
    return p && !slots_.empty() && slots_[find(p)] == p;
}

void PointerSet::grow() {
    std::vector<const void*> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, nullptr);
    for (const void* p : old)
        if (p) slots_[find(p)] = p;
}

bool PointerSet::insert(const void* p) {
    if (!p) return false;
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const size_t i = find(p);
    if (slots_[i] == p) return false;
    slots_[i] = p;
    ++count_;
    return true;
}

bool PointerSet::erase(const void* p) {
    if (!contains(p)) return false;
    const size_t mask = slots_.size() - 1;
    size_t hole = find(p);
    slots_[hole] = nullptr;
    --count_;
    // Entries after the hole in its run move back into it when their probe starts at or
    // before it, so every entry stays reachable from where its probe starts.
    for (size_t i = (hole + 1) & mask; slots_[i]; i = (i + 1) & mask) {
        const size_t h = home(slots_[i]);
        const bool reachable = hole <= i ? (h > hole && h <= i) : (h > hole || h <= i);
        if (reachable) continue;
        slots_[hole] = slots_[i];
        slots_[i] = nullptr;
        hole = i;
    }
    return true;
}

}  // namespace eng
