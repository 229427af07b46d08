// The small pointer ids the game takes (0, 1, ...), for the pointers a program hears of by
// ids of its own (the mouse, a window's or a page's touch identifiers): each pointer keeps the
// lowest id free when it first appears, until it is forgotten. Both the window program and the
// browser's use it, so a finger is numbered the same way on every platform.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>

namespace chonkapp {

class PointerIds {
  public:
    int id(int64_t source) {
        auto it = ids_.find(source);
        if (it != ids_.end()) return it->second;
        int next = 0;
        while (
            std::any_of(ids_.begin(), ids_.end(), [&](const auto& e) { return e.second == next; }))
            ++next;
        ids_[source] = next;
        return next;
    }
    bool known(int64_t source) const { return ids_.count(source) != 0; }
    void forget(int64_t source) { ids_.erase(source); }
    void clear() { ids_.clear(); }

  private:
    std::map<int64_t, int> ids_;
};

}  // namespace chonkapp
