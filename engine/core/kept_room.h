// Room kept in a live list for items that will join it later: copies a pool
// prepared switched off, which go live one at a time while the level plays.
// The list's capacity covers what is in it plus every promised item, so a
// copy switching on never grows it in the middle of a frame.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class KeptRoom {
public:
    // `change` items more (above zero) or fewer (a copy was taken and is now
    // in the list itself, or its pool is gone) are to be expected.
    template <class T>
    void Keep(std::vector<T>& list, std::ptrdiff_t change) {
        Change(change);
        list.reserve(list.size() + _promised);
    }
    // The same promise kept in several lists that hold the same items.
    template <class T>
    void Keep(std::vector<T>& a, std::vector<T>& b, std::vector<T>& c, std::ptrdiff_t change) {
        Change(change);
        a.reserve(a.size() + _promised);
        b.reserve(b.size() + _promised);
        c.reserve(c.size() + _promised);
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
