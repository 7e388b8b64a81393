// A level's completion, with the values it carries.
#pragma once

#include "sdk/brindle/data.h"

namespace Brindle::QuillSDK::Analytics {

class ProgressionEndEvent {
public:
    explicit ProgressionEndEvent(Data values) : _values(std::move(values)) {}
    const Data& Values() const { return _values; }

private:
    Data _values;
};

}  // namespace Brindle::QuillSDK::Analytics
