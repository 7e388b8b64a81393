/*
 * Keeps values in the order their keys were first added; a repeated key overwrites in place.
 */
#include "sdk/brindle/data.h"

namespace Brindle::QuillSDK::Analytics {

void Data::AddValue(std::string key, int value) {
    for (auto& [k, v] : _values) {
        if (k == key) {
            v = value;
            return;
        }
    }
    _values.emplace_back(std::move(key), value);
}

}  // namespace Brindle::QuillSDK::Analytics
