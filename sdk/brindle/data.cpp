/*
 * Stores named integers in a small inline array that spills into a vector, searching linearly for
 * repeated keys.
 */
#include "sdk/brindle/data.h"

#include <algorithm>
#include <iterator>

namespace Brindle::QuillSDK::Analytics {

void Data::AddValue(std::string key, int value) {
    std::span<Value> values =
        _more.empty() ? std::span<Value>(_first.data(), _count) : std::span<Value>(_more);
    for (auto& [k, v] : values) {
        if (k == key) {
            v = value;
            return;
        }
    }
    if (_more.empty() && _count < kKeptInline) {
        _first[_count++] = {std::move(key), value};
        return;
    }
    if (_more.empty())
        _more.assign(std::make_move_iterator(_first.begin()),
                     std::make_move_iterator(_first.begin() + static_cast<std::ptrdiff_t>(_count)));
    // A fifth distinct key moves the four inline values first, preserving order. From then on
    // `_more` is non-empty and `_first` is no longer read.
    _more.emplace_back(std::move(key), value);
}

}  // namespace Brindle::QuillSDK::Analytics
