// The named values a progression event carries.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Brindle::QuillSDK::Analytics {

class Data {
public:
    Data() = default;

    // Adds a named value; a key given again takes the new value and keeps its place.
    void AddValue(std::string key, int value);
    // In the order they were first added.
    const std::vector<std::pair<std::string, int>>& Values() const { return _values; }

private:
    std::vector<std::pair<std::string, int>> _values;
};

}  // namespace Brindle::QuillSDK::Analytics
