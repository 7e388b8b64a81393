// The named values a progression event carries.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Brindle::QuillSDK::Analytics {

class Data {
public:
    using Value = std::pair<std::string, int>;

    Data() = default;

    // Adds a named value; a key given again takes the new value and keeps its place.
    void AddValue(std::string key, int value);
    // In the order they were first added.
    std::span<const Value> Values() const {
        return _more.empty() ? std::span<const Value>(_first.data(), _count)
                             : std::span<const Value>(_more);
    }

private:
    // A report's few values live in the event itself, so making one does not
    // allocate; past them every value moves to `_more`.
    static constexpr size_t kKeptInline = 4;
    std::array<Value, kKeptInline> _first;
    size_t _count = 0;
    std::vector<Value> _more;
};

}  // namespace Brindle::QuillSDK::Analytics
