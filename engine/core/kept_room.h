// Room kept in a live list for items that will join it later: copies a pool
// prepared switched off, which go live one at a time while the level plays.
// The list's spare capacity never falls below the promised items: an item
// that was not promised (the scene's own, joining as the level starts) grows
// the list then, with the promised room on top, so a copy switching on never
// grows it in the middle of play.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

class KeptRoom {
public:
    // `change` items more (above zero) or fewer (a copy was taken and joins
    // now, or its pool is gone) are to be expected.
    template <class T>
    void Keep(std::vector<T>& list, std::ptrdiff_t change) {
        Change(change);
        Fit(list, 0);
    }
    // The same promise kept in several lists that hold the same items.
    template <class... Lists>
    void KeepIn(std::ptrdiff_t change, Lists&... lists) {
        Change(change);
        (Fit(lists, 0), ...);
    }
    // Appends `item`, growing the list first when that would eat into the promised room.
    template <class T>
    void Push(std::vector<T>& list, T item) {
        Fit(list, 1);
        list.push_back(item);
    }
    // Makes room for `more` items beyond the promised ones.
    template <class T>
    void Fit(std::vector<T>& list, size_t more) const {
        const size_t needed = list.size() + _promised + more;
        if (list.capacity() < needed) list.reserve(std::max(needed, list.size() * 2));
    }
    size_t Promised() const { return _promised; }

private:
    void Change(std::ptrdiff_t change) {
        const auto next = static_cast<std::ptrdiff_t>(_promised) + change;
        _promised = next > 0 ? static_cast<size_t>(next) : 0;
    }
    size_t _promised = 0;
};

}  // namespace engine
