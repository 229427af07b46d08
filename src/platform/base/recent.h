// Records kept in memory for inspection (tests, the headless runner) that must not grow for as
// long as the program runs.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace eng {

// How many of the latest entries such a record always keeps.
constexpr size_t kRecentLimit = 4096;

// Appends `item`; once the record holds twice `limit` entries, the oldest are dropped down to
// the latest `limit`. A record never holds more than 2 × limit, and the cost stays constant per
// entry on average.
template <class V, class T>
void appendRecent(std::vector<V>& record, T&& item, size_t limit = kRecentLimit) {
    if (record.size() >= 2 * limit)
        record.erase(record.begin(),
                     record.begin() + static_cast<std::ptrdiff_t>(record.size() - limit + 1));
    record.push_back(std::forward<T>(item));
}

}  // namespace eng
