#pragma once

#include <algorithm>
#include <vector>

namespace lumivera {

// Sorts `items` by `key_of(item)`, keeping of each key only the item added last. That is what
// adding them one at a time, each replacing an earlier item of its key, gives; loaders append
// what they read and call this once, so a long stored list costs n log n instead of n².
template <typename T, typename KeyOf>
void sort_keeping_last(std::vector<T>& items, KeyOf key_of)
{
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key_of(a) < key_of(b); });
    auto kept = items.begin();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (kept != items.begin() && key_of(*(kept - 1)) == key_of(*it)) {
            *(kept - 1) = std::move(*it);
        } else {
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    items.erase(kept, items.end());
}

}  // namespace lumivera
